// preview and selfcheck: a regimen module run with Kavenor's stand-in of the
// host before it is exported.
#include "tool/commands.h"

#include "draft/draft_file.h"
#include "generate/module_builder.h"
#include "preview/module_run.h"
#include "preview/patient.h"
#include "preview/preview_texts.h"
#include "preview/self_check.h"
#include "tool/tool_options.h"

#include <optional>

namespace kavenor::tool {

namespace {

const char *const RUN_HELP = R"(
The module runs the way Tarvodesk runs a protocol file: cut into its
functions, each executed on its own, with Kavenor's stand-in of the host
package tarvo_tools (installed under share/kavenor/host; the environment
variable KAVENOR_HOST_DIR names another folder). It runs with "python3 -I"
found on the PATH and is stopped after 5 seconds. The doses come from
textbook formulas and are APPROXIMATE: Tarvodesk may compute them
differently.

Exit status: 0 done, 1 input unreadable or refused, 2 wrong arguments,
3 the module failed, 4 python3 (or the stand-in of the host) not found.
)";

const char *const PREVIEW_HELP
    = R"(Prints what the regimen module built from DRAFT gives for a patient: the
protocol with its dates and doses, the prescription list, the drug list and
the comments.

  --patient FILE.json  the patient: a JSON object with "patient_name" (text),
                       "patient_weight", "patient_height", "patient_creat"
                       (numbers), "patient_dob" ("dd-mm-yyyy"),
                       "patient_gender" ("чоловіча" or "жіноча"), "date" (the
                       start, "yyyy-mm-dd"), "bsa_capping" (true or false)
                       and "doses" (drug key -> number). A member left out
                       takes the sample patient's value: 70 kg, 170 cm,
                       creatinine 80, born 01-01-1970, "жіноча", starting
                       today, no BSA capping, each drug at its default (or 1).
  --json               print one JSON object: "title", "std_dosing",
                       "inputs", "protocol", "prescriptions", "drugs",
                       "dates", "comments", "info" and "notice", dates as
                       "yyyy-mm-dd"; when the module fails, {"error":
                       {"function", "type", "message", "module_line", "box",
                       "line"}}, where box and line tell where the failing
                       module line was typed ("proto_text", "comments_text",
                       "std_text", "info_text", "info_items", "title", or
                       "rows" with the row's number).

DRAFT is a draft file, or "-" for standard input ("kavenor-tool build --help"
describes it).
)";

const char *const SELFCHECK_HELP
    = R"(Runs the self-check that every export runs: the regimen module (built from a
draft, or a module file ending in ".py") for four reference patients - a
typical adult, a small adult, 130 kg and 195 cm with BSA capping, and a man
of 80 with creatinine 200 - each drug at its default (or 1). Every function
must run and return what Tarvodesk relies on. Prints "Самоперевірку
пройдено", or says on standard error why the module failed.
)";

QString with_run_help(const char *help)
{
    return QString::fromUtf8(help) + QString::fromUtf8(RUN_HELP);
}

std::optional<RegimenDraft> read_draft(const CommandLine &line, const QString &path)
{
    Result<RegimenDraft> draft = read_draft_input(path);
    if (!draft) {
        line.fail(draft.error());
        return std::nullopt;
    }
    warn_overlapping_groups(line.command(), *draft);
    return std::move(draft).value();
}

// The exit status of an outcome that is not Done, said on standard error.
int unavailable(const CommandLine &line, const RunOutcome &outcome)
{
    line.say(preview_text::unavailable(outcome));
    return outcome.status == RunStatus::ModuleFailed ? EXIT_FOUND : EXIT_NO_PYTHON;
}

} // namespace

int cmd_preview(const QStringList &args)
{
    CommandLine line(QStringLiteral("preview"),
        QStringLiteral("DRAFT [--patient FILE.json] [--json]"), with_run_help(PREVIEW_HELP));
    line.one_argument(QStringLiteral("файл чернетки"))
        .value(QStringLiteral("patient"), ValueRule::NotEmpty)
        .flag(QStringLiteral("json"));
    if (const std::optional<int> status = line.parse(args))
        return *status;
    const std::optional<QString> patient_path = line.value_of(QStringLiteral("patient"));
    const bool as_json = line.is_set(QStringLiteral("json"));
    if (patient_path && *patient_path == u"-" && line.argument() == u"-")
        return line.usage_error(
            QStringLiteral("чернетку й пацієнта не можна обох читати зі стандартного вводу"));

    const std::optional<RegimenDraft> draft = read_draft(line, line.argument());
    if (!draft)
        return EXIT_INPUT;
    Patient patient = sample_patient();
    if (patient_path) {
        const Result<QByteArray> data = read_input(*patient_path);
        if (!data)
            return line.fail(data.error());
        QString error;
        const std::optional<Patient> read = read_patient_json(*data, patient, &error);
        if (!read)
            return line.fail(input_name(*patient_path) + QStringLiteral(": ") + error);
        patient = *read;
    }

    const BuiltModule module = build_module(*draft);
    RunRequest request = run_request(module.text, module.lines);
    request.patients = {{QString(), patient}};
    const RunOutcome outcome = run_module(request);
    if (outcome.status == RunStatus::ModuleFailed && as_json) {
        const Json error = {{"error", outcome.failure.to_json()}};
        write_stdout(QByteArray::fromStdString(error.dump(2, ' ', false)) + '\n');
    }
    if (!outcome.ok())
        return unavailable(line, outcome);
    if (outcome.results.empty() || !outcome.results[0].is_object()) {
        line.say(QStringLiteral("виконавець модуля не дав результату"));
        return EXIT_FOUND;
    }
    const Json &result = outcome.results[0];
    const QByteArray out = as_json
        ? QByteArray::fromStdString(result.dump(2, ' ', false, Json::error_handler_t::replace))
            + '\n'
        : preview_text::printed(result).toUtf8();
    if (!write_stdout(out))
        return line.fail(stdout_failed_text());
    return EXIT_DONE;
}

int cmd_selfcheck(const QStringList &args)
{
    CommandLine line(QStringLiteral("selfcheck"), QStringLiteral("DRAFT|MODULE.py"),
        with_run_help(SELFCHECK_HELP));
    line.one_argument(QStringLiteral("файл чернетки чи модуля"));
    if (const std::optional<int> status = line.parse(args))
        return *status;
    const QString path = line.argument();

    SelfCheckResult result;
    if (path.endsWith(QLatin1String(".py"), Qt::CaseInsensitive)) {
        const Result<QByteArray> data = read_input(path);
        if (!data)
            return line.fail(data.error());
        result = run_self_check(QString::fromUtf8(*data));
    } else {
        const std::optional<RegimenDraft> draft = read_draft(line, path);
        if (!draft)
            return EXIT_INPUT;
        result = run_self_check(*draft);
    }
    switch (result.status) {
    case SelfCheckResult::Status::Passed:
        write_stdout(preview_text::self_check_passed().toUtf8() + '\n');
        return EXIT_DONE;
    case SelfCheckResult::Status::Failed:
        line.say(preview_text::self_check_failed(result.text));
        return EXIT_FOUND;
    case SelfCheckResult::Status::Skipped:
        line.say(result.text);
        return EXIT_NO_PYTHON;
    }
    return EXIT_FOUND;
}

} // namespace kavenor::tool
