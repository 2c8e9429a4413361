// kavenor-tool check run as the user runs it: text lines, JSON, exit status.
#include "draft/draft_file.h"
#include "generate/draft_fixtures.h"
#include "generate/protocol_skeleton.h"
#include "support/test_support.h"
#include "text/json.h"

#include <QTest>

#include <functional>

using namespace kavenor;
using namespace kavenor::test;

namespace {

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Input goes to standard input, where the tool reads the draft when its argument is "-"; calls
// that name a file leave it empty.
Run tool(const QStringList &args, const QByteArray &input = {})
{
    Run run;
    run.status = run_program(QStringLiteral(KAVENOR_TOOL_PATH), args, input, &run.out, &run.err);
    return run;
}

// The folder is fixed when the tests are built, so the path does not depend on the working folder.
QString draft_path(const char *name)
{
    return QStringLiteral(KAVENOR_TESTS_DIR "/tool/drafts/") + QLatin1String(name);
}

// The worked regimen with its skeleton, as a draft file.
QByteArray clean_draft_json(const std::function<void(RegimenDraft &)> &change = {})
{
    RegimenDraft draft = worked_draft();
    draft.proto_text = generate_protocol_skeleton(draft).value();
    // The change comes after the skeleton is generated, so proto_text still describes the table as
    // it was. A test that alters rows gets findings about the mismatch unless it also replaces
    // proto_text.
    if (change)
        change(draft);
    return draft_to_json(draft);
}

} // namespace

class TestToolCheck : public QObject
{
    Q_OBJECT

private slots:
    // The tests that compare whole outputs after one change rest on this: the unchanged draft
    // yields no finding, so whatever appears there comes from the change.
    void clean_draft_says_nothing()
    {
        const Run run = tool({"check", "-"}, clean_draft_json());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err, QByteArray());
    }

    void warnings_alone_pass()
    {
        const Run run
            = tool({"check", "-"}, clean_draft_json([](RegimenDraft &draft) { draft.title = ""; }));
        QCOMPARE(run.status, 0);
        QCOMPARE(QString::fromUtf8(run.out),
            QString("warning title-empty title:1:1: Назву протоколу не вказано: модуль матиме "
                    "назву «test».\n"));
    }

    void an_error_gives_status_3()
    {
        // The comments of the worked example keep "{примітка}" as text.
        const Run run = tool({"check", draft_path("etoposide.json")});
        QCOMPARE(run.status, 3);
        QCOMPARE(QString::fromUtf8(run.out),
            QString("error placeholder-literal comments:2:37: {примітка}: такої назви модуль не "
                    "знає, тож надрукує «{примітка}» як є.\n"));
        QCOMPARE(run.err, QByteArray());
    }

    // Row 1 has an unknown unit and is not named in the protocol, which gives an error and a
    // warning. Row 2 is marked as support and gives none for the same lack. The group asks for a
    // computed volume without a concentration.
    void places_in_text_lines()
    {
        const Run run = tool({"check", "-"}, clean_draft_json([](RegimenDraft &draft) {
            draft.rows.clear();
            draft.days_num = "x";
            // Replaced because the skeleton still names the drugs of the rows just cleared and
            // would add findings of its own.
            draft.proto_text = "protocol_source = []";
            add_row(draft,
                {.name = "А",
                    .key = "a1",
                    .units = "мг/д",
                    .default_dose = "1",
                    .days = "1",
                    .support = ""});
            add_row(draft,
                {.name = "Б",
                    .key = "b1",
                    .units = "мг",
                    .default_dose = "1",
                    .days = "1",
                    .support = "yes"});
            // The ids are read from the rows just added, so the group has to be set after them.
            draft.combo_groups = {{.items = {draft.rows[0].iid, draft.rows[1].iid},
                .days = "1",
                .solvent = " + розрахувати NaCl",
                .auto_solvent = true}};
        }));
        QCOMPARE(run.status, 3);
        QStringList places;
        // The first colon ends the place, so "error unit-unknown рядок 1: ..." is cut to "error
        // unit-unknown рядок 1". This would not do for text boxes, whose places hold colons
        // themselves, as in title:1:1. The order of the lines is compared too: cycle, rows, then
        // groups.
        for (const QString &line : QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts))
            places.append(line.section(u':', 0, 0));
        QCOMPARE(places,
            QStringList({"error cycle-invalid cycle", "error unit-unknown рядок 1",
                "warning drug-not-in-protocol рядок 1", "error solvent-no-conc група 1"}));
    }

    void table_as_a_whole_has_no_place()
    {
        const Run run = tool(
            {"check", "-"}, clean_draft_json([](RegimenDraft &draft) { draft.rows.clear(); }));
        QCOMPARE(run.status, 3);
        // Without a place the colon follows the code directly. Only the start is compared, since
        // the protocol still names the removed drugs and may bring further findings.
        QVERIFY2(run.out.startsWith("error table-empty: Таблиця препаратів порожня"),
            run.out.constData());
    }

    void json_output()
    {
        const Run run = tool({"check", "--json", "-"}, clean_draft_json([](RegimenDraft &draft) {
            // Three independent changes, one for each finding: a blank title counts as empty, a
            // placeholder lacks its last letter, and day 9 lies beyond the cycle.
            draft.title = " ";
            draft.comments_text = "\n  {etopozyd1_dos}";
            draft.rows[1].drug.days = "1-3, 9";
        }));
        QCOMPARE(run.status, 3);
        const Json root = Json::parse(run.out.constBegin(), run.out.constEnd());
        QCOMPARE(root.size(), std::size_t(1));
        const Json &findings = root.at("findings");
        QCOMPARE(findings.size(), std::size_t(3));
        // Compared as a list, so the order of the members counts and not just their presence. Json
        // therefore has to keep the order of insertion; a sorted object would put "box" first.
        // Members that do not apply are null and are not left out.
        const std::vector<std::string> members = {
            "severity", "code", "row", "group", "box", "line", "column", "message", "suggestion"};
        for (const Json &item : findings) {
            std::vector<std::string> keys;
            for (const auto &[key, value] : item.items())
                keys.push_back(key);
            QVERIFY(keys == members);
        }
        QCOMPARE(qstr(findings[0].dump()),
            QString(R"({"severity":"warning","code":"title-empty","row":null,"group":null,)"
                    R"("box":"title","line":1,"column":1,"message":"Назву протоколу не вказано: )"
                    R"(модуль матиме назву «test».","suggestion":"Вкажіть назву протоколу."})"));
        QCOMPARE(qstr(findings[1]["code"].get<std::string>()), QString("days-beyond"));
        // rows[1] in the draft is row 2 here: the rows in findings count from 1.
        QCOMPARE(findings[1]["row"].get<int>(), 2);
        QVERIFY(findings[1]["box"].is_null() && findings[1]["line"].is_null());
        QCOMPARE(qstr(findings[2]["code"].get<std::string>()), QString("placeholder-literal"));
        QCOMPARE(qstr(findings[2]["severity"].get<std::string>()), QString("error"));
        QCOMPARE(qstr(findings[2]["box"].get<std::string>()), QString("comments"));
        QCOMPARE(findings[2]["line"].get<int>(), 2);
        QCOMPARE(findings[2]["column"].get<int>(), 3);
        QCOMPARE(qstr(findings[2]["suggestion"].get<std::string>()),
            QString("Можливо, {etopozyd1_dose}?"));
        QVERIFY(findings[2]["row"].is_null() && findings[2]["group"].is_null());

        // The option is also taken after the draft. No findings still give an object with an empty
        // list, whereas the text form prints nothing at all.
        const Run clean = tool({"check", "-", "--json"}, clean_draft_json());
        QCOMPARE(clean.status, 0);
        QVERIFY(Json::parse(clean.out.constBegin(), clean.out.constEnd())
            == Json::parse(R"({"findings": []})"));
    }

    // Keys the other commands refuse are findings here.
    void keys_are_findings()
    {
        // Rows 1 and 2 share the key "a1", and the third key starts with a digit. build stops at
        // such a draft with status 1, while check reads it and reports both faults with status 3.
        const QByteArray draft = R"({"kavenor_draft": 1, "title": "Т", "days_num": "1",
            "rows": [{"name": "А", "key": "a1", "default": "1", "days": "1"},
                     {"name": "Б", "key": "a1", "default": "1", "days": "1"},
                     {"name": "5-ФУ", "key": "5fu", "default": "1", "days": "1"}],
            "proto_text": "protocol_source = [[str(f'{a1_dose} {5fu_dose}')]]"})";
        QCOMPARE(tool({"build", "-"}, draft).status, 1);
        const Run run = tool({"check", "-"}, draft);
        QCOMPARE(run.status, 3);
        QVERIFY2(run.out.startsWith("error key-duplicate рядок 2: Ключ «a1» препарату «Б» уже має "
                                    "рядок 1 («А»)"),
            run.out.constData());
        QVERIFY2(run.out.contains("\nerror key-invalid рядок 3: Ключ «5fu»"), run.out.constData());
    }

    void unreadable_drafts_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QStringList {"check", "/nonexistent/d.json"}
                                      << QByteArray() << "Не вдалося прочитати /nonexistent/d.json";
        // The input is one character long, so the text breaks off at position 2, just past its
        // end.
        QTest::newRow("not JSON")
            << QStringList {"check", "-"} << QByteArray("{")
            << "стандартний ввід: Вміст файлу не є коректним JSON. Рядок 1, позиція 2: текст "
               "обривається; очікувалося: текст у лапках.";
        // Even with --json a draft that cannot be read is reported as plain text on standard
        // error, and standard output stays empty.
        QTest::newRow("another version")
            << QStringList {"check", "-", "--json"} << QByteArray(R"({"kavenor_draft": 2})")
            << "стандартний ввід: Чернетку створено новішою версією Kavenor";
    }

    void unreadable_drafts()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        const Run run = tool(args, input);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        // Compared by its start, because the reader's explanation or the system's reason may
        // follow.
        QVERIFY2(
            run.err.startsWith("kavenor-tool check: " + message.toUtf8()), run.err.constData());
    }

    void wrong_arguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no draft") << QStringList {"check"};
        QTest::newRow("two drafts") << QStringList {"check", "a.json", "b.json"};
        QTest::newRow("unknown option") << QStringList {"check", "a.json", "--fix"};
    }

    // Status 2 marks wrong arguments, 1 a draft that cannot be read. The files named in these rows
    // are never created, so 2 also shows that the arguments are judged before any file is opened.
    void wrong_arguments()
    {
        QFETCH(QStringList, args);
        const Run run = tool(args);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
    }

    void help()
    {
        const Run run = tool({"check", "--help"});
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.contains("SEVERITY CODE PLACE: message"));
    }
};

QTEST_GUILESS_MAIN(TestToolCheck)
#include "test_tool_check.moc"
