// What a placeholder is called on its chip, which ones a list offers, and
// what each prints for the sample patient of a run.
#include "generate/draft_fixtures.h"
#include "preview/placeholder_chips.h"

#include <QTest>

using namespace kavenor;
using namespace kavenor::test;

// Checks three views of the same placeholders: the label on a chip, the list of choices offered
// for a draft, and the text each one prints for a patient and a run's result. All three use the
// mFOLFOX draft, whose row keys form the names, as in oksaliplatyn1_dose. The list and the labels
// must agree, while labels and values also cover names the list does not offer, such as d[0].
class TestPlaceholderChips : public QObject
{
    Q_OBJECT

private slots:
    void labels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        // The name is a row's key plus a suffix: the key gives the drug's name, the suffix the
        // words after the colon.
        QTest::newRow("dose") << "oksaliplatyn1_dose"
                              << "Оксаліплатин: доза";
        QTest::newRow("total") << "oksaliplatyn1_total"
                               << "Оксаліплатин: сумарна доза";
        QTest::newRow("solvent") << "oksaliplatyn1_solvent_vol"
                                 << "Оксаліплатин: об'єм розчинника";
        // A key without a suffix means the value entered for that row, not a computed dose.
        QTest::newRow("entered") << "oksaliplatyn1"
                                 << "Оксаліплатин: введене значення";
        QTest::newRow("day") << "d[8]"
                             << "дата дня 8";
        // Labelled although this draft does not offer day 0, so a text that already uses it still
        // gets a readable chip.
        QTest::newRow("day before the first") << "d[0]"
                                              << "дата дня 0";
        QTest::newRow("surface") << "BSA"
                                 << "площа поверхні тіла";
        QTest::newRow("patient") << "patient_name"
                                 << "ПІБ пацієнта";
        // A name the draft does not define is shown as it is typed.
        QTest::newRow("unknown") << "oksaliplatyn1_doze"
                                 << "oksaliplatyn1_doze";
        // The suffix is a known one, but no row has this key, so the name stays as typed.
        QTest::newRow("key of no row") << "karboplatyn1_dose"
                                       << "karboplatyn1_dose";
    }

    void labels()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QCOMPARE(placeholder_label(mfolfox_draft(), name), label);
    }

    void choices_follow_the_table_and_the_cycle()
    {
        const RegimenDraft draft = mfolfox_draft();
        QStringList names;
        for (const PlaceholderChoice &choice : placeholder_choices(draft)) {
            names.append(choice.name);
            // Ties the two functions together: a choice must carry the label its chip will show
            // later.
            QCOMPARE(choice.label, placeholder_label(draft, choice.name));
        }
        // Drugs in table order, each dose before its total; support rows
        // (ondansetron) have no values; days 1-14; then the patient's.
        QCOMPARE(names.indexOf("oksaliplatyn1_dose"), 0);
        QVERIFY(names.indexOf("oksaliplatyn1_total") < names.indexOf("kaltsiiu_folinat1_dose"));
        QVERIFY(!names.contains("ondansetron1_dose"));
        QVERIFY(names.contains("d[1]"));
        QVERIFY(names.contains("d[14]"));
        QVERIFY(!names.contains("d[0]"));
        QVERIFY(!names.contains("d[15]"));
        // The list ends with the patient's values, and "date" is the last of them.
        QCOMPARE(names.last(), "date");

        // A copy that differs in this one flag, so d[0] can only come from it.
        RegimenDraft with_day0 = draft;
        with_day0.add_day0 = true;
        QStringList day0_names;
        for (const PlaceholderChoice &choice : placeholder_choices(with_day0))
            day0_names.append(choice.name);
        QVERIFY(day0_names.contains("d[0]"));
    }

    void values_as_python_prints_them()
    {
        Patient patient;
        patient.name = "Петренко П. П.";
        patient.start = QDate(2026, 12, 16);
        // The shape of a run's result: inputs are pairs of name and value, variables an object.
        // 155.0 and 155 are equal as numbers but must print differently, so the reader has to keep
        // integers and floats apart.
        const Json result = Json::parse(R"({
            "inputs": [["oksaliplatyn1", 85], ["kaltsiiu_folinat1", 400.0]],
            "variables": {"BSA": 1.82, "oksaliplatyn1_dose": 155.0, "oksaliplatyn1_total": 155,
                          "kaltsiiu_folinat1_dose": 727.5}})");
        const QHash<QString, QString> values = placeholder_values(mfolfox_draft(), patient, result);
        QCOMPARE(values.value("BSA"), "1.82");
        // create() rounds to a float: the protocol prints "155.0".
        QCOMPARE(values.value("oksaliplatyn1_dose"), "155.0");
        QCOMPARE(values.value("oksaliplatyn1_total"), "155");
        QCOMPARE(values.value("kaltsiiu_folinat1_dose"), "727.5");
        // Entered values come from the inputs, not from the variables, and keep their form too: 85
        // stays whole, 400.0 keeps its point.
        QCOMPARE(values.value("oksaliplatyn1"), "85");
        QCOMPARE(values.value("kaltsiiu_folinat1"), "400.0");
        QCOMPARE(values.value("patient_name"), "Петренко П. П.");
        // Day 1 is the start itself, so day n is the start plus n - 1 days: day 14 is 16 + 13 = 29
        // December, and day 0 is the day before the start.
        QCOMPARE(values.value("d[1]"), "16.12.2026");
        QCOMPARE(values.value("d[0]"), "15.12.2026");
        QCOMPARE(values.value("d[14]"), "29.12.2026");
        // The dates stop at day 14, as the list of choices does.
        QVERIFY(!values.contains("d[15]"));
        // A run that failed gives no numbers, and nothing breaks.
        QVERIFY(!placeholder_values(mfolfox_draft(), patient, Json::array()).contains("BSA"));
    }
};

QTEST_GUILESS_MAIN(TestPlaceholderChips)
#include "test_placeholder_chips.moc"
