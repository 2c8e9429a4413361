/*
 * Converts library entries between JSON and table rows, and sorts rows by label. library_row and
 * library_entry mirror each other, so a new column needs a line in both. The round trip is not
 * exact: members without a column are dropped, and a text column that held a number comes back as
 * a string.
 */
#include "app/library_rows.h"

#include "draft/drug_row.h"
#include "text/text_helpers.h"
#include "text/unicode_text.h"

#include <algorithm>

namespace kavenor {

namespace {

// A stored number 5 becomes "5" and true becomes "true", so hand-edited values still show. The
// entry must be an object; library_row checks that first.
QString text_of(const Json &entry, const char *key)
{
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return QString();
    if (it->is_string())
        return qstr(it->get<std::string>());
    return qstr(it->dump());
}

// A missing member counts as false.
bool flag_of(const Json &entry, const char *key)
{
    const auto it = entry.find(key);
    return it != entry.end() && json_truthy(*it);
}

} // namespace

QString library_flags(bool support_only, bool fixed_dose)
{
    QString flags;
    if (support_only)
        flags += QLatin1Char('S');
    if (fixed_dose)
        flags += QLatin1Char('F');
    return flags;
}

LibraryRow library_row(const Json &entry)
{
    LibraryRow row;
    if (!entry.is_object())
        return row;
    row[LibAlias] = text_of(entry, "alias");
    row[LibName] = text_of(entry, "name");
    row[LibUnits] = text_of(entry, "units");
    row[LibDefault] = text_of(entry, "default");
    row[LibRoute] = text_of(entry, "route");
    row[LibDays] = text_of(entry, "days");
    row[LibFreq] = text_of(entry, "freq");
    row[LibSolvent] = text_of(entry, "solvent");
    row[LibComment] = text_of(entry, "comment");
    row[LibFlags] = library_flags(flag_of(entry, "support_only"), flag_of(entry, "fixed_dose"));
    row[LibRound] = text_of(entry, "round_step");
    row[LibCInit] = text_of(entry, "init_conc");
    row[LibCFinal] = text_of(entry, "final_conc");
    return row;
}

QString library_row_label(const LibraryRow &row)
{
    const QString alias = strip_ws(row[LibAlias]);
    return alias.isEmpty() ? strip_ws(row[LibName]) : alias;
}

void sort_library_rows(std::vector<LibraryRow> &rows)
{
    std::vector<std::pair<MixedNameKey, LibraryRow>> keyed;
    keyed.reserve(rows.size());
    // The key is complete before emplace_back moves the row, so the label is read from an intact
    // row.
    for (LibraryRow &row : rows)
        keyed.emplace_back(mixed_name_key(library_row_label(row)), std::move(row));
    // Only the keys are compared, so rows with equal labels keep their incoming order.
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = std::move(keyed[i].second);
}

Json library_entry(const LibraryRow &row)
{
    Json entry = Json::object();
    entry["alias"] = ustr(row[LibAlias]);
    entry["name"] = ustr(row[LibName]);
    entry["units"] = ustr(row[LibUnits]);
    entry["default"] = ustr(row[LibDefault]);
    entry["route"] = ustr(row[LibRoute]);
    entry["days"] = ustr(row[LibDays]);
    entry["freq"] = ustr(row[LibFreq]);
    entry["solvent"] = ustr(row[LibSolvent]);
    entry["comment"] = ustr(row[LibComment]);
    // The letters are searched for separately, so their order in the cell does not matter.
    entry["support_only"] = row[LibFlags].contains(QLatin1Char('S'));
    entry["fixed_dose"] = row[LibFlags].contains(QLatin1Char('F'));
    entry["round_step"] = ustr(row[LibRound]);
    entry["init_conc"] = ustr(row[LibCInit]);
    entry["final_conc"] = ustr(row[LibCFinal]);
    return entry;
}

} // namespace kavenor
