/*
 * Holds the library as raw JSON entries and turns them into DrugRow values on demand. Labels,
 * matching and the editor's rows use from_stored, so that no default is mixed in, while the drug
 * that find returns is read with from_dict. Writing goes the other way through to_dict, either for
 * one drug in store or for a whole edited table in of_drugs.
 */
#include "draft/drug_library.h"

#include "text/text_helpers.h"
#include "text/unicode_text.h"

#include <algorithm>

namespace kavenor {

QString library_label(const DrugRow &drug)
{
    const QString alias = strip_ws(drug.alias);
    return alias.isEmpty() ? strip_ws(drug.name) : alias;
}

DrugLibrary DrugLibrary::of_drugs(const std::vector<DrugRow> &drugs)
{
    std::vector<Json> entries;
    entries.reserve(drugs.size());
    for (const DrugRow &drug : drugs)
        entries.push_back(drug.to_dict(DrugRow::EntryOrder::AliasFirst));
    return DrugLibrary(std::move(entries));
}

QStringList DrugLibrary::labels() const
{
    QStringList labels;
    for (const Json &entry : entries_) {
        const QString label = library_label(DrugRow::from_stored(entry));
        if (!label.isEmpty())
            labels.append(label);
    }
    // The loop drops empty labels but not repeated ones; where two entries share a label, find
    // returns the first.
    return sort_mixed_names(labels);
}

std::optional<DrugRow> DrugLibrary::find(const QString &search) const
{
    const QString wanted = to_lower_full(strip_ws(search));
    // Without this a blank search would match the first object entry that has neither alias nor
    // name.
    if (wanted.isEmpty())
        return std::nullopt;
    for (const Json &entry : entries_) {
        if (!entry.is_object())
            continue;
        // The comparison is with the label, so an alias hides the name: an entry with alias "AB"
        // and name "Abcd" is found by "ab" but not by "abcd".
        if (to_lower_full(library_label(DrugRow::from_stored(entry))) == wanted)
            return DrugRow::from_dict(entry);
    }
    return std::nullopt;
}

void DrugLibrary::store(const DrugRow &drug)
{
    // Storing matches by name, unlike find, so a drug whose alias was changed still replaces its
    // old entry.
    const QString wanted = to_lower_full(strip_ws(drug.name));
    for (Json &entry : entries_) {
        if (entry.is_object() && to_lower_full(strip_ws(text_member(entry, "name"))) == wanted) {
            entry = drug.to_dict();
            return;
        }
    }
    entries_.push_back(drug.to_dict());
}

QString library_flags(bool support_only, bool fixed_dose)
{
    QString flags;
    if (support_only)
        flags += QLatin1Char('S');
    if (fixed_dose)
        flags += QLatin1Char('F');
    return flags;
}

LibraryCells library_cells(const DrugRow &drug)
{
    LibraryCells cells;
    cells[LibAlias] = drug.alias;
    cells[LibName] = drug.name;
    cells[LibUnits] = drug.units;
    cells[LibDefault] = drug.default_dose;
    cells[LibRoute] = drug.route;
    cells[LibDays] = drug.days;
    cells[LibFreq] = drug.freq;
    cells[LibSolvent] = drug.solvent;
    cells[LibComment] = drug.comment;
    // The two flags share one cell, which is why there are fewer columns than record fields.
    cells[LibFlags] = library_flags(drug.support_only, drug.fixed_dose);
    cells[LibRound] = drug.round_step;
    cells[LibCInit] = drug.init_conc;
    cells[LibCFinal] = drug.final_conc;
    cells[LibMaxDose] = drug.max_dose;
    cells[LibInfusionHours] = drug.infusion_hours;
    return cells;
}

std::vector<DrugRow> DrugLibrary::editor_rows() const
{
    std::vector<std::pair<MixedNameKey, DrugRow>> keyed;
    keyed.reserve(entries_.size());
    for (const Json &entry : entries_) {
        DrugRow drug = DrugRow::from_stored(entry);
        // std::move is only a cast here: the row is moved from inside emplace_back, after the key
        // argument has been computed, so the label is still intact when it is read.
        keyed.emplace_back(mixed_name_key(library_label(drug)), std::move(drug));
    }
    // Only the keys are compared, and the stable sort leaves entries with equal keys in library
    // order.
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<DrugRow> rows;
    rows.reserve(keyed.size());
    for (auto &[key, drug] : keyed)
        rows.push_back(std::move(drug));
    return rows;
}

} // namespace kavenor
