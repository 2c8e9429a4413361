// Dose, total and volume lines, and the allowed set.
#include "generate/dose_calc.h"
#include "generate/draft_fixtures.h"
#include "support/test_support.h"

#include <QTest>

using namespace kavenor;
using namespace kavenor::test;

// Needed before DoseRule can be the type of a test data column, since Qt Test stores the cells by
// meta-type. It has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(kavenor::DoseRule)

namespace {

// Returns a copy on purpose: add_row gives a reference to a row inside the local draft, which is
// gone when this function ends.
TableRow row_of(const RowValues &values)
{
    RegimenDraft draft;
    return add_row(draft, values);
}

} // namespace

// Qt Test pairs slots by name: a slot ending in _data fills a table, and the slot without the
// suffix runs once for each row of it. Renaming one of a pair without the other breaks the link.
class TestDoseCalc : public QObject
{
    Q_OBJECT

private slots:
    // Checks the generated lines for six drugs against a stored text, byte for byte, so a change
    // in spacing or order fails too. The join leaves no newline after the last line, hence the one
    // added.
    void worked_example()
    {
        const RegimenDraft draft = six_drug_draft();
        QVERIFY(matches_golden("generate/golden/dose_lines_worked.txt",
            (dose_lines(draft).join(u'\n') + u'\n').toUtf8()));
        // Names that do not depend on the doses, plus one volume. Etoposide alone asks for its
        // solvent to be calculated and gives both concentrations; carboplatin's solvent already
        // states 250.0 мл and so adds no volume name.
        QSet<QString> expected = {"BSA", "date", "patient_dob", "patient_name", "patient_creat",
            "patient_gender", "patient_height", "patient_weight", "etopozyd1_solvent_vol"};
        for (const char *key : {"etopozyd1", "karboplatyn1", "vinkrystyn1", "tsyklofosfamid1",
                 "filhrastym1", "oktreotyd1"}) {
            // Three names for each of the six drugs, 18 in all, join the nine above. The sets are
            // compared for equality, so an extra name fails just as a missing one does.
            expected << key << QString(key) + "_dose" << QString(key) + "_total";
        }
        QCOMPARE(allowed_set(draft), expected);
    }

    // Each row gives a drug name, a key and units, and the rule they must lead to. Units come
    // first: AUC wins over a drug name, and a drug's own rule holds only with fitting units.
    void rule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("units");
        QTest::addColumn<DoseRule>("rule");
        QTest::newRow("filgrastim") << "Філграстим"
                                    << "filhrastym1"
                                    << "мкг/кг" << DoseRule::Filgrastim;
        // The host's name rules apply only where the units say what they compute.
        QTest::newRow("filgrastim in AUC: the units decide") << "ФІЛГРАСТИМ"
                                                             << "filhrastym1"
                                                             << "AUC" << DoseRule::Auc;
        // The same name and key as in the first row, but without a weight in the units, so the
        // drug's own rule gives way to the flat one.
        QTest::newRow("filgrastim flat") << "Філграстим"
                                         << "filhrastym1"
                                         << "мкг" << DoseRule::Flat;
        QTest::newRow("vincristine flat") << "Вінкристин"
                                          << "vinkrystyn1"
                                          << "мг" << DoseRule::Flat;
        // Vincristine's rule is tied to body surface; dosed by weight, the drug is treated like
        // others.
        QTest::newRow("vincristine per kg") << "Вінкристин"
                                            << "vinkrystyn1"
                                            << "мг/кг" << DoseRule::BodyWeight;
        // The per-day ending does not hide the square metre, so the drug's own rule still applies.
        QTest::newRow("vincristine per m², per day") << "Вінкристин"
                                                     << "vinkrystyn1"
                                                     << "мг/м²/добу" << DoseRule::Vincristine;
        // The name contains that of filgrastim, yet must not be taken for it. With the same units
        // filgrastim gets its own rule, this drug the plain weight rule.
        QTest::newRow("pegfilgrastim: units decide") << "Пегфілграстим"
                                                     << "pehfilhrastym1"
                                                     << "мкг/кг" << DoseRule::BodyWeight;
        QTest::newRow("fil key without the name") << "Філ"
                                                  << "fil1"
                                                  << "мг" << DoseRule::Flat;
        QTest::newRow("vincristine by name") << "Вінкристин"
                                             << "vinkrystyn1"
                                             << "мг/кв.м." << DoseRule::Vincristine;
        QTest::newRow("vincristine, Russian spelling") << "винкристин"
                                                       << "vynkrystyn1"
                                                       << "мг/м²" << DoseRule::Vincristine;
        // Here the key decides. The next row has the same name, also with units per square metre,
        // but a capital letter in the key, and falls back to the body surface rule.
        QTest::newRow("vincristine by Latin key") << "Vincristine"
                                                  << "vincristine1"
                                                  << "мг/кв.м." << DoseRule::Vincristine;
        QTest::newRow("key prefix is case-sensitive") << "Vincristine"
                                                      << "Vincristine1"
                                                      << "мг/м²" << DoseRule::BodySurface;
        // AUC is found inside longer text, whatever the case of its letters, and outweighs the мг
        // before it.
        QTest::newRow("AUC any case") << "Карбоплатин"
                                      << "karboplatyn1"
                                      << "мг (Auc)" << DoseRule::Auc;
        QTest::newRow("per body surface") << "Цисплатин"
                                          << "tsysplatyn1"
                                          << "мг/кв.м." << DoseRule::BodySurface;
        QTest::newRow("per body surface, units") << "Аспарагіназа"
                                                 << "asparahinaza1"
                                                 << "Од/кв.м." << DoseRule::BodySurface;
        QTest::newRow("per square metre, superscript") << "Оксаліплатин"
                                                       << "oksaliplatyn1"
                                                       << "мг/м²" << DoseRule::BodySurface;
        // The name and key from here on are mostly neutral ones that match no drug rule, which
        // leaves the spelling of the units as the one thing tested.
        QTest::newRow("per square metre, digit") << "Х"
                                                 << "kh1"
                                                 << "мг/м2" << DoseRule::BodySurface;
        QTest::newRow("per square metre, Latin") << "Х"
                                                 << "kh1"
                                                 << "mg/m2" << DoseRule::BodySurface;
        QTest::newRow("per square metre, Latin superscript") << "Х"
                                                             << "kh1"
                                                             << "mg/m²" << DoseRule::BodySurface;
        QTest::newRow("units per square metre") << "Х"
                                                << "kh1"
                                                << "Од/м²" << DoseRule::BodySurface;
        // The square may be written after the metre as well as before it.
        QTest::newRow("square metre written м.кв") << "Х"
                                                   << "kh1"
                                                   << "мг/м.кв." << DoseRule::BodySurface;
        QTest::newRow("blank after the slash") << "Х"
                                               << "kh1"
                                               << "мг/ m2" << DoseRule::BodySurface;
        // No slash at all: a blank before the metre is enough to mark the unit as per square
        // metre.
        QTest::newRow("square metre after a blank") << "Х"
                                                    << "kh1"
                                                    << "мг м2" << DoseRule::BodySurface;
        QTest::newRow("per m² per day") << "Капецитабін"
                                        << "kapetsytabin1"
                                        << "мг/м²/добу" << DoseRule::BodySurface;
        // Guards against reading the м that follows the slash as a metre; мл must not match.
        QTest::newRow("millilitres are no square metres") << "Х"
                                                          << "kh1"
                                                          << "мг/мл" << DoseRule::Flat;
        QTest::newRow("per kilogram") << "Циклофосфамід"
                                      << "tsyklofosfamid1"
                                      << "мг/кг" << DoseRule::BodyWeight;
        QTest::newRow("units per kilogram") << "Гепарин"
                                            << "heparyn1"
                                            << "Од/кг" << DoseRule::BodyWeight;
        QTest::newRow("micrograms per kilogram") << "Х"
                                                 << "kh1"
                                                 << "мкг/кг" << DoseRule::BodyWeight;
        QTest::newRow("per kilogram, Latin") << "Х"
                                             << "kh1"
                                             << "mg/kg" << DoseRule::BodyWeight;
        QTest::newRow("micrograms are flat") << "Октреотид"
                                             << "oktreotyd1"
                                             << "мкг" << DoseRule::Flat;
        QTest::newRow("capitals read too") << "Х"
                                           << "kh1"
                                           << "МГ/КВ.М." << DoseRule::BodySurface;
        QTest::newRow("milligrams are flat") << "Х"
                                             << "kh1"
                                             << "мг" << DoseRule::Flat;
        // Missing units are no error: the dose is then taken as entered.
        QTest::newRow("empty units are flat") << "Х"
                                              << "kh1"
                                              << "" << DoseRule::Flat;
    }

    // The row holds just the three fetched fields and leaves the rest empty, so the rule is shown
    // to need nothing more, neither days nor frequency.
    void rule()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(QString, units);
        QFETCH(DoseRule, rule);
        QCOMPARE(dose_rule(row_of({.name = name, .key = key, .units = units})), rule);
    }

    // Pairs the text of the rounding field with the Python function that the generated line calls.
    // A text that is not one of the known steps ends up at the function for step 1.
    void rounding_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("function");
        QTest::newRow("1") << "1"
                           << "tarvo_calc.r_dose_1";
        QTest::newRow("10") << "10"
                            << "tarvo_calc.r_dose_10";
        // Blanks around the step are ignored.
        QTest::newRow("100") << " 100 "
                             << "tarvo_calc.r_dose_100";
        QTest::newRow("0.1") << "0.1"
                             << "tarvo_calc.r_dose_01";
        QTest::newRow("0.01") << "0.01"
                              << "tarvo_calc.r_dose_001";
        // The step is matched by its spelling and not by its value: 0.10 equals 0.1 as a number,
        // yet gets the fallback.
        QTest::newRow("0.10") << "0.10"
                              << "tarvo_calc.r_dose_1";
        // A valid number without a function of its own also gets the fallback.
        QTest::newRow("5") << "5"
                           << "tarvo_calc.r_dose_1";
        QTest::newRow("empty") << ""
                               << "tarvo_calc.r_dose_1";
    }

    void rounding()
    {
        QFETCH(QString, step);
        QFETCH(QString, function);
        QCOMPARE(rounding_function(step), function);
    }

    // The count is the number of treatment days times the daily count read from the start of the
    // frequency. It is compared as text, the form in which the function returns it.
    void administrations_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("count");
        // Every seventh day from 1 to 21 is days 1, 8 and 15, and three days at two a day make 6.
        QTest::newRow("weekly, twice a day") << "1-21/7"
                                             << "2р/д"
                                             << "6";
        // An empty day list counts as one day, and a frequency that starts with no digit counts as
        // once a day.
        QTest::newRow("no days, once") << ""
                                       << "однократно"
                                       << "1";
        // Days past 365 are not counted, so a mistyped range cannot inflate the total.
        QTest::newRow("days beyond the cycle count") << "1-400"
                                                     << "1р/д"
                                                     << "365";
        // Days 0, 1 and 2 make three; day 0 is a treatment day like the others.
        QTest::newRow("day 0 counts") << "0-2"
                                      << "1р/д"
                                      << "3";
        QTest::newRow("daily count 0 is 1") << "1-3"
                                            << "0р/д"
                                            << "3";
        // Read as decimal 12; taken as octal, 012 would give 10.
        QTest::newRow("leading zeros") << "1"
                                       << "012р/д"
                                       << "12";
        // The 3 stands after the letters and is ignored, so two days at once a day give 2.
        QTest::newRow("digits only at the start") << "1-2"
                                                  << "р/д 3"
                                                  << "2";
        QTest::newRow("empty frequency") << "1-5"
                                         << ""
                                         << "5";
        // Three times 999999999 is 2999999997, more than a signed 32-bit integer can hold, so the
        // product needs a wider type.
        QTest::newRow("largest daily count") << "1-3"
                                             << "999999999р/д"
                                             << "2999999997";
        // One more than the largest accepted count. It is not cut down to the limit but replaced
        // by 1, which leaves just the three days.
        QTest::newRow("daily count beyond reason is 1") << "1-3"
                                                        << "1000000000р/д"
                                                        << "3";
        // Both limits at once: 5000 digits fit no integer type and count as 1, and the 400 days
        // are cut to 365.
        QTest::newRow("huge daily count is 1") << "1-400" << QString(5000, u'9') + "р/д"
                                               << "365";
    }

    void administrations()
    {
        QFETCH(QString, days);
        QFETCH(QString, freq);
        QFETCH(QString, count);
        QCOMPARE(administration_count(days, freq), count);
    }

    // Gives a row and the solvent volume line expected from it. An empty line means that no volume
    // may be generated, and the name must then be missing from the allowed set too.
    void volume_lines_data()
    {
        QTest::addColumn<RowValues>("row");
        QTest::addColumn<QString>("volume_line");
        QTest::addColumn<bool>("allowed");
        // A row that meets every condition for a volume: the marker in the solvent, a dose in мг
        // and two usable concentrations. Each case below starts from a fresh copy and changes one
        // field, so a failure points at that field.
        const RowValues base = {.name = "Х",
            .key = "kh1",
            .units = "мг/кв.м.",
            .days = "1",
            .solvent = " + розрахувати NaCl",
            .c_init = "10,5 мг/мл",
            .c_final = "2 мг/мл"};
        // The solvent is the final volume less the volume of the drug itself. A dose of 100 needs
        // 100 / 2.0 = 50 мл in all and brings 100 / 10.5 = 9.52 мл, which leaves 40.5 after
        // rounding. The max keeps the result from going below zero when the starting solution is
        // already the weaker one.
        QTest::newRow("comma decimal")
            << base << "kh1_solvent_vol = round(max(0.0, (kh1_dose / 2.0) - (kh1_dose / 10.5)), 1)"
            << true;
        RowValues row = base;
        // A zero would become a divisor in the Python line, so no line is written.
        row.c_init = "0 мг/мл";
        QTest::newRow("zero concentration") << row << "" << false;
        row = base;
        row.c_final = "мг/мл";
        QTest::newRow("no number") << row << "" << false;
        row = base;
        // 400 nines exceed the largest double, about 1.8e308.
        row.c_init = QString(400, u'9') + " мг/мл";
        QTest::newRow("concentration too large for a double") << row << "" << false;
        row = base;
        // Not zero as typed, but too small for a double, where it would turn into zero and then
        // into a divisor.
        row.c_final = "0," + QString(400, u'0') + "1 мг/мл";
        QTest::newRow("concentration too small for a double") << row << "" << false;
        row = base;
        // Concentrations are in мг per мл, so a dose counted in Од cannot be divided by them.
        row.units = "Од/кв.м.";
        QTest::newRow("base unit not mg") << row << "" << false;
        row = base;
        row.support = "fix";
        QTest::newRow("fixed row") << row << "" << false;
        row = base;
        row.support = "yes";
        QTest::newRow("support-only row") << row << "" << false;
        row = base;
        // The solvent has no marker asking for a calculation, as its volume is already stated.
        row.solvent = " + 100.0 мл NaCl";
        QTest::newRow("volume given") << row << "" << false;
        row = base;
        // The marker is found in capitals too; the line is the same as for the unchanged row.
        row.solvent = " + РОЗРАХУВАТИ";
        QTest::newRow("marker in capitals")
            << row << "kh1_solvent_vol = round(max(0.0, (kh1_dose / 2.0) - (kh1_dose / 10.5)), 1)"
            << true;
    }

    void volume_lines()
    {
        QFETCH(RowValues, row);
        QFETCH(QString, volume_line);
        QFETCH(bool, allowed);
        RegimenDraft draft;
        add_row(draft, row);
        const QStringList lines = dose_lines(draft);
        const QStringList volumes = lines.filter("_solvent_vol");
        // Compares the whole filtered list, so a second volume line would fail as well as a
        // missing or different one.
        QCOMPARE(volumes, volume_line.isEmpty() ? QStringList() : QStringList {volume_line});
        // The allowed set has to agree with the generated lines: a name allowed without a line
        // would have no value behind it.
        QCOMPARE(allowed_set(draft).contains("kh1_solvent_vol"), allowed);
    }

    // A daily dose is shared by the day's administrations; the printed unit
    // is the amount as typed.
    void daily_doses_and_units_data()
    {
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("dose_line");
        QTest::addColumn<QString>("unit");
        // The day's dose is halved before it reaches the function that applies body surface and
        // rounding, so each administration is rounded by itself. An entered 2500 goes in as 1250.
        QTest::newRow("capecitabine twice a day")
            << "мг/м²/добу"
            << "2р/д"
            << "kh1_dose = float(tarvo_calc.r_dose_10((var_dict['kh1'] / 2), BSA))"
            << "мг";
        // With one administration a day there is nothing to share, and the line carries no
        // division by 1.
        QTest::newRow("per day, once a day")
            << "мг/м²/добу"
            << "1р/д"
            << "kh1_dose = float(tarvo_calc.r_dose_10(var_dict['kh1'], BSA))"
            << "мг";
        // The daily mark is also found when written in words. A flat dose gets no rounding call,
        // although the row asks for step 10.
        QTest::newRow("flat per day, three times") << "мг на добу"
                                                   << "3р/д"
                                                   << "kh1_dose = float((var_dict['kh1'] / 3))"
                                                   << "мг";
        // Without a daily mark the entered dose is already that of one administration, so two a
        // day do not divide it.
        QTest::newRow("per administration, twice a day")
            << "мг/м²"
            << "2р/д"
            << "kh1_dose = float(tarvo_calc.r_dose_10(var_dict['kh1'], BSA))"
            << "мг";
        // The multiplier stays in the printed unit and the number is not converted: a dose entered
        // in thousands is printed in thousands.
        QTest::newRow("thousands of units")
            << "тис. МО/м²"
            << "1р/д"
            << "kh1_dose = float(tarvo_calc.r_dose_10(var_dict['kh1'], BSA))"
            << "тис. МО";
        QTest::newRow("thousands of units flat") << "тис. МО"
                                                 << "1р/д"
                                                 << "kh1_dose = float(var_dict['kh1'])"
                                                 << "тис. МО";
    }

    void daily_doses_and_units()
    {
        QFETCH(QString, units);
        QFETCH(QString, freq);
        QFETCH(QString, dose_line);
        QFETCH(QString, unit);
        // Days 1-14 are fixed for all cases, so the total varies with the frequency alone: 14
        // administrations at once a day, 28 at twice, 42 at three times.
        const RegimenDraft draft = draft_with("21",
            {{.name = "Х",
                .key = "kh1",
                .units = units,
                .days = "1-14",
                .freq = freq,
                .round = "10"}});
        const QStringList lines = dose_lines(draft);
        // value() gives an empty text when the list is too short, so a missing line shows up as a
        // failed comparison instead of an out-of-range access.
        QCOMPARE(lines.value(0), dose_line);
        // The total counts administrations: the dose given each time.
        QCOMPARE(lines.value(1),
            QStringLiteral("kh1_total = round(kh1_dose * %1, 2)").arg(14 * daily_count(freq)));
        QCOMPARE(dose_unit(draft.rows[0]), unit);
    }

    // The largest single dose caps the computed one, whatever the rule;
    // a field that is not a positive number caps nothing.
    void capped_doses_data()
    {
        // The limit is the outermost step of the line: it is applied to the finished dose, after
        // body size and rounding.
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("dose_line");
        QTest::newRow("per m²") << "мг/м²"
                                << "150"
                                << "kh1_dose = min(float(tarvo_calc.r_dose_1(var_dict['kh1'], "
                                   "BSA)), 150.0)";
        // The comma is read as a decimal point, and the Python line is written with a point.
        QTest::newRow("flat, decimal comma") << "мг"
                                             << "2,5"
                                             << "kh1_dose = min(float(var_dict['kh1']), 2.5)";
        // Blanks between groups of digits are dropped, and the number is written out in full,
        // without an exponent.
        QTest::newRow("digit groups")
            << "МО/кг"
            << "1 000 000"
            << "kh1_dose = min(float(tarvo_calc.r_dose_1(var_dict['kh1'], "
               "patient_weight)), 1000000.0)";
        QTest::newRow("none") << "мг"
                              << ""
                              << "kh1_dose = float(var_dict['kh1'])";
        // The number is not picked out of the text: anything beside it makes the field unusable,
        // and the dose stays uncapped.
        QTest::newRow("a unit in it") << "мг"
                                      << "2 мг"
                                      << "kh1_dose = float(var_dict['kh1'])";
        // Taken as a limit, zero would turn every dose into 0.
        QTest::newRow("zero") << "мг"
                              << "0"
                              << "kh1_dose = float(var_dict['kh1'])";
        QTest::newRow("negative") << "мг"
                                  << "-2"
                                  << "kh1_dose = float(var_dict['kh1'])";
    }

    void capped_doses()
    {
        QFETCH(QString, units);
        QFETCH(QString, max);
        QFETCH(QString, dose_line);
        // The rounding field is left empty, which is why the expected lines call the function for
        // step 1.
        const RegimenDraft draft = draft_with(
            "21", {{.name = "Х", .key = "kh1", .units = units, .days = "1", .max_dose = max}});
        QCOMPARE(dose_lines(draft).value(0), dose_line);
    }

    void allowed_set_by_support_flag()
    {
        // One row for each kind of support flag. The third has no key, and its days and frequency
        // are empty as well.
        const RegimenDraft draft = draft_with("1",
            {{.name = "А", .key = "a1", .support = "fix"},
                {.name = "Б", .key = "b1", .support = "yes"}, {.name = "В", .support = "maybe"}});
        const QSet<QString> names = allowed_set(draft);
        // A fixed row's value is entered in the host; create() computes no
        // dose or total for it.
        QVERIFY(names.contains("a1") && !names.contains("a1_dose") && !names.contains("a1_total"));
        // A support-only row adds not even its key, unlike the fixed row above.
        QVERIFY(!names.contains("b1") && !names.contains("b1_dose"));
        // An unknown flag is a calculated row; an empty key falls back to the name.
        QVERIFY(names.contains("v") && names.contains("v_dose"));
        // Names a text might plausibly use but which this draft does not make available.
        QVERIFY(!names.contains("d") && !names.contains("daysNum") && !names.contains("date_0"));
        // Of the three rows only the calculated one yields lines. Its empty days and frequency
        // count as one administration, hence the factor 1.
        QCOMPARE(dose_lines(draft),
            QStringList({"v_dose = float(var_dict['v'])", "v_total = round(v_dose * 1, 2)"}));
    }
};

// This main creates a core application without a GUI, so the tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDoseCalc)
#include "test_dose_calc.moc"
