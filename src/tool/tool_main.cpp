// kavenor-tool: the command-line companion of Kavenor.
#include "tool/commands.h"
#include "tool/tool_options.h"

#include <QCoreApplication>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <malloc.h>
#include <unistd.h>

using namespace kavenor::tool;

namespace {

const char *const USAGE = R"(Використання: kavenor-tool КОМАНДА [АРГУМЕНТИ]

Команди:
  build ЧЕРНЕТКА    друкує модуль протоколу, побудований з чернетки
  skeleton ЧЕРНЕТКА друкує поденний каркас протоколу з чернетки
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

Параметри:
  --help            друкує цю довідку
  --version         друкує версію програми

ЧЕРНЕТКА - це шлях до файлу або "-" для стандартного вводу. export і inspect
читають ключ експорту з файлу, названого в KAVENOR_EXPORT_KEY_FILE, інакше з
~/.config/kavenor/export.key. "kavenor-tool КОМАНДА --help" розповідає більше
про одну команду.
)";

// The folder of this program, with its final "/" ("" when unknown).
std::string own_folder()
{
    std::array<char, PATH_MAX> path {};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return {};
    const std::string self(path.data(), std::size_t(length));
    return self.substr(0, self.rfind('/') + 1);
}

// review lays its sheet out with Qt Gui, fonts and their libraries, which no
// other command needs: it is a program of its own, kavenor-review, installed
// in <prefix>/libexec (and beside this program in a build folder), so that
// the other commands start without loading them. This program becomes that
// one, with the same arguments, standard streams and exit status.
int exec_review(char **argv)
{
    const std::string folder = own_folder();
    const std::string installed = folder + KAVENOR_REVIEW_FROM_BINDIR;
    const std::string beside = folder + "kavenor-review";
    for (const std::string &program : {installed, beside}) {
        if (::access(program.c_str(), X_OK) != 0)
            continue;
        ::execv(program.c_str(), argv);
        std::fprintf(stderr, "kavenor-tool review: не вдалося запустити %s: %s\n", program.c_str(),
            std::strerror(errno));
        return EXIT_INPUT;
    }
    std::fprintf(stderr,
        "kavenor-tool review: не знайдено програми kavenor-review (%s); встановіть Kavenor "
        "заново\n",
        installed.c_str());
    return EXIT_INPUT;
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before anything else starts: the version and the review
    // sheet's own program.
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("kavenor-tool " KAVENOR_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? EXIT_DONE : EXIT_INPUT;
    }
    if (argc > 1 && std::strcmp(argv[1], "review") == 0)
        return exec_review(argv);
    // A command holds a few buffers the size of its input at a time (the
    // file, its texts, the module, the module's UTF-8): taken from the heap,
    // each one freed is reused by the next instead of being mapped anew and
    // faulted in page by page. (32 MB is the most glibc takes.)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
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
