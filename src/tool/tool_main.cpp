// kavenor-tool: the command-line companion of Kavenor.
#include "tool/commands.h"
#include "tool/tool_options.h"

#include <QCoreApplication>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <malloc.h>
#include <sys/mman.h>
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

// Kept to the end of the program (volatile: else the compiler drops it).
void *volatile heap_below_boundary = nullptr;

// Where the kernel gives huge pages on request (transparent_hugepage set to
// "madvise"; with "always" it gives them anyway), the heap takes them: a
// command that reads a megabyte draft first touches some thousands of 4 KB
// pages, and each first touch is a page fault, which on a virtual machine
// costs microseconds; a 2 MB page is faulted once. The heap grows by
// HEAP_PAD at once, and the part of it from the first 2 MB boundary on asks
// for huge pages. The part below that boundary cannot be one: it is taken
// and kept, untouched, so that no large buffer lands there. Memory is only
// used where touched.
void heap_in_huge_pages()
{
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t(2) * 1024 * 1024;
    constexpr std::uintptr_t HEAP_PAD = std::uintptr_t(64) * 1024 * 1024;
    mallopt(M_TOP_PAD, int(HEAP_PAD));
    mallopt(M_TRIM_THRESHOLD, int(2 * HEAP_PAD));
    // Taken and given back, the block makes the heap grow and leaves its
    // place as the start of the free top (volatile: else the compiler drops
    // the pair).
    void *volatile block = std::malloc(HUGE_PAGE);
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    char *const heap_end = static_cast<char *>(::sbrk(0));
    const auto end = reinterpret_cast<std::uintptr_t>(heap_end);
    // The heap's own note after the block was written on taking it: that
    // page is small, and so is its 2 MB range.
    const std::uintptr_t from = (start + 2 * HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const std::uintptr_t to = end & ~(HUGE_PAGE - 1);
    // Another allocator (a sanitizer's) keeps its blocks elsewhere.
    const bool in_heap = block != nullptr && start < end && end - start <= 2 * HEAP_PAD;
    if (!in_heap || to <= from)
        return;
    // Asked before anything there is touched: a 2 MB range with one small
    // page in it stays small. Without huge pages (none configured, an old
    // kernel) the call fails and pages stay small.
    ::madvise(heap_end - (end - from), to - from, MADV_HUGEPAGE);
    heap_below_boundary = std::malloc(from - start);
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
    heap_in_huge_pages();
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
