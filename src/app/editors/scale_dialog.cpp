/*
 * Lets the user pick an interface scale and applies it while the program runs. The constructor
 * preselects the stored factor, run() places the dialog and blocks until it closes, and
 * apply_and_close carries the choice through: first to the application, then to the widgets with
 * style sheets, last to the settings. A factor that cannot be applied therefore never reaches the
 * settings.
 */
#include "app/editors/scale_dialog.h"

#include "app/widgets/form_builders.h"
#include "app/widgets/message_box.h"
#include "app/widgets/pick_combo.h"
#include "app/widgets/ui_scale.h"
#include "app/widgets/window_placement.h"
#include "settings/settings.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kavenor {

namespace {

// Widgets under a style sheet keep the font they were polished with; setting
// the sheet again makes them take the new application font as well.
void repolish_style_sheets()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // findChildren returns only descendants, so the window itself is added in front. A dialog
        // with an owner is reached twice, as a window and as a child, which only repeats the work.
        QList<QWidget *> widgets = window->findChildren<QWidget *>();
        widgets.prepend(window);
        for (QWidget *widget : std::as_const(widgets))
            if (!widget->styleSheet().isEmpty())
                widget->setStyleSheet(widget->styleSheet());
    }
}

} // namespace

// These are compared with the stored factor as text, so the spelling counts: "1.5" is found,
// "1.50" is not.
const QStringList UI_SCALE_CHOICES = {
    QStringLiteral("1.0"),
    QStringLiteral("1.1"),
    QStringLiteral("1.25"),
    QStringLiteral("1.33"),
    QStringLiteral("1.5"),
    QStringLiteral("1.75"),
    QStringLiteral("2.0"),
};

ScaleDialog::ScaleDialog(QWidget *owner, Settings &settings)
    : QDialog(owner)
    , settings_(settings)
{
    setObjectName(QStringLiteral("scaleDialog"));
    setWindowTitle(QStringLiteral("Масштаб інтерфейсу"));
    setModal(true);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    auto *prompt = new QLabel(QStringLiteral("Оберіть масштаб інтерфейсу:"), this);
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setContentsMargins(12, 10, 12, 4);
    grid->addWidget(prompt, 0, 0, 1, 2);

    combo_ = make_sized_pick(8, "scaleCombo", this);
    combo_->set_choices(UI_SCALE_CHOICES);
    const QString stored = settings_.ui_scale_text();
    // A stored "1.33" is selected as it is, while "1.2" is not offered and gives way to "1.25".
    // The settings keep the old factor unless OK succeeds.
    combo_->set_value(UI_SCALE_CHOICES.contains(stored) ? stored : UI_SCALE_FALLBACK);
    QLabel *label = make_buddy_label(QStringLiteral("Масштаб:"), combo_, this);
    label->setContentsMargins(12, 4, 4, 4);
    grid->addWidget(label, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    auto *combo_holder = new QWidget(this);
    auto *combo_box = new QHBoxLayout(combo_holder);
    combo_box->setContentsMargins(0, 4, 12, 4);
    combo_box->addWidget(combo_);
    grid->addWidget(combo_holder, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);

    auto *buttons = new QWidget(this);
    auto *button_row = new QHBoxLayout(buttons);
    button_row->setContentsMargins(6, 8, 6, 10);
    button_row->setSpacing(12);
    auto *ok = new QPushButton(QStringLiteral("OK"), buttons);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Скасувати"), buttons);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    button_row->addWidget(ok);
    button_row->addWidget(cancel);
    grid->addWidget(buttons, 2, 0, 1, 2, Qt::AlignHCenter);
    grid->setRowStretch(3, 1);

    connect(ok, &QPushButton::clicked, this, &ScaleDialog::apply_and_close);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ScaleDialog::run()
{
    place_fixed_dialog(this, 320, 140);
    exec();
}

QString ScaleDialog::chosen() const
{
    return combo_->value();
}

void ScaleDialog::apply_and_close()
{
    // On failure the dialog stays open for another choice, with nothing stored.
    const Result<double> applied = apply_ui_scale(chosen());
    if (!applied) {
        MessageBox::error(this, QStringLiteral("Помилка"), applied.error());
        return;
    }
    // Has to follow apply_ui_scale, since the sheets are set again to pick up the font it has just
    // changed.
    repolish_style_sheets();
    settings_.set_ui_scale(*applied);
    accept();
}

} // namespace kavenor
