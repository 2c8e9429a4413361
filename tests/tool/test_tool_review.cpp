// kavenor-tool review run as the user runs it, and the sheet it writes read
// back with pdftotext.
#include "draft/draft_file.h"
#include "export/export_key.h"
#include "generate/draft_fixtures.h"
#include "generate/protocol_skeleton.h"
#include "review/pdf_text.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// The status starts at -1, which matches none of the exit codes the tests accept (0, 1, 2 and 4),
// so a Run that was never filled cannot pass a status check.
struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the old contents and counts a short write as failure. The file closes when the function
// returns, so a tool started afterwards sees the bytes.
bool write_all(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// The worked regimen with its skeleton and texts, as a draft file.
QByteArray clean_draft_json()
{
    RegimenDraft draft = worked_draft();
    // The skeleton is made from the regimen's own fields, so the draft must be complete up to
    // here. The dereference relies on the generator giving a value for the worked regimen.
    draft.proto_text = *generate_protocol_skeleton(draft);
    draft.std_text = "- Дексаметазон: 8 мг в/в 1р/д д1\n- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3";
    return draft_to_json(draft);
}

} // namespace

// QtTest runs the private slots, initTestCase first. A slot named x_data fills the table for slot
// x, which then runs once per row.
class TestToolReview : public QObject
{
    Q_OBJECT

private:
    // Shared by all the tests and removed with the test object. clean.json and patient.json stay
    // here between tests, so a test that changed them would affect those after it.
    QTemporaryDir dir_;
    QString key_path_;

    // Runs the real program as a separate process and collects its exit status and both output
    // streams. The key file variable goes with every run, and entries in env are added after it.
    Run tool(
        const QStringList &args, const QByteArray &input = {}, const QStringList &env = {}) const
    {
        Run run;
        run.status = run_program(QStringLiteral(KAVENOR_TOOL_PATH), args, input, &run.out, &run.err,
            120000, QStringList {"KAVENOR_EXPORT_KEY_FILE=" + key_path_} + env);
        return run;
    }

    // Takes relative names only: QTemporaryDir::filePath gives an empty string for an absolute
    // one. Nothing is created on disk.
    QString path(const QString &name) const { return dir_.filePath(name); }

    // The text of a PDF, blanks made one.
    static QString pdf_text(const QString &file)
    {
        // A PDF that cannot be read gives an empty text and a warning with the reason, so the
        // caller's search for a phrase fails with the cause in the log. With blanks made one,
        // cells of a table row can be matched as a single phrase.
        QString error;
        const QStringList pages = pdf_pages(read_all(file), &error);
        if (pages.isEmpty())
            qWarning("%s", qPrintable(error));
        return simplified(pages.join(QLatin1Char('\n')));
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, since the sheet's text cannot be read back
        // without pdftotext.
        if (pdftotext_path().isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed: scripts/deps.sh installs it");
        // Must be set before the first call of tool(), which puts this path in the environment.
        key_path_ = path("export.key");
        QVERIFY(write_new_export_key(key_path_));
        QVERIFY(write_all(path("clean.json"), clean_draft_json()));
        QVERIFY(write_all(path("patient.json"), R"({"date": "2025-12-30"})"));
    }

    // The reviewer matches the .tarvo in the host's library to the sheet they
    // signed: export, inspect --fingerprint and the sheet give one line.
    void sheet_fingerprint_matches_the_exported_file()
    {
        QTemporaryDir host;
        const Run exported
            = tool({"export", path("clean.json"), "--host-root", host.path(), "--stub", "ep"});
        QVERIFY2(exported.status == 0, exported.err.constData());
        // Four groups of four lowercase hex digits, such as "01ab 23cd 45ef 6789". Capture 1 is
        // the whole line with its spaces; the inner group exists only for the repetition. The line
        // is looked for in stderr because stdout carries the path of the exported file.
        const QRegularExpressionMatch told
            = QRegularExpression("Відбиток модуля: ([0-9a-f]{4}( [0-9a-f]{4}){3})\n")
                  .match(QString::fromUtf8(exported.err));
        QVERIFY2(told.hasMatch(), exported.err.constData());
        const QString fingerprint = told.captured(1);

        const QString tarvo = QString::fromUtf8(exported.out).trimmed();
        const Run inspected = tool({"inspect", tarvo, "--fingerprint"});
        QCOMPARE(inspected.status, 0);
        QCOMPARE(inspected.out, fingerprint.toUtf8() + '\n');

        const QString pdf = path("clean.pdf");
        const Run reviewed = tool({"review", path("clean.json"), "--out", pdf});
        // Status 4 also passes: the sheet is written without doses when python3 is absent, and
        // nothing checked below depends on doses.
        QVERIFY2(reviewed.status == 0 || reviewed.status == 4, reviewed.err.constData());
        QCOMPARE(reviewed.out, QDir::toNativeSeparators(pdf).toUtf8() + '\n');
        const QString text = pdf_text(pdf);
        QVERIFY2(text.contains("Відбиток модуля: " + fingerprint), qPrintable(text));
        QVERIFY(text.contains("Етопозид + дексаметазон"));
        QVERIFY(text.contains("Дексаметазон") && text.contains("(deksametazon1)"));
        QVERIFY(text.contains("Зауважень немає"));
        QVERIFY(text.contains("Склав:"));
        QVERIFY(text.contains("Перевірив:"));
    }

    // From standard input, with a patient whose start dates the calendar;
    // the old sheet is replaced.
    void draft_from_standard_input()
    {
        const QString pdf = path("stdin.pdf");
        // The old contents are not a PDF, so the text found below can only come from a newly
        // written sheet.
        QVERIFY(write_all(pdf, "old"));
        QVERIFY(write_all(path("patient.json"), R"({"date": "2025-12-30"})"));
        // Uses the joined form --out=FILE, where the other tests pass the file as a separate
        // argument.
        const Run run = tool(
            {"review", "-", "--out=" + pdf, "--patient", path("patient.json")}, clean_draft_json());
        QVERIFY2(run.status == 0 || run.status == 4, run.err.constData());
        const QString text = pdf_text(pdf);
        // Days 1, 2 and 3 counted from 2025-12-30 fall on 30.12, 31.12 and 01.01, so the dates
        // must carry over both the month and the year.
        QVERIFY2(text.contains("1 2 3 30.12 31.12 01.01"), qPrintable(text));
    }

    // The doses come from the module run with python3; without it the
    // sheet is still written, says so, and the exit status is 4.
    void doses_and_python3()
    {
        const QString with = path("with-python.pdf");
        Run run = tool(
            {"review", path("clean.json"), "--out", with, "--patient", path("patient.json")});
        // Only a status 4 that names python3 skips the test. Any other failure goes on to the
        // check below and fails there.
        if (run.status == 4 && run.err.contains("python3"))
            QSKIP("python3 is not on the PATH");
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(run.err, QByteArray());
        QString text = pdf_text(with);
        QVERIFY2(text.contains("ППТ: 1.82 м²"), qPrintable(text));
        // 100 mg per m² at 1.82 m² is 182 mg, which the sheet gives as 180 mg; three days of 180
        // mg make 540 mg.
        QVERIFY(text.contains("Етопозид 100 мг/кв.м. 180 мг 540 мг 441 мл"));
        QVERIFY(text.contains("типовий дорослий") && text.contains("чоловік 80 років"));

        // An empty folder as the PATH hides python3 from the tool. The test's own PATH is
        // untouched, so pdf_text can still find pdftotext.
        QTemporaryDir empty_bin;
        const QString without = path("without-python.pdf");
        run = tool(
            {"review", path("clean.json"), "--out", without}, {}, {"PATH=" + empty_bin.path()});
        QCOMPARE(run.status, 4);
        QCOMPARE(run.out, QDir::toNativeSeparators(without).toUtf8() + '\n');
        // Compared whole, so a second message or a changed word fails the test.
        QCOMPARE(QString::fromUtf8(run.err),
            QStringLiteral("kavenor-tool review: Дози не пораховано: не знайдено python3\n"));
        text = pdf_text(without);
        QVERIFY2(text.contains("Дози не пораховано: не знайдено python3"), qPrintable(text));
        QVERIFY(text.contains("Відбиток модуля: "));
        QVERIFY(text.contains("Перевірив:"));
    }

    void usage_errors_data()
    {
        // The drafts named here need not exist. Status 2 is expected, while a draft that cannot be
        // read gives 1, so the arguments must be refused before any file is opened.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no draft") << QStringList {"review", "--out", "a.pdf"};
        QTest::newRow("no --out") << QStringList {"review", "d.json"};
        QTest::newRow("--out without file") << QStringList {"review", "d.json", "--out"};
        QTest::newRow("--patient without file")
            << QStringList {"review", "d.json", "--out", "a.pdf", "--patient"};
        QTest::newRow("two drafts") << QStringList {"review", "a", "b", "--out", "a.pdf"};
        QTest::newRow("unknown option") << QStringList {"review", "a", "--out", "a.pdf", "--json"};
        QTest::newRow("both from standard input")
            << QStringList {"review", "-", "--out", "a.pdf", "--patient", "-"};
    }

    void usage_errors()
    {
        QFETCH(QStringList, args);
        const Run run = tool(args);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY(run.err.contains("Докладніше: kavenor-tool review --help"));
        // The rows give a.pdf without a folder, so it is looked for in the working directory and
        // not in dir_.
        QVERIFY(!QFileInfo::exists("a.pdf"));
    }

    // Nothing is written when the input cannot be used or the PDF cannot be
    // written; one line tells why.
    void refusals_data()
    {
        // An empty patient means the option --patient is left out.
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("patient");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing draft") << "missing.json"
                                       << ""
                                       << "r1.pdf"
                                       << "Не вдалося прочитати";
        QTest::newRow("not a draft") << "patient.json"
                                     << ""
                                     << "r2.pdf"
                                     << "patient.json: ";
        QTest::newRow("missing patient") << "clean.json"
                                         << "missing.json"
                                         << "r3.pdf"
                                         << "Не вдалося прочитати";
        QTest::newRow("patient not an object") << "clean.json"
                                               << "list.json"
                                               << "r4.pdf"
                                               << "list.json: ";
        // clean.json is a file, so no r.pdf can be created beneath it, and the draft itself must
        // survive the attempt.
        QTest::newRow("out in a file's place") << "clean.json"
                                               << ""
                                               << "clean.json/r.pdf"
                                               << "Не вдалося записати";
    }

    void refusals()
    {
        QFETCH(QString, draft);
        QFETCH(QString, patient);
        QFETCH(QString, out);
        QFETCH(QString, message);
        // Valid JSON, but an array where the patient must be an object.
        QVERIFY(write_all(path("list.json"), "[1, 2]"));
        QVERIFY(write_all(path("patient.json"), R"({"date": "2025-12-30"})"));
        const QByteArray before = read_all(path("clean.json"));
        QStringList args {"review", path(draft), "--out", path(out)};
        if (!patient.isEmpty())
            args << "--patient" << path(patient);
        const Run run = tool(args);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.startsWith("kavenor-tool review: ") && run.err.contains(message.toUtf8()),
            run.err.constData());
        // One line feed means exactly one line of explanation.
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(!QFileInfo(path(out)).isFile());
        QCOMPARE(read_all(path("clean.json")), before);
    }

    // The sheet goes to a regular file only: a device, a FIFO or a symbolic
    // link at --out is refused before anything runs, and stays as it was.
    void out_must_be_a_regular_file_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("kind");
        QTest::newRow("device") << "/dev/null"
                                << "пристрій";
        QTest::newRow("fifo") << "fifo.pdf"
                              << "канал (FIFO)";
        QTest::newRow("symbolic link") << "link.pdf"
                                       << "символьне посилання";
        QTest::newRow("folder") << "folder.pdf"
                                << "тека";
    }

    void out_must_be_a_regular_file()
    {
        QFETCH(QString, out);
        QFETCH(QString, kind);
        // An absolute name must not go through path(), which would turn it into an empty string.
        const QString target = out.startsWith(u'/') ? out : path(out);
        // mkfifo fails if the name is already taken, hence the check first.
        if (out == u"fifo.pdf" && !QFileInfo::exists(target))
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        // Asks about the link itself, because exists() would follow it to its target.
        if (out == u"link.pdf" && !QFileInfo(target).isSymLink()) {
            QVERIFY(write_all(path("linked.pdf"), "kept"));
            QVERIFY(QFile::link(path("linked.pdf"), target));
        }
        if (out == u"folder.pdf")
            QVERIFY(QDir().mkpath(target));
        const Run run = tool({"review", path("clean.json"), "--out", target});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(
            QString::fromUtf8(run.err).contains(kind + QStringLiteral(", а не звичайний файл")),
            run.err.constData());
        // The FIFO must not have been replaced by a regular file. Its contents are not read, since
        // opening a FIFO with no writer can block.
        if (out == u"fifo.pdf")
            QCOMPARE(QFileInfo(target).isFile(), false);
        // Had the tool written through the link, the target would no longer hold "kept".
        if (out == u"link.pdf")
            QCOMPARE(read_all(path("linked.pdf")), QByteArray("kept"));
        if (out == u"/dev/null")
            QVERIFY(!QFileInfo(target).isFile());
    }

    void help()
    {
        const Run run = tool({"review", "--help"});
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.startsWith(
            "Використання: kavenor-tool review ЧЕРНЕТКА --out ФАЙЛ.pdf [--patient ФАЙЛ.json]"));
        QCOMPARE(run.err, QByteArray());
        const Run all = tool({"--help"});
        // The two leading spaces match the command's entry in the general list, not the usage line
        // checked above.
        QVERIFY(all.out.contains("  review ЧЕРНЕТКА --out ФАЙЛ.pdf [--patient ФАЙЛ.json]"));
    }
};

// Runs on QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestToolReview)
#include "test_tool_review.moc"
