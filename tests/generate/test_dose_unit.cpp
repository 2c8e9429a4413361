// Units read as a doctor writes them: the amount, per what, per day or per
// administration, and what is left unread.
#include "generate/dose_unit.h"

#include <QTest>

using namespace kavenor;

// The test table keeps its cells as meta-typed values, so both enums are declared to Qt's type
// system before addColumn and QFETCH use them as column types.
Q_DECLARE_METATYPE(kavenor::DoseBasis)
Q_DECLARE_METATYPE(kavenor::DosePeriod)

class TestDoseUnit : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the two slots by name: reads_data() fills the table first, then reads() runs
    // once for each row.
    void reads_data();
    void reads();
};

void TestDoseUnit::reads_data()
{
    // Rows stream their cells in this column order, and reads() fetches them by these names and
    // types, so a change here has to be made there too.
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<DoseBasis>("basis");
    QTest::addColumn<DosePeriod>("period");
    QTest::addColumn<QString>("leftover");

    const auto flat = DoseBasis::Flat;
    const auto area = DoseBasis::PerSquareMetre;
    const auto kg = DoseBasis::PerKilogram;
    const auto auc = DoseBasis::Auc;
    const auto each = DosePeriod::Administration;
    const auto day = DosePeriod::Day;

    // Per m², every spelling a doctor uses.
    const QStringList areas {"мг/кв.м.", "мг/кв.м", "мг/кв. м", "мг/кв м", "мг/м кв.", "мг/м.кв",
        "мг/м²", "мг/М²", "мг/м2", "мг/m²", "мг/m^2", "мг/м^2", "мг/M2", "мг на м²", "мг на кв.м.",
        "мг/ м²", "мг кв.м.", " мг/кв.м. "};
    // Each spelling becomes a row named after itself. The last one has blanks on both sides and
    // still expects "мг" with nothing left over, so outer blanks do not count as unread text.
    for (const QString &units : areas)
        QTest::newRow(qPrintable(units)) << units << "мг" << area << each << "";
    QTest::newRow("Од/кв.м.") << "Од/кв.м."
                              << "Од" << area << each << "";
    // The amount may hold a blank and a full stop of its own; it is kept whole up to the basis.
    QTest::newRow("thousands of units") << "тис. МО/м²"
                                        << "тис. МО" << area << each << "";

    // Per kg and flat: "мкг" is no kilogram.
    QTest::newRow("мг/кг") << "мг/кг"
                           << "мг" << kg << each << "";
    // Both parts end in "кг": the one before the slash has to stay in the amount while the one
    // after it sets the basis.
    QTest::newRow("мкг/кг") << "мкг/кг"
                            << "мкг" << kg << each << "";
    // The basis is matched in capitals too, while the amount comes back as typed.
    QTest::newRow("MG/KG") << "mg/KG"
                           << "mg" << kg << each << "";
    QTest::newRow("на кг") << "мг на кг"
                           << "мг" << kg << each << "";
    QTest::newRow("мкг") << "мкг"
                         << "мкг" << flat << each << "";
    QTest::newRow("мг") << "мг"
                        << "мг" << flat << each << "";
    QTest::newRow("тис. МО") << "тис. МО"
                             << "тис. МО" << flat << each << "";
    // Empty units count as fully read: flat, per administration, with no amount.
    QTest::newRow("empty") << ""
                           << "" << flat << each << "";

    // Per day, before or after the basis.
    QTest::newRow("мг/м²/добу") << "мг/м²/добу"
                                << "мг" << area << day << "";
    QTest::newRow("мг/кв.м./доба") << "мг/кв.м./доба"
                                   << "мг" << area << day << "";
    QTest::newRow("мг/добу/м²") << "мг/добу/м²"
                                << "мг" << area << day << "";
    QTest::newRow("mg/m2/day") << "mg/m2/day"
                               << "mg" << area << day << "";
    QTest::newRow("мг на добу") << "мг на добу"
                                << "мг" << flat << day << "";
    QTest::newRow("мкг/кг/добу") << "мкг/кг/добу"
                                 << "мкг" << kg << day << "";

    // AUC, in any case.
    QTest::newRow("AUC") << "AUC"
                         << "" << auc << each << "";
    QTest::newRow("auc") << "auc"
                         << "" << auc << each << "";
    QTest::newRow("мг AUC") << "мг/AUC"
                            << "мг" << auc << each << "";

    // What is left is named as typed.
    QTest::newRow("cap in the units") << "мг/м² (макс. 150 мг)"
                                      << "мг" << area << each << "(макс. 150 мг)";
    // "/д" is not taken for a day, so the period stays Administration and the text is reported
    // with its slash.
    QTest::newRow("per day abbreviated") << "мг/м²/д"
                                         << "мг" << area << each << "/д";
    QTest::newRow("concentration") << "мг/мл"
                                   << "мг" << flat << each << "/мл";
    // The first basis wins; a second one stays unread and does not replace it.
    QTest::newRow("two bases") << "мг/м²/кг"
                               << "мг" << area << each << "/кг";
    QTest::newRow("per day twice") << "мг/добу/добу"
                                   << "мг" << flat << day << "/добу";
    QTest::newRow("after AUC") << "AUC 5"
                               << "" << auc << each << "5";
}

void TestDoseUnit::reads()
{
    QFETCH(QString, units);
    QFETCH(QString, amount);
    QFETCH(DoseBasis, basis);
    QFETCH(DosePeriod, period);
    QFETCH(QString, leftover);
    const DoseUnit unit = read_dose_unit(units);
    QCOMPARE(unit.amount, amount);
    QCOMPARE(unit.basis, basis);
    QCOMPARE(unit.period, period);
    QCOMPARE(unit.leftover, leftover);
    QCOMPARE(unit.read(), leftover.isEmpty());
    // The offset counts in the units as passed in, so a caller can mark the unread part there: in
    // "мг/м² (макс. 150 мг)" the leftover starts at 6.
    if (!leftover.isEmpty())
        QCOMPARE(units.mid(unit.leftover_offset, leftover.size()), leftover);
    // Checked on each row, so leftovers such as "/д" or "/кг" must not pass for a cap.
    QCOMPARE(unit.leftover_is_cap(), leftover.contains(u"макс"));
}

QTEST_GUILESS_MAIN(TestDoseUnit)
#include "test_dose_unit.moc"
