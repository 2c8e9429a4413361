/*
 * Relates the rows of a draft to the combined infusions that list them by RowId, in free functions
 * that keep no state. The check before grouping uses the same lookup that callers can ask for
 * themselves, and only ungroup_rows changes the draft. A group may go on listing ids whose rows
 * are gone, so the overlap test and the description look each id up with find_row and skip the
 * missing ones.
 */
#include "draft/combo_membership.h"

#include "text/unicode_text.h"

#include <algorithm>
#include <unordered_map>

namespace kavenor {

std::vector<int> groups_holding(const RegimenDraft &draft, RowId iid)
{
    std::vector<int> found;
    for (int i = 0; i < int(draft.combo_groups.size()); ++i) {
        const auto &items = draft.combo_groups[i].items;
        if (std::find(items.begin(), items.end(), iid) != items.end())
            found.push_back(i);
    }
    return found;
}

std::optional<ComboRefusal> check_not_yet_grouped(
    const RegimenDraft &draft, const std::vector<TableRow> &selected)
{
    for (const TableRow &row : selected) {
        if (!groups_holding(draft, row.iid).empty()) {
            return ComboRefusal {ComboRefusal::Warning, COMBO_TITLE,
                QStringLiteral("Препарат «%1» уже входить до комбінованого "
                               "введення.\nСпершу розгрупуйте його.")
                    .arg(row.drug.name)};
        }
    }
    return std::nullopt;
}

int ungroup_rows(RegimenDraft &draft, const std::vector<RowId> &rows)
{
    const auto before = draft.combo_groups.size();
    // One listed member is enough for the whole group to go: with groups {1,2} and {3,4}, rows {2}
    // removes the first and returns 1.
    std::erase_if(draft.combo_groups, [&](const ComboGroup &group) {
        return std::any_of(group.items.begin(), group.items.end(),
            [&](RowId iid) { return std::find(rows.begin(), rows.end(), iid) != rows.end(); });
    });
    return int(before - draft.combo_groups.size());
}

bool has_overlapping_groups(const RegimenDraft &draft)
{
    std::unordered_map<RowId, int> count;
    for (const ComboGroup &group : draft.combo_groups) {
        // A sorted copy without repeats, so that an id listed twice in one group is not taken for
        // an overlap.
        std::vector<RowId> members = group.items;
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        for (RowId iid : members)
            if (draft.find_row(iid) && ++count[iid] > 1)
                return true;
    }
    return false;
}

QString combo_group_description(const RegimenDraft &draft, const ComboGroup &group)
{
    QStringList names;
    for (RowId iid : group.items)
        if (const TableRow *row = draft.find_row(iid))
            names.append((*row).drug.name);
    QString text = QStringLiteral("Комбіноване введення: ") + names.join(QStringLiteral(" + "));
    QString solvent = strip_ws(group.solvent);
    // "+ 100 мл" reads "100 мл"; a bare "+" leaves nothing, and then no solvent is named.
    if (solvent.startsWith(u'+'))
        solvent = strip_ws(solvent.mid(1));
    if (!solvent.isEmpty())
        text += QStringLiteral(", розчинник ") + solvent;
    return text;
}

} // namespace kavenor
