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
#include "tool/tool_options.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace kavenor::tool {

namespace {

// Begins with a line break of its own, which leaves a blank line between a command's help and this
// part.
const char *const KEY_HELP = R"(
Ключ експорту читається з файлу, названого змінною середовища
KAVENOR_EXPORT_KEY_FILE, а без неї - з ~/.config/kavenor/export.key (тека
налаштувань користувача). У файлі - ключ Fernet із 44 знаків, яким
налаштовано Tarvodesk; "kavenor-tool keygen" створює такий. Сам ключ
ніколи не друкується.
)";

const char *const EXPORT_HELP
    = R"(Записує модуль протоколу, побудований з ЧЕРНЕТКИ, як файл протоколу
ТЕКА/data/custom_lib/НАЗВА.tarvo для Tarvodesk і додає рядок "title:НАЗВА"
до ТЕКА/data/custom_lib/custom_index.index. Друкує шлях до файлу протоколу.

  --host-root ТЕКА  коренева тека Tarvodesk
  --stub НАЗВА      назва файлу без ".tarvo": латинські літери, цифри й "_"
                    (усталено: транслітерована назва протоколу)
  --force           замінити файл протоколу з такою назвою
  --no-self-check   записати файл без самоперевірки

Перш ніж щось записати, модуль проходить самоперевірку ("kavenor-tool
selfcheck --help" розповідає більше); якщо вона не пройдена, нічого не
записано. Без python3 самоперевірку пропущено, про що сказано на
стандартний потік помилок, і експорт триває.

ЧЕРНЕТКА - це файл чернетки або "-" для стандартного вводу ("kavenor-tool
build --help" описує його). Знахідки перевірки ("kavenor-tool check --help")
сказано на стандартний потік помилок, по рядку на кожну; експорт вони не
зупиняють.
Після запису "Відбиток модуля: XXXX XXXX XXXX XXXX" на стандартному потоці
помилок дає відбиток модуля, який аркуш перевірки ("kavenor-tool review
--help") і "kavenor-tool inspect --fingerprint" показують для того самого
модуля.
Код виходу: 0 готово, 1 відмовлено чи не вдалося (нічого не записано, або -
і про це сказано на стандартний потік помилок - файл протоколу записано, а
індекс не оновлено чи шлях не надруковано), 2 хибні аргументи, 3 самоперевірку
не пройдено (нічого не записано).

Експорти й редактор індексу працюють з бібліотекою по черзі: поки один
пише, custom_index.index.lock поруч з індексом змушує інших чекати, щонайбільше
10 секунд. Перерване збереження редактора індексу спершу завершується, про що
сказано на стандартний потік помилок. Файли бібліотеки, що є символьними
посиланнями, ніколи не записуються через посилання.
)";

const char *const INSPECT_HELP
    = R"(Перевіряє й розшифровує файл протоколу ключем експорту і друкує його карту
функцій як JSON, а з --module - функції, зібрані в модуль. З --fingerprint
друкує лише відбиток модуля, один рядок з 19 знаків ("1a2b 3c4d 5e6f 7a8b":
перші 16 шістнадцяткових цифр SHA-256 JSON карти функцій, як його тримає
файл), щоб звірити файл з підписаним для нього аркушем перевірки.
ФАЙЛ.tarvo може бути "-" для стандартного вводу.
Код виходу: 0 готово, 1 не файл протоколу, інший ключ, або файл змінено чи
обрізано, 2 хибні аргументи.
)";

const char *const KEYGEN_HELP
    = R"(Записує новий випадковий ключ експорту у ФАЙЛ (усталено: туди, де ключ
експорту шукають), доступний на читання лише власникові, і друкує шлях до
файлу. Наявний файл ніколи не замінюється. Tarvodesk має бути налаштовано
тим самим ключем, щоб він читав файли протоколів.
Код виходу: 0 готово, 1 файл уже є чи не записується, або його шлях не
надруковано, 2 хибні аргументи.
)";

// Both parts are UTF-8 literals with Cyrillic text, hence fromUtf8. The help passed in has to end
// with a line break, or the blank line before the key section is lost.
QString with_key_help(const char *help)
{
    return QString::fromUtf8(help) + QString::fromUtf8(KEY_HELP);
}

} // namespace

// Fills an ExportRequest with the draft and with callbacks that answer from the options what would
// otherwise be a question, lets export_regimen do the work, then turns the outcome into messages
// and an exit status. The outcome is looked at twice, before and after the findings are printed,
// because some problems end the command without them.
int cmd_export(const QStringList &args)
{
    CommandLine line(QStringLiteral("export"),
        QStringLiteral("ЧЕРНЕТКА --host-root ТЕКА [--stub НАЗВА] [--force] [--no-self-check]"),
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
    // The dereference relies on host-root being declared Required above: parse has to end the
    // command when the option is missing.
    request.host_root = *line.value_of(QStringLiteral("host-root"));
    request.draft = *draft;
    // A name given with --stub wins over the proposed one. The optional returned here always holds
    // a value, so this callback never answers with "no choice". It refers to the local stub_arg,
    // which lives until after export_regimen returns.
    request.choose_stub = [&stub_arg](const QString &proposed) {
        return std::optional<QString>(stub_arg ? *stub_arg : proposed);
    };
    // Ignores the file name it is asked about: --force is the whole answer, and nobody is
    // prompted.
    request.may_overwrite = [force](const QString &) { return force; };
    // What the check finds is told, not refused: the doctor decides.
    request.regimen_check = [reference = tool_drug_reference()](const RegimenDraft &checked) {
        // Uses the reference captured when the callback was made, so tool_drug_reference is called
        // once, however often the check runs.
        return check_regimen(checked, reference);
    };
    // With --no-self-check the callback stays unset, which is how the request says that no
    // self-check is wanted.
    if (!line.is_set(QStringLiteral("no-self-check"))) {
        // Only a Failed verdict becomes a Failure. Passed and Skipped both end in the empty,
        // successful Status, the latter after a note.
        request.self_check = [&line](const BuiltModule &module) -> Status {
            const SelfCheckResult checked = run_self_check(module.text, module.lines);
            if (checked.verdict == SelfCheckResult::Verdict::Failed)
                return Failure {preview_text::self_check_failed(checked.text)};
            // Without python3 the export says so and goes on.
            if (checked.verdict == SelfCheckResult::Verdict::Skipped)
                line.note(checked.text);
            return {};
        };
    }
    // Notices go out through the same note call as the skipped self-check, apart from the path on
    // standard output. The lambda holds line by reference, so line must outlive the export.
    request.notify = [&line](const QString &notice) { line.note(notice); };
    const ExportOutcome outcome = export_regimen(request);

    // First look at the outcome: a missing root, an unusable key, a bad name or an existing file
    // ends the command here, before any finding is told. Every other value, None included, leaves
    // through default and reaches print_findings.
    switch (outcome.problem) {
    case ExportProblem::NoHostRoot:
    case ExportProblem::KeyUnusable:
    case ExportProblem::EmptyStub:
    case ExportProblem::BadStub:
        return line.fail(outcome.message);
    // The message is put together here and not taken from the outcome, because it has to name the
    // --force option of this command.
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
    // Second look, with the findings already told. A new ExportProblem value that is listed in
    // neither switch lands in the default below and fails with outcome.message.
    switch (outcome.problem) {
    case ExportProblem::None:
        break;
    // No message of their own: the findings printed just above are the explanation. EXIT_FOUND
    // sets them apart from the ordinary failures.
    case ExportProblem::CheckErrors:
    case ExportProblem::ProtocolRefused:
        return EXIT_FOUND;
    // Uses say and an explicit EXIT_FOUND where the other problems use fail, since a failed
    // self-check has its own exit status, 3.
    case ExportProblem::SelfCheckFailed:
        line.say(outcome.message);
        return EXIT_FOUND;
    default:
        return line.fail(outcome.message);
    }
    // The result is kept and not acted on at once: the protocol file exists by now, so the
    // fingerprint and an index warning must still be told even if the path could not be printed.
    const bool printed = write_stdout(outcome.path.toUtf8() + '\n');
    if (!outcome.fingerprint.isEmpty())
        line.note(export_text::fingerprint(outcome.fingerprint));
    // Comes before the test of printed, so when both went wrong the message is the one about the
    // index. The protocol file stays written in either case.
    if (!outcome.index_warning.isEmpty())
        return line.fail(outcome.index_warning);
    // The file is written, but whoever runs us did not learn where.
    if (!printed)
        return line.fail(stdout_failed_text());
    return EXIT_DONE;
}

// Unwraps the file layer by layer: pickled bytes, Fernet token, JSON, function map. Each layer has
// its own message, so the user learns how far the file could be read.
int cmd_inspect(const QStringList &args)
{
    CommandLine line(QStringLiteral("inspect"),
        QStringLiteral("ФАЙЛ.tarvo [--module | --fingerprint]"), with_key_help(INSPECT_HELP));
    line.one_argument(QStringLiteral("файл протоколу"))
        .flag(QStringLiteral("module"))
        .flag(QStringLiteral("fingerprint"));
    if (const std::optional<int> status = line.parse(args))
        return *status;
    const bool as_module = line.is_set(QStringLiteral("module"));
    const bool fingerprint = line.is_set(QStringLiteral("fingerprint"));
    // Refused before any input is read, so a wrong call does not wait on standard input.
    if (as_module && fingerprint)
        return line.usage_error(QStringLiteral("--module і --fingerprint не можна разом"));
    // Messages name standard input in words, not as "-".
    const QString path = line.argument();
    const QString shown = input_name(path);

    const Result<QByteArray> bytes = read_input(path);
    if (!bytes)
        return line.fail(bytes.error());
    // Done before the key is loaded: a file that is no protocol file is reported as such even
    // where no export key is set up.
    const auto token = unpickle_bytes(*bytes);
    if (!token)
        return line.fail(QStringLiteral("%1 не є файлом протоколу .tarvo: його вміст пошкоджено "
                                        "або обрізано.")
                             .arg(shown));
    const Result<Fernet> key = load_export_key();
    if (!key)
        return line.fail(key.error());
    // The error type is a Refusal and not a text, so the wording is chosen here, where the name of
    // the input is known.
    const Result<QByteArray, Fernet::Refusal> json = key->decrypt(*token);
    if (!json) {
        // A Fernet signature fails alike for a different key and for changed bytes, so the message
        // has to offer both causes.
        if (json.error() == Fernet::Refusal::Signature)
            return line.fail(QStringLiteral("Не вдалося перевірити %1: файл зашифровано іншим "
                                            "ключем експорту, або його змінено.")
                                 .arg(shown));
        return line.fail(QStringLiteral("Не вдалося розшифрувати %1: токен Fernet у файлі "
                                        "пошкоджено.")
                             .arg(shown));
    }
    // Parsed in every mode, although only --module uses the map: the raw JSON and the fingerprint
    // are likewise printed only for content that reads as a function map.
    const Result<FunctionMap> map = function_map_from_json(*json);
    if (!map)
        return line.fail(
            QStringLiteral("%1 розшифровано, але це не карта функцій: %2").arg(shown, map.error()));
    QByteArray out;
    if (fingerprint) {
        // Computed from the decrypted bytes and not from the parsed map, so that it reflects the
        // JSON exactly as the file holds it.
        const Result<QString> text = module_fingerprint(*json);
        if (!text)
            return line.fail(QStringLiteral("Не вдалося обчислити відбиток модуля."));
        out = text->toUtf8() + '\n';
    } else {
        // Without --module the decrypted JSON goes out byte for byte, plus one line break; the
        // module text gets none added.
        out = as_module ? function_map_module_text(*map).toUtf8() : *json + '\n';
    }
    if (!write_stdout(out))
        return line.fail(stdout_failed_text());
    return EXIT_DONE;
}

// Creates the key file first and prints its path afterwards. If the printing fails, the command
// reports failure but the new key file remains, and a second run with the same path is then
// refused because the file exists.
int cmd_keygen(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("keygen"), QStringLiteral("[--out ФАЙЛ]"), with_key_help(KEYGEN_HELP));
    // NotEmpty turns away an empty --out; leaving the option out is fine and selects
    // export_key_path.
    line.value(QStringLiteral("out"), ValueRule::NotEmpty);
    if (const std::optional<int> status = line.parse(args))
        return *status;
    const std::optional<QString> out = line.value_of(QStringLiteral("out"));
    const QString path = out ? *out : export_key_path();
    if (const Status written = write_new_export_key(path); !written)
        return line.fail(written.error());
    // Prints the absolute path, so a relative --out such as "my.key" is shown with the folder it
    // was resolved against.
    if (!write_stdout(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toUtf8() + '\n'))
        return line.fail(stdout_failed_text());
    return EXIT_DONE;
}

} // namespace kavenor::tool
