// A failure of the regimen module said in Ukrainian: what went wrong in
// words a doctor reads, with Python's own text kept aside as the details.
#pragma once

#include "check/finding.h"
#include "draft/regimen_draft.h"
#include "preview/module_run.h"

#include <QString>

#include <optional>

namespace kavenor {

// One sentence for the error type ("Ділення на нуль." for
// ZeroDivisionError), naming what Python's message names where it can
// ("Значення «etopozyd1_dose» не визначено." for a NameError). Types
// without words of their own get "Помилка виконання модуля (Type).".
QString ukrainian_failure(const ModuleFailure &failure);

// Python's own text: "ZeroDivisionError: division by zero".
QString failure_details(const ModuleFailure &failure);

// The failure of a run as a finding of the regimen check: module-failed,
// an error, placed in the box (and line) it came from, or on the table row.
// Nothing when the run did not fail.
std::optional<Finding> module_failed_finding(const RunOutcome &outcome, const RegimenDraft &draft);

} // namespace kavenor
