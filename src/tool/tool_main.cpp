// kavenor-tool: the command-line companion of Kavenor.
#include "tool/commands.h"
#include "tool/tool_options.h"

#include <QCoreApplication>

#include <cstdio>

using namespace kavenor::tool;

namespace {

const char *const USAGE = R"(Використання: kavenor-tool КОМАНДА [АРГУМЕНТИ]

Команди:
  build ЧЕРНЕТКА    друкує модуль протоколу, побудований з чернетки
  skeleton ЧЕРНЕТКА друкує подений каркас протоколу з чернетки
  dosing ЧЕРНЕТКА   друкує текст стандартного дозування з чернетки
  check ЧЕРНЕТКА [--json]
                    каже, що в чернетці надрукується хибно або, певно,
                    не так, як задумано
  export ЧЕРНЕТКА --host-root ТЕКА [--stub НАЗВА] [--force]
                    записує чернетку як файл протоколу в ТЕКА/data/custom_lib
                    і додає його рядок до індексу
  review ЧЕРНЕТКА --out ФАЙЛ.pdf [--patient ФАЙЛ.json]
                    записує аркуш перевірки чернетки як PDF, щоб інша
                    людина перевірила й підписала
  inspect ФАЙЛ.tarvo [--module | --fingerprint]
                    перевіряє й розшифровує файл протоколу ключем експорту
  keygen [--out ФАЙЛ]
                    записує новий файл ключа експорту (ніколи не замінює)
  preview ЧЕРНЕТКА [--patient ФАЙЛ.json] [--json]
                    виконує модуль протоколу з чернетки для пацієнта й
                    друкує, що він дає (дози приблизні)
  selfcheck ЧЕРНЕТКА|МОДУЛЬ.py
                    виконує самоперевірку, яку виконує кожен експорт
  update-protocol ЧЕРНЕТКА [--out ФАЙЛ]
                    оновлює поле протоколу за таблицею препаратів, зберігаючи
                    власні рядки лікаря, і записує оновлену чернетку

ЧЕРНЕТКА - це шлях до файлу або "-" для стандартного вводу. export і inspect
читають ключ експорту з файлу, названого в KAVENOR_EXPORT_KEY_FILE, інакше з
~/.config/kavenor/export.key. "kavenor-tool КОМАНДА --help" розповідає більше
про одну команду.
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
        return EXIT_USAGE;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h")
        || command == QLatin1String("help")) {
        std::fputs(USAGE, stdout);
        return EXIT_DONE;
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
    if (command == QLatin1String("update-protocol"))
        return cmd_update_protocol(args);
    const QString unknown = QStringLiteral("kavenor-tool: невідома команда «%1»\n\n").arg(command);
    std::fputs(unknown.toUtf8().constData(), stderr);
    std::fputs(USAGE, stderr);
    return EXIT_USAGE;
}
