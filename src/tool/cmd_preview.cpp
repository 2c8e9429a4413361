// preview and selfcheck: a regimen module run with Kavenor's stand-in of the
// host before it is exported.
#include "tool/commands.h"

#include "check/regimen_check.h"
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
Модуль виконується так, як Tarvodesk виконує файл протоколу: поділений на
функції, кожна окремо, з замінником пакета tarvo_tools від Kavenor
(встановлений у share/kavenor/host; змінна середовища KAVENOR_HOST_DIR
називає іншу теку). Він виконується як "python3 -I" (/usr/bin/python3, коли
PATH його досягає, інакше перший python3 у PATH) у порожній тимчасовій теці,
без домашньої теки й без мережі (bubblewrap; без нього про це сказано), і
зупиняється після 5 секунд процесорного часу чи 60 секунд від початку. Дози
пораховано за формулами з підручника, вони ПРИБЛИЗНІ: Tarvodesk може
рахувати інакше.

Код виходу: 0 готово, 1 вхід не прочитано чи не прийнято, 2 хибні
аргументи, 3 модуль зазнав збою (або поле протоколу чернетки містить код, а
не лише текст, чи не читається: тоді модуль не виконується), 4 не знайдено
python3 (чи замінника хоста).
)";

// The error object described here comes from two places in cmd_preview: built by hand for a
// refused protocol box, and from failure.to_json() for a failed run. A change of its keys has to
// reach this text and both of them.
const char *const PREVIEW_HELP
    = R"(Друкує, що модуль протоколу з ЧЕРНЕТКИ дає для пацієнта: протокол з датами
й дозами, лист призначень, список препаратів і коментарі.

  --patient ФАЙЛ.json  пацієнт: об'єкт JSON з "patient_name" (текст),
                       "patient_weight", "patient_height", "patient_creat"
                       (числа), "patient_dob" ("дд-мм-рррр"),
                       "patient_gender" ("чоловіча" або "жіноча"), "date"
                       (початок, "рррр-мм-дд"), "bsa_capping" (true або
                       false) і "doses" (ключ препарату -> число). Відсутнє
                       поле бере значення зразкового пацієнта: 70 кг,
                       170 см, креатинін 80, народж. 01-01-1970, "жіноча",
                       початок сьогодні, без обмеження площі тіла, кожен
                       препарат у дозі за замовчуванням (або 1).
  --json               друкує один об'єкт JSON: "title", "std_dosing",
                       "inputs", "protocol", "prescriptions", "drugs",
                       "dates", "comments", "info" і "notice", дати як
                       "рррр-мм-дд", значення - як їх повертає модуль (рядки
                       стандартного дозування й шаблонів обстежень
                       закінчуються двома знаками \n, які Tarvodesk і
                       друк без --json показують як перенос рядка); коли
                       модуль зазнав збою, {"error":
                       {"function", "type", "message", "module_line", "box",
                       "line"}}, де box і line кажуть, де було набрано рядок
                       модуля, що зазнав збою ("proto_text", "comments_text",
                       "std_text", "info_text", "info_items", "title" або
                       "rows" з номером рядка).

ЧЕРНЕТКА - це файл чернетки або "-" для стандартного вводу ("kavenor-tool
build --help" описує його).
)";

const char *const SELFCHECK_HELP
    = R"(Виконує самоперевірку, яку виконує кожен експорт: модуль протоколу
(побудований з чернетки або файл модуля з ".py" у кінці) для чотирьох
еталонних пацієнтів - типового дорослого, невеликого дорослого, 130 кг і
195 см з обмеженням площі тіла та чоловіка 80 років з креатиніном 200 -
кожен препарат у дозі за замовчуванням (або 1). Кожна функція має
виконатися й повернути те, на що покладається Tarvodesk. Друкує
"Самоперевірку пройдено" або каже на стандартний потік помилок, чому модуль
не пройшов.
)";

// RUN_HELP opens with a line break and each help text ends with one, so joining them leaves one
// blank line between the two parts. The literals hold Cyrillic and are decoded as UTF-8.
QString with_run_help(const char *help)
{
    return QString::fromUtf8(help) + QString::fromUtf8(RUN_HELP);
}

// An empty result means the error has already been told through line.fail(), so the caller only
// returns EXIT_INPUT and must not report it again. Overlapping combined infusions are merely
// warned about, and the draft is still handed back, moved out of the Result instead of copied.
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
    // Two ways only: a failed module gives EXIT_FOUND, and whatever else the status holds counts
    // as a missing interpreter or host. A Done outcome would therefore come out as EXIT_NO_PYTHON,
    // so callers test ok() first.
    return outcome.status == RunStatus::ModuleFailed ? EXIT_FOUND : EXIT_NO_PYTHON;
}

} // namespace

int cmd_preview(const QStringList &args)
{
    CommandLine line(QStringLiteral("preview"),
        QStringLiteral("ЧЕРНЕТКА [--patient ФАЙЛ.json] [--json]"), with_run_help(PREVIEW_HELP));
    line.one_argument(QStringLiteral("файл чернетки"))
        .value(QStringLiteral("patient"), ValueRule::NotEmpty)
        .flag(QStringLiteral("json"));
    // A status from parse() ends the command here, and an empty optional lets it go on. The
    // options are read only after this test.
    if (const std::optional<int> status = line.parse(args))
        return *status;
    const std::optional<QString> patient_path = line.value_of(QStringLiteral("patient"));
    const bool as_json = line.is_set(QStringLiteral("json"));
    // Standard input can be read to its end only once, so "-" for both would leave the second
    // reader with nothing. This is refused before either is read.
    if (patient_path && *patient_path == u"-" && line.argument() == u"-")
        return line.usage_error(
            QStringLiteral("чернетку й пацієнта не можна обох читати зі стандартного вводу"));

    const std::optional<RegimenDraft> draft = read_draft(line, line.argument());
    if (!draft)
        return EXIT_INPUT;
    // The sample patient serves twice: it is used as it is without --patient, and otherwise it is
    // passed to read_patient_json() as the base for fields the file leaves out. A file with only a
    // weight of 90 keeps the sample height of 170 cm.
    Patient patient = sample_patient();
    if (patient_path) {
        const Result<QByteArray> data = read_input(*patient_path);
        if (!data)
            return line.fail(data.error());
        const Result<Patient> read = read_patient_json(*data, patient);
        if (!read)
            return line.fail(input_name(*patient_path) + QStringLiteral(": ") + read.error());
        patient = *read;
    }

    // A protocol box that holds code is never run.
    if (const std::optional<Finding> refusal = protocol_refusal(*draft)) {
        if (as_json) {
            // The same keys as for a failed run, so a reader of the JSON needs one format. No
            // module was run, hence null for the function and the module line, while box and line
            // point at the refused row of the protocol.
            const Json error = {{"error",
                {{"function", nullptr}, {"type", ustr(refusal->code)},
                    {"message", ustr(refusal->message)}, {"module_line", nullptr},
                    {"box", "proto_text"}, {"line", refusal->place.line}}}};
            write_stdout(QByteArray::fromStdString(error.dump(2, ' ', false)) + '\n');
        }
        print_findings(line.command(), {*refusal});
        return EXIT_FOUND;
    }
    const BuiltModule module = build_module(*draft);
    RunRequest request = run_request(module.text, module.lines);
    // One patient is asked for, under an empty name, and so the answer is looked for in results[0]
    // below.
    request.patients = {{QString(), patient}};
    const RunOutcome outcome = run_module(request);
    // Told before the outcome is judged, so that the note also appears when the run failed.
    if (const QString note = preview_text::isolation_note(outcome); !note.isEmpty())
        line.say(note);
    // Only a failure of the module itself has an error object. With no interpreter or host, --json
    // prints nothing on standard output and the exit status tells the reason. Both cases go on to
    // unavailable() below.
    if (outcome.status == RunStatus::ModuleFailed && as_json) {
        const Json error = {{"error", outcome.failure.to_json()}};
        write_stdout(QByteArray::fromStdString(error.dump(2, ' ', false)) + '\n');
    }
    if (!outcome.ok())
        return unavailable(line, outcome);
    // A run can count as done and still bring no usable result. This test must stay ahead of
    // results[0], which is not valid on an empty list.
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
    CommandLine line(QStringLiteral("selfcheck"), QStringLiteral("ЧЕРНЕТКА|МОДУЛЬ.py"),
        with_run_help(SELFCHECK_HELP));
    line.one_argument(QStringLiteral("файл чернетки чи модуля"));
    if (const std::optional<int> status = line.parse(args))
        return *status;
    const QString path = line.argument();

    SelfCheckResult result;
    // The ending alone decides how the input is read, in either letter case: "a.PY" is taken as
    // module text, while "-" and any other name are read as a draft.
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
    if (const QString note = preview_text::isolation_note(result.outcome); !note.isEmpty())
        line.say(note);
    switch (result.verdict) {
    case SelfCheckResult::Verdict::Passed:
        write_stdout(preview_text::self_check_passed().toUtf8() + '\n');
        return EXIT_DONE;
    case SelfCheckResult::Verdict::Failed:
        line.say(preview_text::self_check_failed(result.text));
        return EXIT_FOUND;
    // A skipped check is not a pass: it has a status of its own, so a script that tests for
    // EXIT_DONE does not take an unchecked module for a checked one.
    case SelfCheckResult::Verdict::Skipped:
        line.say(result.text);
        return EXIT_NO_PYTHON;
    }
    // Reached only if the verdict holds none of the three values above; it then counts as not
    // passed.
    return EXIT_FOUND;
}

} // namespace kavenor::tool
