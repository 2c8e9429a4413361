// check: the regimen check on a draft file.
#include "tool/commands.h"

#include "check/regimen_check.h"
#include "tool/tool_options.h"

#include <optional>

namespace kavenor::tool {

namespace {

const char *const CHECK_HELP
    = R"(Перевіряє чернетку: що надрукується в протоколі пацієнта хибно чи зламає
Tarvodesk (помилки, error) і що, певно, не так, як задумано (попередження,
warning). По рядку на знахідку на стандартний вивід:

  SEVERITY CODE PLACE: message

SEVERITY - це "error" або "warning"; PLACE - "рядок N" (рядок таблиці
препаратів, від 1), "група N" (комбіноване введення, від 1) або
BOX:LINE:COL (BOX - одне з protocol, comments, info_text, info_items,
std_text, title, cycle); для таблиці в цілому його немає. З --json
друкується натомість один об'єкт: {"findings": [{"severity", "code", "row",
"group", "box", "line", "column", "message", "suggestion"}, ...]}, відсутні
значення - null.

Ключі, яких інші команди не приймають (повторені, не ідентифікатор Python,
ключове слово), читаються як є і стають знахідками key-duplicate чи
key-invalid. ЧЕРНЕТКА - це файл чернетки або "-" для стандартного вводу
("kavenor-tool build --help" описує його).

Код виходу: 0 помилок не знайдено (попередження можливі), 1 чернетку не
прочитано, 2 хибні аргументи, 3 знайдено хоча б одну помилку.
)";

} // namespace

// Also serves build, for its refusal, and export; an empty list says nothing.
void print_findings(const QString &command, const std::vector<Finding> &findings)
{
    for (const Finding &finding : findings)
        say_line(command, finding_line(finding));
}

// Reads, checks, prints, and only then turns the number of errors into the exit status, so the
// findings reach standard output whether or not there are errors among them.
int cmd_check(const QStringList &args)
{
    CommandLine line(QStringLiteral("check"), QStringLiteral("ЧЕРНЕТКА [--json]"),
        QString::fromUtf8(CHECK_HELP));
    line.one_argument(QStringLiteral("файл чернетки")).flag(QStringLiteral("json"));
    if (const std::optional<int> status = line.parse(args))
        return *status;

    // With Keep, a repeated or invalid key gets past reading and becomes a finding; the other
    // commands refuse such a draft at this step.
    const Result<RegimenDraft> draft = read_draft_input(line.argument(), DraftKeys::Keep);
    if (!draft)
        return line.fail(draft.error());
    const std::vector<Finding> findings = check_regimen(*draft, tool_drug_reference());
    QByteArray out;
    if (line.is_set(QStringLiteral("json"))) {
        // Indents by 2 and, with false, leaves Cyrillic as UTF-8 instead of escaping it. The
        // replace handler puts U+FFFD for invalid UTF-8, where the default handler would throw.
        out = QByteArray::fromStdString(
            findings_json(findings).dump(2, ' ', false, Json::error_handler_t::replace));
        out += '\n';
    } else {
        // Without findings the text form prints nothing at all, while --json still prints its
        // object.
        for (const Finding &finding : findings)
            out += finding_line(finding).toUtf8() + '\n';
    }
    if (!write_stdout(out))
        return line.fail(stdout_failed_text());
    // Warnings alone leave the status at EXIT_DONE.
    return error_count(findings) > 0 ? EXIT_FOUND : EXIT_DONE;
}

} // namespace kavenor::tool
