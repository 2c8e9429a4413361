/*
 * Gives drop-downs a screen-reader interface that keeps the widget's name apart from its current
 * choice. Once install_accessible_combos() has registered combo_factory(), Qt asks the factory
 * when an accessible interface is wanted for a widget, and combo boxes get an AccessibleCombo.
 * That class stores nothing itself: it reads the value, the list and the line edit from the live
 * widget at each query.
 */
#include "app/widgets/accessible_combo.h"

#include "app/widgets/pick_combo.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace kavenor {

namespace {

class AccessibleCombo : public QAccessibleWidget
{
public:
    explicit AccessibleCombo(QComboBox *combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
        addControllingSignal(QStringLiteral("activated(int)"));
    }

    QComboBox *combo() const { return static_cast<QComboBox *>(object()); }

    QString value() const
    {
        // A PickCombo answers for itself; otherwise an editable combo reports what stands in its
        // line edit, even if the list has no such entry.
        if (auto *pick = qobject_cast<PickCombo *>(combo()))
            return pick->value();
        return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            // The widget's own accessible name (its label), never the value.
            return QAccessibleWidget::text(t);
        case QAccessible::Value:
            return value();
        case QAccessible::Description: {
            const QString own = QAccessibleWidget::text(t);
            // A description set on the widget wins; the value only fills an empty one.
            return own.isEmpty() ? value() : own;
        }
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // The list that drops down, and the entry of an editable drop-down.
    int childCount() const override { return combo()->isEditable() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        // Index 0 is the list and 1 the line edit, which exists only while the combo is editable.
        // childCount() and indexOfChild() must keep the same numbering.
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }

    QStringList actionNames() const override
    {
        return QStringList {showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *combo_factory(const QString &class_name, QObject *object)
{
    // Qt tries the class names from the widget's own class up through its bases, so a subclass is
    // matched here too once its turn as QComboBox comes. A null result leaves the object to other
    // factories or to Qt.
    if (class_name != QLatin1String("QComboBox") || !object || !object->isWidgetType())
        return nullptr;
    if (auto *combo = qobject_cast<QComboBox *>(object))
        return new AccessibleCombo(combo);
    return nullptr;
}

} // namespace

void install_accessible_combos()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(combo_factory);
}

} // namespace kavenor
