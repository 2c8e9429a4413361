// "Аркуш перевірки…" and "Друк…" in the File menu, offscreen: the sheet of
// the draft in the form, with the doses of the sample patient and the
// module's fingerprint, saved as PDF through the file chooser and printed
// through the print dialog (both answered by the test).
#include "app/app_fixture.h"
#include "export/module_fingerprint.h"
#include "generate/module_builder.h"
#include "preview/python_host.h"
#include "review/pdf_text.h"

#include <QMenu>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// Joins the text of the PDF's pages with newlines and passes it through simplified(), so a test
// can look for a phrase without knowing its page. A file that cannot be opened gives an empty
// string, which makes the caller's contains() checks fail; an extraction that yields no pages also
// logs its error.
QString pdf_text(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString error;
    const QStringList pages = pdf_pages(file.readAll(), &error);
    if (pages.isEmpty())
        qWarning("%s", qPrintable(error));
    return simplified(pages.join(u'\n'));
}

struct SheetFixture : AppFixture
{
    // Builds the state the sheet tests start from. The title, the cycle length and the drug rows
    // go in before the skeleton button is clicked, and the message log is cleared last, so the
    // tests count only the dialogs they cause themselves.
    explicit SheetFixture(const QByteArray &settings_text = {})
        : AppFixture(settings_text)
    {
        form->title_entry->setText(QStringLiteral("Етопозид + дексаметазон"));
        form->days_num_entry->setText(QStringLiteral("3"));
        add_worked_rows();
        QTest::mouseClick(form->skeleton_button, Qt::LeftButton);
        MessageBox::clear();
    }

    // Builds the module text again from the draft as it stands at the call, so the expected value
    // is not read from the sheet. If no fingerprint comes out, "?" stands in for it.
    QString fingerprint() const
    {
        return module_text_fingerprint(build_module_text(app->draft())).to_optional().value_or("?");
    }

    // Removed with the fixture. Each test has its own folder, so finding it empty proves that this
    // test wrote nothing there.
    QTemporaryDir dir;
};

} // namespace

// Qt Test runs the private slots in order of declaration. The MessageBox log is static and
// outlives a test, whereas the windows and folders belong to the fixture each test builds.
class TestReviewSheetMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips all the tests of the class.
        if (pdftotext_path().isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed: scripts/deps.sh installs it");
    }

    void file_menu_entries()
    {
        AppFixture x;
        const QList<QAction *> file
            = x.app->findChild<QMenu *>(QStringLiteral("fileMenu"))->actions();
        QAction *sheet = x.app->action(QStringLiteral("reviewSheetAction"));
        QAction *print = x.app->action(QStringLiteral("printAction"));
        QVERIFY(sheet && print);
        // The actions are looked up by name in the window, so their place in the File menu needs a
        // check of its own.
        QVERIFY(file.contains(sheet) && file.contains(print));
        // The menu's mnemonics aside.
        QCOMPARE(sheet->text().remove(u'&'), QStringLiteral("Аркуш перевірки…"));
        QCOMPARE(print->text().remove(u'&'), QStringLiteral("Друк…"));
        QCOMPARE(print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    }

    void sheet_saved_as_pdf()
    {
        SheetFixture x;
        const QString path = x.dir.filePath(QStringLiteral("sheet.pdf"));
        // The answer is queued first because the chooser takes it while trigger() is still
        // running.
        MessageBox::push_answer(path);
        x.app->action(QStringLiteral("reviewSheetAction"))->trigger();

        QCOMPARE(MessageBox::shown().size(), 2);
        const MessageBox::Record chooser = MessageBox::shown().at(0);
        QCOMPARE(chooser.kind, MessageBox::Kind::SaveFile);
        // The name proposed is the stub of the title.
        QVERIFY2(chooser.text.endsWith(QStringLiteral("/etopozyd__deksametazon.pdf")),
            qPrintable(chooser.text));
        QCOMPARE(MessageBox::shown().at(1).kind, MessageBox::Kind::Information);
        QCOMPARE(MessageBox::shown().at(1).text,
            QStringLiteral("Аркуш перевірки збережено:\n") + QDir::toNativeSeparators(path));

        const QString text = pdf_text(path);
        QVERIFY2(text.contains(QStringLiteral("Етопозид + дексаметазон")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Відбиток модуля: ") + x.fingerprint()));
        QVERIFY(text.contains(QStringLiteral("Склав:")));
        QVERIFY(text.contains(QStringLiteral("Перевірив:")));
        // Without python3 the sheet is still saved and gives the reason in place of the doses, so
        // the checks below do not apply.
        if (find_python3().isEmpty()) {
            QVERIFY(text.contains(QStringLiteral("Дози не пораховано: не знайдено python3")));
            return;
        }
        // The sample patient (70 kg, 170 cm) has 1.82 m² and 182 mg of
        // etoposide rounded to 180 mg.
        QVERIFY2(text.contains(QStringLiteral("Зразковий пацієнт")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("1.82 м²")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("180 мг")), qPrintable(text));
    }

    // The sample patient of the settings ("sample_patient") is the one the
    // sheet is made for; members it lacks take the defaults.
    void sample_patient_from_the_settings()
    {
        SheetFixture x(R"({"sample_patient": {"patient_weight": 100, "patient_height": 180,
            "date": "2025-03-03"}})");
        const QString path = x.dir.filePath(QStringLiteral("patient.pdf"));
        MessageBox::push_answer(path);
        x.app->action(QStringLiteral("reviewSheetAction"))->trigger();
        const QString text = pdf_text(path);
        // Day n falls n - 1 days after the patient's date: for 3 days from 2025-03-03 that is
        // 03.03, 04.03 and 05.03. This line is expected without python3 too.
        QVERIFY2(text.contains(QStringLiteral("1 2 3 03.03 04.03 05.03")), qPrintable(text));
        // Weight and height come from the settings; creatinine is not given there, so 80 is the
        // default.
        if (!find_python3().isEmpty())
            QVERIFY2(
                text.contains(QStringLiteral("Зразковий пацієнт 100 кг, 180 см, креатинін 80")),
                qPrintable(text));
    }

    void cancelled_chooser_writes_nothing()
    {
        SheetFixture x;
        x.app->action(QStringLiteral("reviewSheetAction"))->trigger();
        // With no answer queued the chooser counts as cancelled. The single record is the chooser
        // itself: neither success nor an error is reported.
        QCOMPARE(MessageBox::shown().size(), 1);
        QVERIFY(QDir(x.dir.path()).isEmpty());
    }

    void unwritable_place_is_told()
    {
        SheetFixture x;
        // Leaves an empty regular file named "blocker". A path that uses it as a folder cannot be
        // created, whatever rights the test runs with.
        QVERIFY(QFile(x.dir.filePath(QStringLiteral("blocker"))).open(QIODevice::WriteOnly));
        MessageBox::clear();
        MessageBox::push_answer(x.dir.filePath(QStringLiteral("blocker/sheet.pdf")));
        x.app->action(QStringLiteral("reviewSheetAction"))->trigger();
        // The last record is checked because the chooser is logged before the error.
        QCOMPARE(MessageBox::shown().last().kind, MessageBox::Kind::Error);
        QVERIFY(MessageBox::shown().last().text.startsWith(
            QStringLiteral("Не вдалося зберегти аркуш перевірки:\n")));
    }

    // Ctrl+P prints the same sheet; the test's print dialog sends it to a
    // PDF file.
    void printed_with_ctrl_p()
    {
        SheetFixture x;
        x.app->show();
        x.app->activateWindow();
        // Qt matches a window's shortcuts only while that window is active, so the key press has
        // to wait for this.
        QVERIFY(QTest::qWaitForWindowActive(x.app.get()));
        const QString path = x.dir.filePath(QStringLiteral("printed.pdf"));
        MessageBox::push_answer(path);
        QTest::keyClick(x.app.get(), Qt::Key_P, Qt::ControlModifier);
        // Only the dialog is recorded: unlike saving, a successful print shows no message
        // afterwards.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().at(0).kind, MessageBox::Kind::Print);
        const QString text = pdf_text(path);
        QVERIFY2(text.contains(QStringLiteral("Аркуш перевірки схеми")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Відбиток модуля: ") + x.fingerprint()));
        QVERIFY(text.contains(QStringLiteral("Перевірив:")));
    }

    void cancelled_print_prints_nothing()
    {
        SheetFixture x;
        // The print dialog is cancelled by an explicit false, where the chooser test above queues
        // nothing.
        MessageBox::push_answer(false);
        x.app->action(QStringLiteral("printAction"))->trigger();
        QCOMPARE(MessageBox::shown().size(), 1);
        QVERIFY(QDir(x.dir.path()).isEmpty());
    }
};

QTEST_MAIN(TestReviewSheetMenu)
#include "test_review_sheet_menu.moc"
