/*
 * Keeps one text value that is either the selected choice or, when no choice matches, a text held
 * beside the list. An index of -1 means the held text counts, so value() and the painting both
 * look at the index first.
 */
#include "app/widgets/pick_combo.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace kavenor {

PickCombo::PickCombo(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setIconSize(QSize(0, 0)); // the choices carry no icons; reserve no room for one
    // activated comes only from the user's picks; set_value() reports its own changes.
    connect(this, &QComboBox::activated, this, [this](int) {
        off_list_value_.clear();
        emit value_changed(value());
    });
}

void PickCombo::set_choices(const QStringList &choices)
{
    // Read before clear() drops the selection. Setting it again selects it if the new choices have
    // it: a held "mcg" becomes a real selection once "mcg" is listed. The blocker also keeps
    // value_changed silent here, as the value is the same.
    const QString shown = value();
    const QSignalBlocker blocker(this);
    clear();
    addItems(choices);
    set_value(shown);
}

QStringList PickCombo::choices() const
{
    QStringList result;
    result.reserve(count());
    for (int i = 0; i < count(); ++i)
        result.append(itemText(i));
    return result;
}

void PickCombo::set_value(const QString &value)
{
    const int index = findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    {
        const QSignalBlocker blocker(this);
        setCurrentIndex(index);
    }
    off_list_value_ = index < 0 ? value : QString();
    update();
    emit value_changed(value);
}

QString PickCombo::value() const
{
    return currentIndex() >= 0 ? currentText() : off_list_value_;
}

void PickCombo::set_width_chars(int chars)
{
    setMinimumContentsLength(chars);
}

void PickCombo::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // With no selection the style option has no text, so the held value is put in for drawing.
    if (currentIndex() < 0)
        option.currentText = off_list_value_;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace kavenor
