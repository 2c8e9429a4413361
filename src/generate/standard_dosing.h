// Standard dosing text: the drafted dosing summary of the drug table. The
// comment tools' choices (day picker, tokens, examination templates) are in
// draft/pick_lists.h.
#pragma once

#include "draft/regimen_draft.h"

#include <QString>

namespace kavenor {

// One line "- name: default units route freq dPATTERN" per row that has a
// standard dose and is not support-only, in table order, joined by "\n".
// Days are read up to day 365, whatever the cycle length.
QString fill_standard_dosing_from_table(const RegimenDraft &draft);

} // namespace kavenor
