// The modal dialog that asks for the common solvent of a combined infusion
// and, when its volume is computed, for the component whose volume stands
// for the whole infusion.
#pragma once

#include "text/text_helpers.h"

#include <QDialog>
#include <QStringList>

namespace kavenor {

class PickCombo;

inline const QString COMBO_DIALOG_TITLE = QStringLiteral("Розчинник для комбінованого введення");
// The component drop-down's only entry when no selected row has its volume
// computed.
inline const QString COMBO_NO_CANDIDATES = QStringLiteral("(немає препаратів з 'розрахувати')");

class SolventDialog : public QDialog
{
    Q_OBJECT
public:
    SolventDialog(QWidget *parent, const QStringList &names, const QStringList &volumes,
        const SolventParts &defaults, const QStringList &candidates);

    // Shows the dialog and waits; true when it was closed with "OK".
    bool run();

    QString name() const;
    QString volume() const;
    QString component() const;

private:
    PickCombo *name_combo_ = nullptr;
    PickCombo *volume_combo_ = nullptr;
    PickCombo *component_combo_ = nullptr;
};

} // namespace kavenor
