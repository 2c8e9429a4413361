// The arguments of every kavenor-tool command, as the user types them: the
// forms an option may take, "-" and "--", and each way of getting them
// wrong, with the exit status and what the tool says.
#include "draft/draft_file.h"
#include "export/module_fingerprint.h"
#include "generate/module_builder.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenor::test;

namespace {

// This draft is written to disk, piped to standard input and hashed by the test itself for the
// expected fingerprint, so a change here moves several expectations at once. The dosing line in
// accepted_forms_data is built from these fields: name, default 100 with its units, route, freq,
// and days "1" printed as "д1".
const QByteArray DRAFT = R"({"kavenor_draft": 1, "title": "Схема", "days_num": "1",
 "rows": [{"name": "Етопозид", "units": "мг/кв.м.", "default": "100", "route": "в/в",
           "days": "1", "freq": "1р/д"}]})";

// False if the file cannot be opened or fewer bytes were taken than given, so a caller can wrap it
// in QVERIFY. The file is closed on return, before the tool is started on it.
bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The status starts at -1, which no test here expects, so a Run that was never filled in cannot
// pass for a result.
struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

// Each *_data function fills a table, and Qt Test then calls the function of the same name once
// per row. initTestCase runs before them all and leaves two drafts and a key in dir_, which the
// rows reach through "{dir}" and tool() expands just before the run. Rows that write files use
// names of their own in that folder, so they do not depend on one another's output.
class TestToolOptions : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    // "{dir}" in an argument or a text stands for the test's folder.
    QString here(QString text) const { return text.replace(QStringLiteral("{dir}"), dir_.path()); }

    // Expands "{dir}" in each argument, feeds input to the program and collects its status and
    // both streams. Every run is pointed at the same key path, including the keygen run in
    // initTestCase that creates the file there. Expected texts are not expanded here: a row that
    // needs the folder in its output calls here() itself.
    Run tool(const QStringList &args, const QByteArray &input)
    {
        QStringList filled;
        for (const QString &arg : args)
            filled.append(here(arg));
        Run run;
        run.status = run_program(QStringLiteral(KAVENOR_TOOL_PATH), filled, input, &run.out,
            &run.err, 120000,
            {QStringLiteral("KAVENOR_EXPORT_KEY_FILE=") + dir_.filePath(QStringLiteral("key"))});
        return run;
    }

private slots:
    void initTestCase()
    {
        // Every later path is built on this folder. A failure in initTestCase makes Qt Test skip
        // the test functions instead of running them on bad paths.
        QVERIFY(dir_.isValid());
        QVERIFY(write_file(dir_.filePath(QStringLiteral("-x.json")), DRAFT));
        QVERIFY(write_file(dir_.filePath(QStringLiteral("d.json")), DRAFT));
        QCOMPARE(
            tool({QStringLiteral("keygen"), QStringLiteral("--out"), QStringLiteral("{dir}/key")},
                {})
                .status,
            0);
    }

    // Wrong arguments: status 2, nothing on standard output, the reason on
    // the first line of standard error, then how the command is used.
    void usage_errors_data()
    {
        // The columns must be declared in the order in which the row lambda streams its values,
        // and with the same types.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // The message is the bare reason. usage_errors puts "kavenor-tool <command>: " before it
        // and takes the command from the first argument, so each row must begin with the command's
        // name.
        const auto row = [](const char *name, const QStringList &args, const char *message) {
            QTest::newRow(name) << args << QString::fromUtf8(message);
        };
        // None of the drafts named in this table is created by the test, so the refusal has to
        // come from reading the arguments, before a file is looked for.
        row("build: no draft", {"build"}, "не вказано файл чернетки");
        row("build: extra argument", {"build", "a.json", "b.json"}, "зайвий аргумент «b.json»");
        // Options belong to a command: export takes --stub, as accepted_forms_data shows, while
        // build refuses it.
        row("build: unknown option", {"build", "--stub", "x", "a.json"},
            "невідомий параметр «--stub»");
        row("build: a file named like an option, without --", {"build", "-x.json"},
            "невідомий параметр «-x.json»");
        // The message names the option without its value: "--json=1" is reported as "--json".
        row("skeleton: unknown option with a value", {"skeleton", "--json=1", "a.json"},
            "невідомий параметр «--json»");
        row("dosing: three dashes", {"dosing", "---x", "a.json"}, "невідомий параметр «---x»");
        row("check: a flag with a value", {"check", "--json=yes", "a.json"},
            "параметр «--json» не приймає значення");
        row("check: unknown option after the draft", {"check", "a.json", "--fix"},
            "невідомий параметр «--fix»");
        // After "--" the first argument fills the draft's place, so "--json" counts as a second
        // file and not as the flag.
        row("check: after -- an option is an argument", {"check", "--", "a.json", "--json"},
            "зайвий аргумент «--json»");
        row("export: no --host-root", {"export", "a.json"}, "параметр «--host-root» обов’язковий");
        row("export: --host-root without a value", {"export", "a.json", "--host-root"},
            "параметр «--host-root» потребує значення");
        // --host-root is given here so that the missing value of --stub is the one thing wrong.
        row("export: --stub without a value", {"export", "a.json", "--host-root", "/x", "--stub"},
            "параметр «--stub» потребує значення");
        row("export: extra argument", {"export", "a", "b", "--host-root", "/x"},
            "зайвий аргумент «b»");
        row("export: unknown option", {"export", "a", "--host-root=/x", "--fast"},
            "невідомий параметр «--fast»");
        row("export: no draft", {"export", "--host-root", "/x"}, "не вказано файл чернетки");
        row("inspect: no file", {"inspect"}, "не вказано файл протоколу");
        row("inspect: unknown option", {"inspect", "a.tarvo", "--json"},
            "невідомий параметр «--json»");
        row("keygen: stray argument", {"keygen", "file"}, "зайвий аргумент «file»");
        row("keygen: --out without a value", {"keygen", "--out"},
            "параметр «--out» потребує значення");
        // Nothing after "=" counts as no value, the same as leaving the value out. An empty
        // --host-root= is treated differently, see accepted_forms_data.
        row("keygen: --out= empty", {"keygen", "--out="}, "параметр «--out» потребує значення");
        row("preview: --patient without a value", {"preview", "a.json", "--patient"},
            "параметр «--patient» потребує значення");
        // Standard input can be read through just once, so "-" may stand for one of the two files
        // but not for both.
        row("preview: draft and patient both on standard input", {"preview", "-", "--patient", "-"},
            "чернетку й пацієнта не можна обох читати зі стандартного вводу");
        row("inspect: --module and --fingerprint",
            {"inspect", "a.tarvo", "--module", "--fingerprint"},
            "--module і --fingerprint не можна разом");
        row("review: no --out", {"review", "a.json"}, "параметр «--out» обов’язковий");
        row("review: --out= empty", {"review", "a.json", "--out="},
            "параметр «--out» потребує значення");
        row("review: --patient without a value",
            {"review", "a.json", "--out", "a.pdf", "--patient"},
            "параметр «--patient» потребує значення");
        row("review: draft and patient both on standard input",
            {"review", "-", "--out", "a.pdf", "--patient", "-"},
            "чернетку й пацієнта не можна обох читати зі стандартного вводу");
        row("review: extra argument", {"review", "a.json", "b.json", "--out", "a.pdf"},
            "зайвий аргумент «b.json»");
        row("selfcheck: extra argument", {"selfcheck", "a.json", "b.py"}, "зайвий аргумент «b.py»");
        row("selfcheck: unknown option", {"selfcheck", "--fast=3", "a.json"},
            "невідомий параметр «--fast»");
    }

    void usage_errors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString command = args.front();
        const Run run = tool(args, {});
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        const QStringList lines = QString::fromUtf8(run.err).split(u'\n');
        // The text after the last line end is an empty fourth element. This check also keeps the
        // indexing below in range, since a failed QCOMPARE leaves the function.
        QCOMPARE(lines.size(), 4); // three lines, each ended
        QCOMPARE(lines[0], QStringLiteral("kavenor-tool %1: %2").arg(command, message));
        // The rest of the usage line differs between commands, so just its start is compared.
        QVERIFY2(lines[1].startsWith(QStringLiteral("Використання: kavenor-tool %1").arg(command)),
            qPrintable(lines[1]));
        QCOMPARE(lines[2], QStringLiteral("Докладніше: kavenor-tool %1 --help").arg(command));
    }

    // Arguments as they may be written, each understood: the status, the
    // start of standard output, and standard error whole.
    void accepted_forms_data()
    {
        // The out_starts and err texts are compared as they stand, so paths in them go through
        // here() in this function, while args keep "{dir}" for tool() to expand.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out_starts");
        QTest::addColumn<QString>("err");
        const QString dosing = QStringLiteral("- Етопозид: 100 мг/кв.м. в/в 1р/д д1\n");
        // A written export tells the module's fingerprint last.
        const QString fingerprint = QStringLiteral("kavenor-tool export: Відбиток модуля: ")
            + kavenor::module_text_fingerprint(
                kavenor::build_module_text(*kavenor::read_draft_json(DRAFT)))
                  .to_optional()
                  .value_or("?")
            + u'\n';
        QTest::newRow("dosing - reads standard input")
            << QStringList {"dosing", "-"} << DRAFT << 0 << dosing << QString();
        QTest::newRow("dosing -- then a file named like an option") << QStringList {"dosing", "--",
            "{dir}/-x.json"} << QByteArray() << 0 << dosing << QString();
        QTest::newRow("check --json before -") << QStringList {"check", "--json", "-"} << DRAFT << 3
                                               << "{\n  \"findings\": [" << QString();
        QTest::newRow("check --json after the file")
            << QStringList {"check", "{dir}/d.json", "--json"} << QByteArray() << 3
            << "{\n  \"findings\": [" << QString();
        // The --stub value becomes the file's name: "a" gives a.tarvo under data/custom_lib of the
        // host folder. The test does not create h1 beforehand.
        QTest::newRow("export --host-root DIR --stub=NAME")
            << QStringList {"export", "-", "--host-root", "{dir}/h1", "--stub=a", "--no-self-check"}
            << DRAFT << 0 << here("{dir}/h1/data/custom_lib/a.tarvo\n") << fingerprint;
        // The draft comes from a file with the same bytes as the piped one, and the fingerprint
        // expected is the same although the stub differs.
        QTest::newRow("export --host-root=DIR --stub NAME")
            << QStringList {"export", "--no-self-check", "--host-root={dir}/h2", "--stub", "b",
                   "{dir}/d.json"}
            << QByteArray() << 0 << here("{dir}/h2/data/custom_lib/b.tarvo\n") << fingerprint;
        // The empty value gets through argument reading here, so the status is 1 with the export's
        // own message, not 2 with the usage lines.
        QTest::newRow("export --host-root= empty is the export's to refuse")
            << QStringList {"export", "-", "--host-root=", "--no-self-check"} << DRAFT << 1
            << QString()
            << "kavenor-tool export: Спершу вкажіть шлях до Tarvodesk (Меню → Файл).\n";
        QTest::newRow("keygen --out FILE") << QStringList {"keygen", "--out", "{dir}/k1"}
                                           << QByteArray() << 0 << here("{dir}/k1\n") << QString();
        QTest::newRow("keygen --out=FILE") << QStringList {"keygen", "--out={dir}/k2"}
                                           << QByteArray() << 0 << here("{dir}/k2\n") << QString();
        QTest::newRow("inspect - reads standard input")
            << QStringList {"inspect", "-"} << QByteArray("FOLFOX:folfox\n") << 1 << QString()
            << "kavenor-tool inspect: стандартний ввід не є файлом протоколу .tarvo: його вміст "
               "пошкоджено або обрізано.\n";
        // The trailing space in the expected start makes sure the command's name ends there.
        QTest::newRow("-h prints the help") << QStringList {"check", "-h"} << QByteArray() << 0
                                            << "Використання: kavenor-tool check " << QString();
        QTest::newRow("--help wins over a wrong argument")
            << QStringList {"export", "--bogus", "--help"} << QByteArray() << 0
            << "Використання: kavenor-tool export " << QString();
    }

    void accepted_forms()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QString, out_starts);
        QFETCH(QString, err);
        const Run run = tool(args, input);
        // The regimen check's findings that export tells are not the point here.
        QCOMPARE(without_check_findings(run.err), err);
        // Standard error is compared before the status, so when a run goes wrong the tool's own
        // words are the first thing reported.
        QCOMPARE(run.status, status);
        QVERIFY2(QString::fromUtf8(run.out).startsWith(out_starts), run.out.left(400).constData());
        // Every text starts with an empty one, so the check above proves nothing for such a row;
        // here the output must really be empty.
        if (out_starts.isEmpty())
            QCOMPARE(run.out, QByteArray());
    }

    // The version, as command-line tools print it, and the help that names
    // the option.
    void version()
    {
        const Run run = tool({QStringLiteral("--version")}, {});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("kavenor-tool " KAVENOR_VERSION "\n"));
        QCOMPARE(run.err, QByteArray());
        const Run help = tool({QStringLiteral("--help")}, {});
        QCOMPARE(help.status, 0);
        // The line break and two spaces tie the match to an entry at the start of a help line, not
        // to a mention within a sentence.
        QVERIFY2(help.out.contains("\n  --version "), help.out.constData());
    }

    // review is a program of its own that the tool finds beside itself (or
    // in the installed libexec folder); without it the tool says so.
    void review_without_its_program()
    {
        // A folder holding nothing but the copied tool, so that no review program lies beside it.
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("alone"))));
        const QString alone = dir_.filePath(QStringLiteral("alone/kavenor-tool"));
        QVERIFY(QFile::copy(QStringLiteral(KAVENOR_TOOL_PATH), alone));
        Run run;
        // Calls run_program directly because tool() is tied to the built program's path. Nothing
        // expands "{dir}" here, so the paths are written out in full.
        run.status = run_program(alone,
            {QStringLiteral("review"), dir_.filePath(QStringLiteral("d.json")),
                QStringLiteral("--out"), dir_.filePath(QStringLiteral("sheet.pdf"))},
            {}, &run.out, &run.err);
        // The arguments are valid, so this is a failed run with status 1, not a usage error with
        // status 2.
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.startsWith("kavenor-tool review: не знайдено програми kavenor-review ("),
            run.err.constData());
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("sheet.pdf"))));
    }

    // With no known command the message has no command name after "kavenor-tool", and a blank line
    // follows it, so this case does not fit the three-line form that usage_errors checks.
    void unknown_command()
    {
        const Run run = tool({QStringLiteral("bild"), QStringLiteral("a.json")}, {});
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(QString::fromUtf8(run.err).startsWith(
                     QStringLiteral("kavenor-tool: невідома команда «bild»\n\n")),
            run.err.constData());
    }
};

// The guiless main sets up a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestToolOptions)
#include "test_tool_options.moc"
