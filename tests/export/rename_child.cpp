// A program that saves the custom index of a folder and is killed (SIGKILL,
// as by the system) right after the chosen step of the save, so that tests
// can look at what a crash at that moment leaves behind.
//
//   kavenor_rename_child FOLDER STEP ROW...
//   kavenor_rename_child FOLDER STEP --open
//
// ROW is "title:stub", or "title:stub@n" for a row that came from old row n.
// With --open the index is only opened, which finishes an interrupted save.
// STEP 0 lets it run to its end. Exit status: 0 done, 3 the index could not
// be opened, 4 the save failed.
#include "export/custom_index.h"
#include "export/rename_journal.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>

using namespace kavenor;

namespace {

int stop_after = 0;

void stop_here(int step)
{
    if (step == stop_after)
        std::raise(SIGKILL);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 2;
    stop_after = args[1].toInt();
    QList<EditedRow> rows;
    for (QString text : args.mid(2)) {
        if (text == QLatin1String("--open"))
            break;
        std::optional<qsizetype> origin;
        if (const qsizetype at = text.lastIndexOf(QLatin1Char('@')); at >= 0) {
            origin = text.mid(at + 1).toLongLong();
            text.truncate(at);
        }
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        rows.append({text.left(colon), text.mid(colon + 1), origin});
    }
    set_rename_step_hook(stop_here);
    CustomIndex index(args[0]);
    if (!index.open())
        return 3;
    if (args.size() == 3 && args[2] == QLatin1String("--open"))
        return 0;
    return index.save(rows) ? 0 : 4;
}
