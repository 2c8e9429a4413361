// The drug library as the library editor's table shows it: one row of
// thirteen texts per entry, the flags column, the opening order, and the
// entry written back from a row. No widgets here.
#pragma once

#include "settings/json.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace kavenor {

// Columns of the library table, in their fixed order.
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
    LibraryColumnCount
};

using LibraryRow = std::array<QString, LibraryColumnCount>;

// "S" when support-only, then "F" when the dose is fixed.
QString library_flags(bool support_only, bool fixed_dose);

// The row of one library entry: texts as stored (absent or null gives "",
// another kind its JSON text, nothing trimmed, no defaults filled in) and
// the flags from the two members' truth values.
LibraryRow library_row(const Json &entry);

// The row's label, the trimmed alias or else the trimmed name, as the
// library's drop-down orders it.
QString library_row_label(const LibraryRow &row);

// Stable order by label: Latin first, then Cyrillic, then other labels, rows
// without a label last; case-folded within a group.
void sort_library_rows(std::vector<LibraryRow> &rows);

// The library entry of a row: alias, name, units, default, route, days,
// freq, solvent, comment, support_only ("S" in the flags), fixed_dose ("F"),
// round_step, init_conc, final_conc, in that order.
Json library_entry(const LibraryRow &row);

} // namespace kavenor
