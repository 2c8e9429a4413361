// Grouping selected drug table rows into a combined infusion: the checks
// before the solvent dialog opens, what the dialog offers, and the group
// record made from its answers. The dialog itself belongs to the window.
#pragma once

#include "draft/regimen_draft.h"
#include "text/text_helpers.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kavenor {

inline const QString COMBO_TITLE = QStringLiteral("Комбінований препарат");
inline const QString COMBO_TOO_FEW_TEXT
    = QStringLiteral("Оберіть щонайменше 2 препарати у таблиці (Ctrl + клік).");
inline const QString COMBO_MISMATCH_TEXT
    = QStringLiteral("Для комбінованого введення шлях введення, дні та кратність мають повністю "
                     "збігатися у всіх вибраних препаратах.");

// Why a selection cannot be grouped: the message box kind, title and text.
struct ComboRefusal
{
    enum Kind { Warning, Error };
    Kind kind = Warning;
    QString title;
    QString text;
    bool operator==(const ComboRefusal &other) const = default;
};

// The selected rows (in table order) can be grouped when there are at least
// two and all share route, days and frequency as exact texts.
std::optional<ComboRefusal> check_combo_selection(const std::vector<TableRow> &selected);

// Rows whose own solvent volume is computed ("розрахувати"), offered as the
// component whose volume stands for the infusion: their names in order
// (a name may appear twice) and each name's drug key (the later row wins).
struct ComboCandidates
{
    QStringList names;
    QHash<QString, QString> key_by_name;
};
ComboCandidates combo_candidates(const std::vector<TableRow> &selected);

// The dialog's starting volume and name: those of the rows' common solvent
// string when every row carries the same non-empty one, else both empty.
SolventParts combo_default_solvent(const std::vector<TableRow> &selected);

// The group made from a confirmed dialog. The volume, name and component
// are the drop-downs' texts; the base key is kept only when the volume is
// the auto-volume marker and the component names a candidate.
ComboGroup make_combo_group(const std::vector<TableRow> &selected, const QString &volume,
    const QString &name, const QString &component, const ComboCandidates &candidates);

} // namespace kavenor
