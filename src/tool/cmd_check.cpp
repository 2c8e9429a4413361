// check: the regimen check on a draft file.
#include "tool/commands.h"

#include "check/regimen_check.h"
#include "tool/tool_options.h"

#include <optional>

namespace kavenor::tool {

namespace {

const char *const CHECK_HELP
    = R"(Checks a draft for what would print wrong on a patient's protocol or make
Tarvodesk fail (errors), and for what is probably not what was meant
(warnings). One line per finding on standard output:

  SEVERITY CODE PLACE: message

SEVERITY is "error" or "warning"; PLACE is "рядок N" (a row of the drug table,
from 1), "група N" (a combined infusion, from 1) or BOX:LINE:COL (BOX one of
protocol, comments, info_text, info_items, std_text, title, cycle), and is
left out for the table as a whole. With --json one object is printed instead:
{"findings": [{"severity", "code", "row", "group", "box", "line", "column",
"message", "suggestion"}, ...]}, absent values as null.

Keys that other commands refuse (repeated, not a Python identifier, a
keyword) are read as they stand and reported as key-duplicate or key-invalid.
DRAFT is a draft file, or "-" for standard input ("kavenor-tool build --help"
describes it).

Exit status: 0 no error found (warnings allowed), 1 the draft cannot be read,
2 wrong arguments, 3 at least one error found.
)";

} // namespace

void print_findings(const QString &command, const std::vector<Finding> &findings)
{
    for (const Finding &finding : findings)
        say_line(command, finding_line(finding));
}

int cmd_check(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("check"), QStringLiteral("DRAFT [--json]"), QString::fromUtf8(CHECK_HELP));
    line.one_argument(QStringLiteral("файл чернетки")).flag(QStringLiteral("json"));
    if (const std::optional<int> status = line.parse(args))
        return *status;

    const Result<RegimenDraft> draft = read_draft_input(line.argument(), DraftKeys::Keep);
    if (!draft)
        return line.fail(draft.error());
    const std::vector<Finding> findings = check_regimen(*draft);
    QByteArray out;
    if (line.is_set(QStringLiteral("json"))) {
        out = QByteArray::fromStdString(
            findings_json(findings).dump(2, ' ', false, Json::error_handler_t::replace));
        out += '\n';
    } else {
        for (const Finding &finding : findings)
            out += finding_line(finding).toUtf8() + '\n';
    }
    if (!write_stdout(out))
        return line.fail(stdout_failed_text());
    return error_count(findings) > 0 ? EXIT_FOUND : EXIT_DONE;
}

} // namespace kavenor::tool
