// The self-check of a regimen module before it is exported: the module, cut
// into its function map as the export writes it, runs with the stand-in of
// the host for each reference patient, each drug at its default (or 1), and
// every function must run and return the shape the host relies on.
#pragma once

#include "draft/regimen_draft.h"
#include "generate/module_line_map.h"
#include "preview/module_run.h"

#include <QString>

namespace kavenor {

struct SelfCheckResult
{
    enum class Verdict {
        Passed,
        Failed, // text says why
        Skipped, // python3 or the stand-in is missing; text says so
    };
    Verdict verdict = Verdict::Passed;
    QString text;
    RunOutcome outcome;
};

// The request of the self-check for a module text; lines, when given, tell
// where its lines came from.
RunRequest self_check_request(const QString &module_text, const ModuleLineMap &lines = {});

// What the outcome of that request means.
SelfCheckResult self_check_result(const QString &module_text, const RunOutcome &outcome);

// Runs the self-check and waits for it (for kavenor-tool).
SelfCheckResult run_self_check(const QString &module_text, const ModuleLineMap &lines = {});
SelfCheckResult run_self_check(const RegimenDraft &draft);

} // namespace kavenor
