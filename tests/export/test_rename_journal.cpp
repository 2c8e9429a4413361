// Saving the custom index survives a crash at any moment: a child process is
// killed after each step of a save in turn, and whoever next touches the
// library (the index editor, an export, kavenor-tool) finishes the save.
// Afterwards every title opens its own protocol and no file is hidden under
// a temporary name.
#include "draft/draft_file.h"
#include "export/custom_index.h"
#include "export/fernet.h"
#include "export/module_fingerprint.h"
#include "export/protocol_export.h"
#include "export/rename_journal.h"
#include "generate/module_builder.h"

#include "export_test_helpers.h"
#include "support/test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenor;
using kavenor::test::read_file;
using kavenor::test::write_file;

namespace {

// The library before the save: six protocols, each file holding the text
// of its title, so that one can tell which title a file belongs to.
const QStringList OLD_LINES = {"A:a", "B:b", "C:c", "D:d", "E:e", "F:f"};

// The save: a and b swap names, c takes d's name while d becomes x, E is
// deleted, F stays and a row without a file is added.
const QStringList SAVED_ROWS = {"A:b@0", "B:a@1", "C:d@2", "D:x@3", "F:f@5", "New:n"};
const QByteArray NEW_INDEX = "A:b\nB:a\nC:d\nD:x\nF:f\nNew:n\n";

QByteArray content_of(const QString &title)
{
    return "protocol of " + title.toUtf8();
}

class Library
{
public:
    Library()
    {
        folder_ = custom_lib_folder(dir_.path());
        QByteArray index;
        for (const QString &line : OLD_LINES) {
            const QStringList parts = line.split(u':');
            write_file(protocol_file_path(folder_, parts[1]), content_of(parts[0]));
            index += line.toUtf8() + '\n';
        }
        write_file(custom_index_path(folder_), index);
    }
    const QString &folder() const { return folder_; }
    QString root() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString folder_;
};

// Runs the child; returns its exit status, or -3 when it was killed.
int save_in_child(const Library &library, int stop_after)
{
    QStringList args {library.folder(), QString::number(stop_after)};
    args += SAVED_ROWS;
    return test::run_program(
        QStringLiteral(KAVENOR_RENAME_CHILD), args, {}, nullptr, nullptr, 60000);
}

// "" when the library is whole: no journal, nothing under a temporary
// name, and each title of the index names the file with its own protocol.
QString broken_library(const QString &folder)
{
    const QStringList hidden = QDir(folder)
                                   .entryList(QDir::Files | QDir::Hidden | QDir::System)
                                   .filter(QRegularExpression(QStringLiteral("^\\.")));
    if (!hidden.isEmpty())
        return QStringLiteral("hidden files left: ") + hidden.join(u' ');
    QFile index(custom_index_path(folder));
    if (!index.open(QIODevice::ReadOnly))
        return QStringLiteral("no index");
    for (const IndexRow &row : CustomIndex::parse(QString::fromUtf8(index.readAll()))) {
        // Rows added by hand or by an export have no protocol of the old ones.
        if (row.title.size() != 1)
            continue;
        const QByteArray content = read_file(protocol_file_path(folder, row.stub));
        if (content != content_of(row.title))
            return QStringLiteral("%1 opens %2").arg(row.title, QString::fromUtf8(content));
    }
    return {};
}

QStringList protocol_files(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tarvo")}, QDir::Files, QDir::Name);
}

} // namespace

class TestRenameJournal : public QObject
{
    Q_OBJECT

private slots:
    // Killed after step k, for every step of the save; the next opening of
    // the index finishes it.
    void killed_at_each_step_then_recovered()
    {
        int killed = 0;
        for (int step = 1;; ++step) {
            Library library;
            const int status = save_in_child(library, step);
            if (status == 0)
                break; // the save has fewer steps: it ran to its end
            QCOMPARE(status, -3);
            ++killed;
            const bool journal_left = QFileInfo::exists(rename_journal_path(library.folder()));

            CustomIndex index(library.folder());
            QVERIFY(index.open());
            QCOMPARE(!index.recovery_notice().isEmpty(), journal_left);
            if (journal_left)
                QVERIFY2(index.recovery_notice().startsWith(
                             QStringLiteral("Відновлено незавершене перейменування протоколів (")),
                    qPrintable(index.recovery_notice()));
            const QString broken = broken_library(library.folder());
            QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("step %1: ").arg(step) + broken));
            QCOMPARE(read_file(custom_index_path(library.folder())), NEW_INDEX);
            QCOMPARE(protocol_files(library.folder()),
                (QStringList {"a.tarvo", "b.tarvo", "d.tarvo", "f.tarvo", "x.tarvo"}));
            QCOMPARE(index.old_rows().size(), SAVED_ROWS.size());
        }
        // Journal, deletion, four moves aside, journal, four moves, index,
        // journal removed.
        QCOMPARE(killed, 13);
    }

    // The recovery itself killed at each of its steps: the next one still
    // finishes the save, from a journal in either phase.
    void recovery_killed_then_recovered()
    {
        for (const int save_step : {4, 9}) {
            for (int step = 1;; ++step) {
                Library library;
                QCOMPARE(save_in_child(library, save_step), -3);
                const int status = test::run_program(QStringLiteral(KAVENOR_RENAME_CHILD),
                    {library.folder(), QString::number(step), QStringLiteral("--open")}, {},
                    nullptr, nullptr, 60000);
                CustomIndex index(library.folder());
                QVERIFY(index.open());
                const QString broken = broken_library(library.folder());
                QVERIFY2(broken.isEmpty(),
                    qPrintable(
                        QStringLiteral("save step %1, recovery step %2: ").arg(save_step).arg(step)
                        + broken));
                QCOMPARE(read_file(custom_index_path(library.folder())), NEW_INDEX);
                if (status == 0)
                    break;
                QCOMPARE(status, -3);
            }
        }
    }

    // An export and kavenor-tool finish an interrupted save as well, and say so.
    void export_and_tool_recover()
    {
        for (const bool by_tool : {false, true}) {
            Library library;
            QCOMPARE(save_in_child(library, 5), -3);
            QVERIFY(QFileInfo::exists(rename_journal_path(library.folder())));
            QString notice;
            if (by_tool) {
                const QByteArray draft = R"({"kavenor_draft": 1, "title": "Added"})";
                QTemporaryDir work;
                const QString key = work.filePath(QStringLiteral("export.key"));
                QVERIFY(write_file(key, *Fernet::generate_key_text()));
                QByteArray out, err;
                const int status = test::run_program(QStringLiteral(KAVENOR_TOOL_PATH),
                    {QStringLiteral("export"), QStringLiteral("-"), QStringLiteral("--host-root"),
                        library.root(), QStringLiteral("--stub"), QStringLiteral("added")},
                    draft, &out, &err, 60000, {QStringLiteral("KAVENOR_EXPORT_KEY_FILE=") + key});
                QVERIFY2(status == 0, err.constData());
                notice = test::without_check_findings(err);
                // Then the fingerprint of the module written, as after every export.
                QCOMPARE(notice,
                    QStringLiteral("kavenor-tool export: Відновлено незавершене перейменування "
                                   "протоколів (5 файлів).\n"
                                   "kavenor-tool export: Відбиток модуля: %1\n")
                        .arg(*module_text_fingerprint(build_module_text(*read_draft_json(draft)))));
            } else {
                const Result<RenameRecovery> recovery
                    = recover_interrupted_rename(library.folder());
                QVERIFY(recovery);
                QVERIFY(recovery->found);
                QCOMPARE(recovery->notice(),
                    QStringLiteral("Відновлено незавершене перейменування протоколів (5 файлів)."));
                QVERIFY(!recover_interrupted_rename(library.folder())->found);
            }
            QByteArray expected = NEW_INDEX;
            if (by_tool)
                expected += "Added:added\n";
            QCOMPARE(read_file(custom_index_path(library.folder())), expected);
            const QString broken = broken_library(library.folder());
            QVERIFY2(broken.isEmpty(), qPrintable(broken));
        }
    }

    // A journal that cannot be read tells nothing about the plan; the files
    // it may have hidden go back to their own names.
    void unreadable_journal_puts_files_back()
    {
        Library library;
        const QString folder = library.folder();
        QVERIFY(QFile::rename(protocol_file_path(folder, QStringLiteral("a")),
            QDir(folder).filePath(QStringLiteral(".a.tarvo.renaming"))));
        QVERIFY(QFile::rename(protocol_file_path(folder, QStringLiteral("b")),
            QDir(folder).filePath(QStringLiteral(".b.tarvo.renaming-2"))));
        QVERIFY(write_file(rename_journal_path(folder), "{\"kavenor_rename_journal\": 1, [[["));
        CustomIndex index(folder);
        QVERIFY(index.open());
        QCOMPARE(index.recovery_notice(),
            QStringLiteral("Відновлено незавершене перейменування протоколів (2 файлів)."));
        QVERIFY(broken_library(folder).isEmpty());
        QCOMPARE(protocol_files(folder).size(), 6);
    }

    // A journal is trusted with file names only as far as they stay inside
    // the folder and belong to the stubs it names.
    void journal_names_are_checked_data()
    {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<bool>("accepted");
        const auto journal = [](const QByteArray &from, const QByteArray &to,
                                 const QByteArray &aside, const QByteArray &rows) {
            return "{\"kavenor_rename_journal\": 1, \"phase\": \"aside\", \"renames\": "
                   "[{\"from\": \""
                + from + "\", \"to\": \"" + to + "\", \"aside\": \"" + aside
                + "\", \"rows\": " + rows + "}], \"deletions\": [], \"rows\": [[\"A\", \"b\"]]}";
        };
        QTest::newRow("sound") << journal("a", "b", ".a.tarvo.renaming", "[0]") << true;
        QTest::newRow("numbered aside") << journal("a", "b", ".a.tarvo.renaming-12", "[0]") << true;
        QTest::newRow("aside of another stub")
            << journal("a", "b", ".c.tarvo.renaming", "[0]") << false;
        QTest::newRow("aside leading out")
            << journal("a", "b", ".a.tarvo.renaming/../../x", "[0]") << false;
        QTest::newRow("stub leading out") << journal("../a", "b", "", "[0]") << false;
        QTest::newRow("target leading out")
            << journal("a", "../../b", ".a.tarvo.renaming", "[0]") << false;
        QTest::newRow("row not there") << journal("a", "b", ".a.tarvo.renaming", "[1]") << false;
        QTest::newRow("deletion leading out")
            << QByteArray(R"({"kavenor_rename_journal": 1, "phase": "place", "renames": [],)"
                          R"( "deletions": ["../x"], "rows": []})")
            << false;
        QTest::newRow("other version")
            << QByteArray(R"({"kavenor_rename_journal": 2, "phase": "place", "renames": [],)"
                          R"( "deletions": [], "rows": []})")
            << false;
        QTest::newRow("number beyond a double")
            << QByteArray(R"({"kavenor_rename_journal": 1e400})") << false;
    }

    void journal_names_are_checked()
    {
        QFETCH(QByteArray, journal);
        QFETCH(bool, accepted);
        const Result<RenameJournal> read = RenameJournal::from_json(journal);
        QCOMPARE(bool(read), accepted);
        if (read)
            QCOMPARE(RenameJournal::from_json(read->to_json()).to_optional(), read.to_optional());
    }

    // A journal that is a symbolic link is removed as unreadable, never
    // written through.
    void linked_journal_is_not_written_through()
    {
        Library library;
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral("elsewhere"));
        QVERIFY(write_file(target, "mine"));
        const QString journal = rename_journal_path(library.folder());
        QVERIFY(QFile::link(target, journal));
        CustomIndex index(library.folder());
        QVERIFY(index.open());
        QVERIFY(!QFileInfo(journal).isSymLink());
        QVERIFY(QFile::link(target, journal));
        QList<EditedRow> rows;
        for (const QString &text : SAVED_ROWS) {
            const QStringList parts = text.split(QRegularExpression(QStringLiteral("[:@]")));
            rows.append({parts[0], parts[1],
                parts.size() > 2 ? std::optional<qsizetype>(parts[2].toLongLong()) : std::nullopt});
        }
        const Result<CustomIndexSave, CustomIndexSaveFailure> result = index.save(rows);
        QVERIFY2(result, qPrintable(result ? QString() : result.error().message));
        QCOMPARE(read_file(target), QByteArray("mine"));
        QCOMPARE(read_file(custom_index_path(library.folder())), NEW_INDEX);
        QVERIFY(broken_library(library.folder()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRenameJournal)
#include "test_rename_journal.moc"
