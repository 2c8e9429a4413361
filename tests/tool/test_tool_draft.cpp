// kavenor-tool build, skeleton and dosing run end to end on draft files.
#include "support/test_support.h"
#include "text/json.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenor::test;
using kavenor::Json;
using kavenor::qstr;
using kavenor::ustr;

namespace {

// The status starts at -1, so a Run that was never filled matches none of the exit codes expected
// below.
struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool once and waits for both streams. Input is what the tool reads when "-" stands for
// the draft.
Run tool(const QStringList &args, const QByteArray &input = {})
{
    Run run;
    run.status = run_program(QStringLiteral(KAVENOR_TOOL_PATH), args, input, &run.out, &run.err);
    return run;
}

QString draft_path(const char *name)
{
    return QStringLiteral(KAVENOR_TESTS_DIR "/tool/drafts/") + QLatin1String(name);
}

// Drops the first line, which the golden file does not hold; the test checks just how that line
// begins. For text without a line break indexOf() gives -1, and the text comes back whole.
QByteArray after_line1(const QByteArray &module)
{
    return module.mid(module.indexOf('\n') + 1);
}

} // namespace

class TestToolDraft : public QObject
{
    Q_OBJECT

private slots:
    void build_worked_example()
    {
        const Run run = tool({"build", draft_path("etoposide.json")});
        QCOMPARE(run.status, 0);
        QVERIFY(run.err.isEmpty());
        QVERIFY(run.out.startsWith("#  "));
        QVERIFY(matches_golden("generate/golden/module_worked.py", after_line1(run.out)));
    }

    // The module is written a piece at a time: a character beyond the BMP (a
    // pair of surrogates) on the edge of a piece comes out whole, whether the
    // text starts at an odd or an even place.
    void long_texts_beyond_the_bmp()
    {
        const QString smile = QStringLiteral("😀");
        // The character takes two UTF-16 units. With an empty lead the pairs start at even places
        // of the text, with "a" at odd ones, so an edge at a given place splits a pair in one of
        // the two runs.
        for (const QString &lead : {QString(), QStringLiteral("a")}) {
            const QString comments = lead + smile.repeated(30000);
            const Json draft
                = {{"kavenor_draft", 1}, {"title", "T"}, {"comments_text", ustr(comments)}};
            const Run run = tool({"build", "-"}, QByteArray::fromStdString(draft.dump()));
            QCOMPARE(run.status, 0);
            const QString out = QString::fromUtf8(run.out);
            QVERIFY(out.contains(comments));
            // A half pair cannot be encoded in UTF-8 and would come out as the replacement
            // character.
            QVERIFY(!out.contains(QChar::ReplacementCharacter));
        }
    }

    void skeleton_worked_example()
    {
        const Run run = tool({"skeleton", draft_path("etoposide.json")});
        QCOMPARE(run.status, 0);
        QVERIFY(run.err.isEmpty());
        QVERIFY(matches_golden("generate/golden/skeleton_worked.txt", run.out));
    }

    void dosing_worked_example()
    {
        const Run run = tool({"dosing", draft_path("etoposide.json")});
        QCOMPARE(run.status, 0);
        QCOMPARE(QString::fromUtf8(run.out),
            QString("- Дексаметазон: 8 мг в/в 1р/д д1\n- Етопозид: 100 мг/кв.м. в/в 1р/д "
                    "д1-3\n"));
    }

    void skeleton_of_a_combined_infusion_from_standard_input()
    {
        QFile file(draft_path("combo.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Run run = tool({"skeleton", "-"}, file.readAll());
        QCOMPARE(run.status, 0);
        // Cuts the output from the day 1 item to its end, because the golden file holds that block
        // and not the whole skeleton. If the item were not found, mid() would return the whole
        // text and the comparison would fail.
        const QByteArray day1 = run.out.mid(run.out.indexOf("        [str(f\"День 1."));
        QVERIFY(matches_golden("generate/golden/skeleton_combo_day1_block.txt",
            day1.chopped(1))); // without the closing "]"
    }

    void build_fills_missing_keys()
    {
        const Run run = tool({"build", draft_path("combo.json")});
        QCOMPARE(run.status, 0);
        // The support-only row got its key but no input field; the empty
        // protocol text gives the empty protocol.
        QVERIFY(!run.out.contains("ondansetron1"));
        QVERIFY(run.out.contains("    protocol_source = [[str('\\n')]]\n"));
        QVERIFY(run.out.contains("    text_widget_text = ''\n    items = []\n"));
    }

    void overlapping_groups_are_kept_with_a_warning()
    {
        // Items are row indexes from 0, so row 1, drug B, belongs to both groups. The rows have no
        // keys; the names a1, b1 and c1 looked for below are made from the drug names.
        const QByteArray draft = R"({"kavenor_draft": 1, "days_num": "1",
            "rows": [{"name": "A", "route": "в/в", "days": "1"},
                     {"name": "B", "route": "в/в", "days": "1"},
                     {"name": "C", "route": "в/в", "days": "1"}],
            "combo_groups": [{"items": [0, 1], "route": "в/в", "days": "1"},
                             {"items": [1, 2], "route": "в/в", "days": "1"}]})";
        const Run run = tool({"skeleton", "-"}, draft);
        QCOMPARE(run.status, 0);
        // The warning goes to standard error and leaves the status at 0, so the skeleton on
        // standard output can still be used.
        QCOMPARE(QString::fromUtf8(run.err),
            QString("kavenor-tool skeleton: Попередження: У чернетці є препарати, що входять до "
                    "кількох комбінованих введень.\n"));
        // Both groups are used as stored.
        QVERIFY(run.out.contains("A {a1_dose} мг + B {b1_dose} мг"));
        QVERIFY(run.out.contains("B {b1_dose} мг + C {c1_dose} мг"));
        // Without overlap nothing is said.
        QByteArray single = draft;
        // The second group now holds rows 2 and 7. It shares none with the first, and index 7,
        // which a table of three rows does not have, brings no message either. The change is made
        // on a copy, so the first draft stays as it was.
        single.replace(R"({"items": [1, 2])", R"({"items": [2, 7])");
        const Run apart = tool({"build", "-"}, single);
        QCOMPARE(apart.status, 0);
        QVERIFY(apart.err.isEmpty());
    }

    void unusable_cycle_length()
    {
        const Run run = tool({"skeleton", "-"}, R"({"kavenor_draft": 1, "days_num": "0"})");
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        // The message names no source, unlike that of a draft that cannot be read: this one was
        // read, and the skeleton generator refused it.
        QCOMPARE(QString::fromUtf8(run.err),
            QString("kavenor-tool skeleton: daysNum має бути цілим додатнім числом.\n"));
        // The module builder writes such a cycle length as it stands.
        const Run build = tool({"build", "-"}, R"({"kavenor_draft": 1, "days_num": "0"})");
        QCOMPARE(build.status, 0);
        QVERIFY(build.out.contains("    daysNum = 0\n"));
    }

    void refused_drafts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        const QByteArray row = R"({"kavenor_draft": 1, "rows": [{"name": "А", "key": "%1"}, )"
                               R"({"name": "Б", "key": "%2"}]})";
        // Puts two keys into the template. The messages count rows from 0, as the path rows[0]
        // shows, while the findings of the check command count from 1.
        const auto rows = [&](const char *first, const char *second) {
            return QString::fromUtf8(row).arg(first, second).toUtf8();
        };
        QTest::newRow("not an identifier")
            << rows("5fu", "b1")
            << "«rows[0].key»: ключ «5fu» не є ідентифікатором вигляду [A-Za-z_][A-Za-z0-9_]*.";
        QTest::newRow("keyword") << rows("a1", "lambda")
                                 << "«rows[1].key»: ключ «lambda» є ключовим словом Python.";
        QTest::newRow("module name") << rows("daysNum",
            "b1") << "«rows[0].key»: ключ «daysNum» є назвою, яку вживає сам модуль протоколу.";
        QTest::newRow("repeated") << rows("a1", "a1")
                                  << "«rows[1].key»: ключ «a1» повторює ключ rows[0].";
        // The module derives a name from each key by adding endings: a1 yields a1_solvent_vol. A
        // second key of that very name would make one name stand for two values.
        QTest::newRow("suffix clash")
            << rows("a1", "a1_solvent_vol")
            << "«rows[1].key»: ключ «a1_solvent_vol» збігається з назвою _solvent_vol для ключа "
               "rows[0].";
        // Both lines of the reader's message, on one line of standard error.
        QTest::newRow("newer version")
            << QByteArray(R"({"kavenor_draft": 3})")
            << "Чернетку створено новішою версією Kavenor, ця версія не може її відкрити. Версія "
               "чернетки: 3; ця версія Kavenor читає версію 1.";
        QTest::newRow("not a draft") << QByteArray(R"({"rows": []})")
                                     << "Немає поля «kavenor_draft»: це не чернетка Kavenor.";
        QTest::newRow("wrong kind") << QByteArray(R"({"kavenor_draft": 1, "add_day0": 1})")
                                    << "«add_day0» має бути true або false.";
        // The text is 19 characters long, so the missing brace is reported at position 20, one
        // past the end.
        QTest::newRow("invalid JSON")
            << QByteArray("{\"kavenor_draft\": 1")
            << "Вміст файлу не є коректним JSON. Рядок 1, позиція 20: текст обривається; "
               "очікувалося: «}».";
    }

    void refused_drafts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The name is not ASCII on purpose of the comparison below: it has to pass through the
        // argument and come back unchanged in the error line.
        const QString path = dir.filePath("чернетка.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        const Run usage = tool({"--help"});
        QVERIFY(usage.out.contains("  update-protocol ЧЕРНЕТКА [--out ФАЙЛ]\n"));
        const Run update = tool({"update-protocol", "--help"});
        QCOMPARE(update.status, 0);
        QVERIFY(update.out.contains("Код виходу: 0 оновлено"));
        for (const char *command : {"build", "skeleton", "dosing"}) {
            const Run run = tool({command, path});
            QCOMPARE(run.status, 1);
            QVERIFY(run.out.isEmpty());
            const QString err = QString::fromUtf8(run.err);
            // The whole line is compared. This holds the three commands to the same wording and
            // shows that a message of two lines is joined into one.
            QCOMPARE(err, QString("kavenor-tool %1: %2: %3\n").arg(command, path, message));
        }
        // The same draft on standard input gives the same message, with the name of the input in
        // place of the path.
        const Run piped = tool({"build", "-"}, json);
        QCOMPARE(piped.status, 1);
        QCOMPARE(QString::fromUtf8(piped.err),
            QString("kavenor-tool build: стандартний ввід: %1\n").arg(message));
    }

    // Files a hostile user or a broken disk could hand over: each is refused
    // with one short line and exit status 1, as a file and on standard input.
    void hostile_files_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("size"); // > 0: a file of that many zero bytes instead
        QTest::addColumn<QString>("message");
        // 1e400 is above the largest double, about 1.8e308. The draft is refused although the
        // number stands in a member it has no use for, since the text is judged as a whole.
        // Position 37 is the first digit of the number.
        QTest::newRow("overflow in an ignored member")
            << QByteArray(R"({"kavenor_draft": 1, "notes": {"x": 1e400}})") << qint64(0)
            << "Вміст файлу не є коректним JSON. Рядок 1, позиція 37: число «1e400» завелике, щоб "
               "його прочитати.";
        QTest::newRow("negative overflow in a row")
            << QByteArray(R"({"kavenor_draft": 1, "rows": [{"name": "А", "n": -1e400}]})")
            << qint64(0) << "число «-1e400» завелике";
        // A reader that called itself for each level could run out of stack here; the limit of 256
        // levels ends the reading long before.
        QTest::newRow("nested 100000 levels")
            << QByteArray(
                   "{\"kavenor_draft\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}")
            << qint64(0) << "Вміст файлу не є коректним JSON. Вкладеність глибша за 256 рівнів.";
        QTest::newRow("wrong kind") << QByteArray(R"({"kavenor_draft": 1, "rows": [{"name": 5}]})")
                                    << qint64(0) << "«rows[0].name» має бути текстом.";
        // The text before the value takes 31 characters and the value 10000000, so the raw line
        // break is at position 10000032.
        QTest::newRow("10 MB value with a raw line break") << QByteArray(
            "{\"kavenor_draft\": 1, \"title\": \"" + QByteArray(10'000'000, 'x') + "\n\"}")
                                                           << qint64(0)
                                                           << "Вміст файлу не є коректним JSON. "
                                                              "Рядок 1, позиція 10000032: керівний "
                                                              "знак";
        // One byte above the limit: 64 * 1024 * 1024 + 1 = 67108865.
        QTest::newRow("over 64 MiB")
            << QByteArray() << qint64(64 * 1024 * 1024 + 1) << "Файл завеликий (понад 64 МБ)";
    }

    void hostile_files()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, size);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("hostile.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A short write would leave another text than the row describes, and the refusal might
        // then have another cause.
        QCOMPARE(file.write(content), content.size());
        if (size > 0)
            QVERIFY(file.resize(size)); // sparse: no 64 MB written
        file.close();

        const Run from_file = tool({"build", path});
        QCOMPARE(from_file.status, 1);
        QVERIFY(from_file.out.isEmpty());
        QVERIFY2(QString::fromUtf8(from_file.err).contains(message),
            from_file.err.left(400).constData());
        // The message has to stay short whatever the file holds, so a value of 10 MB must not be
        // quoted in it. One line break means one line. The test cuts its own failure output for
        // the same reason.
        QVERIFY2(from_file.err.size() < 600 && from_file.err.count('\n') == 1,
            from_file.err.left(600).constData());

        // The oversized case is sent as blanks here and as zero bytes in the file. Blanks are
        // allowed in JSON, so the refusal has to come from the size and not from the first
        // character.
        const Run piped = tool({"skeleton", "-"}, size > 0 ? QByteArray(size, ' ') : content);
        QCOMPARE(piped.status, 1);
        QVERIFY(piped.out.isEmpty());
        QVERIFY2(QString::fromUtf8(piped.err).contains(message), piped.err.left(400).constData());
        QVERIFY(piped.err.size() < 600);
    }

    // Devices without end are refused once 64 MiB have come, not read until
    // memory runs out.
    void endless_input()
    {
        // Such devices report no useful size, so the limit has to be kept while reading. Random
        // bytes are no valid JSON either, yet the size is what gets reported: it is judged before
        // the content.
        for (const char *device : {"/dev/zero", "/dev/urandom"}) {
            const Run run = tool({"build", device});
            QCOMPARE(run.status, 1);
            QCOMPARE(QString::fromUtf8(run.err),
                QStringLiteral("kavenor-tool build: Файл завеликий (понад 64 МБ)\n"));
        }
    }

    void unreadable_file()
    {
        QTemporaryDir dir;
        const Run missing = tool({"build", dir.filePath("nothing.json")});
        QCOMPARE(missing.status, 1);
        // The system's own reason follows the path and may differ from one machine to another, so
        // the comparison stops at the colon.
        QVERIFY2(QString::fromUtf8(missing.err)
                     .startsWith("kavenor-tool build: Не вдалося прочитати "
                         + dir.filePath("nothing.json") + ": "),
            missing.err.constData());
        const Run folder = tool({"dosing", dir.path()});
        QCOMPARE(folder.status, 1);
        QVERIFY(folder.out.isEmpty());
    }

    void usage_errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no draft") << QStringList {"build"};
        QTest::newRow("two drafts") << QStringList {"skeleton", "a.json", "b.json"};
        QTest::newRow("unknown option") << QStringList {"dosing", "--stub", "x", "a.json"};
    }

    void usage_errors()
    {
        QFETCH(QStringList, args);
        const Run run = tool(args);
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        // The usage line of the command itself is expected, and the break before it shows that
        // another line, the complaint, comes first.
        QVERIFY(run.err.contains("\nВикористання: kavenor-tool " + args.front().toUtf8() + " "));
    }

    void help()
    {
        for (const char *command : {"build", "skeleton", "dosing"}) {
            const Run run = tool({command, "--help"});
            QCOMPARE(run.status, 0);
            QVERIFY(run.err.isEmpty());
            // Help that was asked for goes to standard output with status 0; after wrong arguments
            // the usage goes to standard error with status 2.
            QVERIFY(run.out.startsWith(
                "Використання: kavenor-tool " + QByteArray(command) + " ЧЕРНЕТКА\n"));
            QVERIFY(run.out.contains("\"kavenor_draft\": 1"));
            QVERIFY(run.out.contains("Приклад:\n  kavenor-tool build regimen.json"));
        }
    }

    // update-protocol: an empty box gets the skeleton, which the draft then
    // remembers; after a change of the table the box follows it and keeps
    // the doctor's line; a line both changed is kept and marked (status 3).
    void update_protocol()
    {
        QFile source(draft_path("etoposide.json"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const Run first = tool({"update-protocol", "-"}, source.readAll());
        QCOMPARE(first.status, 0);
        QVERIFY(first.err.isEmpty());
        Json draft = Json::parse(first.out.toStdString());
        const QByteArray skeleton = read_test_file("generate/golden/skeleton_worked.txt");
        QCOMPARE(QByteArray::fromStdString(draft["proto_text"].get<std::string>()), skeleton);
        // Right after the first update both texts are the same. Later the difference between them
        // shows what was edited by hand, so proto_generated must be left alone when a test edits
        // proto_text.
        QCOMPARE(QByteArray::fromStdString(draft["proto_generated"].get<std::string>()), skeleton);

        // The doctor adds a line to day 3; etoposide now runs on days 1-2.
        const QString mine = QStringLiteral("         str(\" 2. Контроль аналізу крові\\n\"),\n");
        const QString day3 = QStringLiteral(
            "         str(f\" 1. Етопозид {etopozyd1_dose} мг + {etopozyd1_solvent_vol} мл 0.9% "
            "розчину натрію хлориду в/в 1р/д\\n\"),\n         str(\"\\n\")],\n]");
        QString box = qstr(draft["proto_text"].get<std::string>());
        QVERIFY(box.endsWith(day3));
        // Puts the new line before the closing str("\n") of day 3. The place is found within day3
        // and added to where day3 starts in the box: for a box of 1000 characters, day3 of 200 and
        // the closing line at 160, it is 960. A search of the whole box from the front could stop
        // at an earlier day.
        box.insert(
            box.size() - day3.size() + day3.indexOf(QStringLiteral("         str(\"\\n\")]")),
            mine);
        draft["proto_text"] = ustr(box);
        // rows[1] is etoposide. The box still lists it on day 3, which is what the check below
        // reports before the update.
        draft["rows"][1]["days"] = "1-2";
        QTemporaryDir dir;
        const QString path = dir.filePath("regimen.kavenor.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(draft.dump(2)));
        file.close();
        QCOMPARE(tool({"check", path}).out.contains("protocol-days-differ"), true);

        // Input and output are the same file, so the draft is replaced in place and nothing goes
        // to standard output.
        const Run update = tool({"update-protocol", path, "--out", path});
        QCOMPARE(update.status, 0);
        QVERIFY(update.out.isEmpty());
        QVERIFY(update.err.isEmpty());
        const Run check = tool({"check", path});
        // No finding whose code begins with "protocol-" may remain: after the update the box
        // agrees with the table.
        QVERIFY2(!check.out.contains("protocol-"), check.out.constData());
        QVERIFY(file.open(QIODevice::ReadOnly));
        draft = Json::parse(file.readAll().toStdString());
        file.close();
        const QString updated = qstr(draft["proto_text"].get<std::string>());
        // Day 3 keeps its heading, the doctor's line and the closing line; the line for etoposide
        // is gone. The doctor's line still begins with "2." although no numbered line precedes it
        // now: kept lines are not renumbered.
        QVERIFY(updated.endsWith(QStringLiteral("        [str(f\"День 3. ({d[3]})\\n\"),\n") + mine
            + QStringLiteral("         str(\"\\n\")],\n]")));

        // The doctor rewrites etoposide's line of day 1; the table changes its unit.
        box = qstr(draft["proto_text"].get<std::string>());
        box.replace(QStringLiteral(" 2. Етопозид {etopozyd1_dose} мг + {etopozyd1_solvent_vol} мл "
                                   "0.9% розчину натрію хлориду в/в 1р/д"),
            QStringLiteral(" 2. Етопозид {etopozyd1_dose} мг + {etopozyd1_solvent_vol} мл 0.9% "
                           "розчину натрію хлориду в/в 1р/д, 1 год"));
        draft["proto_text"] = ustr(box);
        // The table would now change the same line that was edited by hand above. Neither version
        // can replace the other without losing something, which makes this a conflict.
        draft["rows"][1]["units"] = "мкг/кв.м.";
        const Run conflict
            = tool({"update-protocol", "-"}, QByteArray::fromStdString(draft.dump()));
        // Status 3 does not mean that the work was refused: the updated draft is still written to
        // standard output and parsed below.
        QCOMPARE(conflict.status, 3);
        QVERIFY2(conflict.err.contains("kavenor-tool update-protocol: День 1. ({d[1]}) рядок "
                                       "залишено як є й позначено для перегляду: «2. Етопозид"),
            conflict.err.constData());
        const Json marked = Json::parse(conflict.out.toStdString());
        QCOMPARE(marked["proto_review"].size(), std::size_t(1));
        // The mark holds the line as the doctor wrote it, with the added "1 год", and not the one
        // the table would give.
        QVERIFY(qstr(marked["proto_review"][0]["line"].get<std::string>())
                    .endsWith(QStringLiteral("1 год\n")));
    }

    void update_protocol_refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");

        // The call stands where a placeholder name belongs. Position 27 is the brace that opens
        // it: 26 characters of the first line come before it.
        QTest::newRow("code in the box")
            << QStringList {"update-protocol", "-"}
            << QByteArray(R"({"kavenor_draft": 1, "days_num": "3",
                   "proto_text": "protocol_source = [[str(f'{print(1)}')]]"})")
            << 1 << "Поле протоколу не прочитати (рядок 1, позиція 27)";
        QTest::newRow("no cycle") << QStringList {"update-protocol", "-"}
                                  << QByteArray(R"({"kavenor_draft": 1, "days_num": "x"})") << 1
                                  << "daysNum має бути цілим додатнім числом.";
        // The draft itself is acceptable here, so the refusal comes from the output path, which
        // names an existing folder.
        QTest::newRow("a folder as output")
            << QStringList {"update-protocol", "-", "--out", QDir::tempPath()}
            << QByteArray(R"({"kavenor_draft": 1})") << 1 << "тека";
        QTest::newRow("no draft")
            << QStringList {"update-protocol"} << QByteArray() << 2
            << "Використання: kavenor-tool update-protocol ЧЕРНЕТКА [--out ФАЙЛ]";
    }

    void update_protocol_refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QString, said);
        const Run run = tool(args, input);
        QCOMPARE(run.status, status);
        // A refusal writes no draft at all, unlike a conflict, which still gives one together with
        // its message.
        QVERIFY(run.out.isEmpty());
        QVERIFY2(QString::fromUtf8(run.err).contains(said), run.err.constData());
    }

    void a_file_named_like_an_option()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("-x.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"kavenor_draft": 1})");
        file.close();
        Run run;
        // "--" ends the options. Status 1 says that a file could not be read; were "-x.json" taken
        // for an option, the status would be 2.
        run.status = run_program(
            QStringLiteral(KAVENOR_TOOL_PATH), {"dosing", "--", "-x.json"}, {}, &run.out, &run.err);
        // Relative to the test's working folder the file is not found, but
        // it is taken as a file, not as an option.
        QCOMPARE(run.status, 1);
        // The full path reaches the file just written. Its draft has no rows, so the dosing text
        // is empty and the status 0.
        const Run absolute = tool({"dosing", "--", file.fileName()});
        QCOMPARE(absolute.status, 0);
        QVERIFY(absolute.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestToolDraft)
#include "test_tool_draft.moc"
