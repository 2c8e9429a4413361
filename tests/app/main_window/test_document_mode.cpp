// The protocol and the comments edited as documents: what the doctor types
// there reaches the box as the module's text, lines not touched keep their
// spelling, placeholders are chips, blocks move as wholes, one undo takes a
// change back whichever way it was made, and a box that does not read as a
// document is shown as code with the reason.
#include "app/app_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTextBlock>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// A short protocol typed by hand: single quotes, a placeholder, two days.
const QString TYPED = QStringLiteral("protocol_source = [\n"
                                     "        [str('Пацієнт'),\n"
                                     "         str(f'Площа {BSA}\\n')],\n"
                                     "        [str(\"Протокол ХТ:\\n\")],\n"
                                     "        [str(\"Введення препаратів:\\n\")],\n"
                                     "        [str(f\"День 1. ({d[1]})\\n\")],\n"
                                     "        [str(f\"День 3. ({d[3]})\\n\")],\n"
                                     "]");

struct DocumentFixture : AppFixture
{
    DocumentFixture()
    {
        form->days_num_entry->setText(QStringLiteral("3"));
        add_worked_rows();
        app->show();
        app->activateWindow();
    }

    DocumentModeBox *protocol() const { return main_form()->mode_box(Box::Protocol); }
    QString box() const { return form->proto_text->toPlainText(); }

    // Puts the document's cursor at the end of the paragraph that starts
    // with the text.
    void cursor_at_end_of(const QString &start) const
    {
        QTextDocument *shown = form->proto_document->document();
        for (QTextBlock block = shown->begin(); block.isValid(); block = block.next()) {
            if (block.text().startsWith(start)) {
                QTextCursor cursor(block);
                cursor.movePosition(QTextCursor::EndOfBlock);
                form->proto_document->setTextCursor(cursor);
                form->proto_document->setFocus();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no paragraph starts with ") + start));
    }

    template <class Widget> Widget *tool(const char *name) const
    {
        return protocol()->findChild<Widget *>(QLatin1String(name));
    }

    void undo() const { app->action(QStringLiteral("undoAction"))->trigger(); }
};

} // namespace

class TestDocumentMode : public QObject
{
    Q_OBJECT

private slots:
    void typed_lines_reach_the_box_and_undo_takes_them_back()
    {
        DocumentFixture f;
        f.form->proto_text->setPlainText(TYPED);
        QVERIFY(f.protocol()->document_shown());

        // A new line under the heading of day 1, typed as text.
        f.cursor_at_end_of(QStringLiteral("День 1."));
        QTest::keyClick(f.form->proto_document, Qt::Key_Return);
        QTest::keyClicks(f.form->proto_document, QStringLiteral("Test {1}"));
        QCOMPARE(f.box(),
            QStringLiteral("protocol_source = [\n"
                           "        [str('Пацієнт'),\n"
                           "         str(f'Площа {BSA}\\n')],\n"
                           "        [str(\"Протокол ХТ:\\n\")],\n"
                           "        [str(\"Введення препаратів:\\n\")],\n"
                           "        [str(f\"День 1. ({d[1]})\\n\"),\n"
                           "         str(\"Test {1}\\n\")],\n"
                           "        [str(f\"День 3. ({d[3]})\\n\")],\n"
                           "]"));
        QCOMPARE(f.app->document()->text(Box::Protocol), f.box());

        // One undo takes back the typing, another the new line; the
        // document follows, its cursor in the block that changed.
        f.undo();
        f.undo();
        QCOMPARE(f.box(), TYPED);
        QCOMPARE(f.form->proto_document->textCursor().block().text(),
            QStringLiteral("День 1. (") + QChar::ObjectReplacementCharacter + u')');
        QVERIFY(!f.form->proto_document->toPlainText().contains(QStringLiteral("Test")));
    }

    // An undo or a redo shows its change the way it was made.
    void undo_shows_the_way_a_change_was_made()
    {
        DocumentFixture f;
        f.form->proto_text->setPlainText(TYPED);
        // Typed in the document, then the code chosen: undo brings the
        // document back.
        f.cursor_at_end_of(QStringLiteral("Протокол ХТ:"));
        QTest::keyClicks(f.form->proto_document, QStringLiteral("!"));
        f.protocol()->choose_document(false);
        f.undo();
        QCOMPARE(f.box(), TYPED);
        QVERIFY(f.protocol()->document_shown());

        // Typed in the code, then the document chosen: undo and redo show
        // the code.
        f.protocol()->choose_document(false);
        f.form->proto_text->setFocus();
        f.form->proto_text->moveCursor(QTextCursor::End);
        QTest::keyClicks(f.form->proto_text, QStringLiteral(" # x"));
        QVERIFY(f.box().endsWith(QStringLiteral("] # x")));
        f.protocol()->choose_document(true);
        QVERIFY(f.protocol()->document_shown());
        f.undo();
        QCOMPARE(f.box(), TYPED);
        QVERIFY(!f.protocol()->document_shown());
        f.app->action(QStringLiteral("redoAction"))->trigger();
        QVERIFY(f.box().endsWith(QStringLiteral("] # x")));
        QVERIFY(!f.protocol()->document_shown());
    }

    void edited_line_respelled_the_others_kept()
    {
        DocumentFixture f;
        f.form->proto_text->setPlainText(TYPED);
        // "Пацієнт" has no line break: typing at its end keeps it so.
        f.cursor_at_end_of(QStringLiteral("Пацієнт"));
        QTest::keyClicks(f.form->proto_document, QStringLiteral(":"));
        const QString box = f.box();
        QVERIFY2(box.contains(QStringLiteral("[str(\"Пацієнт:\"),\n")), qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("str(f'Площа {BSA}\\n')")), qPrintable(box));
        // A brace typed is printed as a brace.
        f.cursor_at_end_of(QStringLiteral("Протокол ХТ:"));
        QTest::keyClicks(f.form->proto_document, QStringLiteral(" {x}"));
        QVERIFY2(f.box().contains(QStringLiteral("[str(\"Протокол ХТ: {x}\\n\")]")),
            qPrintable(f.box()));
    }

    void placeholders_inserted_from_the_list()
    {
        DocumentFixture f;
        f.form->proto_text->setPlainText(TYPED);
        auto *list = f.tool<QComboBox>(DocumentModeBox::INSERT_LIST);
        QVERIFY(list);
        const int dose = list->findData(QStringLiteral("etopozyd1_dose"));
        QVERIFY(dose > 0);
        QCOMPARE(list->itemText(dose), QStringLiteral("Етопозид: доза"));
        QVERIFY(list->findData(QStringLiteral("d[3]")) > 0);
        QCOMPARE(list->findData(QStringLiteral("d[4]")), -1); // the cycle has 3 days

        f.cursor_at_end_of(QStringLiteral("Протокол ХТ:"));
        emit list->activated(dose);
        QVERIFY2(f.box().contains(QStringLiteral("[str(f\"Протокол ХТ:{etopozyd1_dose}\\n\")]")),
            qPrintable(f.box()));
        const QTextCursor cursor = f.form->proto_document->textCursor();
        QCOMPARE(f.form->proto_document->chip_at(cursor.position() - 1),
            QStringLiteral("etopozyd1_dose"));
        QCOMPARE(list->currentIndex(), 0);
        // The chip names what it prints.
        QCOMPARE(f.form->proto_document->chip_label(QStringLiteral("etopozyd1_dose")),
            QStringLiteral("Етопозид: доза"));
        QCOMPARE(f.form->proto_document->chip_label(QStringLiteral("nothing")),
            QStringLiteral("{nothing}"));
    }

    void blocks_added_moved_and_removed_as_wholes()
    {
        DocumentFixture f;
        f.form->proto_text->setPlainText(TYPED);
        f.tool<QSpinBox>("addDaySpin")->setValue(2);
        QTest::mouseClick(f.tool<QPushButton>("addDayButton"), Qt::LeftButton);
        QVERIFY2(f.box().contains(QStringLiteral("[str(f\"День 1. ({d[1]})\\n\")],\n"
                                                 "        [str(f\"День 2. ({d[2]})\\n\")],\n"
                                                 "        [str(f\"День 3. ({d[3]})\\n\")],")),
            qPrintable(f.box()));
        QCOMPARE(
            f.form->proto_document->textCursor().block().text().left(7), QStringLiteral("День 2."));

        // Day 2 down, below day 3, and back up.
        QTest::mouseClick(f.tool<QPushButton>("blockDownButton"), Qt::LeftButton);
        QVERIFY(f.box().indexOf(QStringLiteral("День 3."))
            < f.box().indexOf(QStringLiteral("День 2.")));
        QTest::mouseClick(f.tool<QPushButton>("blockUpButton"), Qt::LeftButton);
        QVERIFY(f.box().indexOf(QStringLiteral("День 2."))
            < f.box().indexOf(QStringLiteral("День 3.")));

        QTest::mouseClick(f.tool<QPushButton>("removeBlockButton"), Qt::LeftButton);
        QCOMPARE(f.box(), TYPED);

        // The blocks the host reads by their place stay where they are.
        f.cursor_at_end_of(QStringLiteral("Протокол ХТ:"));
        QTest::mouseClick(f.tool<QPushButton>("removeBlockButton"), Qt::LeftButton);
        QTest::mouseClick(f.tool<QPushButton>("blockUpButton"), Qt::LeftButton);
        QCOMPARE(f.box(), TYPED);
        QVERIFY(f.tool<QLabel>("documentModeNote")->isVisible());

        // A protocol of no blocks gets the day's block alone.
        f.form->proto_text->setPlainText(QStringLiteral("protocol_source = [\n]"));
        QVERIFY(f.protocol()->document_shown());
        f.tool<QSpinBox>("addDaySpin")->setValue(1);
        QTest::mouseClick(f.tool<QPushButton>("addDayButton"), Qt::LeftButton);
        QCOMPARE(f.box(),
            QStringLiteral("protocol_source = [\n"
                           "        [str(f\"День 1. ({d[1]})\\n\")],\n"
                           "]"));
    }

    // Enter before a heading adds a line to the block above; a heading is
    // never joined to the line above it.
    void headings_keep_their_blocks()
    {
        DocumentFixture f;
        f.form->proto_text->setPlainText(TYPED);
        f.cursor_at_end_of(QStringLiteral("День 3."));
        f.form->proto_document->moveCursor(QTextCursor::StartOfBlock);
        QTest::keyClick(f.form->proto_document, Qt::Key_Backspace);
        QCOMPARE(f.box(), TYPED);
        QTest::keyClick(f.form->proto_document, Qt::Key_Return);
        QTest::keyClicks(f.form->proto_document, QStringLiteral("x"));
        QVERIFY2(f.box().contains(QStringLiteral("[str(f\"День 1. ({d[1]})\\n\"),\n"
                                                 "         str(\"x\\n\")],")),
            qPrintable(f.box()));
    }

    void unreadable_box_shown_as_code_with_why()
    {
        DocumentFixture f;
        f.form->proto_text->setPlainText(QStringLiteral("protocol_source = [[str(\"a\""));
        QVERIFY(!f.protocol()->document_shown());
        auto *note = f.tool<QLabel>("documentModeNote");
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().contains(QStringLiteral("рядок 1")), qPrintable(note->text()));
        f.protocol()->choose_document(true);
        QVERIFY(!f.protocol()->document_shown());

        // The skeleton reads: the document comes back.
        MessageBox::push_answer(true);
        QTest::mouseClick(f.form->skeleton_button, Qt::LeftButton);
        QVERIFY(f.protocol()->document_shown());
        QVERIFY(!note->isVisible());

        // "Код" is the user's choice until they choose the document again.
        f.protocol()->choose_document(false);
        f.form->proto_text->setPlainText(TYPED);
        QVERIFY(!f.protocol()->document_shown());
        f.protocol()->choose_document(true);
        QVERIFY(f.protocol()->document_shown());
    }

    void comments_keep_placeholders_as_typed()
    {
        DocumentFixture f;
        f.form->comments_text->setPlainText(QStringLiteral("Аналіз { BSA } і {d[1]}\nдалі"));
        ChipTextEdit *view = f.form->comments_document;
        QCOMPARE(view->toPlainText().count(QChar::ObjectReplacementCharacter), 2);
        QTextCursor cursor(view->document());
        cursor.movePosition(QTextCursor::End);
        view->setTextCursor(cursor);
        QTest::keyClicks(view, QStringLiteral("!"));
        QCOMPARE(
            f.form->comments_text->toPlainText(), QStringLiteral("Аналіз { BSA } і {d[1]}\nдалі!"));
        f.undo();
        QCOMPARE(
            f.form->comments_text->toPlainText(), QStringLiteral("Аналіз { BSA } і {d[1]}\nдалі"));
        QCOMPARE(view->toPlainText().count(QChar::ObjectReplacementCharacter), 2);

        // "\n" of the string's body breaks the printed line: shown as a
        // break, written back as it was typed; "\\n" is a backslash and "n".
        f.form->comments_text->setPlainText(QStringLiteral("Обстеження:\\nКАК \\\\n"));
        QCOMPARE(view->document()->firstBlock().text(),
            QStringLiteral("Обстеження:") + QChar::LineSeparator + QStringLiteral("КАК \\\\n"));
        cursor.movePosition(QTextCursor::End);
        view->setTextCursor(cursor);
        QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(view, QStringLiteral("x"));
        QCOMPARE(
            f.form->comments_text->toPlainText(), QStringLiteral("Обстеження:\\nКАК \\\\n\\nx"));
    }
};

QTEST_MAIN(TestDocumentMode)
#include "test_document_mode.moc"
