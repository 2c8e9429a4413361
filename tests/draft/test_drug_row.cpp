// The drug library entry: DrugRow written as a JSON object and read back
// from entries as a hand-edited settings file may hold them.
#include "draft/drug_row.h"
#include "settings/settings_store.h"

#include "support/test_support.h"

#include <QTest>

using namespace kavenor;

namespace {

// The values are picked to strain a JSON round trip: quotes, a backslash, blanks at both ends, a
// newline, U+2028 and a tab. The two flags differ, so reading one into the other would show up in
// a comparison.
DrugRow sample_row()
{
    DrugRow row;
    row.name = QStringLiteral("Цисплатин");
    row.alias = QStringLiteral("  ЦП \"75\" \\ ");
    row.units = QStringLiteral("мг/кв.м.");
    row.default_dose = QStringLiteral("75");
    row.route = QStringLiteral("в/в");
    row.days = QStringLiteral("1-3,8");
    row.freq = QStringLiteral("1р/д");
    row.solvent = QStringLiteral(" + 250.0 мл 0.9% розчину натрію хлориду");
    row.comment = QStringLiteral("line\nbreak\u2028and tab\t");
    row.support_only = true;
    row.fixed_dose = false;
    row.round_step = QStringLiteral("0.1");
    row.init_conc = QStringLiteral("1 мг/мл");
    // A null QString compares equal to an empty one, so the round trip need not preserve the
    // difference.
    row.final_conc = QString();
    return row;
}

// Collects the member names in iteration order. The order check on to_dict therefore depends on
// Json keeping insertion order; sorted keys would put "alias" before "name".
QStringList member_names(const Json &entry)
{
    QStringList names;
    for (auto it = entry.begin(); it != entry.end(); ++it)
        names << qstr(it.key());
    return names;
}

} // namespace

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once per row
// of it. The slots without such a partner run once.
class TestDrugRow : public QObject
{
    Q_OBJECT

private slots:
    void to_dict_writes_the_fourteen_members_in_order();
    void entries_read_back_unchanged();
    void missing_members_take_the_library_defaults_data();
    void missing_members_take_the_library_defaults();
    void flags_are_read_by_truth_value_data();
    void flags_are_read_by_truth_value();
    void odd_entries_never_fail_data();
    void odd_entries_never_fail();
};

void TestDrugRow::to_dict_writes_the_fourteen_members_in_order()
{
    const Json entry = sample_row().to_dict();
    QCOMPARE(member_names(entry),
        (QStringList {"name", "alias", "units", "default", "route", "days", "freq", "solvent",
            "comment", "support_only", "fixed_dose", "round_step", "init_conc", "final_conc"}));
    // A flag must be a real JSON boolean, not text or a number, although from_dict accepts those
    // as well.
    QVERIFY(entry.at("support_only").is_boolean());
    QVERIFY(entry.at("fixed_dose").is_boolean());
    // The JSON member is called "default" while the field is default_dose.
    QCOMPARE(qstr(entry.at("default").get<std::string>()), QStringLiteral("75"));
    // The leading blank and plus sign belong to the stored solvent text, so writing must not trim
    // it.
    QCOMPARE(qstr(entry.at("solvent").get<std::string>()),
        QStringLiteral(" + 250.0 мл 0.9% розчину натрію хлориду"));
}

// Checks the round trip twice: first in memory, where only to_dict and from_dict take part, then
// through the saved settings. A failure in the second half alone points at the settings store.
void TestDrugRow::entries_read_back_unchanged()
{
    const DrugRow row = sample_row();
    QVERIFY(DrugRow::from_dict(row.to_dict()) == row);

    // Through the settings file, with the members in the library editor's
    // order (alias first) and a member of our own: the same record.
    test::TempHome home;
    const Json written = row.to_dict();
    Json entry = Json::object();
    // Setting alias first fixes its place. The loop below assigns it again, which replaces the
    // value without moving the member, so the order becomes alias, name, units and so on.
    entry["alias"] = written.at("alias");
    for (auto it = written.begin(); it != written.end(); ++it)
        entry[it.key()] = it.value();
    // DrugRow has no such member: the store has to carry it through saving and loading, and
    // from_dict has to ignore it.
    entry["note"] = "kept";
    Json settings = DEFAULT_SETTINGS();
    set_drug_library(settings, {entry});
    QVERIFY(save_settings(settings));
    const std::vector<Json> library = drug_library(load_settings());
    // A failed QCOMPARE leaves the test function, so library[0] below is not reached when the list
    // is empty.
    QCOMPARE(library.size(), size_t(1));
    QCOMPARE(member_names(library[0]).first(), QStringLiteral("alias"));
    QCOMPARE(qstr(library[0].at("note").get<std::string>()), QStringLiteral("kept"));
    QVERIFY(DrugRow::from_dict(library[0]) == row);
}

// Each row names one text member to leave out and the text that must stand in for it. Only units,
// route, days and freq have a default that is not empty.
void TestDrugRow::missing_members_take_the_library_defaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("name") << "name"
                          << "";
    QTest::newRow("alias") << "alias"
                           << "";
    QTest::newRow("units") << "units"
                           << "мг/кв.м.";
    QTest::newRow("default") << "default"
                             << "";
    QTest::newRow("route") << "route"
                           << "в/в";
    QTest::newRow("days") << "days"
                          << "1";
    QTest::newRow("freq") << "freq"
                          << "1р/д";
    QTest::newRow("solvent") << "solvent"
                             << "";
    QTest::newRow("comment") << "comment"
                             << "";
    QTest::newRow("round_step") << "round_step"
                                << "";
    QTest::newRow("init_conc") << "init_conc"
                               << "";
    QTest::newRow("final_conc") << "final_conc"
                                << "";
}

void TestDrugRow::missing_members_take_the_library_defaults()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    Json entry = Json::object();
    // All twelve text members get a value no default uses. Once one is erased, the other eleven
    // show that filling the gap leaves its neighbours alone.
    for (const char *name : {"name", "alias", "units", "default", "route", "days", "freq",
             "solvent", "comment", "round_step", "init_conc", "final_conc"})
        entry[name] = "set";
    entry.erase(ustr(key));

    // Going back through to_dict lets the same key address input and result, with no mapping from
    // member names to fields.
    const Json read_back = DrugRow::from_dict(entry).to_dict();
    QCOMPARE(qstr(read_back.at(ustr(key)).get<std::string>()), expected);
    // The loop runs over entry, which no longer holds the erased key, so only the members that
    // were given are expected to read "set".
    for (auto it = entry.begin(); it != entry.end(); ++it)
        QCOMPARE(qstr(read_back.at(it.key()).get<std::string>()), QStringLiteral("set"));

    // A null member counts as missing.
    entry[ustr(key)] = nullptr;
    QCOMPARE(qstr(DrugRow::from_dict(entry).to_dict().at(ustr(key)).get<std::string>()), expected);

    // The flags are not in the table above because their default is false rather than a text.
    const DrugRow empty = DrugRow::from_dict(Json::object());
    QVERIFY(!empty.support_only);
    QVERIFY(!empty.fixed_dose);
}

// The rule is that false, null, any zero and empty text, lists or objects count as false, and
// every other value counts as true.
void TestDrugRow::flags_are_read_by_truth_value_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("expected");
    QTest::newRow("false") << "false" << false;
    QTest::newRow("null") << "null" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("0.0") << "0.0" << false;
    QTest::newRow("-0.0") << "-0.0" << false;
    QTest::newRow("empty text") << "\"\"" << false;
    QTest::newRow("empty list") << "[]" << false;
    QTest::newRow("empty object") << "{}" << false;
    QTest::newRow("true") << "true" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("-1") << "-1" << true;
    QTest::newRow("0.5") << "0.5" << true;
    // A tiny number is still not zero. Converting it to an integer or a float before the test
    // would turn it into 0 and the flag into false.
    QTest::newRow("1e-300") << "1e-300" << true;
    // This is 2^64 - 1, too large for a signed 64-bit integer, so unsigned numbers need handling
    // too.
    QTest::newRow("big unsigned") << "18446744073709551615" << true;
    // Text is judged by its length and not by its meaning: "no", "false", "0" and a single blank
    // all count as true.
    QTest::newRow("text no") << "\"no\"" << true;
    QTest::newRow("text false") << "\"false\"" << true;
    QTest::newRow("text 0") << "\"0\"" << true;
    QTest::newRow("blank") << "\" \"" << true;
    // Containers are likewise judged by whether they hold anything, whatever the elements are.
    QTest::newRow("list of false") << "[false]" << true;
    QTest::newRow("object with null") << "{\"a\": null}" << true;
}

void TestDrugRow::flags_are_read_by_truth_value()
{
    QFETCH(QString, json);
    QFETCH(bool, expected);
    // Keeping the value as JSON text lets one column carry every JSON type.
    const Json value = Json::parse(ustr(json));
    // The helper is checked by itself first, then through from_dict, so a failure shows which of
    // the two is wrong.
    QCOMPARE(json_truthy(value), expected);

    Json entry = Json::object();
    entry["support_only"] = value;
    entry["fixed_dose"] = value;
    const DrugRow row = DrugRow::from_dict(entry);
    QCOMPARE(row.support_only, expected);
    QCOMPARE(row.fixed_dose, expected);
    // Written back as JSON booleans.
    QVERIFY(row.to_dict().at("support_only") == Json(expected));
}

// Entries of the wrong shape are read as if empty, and members of the wrong type are turned into
// text, so from_dict has no failing case here.
void TestDrugRow::odd_entries_never_fail_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("units");
    QTest::newRow("not an object") << "[\"Цисплатин\"]"
                                   << ""
                                   << "мг/кв.м.";
    QTest::newRow("text") << "\"Цисплатин\""
                          << ""
                          << "мг/кв.м.";
    QTest::newRow("null") << "null"
                          << ""
                          << "мг/кв.м.";
    QTest::newRow("number name") << R"({"name": 5, "units": 2.5})"
                                 << "5"
                                 << "2.5";
    QTest::newRow("boolean name") << R"({"name": true})"
                                  << "true"
                                  << "мг/кв.м.";
    QTest::newRow("list units") << R"({"units": ["мг"]})"
                                << ""
                                << R"(["мг"])";
}

void TestDrugRow::odd_entries_never_fail()
{
    QFETCH(QString, json);
    QFETCH(QString, name);
    QFETCH(QString, units);
    const DrugRow row = DrugRow::from_dict(Json::parse(ustr(json)));
    QCOMPARE(row.name, name);
    QCOMPARE(row.units, units);
    // No row sets a route, so the default must appear even when the entry is not an object at all.
    QCOMPARE(row.route, QStringLiteral("в/в"));
}

// The guiless main needs no display. The .moc include after it is required because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDrugRow)
#include "test_drug_row.moc"
