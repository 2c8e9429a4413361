// check: the regimen check on a draft file.
#include "tool/commands.h"

#include "check/regimen_check.h"
#include "draft/draft_file.h"

#include <QFile>

#include <cstdio>
#include <optional>

namespace kavenor::tool {

namespace {

const char *const CHECK_HELP = R"(usage: kavenor-tool check DRAFT [--json]

Checks a draft for what would print wrong on a patient's protocol or make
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

int fail(const QString &message)
{
    std::fprintf(stderr, "kavenor-tool check: %s\n", message.toUtf8().constData());
    return 1;
}

int usage_error(const QString &message)
{
    std::fprintf(stderr, "kavenor-tool check: %s\n", message.toUtf8().constData());
    std::fprintf(stderr, "\"kavenor-tool check --help\" tells more\n");
    return 2;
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

bool write_stdout(const QByteArray &bytes)
{
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout)
        == std::size_t(bytes.size());
    return std::fflush(stdout) == 0 && written;
}

} // namespace

void print_findings(const QString &command, const std::vector<Finding> &findings)
{
    for (const Finding &finding : findings)
        std::fprintf(stderr, "kavenor-tool %s: %s\n", command.toUtf8().constData(),
            finding_line(finding).toUtf8().constData());
}

int cmd_check(const QStringList &args)
{
    QStringList paths;
    bool json = false;
    bool options_done = false;
    for (const QString &arg : args) {
        if (options_done || arg == u"-" || !arg.startsWith(u'-')) {
            paths.append(arg);
        } else if (arg == u"--") {
            options_done = true;
        } else if (arg == u"--help" || arg == u"-h") {
            std::fputs(CHECK_HELP, stdout);
            return 0;
        } else if (arg == u"--json") {
            json = true;
        } else {
            return usage_error(QStringLiteral("unknown option '%1'").arg(arg));
        }
    }
    if (paths.size() != 1)
        return usage_error(QStringLiteral("one draft file expected"));

    QString error;
    const std::optional<QByteArray> data = read_input(paths.front(), &error);
    if (!data)
        return fail(error);
    const std::optional<RegimenDraft> draft = read_draft_json(*data, &error, DraftKeys::Keep);
    if (!draft) {
        const QString source
            = paths.front() == u"-" ? QStringLiteral("standard input") : paths.front();
        return fail(source + QStringLiteral(": ") + error);
    }
    const std::vector<Finding> findings = check_regimen(*draft);
    QByteArray out;
    if (json) {
        out = QByteArray::fromStdString(
            findings_json(findings).dump(2, ' ', false, Json::error_handler_t::replace));
        out += '\n';
    } else {
        for (const Finding &finding : findings)
            out += finding_line(finding).toUtf8() + '\n';
    }
    if (!write_stdout(out))
        return fail(QStringLiteral("Не вдалося записати у стандартний вивід."));
    return error_count(findings) > 0 ? 3 : 0;
}

} // namespace kavenor::tool
