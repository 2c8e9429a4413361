// The user's drug library: its labels (one rule for the form's drop-down and
// the library editor alike), finding an entry by label, storing a drug, and
// the library editor's table rows. Entries are the JSON objects of the
// settings member drug_library; each is read as a DrugRow.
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

// The non-empty labels of the library, ordered for the search drop-down.
QStringList library_combo_labels(const std::vector<Json> &library);

// The first entry (in library order) whose label equals the search text,
// both trimmed and lower-cased, read with the library defaults; nothing for
// an empty search or no match.
std::optional<DrugRow> find_library_drug(const std::vector<Json> &library, const QString &search);

// Replaces the first entry with the same name (trimmed, lower-cased) in
// place, or appends the drug.
void store_in_library(std::vector<Json> &library, const DrugRow &drug);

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

// The editor's cells of a drug, and the drug of a row of cells ("S" in the
// flags for support-only, "F" for a fixed dose).
LibraryCells library_cells(const DrugRow &drug);
DrugRow drug_of_cells(const LibraryCells &cells);

// The library as the editor opens it: every entry as stored (no defaults
// filled in), in a stable order by label: Latin first, then Cyrillic, then
// other labels, entries without a label last; case-folded within a group.
std::vector<DrugRow> library_editor_rows(const std::vector<Json> &library);

} // namespace kavenor
