/*
 * Builds a small modal form of three PickCombo boxes and hands back their values as text. The
 * caller constructs it with the choices and defaults, calls run(), and reads the getters when that
 * returns true. The boxes outlive the closing of the dialog, so the getters still work then. After
 * a cancel they return what the boxes hold, not the defaults.
 */
#include "app/main_window/solvent_dialog.h"

#include "app/widgets/pick_combo.h"
#include "app/widgets/window_placement.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kavenor {

SolventDialog::SolventDialog(QWidget *parent, const QStringList &names, const QStringList &volumes,
    const SolventParts &defaults, const QStringList &candidates)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("solventDialog"));
    setWindowTitle(COMBO_DIALOG_TITLE);
    setModal(true);
    auto *grid = new QGridLayout(this);

    name_combo_ = new PickCombo(this);
    name_combo_->setObjectName(QStringLiteral("solventNameCombo"));
    name_combo_->set_width_chars(22);
    name_combo_->set_choices(names);
    name_combo_->set_value(defaults.name);
    volume_combo_ = new PickCombo(this);
    volume_combo_->setObjectName(QStringLiteral("solventVolumeCombo"));
    volume_combo_->set_width_chars(10);
    volume_combo_->set_choices(volumes);
    volume_combo_->set_value(defaults.volume);

    auto *name_label = new QLabel(QStringLiteral("Розчинник (назва):"), this);
    name_label->setBuddy(name_combo_);
    auto *volume_label = new QLabel(QStringLiteral("Об'єм:"), this);
    volume_label->setBuddy(volume_combo_);
    grid->addWidget(name_label, 0, 0);
    grid->addWidget(volume_label, 0, 1);
    grid->addWidget(name_combo_, 1, 0);
    grid->addWidget(volume_combo_, 1, 1);

    component_combo_ = new PickCombo(this);
    component_combo_->setObjectName(QStringLiteral("componentCombo"));
    component_combo_->set_width_chars(22);
    // With no candidates the box shows the placeholder and is disabled. The disabled state is what
    // component() tests, so enabling the box here would let the placeholder out as a component
    // name.
    if (candidates.isEmpty()) {
        component_combo_->set_choices({COMBO_NO_CANDIDATES});
        component_combo_->set_value(COMBO_NO_CANDIDATES);
        component_combo_->setEnabled(false);
    } else {
        component_combo_->set_choices(candidates);
        // Starts empty: the component is left for the user to pick, even when there is a single
        // candidate.
        component_combo_->set_value(QString());
    }
    auto *component_label = new QLabel(QStringLiteral("Компонент для розрахунку об'єму:"), this);
    component_label->setBuddy(component_combo_);
    grid->addWidget(component_label, 2, 0);
    grid->addWidget(component_combo_, 2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Скасувати"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // Row 4 holds nothing and takes the spare height, so the fields and buttons stay together at
    // the top when the dialog is enlarged.
    grid->setRowStretch(4, 1);
    // "OK" goes straight to accept() with no check of the boxes, so the caller has to judge the
    // values it reads.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool SolventDialog::run()
{
    center_on_screen(this, 520, 200);
    return exec() == QDialog::Accepted;
}

QString SolventDialog::name() const
{
    return name_combo_->value();
}
QString SolventDialog::volume() const
{
    return volume_combo_->value();
}

QString SolventDialog::component() const
{
    // Empty when there was nothing to choose from, so the placeholder text is never returned.
    return component_combo_->isEnabled() ? component_combo_->value() : QString();
}

} // namespace kavenor
