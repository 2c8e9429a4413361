// Combined infusions in the main window: a drug joins one group at a time,
// groups can be undone, and grouped rows are marked in the table.
#include "app/app_fixture.h"

#include "generate/protocol_skeleton.h"

using namespace kavenor;
using namespace kavenor::test;

namespace {

// Falls back to a static blank Information record while no box has been shown, so a test that
// expected one fails on a comparison instead of reading the end of an empty list. The record is
// static because a reference to it is returned.
const MessageBox::Record &last_box()
{
    static const MessageBox::Record none {MessageBox::Kind::Information, {}, {}};
    return MessageBox::shown().isEmpty() ? none : MessageBox::shown().constLast();
}

// Groups the selected rows, confirming the solvent dialog as it opens.
void group(AppFixture &f, const QList<int> &rows)
{
    f.select_rows(rows);
    // Armed before the click: the modal dialog runs its own event loop inside mouseClick, so a
    // line placed after the click would run only once the dialog had closed.
    AppFixture::when_modal([](QWidget *dialog) {
        dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    QTest::mouseClick(f.form->group_button, Qt::LeftButton);
}

} // namespace

// Each slot builds its own AppFixture, so no rows or groups carry over. The boxes are recorded in
// MessageBox itself, reached through static calls, which is why counts of them are taken after a
// clear().
class TestComboGroups : public QObject
{
    Q_OBJECT
private slots:
    void a_row_joins_one_group_at_a_time()
    {
        AppFixture f;
        for (const char *name : {"A", "B", "C"})
            f.add(QString::fromUtf8(name));
        group(f, {0, 1});
        QCOMPARE(f.app->draft().combo_groups.size(), size_t(1));

        // The same rows again, or one of them with another row: refused,
        // without a dialog.
        for (const QList<int> &rows : {QList<int> {0, 1}, QList<int> {1, 2}}) {
            // Cleared on both passes so that a size of 1 below means one box for this click. No
            // when_modal handler is armed here, as the refusal has to come before the solvent
            // dialog.
            MessageBox::clear();
            f.select_rows(rows);
            QTest::mouseClick(f.form->group_button, Qt::LeftButton);
            QCOMPARE(MessageBox::shown().size(), 1);
            QCOMPARE(last_box().kind, MessageBox::Kind::Warning);
            QCOMPARE(last_box().title, QStringLiteral("Комбінований препарат"));
            // The name expected is that of the first selected row: A for {0, 1} and B for {1, 2}.
            // Both are already in the group, whereas C is free.
            QCOMPARE(last_box().text,
                QStringLiteral("Препарат «%1» уже входить до комбінованого введення.\n"
                               "Спершу розгрупуйте його.")
                    .arg(f.column(ColName)[rows[0]]));
            QCOMPARE(f.app->draft().combo_groups.size(), size_t(1));
        }

        // The older refusals keep their precedence.
        f.select_rows({0});
        // A is still grouped, yet the message asks for two rows: the size of the selection is
        // checked before membership.
        QTest::mouseClick(f.form->group_button, Qt::LeftButton);
        QCOMPARE(last_box().text,
            QStringLiteral("Оберіть щонайменше 2 препарати у таблиці (Ctrl + клік)."));

        // A removed member no longer blocks a new group of what is left.
        f.select_rows({0});
        // Takes out A, so B, C and D end up as rows 0, 1 and 2.
        QTest::mouseClick(f.form->remove_button, Qt::LeftButton);
        f.add(QStringLiteral("D"));
        MessageBox::clear();
        f.select_rows({1, 2}); // C and D
        AppFixture::when_modal([](QWidget *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        });
        QTest::mouseClick(f.form->group_button, Qt::LeftButton);
        // The first group still counts although only B is left in it. Removing a member does not
        // dissolve its group, and C and D form the second.
        QCOMPARE(f.app->draft().combo_groups.size(), size_t(2));
    }

    void ungroup_asks_and_removes_the_groups_of_the_selection()
    {
        AppFixture f;
        for (const char *name : {"A", "B", "C", "D"})
            f.add(QString::fromUtf8(name));
        group(f, {0, 1});
        group(f, {2, 3});
        // A child of a window that is not shown reports isVisible() as false, so the button's
        // visibility matters only if the window is shown.
        QVERIFY(f.form->ungroup_button->isVisible() || !f.app->isVisible());

        // No grouped row selected: nothing asked, nothing changed.
        f.add(QStringLiteral("E"));
        f.select_rows({4});
        MessageBox::clear();
        QTest::mouseClick(f.form->ungroup_button, Qt::LeftButton);
        QVERIFY(MessageBox::shown().isEmpty());

        // B belongs to the first group and E to none: one grouped row in a mixed selection is
        // enough for the question.
        f.select_rows({1, 4});
        MessageBox::push_answer(false);
        QTest::mouseClick(f.form->ungroup_button, Qt::LeftButton);
        QCOMPARE(last_box().kind, MessageBox::Kind::Question);
        QCOMPARE(last_box().title, QStringLiteral("Підтвердження"));
        QCOMPARE(last_box().text, QStringLiteral("Розгрупувати вибрані комбіновані введення?"));
        QCOMPARE(f.app->draft().combo_groups.size(), size_t(2));

        // The selection is still B and E. Selecting B alone is enough to remove the whole group of
        // A and B.
        MessageBox::push_answer(true);
        QTest::mouseClick(f.form->ungroup_button, Qt::LeftButton);
        QCOMPARE(f.app->draft().combo_groups.size(), size_t(1));
        // The count alone would not tell which group went. The one left starts with the iid of row
        // 2, C, so it was the group of A and B that was removed.
        QCOMPARE(f.app->draft().combo_groups.front().items.front(), f.app->draft().rows[2].iid);
        // Rows stay where they were.
        QCOMPARE(f.table_rows(), 5);

        // Once ungrouped, a row may join again.
        group(f, {0, 1});
        QCOMPARE(f.app->draft().combo_groups.size(), size_t(2));
    }

    void grouped_rows_are_tinted_and_described()
    {
        AppFixture f;
        // group() presses OK without choosing a solvent, so the solvent in the description
        // expected below comes from these two fields.
        f.form->solvent_volume_combo->set_value(QStringLiteral("100.0 мл"));
        f.form->solvent_name_combo->set_value(QStringLiteral("0.9% розчину натрію хлориду"));
        for (const char *name : {"Дексаметазон", "Ондансетрон", "Етопозид"})
            f.add(QString::fromUtf8(name));
        QCOMPARE(f.tip(0, 0), QString());
        group(f, {0, 1});
        const QString description = QStringLiteral(
            "Комбіноване введення: Дексаметазон + Ондансетрон, розчинник 100.0 мл 0.9% "
            "розчину натрію хлориду");
        QCOMPARE(f.tip(0, 0), description);
        // Another member and another column: the description belongs to whole rows, not to the
        // first cell.
        QCOMPARE(f.tip(1, 5), description);
        QVERIFY(f.tint(0, 0).style() != Qt::NoBrush);
        QCOMPARE(f.tint(0, 3), f.tint(1, 3));
        // Row 2 is in no group and serves as the control for the tint and the tooltip.
        QCOMPARE(f.tint(2, 0).style(), Qt::NoBrush);
        QCOMPARE(f.tip(2, 0), QString());

        // Removing a member updates the others' description; ungrouping
        // clears the marks.
        f.select_rows({0});
        // Ондансетрон moves up to row 0. Its group of one is still described and can still be
        // undone.
        QTest::mouseClick(f.form->remove_button, Qt::LeftButton);
        QCOMPARE(f.tip(0, 0),
            QStringLiteral("Комбіноване введення: Ондансетрон, розчинник 100.0 мл 0.9% "
                           "розчину натрію хлориду"));
        f.select_rows({0});
        MessageBox::push_answer(true);
        QTest::mouseClick(f.form->ungroup_button, Qt::LeftButton);
        QCOMPARE(f.tip(0, 0), QString());
        QCOMPARE(f.tint(0, 0).style(), Qt::NoBrush);
    }

    void worked_combo_example_still_prints_its_day_one_block()
    {
        AppFixture f;
        // The slice taken below runs to the end of the protocol, so with more days it would take
        // in their blocks too.
        f.form->days_num_entry->setText(QStringLiteral("1"));
        f.add_worked_rows();
        f.form->round_check->setChecked(false);
        f.form->init_conc_entry->clear();
        f.form->final_conc_entry->clear();
        f.form->support_check->setChecked(true);
        f.form->solvent_volume_combo->set_value(QStringLiteral("100.0 мл"));
        f.add(QStringLiteral("Ондансетрон"), QStringLiteral("мг"), QString(), QStringLiteral("1"));
        // Дексаметазон's solvent is empty, the Ондансетрон row's is not: the
        // dialog starts empty and the user picks the group's solvent.
        f.select_rows({0, 2});
        // Both solvent fields are set before OK is pressed, since the press closes the dialog.
        AppFixture::when_modal([](QWidget *dialog) {
            dialog->findChild<PickCombo *>(QStringLiteral("solventNameCombo"))
                ->set_value(QStringLiteral("0.9% розчину натрію хлориду"));
            dialog->findChild<PickCombo *>(QStringLiteral("solventVolumeCombo"))
                ->set_value(QStringLiteral("100.0 мл"));
            dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        });
        QTest::mouseClick(f.form->group_button, Qt::LeftButton);
        QTest::mouseClick(f.form->skeleton_button, Qt::LeftButton);
        const QString protocol = f.form->proto_text->toPlainText();
        const qsizetype start = protocol.indexOf(QStringLiteral("        [str(f\"День 1."));
        // indexOf gives -1 when the block is absent, so this has to stop the test before the slice
        // is taken.
        QVERIFY(start > 0);
        // Keeps the text from the block's first line through the last line break and drops what
        // follows it. In "ab\ncd\n]" with start 3 the last break is at 5, so the length is 5 + 1 -
        // 3 = 3 and "cd\n" remains.
        const QString block = protocol.mid(start, protocol.lastIndexOf(u'\n') + 1 - start);
        QVERIFY(matches_golden(
            QStringLiteral("generate/golden/skeleton_combo_day1_block.txt"), block.toUtf8()));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TestComboGroups)
#include "test_combo_groups.moc"
