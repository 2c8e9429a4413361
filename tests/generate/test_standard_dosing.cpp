// Standard dosing text drafted from the drug table.
#include "generate/draft_fixtures.h"
#include "generate/standard_dosing.h"

#include <QTest>

using namespace kavenor;
using namespace kavenor::test;

// Checks the text made from the drug table, one line for a drug that has a default dose and is not
// plain support, by comparing whole strings, so blanks, order and line breaks count.
class TestStandardDosing : public QObject
{
    Q_OBJECT

private slots:
    void dosing_text_data()
    {
        QTest::addColumn<RegimenDraft>("draft");
        QTest::addColumn<QString>("text");
        // Three days in a row become the range д1-3, and no line break follows the last drug.
        QTest::newRow("worked regimen")
            << worked_draft()
            << "- Дексаметазон: 8 мг в/в 1р/д д1\n- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3";
        // The blanks around the missing frequency both stay.
        QTest::newRow("empty frequency leaves two blanks") << draft_with("21",
            {{.name = "Цисплатин",
                .units = "мг/кв.м.",
                .default_dose = "75",
                .route = "в/в",
                .days = "1"}}) << "- Цисплатин: 75 мг/кв.м. в/в  д1";
        // "щодня" yields no day numbers, yet the drug is still listed.
        QTest::newRow("no days ends in д") << draft_with("21",
            {{.name = "А",
                .units = "мг",
                .default_dose = "5",
                .route = "в/в",
                .days = "щодня",
                .freq = "1р/д"}}) << "- А: 5 мг в/в 1р/д д";
        // The range is cut at 365 although the cycle has 7 days.
        QTest::newRow("days up to 365, not the cycle") << draft_with("7",
            {{.name = "А",
                .units = "мг",
                .default_dose = "5",
                .route = "в/в",
                .days = "1-400",
                .freq = "1р/д"}}) << "- А: 5 мг в/в 1р/д д1-365";
        // А lacks a default dose, ondansetron and Б are support rows; В stays because "fix" does
        // not exclude it. Its days "2,1" are sorted, and two neighbours are written 1,2 rather
        // than as a range.
        QTest::newRow("rows without default and support rows skipped") << draft_with("21",
            {{.name = "А", .units = "мг", .route = "в/в", .days = "1"}, ondansetron_row(),
                {.name = "Б",
                    .units = "мг",
                    .default_dose = "8",
                    .route = "в/в",
                    .days = "1",
                    .support = "yes"},
                {.name = "В",
                    .units = "мг",
                    .default_dose = "2",
                    .route = "в/м",
                    .days = "2,1",
                    .freq = "2р/д",
                    .support = "fix"}}) << "- В: 2 мг в/м 2р/д д1,2";
        QTest::newRow("only support rows give nothing")
            << draft_with("21", {ondansetron_row()}) << "";
        QTest::newRow("empty table") << RegimenDraft() << "";
    }

    void dosing_text()
    {
        QFETCH(RegimenDraft, draft);
        QFETCH(QString, text);
        QCOMPARE(fill_standard_dosing_from_table(draft), text);
    }
};

QTEST_GUILESS_MAIN(TestStandardDosing)
#include "test_standard_dosing.moc"
