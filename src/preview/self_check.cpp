/*
 * Runs a module over the reference patients and turns the outcome into a verdict with a text. A
 * caller can run the request of self_check_request() itself and pass the outcome to
 * self_check_result(), or let run_self_check() do both around run_module(). The module text given
 * to both steps must be the same, as the second step checks its functions again.
 */
#include "preview/self_check.h"

#include "check/regimen_check.h"
#include "export/protocol_export.h"
#include "generate/module_builder.h"
#include "preview/preview_texts.h"

namespace kavenor {

RunRequest self_check_request(const QString &module_text, const ModuleLineMap &lines)
{
    RunRequest request = run_request(module_text, lines);
    request.patients = reference_patients();
    request.check = true;
    return request;
}

SelfCheckResult self_check_result(const QString &module_text, const RunOutcome &outcome)
{
    SelfCheckResult result;
    result.outcome = outcome;
    // The verdict starts as Passed, so a Done run whose functions check out changes nothing and
    // leaves the text empty.
    switch (outcome.status) {
    case RunStatus::Done:
        // The host loads only a module that cuts into its four functions.
        if (const Status cut = check_module_functions(module_text); !cut) {
            result.verdict = SelfCheckResult::Verdict::Failed;
            result.text = cut.error();
        }
        break;
    case RunStatus::ModuleFailed:
        result.verdict = SelfCheckResult::Verdict::Failed;
        result.text = outcome.failure.describe();
        break;
    case RunStatus::NoPython:
        result.verdict = SelfCheckResult::Verdict::Skipped;
        result.text = preview_text::self_check_skipped_no_python();
        break;
    case RunStatus::NoHost:
        result.verdict = SelfCheckResult::Verdict::Skipped;
        result.text = preview_text::self_check_skipped_no_host();
        break;
    }
    return result;
}

SelfCheckResult run_self_check(const QString &module_text, const ModuleLineMap &lines)
{
    return self_check_result(module_text, run_module(self_check_request(module_text, lines)));
}

SelfCheckResult run_self_check(const RegimenDraft &draft)
{
    // A draft the export would refuse is failed before a module is built or python3 started; the
    // outcome then keeps its default value and says nothing about a run.
    if (const std::optional<Finding> refusal = protocol_refusal(draft)) {
        SelfCheckResult result;
        result.verdict = SelfCheckResult::Verdict::Failed;
        result.text = refusal->message;
        return result;
    }
    const BuiltModule module = build_module(draft);
    return run_self_check(module.text, module.lines);
}

} // namespace kavenor
