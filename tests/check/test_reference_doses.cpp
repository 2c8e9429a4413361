// Doses held against the shipped drug reference: the published regimens
// typed as a doctor types them pass untouched; a decimal slip, a dose far too
// low, a brand name that escapes the host's cap are told; the reference
// never changes what the module computes.
#include "check/reference_doses.h"
#include "check/reference_form.h"
#include "check/regimen_check.h"
#include "generate/draft_fixtures.h"
#include "generate/module_builder.h"

#include <QTest>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// Builds a draft with exactly one drug row, given intravenously on day 1, so a test varies only
// the name, units, dose, frequency or cap. An empty max means the row carries no cap, which is
// what the cap-missing case relies on. The fixed key x1 reappears in the generated module text
// that a later test looks for.
RegimenDraft one_row(const QString &name, const QString &units, const QString &dose,
    const QString &freq = QStringLiteral("1р/д"), const QString &max = QString(),
    const QString &support = QString())
{
    return draft_with("21",
        {{.name = name,
            .key = "x1",
            .units = units,
            .default_dose = dose,
            .route = "в/в",
            .days = "1",
            .freq = freq,
            .support = support,
            .max_dose = max}});
}

// Flattens the findings for the draft's first row into strings such as "error dose-high", in the
// order they were reported. An empty list means nothing was told. It calls the reference check
// directly, so findings from the other regimen checks do not mix in. The draft must hold at least
// one row.
QStringList codes(const RegimenDraft &draft)
{
    QStringList found;
    // The row is index 0 but is passed as row number 1, because findings count rows from one.
    for (const Finding &finding :
        reference_dose_findings(draft.rows[0], 1, shipped_drug_reference()))
        found.append(severity_id(finding.severity) + u' ' + finding.code);
    return found;
}

} // namespace

// Qt runs initTestCase first, then calls each slot once per row of the slot with the same name
// plus _data. The two names must stay paired, and each QFETCH must use the column name and type
// declared there. Expected findings are compared as whole lists, so an extra, missing or reordered
// finding fails a row.
class TestReferenceDoses : public QObject
{
    Q_OBJECT

private slots:
    // A failure here stops the remaining tests. It matters because a drug the reference does not
    // know yields no findings, so with an empty reference the published regimens would pass
    // without being compared to anything.
    void initTestCase()
    {
        QVERIFY2(!shipped_drug_reference().drugs().empty(), "the shipped reference is not found");
    }

    // mFOLFOX6, FOLFIRI, R-CHOP-21, dose-dense AC and T, carboplatin AUC 5 +
    // paclitaxel, docetaxel + cisplatin, BEP, gemcitabine, capecitabine,
    // weekly paclitaxel, ABVD and their companions, at their published doses.
    void published_regimens_pass_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QString>("freq");
        // Adds one table row, with once a day as the frequency unless given. The values must be
        // streamed in the order the columns were added above.
        const auto row = [](const char *label, const char *name, const char *units,
                             const char *dose, const char *freq = "1р/д") {
            QTest::newRow(label) << QString(name) << QString(units) << QString(dose)
                                 << QString(freq);
        };
        row("mFOLFOX6 oxaliplatin", "Оксаліплатин", "мг/м²", "85");
        row("mFOLFOX6 leucovorin", "Кальцію фолінат", "мг/м²", "400");
        row("mFOLFOX6 5-FU bolus", "5-ФУ", "мг/м²", "400");
        // Units are typed in several spellings on purpose: "мг/кв.м." here and "мг/кв. м" further
        // down stand beside "мг/м²", and none may raise a finding.
        row("mFOLFOX6 5-FU 46 h", "Фторурацил", "мг/кв.м.", "2400");
        row("FOLFIRI irinotecan", "Іринотекан", "мг/м²", "180");
        row("R-CHOP rituximab", "Ритуксимаб", "мг/м²", "375");
        row("R-CHOP cyclophosphamide", "Циклофосфамід", "мг/м²", "750");
        row("R-CHOP doxorubicin", "Доксорубіцин", "мг/м²", "50");
        // Without a cap this generic name passes, while the same dose under the brand name in the
        // slips table gives cap-missing.
        row("R-CHOP vincristine", "Вінкристин", "мг/м²", "1.4");
        row("R-CHOP prednisolone", "Преднізолон", "мг", "100");
        row("AC doxorubicin", "Доксорубіцин", "мг/м²", "60");
        row("AC cyclophosphamide", "Циклофосфамід", "мг/кв. м", "600");
        row("T paclitaxel", "Паклітаксел", "мг/м²", "175");
        row("carboplatin AUC 5", "Карбоплатин", "AUC", "5");
        row("docetaxel", "Доцетаксел", "мг/м²", "75");
        row("cisplatin", "Цисплатин", "мг/м²", "75");
        // The space is a thousands separator as a doctor types it. This row and the next state one
        // dose two ways: 30 тис. МО is 30 × 1000 = 30 000 МО.
        row("BEP bleomycin", "Блеоміцин", "МО", "30 000");
        row("BEP bleomycin in thousands", "Блеоміцин", "тис. МО", "30");
        row("BEP etoposide", "Етопозид", "мг/м²", "100");
        row("BEP cisplatin", "Цисплатин", "мг/м²", "20");
        row("gemcitabine", "Гемцитабін", "мг/м²", "1000");
        // A daily amount is shared between the day's administrations: 2000 at 2р/д is 1000 each
        // time, the same dose the next row types directly.
        row("capecitabine daily", "Капецитабін", "мг/м²/добу", "2000", "2р/д");
        row("capecitabine per dose", "Капецитабін", "мг/м²", "1000", "2р/д");
        row("weekly paclitaxel", "Паклітаксел", "мг/м²", "80");
        row("ABVD doxorubicin", "Доксорубіцин", "мг/м²", "25");
        row("ABVD vinblastine", "Вінбластин", "мг/м²", "6");
        row("ABVD dacarbazine", "Дакарбазин", "мг/м²", "375");
        // The same drug is dosed per kilogram here and as a flat amount in the next row, and both
        // forms must be accepted.
        row("filgrastim per kg", "Філграстим", "мкг/кг", "5");
        row("filgrastim flat", "Філграстим", "мкг", "480");
        row("pegfilgrastim", "Пегфілграстим", "мг", "6");
        row("dexamethasone", "Дексаметазон", "мг", "8");
        row("ondansetron", "Ондансетрон", "мг", "8");
        row("trastuzumab loading", "Трастузумаб", "мг/кг", "8");
        row("bevacizumab", "Бевацизумаб", "мг/кг", "5");
        row("pemetrexed", "Пеметрексед", "мг/м²", "500");
        row("ifosfamide", "Іфосфамід", "мг/м²", "1200");
        row("mesna", "Месна", "мг/м²", "240");
        // With no entry to compare against, even an absurd dose gives no finding.
        row("a drug the reference does not know", "Оланзапін", "мг", "100000");
    }

    void published_regimens_pass()
    {
        QFETCH(QString, name);
        QFETCH(QString, units);
        QFETCH(QString, dose);
        QFETCH(QString, freq);
        QCOMPARE(codes(one_row(name, units, dose, freq)), QStringList());
    }

    void slips_are_told_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QStringList>("expected");
        // The usual range for this drug is 85–130 мг/м². Ten times the dose is an error, 160 in
        // the next row is only a warning, and 8, about a tenth of the dose, is a warning for being
        // low.
        QTest::newRow("oxaliplatin 850 for 85")
            << "Оксаліплатин"
            << "мг/м²"
            << "850" << QString() << QStringList {"error dose-high"};
        QTest::newRow("oxaliplatin above the usual range")
            << "Оксаліплатин"
            << "мг/м²"
            << "160" << QString() << QStringList {"warning dose-high"};
        QTest::newRow("oxaliplatin 8 for 85")
            << "Оксаліплатин"
            << "мг/м²"
            << "8" << QString() << QStringList {"warning dose-low"};
        QTest::newRow("carboplatin AUC 50") << "Карбоплатин"
                                            << "AUC"
                                            << "50" << QString() << QStringList {"error dose-high"};
        QTest::newRow("vincristine 14 per m²")
            << "Вінкристин"
            << "мг/м²"
            << "14" << QString() << QStringList {"error dose-high"};
        QTest::newRow("a brand the host's cap does not know")
            << "Онковін"
            << "мг/м²"
            << "1.4" << QString() << QStringList {"warning cap-missing"};
        // The dose is the one from the row above; typing the cap of 2 is enough to silence the
        // warning.
        QTest::newRow("the brand with its cap") << "Онковін"
                                                << "мг/м²"
                                                << "1.4"
                                                << "2" << QStringList {};
        // Units are converted before comparing: 100 мкг/м² is 0.1 мг/м², far below the 100 мг/м²
        // that passes in the published table.
        QTest::newRow("etoposide in micrograms")
            << "Етопозид"
            << "мкг/м²"
            << "100" << QString() << QStringList {"warning dose-low"};
        // The number is the passing daily dose, but without "/добу" and at once a day it counts as
        // 2000 in one administration, twice the 1000 accepted above.
        QTest::newRow("a daily dose read per administration")
            << "Капецитабін"
            << "мг/м²"
            << "2000" << QString() << QStringList {"warning dose-high"};
        // The same 850 is an error in readable units. Here the reference check stays silent, so
        // the doctor is not told twice about one field.
        QTest::newRow("units it cannot read are the unit check's")
            << "Оксаліплатин"
            << "мг/д"
            << "850" << QString() << QStringList {};
        // Text after the number makes the default unreadable as a dose, so there is nothing to
        // compare and no finding.
        QTest::newRow("a default that is not a number") << "Оксаліплатин"
                                                        << "мг/м²"
                                                        << "85 мг" << QString() << QStringList {};
    }

    void slips_are_told()
    {
        QFETCH(QString, name);
        QFETCH(QString, units);
        QFETCH(QString, dose);
        QFETCH(QString, max);
        QFETCH(QStringList, expected);
        // The frequency is spelled out only because max follows it in the parameter list.
        const RegimenDraft draft = one_row(name, units, dose, QStringLiteral("1р/д"), max);
        QCOMPARE(codes(draft), expected);
    }

    // The check carries them, each with the reference's source, and the
    // module is the same with or without them.
    void the_check_tells_and_the_module_keeps_the_dose()
    {
        const RegimenDraft draft = one_row("Оксаліплатин", "мг/м²", "850");
        const std::vector<Finding> findings = check_regimen(draft);
        // The full check may report other findings as well, so the wanted one is searched for by
        // code instead of by position.
        const auto found = std::find_if(findings.begin(), findings.end(),
            [](const Finding &finding) { return finding.code == "dose-high"; });
        // QVERIFY returns from the test on failure, so the lines below never dereference the end
        // iterator.
        QVERIFY(found != findings.end());
        QCOMPARE(found->place.row(), std::optional<int>(1));
        // The message has to quote the dose as typed with its units, the usual range and the
        // regimen it comes from; the full text is printed if any part is absent.
        QVERIFY2(found->message.contains("«850 мг/м²»") && found->message.contains("85–130 мг/м²")
                && found->message.contains("mFOLFOX6"),
            qPrintable(found->message));
        // The generated line still takes the dose from the form value x1 and the body surface,
        // although the draft has just been reported as too high.
        QVERIFY(build_module_text(draft).contains(
            "x1_dose = float(tarvo_calc.r_dose_1(var_dict['x1'], BSA))"));
    }

    // The course: the per-cycle amount of a drug's rows on the limit's basis
    // times the cycles, against the lifetime limits.
    void courses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("cycles");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("doxorubicin 60 × 6: 360") << "Доксорубіцин"
                                                 << "мг/м²"
                                                 << "60"
                                                 << "1"
                                                 << "6" << QStringList {};
        // The cumulative limit has two steps: 60 × 8 = 480 gives a warning, and 60 × 10 = 600 in
        // the next row gives an error.
        QTest::newRow("doxorubicin 60 × 8: 480")
            << "Доксорубіцин"
            << "мг/м²"
            << "60"
            << "1"
            << "8" << QStringList {"warning course-over-limit"};
        QTest::newRow("doxorubicin 60 × 10: 600")
            << "Доксорубіцин"
            << "мг/м²"
            << "60"
            << "1"
            << "10" << QStringList {"error course-over-limit"};
        // Without a cycle count there is no course total, so an empty field is accepted silently,
        // unlike the unreadable text in the last row.
        QTest::newRow("doxorubicin without cycles") << "Доксорубіцин"
                                                    << "мг/м²"
                                                    << "60"
                                                    << "1" << QString() << QStringList {};
        // The limit itself is still allowed: 90 × 10 = 900 passes, while 1000 in the next row is
        // an error.
        QTest::newRow("epirubicin 90 × 10: 900, at the limit") << "Епірубіцин"
                                                               << "мг/м²"
                                                               << "90"
                                                               << "1"
                                                               << "10" << QStringList {};
        QTest::newRow("epirubicin 100 × 10: 1000")
            << "Епірубіцин"
            << "мг/м²"
            << "100"
            << "1"
            << "10" << QStringList {"error course-over-limit"};
        // Each listed day counts as a dose: 30 000 × 3 days × 4 cycles = 360 000. The next row
        // reaches 30 × 1000 × 3 × 5 = 450 000 after conversion from thousands and goes over.
        QTest::newRow("BEP bleomycin × 4: 360 000 МО") << "Блеоміцин"
                                                       << "МО"
                                                       << "30 000"
                                                       << "1,8,15"
                                                       << "4" << QStringList {};
        QTest::newRow("BEP bleomycin × 5: 450 000 МО")
            << "Блеоміцин"
            << "тис. МО"
            << "30"
            << "1,8,15"
            << "5" << QStringList {"error course-over-limit"};
        QTest::newRow("cycles not a number") << "Доксорубіцин"
                                             << "мг/м²"
                                             << "60"
                                             << "1"
                                             << "шість" << QStringList {"warning cycles-invalid"};
    }

    void courses()
    {
        QFETCH(QString, name);
        QFETCH(QString, units);
        QFETCH(QString, dose);
        QFETCH(QString, days);
        QFETCH(QString, cycles);
        QFETCH(QStringList, expected);
        // Built here instead of with one_row, since the administration days vary. Cycles belong to
        // the whole draft, not to a row, and are set afterwards.
        RegimenDraft draft = draft_with("21",
            {{.name = name,
                .key = "x1",
                .units = units,
                .default_dose = dose,
                .days = days,
                .freq = "1р/д"}});
        draft.cycles = cycles;
        QStringList found;
        for (const Finding &finding : course_findings(draft, shipped_drug_reference()))
            found.append(severity_id(finding.severity) + u' ' + finding.code);
        QCOMPARE(found, expected);
    }

    void amounts_convert_within_their_kind_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("factor"); // 0: they do not convert
        // The factor multiplies an amount in the first unit to give the second: 1 мкг is 0.001 мг.
        QTest::newRow("мкг in мг") << "мкг"
                                   << "мг" << 0.001;
        QTest::newRow("г in мг") << "г"
                                 << "мг" << 1000.0;
        QTest::newRow("тис. МО in МО") << "тис. МО"
                                       << "МО" << 1000.0;
        QTest::newRow("mg in мг") << "mg"
                                  << "мг" << 1.0;
        // International units measure activity, not mass, so no general factor to milligrams
        // exists; volume in the next row is refused likewise.
        QTest::newRow("МО in мг") << "МО"
                                  << "мг" << 0.0;
        QTest::newRow("мл in мг") << "мл"
                                  << "мг" << 0.0;
    }

    void amounts_convert_within_their_kind()
    {
        QFETCH(QString, amount);
        QFETCH(QString, unit);
        QFETCH(double, factor);
        // An empty result becomes 0.0, which matches the table's mark for units that do not
        // convert.
        QCOMPARE(amount_factor(amount, unit).value_or(0.0), factor);
    }

    // A name the reference knows fills the units its doses are published
    // in and its largest single dose, only where the doctor left the form
    // as it starts.
    void form_filled_from_the_reference_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("units"); // as in the form before
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("max_dose");
        QTest::addColumn<QString>("units_after");
        QTest::addColumn<QString>("route_after");
        QTest::addColumn<QString>("max_after");
        // clang-format off
        QTest::newRow("a brand: per m², cap 2")
            << "Онковін" << "мг/кв.м." << "в/в" << "" << "мг/м²" << "в/в" << "2";
        // Each field is judged on its own: the units differ from the starting "мг/кв.м." and stay,
        // yet the untouched cap is still filled with 2.
        QTest::newRow("typed units kept")
            << "Вінкристин" << "мг" << "в/в" << "" << "мг" << "в/в" << "2";
        // Empty units count as untouched and are filled, and the Latin spelling of the name finds
        // the same drug.
        QTest::newRow("typed cap kept")
            << "vincristine" << "" << "в/в" << "1.5" << "мг/м²" << "в/в" << "1.5";
        QTest::newRow("by AUC, no cap")
            << "Карбоплатин" << "мг/кв.м." << "в/в" << "" << "AUC" << "в/в" << "";
        // When the reference gives no usual route, the starting one remains.
        QTest::newRow("flat, cap 16, no usual route")
            << "Ондансетрон" << "мг/кв.м." << "в/в" << "" << "мг" << "в/в" << "16";
        QTest::newRow("by mouth")
            << "Капецитабін" << "мг/кв.м." << "в/в" << "" << "мг/м²" << "перорально" << "";
        QTest::newRow("under the skin")
            << "Filgrastim" << "мг/кв.м." << "" << "" << "мкг/кг" << "п/ш" << "";
        // "п/ш" differs from the starting "в/в", so it counts as the doctor's choice and is not
        // replaced by "перорально".
        QTest::newRow("typed route kept")
            << "Капецитабін" << "мг/кв.м." << "п/ш" << "" << "мг/м²" << "п/ш" << "";
        QTest::newRow("unknown: as it was")
            << "Невідомий" << "мг/кв.м." << "в/в" << "" << "мг/кв.м." << "в/в" << "";
        // clang-format on
    }

    void form_filled_from_the_reference()
    {
        QFETCH(QString, name);
        QFETCH(QString, units);
        QFETCH(QString, route);
        QFETCH(QString, max_dose);
        QFETCH(QString, units_after);
        QFETCH(QString, route_after);
        QFETCH(QString, max_after);
        // The cleared form is the baseline that tells starting values from typed ones. The edited
        // form is a copy, so the baseline stays unchanged for the comparison.
        const DrugForm cleared
            = cleared_drug_form({QStringLiteral("мг/кв.м."), QStringLiteral("мг")},
                {QStringLiteral("в/в")}, {QStringLiteral("1р/д")});
        DrugForm form = cleared;
        form.drug_name = name;
        form.drug_units = units;
        form.drug_route = route;
        form.drug_max_dose = max_dose;
        const DrugForm filled = filled_from_reference(form, cleared, shipped_drug_reference());
        QCOMPARE(filled.drug_units, units_after);
        QCOMPARE(filled.drug_route, route_after);
        QCOMPARE(filled.drug_max_dose, max_after);
        // The dose itself is never filled in from the reference; it stays whatever the form held.
        QCOMPARE(filled.drug_default, form.drug_default);
    }
};

// Runs the slots under a core application without a GUI. The moc include after it is needed
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestReferenceDoses)
#include "test_reference_doses.moc"
