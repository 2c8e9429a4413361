// The cycle calendar over drafts of a few rows: marked days as the protocol
// skeleton lays them out (day 0, combined groups, days beyond the cycle),
// dimmed days, dates in the header, and the model's own consistency.
#include "calendar/cycle_calendar_model.h"
#include "calendar/day_block.h"
#include "generate/draft_fixtures.h"
#include "generate/protocol_skeleton.h"
#include "text/day_notation.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace kavenor;
using namespace kavenor::test;

namespace {

using Role = CycleCalendarModel::Role;

// The days of a row's marked cells, as a compact day pattern ("1-3,8").
QString marked_days(const CycleCalendarModel &model, int row, int role = Role::GivenRole)
{
    // The role's value is read as a bool, so a number such as the one GroupRole holds counts as a
    // mark when it is not zero. Days come from day_of_column(), because a day 0 column shifts the
    // numbering: column 0 is then day 0, otherwise day 1. With no columns the pattern is empty.
    QList<int> days;
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.index(row, column).data(role).toBool())
            days.append(model.day_of_column(column));
    }
    // Runs of three or more days are written as a range and two neighbours as a list, so the
    // expected strings must read "2-4,6,7" and not "2-4,6-7".
    return compact_pattern(days);
}

QString dimmed_days(const CycleCalendarModel &model)
{
    // Dimming belongs to the column, so it is read from the horizontal header. In the expected
    // values a day is dimmed when no row has a mark on it, whether given, in a group or still
    // running.
    QList<int> days;
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal, Role::DimmedRole).toBool())
            days.append(model.day_of_column(column));
    }
    return compact_pattern(days);
}

// Day numbers of the blocks in which a skeleton line names the drug.
QString skeleton_days(const QString &skeleton, const QString &name)
{
    // The skeleton is scanned from top to bottom, and a drug line counts for the day heading last
    // seen above it. The -1 keeps lines before the first heading out.
    QList<int> days;
    int day = -1;
    // The pattern is tied to the exact text of the skeleton: eight blanks, then [str(f", then the
    // day heading. If the generator's indentation changes, no heading matches and the result is
    // empty.
    static const QRegularExpression header(QStringLiteral("^        \\[str\\(f\"День (\\d+)\\."));
    for (const QString &line : skeleton.split(u'\n')) {
        const QRegularExpressionMatch match = header.match(line);
        if (match.hasMatch())
            day = match.captured(1).toInt();
        else if (day >= 0 && line.startsWith(QStringLiteral("         str(f\" "))
            && line.contains(name))
            days.append(day);
    }
    // A drug named on several lines of one block adds its day several times in a row. std::unique
    // drops just such neighbours, which is enough while a day's lines stay together.
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return compact_pattern(days);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// named without that ending. Each test builds its own draft and model, so none depends on the
// order in which they run.
class TestCycleCalendarModel : public QObject
{
    Q_OBJECT

private slots:
    // Row 1 "Препарат" with the given days and frequency; row 2, support-only
    // "Супровід" on day 1; with group days, both in one combined group.
    void days_data()
    {
        // The column names and types must match the QFETCH calls in days(), since Qt Test looks
        // them up by name at run time.
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<bool>("day0");
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("group_days"); // null: no group
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("grouped");
        // The doses on the first given day; it is not compared when no day is given.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("dimmed");
        // The finding codes for row 0, in the order the model reports them.
        QTest::addColumn<QStringList>("findings");

        QTest::newRow("weekly") << "1,8,15"
                                << "21" << false << "1р/д" << QString() << 21 << "1,8,15"
                                << "" << 1 << "2-7,9-14,16-21" << QStringList {};
        // From 1 in steps of 7 up to 21 gives 1, 8 and 15; the next step, 22, is past the end. The
        // frequency makes the count 2, shown as "2×".
        QTest::newRow("range with a step, twice a day")
            << "1-21/7"
            << "21" << false << "2р/д" << QString() << 21 << "1,8,15"
            << "" << 2 << "2-7,9-14,16-21" << QStringList {};
        // A cycle of 3 with day 0 has four columns, days 0 to 3. An empty frequency still counts
        // as one dose.
        QTest::newRow("day 0 on") << "0-2"
                                  << "3" << true << "" << QString() << 4 << "0-2"
                                  << "" << 1 << "3" << QStringList {};
        // Without the day 0 column, day 0 falls outside the grid and is reported with the same
        // code as a day after the end.
        QTest::newRow("day 0 off") << "0-2"
                                   << "3" << false << "" << QString() << 3 << "1,2"
                                   << "" << 1 << "3" << QStringList {"days-beyond"};
        QTest::newRow("beyond the cycle") << "1-20"
                                          << "14" << false << "1р/д" << QString() << 14 << "1-14"
                                          << "" << 1 << "" << QStringList {"days-beyond"};
        // Row 0 has no mark at all, yet day 1 is not dimmed, because the support row is given
        // then.
        QTest::newRow("only beyond the cycle")
            << "15"
            << "14" << false << "1р/д" << QString() << 14 << ""
            << "" << 0 << "2-14" << QStringList {"days-none", "days-beyond"};
        // A semicolon does not separate days: nothing is read from "1;8", so both the bad token
        // and the lack of days are reported.
        QTest::newRow("semicolon") << "1;8"
                                   << "14" << false << "1р/д" << QString() << 14 << ""
                                   << "" << 0 << "2-14" << QStringList {"days-token", "days-none"};
        // Blanks break the range apart: 1 and 5 are read as single days, days 2 to 4 stay
        // unmarked, and one token finding is reported.
        QTest::newRow("blanks in a range") << "1 - 5"
                                           << "7" << false << "1р/д" << QString() << 7 << "1,5"
                                           << "" << 1 << "2-4,6,7" << QStringList {"days-token"};
        // Day 1 is in both the row's own days and the group's. Its count stays 3, not 6, so the
        // two sources are not added up.
        QTest::newRow("group on the first day") << "1-3"
                                                << "5" << false << "3р/д"
                                                << "1" << 5 << "1-3"
                                                << "1" << 3 << "4,5" << QStringList {};
        // The given days are the union of the row's own day 1 and the group's days 4 and 5, while
        // the group mark stays on 4 and 5.
        QTest::newRow("group on days the drug has not") << "1"
                                                        << "5" << false << "3р/д"
                                                        << "4,5" << 5 << "1,4,5"
                                                        << "4,5" << 3 << "2,3" << QStringList {};
        QTest::newRow("group on day 0") << "0"
                                        << "2" << true << ""
                                        << "0" << 3 << "0"
                                        << "0" << 1 << "2" << QStringList {};
        // Day 3 of a two-day cycle has no column, so the group leaves no mark. The row's own
        // findings stay empty, as its own day 1 is fine.
        QTest::newRow("group beyond the cycle") << "1"
                                                << "2" << false << ""
                                                << "3" << 2 << "1"
                                                << "" << 1 << "2" << QStringList {};
        // A cycle length of 0 gives no columns, and then the row's days are not reported either.
        QTest::newRow("unusable cycle") << "1"
                                        << "0" << false << "" << QString() << 0 << ""
                                        << "" << 0 << "" << QStringList {};
        // A cycle of 1001 days is refused as a whole, not cut down to a shorter grid.
        QTest::newRow("cycle too long") << "1"
                                        << "1001" << false << "" << QString() << 0 << ""
                                        << "" << 0 << "" << QStringList {};
    }

    // Lays out one draft per table row and compares the model's marks, counts, dimming and
    // findings with the table, then the marks with the generated skeleton.
    void days()
    {
        QFETCH(QString, days);
        QFETCH(QString, cycle);
        QFETCH(bool, day0);
        QFETCH(QString, freq);
        QFETCH(QString, group_days);
        QFETCH(int, columns);
        QFETCH(QString, given);
        QFETCH(QString, grouped);
        QFETCH(int, count);
        QFETCH(QString, dimmed);
        QFETCH(QStringList, findings);

        RegimenDraft draft = draft_with(cycle,
            {{.name = "Препарат",
                 .key = "preparat1",
                 .units = "мг",
                 .default_dose = "1",
                 .route = "в/в",
                 .days = days,
                 .freq = freq},
                {.name = "Супровід",
                    .key = "suprovid1",
                    .units = "мг",
                    .route = "в/в",
                    .days = "1",
                    .support = "yes"}});
        draft.add_day0 = day0;
        // A null string means no group, which is why isNull() is asked and not isEmpty(). Members
        // are named by the iid of their rows, so the group can be added only once the rows exist.
        if (!group_days.isNull())
            draft.combo_groups.push_back({.items = {draft.rows[0].iid, draft.rows[1].iid},
                .route = "в/в",
                .days = group_days,
                .freq = freq});

        CycleCalendarModel model;
        // The tester is attached before the draft is set, so it also checks the signals sent while
        // the grid is laid out. In QtTest mode a broken model rule fails the running test.
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.set_draft(draft);
        // QCOMPARE leaves the slot on the first mismatch, so checking the size first keeps the
        // later checks from reading cells that are not there.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), columns);
        QCOMPARE(marked_days(model, 0), given);
        QCOMPARE(marked_days(model, 0, Role::GroupRole), grouped);
        QCOMPARE(dimmed_days(model), dimmed);
        // front() needs a non-empty list, so rows that expect no days skip this part. The bound of
        // 1000 is wide enough for the days expected in the table.
        if (!given.isEmpty()) {
            const int first = model.column_of_day(parse_days(given, 1000).front());
            QCOMPARE(model.index(0, first).data(Role::DailyCountRole).toInt(), count);
            // The cell shows its count from two doses up: 3 gives "3×", while 1 leaves the text
            // empty.
            QCOMPARE(model.index(0, first).data().toString(),
                count > 1 ? QStringLiteral("%1×").arg(count) : QString());
        }
        QStringList codes;
        for (const Finding &finding : model.day_findings(0))
            codes.append(finding.code);
        QCOMPARE(codes, findings);
        // Here just the number of entries is compared, so the wording for the header may change
        // freely.
        QCOMPARE(model.headerData(0, Qt::Vertical, Role::DayFindingsRole).toStringList().size(),
            findings.size());
        QCOMPARE(model.headerData(1, Qt::Vertical, Role::SupportRole).toBool(), true);
        QCOMPARE(model.index(0, 0).data(Role::SupportRole).toBool(), false);

        // The marks are the days the skeleton gives the drug a line.
        const Result<QString> skeleton = generate_protocol_skeleton(draft);
        // The comparison is made when a skeleton could be generated; other drafts end here. Group
        // days count too, since the skeleton's lines are searched for the drug's name.
        if (skeleton)
            QCOMPARE(marked_days(model, 0), skeleton_days(skeleton.value(), "Препарат"));
    }

    // A combined group is one joined mark over its members' rows; a member
    // that is not next to another keeps its own mark.
    void joined_group_marks()
    {
        // The third row is not in the group and stands between the second and the fourth, which
        // separates the fourth from the other members.
        RegimenDraft draft = draft_with("3",
            {{.name = "А", .key = "a1", .days = "1-3"}, {.name = "Б", .key = "b1", .days = "1-3"},
                {.name = "В", .key = "v1", .days = "1-3"},
                {.name = "Г", .key = "h1", .days = "2"}});
        draft.combo_groups.push_back(
            {.items = {draft.rows[0].iid, draft.rows[1].iid, draft.rows[3].iid}, .days = "2"});
        CycleCalendarModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.set_draft(draft);
        const int day2 = model.column_of_day(2);
        // Packs three roles into one string: the group number, then ^ if the mark joins the row
        // above, then v if it joins the row below. "1^-" is a mark of group 1 that ends a joined
        // run.
        const auto joins = [&](int row) {
            const QModelIndex cell = model.index(row, day2);
            return QStringLiteral("%1%2%3")
                .arg(cell.data(Role::GroupRole).toInt())
                .arg(cell.data(Role::JoinsPreviousRole).toBool() ? "^" : "-")
                .arg(cell.data(Role::JoinsNextRole).toBool() ? "v" : "-");
        };
        // The first two rows join each other. The second does not join downwards, as the third is
        // no member, and the fourth has the group's mark with no join on either side.
        QCOMPARE(joins(0), QString("1-v"));
        QCOMPARE(joins(1), QString("1^-"));
        QCOMPARE(joins(2), QString("0--"));
        QCOMPARE(joins(3), QString("1--"));
        // The row between the members is still given on day 2 by its own days.
        QCOMPARE(model.index(2, day2).data(Role::GivenRole).toBool(), true);
        // The group covers day 2 alone, so on day 1 a member has a mark but no group.
        QCOMPARE(model.index(0, model.column_of_day(1)).data(Role::GroupRole).toInt(), 0);
    }

    // A long infusion is marked where it starts and, apart from that, on the
    // days it still runs; the cycle's end bounds it.
    void long_infusions_run_on_data()
    {
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("dimmed");
        // 46 hours are one full day and 22 hours more, so each start reaches into one further day:
        // 1 into 2, and 8 into 9. Running days are not dimmed.
        QTest::newRow("46 h pump on days 1 and 8") << "46"
                                                   << "1,8"
                                                   << "1,8"
                                                   << "2,9"
                                                   << "3-7,10-14";
        // 96 hours are exactly four days, so days 2 to 4 follow the start and day 5 is free.
        QTest::newRow("96 h from day 1") << "96"
                                         << "1"
                                         << "1"
                                         << "2-4"
                                         << "5-14";
        // The boundary: 24 hours fill the starting day and do not spill into day 2.
        QTest::newRow("exactly 24 h") << "24"
                                      << "1"
                                      << "1"
                                      << ""
                                      << "2-14";
        QTest::newRow("a short infusion") << "2"
                                          << "1"
                                          << "1"
                                          << ""
                                          << "2-14";
        // 120 hours from day 13 would last through day 17, but the grid ends at 14.
        QTest::newRow("runs past the cycle's end") << "120"
                                                   << "13"
                                                   << "13"
                                                   << "14"
                                                   << "1-12";
        // Hours with a unit typed after them do not count as a number: the start keeps its mark
        // and no day is shown as running.
        QTest::newRow("not a number") << "46 год"
                                      << "1"
                                      << "1"
                                      << ""
                                      << "2-14";
    }

    // Given and running days are compared separately, so a starting day that also showed up as
    // running would fail.
    void long_infusions_run_on()
    {
        QFETCH(QString, hours);
        QFETCH(QString, days);
        QFETCH(QString, given);
        QFETCH(QString, running);
        QFETCH(QString, dimmed);
        const RegimenDraft draft = draft_with("14",
            {{.name = "5-ФУ", .key = "f1", .days = days, .freq = "1р/д", .infusion_hours = hours}});
        CycleCalendarModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.set_draft(draft);
        QCOMPARE(marked_days(model, 0), given);
        QCOMPARE(marked_days(model, 0, Role::RunningRole), running);
        QCOMPARE(dimmed_days(model), dimmed);
        // A day the infusion runs on says so; it is not another dose.
        if (!running.isEmpty()) {
            // The first running day stands for the others; the guard above keeps [0] off an empty
            // list.
            const QModelIndex cell
                = model.index(0, model.column_of_day(parse_days(running, 14)[0]));
            QCOMPARE(cell.data(Role::DailyCountRole).toLongLong(), 0);
            QVERIFY(cell.data(Qt::ToolTipRole).toString().contains("триває інфузія"));
        }
    }

    void header_dates()
    {
        RegimenDraft draft = worked_draft();
        draft.add_day0 = true;
        CycleCalendarModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The date is set before the draft on purpose: laying out the grid must keep it.
        model.set_start_date(QDate(2025, 3, 3));
        model.set_draft(draft);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.headerData(0, Qt::Horizontal, Role::DayRole).toInt(), 0);
        // The start date belongs to day 1, so day 0 falls on the day before, 2 March, and day 3 in
        // column 3 on 5 March.
        QCOMPARE(model.headerData(0, Qt::Horizontal, Role::DateRole).toDate(), QDate(2025, 3, 2));
        QCOMPARE(model.headerData(3, Qt::Horizontal, Role::DateRole).toDate(), QDate(2025, 3, 5));
        // The header text is the day number with the date on a second line, as day and month
        // without the year.
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("1\n03.03"));
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QString("Дексаметазон"));
        QCOMPARE(
            model.headerData(1, Qt::Vertical, Role::RowIdRole).toLongLong(), draft.rows[1].iid);

        // The spy is created after the first layout, so it counts just the signals of the new
        // date. One signal must cover the header, not one per column.
        QSignalSpy changed(&model, &QAbstractItemModel::headerDataChanged);
        model.set_start_date(QDate(2025, 4, 1));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.headerData(1, Qt::Horizontal, Role::DateRole).toDate(), QDate(2025, 4, 1));
    }

    // Two rows of one drug are named by their routes, in the header and in
    // the cells' tips.
    void rows_of_one_drug_are_told_apart()
    {
        // The name is the same and the keys differ, so it is the shared name that brings the route
        // into the label.
        const RegimenDraft draft = draft_with("14",
            {{.name = "Фторурацил", .key = "ftoruratsyl1", .route = "в/в болюсно", .days = "1"},
                {.name = "Фторурацил",
                    .key = "ftoruratsyl2",
                    .route = "в/в інфузія 46 год",
                    .days = "1-2"}});
        CycleCalendarModel model;
        model.set_draft(draft);
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(),
            QStringLiteral("Фторурацил (в/в болюсно)"));
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(),
            QStringLiteral("Фторурацил (в/в інфузія 46 год)"));
        model.set_start_date(QDate(2025, 3, 3));
        // Day 2 is one day after the start on 3 March. The tip gives the date with its year,
        // unlike the column header.
        QCOMPARE(model.index(1, model.column_of_day(2)).data(Qt::ToolTipRole).toString(),
            QStringLiteral("Фторурацил (в/в інфузія 46 год) — день 2 (04.03.2025)"));
    }

    // The grid follows the draft: every change lays it out again.
    void follows_the_draft()
    {
        // One model takes three drafts in turn, growing and then shrinking to nothing, with the
        // tester watching each change.
        RegimenDraft draft = worked_draft();
        CycleCalendarModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.set_draft(draft);
        QCOMPARE(model.rowCount(), 2);
        draft.days_num = "7";
        add_row(draft, ondansetron_row());
        model.set_draft(draft);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 7);
        // No rows and a cycle length that is not a number must leave an empty grid, with nothing
        // kept from the seven-day one.
        draft.rows.clear();
        draft.days_num = "x";
        model.set_draft(draft);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    // A cell leads to its day's block in the protocol box: the first
    // "День n." that stands alone, on the skeleton and on text typed by hand.
    void day_block_places_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        // The result is dereferenced unchecked, so worked_draft() must remain a draft that yields
        // a skeleton.
        const QString skeleton = *generate_protocol_skeleton(worked_draft());
        const QStringList lines = skeleton.split(u'\n');
        // Finds the expected line by its text, counting from 1 as day_block_place() does, so the
        // rows survive a change in the skeleton's length.
        const auto line_of = [&lines](const QString &text) {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (lines[i].contains(text))
                    return int(i) + 1;
            }
            return 0;
        };
        // Column 16 follows from the heading's prefix: eight blanks and the seven characters
        // [str(f" come before the day's name.
        QTest::newRow("skeleton, day 1")
            << skeleton << 1 << line_of(QStringLiteral("День 1.")) << 16;
        QTest::newRow("skeleton, day 3")
            << skeleton << 3 << line_of(QStringLiteral("День 3.")) << 16;
        QTest::newRow("day 1 is not day 10") << QStringLiteral("День 10.\nДень 1.") << 1 << 2 << 1;
        QTest::newRow("a word ending in the name is not it")
            << QStringLiteral("Наступний день 2.\nxДень 2.\n  День 2. ") << 2 << 3 << 3;
        QTest::newRow("CR LF lines") << QStringLiteral("a\r\nb\r\nДень 0.") << 0 << 3 << 1;
        QTest::newRow("no such day") << QStringLiteral("День 1.") << 2 << 0 << 0;
        QTest::newRow("no dot, no block") << QStringLiteral("День 5 ") << 5 << 0 << 0;
    }
    void day_block_places()
    {
        QFETCH(QString, protocol);
        QFETCH(int, day);
        QFETCH(int, line);
        QFETCH(int, column);
        const auto place = day_block_place(protocol, day);
        if (line == 0) {
            QVERIFY(!place);
            return;
        }
        // QVERIFY leaves the slot when there is no place, so the two reads after it have a value.
        QVERIFY(place);
        QCOMPARE(place->line, line);
        QCOMPARE(place->column, column);
    }
};

// Runs the tests with a core application and no GUI, which is enough because the model is read
// directly without a view. The .moc include below is needed because the Q_OBJECT class is defined
// in a source file.
QTEST_GUILESS_MAIN(TestCycleCalendarModel)
#include "test_cycle_calendar_model.moc"
