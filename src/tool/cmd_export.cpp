// export, inspect and keygen: protocol files and the export key.
#include "tool/commands.h"

#include "check/regimen_check.h"
#include "draft/draft_file.h"
#include "export/export_key.h"
#include "export/fernet.h"
#include "export/function_map.h"
#include "export/module_fingerprint.h"
#include "export/pickle_bytes.h"
#include "export/protocol_export.h"
#include "export/regimen_export.h"
#include "preview/preview_texts.h"
#include "preview/self_check.h"
#include "text/file_io.h"
#include "text/unicode_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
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

const char *const EXPORT_HELP
    = R"(usage: kavenor-tool export DRAFT --host-root DIR [--stub NAME] [--force] [--no-self-check]

Writes the regimen module built from DRAFT as a protocol file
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
told on standard error, one line each, and does not stop the export. After
the file is written, "Відбиток модуля: XXXX XXXX XXXX XXXX" on standard error
gives the module's fingerprint, which the review sheet ("kavenor-tool review
--help") and "kavenor-tool inspect --fingerprint" show for the same module.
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
    = R"(usage: kavenor-tool inspect FILE.tarvo [--module | --fingerprint]

Verifies and decrypts a protocol file with the export key and prints its
function map as JSON, or with --module the functions joined as a module.
With --fingerprint it prints only the module's fingerprint, one line of 19
characters ("1a2b 3c4d 5e6f 7a8b": the first 16 hex digits of the SHA-256 of
the function map's JSON as the file holds it), to match the file to the
review sheet signed for it.
Exit status: 0 done, 1 not a protocol file, another key, or changed or cut
short, 2 wrong arguments.
)";

const char *const KEYGEN_HELP = R"(usage: kavenor-tool keygen [--out FILE]

Writes a fresh random export key into FILE (default: where the export key is
looked for), readable by its owner only, and prints the path of the file. An
existing file is never replaced. Tarvodesk must be configured with the same
key to read the protocol files.
Exit status: 0 done, 1 the file exists or cannot be written, or its path
could not be printed, 2 wrong arguments.
)";

// A message on one line: its lines, trimmed, joined by blanks.
QString one_line(const QString &text)
{
    QStringList parts;
    for (const QString &line : split_lines(text)) {
        const QString trimmed = strip_ws(line);
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts.join(QLatin1Char(' '));
}

int fail(const char *command, const QString &message)
{
    std::fprintf(stderr, "kavenor-tool %s: %s\n", command, one_line(message).toUtf8().constData());
    return 1;
}

// A notice that does not stop the command, one line of standard error per
// line of the text.
void note(const char *command, const QString &message)
{
    for (const QString &line : split_lines(message)) {
        if (!strip_ws(line).isEmpty())
            std::fprintf(stderr, "kavenor-tool %s: %s\n", command, line.toUtf8().constData());
    }
}

int usage_error(const char *command, const QString &message)
{
    std::fprintf(stderr, "kavenor-tool %s: %s\n", command, message.toUtf8().constData());
    std::fprintf(stderr, "\"kavenor-tool %s --help\" tells more\n", command);
    return 2;
}

bool write_stdout(const QByteArray &bytes)
{
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout)
        == std::size_t(bytes.size());
    return std::fflush(stdout) == 0 && written;
}

QString stdout_failed_text()
{
    return QStringLiteral("Не вдалося записати у стандартний вивід.");
}

void print_help(const char *help)
{
    std::fputs(help, stdout);
    std::fputs(KEY_HELP, stdout);
}

bool is_help(const QString &arg)
{
    return arg == u"--help" || arg == u"-h";
}

std::optional<QByteArray> read_input(const QString &path, QString *error)
{
    QFile file;
    const bool from_stdin = path == u"-";
    const bool opened = from_stdin ? file.open(stdin, QIODevice::ReadOnly)
                                   : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    const QString shown = from_stdin ? QStringLiteral("стандартного вводу") : path;
    if (!opened) {
        *error = QStringLiteral("Не вдалося прочитати %1: %2").arg(shown, file.errorString());
        return std::nullopt;
    }
    BoundedRead read = read_bounded(&file);
    if (read.too_large) {
        *error = input_too_large_text();
        return std::nullopt;
    }
    if (!read.ok()) {
        *error = QStringLiteral("Не вдалося прочитати %1: %2").arg(shown, read.error);
        return std::nullopt;
    }
    return std::move(read.data);
}

// Takes the value of an option given as "--name VALUE" or "--name=VALUE".
// Returns false for a missing value.
bool take_value(const QStringList &args, qsizetype &i, const QString &name, QString *value)
{
    const QString &arg = args[i];
    if (arg.startsWith(name + QLatin1Char('='))) {
        *value = arg.mid(name.size() + 1);
        return true;
    }
    if (i + 1 >= args.size())
        return false;
    *value = args[++i];
    return true;
}

} // namespace

int cmd_export(const QStringList &args)
{
    const char *const name = "export";
    QStringList paths;
    std::optional<QString> host_root;
    std::optional<QString> stub_arg;
    bool force = false;
    bool self_check = true;
    bool options_done = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (options_done || arg == u"-" || !arg.startsWith(u'-')) {
            paths.append(arg);
        } else if (arg == u"--") {
            options_done = true;
        } else if (is_help(arg)) {
            print_help(EXPORT_HELP);
            return 0;
        } else if (arg == u"--force") {
            force = true;
        } else if (arg == u"--no-self-check") {
            self_check = false;
        } else if (arg == u"--host-root" || arg.startsWith(u"--host-root=")) {
            QString value;
            if (!take_value(args, i, QStringLiteral("--host-root"), &value))
                return usage_error(name, QStringLiteral("--host-root needs a folder"));
            host_root = value;
        } else if (arg == u"--stub" || arg.startsWith(u"--stub=")) {
            QString value;
            if (!take_value(args, i, QStringLiteral("--stub"), &value))
                return usage_error(name, QStringLiteral("--stub needs a name"));
            stub_arg = value;
        } else {
            return usage_error(name, QStringLiteral("unknown option '%1'").arg(arg));
        }
    }
    if (paths.size() != 1)
        return usage_error(name, QStringLiteral("one draft file expected"));
    if (!host_root)
        return usage_error(name, QStringLiteral("--host-root is required"));

    QString error;
    const auto data = read_input(paths.front(), &error);
    if (!data)
        return fail(name, error);
    const auto draft = read_draft_json(*data, &error);
    if (!draft)
        return fail(name, error);

    ExportRequest request;
    request.host_root = *host_root;
    request.draft = *draft;
    request.choose_stub = [&stub_arg](const QString &proposed) {
        return std::optional<QString>(stub_arg ? *stub_arg : proposed);
    };
    request.may_overwrite = [force](const QString &) { return force; };
    // What the check finds is told, not refused: the doctor decides.
    request.regimen_check = check_regimen;
    if (self_check) {
        request.self_check = [name](const BuiltModule &module) -> Status {
            const SelfCheckResult checked = run_self_check(module.text, module.lines);
            if (checked.status == SelfCheckResult::Status::Failed)
                return Failure {preview_text::self_check_failed(checked.text)};
            // Without python3 the export says so and goes on.
            if (checked.status == SelfCheckResult::Status::Skipped)
                note(name, checked.text);
            return {};
        };
    }
    request.notify = [name](const QString &notice) { note(name, notice); };
    const ExportOutcome outcome = export_regimen(request);

    switch (outcome.problem) {
    case ExportProblem::NoHostRoot:
    case ExportProblem::KeyUnusable:
    case ExportProblem::EmptyStub:
    case ExportProblem::BadStub:
        return fail(name, outcome.message);
    case ExportProblem::FileExists:
        return fail(name,
            QStringLiteral("Файл %1 вже існує в custom_lib. Щоб перезаписати, додайте --force.")
                .arg(outcome.file_name));
    case ExportProblem::Cancelled:
        return fail(name, QStringLiteral("Експорт скасовано."));
    default:
        break;
    }
    // The findings are told once the export got past the questions of name
    // and overwrite.
    print_findings(QString::fromUtf8(name), outcome.findings);
    switch (outcome.problem) {
    case ExportProblem::None:
        break;
    case ExportProblem::CheckErrors:
        return 3;
    case ExportProblem::SelfCheckFailed:
        std::fprintf(stderr, "kavenor-tool %s: %s\n", name, outcome.message.toUtf8().constData());
        return 3;
    default:
        return fail(name, outcome.message);
    }
    const bool printed = write_stdout(outcome.path.toUtf8() + '\n');
    if (!outcome.fingerprint.isEmpty())
        note(name, export_text::fingerprint(outcome.fingerprint));
    if (!outcome.index_warning.isEmpty())
        return fail(name, outcome.index_warning);
    // The file is written, but whoever runs us did not learn where.
    if (!printed)
        return fail(name, stdout_failed_text());
    return 0;
}

int cmd_inspect(const QStringList &args)
{
    const char *const name = "inspect";
    QStringList paths;
    bool as_module = false;
    bool fingerprint = false;
    bool options_done = false;
    for (const QString &arg : args) {
        if (options_done || !arg.startsWith(u'-')) {
            paths.append(arg);
        } else if (arg == u"--") {
            options_done = true;
        } else if (is_help(arg)) {
            print_help(INSPECT_HELP);
            return 0;
        } else if (arg == u"--module") {
            as_module = true;
        } else if (arg == u"--fingerprint") {
            fingerprint = true;
        } else {
            return usage_error(name, QStringLiteral("unknown option '%1'").arg(arg));
        }
    }
    if (paths.size() != 1)
        return usage_error(name, QStringLiteral("one protocol file expected"));
    if (as_module && fingerprint)
        return usage_error(name, QStringLiteral("--module and --fingerprint exclude each other"));
    const QString &path = paths.front();

    QString error;
    const auto bytes = read_input(path, &error);
    if (!bytes)
        return fail(name, error);
    const auto token = unpickle_bytes(*bytes);
    if (!token)
        return fail(name,
            QStringLiteral("%1 не є файлом протоколу .tarvo: його вміст пошкоджено "
                           "або обрізано.")
                .arg(path));
    const auto key = load_export_key(&error);
    if (!key)
        return fail(name, error);
    Fernet::Failure failure = Fernet::Failure::None;
    const auto json = key->decrypt(*token, std::nullopt, &failure);
    if (!json) {
        if (failure == Fernet::Failure::Signature)
            return fail(name,
                QStringLiteral("Не вдалося перевірити %1: файл зашифровано іншим "
                               "ключем експорту, або його змінено.")
                    .arg(path));
        return fail(name,
            QStringLiteral("Не вдалося розшифрувати %1: токен Fernet у файлі "
                           "пошкоджено.")
                .arg(path));
    }
    const auto map = function_map_from_json(*json, &error);
    if (!map)
        return fail(
            name, QStringLiteral("%1 розшифровано, але це не карта функцій: %2").arg(path, error));
    QByteArray out;
    if (fingerprint) {
        const QString text = module_fingerprint(*json);
        if (text.isEmpty())
            return fail(name, QStringLiteral("Не вдалося обчислити відбиток модуля."));
        out = text.toUtf8() + '\n';
    } else {
        out = as_module ? function_map_module_text(*map).toUtf8() : *json + '\n';
    }
    if (!write_stdout(out))
        return fail(name, stdout_failed_text());
    return 0;
}

int cmd_keygen(const QStringList &args)
{
    const char *const name = "keygen";
    std::optional<QString> out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (is_help(arg)) {
            print_help(KEYGEN_HELP);
            return 0;
        }
        if (arg == u"--out" || arg.startsWith(u"--out=")) {
            QString value;
            if (!take_value(args, i, QStringLiteral("--out"), &value) || value.isEmpty())
                return usage_error(name, QStringLiteral("--out needs a file"));
            out = value;
            continue;
        }
        return usage_error(name, QStringLiteral("unexpected argument '%1'").arg(arg));
    }
    const QString path = out ? *out : export_key_path();
    if (const QString error = write_new_export_key(path); !error.isEmpty())
        return fail(name, error);
    if (!write_stdout(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toUtf8() + '\n'))
        return fail(name, stdout_failed_text());
    return 0;
}

} // namespace kavenor::tool
