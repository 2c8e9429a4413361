// Draft files: reading with defaults and keys, the refusals, and writing
// back what was read.
#include "draft/draft_file.h"
#include "draft/draft_recovery.h"
#include "settings/settings_store.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <iterator>

using namespace kavenor;

namespace {

// Flattens the reader's result for the tests: a refusal becomes an empty optional, and its message
// goes to *error when the caller passed one. A successful read leaves *error as it was, so one
// QString can serve several reads in a test. The newer_version flag is lost on this way; tests
// that need it call read_draft_json themselves.
std::optional<RegimenDraft> read(const QByteArray &json, QString *error = nullptr)
{
    Result<RegimenDraft, DraftRefusal> draft = read_draft_json(json);
    if (!draft) {
        if (error)
            *error = draft.error().message;
        return std::nullopt;
    }
    // The local result is not used again, so the draft is moved out of it instead of copied.
    return std::move(draft).value();
}

// A draft file holding only the given rows (JSON texts of row objects).
QByteArray with_rows(const QByteArray &rows)
{
    // The rows are pasted in as they stand, so a caller giving several writes the commas between
    // them, and an empty text gives an empty array. The version member is already valid, which
    // lets a test reach the checks made on the rows.
    return R"({"kavenor_draft": 1, "rows": [)" + rows + "]}";
}

} // namespace

// Qt Test runs the private slots in the order they stand here. A slot whose name ends in _data
// fills the table for the slot of the same name without that ending, so the two must be renamed
// together; a test left outside the private slots is not run at all.
class TestDraftFile : public QObject
{
    Q_OBJECT

private slots:
    // Only the version is required. Each other member may be left out and then reads as an empty
    // text, false or an empty list. The member "unknown" holds a number, an object and a null, to
    // show that a name the reader does not know is passed over whatever its value is.
    void missing_members_are_empty()
    {
        QString error;
        const std::optional<RegimenDraft> draft
            = read(R"({"kavenor_draft": 1, "unknown": [1, {"x": null}]})", &error);
        QVERIFY2(draft, qPrintable(error));
        QCOMPARE(draft->title, QString());
        QCOMPARE(draft->days_num, QString());
        QVERIFY(!draft->add_day0);
        QVERIFY(draft->rows.empty() && draft->combo_groups.empty());
        QVERIFY(draft->std_text.isEmpty() && draft->proto_text.isEmpty()
            && draft->comments_text.isEmpty() && draft->info_text.isEmpty()
            && draft->info_items.isEmpty());
    }

    void members_are_read()
    {
        // The texts all differ, so a member read into the wrong field fails a comparison. The
        // blanks in " 21 " and " + 1 мл" have to survive, since reading does not trim. The number
        // under "extra" would be refused in a known row member, but an unknown one is passed over
        // in rows too.
        const std::optional<RegimenDraft> draft = read(R"({
            "kavenor_draft": 1, "title": "Т", "days_num": " 21 ", "add_day0": true,
            "rows": [{"name": "Етопозид", "key": "etopozyd1", "units": "мг", "default": "100",
                      "route": "в/в", "days": "1-3", "freq": "1р/д", "solvent": " + 1 мл",
                      "comment": "к", "support": "fix", "round": "10", "c_init": "20",
                      "c_final": "0.4", "extra": 5}],
            "std_text": "a", "proto_text": "b", "comments_text": "c\nd", "info_text": "e",
            "info_items": "f|g"})");
        QVERIFY(draft);
        QCOMPARE(draft->title, QString("Т"));
        QCOMPARE(draft->days_num, QString(" 21 "));
        QVERIFY(draft->add_day0);
        QCOMPARE(draft->rows.size(), std::size_t(1));
        // The values stand in the order of the table's columns. Because the array has ColumnCount
        // elements, a column added later leaves an empty text at the end here until its value is
        // given.
        const std::array<QString, ColumnCount> values = {"Етопозид", "etopozyd1", "мг", "100",
            "в/в", "1-3", "1р/д", " + 1 мл", "к", "fix", "10", "20", "0.4"};
        QCOMPARE(table_cells(draft->rows[0]), values);
        QCOMPARE(draft->std_text, QString("a"));
        QCOMPARE(draft->proto_text, QString("b"));
        QCOMPARE(draft->comments_text, QString("c\nd"));
        QCOMPARE(draft->info_text, QString("e"));
        QCOMPARE(draft->info_items, QString("f|g"));
    }

    void empty_keys_are_made_in_row_order()
    {
        // Keys given in the file are reserved before any is made, even when they stand in a later
        // row. So the first row finds tsysplatyn1 and tsysplatyn3 taken and gets tsysplatyn2, the
        // third row gets tsysplatyn4 and the last tsysplatyn5. A key left out and an empty one
        // count the same, and the number runs separately for each name, which is why
        // folinova_kyslota starts at 1.
        const std::optional<RegimenDraft> draft = read(with_rows(R"(
            {"name": "Цисплатин"}, {"name": "Х", "key": "tsysplatyn1"},
            {"name": "Цисплатин", "key": ""}, {"name": "Фолінова кислота"},
            {"name": "Х", "key": "tsysplatyn3"}, {"name": "Цисплатин"})"));
        QVERIFY(draft);
        QStringList keys;
        for (const TableRow &row : draft->rows)
            keys << row.key;
        QCOMPARE(keys,
            QStringList({"tsysplatyn2", "tsysplatyn1", "tsysplatyn4", "folinova_kyslota1",
                "tsysplatyn3", "tsysplatyn5"}));
    }

    void group_members_by_position()
    {
        // The file names group members by the zero-based position of the row, while the draft in
        // memory holds row ids. With two rows only positions 0 and 1 exist: 2 is just past the
        // end, -1 is negative, and 18446744073709551615 does not fit a signed 64-bit number. None
        // of these is a refusal, and each keeps its place in the list.
        const std::optional<RegimenDraft> draft = read(R"({"kavenor_draft": 1,
            "rows": [{"name": "А"}, {"name": "Б"}],
            "combo_groups": [{"items": [1, 0, 2, -1, 18446744073709551615], "route": "в/в",
                              "days": "1", "freq": "1р/д", "solvent": " + розрахувати",
                              "auto_solvent": true, "auto_solvent_base": "b1"},
                             {}]})");
        QVERIFY(draft);
        QCOMPARE(draft->combo_groups.size(), std::size_t(2));
        const ComboGroup &group = draft->combo_groups[0];
        QCOMPARE(group.items.size(), std::size_t(5));
        // The order of the file is kept, not the order of the rows: position 1 comes first and so
        // gives the second row's id.
        QCOMPARE(group.items[0], draft->rows[1].iid);
        QCOMPARE(group.items[1], draft->rows[0].iid);
        // Positions outside the rows name no row, now or later, and differ.
        RegimenDraft later = *draft;
        // The new row takes position 2, the very one the file named before it existed. An id
        // handed out for a missing position must therefore be one that no later row can receive,
        // or the group would silently gain a drug. The row is added to a copy, so the draft read
        // stays as it was for the checks below.
        later.add_drug(DrugRow {.name = "В"});
        for (std::size_t i = 2; i < 5; ++i)
            QCOMPARE(later.find_row(group.items[i]), nullptr);
        // The ids for missing positions differ from one another, so two lost members do not look
        // like the same row given twice.
        QVERIFY(group.items[2] != group.items[3] && group.items[3] != group.items[4]);
        QCOMPARE(group.route, QString("в/в"));
        QCOMPARE(group.solvent, QString(" + розрахувати"));
        QVERIFY(group.auto_solvent);
        QCOMPARE(group.auto_solvent_base, std::optional<QString>("b1"));
        // An empty object is a valid group and equals a default one; it is neither dropped nor
        // refused.
        QCOMPARE(draft->combo_groups[1], ComboGroup());
    }

    void written_draft_reads_back()
    {
        // The draft gathers what is awkward to write: quotes, a backslash, line breaks, a group
        // member whose row is gone and a group with no members.
        RegimenDraft draft;
        draft.title = "Схема \"x\"";
        draft.days_num = "21";
        draft.add_day0 = true;
        const RowId a = draft.add_drug(DrugRow {.name = "Етопозид", .units = "мг"}).iid;
        const RowId b = draft.add_drug(DrugRow {.name = "Б\n\\", .support_only = true}).iid;
        const RowId gone = draft.add_drug(DrugRow {.name = "В"}).iid;
        // Removing the row does not touch the group made next, which is given the stale id on
        // purpose.
        draft.remove_row(gone);
        draft.combo_groups.push_back({.items = {b, gone, a},
            .route = "в/в",
            .solvent = " + розрахувати",
            .auto_solvent = true,
            .auto_solvent_base = "etopozyd1"});
        draft.combo_groups.push_back({.items = {}});
        draft.comments_text = "{d[1]}\r\n'''";
        draft.info_items = "a|b";

        const QByteArray json = draft_to_json(draft);
        QVERIFY(json.endsWith("}\n"));
        QVERIFY(json.contains("\"Етопозид\"")); // UTF-8, not escaped
        // The ids b, gone and a are written as the positions 1, -1 and 0: b is the second row, a
        // the first, and an id without a row becomes -1. The exact blanks pin the layout too, two
        // for each level of nesting.
        QVERIFY(json.contains("\"items\": [\n        1,\n        -1,\n        0\n      ]"));
        QString error;
        const std::optional<RegimenDraft> back = read(json, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->title, draft.title);
        QCOMPARE(back->rows.size(), draft.rows.size());
        for (std::size_t i = 0; i < draft.rows.size(); ++i)
            QCOMPARE(table_cells(back->rows[i]), table_cells(draft.rows[i]));
        // Ids are compared with the rows of the draft read back, not with a and b, because the
        // file carries only positions and says nothing of the ids the first draft used.
        QCOMPARE(back->combo_groups[0].items[0], back->rows[1].iid);
        QCOMPARE(back->combo_groups[0].items[2], back->rows[0].iid);
        // The -1 comes back as an id that finds no row, so the lost member stays lost and the list
        // keeps its three places.
        QCOMPARE(back->find_row(back->combo_groups[0].items[1]), nullptr);
        QCOMPARE(back->comments_text, draft.comments_text);
        // Writing the draft read back gives the same bytes, so opening and saving a file without a
        // change leaves it as it was. This also covers fields not compared one by one above, such
        // as the second group.
        QCOMPARE(draft_to_json(*back), json);
    }

    // The largest single dose and the infusion's hours are written only
    // where given: a draft that uses neither is the file it always was.
    void later_row_members_round_trip()
    {
        RegimenDraft draft;
        draft.add_drug(DrugRow {.name = "Вінкристин", .units = "мг/м²", .max_dose = "2"});
        draft.add_drug(DrugRow {.name = "5-ФУ", .units = "мг/м²", .infusion_hours = "46"});
        draft.add_drug(DrugRow {.name = "Етопозид", .units = "мг/м²"});
        const QByteArray json = draft_to_json(draft);
        // Three rows but one mention of each name: a row with an empty value leaves the member out
        // instead of writing an empty text.
        QCOMPARE(json.count("\"max_dose\""), 1);
        QCOMPARE(json.count("\"infusion_hours\""), 1);
        QString error;
        const std::optional<RegimenDraft> back = read(json, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->rows[0].drug.max_dose, QString("2"));
        QCOMPARE(back->rows[1].drug.infusion_hours, QString("46"));
        QCOMPARE(back->rows[2].drug.max_dose, QString());
        QCOMPARE(draft_to_json(*back), json);
        // The library entry keeps them the same way.
        const Json entry = back->rows[0].drug.to_dict();
        // The fallback is an empty text, so a missing member would fail the comparison instead of
        // ending the test with an error from the lookup.
        QCOMPARE(qstr(entry.value("max_dose", std::string())), QString("2"));
        QVERIFY(!entry.contains("infusion_hours"));
        QCOMPARE(DrugRow::from_dict(entry).max_dose, QString("2"));
        // The cycles of the course likewise.
        QVERIFY(!json.contains("\"cycles\""));
        // The draft read back is copied because only the course is to get cycles; the JSON checked
        // just before came from a draft where they were empty.
        RegimenDraft course = *back;
        course.cycles = "6";
        const std::optional<RegimenDraft> back_course = read(draft_to_json(course), &error);
        QVERIFY2(back_course, qPrintable(error));
        QCOMPARE(back_course->cycles, QString("6"));
    }

    // What the draft remembers of its protocol skeleton is written only
    // when there is any, so a draft without it is written as before.
    void protocol_memory_round_trip()
    {
        RegimenDraft draft;
        const QByteArray plain = draft_to_json(draft);
        QVERIFY(!plain.contains("proto_generated"));
        QVERIFY(!plain.contains("proto_review"));
        // No member reads as no value at all, which is not the same as an empty text.
        QCOMPARE(read(plain, nullptr)->proto_generated, std::nullopt);

        draft.proto_text = "protocol_source = [\n]";
        draft.proto_generated = draft.proto_text;
        // The quotes, braces and line ends in both texts of the mark have to come through the JSON
        // escapes unchanged.
        draft.proto_review.push_back({"День 8. ({d[8]})\n", " 1. Оксаліплатин {x_dose} \"мг\"\n"});
        const QByteArray json = draft_to_json(draft);
        QString error;
        const std::optional<RegimenDraft> back = read(json, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->proto_generated, draft.proto_generated);
        QCOMPARE(back->proto_review, draft.proto_review);
        QCOMPARE(draft_to_json(*back), json);

        // null stands for none; an empty skeleton is one.
        const std::optional<RegimenDraft> none
            = read("{\"kavenor_draft\": 1, \"proto_generated\": null}", &error);
        QVERIFY(none && !none->proto_generated);
        const std::optional<RegimenDraft> empty
            = read("{\"kavenor_draft\": 1, \"proto_generated\": \"\"}", &error);
        // Comparing an optional with a text is true only if it holds a value, so this fails both
        // for none and for a text that is not empty. A reader that treated "" like null would be
        // caught here.
        QVERIFY(empty && empty->proto_generated == QString());
    }

    void refusals_data()
    {
        // The column "reason" is a piece of the message, not the whole of it: refusals() looks for
        // it anywhere in the text. A row may therefore give just the part that tells its refusal
        // from the others.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reason");

        // Lines and positions count from 1. The text has 20 characters, the last one the comma, so
        // the parser stops at position 21, where the name of the next member should begin.
        QTest::newRow("not JSON") << QByteArray("{\"kavenor_draft\": 1,")
                                  << "Вміст файлу не є коректним JSON.\nРядок 1, позиція 21: текст "
                                     "обривається; очікувалося: текст у лапках.";
        QTest::newRow("empty file")
            << QByteArray() << "Вміст файлу не є коректним JSON.\nТекст порожній.";
        // The opening quote of the title is at position 31, so the bad byte is at 32. FF cannot
        // occur anywhere in UTF-8.
        QTest::newRow("invalid UTF-8")
            << QByteArray("{\"kavenor_draft\": 1, \"title\": \"\xff\"}")
            << "Вміст файлу не є коректним JSON.\nРядок 1, позиція 32: байт, якого не буває";
        QTest::newRow("array") << QByteArray("[]") << "Чернетка має бути об’єктом JSON.";
        QTest::newRow("no version") << QByteArray("{\"title\": \"x\"}")
                                    << "Немає поля «kavenor_draft»: це не чернетка Kavenor.";
        QTest::newRow("version 0") << QByteArray("{\"kavenor_draft\": 0}")
                                   << "Невідома версія чернетки: «kavenor_draft» дорівнює 0";
        QTest::newRow("proto_generated not text")
            << QByteArray("{\"kavenor_draft\": 1, \"proto_generated\": 1}")
            << "«proto_generated» має бути текстом.";
        QTest::newRow("proto_review not a list")
            << QByteArray("{\"kavenor_draft\": 1, \"proto_review\": {}}")
            << "«proto_review» має бути масивом.";
        QTest::newRow("proto_review mark not an object")
            << QByteArray("{\"kavenor_draft\": 1, \"proto_review\": [\"x\"]}")
            << "«proto_review[0]» має бути об’єктом.";
        QTest::newRow("proto_review line not text")
            << QByteArray("{\"kavenor_draft\": 1, \"proto_review\": [{\"line\": 2}]}")
            << "«proto_review[0].line» має бути текстом.";
        // The version has to be the whole number 1. The text "1" here and 1.0 below are refused,
        // and the message shows the value as JSON writes it, quotes included, so that the reader
        // sees the difference.
        QTest::newRow("version as text")
            << QByteArray("{\"kavenor_draft\": \"1\"}")
            << "Невідома версія чернетки: «kavenor_draft» дорівнює \"1\", а має бути 1.";
        QTest::newRow("version as float") << QByteArray(
            "{\"kavenor_draft\": 1.0}") << "Невідома версія чернетки: «kavenor_draft» дорівнює 1.0";

        // Hostile files: whatever the bytes, a one-line refusal that quotes
        // little of them.
        QTest::newRow("overflow in an ignored member")
            << QByteArray("{\"kavenor_draft\": 1, \"unknown\": [1e400]}")
            << "Вміст файлу не є коректним JSON.\nРядок 1, позиція 34: число «1e400» завелике";
        QTest::newRow("negative overflow in a row")
            << with_rows("{\"name\": \"А\", \"x\": -1e400}") << "число «-1e400» завелике";
        // The brackets balance, so nothing but the depth is wrong. The limit has to act during
        // parsing, before recursion over 100000 levels could use up the stack.
        QTest::newRow("version nested 100000 levels")
            << QByteArray(
                   "{\"kavenor_draft\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}")
            << "Вміст файлу не є коректним JSON.\nВкладеність глибша за 256 рівнів.";
        // The quoted value is cut to 80 characters and an ellipsis: here the opening quote and 79
        // letters. The closing quote falls in the part cut off, so it is missing from the expected
        // text.
        QTest::newRow("version of 10 MB")
            << QByteArray("{\"kavenor_draft\": \"" + QByteArray(10'000'000, 'x') + "\"}")
            << "дорівнює \"" + QString(79, u'x') + QChar(0x2026) + ", а має бути 1.";
        // The leading hyphen is what makes the key no identifier. It also counts towards the 80
        // characters quoted, which leaves room for 79 letters.
        QTest::newRow("key of 10 MB")
            << with_rows("{\"key\": \"-" + QByteArray(10'000'000, 'x') + "\"}")
            << "«rows[0].key»: ключ «-" + QString(79, u'x') + QChar(0x2026)
                + "» не є ідентифікатором";
        // A run of letters is a valid identifier however long, so the first row passes and only
        // the repetition in the second is refused.
        QTest::newRow("repeated key of 10 MB") << with_rows("{\"key\": \""
            + QByteArray(10'000'000, 'x') + "\"}, {\"key\": \"" + QByteArray(10'000'000, 'x')
            + "\"}") << "» повторює ключ rows[0].";
        QTest::newRow("text of 10 MB with a raw line break")
            << QByteArray(
                   "{\"kavenor_draft\": 1, \"title\": \"" + QByteArray(10'000'000, 'x') + "\n\"}")
            << "Вміст файлу не є коректним JSON.\nРядок 1, позиція 10000032: керівний знак";
        QTest::newRow("title number")
            << QByteArray("{\"kavenor_draft\": 1, \"title\": 5}") << "«title» має бути текстом.";
        QTest::newRow("days_num number") << QByteArray("{\"kavenor_draft\": 1, \"days_num\": 14}")
                                         << "«days_num» має бути текстом.";
        // null is no substitute for a text here. It is accepted just where it means that there is
        // none, as for proto_generated and auto_solvent_base.
        QTest::newRow("null text") << QByteArray("{\"kavenor_draft\": 1, \"info_text\": null}")
                                   << "«info_text» має бути текстом.";
        QTest::newRow("add_day0 text") << QByteArray("{\"kavenor_draft\": 1, \"add_day0\": \"no\"}")
                                       << "«add_day0» має бути true або false.";
        QTest::newRow("rows object")
            << QByteArray("{\"kavenor_draft\": 1, \"rows\": {}}") << "«rows» має бути масивом.";
        // Positions in messages count from 0, so rows[1] is the second row; the first one is sound
        // and has to pass.
        QTest::newRow("row not object")
            << with_rows("{\"name\": \"А\"}, []") << "«rows[1]» має бути об’єктом.";
        QTest::newRow("row member number") << with_rows("{\"name\": \"А\", \"default\": 100}")
                                           << "«rows[0].default» має бути текстом.";
        QTest::newRow("groups not array")
            << QByteArray("{\"kavenor_draft\": 1, \"combo_groups\": 1}")
            << "«combo_groups» має бути масивом.";
        QTest::newRow("group not object")
            << QByteArray("{\"kavenor_draft\": 1, \"combo_groups\": [[0, 1]]}")
            << "«combo_groups[0]» має бути об’єктом.";
        QTest::newRow("items not array")
            << QByteArray("{\"kavenor_draft\": 1, \"combo_groups\": [{\"items\": 0}]}")
            << "«combo_groups[0].items» має бути масивом.";
        QTest::newRow("item fraction")
            << QByteArray("{\"kavenor_draft\": 1, \"combo_groups\": [{\"items\": [0, 1.5]}]}")
            << "«combo_groups[0].items[1]» має бути цілим числом.";
        QTest::newRow("item text")
            << QByteArray("{\"kavenor_draft\": 1, \"combo_groups\": [{\"items\": [\"0\"]}]}")
            << "«combo_groups[0].items[0]» має бути цілим числом.";
        // The number 1 is not taken for true, just as the text "no" is not taken for false above.
        QTest::newRow("auto_solvent text")
            << QByteArray("{\"kavenor_draft\": 1, \"combo_groups\": [{\"auto_solvent\": 1}]}")
            << "«combo_groups[0].auto_solvent» має бути true або false.";
        QTest::newRow("base number")
            << QByteArray("{\"kavenor_draft\": 1, \"combo_groups\": [{\"auto_solvent_base\": 1}]}")
            << "«combo_groups[0].auto_solvent_base» має бути текстом або null.";

        // The common ending is kept once for the rows below. Some of them look for nothing else,
        // because the rest of the message is already covered by the rows that quote it.
        const QString not_identifier = "не є ідентифікатором вигляду [A-Za-z_][A-Za-z0-9_]*.";
        QTest::newRow("key with digit first") << with_rows("{\"name\": \"А\", \"key\": \"5fu\"}")
                                              << "«rows[0].key»: ключ «5fu» " + not_identifier;
        QTest::newRow("key with blank")
            << with_rows("{\"key\": \"a b\"}") << "«rows[0].key»: ключ «a b» " + not_identifier;
        QTest::newRow("key with hyphen") << with_rows("{\"key\": \"a-1\"}") << not_identifier;
        QTest::newRow("key with Cyrillic") << with_rows("{\"key\": \"ключ1\"}") << not_identifier;
        // A key is checked as given. Trimming it first would let this one through as a1.
        QTest::newRow("key with blank around") << with_rows("{\"key\": \" a1\"}") << not_identifier;
        // The first row has no key and gets a made one, so it cannot be the cause; the message has
        // to name the second.
        QTest::newRow("keyword") << with_rows("{\"name\": \"А\"}, {\"key\": \"for\"}")
                                 << "«rows[1].key»: ключ «for» є ключовим словом Python.";
        QTest::newRow("keyword None")
            << with_rows("{\"key\": \"None\"}") << "є ключовим словом Python";
        QTest::newRow("module name date") << with_rows("{\"key\": \"date\"}")
                                          << "«rows[0].key»: ключ «date» є назвою, яку вживає сам "
                                             "модуль протоколу.";
        QTest::newRow("module name BSA")
            << with_rows("{\"key\": \"BSA\"}") << "є назвою, яку вживає сам модуль протоколу";
        QTest::newRow("module name d")
            << with_rows("{\"key\": \"d\"}") << "є назвою, яку вживає сам модуль протоколу";
        QTest::newRow("module name items")
            << with_rows("{\"key\": \"items\"}") << "є назвою, яку вживає сам модуль протоколу";
        QTest::newRow("line-number marker")
            << with_rows("{\"key\": \"num\"}")
            << "«rows[0].key»: ключ «num» є міткою номера рядка в каркасі протоколу.";
        QTest::newRow("repeated key")
            << with_rows("{\"key\": \"a1\"}, {\"key\": \"b1\"}, {\"key\": \"a1\"}")
            << "«rows[2].key»: ключ «a1» повторює ключ rows[0].";
        // A key also claims the names formed by adding _dose, _total and _solvent_vol to it. Here
        // the clash is found although the owner a1 stands in the later row, so the check cannot
        // run while rows are still being read one after another against only the earlier ones.
        QTest::newRow("dose name of another key")
            << with_rows("{\"key\": \"a1_dose\"}, {\"key\": \"a1\"}")
            << "«rows[0].key»: ключ «a1_dose» збігається з назвою _dose для ключа rows[1].";
        QTest::newRow("total name of another key")
            << with_rows("{\"key\": \"a1\"}, {\"key\": \"a1_total\"}")
            << "«rows[1].key»: ключ «a1_total» збігається з назвою _total для ключа rows[0].";
        QTest::newRow("volume name of another key")
            << with_rows("{\"key\": \"a1\"}, {\"key\": \"a1_solvent_vol\"}")
            << "збігається з назвою _solvent_vol для ключа rows[0].";
        // Made keys claim their derived names as well. The first row becomes etopozyd1, whose
        // total would be etopozyd1_total, the key given in the second row. The file is refused;
        // the maker does not step on to etopozyd2 to avoid the clash.
        QTest::newRow("dose name of a made key")
            << with_rows("{\"name\": \"Етопозид\"}, {\"key\": \"etopozyd1_total\"}")
            << "збігається з назвою _total для ключа rows[0].";
    }

    void refusals()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        QString error;
        QVERIFY(!read(json, &error));
        // On failure only the first 400 characters are printed, because a message that wrongly
        // quoted its input could run to 10 MB.
        QVERIFY2(error.contains(reason), qPrintable(error.left(400)));
        // Only a text that is not JSON gets a second line: where the parser
        // stopped and why.
        const QString not_json = QStringLiteral("Вміст файлу не є коректним JSON.\n");
        QCOMPARE(error.count(u'\n'), error.startsWith(not_json) ? 1 : 0);
        QVERIFY2(error.size() < 400, qPrintable(error.left(400)));
        // Read once more without the helper, which keeps nothing but the message. None of these
        // files may be reported as coming from a newer version, not even the ones whose version is
        // wrong.
        const Result<RegimenDraft, DraftRefusal> refused = read_draft_json(json);
        QVERIFY(!refused);
        QCOMPARE(refused.error().message, error);
        QVERIFY(!refused.error().newer_version);
    }

    // A draft of a later Kavenor is sound, only not ours to read: the reader
    // says so, and says it is not damaged.
    void newer_versions_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("version");
        QTest::newRow("2") << QByteArray(R"({"kavenor_draft": 2})") << "2";
        // The version is judged before the other members. A later format may give rows or title
        // another form, so complaining about them would hide the real reason.
        QTest::newRow("2 with members of this version's wrong kinds")
            << QByteArray(R"({"kavenor_draft": 2, "rows": 5, "title": []})") << "2";
        // This is the largest unsigned 64-bit number. Taken as signed it would turn into -1 and
        // look like an unknown version instead of a newer one.
        QTest::newRow("beyond a signed 64-bit number")
            << QByteArray(R"({"kavenor_draft": 18446744073709551615})") << "18446744073709551615";
    }

    void newer_versions()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, version);
        // Keeping the keys does not loosen the check of the version: both ways give the same
        // refusal.
        for (const DraftKeys keys : {DraftKeys::Refuse, DraftKeys::Keep}) {
            const Result<RegimenDraft, DraftRefusal> refused = read_draft_json(json, keys);
            QVERIFY(!refused);
            QVERIFY(refused.error().newer_version);
            QCOMPARE(refused.error().message,
                "Чернетку створено новішою версією Kavenor, ця версія не може її відкрити.\n"
                "Версія чернетки: "
                    + version + "; ця версія Kavenor читає версію 1.");
        }
    }

    // The deepest nesting still read is 256 levels, the draft object being
    // the first.
    void nesting_up_to_256_levels()
    {
        // The draft object is level 1 and the array of "x" level 2, so 254 more make exactly 256.
        // The second text adds one pair of brackets and reaches 257.
        const QByteArray inner = QByteArray(254, '[') + QByteArray(254, ']');
        QString error;
        QVERIFY2(read("{\"kavenor_draft\": 1, \"x\": [" + inner + "]}", &error), qPrintable(error));
        QVERIFY(!read("{\"kavenor_draft\": 1, \"x\": [[" + inner + "]]}", &error));
        QVERIFY2(error.contains("Вкладеність глибша за 256 рівнів."), qPrintable(error));
    }

    // A U+FEFF that begins a text is a character of it; the byte-order mark
    // that begins the file is not.
    void byte_order_marks()
    {
        // The three bytes are U+FEFF in UTF-8. Decoders commonly drop them at the start of their
        // input, so decoding each text by itself would lose a mark that belongs to it.
        const QByteArray bom = "\xEF\xBB\xBF";
        QString error;
        const std::optional<RegimenDraft> draft = read(bom + "{\"kavenor_draft\": 1, \"title\": \""
                + bom + "Т\", \"rows\": [{\"name\": \"\\ufeffА\", \"units\": \"" + bom + bom
                + "\"}], \"combo_groups\": [{\"route\": \"" + bom + "\"}], \"proto_text\": \"" + bom
                + "\"}",
            &error);
        QVERIFY2(draft, qPrintable(error));
        const QString mark(QChar(0xFEFF));
        QCOMPARE(draft->title, mark + "Т");
        QCOMPARE(draft->rows[0].drug.name, mark + "А");
        QCOMPARE(draft->rows[0].drug.units, mark + mark);
        QCOMPARE(draft->combo_groups[0].route, mark);
        QCOMPARE(draft->proto_text, mark);
        // Written back, they read back the same.
        const std::optional<RegimenDraft> again = read(draft_to_json(*draft));
        QVERIFY(again);
        QCOMPARE(again->title, draft->title);
        QCOMPARE(table_cells(again->rows[0]), table_cells(draft->rows[0]));
    }

    // For the regimen check: the refusals about keys read, every given key
    // kept as it stands; every other refusal stays.
    void refusals_with_keys_kept_data() { refusals_data(); }

    void refusals_with_keys_kept()
    {
        // The table is shared with refusals(), so each file refused there is read here with
        // DraftKeys::Keep as well.
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        static const char *const KEY_REASONS[] = {"не є ідентифікатором", "ключовим словом Python",
            "сам модуль протоколу", "міткою номера рядка", "повторює ключ", "збігається з назвою"};
        // Which outcome to expect follows from the words of the reason. A new kind of refusal
        // about keys needs its words in KEY_REASONS, or its rows will be expected to stay refused.
        const bool about_keys = std::any_of(std::begin(KEY_REASONS), std::end(KEY_REASONS),
            [&](const char *key_reason) { return reason.contains(QString::fromUtf8(key_reason)); });
        const Result<RegimenDraft, DraftRefusal> draft = read_draft_json(json, DraftKeys::Keep);
        if (!about_keys) {
            QVERIFY(!draft);
            QVERIFY2(draft.error().message.contains(reason), qPrintable(draft.error().message));
            return;
        }
        // The message is asked for only when there is one, since the text given to QVERIFY2 may be
        // evaluated even if the check passes.
        QVERIFY2(draft, qPrintable(draft ? QString() : draft.error().message));
        // The file is parsed here a second time, apart from the reader, so that the keys kept are
        // compared with what the file really holds.
        const Json rows = Json::parse(json.constBegin(), json.constEnd())["rows"];
        QCOMPARE(draft->rows.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A missing key and an empty one both give an empty text here. Such rows still get a
            // made key, even when the given ones are not checked.
            const std::string given = rows[i].value("key", std::string());
            if (!given.empty())
                QCOMPARE(draft->rows[i].key, QString::fromStdString(given));
            else
                QVERIFY(!draft->rows[i].key.isEmpty());
        }
    }

    // Python's own lists decide what a keyword is.
    // The recovery file beside the settings file gives back the draft as it
    // was written: texts, rows with their keys (also keys a draft file would
    // refuse), and combined infusions; a broken one says so, and removing it
    // leaves nothing.
    void recovery_file_round_trip()
    {
        test::TempHome home;
        QCOMPARE(recovery_path(),
            QFileInfo(settings_path())
                .absoluteDir()
                .filePath(QStringLiteral(".regimen_builder.recovery.kavenor.json")));
        // Having no recovery file is the usual state and no error: the read succeeds and holds
        // nothing. A caller must therefore test both the result and the optional inside it.
        const Result<std::optional<RecoveredWork>> none = read_recovery();
        QVERIFY(none && !*none);

        RegimenDraft draft;
        draft.title = QStringLiteral("Схема");
        draft.days_num = QStringLiteral("21");
        draft.add_day0 = true;
        draft.append_row({QStringLiteral("Цисплатин"), QStringLiteral("tsysplatyn1")});
        // The keyword "class" would be refused as a key in a draft file. Recovery has to give the
        // work back as it stood, including a key the user has yet to correct.
        draft.append_row({QStringLiteral("Етопозид"), QStringLiteral("class")});
        draft.append_row({QStringLiteral("Дексаметазон"), QStringLiteral("deksametazon1")});
        ComboGroup group;
        // The group skips the middle row, so a mix-up of positions and ids would show when the
        // members are compared.
        group.items = {draft.rows[0].iid, draft.rows[2].iid};
        group.auto_solvent_base = QStringLiteral("tsysplatyn1");
        draft.combo_groups.push_back(group);
        draft.proto_text = QStringLiteral("рядок 1\n\tрядок 2");
        draft.info_items = QStringLiteral("a | b");
        QVERIFY(write_recovery(draft).ok());

        // This local name hides the helper read() for the rest of the test.
        const auto read = read_recovery();
        QVERIFY(read.ok() && read->has_value());
        const RegimenDraft &back = (*read)->draft;
        QCOMPARE(back.title, draft.title);
        QCOMPARE(back.days_num, draft.days_num);
        QCOMPARE(back.add_day0, true);
        QCOMPARE(back.rows.size(), size_t(3));
        for (size_t i = 0; i < 3; ++i)
            QCOMPARE(table_cells(back.rows[i]), table_cells(draft.rows[i]));
        QCOMPARE(back.combo_groups.size(), size_t(1));
        QCOMPARE(
            back.combo_groups[0].items, std::vector<RowId>({back.rows[0].iid, back.rows[2].iid}));
        QCOMPARE(back.proto_text, draft.proto_text);
        QCOMPARE(back.info_items, draft.info_items);

        {
            // The inner block closes the file at its end, which writes out what is still buffered
            // before the next read opens it.
            QFile file(recovery_path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{not json");
        }
        const auto broken = read_recovery();
        QVERIFY(!broken.ok());
        QVERIFY(broken.error().startsWith(QStringLiteral("Файл відновлення пошкоджено:")));

        // The broken file can be removed like any other. The second call finds nothing to delete
        // and still reports success, so callers need not look for the file first.
        QVERIFY(remove_recovery());
        QVERIFY(!QFile::exists(recovery_path()));
        QVERIFY(remove_recovery());
    }

    void display_names_of_drafts()
    {
        // An empty path stands for a draft not yet saved. The ending .kavenor.json is dropped as a
        // whole, a plain .json too, while any other ending stays part of the name.
        QCOMPARE(draft_display_name(QString()), QStringLiteral("Новий протокол"));
        QCOMPARE(draft_display_name(QStringLiteral("/home/u/FOLFOX.kavenor.json")),
            QStringLiteral("FOLFOX"));
        QCOMPARE(
            draft_display_name(QStringLiteral("/home/u/старий.json")), QStringLiteral("старий"));
        QCOMPARE(draft_display_name(QStringLiteral("/home/u/x.txt")), QStringLiteral("x.txt"));
    }

    void keywords_match_python()
    {
        QByteArray out;
        // The script prints the two lists on a line each, so their order in the script decides
        // which is lines[0] and which lines[1].
        QCOMPARE(kavenor::test::run_python("import keyword\n"
                                           "print(' '.join(keyword.kwlist))\n"
                                           "print(' '.join(keyword.softkwlist))\n",
                     {}, {}, &out),
            0);
        const QList<QByteArray> lines = out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        const QList<QByteArray> hard = lines[0].trimmed().split(' ');
        // A lower bound guards the loop below, which would prove little if Python had printed a
        // short or empty list.
        QVERIFY(hard.size() >= 35);
        for (const QByteArray &word : hard)
            QVERIFY2(is_python_keyword(QString::fromUtf8(word)), word.constData());
        // Soft keywords such as match are ordinary names outside their own statements, so a drug
        // key may use them and the check must not claim them.
        for (const QByteArray &word : lines[1].trimmed().split(' '))
            QVERIFY2(!is_python_keyword(QString::fromUtf8(word)), word.constData());
    }

    void accepted_keys_data()
    {
        // Each key stands close to a refused one: For beside for, Date beside date, and x_dose
        // beside a1_dose, which is refused only because a row with the key a1 is there to own that
        // name.
        QTest::addColumn<QString>("key");
        QTest::newRow("underscore first") << "_5_ftoruratsyl1";
        QTest::newRow("soft keyword") << "match";
        QTest::newRow("soft keyword type") << "type";
        QTest::newRow("capitalised keyword") << "For";
        QTest::newRow("module name in another case") << "Date";
        QTest::newRow("suffix without owner") << "x_dose";
        QTest::newRow("host name not used as variable") << "bsa_capping";
    }

    void accepted_keys()
    {
        QFETCH(QString, key);
        // The single check and the reading of a whole file are tested on the same key, so the two
        // cannot drift apart unnoticed.
        QVERIFY(check_drug_key(key));
        QString error;
        QVERIFY2(read(with_rows("{\"key\": \"" + key.toUtf8() + "\"}"), &error), qPrintable(error));
    }
};

// The tests need no window, so this main sets up a QCoreApplication only. The include after it
// brings in the code moc makes for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDraftFile)
#include "test_draft_file.moc"
