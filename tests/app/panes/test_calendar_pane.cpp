// The pane "Календар циклу" in the main window, offscreen: it draws the
// calendar model of the draft as it is typed, lists the day findings beside
// the grid, and a cell leads to its day's block in the protocol box.
#include "app/app_fixture.h"
#include "app/panes/calendar_pane.h"
#include "calendar/cycle_calendar_model.h"

#include <QDockWidget>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTextBlock>

using namespace kavenor;
using namespace kavenor::test;

namespace {

using Role = CycleCalendarModel::Role;

struct CalendarFixture : AppFixture
{
    CalendarFixture()
    {
        app->resize(1300, 700);
        app->show();
        dock = app->findChild<QDockWidget *>(QStringLiteral("calendarDock"));
        pane = app->findChild<CalendarPane *>(QStringLiteral("calendarPane"));
        if (!dock || !pane)
            qFatal("no calendar pane in the main window");
        dock->show();
        dock->raise();
        grid = pane->grid();
    }

    // The worked regimen (Дексаметазон day 1, Етопозид days 1-3) in a cycle
    // of the given length, with its protocol skeleton.
    void type_worked_regimen(const QString &days)
    {
        form->days_num_entry->setText(days);
        add_worked_rows();
        QTest::mouseClick(form->skeleton_button, Qt::LeftButton);
    }

    QAbstractItemModel *model() const { return grid->model(); }

    int column_of_day(int day) const
    {
        for (int column = 0; column < model()->columnCount(); ++column) {
            if (model()->headerData(column, Qt::Horizontal, Role::DayRole).toInt() == day)
                return column;
        }
        return -1;
    }

    // The colour the grid shows in the middle of a cell.
    QColor drawn(int row, int day) const
    {
        const QModelIndex index = model()->index(row, column_of_day(day));
        grid->scrollTo(index);
        const QRect rect = grid->visualRect(index);
        const QImage image = grid->viewport()->grab().toImage();
        return image.pixelColor(rect.center());
    }

    QDockWidget *dock = nullptr;
    CalendarPane *pane = nullptr;
    QTableView *grid = nullptr;
};

} // namespace

class TestCalendarPane : public QObject
{
    Q_OBJECT

private slots:
    void pane_is_named_and_narrow()
    {
        CalendarFixture x;
        QCOMPARE(x.dock->windowTitle(), QStringLiteral("Календар циклу"));
        QCOMPARE(x.dock->accessibleName(), QStringLiteral("Календар циклу"));
        QVERIFY(x.pane->minimumSizeHint().width() <= 300);
        QVERIFY(x.pane->minimumWidth() <= 300);
        // The window still fits a 1366×700 screen with the pane open.
        const QSize least = x.app->minimumSizeHint().expandedTo(x.app->minimumSize());
        QVERIFY2(least.width() <= 1366 && least.height() <= 700,
            qPrintable(QStringLiteral("%1×%2").arg(least.width()).arg(least.height())));
        // "Вигляд" shows it again once closed.
        QAction *toggle = x.dock->toggleViewAction();
        QVERIFY(x.app->findChild<QMenu *>(QStringLiteral("viewMenu"))->actions().contains(toggle));
    }

    // The grid follows the draft a moment after each change: days with the
    // sample patient's dates, drugs in table order, marks and counts.
    void grid_follows_the_draft()
    {
        CalendarFixture x;
        x.type_worked_regimen(QStringLiteral("4"));
        QTRY_COMPARE(x.model()->rowCount(), 2);
        QCOMPARE(x.model()->columnCount(), 4);
        QCOMPARE(x.model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("Дексаметазон"));
        QCOMPARE(x.model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("Етопозид"));
        // Dated for the sample patient, who starts today.
        QCOMPARE(x.model()->headerData(0, Qt::Horizontal, Role::DateRole).toDate(),
            QDate::currentDate());
        QCOMPARE(x.model()->headerData(1, Qt::Horizontal).toString(),
            QStringLiteral("2\n")
                + QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM")));
        QVERIFY(x.model()->index(1, x.column_of_day(3)).data(Role::GivenRole).toBool());
        QVERIFY(!x.model()->index(0, x.column_of_day(2)).data(Role::GivenRole).toBool());
        QVERIFY(x.model()->headerData(3, Qt::Horizontal, Role::DimmedRole).toBool());

        x.form->days_num_entry->setText(QStringLiteral("6"));
        x.form->add_day0_check->setChecked(true);
        QTRY_COMPARE(x.model()->columnCount(), 7);
        QCOMPARE(x.model()->headerData(0, Qt::Horizontal, Role::DayRole).toInt(), 0);

        // A drug given twice a day shows "2×".
        x.form->fixed_check->setChecked(false);
        x.add(QStringLiteral("Ондансетрон"), QStringLiteral("мг"), QStringLiteral("8"),
            QStringLiteral("2"), QStringLiteral("в/в"), QStringLiteral("2р/д"));
        QTRY_COMPARE(x.model()->rowCount(), 3);
        QCOMPARE(x.model()->index(2, x.column_of_day(2)).data().toString(), QStringLiteral("2×"));
    }

    // Given days are drawn as marks, days without any drug dimmed, others
    // left as they are.
    void marks_are_drawn()
    {
        CalendarFixture x;
        x.type_worked_regimen(QStringLiteral("4"));
        QTRY_COMPARE(x.model()->rowCount(), 2);
        QTRY_VERIFY(x.grid->isVisible());
        const QColor mark = x.drawn(1, 2);
        const QColor empty = x.drawn(0, 2);
        const QColor dimmed = x.drawn(0, 4);
        QVERIFY2(mark != empty, qPrintable(mark.name()));
        QVERIFY2(dimmed != empty && dimmed != mark, qPrintable(dimmed.name()));
        QCOMPARE(x.drawn(1, 1), mark);
        QCOMPARE(x.drawn(1, 4), dimmed);
    }

    // Days the check reports are listed beside the grid, and lead to the row.
    void day_findings_are_listed()
    {
        CalendarFixture x;
        x.type_worked_regimen(QStringLiteral("3"));
        QTRY_COMPARE(x.model()->rowCount(), 2);
        QCOMPARE(x.pane->findings()->count(), 0);
        x.add(QStringLiteral("Цисплатин"), QStringLiteral("мг/кв.м."), QStringLiteral("75"),
            QStringLiteral("1;8"));
        QTRY_COMPARE(x.model()->rowCount(), 3);
        QTRY_VERIFY(x.pane->findings()->count() > 0);
        const QString text = x.pane->findings()->item(0)->text();
        QVERIFY2(text.startsWith(QStringLiteral("Цисплатин (рядок 3): ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("1;8")), qPrintable(text));
        QVERIFY(x.pane->findings()->isVisibleTo(x.pane));

        QSignalSpy rows(x.pane, &CalendarPane::row_activated);
        emit x.pane->findings()->itemActivated(x.pane->findings()->item(0));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(x.form->tree->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(x.form->tree->selectionModel()->selectedRows().constFirst().row(), 2);
    }

    // Activating a cell puts the cursor on "День n." in the protocol box.
    void cell_goes_to_its_day_block_data()
    {
        QTest::addColumn<int>("day");
        QTest::newRow("day 1") << 1;
        QTest::newRow("day 3") << 3;
    }
    void cell_goes_to_its_day_block()
    {
        QFETCH(int, day);
        CalendarFixture x;
        x.type_worked_regimen(QStringLiteral("3"));
        QTRY_COMPARE(x.model()->rowCount(), 2);
        x.form->proto_document->moveCursor(QTextCursor::Start);
        x.grid->setFocus();
        x.grid->setCurrentIndex(x.model()->index(1, x.column_of_day(day)));
        QTest::keyClick(x.grid, Qt::Key_Return);
        // The protocol is shown as a document: the cursor at the block's
        // heading there.
        const QTextCursor cursor = x.form->proto_document->textCursor();
        const QString block = cursor.block().text();
        QVERIFY2(
            block.mid(cursor.positionInBlock()).startsWith(QStringLiteral("День %1.").arg(day)),
            qPrintable(block));
        QVERIFY(x.form->proto_document->hasFocus());
    }

    // A protocol without the day's block leaves the cursor where it was.
    void missing_block_keeps_the_cursor()
    {
        CalendarFixture x;
        x.form->days_num_entry->setText(QStringLiteral("2"));
        x.add(QStringLiteral("Етопозид"), QStringLiteral("мг/кв.м."), QStringLiteral("100"),
            QStringLiteral("1-2"));
        x.form->proto_text->setPlainText(QStringLiteral("День 1.\nДень 10."));
        QTRY_COMPARE(x.model()->columnCount(), 2);
        QTextCursor start = x.form->proto_text->textCursor();
        start.setPosition(3);
        x.form->proto_text->setTextCursor(start);
        x.grid->setFocus();
        x.grid->setCurrentIndex(x.model()->index(0, x.column_of_day(2)));
        QTest::keyClick(x.grid, Qt::Key_Return);
        QCOMPARE(x.form->proto_text->textCursor().position(), 3);
    }
};

QTEST_MAIN(TestCalendarPane)
#include "test_calendar_pane.moc"
