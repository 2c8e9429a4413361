// kavenor-tool: the command-line companion of Kavenor.
#include "tool/commands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace kavenor::tool;

namespace {

const char *const USAGE = R"(usage: kavenor-tool <command> [arguments]

Commands:
  build DRAFT       print the regimen module built from a draft file
  skeleton DRAFT    print the day-by-day protocol literal of a draft
  dosing DRAFT      print the standard dosing text of a draft
  check DRAFT [--json]
                    report what in a draft would print wrong or is probably
                    not what was meant
  export DRAFT --host-root DIR [--stub NAME] [--force]
                    write DRAFT as a protocol file into DIR/data/custom_lib
                    and add its line to the index
  review DRAFT --out FILE.pdf [--patient FILE.json]
                    write the review sheet of a draft as PDF, for a second
                    person to check and sign
  inspect FILE.tarvo [--module | --fingerprint]
                    verify and decrypt a protocol file with the export key
  keygen [--out FILE]
                    write a fresh export key file (never overwrites)
  preview DRAFT [--patient FILE.json] [--json]
                    run the regimen module of a draft for a patient and
                    print what it gives (approximate doses)
  selfcheck DRAFT|MODULE.py
                    run the self-check that every export runs

DRAFT is a path or "-" for standard input. export and inspect read the export
key from the file named by KAVENOR_EXPORT_KEY_FILE, else from
~/.config/kavenor/export.key. "kavenor-tool <command> --help" tells more about
one command.
)";

} // namespace

int main(int argc, char **argv)
{
    // Only the review sheet needs Qt Gui (offscreen); every other command
    // runs on Qt Core alone.
    if (is_review_command(argc, argv))
        return review_main(argc, argv);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h")
        || command == QLatin1String("help")) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (command == QLatin1String("build"))
        return cmd_build(args);
    if (command == QLatin1String("skeleton"))
        return cmd_skeleton(args);
    if (command == QLatin1String("dosing"))
        return cmd_dosing(args);
    if (command == QLatin1String("check"))
        return cmd_check(args);
    if (command == QLatin1String("export"))
        return cmd_export(args);
    if (command == QLatin1String("inspect"))
        return cmd_inspect(args);
    if (command == QLatin1String("keygen"))
        return cmd_keygen(args);
    if (command == QLatin1String("preview"))
        return cmd_preview(args);
    if (command == QLatin1String("selfcheck"))
        return cmd_selfcheck(args);
    std::fprintf(stderr, "kavenor-tool: unknown command '%s'\n\n", qPrintable(command));
    std::fputs(USAGE, stderr);
    return 2;
}
