// The panes beside the form and what they drive, through real widgets: the
// regimen check's panel and its count in the status bar, placeholder marks
// in the protocol and comments boxes, the export's questions about errors
// and a failing self-check, the preview of the sample patient and the
// patient kept in the settings, and all of it without python3.
#include "app/app_fixture.h"

#include "app/panes/check_pane.h"
#include "app/panes/placeholder_highlighter.h"
#include "app/panes/preview_pane.h"
#include "app/panes/sample_patient_form.h"
#include "calendar/cycle_calendar_model.h"
#include "check/regimen_check.h"
#include "export/export_key.h"
#include "export/protocol_export.h"
#include "preview/module_process.h"

#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

using namespace kavenor;
using namespace kavenor::test;

namespace {

QString status_text(const AppFixture &f)
{
    auto *label = f.app->findChild<QLabel *>(QStringLiteral("checkSummaryLabel"));
    return label ? label->text() : QStringLiteral("<no label>");
}

QTreeWidget *findings_list(const AppFixture &f)
{
    return f.app->findChild<QTreeWidget *>(QStringLiteral("checkFindings"));
}

// The codes the panel lists, in order.
QStringList listed_codes(const AppFixture &f)
{
    QStringList codes;
    QTreeWidget *list = findings_list(f);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        codes.append(list->topLevelItem(i)->text(1));
    return codes;
}

// Puts the finding with this code under the cursor and presses Enter on it.
void activate(const AppFixture &f, const QString &code)
{
    QTreeWidget *list = findings_list(f);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(1) == code) {
            list->setCurrentItem(list->topLevelItem(i));
            QTest::keyClick(list->viewport(), Qt::Key_Return);
            QTest::keyClick(list, Qt::Key_Return);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no finding ") + code));
}

// The app with its panes refreshing at once after a change.
struct PanesFixture : AppFixture
{
    explicit PanesFixture(const QByteArray &settings_text = {})
        : AppFixture(settings_text)
    {
        check = app->findChild<CheckPane *>();
        preview = app->findChild<PreviewPane *>();
        if (!check || !preview)
            qFatal("the panes are missing");
        app->session()->set_delay(0);
    }

    // Opens a draft file through "Відкрити чернетку…".
    void open_draft(const QString &path)
    {
        MessageBox::push_answer(path);
        app->action(QStringLiteral("openDraftAction"))->trigger();
        QCOMPARE(MessageBox::pending_answers(), 0);
    }

    // Shows the window with the preview pane in front and waits for the
    // preview of the draft as it stands.
    bool preview_shown()
    {
        QSignalSpy refreshed(preview, &PreviewPane::refreshed);
        app->show();
        app->findChild<QDockWidget *>(QStringLiteral("previewDock"))->raise();
        if (!preview->isVisible())
            return false;
        QTimer::singleShot(0, preview, &PreviewPane::refresh);
        return refreshed.wait(20000);
    }

    CheckPane *check = nullptr;
    PreviewPane *preview = nullptr;
};

// The etoposide draft, or that draft with "[str(f\"День 1." broken into
// "[str([f\"День 1.", written where the test can open it.
QString etoposide_draft(const QTemporaryDir &dir, bool broken)
{
    QByteArray draft = read_test_file(QStringLiteral("tool/drafts/etoposide.json"));
    if (broken)
        draft.replace(R"([str(f\"День 1.)", R"([str([f\"День 1.)");
    const QString path = dir.filePath(
        broken ? QStringLiteral("broken.kavenor.json") : QStringLiteral("etoposide.kavenor.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(draft) != draft.size())
        qFatal("cannot write the test draft");
    return path;
}

// Points the export key and the host folder at a temporary folder for the
// life of the object.
struct ExportSetup
{
    explicit ExportSetup(AppFixture &f)
    {
        qputenv(EXPORT_KEY_ENV, QFile::encodeName(dir.filePath(QStringLiteral("export.key"))));
        if (!write_new_export_key(dir.filePath(QStringLiteral("export.key"))))
            qFatal("cannot write the test's export key");
        f.edit_settings_in_memory([this](Json &map) { set_tarvo_path(map, host()); });
    }
    ~ExportSetup() { qunsetenv(EXPORT_KEY_ENV); }

    QString host() const { return dir.filePath(QStringLiteral("host")); }
    QString lib() const { return custom_lib_folder(host()); }

    QTemporaryDir dir;
};

// While it lives, no python3 is on the PATH.
class NoPython
{
public:
    NoPython()
        : old_(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(dir_.path()));
    }
    ~NoPython() { qputenv("PATH", old_); }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

QTextCharFormat format_at(const QTextBlock &block, int position)
{
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (position >= range.start && position < range.start + range.length)
            return range.format;
    }
    return QTextCharFormat();
}

} // namespace

class TestPanes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Debian's python3, as on a user's machine.
        qputenv("PATH", "/usr/bin:/bin");
    }

    // ------------------------------------------------------------- check

    void panel_lists_the_findings_and_refreshes_after_a_change()
    {
        PanesFixture f;
        auto *dock = f.app->findChild<QDockWidget *>(QStringLiteral("checkDock"));
        QVERIFY(dock);
        QCOMPARE(dock->windowTitle(), QStringLiteral("Перевірка"));
        QCOMPARE(dock->accessibleName(), QStringLiteral("Перевірка"));
        QVERIFY(f.check->minimumSizeHint().width() <= 300);
        QVERIFY(f.preview->minimumSizeHint().width() <= 300);

        // The empty form: no drug, no protocol.
        QCOMPARE(listed_codes(f), (QStringList {"table-empty", "protocol-empty"}));
        QCOMPARE(status_text(f), QStringLiteral("Помилок: 2, попереджень: 0"));
        QCOMPARE(findings_list(f)->topLevelItem(0)->text(0), QStringLiteral("Помилка"));

        f.add(QStringLiteral("Етопозид"), QStringLiteral("мг/кв.м."), QStringLiteral("100"),
            QStringLiteral("1;8"));
        QTRY_VERIFY2(listed_codes(f).size() == 3, qPrintable(listed_codes(f).join(u' ')));
        QCOMPARE(listed_codes(f), (QStringList {"days-token", "days-none", "protocol-empty"}));
        QCOMPARE(status_text(f), QStringLiteral("Помилок: 2, попереджень: 1"));
        QTreeWidget *list = findings_list(f);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Попередження"));
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("рядок 1"));
        QVERIFY(list->topLevelItem(0)->text(3).contains(QStringLiteral("1;8")));
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("Помилка"));
        // The suggestion goes with the message.
        const Finding token = f.check->findings()[0];
        QVERIFY(!token.suggestion.isEmpty());
        QVERIFY(list->topLevelItem(0)->toolTip(3).contains(token.suggestion));
        // Shown under the message, wrapped, and read out with it.
        QCOMPARE(list->topLevelItem(0)->text(3),
            token.message + QStringLiteral("\nПорада: ") + token.suggestion);
        QVERIFY(list->wordWrap());
        QVERIFY(list->topLevelItem(0)
                    ->data(3, Qt::AccessibleDescriptionRole)
                    .toString()
                    .contains(token.suggestion));

        // Typing in a box refreshes it too.
        f.form->proto_text->setPlainText(
            QStringLiteral("protocol_source = [[str(f\"{etopozyd1_dose}\")]]"));
        QTRY_COMPARE(listed_codes(f), (QStringList {"days-token", "days-none"}));
        QCOMPARE(status_text(f), QStringLiteral("Помилок: 1, попереджень: 1"));
    }

    void activating_a_finding_goes_to_its_place()
    {
        PanesFixture f;
        f.add(QStringLiteral("Дексаметазон"), QStringLiteral("мг"), QStringLiteral("8"));
        f.add(QStringLiteral("Етопозид"), QStringLiteral("мг/кв.м."), QStringLiteral("100"),
            QStringLiteral("d1"));
        f.form->proto_text->setPlainText(QStringLiteral(
            "protocol_source = [\n    [str(f\"{deksametazon1} {etopozyd1_dos}\")]]"));
        QTRY_VERIFY(listed_codes(f).contains(QStringLiteral("placeholder-literal")));

        // The row of the finding, whatever is selected before.
        f.select_rows({0});
        activate(f, QStringLiteral("days-none"));
        QCOMPARE(f.form->tree->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(f.form->tree->selectionModel()->selectedRows().front().row(), 1);

        // The place in the protocol shown as a document: the chip of
        // "{etopozyd1_dos}" in its line (the first and only of its block).
        activate(f, QStringLiteral("placeholder-literal"));
        QVERIFY(f.main_form()->mode_box(Box::Protocol)->document_shown());
        const QTextCursor in_document = f.form->proto_document->textCursor();
        QCOMPARE(in_document.blockNumber(), 0);
        QCOMPARE(f.form->proto_document->chip_at(in_document.position()),
            QStringLiteral("etopozyd1_dos"));

        // Shown as code: line 2, column 28.
        f.main_form()->mode_box(Box::Protocol)->choose_document(false);
        activate(f, QStringLiteral("placeholder-literal"));
        const QTextCursor cursor = f.form->proto_text->textCursor();
        QCOMPARE(cursor.blockNumber(), 1);
        QCOMPARE(cursor.positionInBlock(), 27);
    }

    // ------------------------------------------------------ placeholders

    void placeholders_marked_live_and_literal_as_typed()
    {
        PanesFixture f;
        f.add(QStringLiteral("Етопозид"), QStringLiteral("мг/кв.м."), QStringLiteral("100"),
            QStringLiteral("1-3"));
        auto *marks = f.app->findChild<PlaceholderHighlighter *>(QStringLiteral("protocolMarks"));
        QVERIFY(marks);
        // The names of the draft with its row reach the box.
        QTRY_VERIFY(!f.check->findings().empty()
            && f.check->findings().front().code == QStringLiteral("protocol-empty"));

        // Typed, not set: each key press marks at once, no check waited for.
        QPlainTextEdit *box = f.form->proto_text;
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("a {etopozyd1_dose} {etopozyd_dose} {d[4]} {d[3]}"));
        const QTextBlock block = box->document()->firstBlock();
        const QTextCharFormat live = format_at(block, 2);
        QCOMPARE(live.foreground(), PlaceholderHighlighter::live_format().foreground());
        QCOMPARE(live.underlineStyle(), QTextCharFormat::NoUnderline);
        QCOMPARE(format_at(block, 17).foreground(), live.foreground()); // the closing brace
        QCOMPARE(format_at(block, 18), QTextCharFormat()); // the blank between
        QCOMPARE(format_at(block, 19).underlineStyle(), QTextCharFormat::WaveUnderline);
        QCOMPARE(format_at(block, 33).underlineStyle(), QTextCharFormat::WaveUnderline);
        QCOMPARE(format_at(block, 34), QTextCharFormat());
        // Day 4 of a 14-day cycle is there; day 15 would not be.
        QCOMPARE(format_at(block, 35).foreground(), live.foreground());
        QCOMPARE(format_at(block, 42).foreground(), live.foreground());

        // The finding is the tooltip of the mark.
        const std::optional<Finding> finding = marks->finding_at(25);
        QVERIFY(finding);
        QCOMPARE(finding->code, QStringLiteral("placeholder-literal"));
        QVERIFY2(finding->suggestion.contains(QStringLiteral("{etopozyd1_dose}")),
            qPrintable(finding->suggestion));
        QVERIFY(!marks->finding_at(5));

        // A shorter cycle makes the day a literal once the check has run.
        f.form->days_num_entry->setText(QStringLiteral("3"));
        QTRY_COMPARE(format_at(block, 35).underlineStyle(), QTextCharFormat::WaveUnderline);
        QCOMPARE(format_at(block, 42).foreground(), live.foreground());
    }

    void a_name_create_never_defines_is_marked_in_the_comments()
    {
        PanesFixture f;
        f.form->fixed_check->setChecked(true);
        f.add(QStringLiteral("Дексаметазон"), QStringLiteral("мг"), QStringLiteral("8"));
        f.form->comments_text->setPlainText(QStringLiteral("{deksametazon1} {deksametazon1_dose}"));
        auto *marks = f.app->findChild<PlaceholderHighlighter *>(QStringLiteral("commentsMarks"));
        QTRY_COMPARE(marks->finding_at(20).value_or(Finding {}).code,
            QStringLiteral("placeholder-undefined"));
        const QTextBlock block = f.form->comments_text->document()->firstBlock();
        QCOMPARE(format_at(block, 20).underlineStyle(), QTextCharFormat::WaveUnderline);
        QCOMPARE(format_at(block, 3).underlineStyle(), QTextCharFormat::NoUnderline);
    }

    // ------------------------------------------------------------ export

    void export_asks_about_errors_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Ні") << false;
        QTest::newRow("Так") << true;
    }
    void export_asks_about_errors()
    {
        QFETCH(bool, yes);
        PanesFixture f;
        ExportSetup x(f);
        f.add(QStringLiteral("Етопозид"), QStringLiteral("мг/кв.м."), QStringLiteral("100"),
            QStringLiteral("1-3"));
        QTest::mouseClick(f.form->skeleton_button, Qt::LeftButton);
        f.form->comments_text->setPlainText(QStringLiteral("{примітка} {d[1]}"));
        QCOMPARE(error_count(check_regimen(f.app->draft())), 1);

        MessageBox::push_answer(yes);
        if (yes)
            MessageBox::push_answer(QStringLiteral("etoposide"));
        QTest::mouseClick(f.form->export_button, Qt::LeftButton);
        QCOMPARE(MessageBox::pending_answers(), 0);
        const MessageBox::Record &asked = MessageBox::shown().front();
        QCOMPARE(asked.kind, MessageBox::Kind::Question);
        QCOMPARE(asked.text, QStringLiteral("Модуль містить помилки (1). Експортувати все одно?"));
        if (yes) {
            QCOMPARE(MessageBox::shown().size(), 3);
            const QStringList lines = MessageBox::shown().last().text.split(u'\n');
            QCOMPARE(lines.mid(0, 2),
                QStringList({QStringLiteral(".tarvo-файл збережено:"),
                    QDir::toNativeSeparators(x.lib() + QStringLiteral("/etoposide.tarvo"))}));
            QVERIFY(lines.value(2).startsWith(QStringLiteral("Відбиток модуля: ")));
            QVERIFY(QFileInfo::exists(x.lib() + QStringLiteral("/etoposide.tarvo")));
        } else {
            QCOMPARE(MessageBox::shown().size(), 1);
            QVERIFY(!QFileInfo::exists(x.host()));
        }
    }

    // A box that cannot be read is never exported: no question lets it
    // through, and nothing is asked before it is said.
    void broken_bracket_refuses_the_export()
    {
        QTemporaryDir drafts;
        PanesFixture f;
        ExportSetup x(f);
        f.open_draft(etoposide_draft(drafts, true));
        QCOMPARE(f.form->title_entry->text(), QStringLiteral("Етопозид + дексаметазон"));
        MessageBox::clear();
        MessageBox::push_answer(true);
        QTest::mouseClick(f.form->export_button, Qt::LeftButton);
        QCOMPARE(MessageBox::pending_answers(), 1);
        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Record &told = MessageBox::shown().at(0);
        QCOMPARE(told.kind, MessageBox::Kind::Error);
        QVERIFY2(told.text.startsWith(QStringLiteral(
                     "Експорт неможливий.\nПоле протоколу не прочитати (рядок 12, позиція 14)")),
            qPrintable(told.text));
        QVERIFY(!QFileInfo::exists(x.host()));
        MessageBox::clear();
    }

    // A draft received from someone else: opening it, the preview in view,
    // and typing in the title run nothing of its protocol box; the preview
    // names the finding instead, and so does the check.
    void a_received_draft_runs_nothing()
    {
        QTemporaryDir drafts;
        const QString mark = drafts.filePath(QStringLiteral("mark"));
        QByteArray draft = read_test_file(QStringLiteral("tool/drafts/etoposide.json"));
        // The end of the box as the draft file holds it, escaped for JSON.
        const QByteArray end = "str(\\\"\\\\n\\\")],\\n]\",";
        QCOMPARE(draft.count(end), 1);
        draft.replace(end,
            "str(\\\"\\\\n\\\")],\\n]\\n    _k = __import__('os').system('touch " + mark.toUtf8()
                + "')\",");
        const QString path = drafts.filePath(QStringLiteral("received.kavenor.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(draft);
        file.close();

        PanesFixture f;
        f.open_draft(path);
        QVERIFY(f.form->proto_text->toPlainText().contains(QStringLiteral("__import__")));
        QVERIFY(f.preview_shown());
        auto *failure = f.preview->findChild<QListWidget *>(QStringLiteral("previewFailure"));
        QTRY_VERIFY(failure->isVisible());
        QVERIFY2(failure->item(0)->text().startsWith(
                     QStringLiteral("Поле протоколу містить код, а не лише текст (рядок 23")),
            qPrintable(failure->item(0)->text()));
        QTRY_VERIFY(listed_codes(f).contains(QStringLiteral("protocol-code")));
        // Nothing ran: no word about the sandbox, and the refusal is the
        // check's finding once, not a failed run as well.
        auto *notice = f.preview->findChild<QLabel *>(QStringLiteral("previewNotice"));
        QVERIFY(notice);
        QVERIFY2(
            !notice->text().contains(QStringLiteral("без ізоляції")), qPrintable(notice->text()));
        QVERIFY(!listed_codes(f).contains(QStringLiteral("module-failed")));
        QTest::keyClicks(f.form->title_entry, QStringLiteral(" 2"));
        f.preview->refresh();
        QTest::qWait(200);
        QVERIFY(failure->isVisible());
        QVERIFY(!QFileInfo::exists(mark));
    }

    void export_without_python_says_so_and_goes_on()
    {
        PanesFixture f;
        ExportSetup x(f);
        f.add(QStringLiteral("Етопозид"), QStringLiteral("мг/кв.м."), QStringLiteral("100"),
            QStringLiteral("1-3"));
        QTest::mouseClick(f.form->skeleton_button, Qt::LeftButton);
        NoPython no_python;
        MessageBox::push_answer(QStringLiteral("etoposide"));
        QTest::mouseClick(f.form->export_button, Qt::LeftButton);
        QCOMPARE(MessageBox::pending_answers(), 0);
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(MessageBox::shown().last().kind, MessageBox::Kind::Information);
        // Saved, the fingerprint, then the self-check's absence told.
        const QStringList lines = MessageBox::shown().last().text.split(u'\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.mid(0, 2),
            QStringList({QStringLiteral(".tarvo-файл збережено:"),
                QDir::toNativeSeparators(x.lib() + QStringLiteral("/etoposide.tarvo"))}));
        QVERIFY(lines[2].startsWith(QStringLiteral("Відбиток модуля: ")));
        QCOMPARE(lines.mid(3),
            QStringList(
                {QString(), QStringLiteral("Самоперевірку пропущено: не знайдено python3")}));
    }

    // ----------------------------------------------------------- preview

    void preview_shows_the_etoposide_dose_for_the_sample_patient()
    {
        QTemporaryDir drafts;
        PanesFixture f;
        auto *dock = f.app->findChild<QDockWidget *>(QStringLiteral("previewDock"));
        QVERIFY(dock);
        QCOMPARE(dock->windowTitle(), QStringLiteral("Перегляд"));
        auto *view = f.preview->findChild<QPlainTextEdit *>(QStringLiteral("previewText"));
        QCOMPARE(view->accessibleName(), QStringLiteral("Перегляд протоколу"));
        QVERIFY(view->isReadOnly());
        f.open_draft(etoposide_draft(drafts, false));

        QVERIFY(f.preview_shown());
        // A module run without bubblewrap's walls is said under the notice.
        auto *notice = f.preview->findChild<QLabel *>(QStringLiteral("previewNotice"));
        QCOMPARE(notice->text(),
            QStringLiteral("Дози пораховано стандартними формулами; Tarvodesk може рахувати інакше")
                + (bubblewrap_usable()
                        ? QString()
                        : QStringLiteral(
                            "\nМодуль виконано без ізоляції: bubblewrap недоступний")));
        QVERIFY(notice->isVisible());
        // 1.82 m² × 100 mg/m² = 182, rounded to 10: 180 mg.
        const QString text = f.preview->text();
        QVERIFY2(text.contains(QStringLiteral(
                     " 2. Етопозид 180.0 мг + 441.0 мл 0.9% розчину натрію хлориду в/в 1р/д")),
            qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Лист призначень:")));
        QVERIFY(text.contains(QStringLiteral("Препарати:")));
    }

    // "Оновити рядок" changes a row in place; the one edit reaches the
    // title's "*", the check's count, the cycle calendar and the preview.
    void editing_a_row_in_place_reaches_every_pane()
    {
        QTemporaryDir drafts;
        PanesFixture f;
        f.open_draft(etoposide_draft(drafts, false));
        QVERIFY(f.preview_shown());
        QCOMPARE(
            f.app->windowTitle().section(QStringLiteral(" — "), 0, 0), QStringLiteral("etoposide"));
        const QString counts = status_text(f);
        QVERIFY(!listed_codes(f).contains(QStringLiteral("days-token")));
        auto *calendar = f.app->findChild<CycleCalendarModel *>();
        QVERIFY(calendar);
        const RowId etoposide = f.app->draft().rows[1].iid;
        // The calendar's row of the etoposide row.
        const auto calendar_row = [calendar, etoposide] {
            for (int row = 0; row < calendar->rowCount(); ++row) {
                if (calendar->headerData(row, Qt::Vertical, CycleCalendarModel::RowIdRole)
                        .toLongLong()
                    == qint64(etoposide))
                    return row;
            }
            return -1;
        };
        // Whether the calendar marks the etoposide row on the day.
        const auto given_on = [calendar, calendar_row](int day) {
            for (int column = 0; column < calendar->columnCount(); ++column) {
                if (calendar->headerData(column, Qt::Horizontal, CycleCalendarModel::DayRole)
                        .toInt()
                    == day)
                    return calendar->index(calendar_row(), column)
                        .data(CycleCalendarModel::GivenRole)
                        .toBool();
            }
            return false;
        };
        QVERIFY(given_on(2));
        QVERIFY(f.preview->text().contains(QStringLiteral(" 2. Етопозид 180.0 мг ")));

        f.form->tree->selectionModel()->setCurrentIndex(f.table_model()->index(1, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        f.form->tree->setFocus();
        QTest::keyClick(f.form->tree, Qt::Key_Return);
        QCOMPARE(f.form->name_entry->text(), QStringLiteral("Етопозид"));
        f.form->default_entry->setText(QStringLiteral("50"));
        f.form->drug_days_entry->setText(QStringLiteral("1;3"));
        QSignalSpy refreshed(f.preview, &PreviewPane::refreshed);
        QTest::mouseClick(
            f.app->findChild<QPushButton *>(QStringLiteral("updateRowButton")), Qt::LeftButton);
        QCOMPARE(f.table_rows(), 2);
        QCOMPARE(f.app->draft().rows[1].iid, etoposide);
        QCOMPARE(f.app->windowTitle().section(QStringLiteral(" — "), 0, 0),
            QStringLiteral("etoposide*"));
        QTRY_VERIFY(listed_codes(f).contains(QStringLiteral("days-token")));
        QVERIFY(status_text(f) != counts);
        QVERIFY(!given_on(2));
        const QStringList marked
            = calendar->headerData(
                          calendar_row(), Qt::Vertical, CycleCalendarModel::DayFindingsRole)
                  .toStringList();
        // The row's header tells what the check found in its days.
        QCOMPARE(marked.size(), 2);
        QVERIFY2(marked.constFirst().startsWith(QStringLiteral("Дні «1;3» препарату «Етопозид»")),
            qPrintable(marked.join(u'|')));
        // 1.82 m² × 50 mg/m² = 91, rounded to 10: 90 mg.
        QVERIFY(refreshed.wait(20000));
        QVERIFY2(f.preview->text().contains(QStringLiteral(" 2. Етопозид 90.0 мг ")),
            qPrintable(f.preview->text()));
    }

    // In a narrow pane each row is as high as its message and suggestion
    // wrapped to the column: nothing is cut.
    void narrow_pane_cuts_no_message()
    {
        PanesFixture f;
        f.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        auto *dock = f.app->findChild<QDockWidget *>(QStringLiteral("checkDock"));
        dock->setFloating(true);
        dock->resize(320, 500);
        QTRY_COMPARE(dock->width(), 320);
        QTreeWidget *list = findings_list(f);
        QTRY_VERIFY(list->topLevelItemCount() == 2);
        QTest::qWait(50); // the rows are laid out again after the resize
        const int line = list->fontMetrics().lineSpacing();
        // "Таблиця препаратів порожня: у модулі не буде жодного препарату."
        // and its suggestion: two lines each at least, at this width.
        QVERIFY2(list->visualItemRect(list->topLevelItem(0)).height() >= 4 * line,
            qPrintable(QString::number(list->visualItemRect(list->topLevelItem(0)).height())));
    }

    // A module that fails in the preview is an error of the check pane and
    // of the counts in the status bar; a new snapshot drops it until the
    // preview has run that one.
    void a_failed_run_counts_in_the_check()
    {
        PanesFixture f;
        QTRY_COMPARE(status_text(f), QStringLiteral("Помилок: 2, попереджень: 0"));
        Finding failed;
        failed.severity = Severity::Error;
        failed.code = QStringLiteral("module-failed");
        failed.message = QStringLiteral("create(): Ділення на нуль. (Python: ZeroDivisionError)");
        failed.place = {Box::Comments, 2, 1};
        f.check->set_run_finding(failed);
        QCOMPARE(listed_codes(f), (QStringList {"table-empty", "protocol-empty", "module-failed"}));
        QCOMPARE(f.check->summary(), QStringLiteral("Помилок: 3, попереджень: 0"));
        f.check->set_run_finding(std::nullopt);
        QCOMPARE(listed_codes(f), (QStringList {"table-empty", "protocol-empty"}));
        f.check->set_run_finding(failed);
        f.app->session()->refresh();
        QCOMPARE(listed_codes(f), (QStringList {"table-empty", "protocol-empty"}));
    }

    void a_failing_module_is_shown_and_leads_to_its_line()
    {
        QTemporaryDir drafts;
        PanesFixture f;
        f.open_draft(etoposide_draft(drafts, true));
        QVERIFY(f.preview_shown());
        auto *failure = f.preview->findChild<QListWidget *>(QStringLiteral("previewFailure"));
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->count(), 1);
        QVERIFY2(failure->item(0)->text().startsWith(
                     QStringLiteral("Поле протоколу не прочитати (рядок 12, позиція 14)")),
            qPrintable(failure->item(0)->text()));
        QCOMPARE(f.preview->text(), QString());

        failure->setCurrentRow(0);
        QTest::keyClick(failure, Qt::Key_Return);
        const QString protocol = f.form->proto_text->toPlainText();
        const int line
            = int(protocol.left(protocol.indexOf(QStringLiteral("[str([f"))).count(u'\n'));
        QCOMPARE(f.form->proto_text->textCursor().blockNumber(), line);
    }

    void preview_without_python_says_so()
    {
        NoPython no_python;
        PanesFixture f;
        f.add(QStringLiteral("Етопозид"), QStringLiteral("мг/кв.м."), QStringLiteral("100"));
        QVERIFY(f.preview_shown());
        QCOMPARE(f.preview->text(),
            QStringLiteral("Попередній перегляд недоступний: не знайдено python3"));
        // Everything else goes on.
        QTRY_VERIFY(!f.check->findings().empty());
    }

    // ---------------------------------------------------- sample patient

    void sample_patient_kept_in_the_settings()
    {
        PanesFixture f(R"({"tarvo_path": "", "future_member": [1, 2],)"
                       R"( "sample_patient": {"patient_weight": 82, "patient_gender": "чоловіча",)"
                       R"( "hobby": "шахи"}})");
        SamplePatientForm *form = f.preview->patient_form();
        auto *weight = form->findChild<QDoubleSpinBox *>(QStringLiteral("patientWeight"));
        auto *height = form->findChild<QDoubleSpinBox *>(QStringLiteral("patientHeight"));
        auto *gender = form->findChild<QComboBox *>(QStringLiteral("patientGender"));
        QCOMPARE(weight->value(), 82.0);
        QCOMPARE(height->value(), 170.0); // the sample's: not stored
        QCOMPARE(gender->currentText(), QStringLiteral("чоловіча"));

        // The entered value per drug defaults to the row's default.
        f.add(QStringLiteral("Етопозид"), QStringLiteral("мг/кв.м."), QStringLiteral("100"));
        f.preview->refresh();
        auto *dose = form->findChild<QLineEdit *>(QStringLiteral("patientDose_etopozyd1"));
        QVERIFY(dose);
        QCOMPARE(dose->text(), QString());
        QCOMPARE(dose->placeholderText(), QStringLiteral("100"));
        QCOMPARE(dose->accessibleName(), QStringLiteral("Етопозид:"));
        QCOMPARE(weight->accessibleName(), QStringLiteral("Вага:"));

        QSignalSpy saved(&f.settings, &Settings::changed);
        height->setValue(180);
        QTest::keyClicks(dose, QStringLiteral("85"));
        QTRY_VERIFY(!saved.isEmpty());
        QCOMPARE(saved.last().at(0).value<SettingsKey>(), SettingsKey::SamplePatient);

        QFile file(settings_path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Json stored = Json::parse(file.readAll().toStdString());
        QVERIFY(stored["future_member"] == Json::array({1, 2}));
        const Json &patient = stored["sample_patient"];
        QVERIFY(patient["hobby"] == "шахи");
        QVERIFY(patient["patient_weight"] == 82);
        QVERIFY(patient["patient_height"] == 180);
        QVERIFY(patient["doses"] == (Json {{"etopozyd1", 85}}));

        // Read back by the next start.
        Settings settings;
        settings.load();
        App again(settings);
        auto *pane = again.findChild<PreviewPane *>();
        QCOMPARE(pane->patient_form()
                     ->findChild<QDoubleSpinBox *>(QStringLiteral("patientHeight"))
                     ->value(),
            180.0);
        again.document()->load(f.app->draft());
        pane->refresh();
        QCOMPARE(pane->patient_form()
                     ->findChild<QLineEdit *>(QStringLiteral("patientDose_etopozyd1"))
                     ->text(),
            QStringLiteral("85"));
    }

    // Two rows of one drug each get a line the reader can tell apart.
    void rows_of_one_drug_are_named_by_route()
    {
        PanesFixture f;
        f.add(QStringLiteral("Фторурацил"), QStringLiteral("мг/кв.м."), QStringLiteral("400"),
            QStringLiteral("1"), QStringLiteral("в/в болюсно"));
        f.add(QStringLiteral("Фторурацил"), QStringLiteral("мг/кв.м."), QStringLiteral("2400"),
            QStringLiteral("1-2"), QStringLiteral("в/в інфузія 46 год"));
        f.preview->refresh();
        SamplePatientForm *form = f.preview->patient_form();
        for (const auto &[key, label] :
            {std::pair(QStringLiteral("ftoruratsyl1"), QStringLiteral("Фторурацил (в/в болюсно):")),
                std::pair(QStringLiteral("ftoruratsyl2"),
                    QStringLiteral("Фторурацил (в/в інфузія 46 год):"))}) {
            auto *dose = form->findChild<QLineEdit *>(QStringLiteral("patientDose_") + key);
            QVERIFY2(dose, qPrintable(key));
            QCOMPARE(dose->accessibleName(), label);
            auto *buddy = qobject_cast<QLabel *>(
                qobject_cast<QFormLayout *>(form->layout())->labelForField(dose));
            QVERIFY(buddy);
            QCOMPARE(buddy->text(), label);
        }
    }

    void a_missing_sample_patient_takes_the_sample()
    {
        PanesFixture f(R"({"tarvo_path": ""})");
        SamplePatientForm *form = f.preview->patient_form();
        QCOMPARE(form->findChild<QDoubleSpinBox *>(QStringLiteral("patientWeight"))->value(), 70.0);
        QCOMPARE(form->patient(), sample_patient());
    }

    void a_wrong_value_is_told_and_not_kept()
    {
        PanesFixture f;
        f.add(QStringLiteral("Етопозид"), QStringLiteral("мг/кв.м."), QStringLiteral("100"));
        f.preview->refresh();
        SamplePatientForm *form = f.preview->patient_form();
        auto *dose = form->findChild<QLineEdit *>(QStringLiteral("patientDose_etopozyd1"));
        QTest::keyClicks(dose, QStringLiteral("abc"));
        QVERIFY(!form->patient());
        auto *error = form->findChild<QLabel *>(QStringLiteral("patientError"));
        QVERIFY2(error->text().contains(QStringLiteral("не є числом")), qPrintable(error->text()));
        QTest::qWait(50);
        QVERIFY(!f.settings.map().contains("sample_patient"));
    }
};

QTEST_MAIN(TestPanes)
#include "test_panes.moc"
