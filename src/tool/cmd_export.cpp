// export, inspect and keygen: protocol files and the export key.
#include "tool/commands.h"

#include "check/regimen_check.h"
#include "draft/draft_file.h"
#include "export/export_key.h"
#include "export/fernet.h"
#include "export/function_map.h"
#include "export/pickle_bytes.h"
#include "export/protocol_export.h"
#include "export/regimen_export.h"
#include "preview/preview_texts.h"
#include "preview/self_check.h"
#include "tool/tool_options.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace kavenor::tool {

namespace {

const char *const KEY_HELP = R"(
The export key is read from the file named by the environment variable
KAVENOR_EXPORT_KEY_FILE or, without it, from ~/.config/kavenor/export.key
(the user's configuration folder). The file holds the 44-character Fernet key
that Tarvodesk is configured with; "kavenor-tool keygen" makes one. The key
itself is never printed.
)";

const char *const EXPORT_HELP = R"(Writes the regimen module built from DRAFT as a protocol file
DIR/data/custom_lib/NAME.tarvo for Tarvodesk, and appends the line
"title:NAME" to DIR/data/custom_lib/custom_index.index. Prints the path of
the protocol file.

  --host-root DIR  the root folder of Tarvodesk
  --stub NAME      the file name without ".tarvo": Latin letters, digits and
                   "_" (default: the transliterated title)
  --force          replace a protocol file of that name
  --no-self-check  write the file without running the self-check first

Before anything is written the module runs its self-check ("kavenor-tool
selfcheck --help" tells more); when it fails nothing is written. Without
python3 the self-check is skipped, which standard error says, and the export
goes on.

DRAFT is a draft file, or "-" for standard input ("kavenor-tool build --help"
describes it). What the regimen check finds ("kavenor-tool check --help") is
told on standard error, one line each, and does not stop the export.
Exit status: 0 done, 1 refused or failed (nothing written, or - said on
standard error - the protocol file written but the index not updated, or its
path not printed), 2 wrong arguments, 3 the self-check failed (nothing
written).

Exports and the index editor take turns on the library: while one writes,
custom_index.index.lock beside the index makes the others wait, for 10
seconds at most. A save of the index editor that was interrupted is finished
first, and said so on standard error. Files of the library that are symbolic
links are never written through.
)";

const char *const INSPECT_HELP
    = R"(Verifies and decrypts a protocol file with the export key and prints its
function map as JSON, or with --module the functions joined as a module.
Exit status: 0 done, 1 not a protocol file, another key, or changed or cut
short, 2 wrong arguments.
)";

const char *const KEYGEN_HELP
    = R"(Writes a fresh random export key into FILE (default: where the export key is
looked for), readable by its owner only, and prints the path of the file. An
existing file is never replaced. Tarvodesk must be configured with the same
key to read the protocol files.
Exit status: 0 done, 1 the file exists or cannot be written, or its path
could not be printed, 2 wrong arguments.
)";

QString with_key_help(const char *help)
{
    return QString::fromUtf8(help) + QString::fromUtf8(KEY_HELP);
}

} // namespace

int cmd_export(const QStringList &args)
{
    CommandLine line(QStringLiteral("export"),
        QStringLiteral("DRAFT --host-root DIR [--stub NAME] [--force] [--no-self-check]"),
        with_key_help(EXPORT_HELP));
    line.one_argument(QStringLiteral("файл чернетки"))
        .value(QStringLiteral("host-root"), ValueRule::Required)
        .value(QStringLiteral("stub"))
        .flag(QStringLiteral("force"))
        .flag(QStringLiteral("no-self-check"));
    if (const std::optional<int> status = line.parse(args))
        return *status;
    const std::optional<QString> stub_arg = line.value_of(QStringLiteral("stub"));
    const bool force = line.is_set(QStringLiteral("force"));

    const Result<RegimenDraft> draft = read_draft_input(line.argument());
    if (!draft)
        return line.fail(draft.error());

    ExportRequest request;
    request.host_root = *line.value_of(QStringLiteral("host-root"));
    request.draft = *draft;
    request.choose_stub = [&stub_arg](const QString &proposed) {
        return std::optional<QString>(stub_arg ? *stub_arg : proposed);
    };
    request.may_overwrite = [force](const QString &) { return force; };
    // What the check finds is told, not refused: the doctor decides.
    request.regimen_check = check_regimen;
    if (!line.is_set(QStringLiteral("no-self-check"))) {
        request.self_check = [&line](const BuiltModule &module) -> Status {
            const SelfCheckResult checked = run_self_check(module.text, module.lines);
            if (checked.status == SelfCheckResult::Status::Failed)
                return Failure {preview_text::self_check_failed(checked.text)};
            // Without python3 the export says so and goes on.
            if (checked.status == SelfCheckResult::Status::Skipped)
                line.note(checked.text);
            return {};
        };
    }
    request.notify = [&line](const QString &notice) { line.note(notice); };
    const ExportOutcome outcome = export_regimen(request);

    switch (outcome.problem) {
    case ExportProblem::NoHostRoot:
    case ExportProblem::KeyUnusable:
    case ExportProblem::EmptyStub:
    case ExportProblem::BadStub:
        return line.fail(outcome.message);
    case ExportProblem::FileExists:
        return line.fail(
            QStringLiteral("Файл %1 вже існує в custom_lib. Щоб перезаписати, додайте --force.")
                .arg(outcome.file_name));
    case ExportProblem::Cancelled:
        return line.fail(QStringLiteral("Експорт скасовано."));
    default:
        break;
    }
    // The findings are told once the export got past the questions of name
    // and overwrite.
    print_findings(line.command(), outcome.findings);
    switch (outcome.problem) {
    case ExportProblem::None:
        break;
    case ExportProblem::CheckErrors:
        return EXIT_FOUND;
    case ExportProblem::SelfCheckFailed:
        line.say(outcome.message);
        return EXIT_FOUND;
    default:
        return line.fail(outcome.message);
    }
    const bool printed = write_stdout(outcome.path.toUtf8() + '\n');
    if (!outcome.index_warning.isEmpty())
        return line.fail(outcome.index_warning);
    // The file is written, but whoever runs us did not learn where.
    if (!printed)
        return line.fail(stdout_failed_text());
    return EXIT_DONE;
}

int cmd_inspect(const QStringList &args)
{
    CommandLine line(QStringLiteral("inspect"), QStringLiteral("FILE.tarvo [--module]"),
        with_key_help(INSPECT_HELP));
    line.one_argument(QStringLiteral("файл протоколу")).flag(QStringLiteral("module"));
    if (const std::optional<int> status = line.parse(args))
        return *status;
    const bool as_module = line.is_set(QStringLiteral("module"));
    // Messages name standard input in words, not as "-".
    const QString path = line.argument();
    const QString shown = input_name(path);

    const Result<QByteArray> bytes = read_input(path);
    if (!bytes)
        return line.fail(bytes.error());
    const auto token = unpickle_bytes(*bytes);
    if (!token)
        return line.fail(QStringLiteral("%1 не є файлом протоколу .tarvo: його вміст пошкоджено "
                                        "або обрізано.")
                             .arg(shown));
    QString error;
    const auto key = load_export_key(&error);
    if (!key)
        return line.fail(error);
    Fernet::Failure failure = Fernet::Failure::None;
    const auto json = key->decrypt(*token, std::nullopt, &failure);
    if (!json) {
        if (failure == Fernet::Failure::Signature)
            return line.fail(QStringLiteral("Не вдалося перевірити %1: файл зашифровано іншим "
                                            "ключем експорту, або його змінено.")
                                 .arg(shown));
        return line.fail(QStringLiteral("Не вдалося розшифрувати %1: токен Fernet у файлі "
                                        "пошкоджено.")
                             .arg(shown));
    }
    const auto map = function_map_from_json(*json, &error);
    if (!map)
        return line.fail(
            QStringLiteral("%1 розшифровано, але це не карта функцій: %2").arg(shown, error));
    const QByteArray out = as_module ? function_map_module_text(*map).toUtf8() : *json + '\n';
    if (!write_stdout(out))
        return line.fail(stdout_failed_text());
    return EXIT_DONE;
}

int cmd_keygen(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("keygen"), QStringLiteral("[--out FILE]"), with_key_help(KEYGEN_HELP));
    line.value(QStringLiteral("out"), ValueRule::NotEmpty);
    if (const std::optional<int> status = line.parse(args))
        return *status;
    const std::optional<QString> out = line.value_of(QStringLiteral("out"));
    const QString path = out ? *out : export_key_path();
    if (const QString error = write_new_export_key(path); !error.isEmpty())
        return line.fail(error);
    if (!write_stdout(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toUtf8() + '\n'))
        return line.fail(stdout_failed_text());
    return EXIT_DONE;
}

} // namespace kavenor::tool
