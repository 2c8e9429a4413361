// Which rows belong to which combined infusion: a drug may be in one group
// at a time, groups can be undone, and the table shows each group's rows.
#pragma once

#include "draft/combo_grouping.h"
#include "draft/regimen_draft.h"

#include <QString>

#include <optional>
#include <vector>

namespace kavenor {

inline const QString OVERLAPPING_GROUPS_WARNING
    = QStringLiteral("У чернетці є препарати, що входять до кількох комбінованих введень.");

// Indexes (in creation order) of the groups that hold the row.
std::vector<int> groups_holding(const RegimenDraft &draft, RowId iid);

// Refuses a selection in which a row already belongs to a group: warning
// titled "Комбінований препарат" naming the first such row.
std::optional<ComboRefusal> check_not_yet_grouped(
    const RegimenDraft &draft, const std::vector<TableRow> &selected);

// Removes every group that holds one of the rows; returns how many went.
int ungroup_rows(RegimenDraft &draft, const std::vector<RowId> &rows);

// True when a row that still exists belongs to more than one group.
bool has_overlapping_groups(const RegimenDraft &draft);

// "Комбіноване введення: A + B, розчинник 100.0 мл 0.9% …" for a group, with
// the members that still exist.
QString combo_group_description(const RegimenDraft &draft, const ComboGroup &group);

} // namespace kavenor
