// The user's drug library: its labels (one rule for the form's drop-down and
// the library editor alike), finding an entry by label, storing a drug, and
// the library editor's table rows. The library keeps its entries as the
// settings file holds them (the JSON objects of the member drug_library),
// because a member an entry lacks is read differently where the drug goes:
// the form fills in the library defaults, the editor shows it empty.
#pragma once

#include "draft/drug_row.h"
#include "text/json.h"

#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace kavenor {

// The library label: the trimmed alias, else the trimmed name (texts read by
// text_member, so a missing or null member counts as empty).
QString library_label(const DrugRow &drug);

class DrugLibrary
{
public:
    DrugLibrary() = default;
    // The entries of the settings member (each a JSON object).
    explicit DrugLibrary(std::vector<Json> entries)
        : entries_(std::move(entries))
    {
    }
    // The library editor's table as a library: each drug written whole, in
    // the editor's member order (alias first).
    static DrugLibrary of_drugs(const std::vector<DrugRow> &drugs);

    const std::vector<Json> &entries() const { return entries_; }

    // The non-empty labels, ordered for the search drop-down.
    QStringList labels() const;
    // The first entry (in library order) whose label equals the search text,
    // both trimmed and lower-cased, read with the library defaults; nothing
    // for an empty search or no match.
    std::optional<DrugRow> find(const QString &search) const;
    // Replaces the first entry with the same name (trimmed, lower-cased) in
    // place, or appends the drug.
    void store(const DrugRow &drug);
    // The library as the editor opens it: every entry as stored (no defaults
    // filled in), in a stable order by label: Latin first, then Cyrillic, then
    // other labels, entries without a label last; case-folded within a group.
    std::vector<DrugRow> editor_rows() const;

    bool operator==(const DrugLibrary &other) const = default;

private:
    std::vector<Json> entries_;
};

// Columns of the library editor's table, in their fixed order.
enum LibraryColumn : int {
    LibAlias,
    LibName,
    LibUnits,
    LibDefault,
    LibRoute,
    LibDays,
    LibFreq,
    LibSolvent,
    LibComment,
    LibFlags,
    LibRound,
    LibCInit,
    LibCFinal,
    LibMaxDose,
    LibInfusionHours,
    LibraryColumnCount
};

using LibraryCells = std::array<QString, LibraryColumnCount>;

// "S" when support-only, then "F" when the dose is fixed.
QString library_flags(bool support_only, bool fixed_dose);

// The editor's cells of a drug ("S" in the flags for support-only, "F" for a
// fixed dose).
LibraryCells library_cells(const DrugRow &drug);

} // namespace kavenor
