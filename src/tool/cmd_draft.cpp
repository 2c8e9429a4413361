// build, skeleton and dosing: generators on a draft file.
#include "tool/commands.h"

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

const char *const DRAFT_HELP = R"(
DRAFT is a draft file, or "-" to read it from standard input. A draft file is
UTF-8 JSON:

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

Rows are the drug table in order; "support" is "yes" (support-only drug),
"fix" (fixed dose) or "" (dose calculated by the module). A combo group joins
rows into one infusion: {"items": [0, 1], "route": "в/в", "days": "1",
"freq": "1р/д", "solvent": " + 100.0 мл 0.9% розчину натрію хлориду",
"auto_solvent": false, "auto_solvent_base": null}, where "items" are
zero-based positions in "rows" (a position outside "rows" is a removed row).

Missing members are empty (or false); unknown members are ignored. A row with
an empty "key" gets one from its name ("Етопозид" gives "etopozyd1"). A draft
is refused when a given key is not a Python identifier of ASCII letters,
digits and "_", is a Python keyword or a name of the module itself (such as
"date" or "BSA") or "num", repeats another key, or is another key followed by
"_dose", "_total" or "_solvent_vol".

Output is UTF-8 on standard output. Exit status: 0 done, 1 bad input (file
not readable, over 64 MiB, not a valid draft), 2 wrong arguments.

Example:
  kavenor-tool build regimen.json > regimen.py
  kavenor-tool skeleton - < regimen.json
)";

struct Command
{
    const char *name;
    const char *summary;
};

bool write_output(const QString &text)
{
    return write_stdout(text.toUtf8());
}

// Reads the arguments and the draft, then writes what make_text gives.
// make_text returns the output, or the message why there is none.
int run(const Command &command, const QStringList &args,
    const std::function<Result<QString>(const RegimenDraft &)> &make_text)
{
    CommandLine line(QString::fromLatin1(command.name), QStringLiteral("DRAFT"),
        QString::fromUtf8(command.summary) + QLatin1Char('\n') + QString::fromUtf8(DRAFT_HELP));
    line.one_argument(QStringLiteral("файл чернетки"));
    if (const std::optional<int> status = line.parse(args))
        return *status;

    const Result<RegimenDraft> draft = read_draft_input(line.argument());
    if (!draft)
        return line.fail(draft.error());
    warn_overlapping_groups(line.command(), *draft);
    const Result<QString> text = make_text(*draft);
    if (!text)
        return line.fail(text.error());
    if (!write_output(*text))
        return line.fail(stdout_failed_text());
    return EXIT_DONE;
}

} // namespace

void warn_overlapping_groups(const QString &command, const RegimenDraft &draft)
{
    if (!has_overlapping_groups(draft))
        return;
    say_line(command, QStringLiteral("Попередження: ") + OVERLAPPING_GROUPS_WARNING);
}

int cmd_build(const QStringList &args)
{
    static const Command command {"build",
        "Prints the regimen module (Python source) built from the "
        "draft:\nregimen_title, input_data, create and regimen_info."};
    return run(command, args,
        [](const RegimenDraft &draft) -> Result<QString> { return build_module_text(draft); });
}

int cmd_skeleton(const QStringList &args)
{
    static const Command command {
        "skeleton",
        "Prints the day-by-day protocol literal \"protocol_source = [...]\" drafted from\n"
        "the drug table, the combo groups, the cycle length and the day-0 option (the\n"
        "draft's proto_text is not read). A cycle length that is not a whole number\n"
        "from 1 to 1000 is refused.",
    };
    return run(command, args, [](const RegimenDraft &draft) -> Result<QString> {
        return generate_protocol_skeleton(draft);
    });
}

int cmd_dosing(const QStringList &args)
{
    static const Command command {
        "dosing",
        "Prints the standard dosing text drafted from the drug table: one line per\n"
        "drug with a standard dose that is not support-only.",
    };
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
