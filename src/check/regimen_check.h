// The regimen check: everything in a draft that would print wrong on a
// patient's protocol or make the host's run fail (errors), and what is
// probably not what was meant (warnings). It only reports; the generators
// keep doing exactly what they do.
#pragma once

#include "check/finding.h"
#include "draft/regimen_draft.h"

#include <optional>
#include <vector>

namespace kavenor {

class DrugReference;
struct CheckingReference;

// The findings in a stable order: the table as a whole, the title, the
// cycle length, the rows in table order, the combined groups in creation
// order, then the protocol and the comments by place.
// Doses are held against the shipped drug reference, or against the one
// given (the shipped one with a clinic's entries).
std::vector<Finding> check_regimen(const RegimenDraft &draft);
std::vector<Finding> check_regimen(const RegimenDraft &draft, const DrugReference &reference);
// The same with a reference of a clinic's entries: when those could not be
// read, their warning (reference-invalid) comes first.
std::vector<Finding> check_regimen(const RegimenDraft &draft, const CheckingReference &reference);

// Why the draft's module may not be run, written or exported: its protocol
// box holds code (protocol-code) or cannot be read (protocol-syntax), as the
// check reports it. Nothing for a box of data alone, and for one that is no
// protocol literal at all (the module then prints an empty protocol).
std::optional<Finding> protocol_refusal(const RegimenDraft &draft);

} // namespace kavenor
