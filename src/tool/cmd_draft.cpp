// build, skeleton and dosing: generators on a draft file.
#include "tool/commands.h"

#include "draft/combo_membership.h"
#include "draft/draft_file.h"
#include "generate/module_builder.h"
#include "generate/protocol_skeleton.h"
#include "generate/standard_dosing.h"
#include "text/file_io.h"

#include <QFile>

#include <cstdio>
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

void print_help(const Command &command, std::FILE *stream)
{
    std::fprintf(stream, "usage: kavenor-tool %s DRAFT\n\n%s\n%s", command.name, command.summary,
        DRAFT_HELP);
}

int usage_error(const Command &command, const QString &message)
{
    std::fprintf(stderr, "kavenor-tool %s: %s\n", command.name, qPrintable(message));
    std::fprintf(stderr, "usage: kavenor-tool %s DRAFT (\"kavenor-tool %s --help\" tells more)\n",
        command.name, command.name);
    return 2;
}

int input_error(const Command &command, const QString &message)
{
    std::fprintf(stderr, "kavenor-tool %s: %s\n", command.name, message.toUtf8().constData());
    return 1;
}

std::optional<QByteArray> read_input(const QString &path, QString *error)
{
    QFile file;
    bool opened;
    if (path == u"-") {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    BoundedRead read = read_bounded(&file);
    if (read.too_large) {
        *error = input_too_large_text();
        return std::nullopt;
    }
    if (!read.ok()) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, read.error);
        return std::nullopt;
    }
    return std::move(read.data);
}

bool write_output(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout)
        == std::size_t(bytes.size());
    return std::fflush(stdout) == 0 && written;
}

// Reads the arguments and the draft, then writes what make_text gives.
// make_text returns the output, or nothing after setting the error text.
int run(const Command &command, const QStringList &args,
    const std::function<std::optional<QString>(const RegimenDraft &, QString *)> &make_text)
{
    QStringList paths;
    bool options_done = false;
    for (const QString &arg : args) {
        if (!options_done && (arg == u"--help" || arg == u"-h")) {
            print_help(command, stdout);
            return 0;
        }
        if (!options_done && arg == u"--") {
            options_done = true;
            continue;
        }
        if (!options_done && arg.startsWith(u'-') && arg != u"-")
            return usage_error(command, QStringLiteral("unknown option '%1'").arg(arg));
        paths.append(arg);
    }
    if (paths.isEmpty())
        return usage_error(command, QStringLiteral("no draft file given"));
    if (paths.size() > 1)
        return usage_error(
            command, QStringLiteral("one draft file expected, got %1").arg(paths.size()));

    QString error;
    const std::optional<QByteArray> data = read_input(paths.front(), &error);
    if (!data)
        return input_error(command, error);
    const std::optional<RegimenDraft> draft = read_draft_json(*data, &error);
    if (!draft) {
        const QString source
            = paths.front() == u"-" ? QStringLiteral("standard input") : paths.front();
        return input_error(command, source + QStringLiteral(": ") + error);
    }
    warn_overlapping_groups(QString::fromLatin1(command.name), *draft);
    const std::optional<QString> text = make_text(*draft, &error);
    if (!text)
        return input_error(command, error);
    if (!write_output(*text))
        return input_error(command, QStringLiteral("cannot write to standard output"));
    return 0;
}

} // namespace

void warn_overlapping_groups(const QString &command, const RegimenDraft &draft)
{
    if (!has_overlapping_groups(draft))
        return;
    std::fprintf(stderr, "kavenor-tool %s: Попередження: %s\n", command.toUtf8().constData(),
        OVERLAPPING_GROUPS_WARNING.toUtf8().constData());
}

int cmd_build(const QStringList &args)
{
    static const Command command {"build",
        "Prints the regimen module (Python source) built from the "
        "draft:\nregimen_title, input_data, create and regimen_info."};
    return run(command, args, [](const RegimenDraft &draft, QString *) {
        return std::optional<QString>(build_module_text(draft));
    });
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
    return run(command, args, [](const RegimenDraft &draft, QString *error) {
        Result<QString> result = generate_protocol_skeleton(draft);
        if (!result) {
            *error = result.error();
            return std::optional<QString>();
        }
        return std::optional<QString>(std::move(result).value());
    });
}

int cmd_dosing(const QStringList &args)
{
    static const Command command {
        "dosing",
        "Prints the standard dosing text drafted from the drug table: one line per\n"
        "drug with a standard dose that is not support-only.",
    };
    return run(command, args, [](const RegimenDraft &draft, QString *) {
        QString text = fill_standard_dosing_from_table(draft);
        // The form's box holds the lines without a final break; printed, the
        // last line ends like the others, as in any text file.
        if (!text.isEmpty())
            text.append(u'\n');
        return std::optional<QString>(std::move(text));
    });
}

} // namespace kavenor::tool
