// build, skeleton and dosing: generators on a draft file.
#include "tool/commands.h"

#include "check/regimen_check.h"
#include "draft/combo_membership.h"
#include "draft/draft_file.h"
#include "generate/module_builder.h"
#include "generate/protocol_skeleton.h"
#include "generate/standard_dosing.h"
#include "tool/tool_options.h"

#include <functional>
#include <optional>

namespace kavenor::tool {

namespace {

// Common tail of the help of all three commands. The line break right after the opening
// parenthesis is part of the text: with the one that run adds after the summary it makes a blank
// line.
const char *const DRAFT_HELP = R"(
ЧЕРНЕТКА - це файл чернетки або "-", щоб читати її зі стандартного вводу.
Файл чернетки - це JSON у UTF-8:

  {"kavenor_draft": 1,
   "title": "Етопозид + дексаметазон", "days_num": "3", "add_day0": false,
   "rows": [
     {"name": "Дексаметазон", "key": "deksametazon1", "units": "мг",
      "default": "8", "route": "в/в", "days": "1", "freq": "1р/д",
      "solvent": "", "comment": "перед етопозидом", "support": "fix",
      "round": "", "c_init": "", "c_final": ""},
     {"name": "Етопозид", "key": "", "units": "мг/кв.м.", "default": "100",
      "route": "в/в", "days": "1-3", "freq": "1р/д",
      "solvent": " + розрахувати 0.9% розчину натрію хлориду", "comment": "",
      "support": "", "round": "10", "c_init": "20 мг/мл", "c_final": "0.4 мг/мл"}],
   "combo_groups": [],
   "std_text": "", "proto_text": "", "comments_text": "",
   "info_text": "", "info_items": ""}

Рядки - це таблиця препаратів по порядку; "support" - це "yes" (лише
супровідний препарат), "fix" (фіксована доза) або "" (дозу рахує модуль).
Комбінована група об'єднує рядки в одне введення: {"items": [0, 1],
"route": "в/в", "days": "1", "freq": "1р/д", "solvent": " + 100.0 мл 0.9%
розчину натрію хлориду", "auto_solvent": false, "auto_solvent_base": null},
де "items" - позиції в "rows", від нуля (позиція поза "rows" - це
вилучений рядок).

Відсутні поля порожні (або false); невідомі поля пропускаються. Рядок із
порожнім "key" отримує ключ за назвою ("Етопозид" дає "etopozyd1"). Чернетку
не прийнято, коли заданий ключ не є ідентифікатором Python з латинських
літер ASCII, цифр і "_", є ключовим словом Python чи назвою самого модуля
(як-от "date" чи "BSA") або "num", повторює інший ключ чи є іншим ключем із
"_dose", "_total" або "_solvent_vol" у кінці.

Вивід - UTF-8 на стандартний вивід. Код виходу: 0 готово, 1 хибний вхід
(файл не читається, понад 64 МБ, не чернетка), 2 хибні аргументи.

Приклад:
  kavenor-tool build regimen.json > regimen.py
  kavenor-tool skeleton - < regimen.json
)";

// What run needs to know of a command for its command line and help; the work itself comes
// separately, as make_text.
struct Command
{
    // Must stay ASCII or Latin-1, as run decodes it with fromLatin1.
    const char *name;
    // UTF-8 text without a final line break, which run adds.
    const char *summary;
};

// Reads the arguments and the draft, then writes what make_text gives.
// make_text returns the output, or the message why there is none.
// With writes_protocol, a draft whose protocol box holds code or cannot be
// read is refused (exit status 3) and nothing is written.
int run(const Command &command, const QStringList &args,
    const std::function<Result<QString>(const RegimenDraft &)> &make_text,
    bool writes_protocol = false)
{
    CommandLine line(QString::fromLatin1(command.name), QStringLiteral("ЧЕРНЕТКА"),
        QString::fromUtf8(command.summary) + QLatin1Char('\n') + QString::fromUtf8(DRAFT_HELP));
    line.one_argument(QStringLiteral("файл чернетки"));
    if (const std::optional<int> status = line.parse(args))
        return *status;

    // No DraftKeys argument here, so unlike in check, a draft with an unusable key ends the
    // command instead of giving findings.
    const Result<RegimenDraft> draft = read_draft_input(line.argument());
    if (!draft)
        return line.fail(draft.error());
    // Only a warning: output and exit status stay the same. Coming before the refusal below, it is
    // told for a refused draft too.
    warn_overlapping_groups(line.command(), *draft);
    if (writes_protocol) {
        // Asked before make_text runs, so no text is built from a refused draft. The braces make a
        // list of one, the form print_findings takes.
        if (const std::optional<Finding> refusal = protocol_refusal(*draft)) {
            print_findings(line.command(), {*refusal});
            return EXIT_FOUND;
        }
    }
    // A draft that was read well can still have no output: skeleton, for one, refuses a cycle
    // length outside 1 to 1000 at this step.
    const Result<QString> text = make_text(*draft);
    if (!text)
        return line.fail(text.error());
    // The whole text is written at once and last, so a failure in any step above leaves no partial
    // module or skeleton behind.
    if (!write_stdout(*text))
        return line.fail(stdout_failed_text());
    return EXIT_DONE;
}

} // namespace

// Stands outside the unnamed namespace, unlike run, which calls it for each of the three commands.
// It takes the draft as const and returns nothing, so the caller goes on in either case.
void warn_overlapping_groups(const QString &command, const RegimenDraft &draft)
{
    if (!has_overlapping_groups(draft))
        return;
    say_line(command, QStringLiteral("Попередження: ") + OVERLAPPING_GROUPS_WARNING);
}

// The one command here that passes writes_protocol, because its module is built from the protocol
// box too: code in that box ends in status 3 before build_module_text is called.
int cmd_build(const QStringList &args)
{
    static const Command command {"build",
        "Друкує модуль протоколу (код Python), побудований з чернетки:\n"
        "regimen_title, input_data, create і regimen_info. Чернетку, поле протоколу\n"
        "якої містить код, а не лише текст, або не читається, не прийнято: код\n"
        "виходу 3, на стандартний потік помилок - що знайдено."};
    return run(
        command, args,
        [](const RegimenDraft &draft) -> Result<QString> { return build_module_text(draft); },
        true);
}

// Leaves writes_protocol at false: the skeleton is laid out from the rows, groups, cycle length
// and day 0, so code in the protocol box is no obstacle.
int cmd_skeleton(const QStringList &args)
{
    static const Command command {
        "skeleton",
        "Друкує поденний каркас протоколу \"protocol_source = [...]\", складений з\n"
        "таблиці препаратів, комбінованих груп, тривалості циклу й дня 0 (proto_text\n"
        "чернетки не читається). Тривалість циклу, що не є цілим числом від 1 до\n"
        "1000, не прийнято.",
    };
    return run(command, args, [](const RegimenDraft &draft) -> Result<QString> {
        return generate_protocol_skeleton(draft);
    });
}

int cmd_dosing(const QStringList &args)
{
    static const Command command {
        "dosing",
        "Друкує текст стандартного дозування з таблиці препаратів: по рядку на\n"
        "кожен препарат зі стандартною дозою, що не є лише супровідним.",
    };
    // The declared return type turns the plain QString into a successful Result, so an empty text
    // counts as output and not as a failure.
    return run(command, args, [](const RegimenDraft &draft) -> Result<QString> {
        QString text = fill_standard_dosing_from_table(draft);
        // The form's box holds the lines without a final break; printed, the
        // last line ends like the others, as in any text file.
        if (!text.isEmpty())
            text.append(u'\n');
        return text;
    });
}

} // namespace kavenor::tool
