/*
 * Turns rows picked in the drug table into one combined infusion record. The selection is checked
 * first, its candidates and common solvent then fill the dialog, and the answers come back with
 * those same candidates to build the group. No state is kept between calls, and the building step
 * does not repeat the check.
 */
#include "draft/combo_grouping.h"

#include "text/unicode_text.h"

namespace kavenor {

// The marker itself is compared unchanged, so it has to stay lower case for any volume to match.
static bool is_auto_volume(const QString &volume)
{
    return to_lower_full(strip_ws(volume)) == QStringView(AUTO_VOLUME_MARKER);
}

std::optional<ComboRefusal> check_combo_selection(const std::vector<TableRow> &selected)
{
    if (selected.size() < 2)
        return ComboRefusal {ComboRefusal::Warning, COMBO_TITLE, COMBO_TOO_FEW_TEXT};
    // Comparing with the first row is enough, since equality carries over to every other pair.
    const TableRow &first = selected.front();
    for (const TableRow &row : selected) {
        if (row.drug.route != first.drug.route || row.drug.days != first.drug.days
            || row.drug.freq != first.drug.freq)
            return ComboRefusal {ComboRefusal::Error, COMBO_TITLE, COMBO_MISMATCH_TEXT};
    }
    return std::nullopt;
}

ComboCandidates combo_candidates(const std::vector<TableRow> &selected)
{
    ComboCandidates candidates;
    for (const TableRow &row : selected) {
        if (!is_auto_volume(split_solvent_str(row.drug.solvent).volume))
            continue;
        candidates.names.append(row.drug.name);
        // Inserting replaces an earlier key, so picking either of two equal names yields the later
        // row's key.
        candidates.key_by_name.insert(row.drug.name, row_key(row));
    }
    return candidates;
}

SolventParts combo_default_solvent(const std::vector<TableRow> &selected)
{
    if (selected.empty())
        return {};
    const QString &common = selected.front().drug.solvent;
    if (common.isEmpty())
        return {};
    for (const TableRow &row : selected) {
        if (row.drug.solvent != common)
            return {};
    }
    return split_solvent_str(common);
}

ComboGroup make_combo_group(const std::vector<TableRow> &selected, const QString &volume,
    const QString &name, const QString &component, const ComboCandidates &candidates)
{
    ComboGroup group;
    group.items.reserve(selected.size());
    for (const TableRow &row : selected)
        group.items.push_back(row.iid);
    // front() on an empty vector is undefined; the first row speaks for all only after
    // check_combo_selection has passed.
    if (!selected.empty()) {
        group.route = selected.front().drug.route;
        group.days = selected.front().drug.days;
        group.freq = selected.front().drug.freq;
    }
    group.solvent = build_solvent_str(strip_ws(volume), strip_ws(name));
    group.auto_solvent = is_auto_volume(volume);
    if (group.auto_solvent) {
        const auto it = candidates.key_by_name.constFind(strip_ws(component));
        // An unknown component leaves the base at its default while auto_solvent stays true.
        if (it != candidates.key_by_name.constEnd())
            group.auto_solvent_base = *it;
    }
    return group;
}

} // namespace kavenor
