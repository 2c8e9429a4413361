// The custom index: reading it, and saving the editor's rows with the
// protocol files renamed and deleted to match. Every case checks what the
// folder holds afterwards, file by file and content by content.
#include "export/custom_index.h"
#include "export/protocol_export.h"
#include "export/rename_journal.h"

#include "export_test_helpers.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenor;
using kavenor::test::read_file;
using kavenor::test::write_file;

// Lets QTest::addColumn() and QFETCH carry a list of index rows. It specialises a global Qt
// template, so it must stay outside the namespaces.
Q_DECLARE_METATYPE(QList<kavenor::IndexRow>)

namespace {

namespace text = reconcile_text;

// Set by a step hook to fail the writes that follow.
std::optional<test::FileSizeLimit> disk_full;

// "Title:stub@2" is a row that came from old row 2; "Title:stub" one without origin.
QList<EditedRow> edited(const QStringList &row_texts)
{
    QList<EditedRow> rows;
    for (QString row_text : row_texts) {
        std::optional<qsizetype> origin;
        // The last @ marks the origin and the first colon ends the title: "T:s:t@2" gives title T,
        // stub s:t and origin 2. The origin is cut off first, or it would end up in the stub.
        if (const qsizetype at = row_text.lastIndexOf(QLatin1Char('@')); at >= 0) {
            origin = row_text.mid(at + 1).toLongLong();
            row_text.truncate(at);
        }
        const qsizetype colon = row_text.indexOf(QLatin1Char(':'));
        rows.append({row_text.left(colon), row_text.mid(colon + 1), origin});
    }
    return rows;
}

// Every entry of the folder, hidden ones too, as "name=content" ("name/" for
// a folder); the index and the folder "sub" (checked on its own) are left out.
QStringList folder_state(const QString &folder)
{
    QStringList state;
    // Hidden entries are listed so that a journal left behind by a save shows up as a difference.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.fileName() == QLatin1String(CUSTOM_INDEX_NAME)
            || info.fileName() == QLatin1String("sub"))
            continue;
        // The content belongs to the second branch of the conditional alone, so a folder is shown
        // by name and slash. A link to a folder takes the second branch.
        state.append(info.isDir() && !info.isSymLink() ? info.fileName() + QLatin1Char('/')
                                                       : info.fileName() + QLatin1Char('=')
                    + QString::fromUtf8(read_file(info.filePath())));
    }
    state.sort();
    return state;
}

// A throwaway data folder with a custom library in it. Each protocol file starts out holding its
// own stub, so its content tells where it came from after a save: "b.tarvo=a" is the former
// a.tarvo under a new name. The folder is removed with the object.
class Library
{
public:
    // files: stubs whose protocol file holds the text of the stub itself.
    Library(const QStringList &files, const QByteArray &index)
    {
        folder_ = custom_lib_folder(dir_.path());
        QDir().mkpath(folder_);
        for (const QString &stub : files)
            write_file(protocol_file_path(folder_, stub), stub.toUtf8());
        write_file(custom_index_path(folder_), index);
    }
    const QString &folder() const { return folder_; }
    QString root() const { return dir_.path(); }
    QByteArray index() const { return read_file(custom_index_path(folder_)); }

private:
    QTemporaryDir dir_;
    QString folder_;
};

// Builds the exact bytes expected of an index: UTF-8 with a line feed after each line, the last
// one included. No lines give an empty file.
QByteArray index_text(const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + '\n';
    return text;
}

} // namespace

// Drives CustomIndex against real files in temporary folders. Qt Test runs the private slots in
// order and takes the table for a slot from the one named like it plus _data. Each test has a
// folder of its own, but the step hook and disk_full are global, so a test that sets them must
// clear them. Q_OBJECT in a .cpp file needs the moc include at the end.
class TestCustomIndex : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<IndexRow>>("rows");
        // Two of six lines survive. Spaces around title and stub go, and a line needs a colon with
        // text on both sides.
        QTest::newRow("lines that are dropped") << QString("  A : b  \nno colon\n:x\ny:\n\nT:s:t\n")
                                                << QList<IndexRow> {{"A", "b"}, {"T", "s:t"}};
        QTest::newRow("LF, CR LF and CR")
            << QString("A:a\r\nB:b\rC:c\nD:d")
            << QList<IndexRow> {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}};
        // U+2028 stays inside the first title. The vertical tab after c and U+0085 after X do not
        // break a line either, but they sit at an edge and are trimmed as whitespace.
        QTest::newRow("other breaks stay inside a line") << QString(
            "A\u2028B:c\x0b\nX\u0085:y") << QList<IndexRow> {{"A\u2028B", "c"}, {"X", "y"}};
        QTest::newRow("title with colon splits at the first")
            << QString("AC: 60 мг:ac60") << QList<IndexRow> {{"AC", "60 мг:ac60"}};
        QTest::newRow("byte-order mark stays in the first title")
            << QString("\ufeffA:a\n") << QList<IndexRow> {{"\ufeffA", "a"}};
        // Equal lines stay separate rows, because an edited row refers to its old row by position.
        QTest::newRow("duplicates kept")
            << QString("A:a\nA:a\n") << QList<IndexRow> {{"A", "a"}, {"A", "a"}};
        QTest::newRow("empty") << QString() << QList<IndexRow> {};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QList<IndexRow>, rows);
        QCOMPARE(CustomIndex::parse(text), rows);
    }

    void open_creates_folder_and_empty_index()
    {
        QTemporaryDir dir;
        CustomIndex index(custom_lib_folder(dir.path()));
        QVERIFY(index.open());
        QVERIFY(QFileInfo(index.index_path()).isFile());
        QCOMPARE(QFileInfo(index.index_path()).size(), 0);
        QVERIFY(index.old_rows().isEmpty());
        // Saving an empty table writes an empty index.
        const Result<CustomIndexSave, CustomIndexSaveFailure> save = index.save({});
        QVERIFY(save.ok());
        QCOMPARE(read_file(index.index_path()), QByteArray());
        QCOMPARE(save->report_title(), QStringLiteral("OK"));
        QCOMPARE(save->report_text(), QStringLiteral("custom_index.index збережено."));
    }

    void open_failures_data()
    {
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QString>("message_start");
        // The bytes FF and FE cannot occur in UTF-8, so the text has to be rejected as a whole,
        // the good first line included.
        QTest::newRow("not UTF-8") << "bytes"
                                   << "Не вдалося прочитати custom_index.index:\n";
        QTest::newRow("index is a folder") << "folder"
                                           << "Не вдалося прочитати custom_index.index:\n";
        // A plain file named data blocks the path on which the library folder is to be made, so
        // open() fails before it gets to the index.
        QTest::newRow("folder over a file") << "data-file"
                                            << "Не вдалося створити папку custom_lib:\n";
    }

    void open_failures()
    {
        QFETCH(QString, prepare);
        QFETCH(QString, message_start);
        QTemporaryDir dir;
        const QString folder = custom_lib_folder(dir.path());
        if (prepare == QLatin1String("bytes"))
            QVERIFY(write_file(custom_index_path(folder), "A:a\n\xff\xfe:b\n"));
        else if (prepare == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(custom_index_path(folder)));
        else
            QVERIFY(write_file(dir.filePath(QStringLiteral("data")), "x"));
        CustomIndex index(folder);
        const Status opened = index.open();
        QVERIFY(!opened);
        const QString &error = opened.error();
        QVERIFY2(error.startsWith(message_start) && error.size() > message_start.size(),
            qPrintable(error));
        QVERIFY(index.old_rows().isEmpty());
    }

    void entry_warnings_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("stub");
        QTest::addColumn<QString>("warning");
        const QString bad = QStringLiteral("Назва файлу може містити тільки латинські літери, "
                                           "цифри та підкреслення.\nБез пробілів, без розширення "
                                           ".tarvo.");
        QTest::newRow("fine") << " AC "
                              << " ac60 "
                              << "";
        // Both fields are empty here; the title is reported first, and the stub is not mentioned.
        QTest::newRow("empty title first") << "  "
                                           << ""
                                           << "Вкажіть назву протоколу.";
        QTest::newRow("empty stub") << "AC"
                                    << " "
                                    << "Назва файлу не може бути порожньою.";
        QTest::newRow("extension") << "AC"
                                   << "ac.tarvo" << bad;
        QTest::newRow("path") << "AC"
                              << "../ac" << bad;
    }

    void entry_warnings()
    {
        QFETCH(QString, title);
        QFETCH(QString, stub);
        QFETCH(QString, warning);
        const Status checked = CustomIndex::check_entry(title, stub);
        QCOMPARE(checked ? QString() : checked.error(), warning);
    }

    // files: protocol files present, each holding its own stub as text.
    // index: the index lines. rows: the editor's rows ("Title:stub@origin").
    // Then the folder (name=content), the index lines and the warnings.
    void save_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("index");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("files_after");
        QTest::addColumn<QStringList>("index_after");
        QTest::addColumn<QStringList>("warnings");
        using L = QStringList;

        const L worked_files {"folfox", "ac_old", "doc", "gem"};
        const L worked_index {"FOLFOX:folfox", "AC:ac_old", "Docetaxel:doc", "Gem:gem"};
        // ac60.tarvo holds ac_old because the file was renamed, not written anew. gem.tarvo is
        // gone with its row, and capox gets an index line but no file.
        const L worked_after {"ac60.tarvo=ac_old", "doc.tarvo=doc", "folfox.tarvo=folfox"};
        const L worked_index_after {"FOLFOX:folfox", "AC:ac60", "Доцетаксел:doc", "CapeOx:capox"};
        // Origins 0, 1 and 2 tie the rows to old ones; old row 3, Gem, is claimed by none and is
        // deleted.
        QTest::newRow("worked example, rows followed by identity")
            << worked_files << worked_index
            << L {"FOLFOX:folfox@0", "AC:ac60@1", "Доцетаксел:doc@2", "CapeOx:capox"}
            << worked_after << worked_index_after << L {};
        // Without origins, AC is found by its title and doc by its stub, so the outcome equals the
        // case above.
        QTest::newRow("worked example, rows matched by title and stub")
            << worked_files << worked_index
            << L {"FOLFOX:folfox", "AC:ac60", "Доцетаксел:doc", "CapeOx:capox"} << worked_after
            << worked_index_after << L {};

        QTest::newRow("title changed: file kept")
            << L {"a"} << L {"A:a"} << L {"A2:a@0"} << L {"a.tarvo=a"} << L {"A2:a"} << L {};
        QTest::newRow("title changed, matched by stub")
            << L {"a"} << L {"A:a"} << L {"A2:a"} << L {"a.tarvo=a"} << L {"A2:a"} << L {};
        QTest::newRow("stub changed: file renamed")
            << L {"a"} << L {"A:a"} << L {"A:b@0"} << L {"b.tarvo=a"} << L {"A:b"} << L {};
        QTest::newRow("stub changed, matched by title")
            << L {"a"} << L {"A:a"} << L {"A:b"} << L {"b.tarvo=a"} << L {"A:b"} << L {};
        // Neither the title A nor the stub a survives in the new row, so the origin alone links
        // B:b to the old file.
        QTest::newRow("title and stub replaced: renamed, not deleted")
            << L {"a", "k"} << L {"A:a", "K:k"} << L {"B:b@0", "K:k@1"}
            << L {"b.tarvo=a", "k.tarvo=k"} << L {"B:b", "K:k"} << L {};
        // The same edit without an origin: B:b matches no old title or stub, so it counts as a new
        // row and A:a as a deleted one. The index then names b although there is no b.tarvo.
        QTest::newRow("title and stub replaced, no identity: old file deleted")
            << L {"a"} << L {"A:a"} << L {"B:b"} << L {} << L {"B:b"} << L {};
        QTest::newRow("row deleted: file deleted")
            << L {"a", "b"} << L {"A:a", "B:b"} << L {"A:a@0"} << L {"a.tarvo=a"} << L {"A:a"}
            << L {};

        // Each target is the other's source, so neither file can move straight to its new name.
        // They are first set aside, as the steps in index_write_failure_then_retry() show.
        QTest::newRow("swap") << L {"a", "b"} << L {"A:a", "B:b"} << L {"A:b@0", "B:a@1"}
                              << L {"a.tarvo=b", "b.tarvo=a"} << L {"A:b", "B:a"} << L {};
        QTest::newRow("swap matched by title")
            << L {"a", "b"} << L {"A:a", "B:b"} << L {"A:b", "B:a"} << L {"a.tarvo=b", "b.tarvo=a"}
            << L {"A:b", "B:a"} << L {};
        QTest::newRow("chain a to b, b to c")
            << L {"a", "b"} << L {"A:a", "B:b"} << L {"A:b@0", "B:c@1"}
            << L {"b.tarvo=a", "c.tarvo=b"} << L {"A:b", "B:c"} << L {};
        QTest::newRow("chain listed the other way")
            << L {"a", "b"} << L {"B:b", "A:a"} << L {"B:c@0", "A:b@1"}
            << L {"b.tarvo=a", "c.tarvo=b"} << L {"B:c", "A:b"} << L {};
        QTest::newRow("three-way cycle")
            << L {"a", "b", "c"} << L {"A:a", "B:b", "C:c"} << L {"A:b@0", "B:c@1", "C:a@2"}
            << L {"a.tarvo=c", "b.tarvo=a", "c.tarvo=b"} << L {"A:b", "B:c", "C:a"} << L {};
        // Deleting B frees the name b. The old b.tarvo has to go before a.tarvo moves in, or the
        // deletion would take the renamed file.
        QTest::newRow("rename onto the stub of a deleted row")
            << L {"a", "b"} << L {"A:a", "B:b"} << L {"A:b@0"} << L {"b.tarvo=a"} << L {"A:b"}
            << L {};
        // One row answers for two old ones: A by its title and B by its stub. b.tarvo therefore
        // counts as kept and blocks the rename. The row goes back to A:a, while B's line is
        // dropped.
        QTest::newRow("rename onto a deleted row's stub, matched by stub: refused")
            << L {"a", "b"} << L {"A:a", "B:b"} << L {"A:b"} << L {"a.tarvo=a", "b.tarvo=b"}
            << L {"A:a"} << L {text::target_exists("a", "b")};

        // A refused rename puts the old stub back in the row, so the index goes on naming the file
        // that is there.
        QTest::newRow("target held by a file not in the index")
            << L {"a", "x"} << L {"A:a"} << L {"A:x@0"} << L {"a.tarvo=a", "x.tarvo=x"} << L {"A:a"}
            << L {text::target_exists("a", "x")};
        QTest::newRow("target held by a row that keeps it")
            << L {"a", "b"} << L {"A:a", "B:b"} << L {"A:b@0", "B:b@1"}
            << L {"a.tarvo=a", "b.tarvo=b"} << L {"A:a", "B:b"}
            << L {text::target_exists("a", "b")};
        // b.tarvo does not exist, yet moving a there would give row B the content of A. The name
        // counts as taken, with a warning of its own.
        QTest::newRow("target named by a row whose file is missing")
            << L {"a"} << L {"A:a", "B:b"} << L {"A:b@0", "B:b@1"} << L {"a.tarvo=a"}
            << L {"A:a", "B:b"} << L {text::target_in_use("a", "b")};
        QTest::newRow("target named by a row added by hand")
            << L {"a"} << L {"A:a"} << L {"A:n@0", "New:n"} << L {"a.tarvo=a"} << L {"A:a", "New:n"}
            << L {text::target_in_use("a", "n")};
        // Row order decides: a takes c, and b finds it taken and keeps its name. The warning is
        // the one for an existing file, although c.tarvo is not there before the save.
        QTest::newRow("two rows want one new name: the first gets it")
            << L {"a", "b"} << L {"A:a", "B:b"} << L {"A:c@0", "B:c@1"}
            << L {"b.tarvo=b", "c.tarvo=a"} << L {"A:c", "B:b"}
            << L {text::target_exists("b", "c")};
        // B cannot move to x, so b stays occupied and A cannot move either. The refusal travels
        // back along the chain, yet the warnings follow the order of the rows.
        QTest::newRow("a refusal holds back the chain behind it")
            << L {"a", "b", "x"} << L {"A:a", "B:b"} << L {"A:b@0", "B:x@1"}
            << L {"a.tarvo=a", "b.tarvo=b", "x.tarvo=x"} << L {"A:a", "B:b"}
            << L {text::target_exists("a", "b"), text::target_exists("b", "x")};

        QTest::newRow("missing file: the row still takes the new name")
            << L {} << L {"A:a"} << L {"A:z@0"} << L {} << L {"A:z"} << L {};
        // Taking the name z would tie A to a foreign protocol, so the row keeps a even though
        // a.tarvo is missing.
        QTest::newRow("missing file, new name held by another file")
            << L {"z"} << L {"A:a"} << L {"A:z@0"} << L {"z.tarvo=z"} << L {"A:a"}
            << L {text::target_exists("a", "z")};
        QTest::newRow("deleted row's file missing")
            << L {"a"} << L {"A:a", "B:b"} << L {"A:a@0"} << L {"a.tarvo=a"} << L {"A:a"} << L {};

        QTest::newRow("duplicate lines, one deleted: file kept")
            << L {"x"} << L {"X:x", "X:x"} << L {"X:x@0"} << L {"x.tarvo=x"} << L {"X:x"} << L {};
        QTest::newRow("duplicate lines, one deleted, matched by title")
            << L {"x"} << L {"X:x", "X:x"} << L {"X:x"} << L {"x.tarvo=x"} << L {"X:x"} << L {};
        // Moving x to y would leave the second row without its file, so the rename is refused and
        // both lines stay as they were.
        QTest::newRow("duplicate lines, one renamed: file stays for the other")
            << L {"x"} << L {"X:x", "X:x"} << L {"X:y@0", "X:x@1"} << L {"x.tarvo=x"}
            << L {"X:x", "X:x"} << L {text::source_in_use("x", "y")};
        QTest::newRow("duplicate lines renamed apart")
            << L {"x"} << L {"X:x", "X:x"} << L {"X:y@0", "X:z@1"} << L {"x.tarvo=x"}
            << L {"X:x", "X:x"} << L {text::source_in_use("x", "y"), text::source_in_use("x", "z")};
        QTest::newRow("two titles share a file, one deleted")
            << L {"s"} << L {"A:s", "B:s"} << L {"A:s@0"} << L {"s.tarvo=s"} << L {"A:s"} << L {};
        // A:b claims the old row and its file. A:c is left as a new row: it enters the index, but
        // no c.tarvo appears.
        QTest::newRow("first of two rows with the old title decides")
            << L {"a"} << L {"A:a"} << L {"A:b", "A:c"} << L {"b.tarvo=a"} << L {"A:b", "A:c"}
            << L {};

        // Old stubs come from the index file and may point out of the folder. Row 0 is renamed and
        // rows 1 and 2 are deleted, yet the files that save() puts at ../a.tarvo and sub/b.tarvo
        // must stay.
        QTest::newRow("hostile stubs never touch paths")
            << L {"a"} << L {"Evil:../a", "Sub:sub/b", "Abs:/tmp/c", "A:a"}
            << L {"Evil:x@0", "A:y@3"} << L {"y.tarvo=a"} << L {"Evil:x", "A:y"} << L {};
        QTest::newRow("hostile stubs matched by title never touch paths")
            << L {"a"} << L {"Evil:../a", "Sub:sub/b"} << L {"Evil:x"} << L {"a.tarvo=a"}
            << L {"Evil:x"} << L {};
    }

    void save()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, index);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, files_after);
        QFETCH(QStringList, index_after);
        QFETCH(QStringList, warnings);
        Library library(files, index_text(index));
        // Files a hostile stub would reach: one beside the folder, one below it.
        write_file(QDir(library.folder()).filePath(QStringLiteral("../a.tarvo")), "outside");
        write_file(QDir(library.folder()).filePath(QStringLiteral("sub/b.tarvo")), "below");
        CustomIndex custom_index(library.folder());
        // open() must come before save(), as origins are positions in the rows it reads.
        QVERIFY(custom_index.open());
        const Result<CustomIndexSave, CustomIndexSaveFailure> result
            = custom_index.save(edited(rows));
        // QVERIFY2 leaves the test on failure, so the lines below read the result just when there
        // is one.
        QVERIFY2(result.ok(), qPrintable(result ? QString() : result.error().message));
        QCOMPARE(result->warnings, warnings);
        QCOMPARE(folder_state(library.folder()), files_after);
        QCOMPARE(library.index(), index_text(index_after));
        QCOMPARE(read_file(QDir(library.folder()).filePath(QStringLiteral("../a.tarvo"))),
            QByteArray("outside"));
        QCOMPARE(read_file(QDir(library.folder()).filePath(QStringLiteral("sub/b.tarvo"))),
            QByteArray("below"));
    }

    // A row with a stub that is not a file name stops the save before any
    // file is touched.
    void unacceptable_stub_blocks_save_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("warning");
        const QString bad = CustomIndex::check_stub(QStringLiteral("a.b")).error();
        // T:s:t is unchanged from the index, and its stub s:t still stops the save, together with
        // the valid rename of A.
        QTest::newRow("read from the file") << QStringList {"A:b@0", "T:s:t@2"} << bad;
        QTest::newRow("path") << QStringList {"A:../b@0"} << bad;
        // The bad row comes last, so the rows have to be checked before the first one is acted on.
        QTest::newRow("later row") << QStringList {"A:b@0", "B:ok", "C:c d"} << bad;
    }

    void unacceptable_stub_blocks_save()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, warning);
        const QByteArray index = "A:a\nGem:gem\nT:s:t\n";
        Library library({"a", "gem"}, index);
        CustomIndex custom_index(library.folder());
        QVERIFY(custom_index.open());
        const Result<CustomIndexSave, CustomIndexSaveFailure> result
            = custom_index.save(edited(rows));
        QVERIFY(!result.ok());
        QVERIFY(result.error().blocked);
        QCOMPARE(result.error().message, warning);
        // Neither the rename of A nor the deletion of gem, whose row is absent from the table, may
        // have begun.
        QCOMPARE(folder_state(library.folder()), (QStringList {"a.tarvo=a", "gem.tarvo=gem"}));
        QCOMPARE(library.index(), index);
    }

    void rows_trimmed_and_empty_ones_skipped()
    {
        Library library({"a"}, "A:a\n");
        CustomIndex custom_index(library.folder());
        QVERIFY(custom_index.open());
        // One row survives, trimmed to A:b. A blank title or an empty stub drops the row without
        // blocking the save, although check_entry() refuses both.
        const Result<CustomIndexSave, CustomIndexSaveFailure> result
            = custom_index.save({{QStringLiteral("  A  "), QStringLiteral(" b\t"), 0},
                {QStringLiteral(" "), QStringLiteral("x"), std::nullopt},
                {QStringLiteral("Y"), QStringLiteral(""), std::nullopt}});
        QVERIFY(result.ok());
        QCOMPARE(library.index(), QByteArray("A:b\n"));
        QCOMPARE(folder_state(library.folder()), QStringList {"b.tarvo=a"});
    }

    void deletion_failure_is_a_warning()
    {
        Library library({"a"}, "A:a\nGem:gem\n");
        // A folder full of things cannot be deleted as a file.
        QVERIFY(write_file(QDir(library.folder()).filePath(QStringLiteral("gem.tarvo/x")), "x"));
        CustomIndex custom_index(library.folder());
        QVERIFY(custom_index.open());
        // Old row 1, Gem, is deleted while A asks for its name. gem.tarvo is a folder, so the
        // deletion cannot free that name.
        const Result<CustomIndexSave, CustomIndexSaveFailure> result
            = custom_index.save(edited({"A:gem@0"}));
        QVERIFY(result.ok());
        QCOMPARE(result->warnings.size(), 2);
        QCOMPARE(result->warnings[0], text::target_exists("a", "gem"));
        // The fixed start is 31 characters long, so a size above 32 means that a reason follows
        // it.
        QVERIFY2(result->warnings[1].startsWith(QStringLiteral("Не вдалося видалити gem.tarvo: "))
                && result->warnings[1].size() > 32,
            qPrintable(result->warnings[1]));
        // Gem leaves the index even though gem.tarvo is still there; the warning is what reports
        // it.
        QCOMPARE(library.index(), QByteArray("A:a\n"));
        QCOMPARE(folder_state(library.folder()), (QStringList {"a.tarvo=a", "gem.tarvo/"}));
        QCOMPARE(result->report_title(), QStringLiteral("Попередження"));
        QCOMPARE(result->report_text(),
            QStringLiteral("Збережено з попередженнями:\n\n")
                + result->warnings.join(QLatin1Char('\n')));
    }

    // The index cannot be written: the files already moved stay moved, the
    // journal stays until the index is written, and a second save does not
    // move them again.
    void index_write_failure_then_retry()
    {
        Library library({"a", "b", "gem"}, "A:a\nB:b\nGem:gem\n");
        CustomIndex custom_index(library.folder());
        QVERIFY(custom_index.open());
        // A swap done twice looks like no swap at all, so this case exposes a repeated move.
        const QList<EditedRow> rows = edited({"A:b@0", "B:a@1"});
        // Journal, gem deleted, a and b aside, journal again, a and b placed:
        // then the disk is full.
        set_rename_step_hook([](int step) {
            // Counted by the list above: 1 journal, 2 gem deleted, 3 and 4 aside, 5 journal, 6 and
            // 7 placed. The limit set here therefore hits the index write that follows. disk_full
            // is a global, so the lambda needs no capture.
            if (step == 7)
                disk_full.emplace(3);
        });
        const Result<CustomIndexSave, CustomIndexSaveFailure> failed = custom_index.save(rows);
        // Both must be undone before the retry: the hook could set the limit again, and the limit
        // would fail the writes. Being global, they would also reach later tests.
        set_rename_step_hook(nullptr);
        disk_full.reset();
        QVERIFY(!failed);
        QVERIFY2(failed.error().message.startsWith(
                     QStringLiteral("Не вдалося зберегти custom_index.index:\n"))
                && failed.error().message.size() > 40,
            qPrintable(failed.error().message));
        QCOMPARE(library.index(), QByteArray("A:a\nB:b\nGem:gem\n"));
        QStringList state = folder_state(library.folder());
        // removeIf() returns how many entries it took out, so this asks for exactly one journal
        // and strips it, whatever it holds, before the comparison below.
        QCOMPARE(state.removeIf([](const QString &entry) {
            return entry.startsWith(QLatin1String(RENAME_JOURNAL_NAME) + QLatin1Char('='));
        }),
            1);
        QCOMPARE(state, (QStringList {"a.tarvo=b", "b.tarvo=a"}));

        // The same rows go to the same object, with origins still meaning the rows read by open().
        // The swap has to be recognised as done; repeating it would bring back a.tarvo=a.
        const Result<CustomIndexSave, CustomIndexSaveFailure> retried = custom_index.save(rows);
        QVERIFY(retried.ok());
        QCOMPARE(retried->warnings, QStringList());
        QCOMPARE(library.index(), QByteArray("A:b\nB:a\n"));
        QCOMPARE(folder_state(library.folder()), (QStringList {"a.tarvo=b", "b.tarvo=a"}));
    }

    // Lines an export appended while the editor was open stay in the index,
    // after the editor's rows; the editor's own changes apply as ever.
    void lines_added_meanwhile_are_kept()
    {
        Library library({"a", "b"}, "A:a\nB:b\n");
        CustomIndex custom_index(library.folder());
        QVERIFY(custom_index.open());
        QVERIFY(append_index_line(library.folder(), QStringLiteral("Нова"), QStringLiteral("n")));
        // This equals a line the editor already has, and it is still kept as a line of its own.
        QVERIFY(append_index_line(library.folder(), QStringLiteral("B"), QStringLiteral("b")));
        const Result<CustomIndexSave, CustomIndexSaveFailure> result
            = custom_index.save(edited({"A:a2@0", "B:b@1"}));
        QVERIFY(result.ok());
        QCOMPARE(result->warnings, QStringList());
        // The result lists the editor's rows without the appended lines, which appear in the file
        // alone.
        QCOMPARE(result->rows, (QList<IndexRow> {{"A", "a2"}, {"B", "b"}}));
        QCOMPARE(library.index(), QByteArray("A:a2\nB:b\nНова:n\nB:b\n"));
        QCOMPARE(folder_state(library.folder()), (QStringList {"a2.tarvo=a", "b.tarvo=b"}));
    }

    // The files such new lines name are neither deleted, moved away nor
    // replaced by the editor's save.
    void files_of_lines_added_meanwhile_stay()
    {
        Library library({"a", "b", "d"}, "A:a\nB:b\nD:d\n");
        CustomIndex custom_index(library.folder());
        // The appends must follow open(), or their lines would be old rows and their absence from
        // the editor's table a deletion.
        QVERIFY(custom_index.open());
        // Exports meanwhile: A again under its stub, and a new protocol c.
        QVERIFY(write_file(protocol_file_path(library.folder(), QStringLiteral("c")), "c"));
        QVERIFY(append_index_line(library.folder(), QStringLiteral("A2"), QStringLiteral("a")));
        QVERIFY(append_index_line(library.folder(), QStringLiteral("Neu"), QStringLiteral("c")));
        // A deleted, B renamed onto c, D renamed onto a.
        const Result<CustomIndexSave, CustomIndexSaveFailure> result
            = custom_index.save(edited({"B:c@1", "D:a@2"}));
        QVERIFY(result.ok());
        // b finds the c.tarvo just exported. d finds a.tarvo, which stays despite the deletion of
        // row A because the line A2:a names it.
        QCOMPARE(result->warnings,
            (QStringList {text::target_exists("b", "c"), text::target_exists("d", "a")}));
        QCOMPARE(library.index(), QByteArray("B:b\nD:d\nA2:a\nNeu:c\n"));
        QCOMPARE(folder_state(library.folder()),
            (QStringList {"a.tarvo=a", "b.tarvo=b", "c.tarvo=c", "d.tarvo=d"}));
    }

    // Another program holds the index, or the index is a link: nothing is
    // touched, and the editor can try again.
    void save_refused_before_any_file_moves()
    {
        Library library({"a"}, "A:a\n");
        CustomIndex custom_index(library.folder());
        QVERIFY(custom_index.open());
        {
            // save() takes a lock of this name, so holding it here plays the other program. The
            // zero means no waiting.
            QLockFile other(custom_index_path(library.folder()) + QStringLiteral(".lock"));
            QVERIFY(other.tryLock(0));
            const Result<CustomIndexSave, CustomIndexSaveFailure> busy
                = custom_index.save(edited({"A:b@0"}));
            QVERIFY(!busy);
            QCOMPARE(busy.error().message,
                QStringLiteral("Не вдалося зберегти custom_index.index:\nФайл індексу зайнятий "
                               "іншою програмою"));
        }
        // The lock ends with the scope above, which also removes its file. The listing shows
        // hidden entries too, so a.tarvo alone means that no journal was left.
        QCOMPARE(folder_state(library.folder()), QStringList {"a.tarvo=a"});
        QCOMPARE(library.index(), QByteArray("A:a\n"));
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral("index"));
        QVERIFY(write_file(target, "A:a\n"));
        QVERIFY(QFile::remove(custom_index_path(library.folder())));
        // Writing through this link would change a file outside the library folder.
        QVERIFY(QFile::link(target, custom_index_path(library.folder())));
        const Result<CustomIndexSave, CustomIndexSaveFailure> linked
            = custom_index.save(edited({"A:b@0"}));
        QVERIFY(!linked);
        QVERIFY2(
            linked.error().message.contains(custom_index_path(library.folder()) + " є символьним"),
            qPrintable(linked.error().message));
        QCOMPARE(read_file(target), QByteArray("A:a\n"));
        QVERIFY(QFile::remove(custom_index_path(library.folder())));
        // The index file is absent now and open() is not called again: save() still knows the rows
        // read at the start and writes a new file.
        QVERIFY(custom_index.save(edited({"A:b@0"})));
        QCOMPARE(library.index(), QByteArray("A:b\n"));
        QCOMPARE(folder_state(library.folder()), QStringList {"b.tarvo=a"});
    }

    // The plan alone, before any file is touched.
    void plan_without_files()
    {
        const QList<IndexRow> old_rows {{"A", "a"}, {"B", "b"}, {"C", "c"}};
        // The callback answers true whatever it is asked, so the plan is worked out without a
        // disk.
        const ReconcilePlan plan = plan_reconciliation(
            old_rows, edited({"A:b@0", "B:c@1", "New:n"}), [](const QString &) { return true; });
        // Renames come in row order, each with the number of its row. a to b is listed while b is
        // still occupied, so the list is not an order for moving files one by one.
        QCOMPARE(plan.renames, (QList<PlannedRename> {{"a", "b", {0}}, {"b", "c", {1}}}));
        // Old row C has no successor, so c is deleted, which frees the name for b.
        QCOMPARE(plan.deletions, QStringList {"c"});
        QCOMPARE(plan.warnings, QStringList());
        QCOMPARE(plan.rows, (QList<IndexRow> {{"A", "b"}, {"B", "c"}, {"New", "n"}}));
    }
};

QTEST_GUILESS_MAIN(TestCustomIndex)
#include "test_custom_index.moc"
