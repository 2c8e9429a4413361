// preview and selfcheck: a regimen module run with Kavenor's stand-in of the
// host before it is exported.
#include "tool/commands.h"

#include "draft/draft_file.h"
#include "generate/module_builder.h"
#include "preview/module_run.h"
#include "preview/patient.h"
#include "preview/preview_texts.h"
#include "preview/self_check.h"
#include "text/unicode_text.h"

#include <QFile>

#include <cstdio>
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

const char *const PREVIEW_HELP = R"(usage: kavenor-tool preview DRAFT [--patient FILE.json] [--json]

Prints what the regimen module built from DRAFT gives for a patient: the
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

const char *const SELFCHECK_HELP = R"(usage: kavenor-tool selfcheck DRAFT|MODULE.py

Runs the self-check that every export runs: the regimen module (built from a
draft, or a module file ending in ".py") for four reference patients - a
typical adult, a small adult, 130 kg and 195 cm with BSA capping, and a man
of 80 with creatinine 200 - each drug at its default (or 1). Every function
must run and return what Tarvodesk relies on. Prints "Самоперевірку
пройдено", or says on standard error why the module failed.
)";

constexpr int EXIT_INPUT = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_MODULE = 3;
constexpr int EXIT_NO_PYTHON = 4;

void say(const char *command, const QString &message)
{
    std::fprintf(stderr, "kavenor-tool %s: %s\n", command, message.toUtf8().constData());
}

int usage_error(const char *command, const QString &message)
{
    say(command, message);
    std::fprintf(stderr, "\"kavenor-tool %s --help\" tells more\n", command);
    return EXIT_USAGE;
}

bool write_stdout(const QByteArray &bytes)
{
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout)
        == std::size_t(bytes.size());
    return std::fflush(stdout) == 0 && written;
}

std::optional<QByteArray> read_input(const QString &path, QString *error)
{
    QFile file;
    const bool from_stdin = path == u"-";
    const bool opened = from_stdin ? file.open(stdin, QIODevice::ReadOnly)
                                   : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    const QString shown = from_stdin ? QStringLiteral("стандартного вводу") : path;
    QByteArray data;
    if (opened)
        data = file.readAll();
    if (!opened || file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Не вдалося прочитати %1: %2").arg(shown, file.errorString());
        return std::nullopt;
    }
    return data;
}

std::optional<RegimenDraft> read_draft(const char *command, const QString &path)
{
    QString error;
    const std::optional<QByteArray> data = read_input(path, &error);
    if (!data) {
        say(command, error);
        return std::nullopt;
    }
    std::optional<RegimenDraft> draft = read_draft_json(*data, &error);
    if (!draft) {
        say(command,
            (path == u"-" ? QStringLiteral("standard input") : path) + QStringLiteral(": ")
                + error);
        return std::nullopt;
    }
    warn_overlapping_groups(QString::fromLatin1(command), *draft);
    return draft;
}

// The exit status of an outcome that is not Done, said on standard error.
int unavailable(const char *command, const RunOutcome &outcome)
{
    say(command, preview_text::unavailable(outcome));
    return outcome.status == RunStatus::ModuleFailed ? EXIT_MODULE : EXIT_NO_PYTHON;
}

} // namespace

int cmd_preview(const QStringList &args)
{
    const char *const name = "preview";
    QStringList paths;
    std::optional<QString> patient_path;
    bool as_json = false;
    bool options_done = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (options_done || arg == u"-" || !arg.startsWith(u'-')) {
            paths.append(arg);
        } else if (arg == u"--") {
            options_done = true;
        } else if (arg == u"--help" || arg == u"-h") {
            std::fputs(PREVIEW_HELP, stdout);
            std::fputs(RUN_HELP, stdout);
            return 0;
        } else if (arg == u"--json") {
            as_json = true;
        } else if (arg == u"--patient" || arg.startsWith(u"--patient=")) {
            if (arg.startsWith(u"--patient="))
                patient_path = arg.mid(10);
            else if (i + 1 < args.size())
                patient_path = args[++i];
            if (!patient_path || patient_path->isEmpty())
                return usage_error(name, QStringLiteral("--patient needs a file"));
        } else {
            return usage_error(name, QStringLiteral("unknown option '%1'").arg(arg));
        }
    }
    if (paths.size() != 1)
        return usage_error(name, QStringLiteral("one draft file expected"));
    if (patient_path && *patient_path == u"-" && paths.front() == u"-")
        return usage_error(name, QStringLiteral("the draft and the patient cannot both be \"-\""));

    const std::optional<RegimenDraft> draft = read_draft(name, paths.front());
    if (!draft)
        return EXIT_INPUT;
    Patient patient = sample_patient();
    if (patient_path) {
        QString error;
        const std::optional<QByteArray> data = read_input(*patient_path, &error);
        std::optional<Patient> read;
        if (data)
            read = read_patient_json(*data, patient, &error);
        if (!read) {
            say(name, *patient_path + QStringLiteral(": ") + error);
            return EXIT_INPUT;
        }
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
        return unavailable(name, outcome);
    if (outcome.results.empty() || !outcome.results[0].is_object()) {
        say(name, QStringLiteral("виконавець модуля не дав результату"));
        return EXIT_MODULE;
    }
    const Json &result = outcome.results[0];
    const QByteArray out = as_json
        ? QByteArray::fromStdString(result.dump(2, ' ', false, Json::error_handler_t::replace))
            + '\n'
        : preview_text::printed(result).toUtf8();
    if (!write_stdout(out)) {
        say(name, QStringLiteral("Не вдалося записати у стандартний вивід."));
        return EXIT_INPUT;
    }
    return 0;
}

int cmd_selfcheck(const QStringList &args)
{
    const char *const name = "selfcheck";
    QStringList paths;
    bool options_done = false;
    for (const QString &arg : args) {
        if (options_done || arg == u"-" || !arg.startsWith(u'-')) {
            paths.append(arg);
        } else if (arg == u"--") {
            options_done = true;
        } else if (arg == u"--help" || arg == u"-h") {
            std::fputs(SELFCHECK_HELP, stdout);
            std::fputs(RUN_HELP, stdout);
            return 0;
        } else {
            return usage_error(name, QStringLiteral("unknown option '%1'").arg(arg));
        }
    }
    if (paths.size() != 1)
        return usage_error(name, QStringLiteral("one draft or module file expected"));
    const QString &path = paths.front();

    SelfCheckResult result;
    if (path.endsWith(QLatin1String(".py"), Qt::CaseInsensitive)) {
        QString error;
        const std::optional<QByteArray> data = read_input(path, &error);
        if (!data) {
            say(name, error);
            return EXIT_INPUT;
        }
        result = run_self_check(QString::fromUtf8(*data));
    } else {
        const std::optional<RegimenDraft> draft = read_draft(name, path);
        if (!draft)
            return EXIT_INPUT;
        result = run_self_check(*draft);
    }
    switch (result.status) {
    case SelfCheckResult::Status::Passed:
        write_stdout(preview_text::self_check_passed().toUtf8() + '\n');
        return 0;
    case SelfCheckResult::Status::Failed:
        say(name, preview_text::self_check_failed(result.text));
        return EXIT_MODULE;
    case SelfCheckResult::Status::Skipped:
        say(name, result.text);
        return EXIT_NO_PYTHON;
    }
    return EXIT_MODULE;
}

} // namespace kavenor::tool
