// Drafts in the main window: saving, opening, refusing files that are not
// drafts, and the round trip through kavenor-tool.
#include "app/app_fixture.h"

#include "draft/draft_file.h"
#include "draft/draft_recovery.h"
#include "generate/module_builder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QStatusBar>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// Gives a blank Information record while nothing has been shown, so a missing box shows up as a
// failed comparison and not as a read past an empty list. File choosers are recorded as boxes too,
// so the last box may be one of them.
const MessageBox::Record &last_box()
{
    static const MessageBox::Record none {MessageBox::Kind::Information, {}, {}};
    return MessageBox::shown().isEmpty() ? none : MessageBox::shown().constLast();
}

// A file that cannot be opened reads as empty bytes, so a caller that polls can simply compare
// again.
QByteArray read_all(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// WriteOnly creates the file or empties an existing one. The QFile closes as it goes out of scope,
// so the bytes are on disk when the function returns.
void write_file(const QString &path, const QByteArray &data)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
}

// A regimen with every kind of content: rows of all three flags, a group
// whose volume is computed from a member, day 0, and the five texts.
void compose(AppFixture &f)
{
    f.form->title_entry->setText(QStringLiteral("Етопозид + дексаметазон"));
    f.form->days_num_entry->setText(QStringLiteral("3"));
    f.form->add_day0_check->setChecked(true);
    // The check box applies to the row being added, so it is set, the row is added and it is
    // cleared again. The support flag below is handled the same way.
    f.form->fixed_check->setChecked(true);
    f.add(QStringLiteral("Дексаметазон"), QStringLiteral("мг"), QStringLiteral("8"));
    f.form->fixed_check->setChecked(false);
    // Set after the first row was added, so these solvent and concentration values are on the form
    // for Етопозид and Ондансетрон only.
    f.form->solvent_volume_combo->set_value(QStringLiteral("розрахувати"));
    f.form->solvent_name_combo->set_value(QStringLiteral("0.9% розчину натрію хлориду"));
    f.form->init_conc_entry->setText(QStringLiteral("20 мг/мл"));
    f.form->final_conc_entry->setText(QStringLiteral("0.4 мг/мл"));
    f.add(QStringLiteral("Етопозид"), QStringLiteral("мг/кв.м."), QStringLiteral("100"),
        QStringLiteral("1"));
    f.form->support_check->setChecked(true);
    f.add(QStringLiteral("Ондансетрон"), QStringLiteral("мг"), QString(), QStringLiteral("1"));
    f.form->support_check->setChecked(false);
    // Етопозид and Ондансетрон. Дексаметазон, the fixed row, stays outside the group, so the draft
    // holds both grouped and free rows.
    f.select_rows({1, 2});
    AppFixture::when_modal([](QWidget *dialog) {
        // A computed volume needs the member it is computed from, hence the second choice. The
        // draft keeps that member by its key, "etopozyd1", and not by the name picked here.
        dialog->findChild<PickCombo *>(QStringLiteral("solventVolumeCombo"))
            ->set_value(QStringLiteral("розрахувати"));
        dialog->findChild<PickCombo *>(QStringLiteral("componentCombo"))
            ->set_value(QStringLiteral("Етопозид"));
        dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    QTest::mouseClick(f.form->group_button, Qt::LeftButton);
    // Pressed after the rows and the group exist, so that the generated texts are made from them.
    QTest::mouseClick(f.form->skeleton_button, Qt::LeftButton);
    QTest::mouseClick(f.form->autofill_button, Qt::LeftButton);
    f.form->comments_text->setPlainText(QStringLiteral("Контроль: {d[1]}\nДоза {etopozyd1_dose}"));
    f.form->info_text->setPlainText(QStringLiteral("Схема на 3 дні."));
    f.form->info_items->setPlainText(QStringLiteral("Інструкція | docs/ep.pdf"));
}

// A new main window on the same home folder and settings, as the next start
// of the program would make it.
void restart(AppFixture &f)
{
    // The old window has to be gone before the new one is built. Assigning the result of
    // make_unique directly would construct the second App while the first was still alive on the
    // same settings. Nothing calls close(), so no question is asked and a recovery file stays
    // where it is.
    f.app.reset();
    f.app = std::make_unique<App>(f.settings);
    // The previous FormWidgets belonged to the destroyed window, and form is a plain pointer into
    // it, so both are renewed. A widget pointer that a test took before the restart must not be
    // used after it.
    f.widgets = std::make_unique<FormWidgets>(f.app.get());
    f.form = f.widgets.get();
}

} // namespace

// Qt Test runs the slots in the order of their declaration, which the tests that close the window
// depend on. A slot whose name ends in _data fills the table for the slot without that ending,
// which then runs once for each row.
class TestDrafts : public QObject
{
    Q_OBJECT
private slots:
    void menu_places_and_shortcuts()
    {
        AppFixture f;
        // Open, save and new are compared with the platform's standard keys, while exit is a fixed
        // Ctrl+Q on every platform.
        QCOMPARE(f.app->action(QStringLiteral("openDraftAction"))->shortcut(),
            QKeySequence(QKeySequence::Open));
        QCOMPARE(f.app->action(QStringLiteral("saveDraftAction"))->shortcut(),
            QKeySequence(QKeySequence::Save));
        QCOMPARE(f.app->action(QStringLiteral("newProtocolAction"))->shortcut(),
            QKeySequence(QKeySequence::New));
        QCOMPARE(f.app->action(QStringLiteral("exitAction"))->shortcut(),
            QKeySequence(QStringLiteral("Ctrl+Q")));
    }

    void round_trip_keeps_everything()
    {
        AppFixture f;
        compose(f);
        // A copy to compare with later, taken before the draft is saved.
        const RegimenDraft composed = f.app->draft();
        const QString first = f.home.path() + QStringLiteral("/a.kavenor.json");
        // The answer is queued before the action is triggered, because the file chooser takes it
        // while trigger() is still running.
        MessageBox::push_answer(first);
        f.app->action(QStringLiteral("saveDraftAction"))->trigger();
        QCOMPARE(last_box().kind, MessageBox::Kind::SaveFile);
        // The chooser suggests the transliterated title.
        QCOMPARE(last_box().text,
            QDir::home().filePath(QStringLiteral("etopozyd__deksametazon.kavenor.json")));

        // Open it into a fresh window (the form is replaced after asking).
        AppFixture g;
        // The name field is input for the next row and not part of the draft, so opening a file
        // must leave it alone. This is checked after the opening.
        g.form->name_entry->setText(QStringLiteral("форма лишається"));
        g.form->title_entry->setText(QStringLiteral("інша"));
        // Answers are used in the order they are queued: first the question about unsaved changes,
        // which the edited title brings up, then the path for the file chooser.
        MessageBox::push_answer(false); // "Ні": the changes of the form are dropped
        MessageBox::push_answer(first);
        g.app->action(QStringLiteral("openDraftAction"))->trigger();
        QCOMPARE(
            MessageBox::shown().constFirst().text, QStringLiteral("Зберегти зміни у чернетці?"));
        const RegimenDraft opened = g.app->draft();
        QCOMPARE(opened.title, composed.title);
        QCOMPARE(opened.days_num, composed.days_num);
        QCOMPARE(opened.add_day0, true);
        QCOMPARE(opened.rows.size(), composed.rows.size());
        // Rows are compared by their table cells, and the group's items below with the iids of the
        // opened draft, so the test does not require the ids of the first window to survive.
        for (size_t i = 0; i < opened.rows.size(); ++i)
            QCOMPARE(table_cells(opened.rows[i]), table_cells(composed.rows[i]));
        QCOMPARE(opened.combo_groups.size(), size_t(1));
        QCOMPARE(opened.combo_groups[0].items,
            std::vector<RowId>({opened.rows[1].iid, opened.rows[2].iid}));
        // The reference to the Етопозид row is kept as its key, so it still means the same row
        // after the file has been read into another window.
        QCOMPARE(opened.combo_groups[0].auto_solvent_base,
            std::optional<QString>(QStringLiteral("etopozyd1")));
        QCOMPARE(opened.proto_text, composed.proto_text);
        QCOMPARE(opened.comments_text, composed.comments_text);
        QCOMPARE(g.table_rows(), 3);
        QCOMPARE(g.form->day_combo->choices().constFirst(), QStringLiteral("0"));
        // Three days and day 0 make four choices, 0 to 3.
        QCOMPARE(g.form->day_combo->choices().size(), 4);
        // The group's marking is rebuilt for the opened rows, not only the group in the draft.
        QVERIFY(!g.tip(1, 0).isEmpty());
        QCOMPARE(g.form->name_entry->text(), QStringLiteral("форма лишається"));
        // The generated module draws on the draft as a whole, so this also catches a difference in
        // fields not compared one by one above.
        QCOMPARE(build_module_text(opened), build_module_text(composed));

        // Saving again writes the same bytes.
        const QString second = g.home.path() + QStringLiteral("/b.kavenor.json");
        MessageBox::push_answer(second);
        g.app->action(QStringLiteral("saveDraftAction"))->trigger();
        // Equal bytes mean that nothing which differs between the two windows, such as a path or a
        // time, gets into the file.
        QCOMPARE(read_all(second), read_all(first));

        // kavenor-tool builds the same module from the saved file.
        QByteArray out, err;
        // The tool runs as a separate process and reads the second file. It has to exit with 0 and
        // print exactly the text the window's own draft gives.
        QCOMPARE(run_program(QStringLiteral(KAVENOR_TOOL_PATH), {QStringLiteral("build"), second},
                     {}, &out, &err),
            0);
        QCOMPARE(QString::fromUtf8(out), build_module_text(g.app->draft()));
    }

    void an_empty_form_opens_without_asking_and_no_answer_keeps_the_draft()
    {
        AppFixture f;
        compose(f);
        const QString path = f.home.path() + QStringLiteral("/c.kavenor.json");
        MessageBox::push_answer(path);
        f.app->action(QStringLiteral("saveDraftAction"))->trigger();

        AppFixture g;
        // Only a path is queued: the new window has no changes to ask about, so the file chooser
        // is the first box.
        MessageBox::push_answer(path);
        g.app->action(QStringLiteral("openDraftAction"))->trigger();
        QCOMPARE(MessageBox::shown().constFirst().kind, MessageBox::Kind::OpenFile);
        QCOMPARE(g.table_rows(), 3);

        // Changed since: "Скасувати" keeps the draft and asks for no file.
        g.form->title_entry->setText(QStringLiteral("інша"));
        MessageBox::clear();
        // An invalid QVariant stands for "Скасувати", as against true for "Так" and false for
        // "Ні".
        MessageBox::push_answer(QVariant());
        g.app->action(QStringLiteral("openDraftAction"))->trigger();
        // A single box shows that cancelling stops before the file chooser. The rows and the title
        // below show that nothing was loaded or reset.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().constFirst().kind, MessageBox::Kind::Question);
        QCOMPARE(g.app->draft().rows.size(), size_t(3));
        QCOMPARE(g.form->title_entry->text(), QStringLiteral("інша"));
    }

    void bad_files_are_refused_and_the_draft_stays_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("starts_with");
        // The common first line for a file that is not a readable draft. Rows that append to it
        // also fix the reason that follows, the others only this line.
        const QString damaged = QStringLiteral("Файл не є чернеткою Kavenor або пошкоджений.\n");
        QTest::newRow("not json") << QByteArray("{\"kavenor_draft\": 1, ") << damaged;
        // Well-formed JSON without the "kavenor_draft" member is refused like broken text.
        QTest::newRow("other json") << QByteArray("{\"tarvo_path\": \"\"}") << damaged;
        QTest::newRow("binary") << QByteArray("\x80\x04\x95", 3) << damaged;
        QTest::newRow("wrong kinds") << QByteArray(R"({"kavenor_draft": 1, "rows": 5})")
                                     << damaged + "«rows» має бути масивом.";
        QTest::newRow("bad key") << QByteArray(
            R"({"kavenor_draft": 1, "rows": [{"name": "x", "key": "1x"}]})")
                                 << damaged + "«rows[0].key»: ключ «1x» не є ідентифікатором";
        // A newer draft is not damaged: the reader's words alone.
        QTest::newRow("newer") << QByteArray(R"({"kavenor_draft": 2})")
                               << QStringLiteral("Чернетку створено новішою версією Kavenor, ця "
                                                 "версія не може її відкрити.\nВерсія чернетки: 2");
        // The version is judged before the members, so "rows": 5 is not reported here, unlike in
        // the version 1 case above. A newer format may give a member another kind.
        QTest::newRow("newer, with members of this version's wrong kinds")
            << QByteArray(R"({"kavenor_draft": 2, "rows": 5})")
            << QStringLiteral("Чернетку створено новішою версією Kavenor");
        // The parser's place and reason follow in Ukrainian words.
        QTest::newRow("cut short on line 2") << QByteArray("{\"kavenor_draft\": 1,\n \"title\": ")
                                             << damaged
                + "Вміст файлу не є коректним JSON.\nРядок 2, позиція 11: текст обривається; "
                  "очікувалося: значення.";
        QTest::newRow("number beyond a double in an ignored member")
            << QByteArray(R"({"kavenor_draft": 1, "notes": [1e400]})")
            << damaged
                + "Вміст файлу не є коректним JSON.\nРядок 1, позиція 32: число «1e400» завелике, "
                  "щоб його прочитати.";
        // With a limit of 256 levels, 100000 brackets have to end in a message and not in
        // exhausted stack space.
        QTest::newRow("nested 100000 levels")
            << QByteArray(
                   "{\"kavenor_draft\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}")
            << damaged + "Вміст файлу не є коректним JSON.\nВкладеність глибша за 256 рівнів.";
        // Version 2, but reported as damaged: the nesting stops the parser before the version can
        // be judged.
        QTest::newRow("newer version, nested deep") << QByteArray("{\"kavenor_draft\": 2, \"x\": "
            + QByteArray(100000, '[') + QByteArray(100000, ']') + "}")
                                                    << damaged;
        // A raw line break inside a JSON string is not allowed, so the text becomes invalid only
        // after ten million characters. The value must not turn up in the message, which the test
        // limits to under 400 characters.
        QTest::newRow("10 MB value") << QByteArray(
            "{\"kavenor_draft\": 1, \"title\": \"" + QByteArray(10'000'000, 'x') + "\n\"}")
                                     << damaged;
    }
    void bad_files_are_refused_and_the_draft_stays()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, starts_with);
        AppFixture f;
        compose(f);
        // Taken before the attempt, so that the whole draft can be compared afterwards.
        const RegimenDraft before = f.app->draft();
        const QString path = f.home.path() + QStringLiteral("/bad.kavenor.json");
        write_file(path, content);
        MessageBox::clear();
        // compose() leaves the form changed, so the question comes before the file chooser and
        // needs an answer of its own.
        MessageBox::push_answer(false); // unsaved changes: "Ні"
        MessageBox::push_answer(path);
        f.app->action(QStringLiteral("openDraftAction"))->trigger();
        QCOMPARE(last_box().kind, MessageBox::Kind::Error);
        QCOMPARE(last_box().title, QStringLiteral("Помилка"));
        // Only the beginning is compared, and on failure at most 400 characters of the text are
        // printed.
        QVERIFY2(last_box().text.startsWith(starts_with), qPrintable(last_box().text.left(400)));
        QVERIFY(last_box().text.size() < 400);
        // Compares the drafts as wholes: a refused file must not leave a part of its content
        // behind.
        QVERIFY(f.app->draft() == before);
        QCOMPARE(f.table_rows(), 3);
    }

    // A file over 64 MiB is not read at all.
    void huge_file_is_refused_unread()
    {
        AppFixture f;
        compose(f);
        const RegimenDraft before = f.app->draft();
        const QString path = f.home.path() + QStringLiteral("/huge.kavenor.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit: 64 * 1024 * 1024 + 1 = 67108865. Resizing sets the length
        // without writing that many bytes.
        QVERIFY(file.resize(64 * 1024 * 1024 + 1)); // sparse
        file.close();
        MessageBox::clear();
        MessageBox::push_answer(false); // unsaved changes: "Ні"
        MessageBox::push_answer(path);
        f.app->action(QStringLiteral("openDraftAction"))->trigger();
        QCOMPARE(last_box().kind, MessageBox::Kind::Error);
        QCOMPARE(last_box().title, QStringLiteral("Помилка"));
        // The file holds no JSON, so reading it would have ended in the message about a damaged
        // draft. This text shows that the size was checked first.
        QCOMPARE(last_box().text, QStringLiteral("Файл завеликий (понад 64 МБ)"));
        QVERIFY(f.app->draft() == before);
    }

    void missing_file_and_failed_save_say_why()
    {
        AppFixture f;
        f.add(QStringLiteral("A"));
        MessageBox::push_answer(false); // unsaved changes: "Ні"
        MessageBox::push_answer(f.home.path() + QStringLiteral("/nope.kavenor.json"));
        f.app->action(QStringLiteral("openDraftAction"))->trigger();
        QVERIFY(last_box().text.startsWith(QStringLiteral("Не вдалося відкрити чернетку:\n")));

        // An ordinary file stands where the next path needs a folder, so the save fails whatever
        // rights the user running the test has.
        write_file(f.home.path() + QStringLiteral("/plain"), "x");
        MessageBox::push_answer(f.home.path() + QStringLiteral("/plain/d.kavenor.json"));
        f.app->action(QStringLiteral("saveDraftAction"))->trigger();
        QCOMPARE(last_box().kind, MessageBox::Kind::Error);
        QVERIFY(last_box().text.startsWith(QStringLiteral("Не вдалося зберегти чернетку:\n")));
    }

    void overlapping_groups_are_kept_with_a_warning()
    {
        AppFixture f;
        const QString path = f.home.path() + QStringLiteral("/overlap.kavenor.json");
        // The items of a group in the file are indexes into "rows", so index 1, B, is in both
        // groups. The window itself refuses to make such a draft, which is why it is written by
        // hand.
        write_file(path, R"({"kavenor_draft": 1, "days_num": "1",
            "rows": [{"name": "A", "route": "в/в", "days": "1"},
                     {"name": "B", "route": "в/в", "days": "1"},
                     {"name": "C", "route": "в/в", "days": "1"}],
            "combo_groups": [{"items": [0, 1], "route": "в/в", "days": "1"},
                             {"items": [1, 2], "route": "в/в", "days": "1"}]})");
        MessageBox::push_answer(path);
        f.app->action(QStringLiteral("openDraftAction"))->trigger();
        // The warning does not repair anything: both groups stay as the file has them.
        QCOMPARE(f.app->draft().combo_groups.size(), size_t(2));
        QCOMPARE(last_box().kind, MessageBox::Kind::Warning);
        QCOMPARE(last_box().title, QStringLiteral("Попередження"));
        QCOMPARE(last_box().text,
            QStringLiteral("У чернетці є препарати, що входять до кількох комбінованих "
                           "введень."));
        // Both groups show in B's tooltip.
        QCOMPARE(f.tip(1, 0).count(u'\n'), 1);
    }

    // The title names the draft and marks changes since it was saved or
    // opened; undoing back to the saved text clears the mark.
    void title_shows_name_and_changes()
    {
        AppFixture f;
        // The part of the title common to all states, taken from the program so that the test does
        // not spell it out.
        const QString base = main_window_title();
        QCOMPARE(f.app->windowTitle(), QStringLiteral("Новий протокол — ") + base);
        f.form->title_entry->setText(QStringLiteral("FOLFOX"));
        QCOMPARE(f.app->windowTitle(), QStringLiteral("Новий протокол* — ") + base);
        const QString path = f.home.path() + QStringLiteral("/FOLFOX.kavenor.json");
        MessageBox::push_answer(path);
        f.app->action(QStringLiteral("saveDraftAction"))->trigger();
        QCOMPARE(f.app->windowTitle(), QStringLiteral("FOLFOX — ") + base);
        // The mark in the title and is_modified() have to agree after a save.
        QVERIFY(!f.app->document()->is_modified());
        f.add(QStringLiteral("Цисплатин"));
        QCOMPARE(f.app->windowTitle(), QStringLiteral("FOLFOX* — ") + base);
        f.form->tree->setFocus();
        f.app->show();
        // Key events sent to a window that is not yet exposed may be lost, so the test waits
        // before it presses Ctrl+Z.
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        // The focus is put on the table again once the window is up, so that Ctrl+Z is pressed
        // there and not in a text field.
        f.form->tree->setFocus();
        QTest::keyClick(f.form->tree, Qt::Key_Z, Qt::ControlModifier);
        // One undo takes back the added row and goes no further, which brings the draft to exactly
        // what was saved.
        QCOMPARE(f.table_rows(), 0);
        QCOMPARE(f.app->windowTitle(), QStringLiteral("FOLFOX — ") + base);
        // The saved draft leads the recent drafts.
        QCOMPARE(f.settings.recent_drafts().value(0), path);
    }

    void recent_drafts_open_and_forget_missing_files()
    {
        AppFixture f;
        compose(f);
        const QString path = f.home.path() + QStringLiteral("/r.kavenor.json");
        MessageBox::push_answer(path);
        f.app->action(QStringLiteral("saveDraftAction"))->trigger();
        const QString gone = f.home.path() + QStringLiteral("/gone.kavenor.json");
        // Replaces the list with one draft that exists and one that was never written.
        f.settings.set_recent_drafts({path, gone});

        // The settings object outlives the window, so the new window finds the list written above.
        restart(f);
        // Another name for the same fixture, not a second one: f.app already points to the new
        // window.
        AppFixture &g = f;
        auto *menu = g.app->findChild<QMenu *>(QStringLiteral("recentDraftsMenu"));
        // The missing draft is listed as well. Its absence is noticed only when it is opened.
        QCOMPARE(menu->actions().size(), 2);
        QVERIFY(menu->actions().at(0)->text().contains(QStringLiteral("r.kavenor.json")));
        // No answer is queued: the new window has no changes, so the draft opens without a
        // question.
        menu->actions().at(0)->trigger();
        QCOMPARE(g.table_rows(), 3);
        QCOMPARE(g.app->document()->path(), path);
        MessageBox::clear();
        // Called directly with the path of the missing draft, with no file chooser in between.
        g.app->drafts()->open_draft_file(gone);
        QCOMPARE(MessageBox::shown().constLast().kind, MessageBox::Kind::Warning);
        QVERIFY(MessageBox::shown().constLast().text.startsWith(
            QStringLiteral("Чернетку не знайдено:")));
        // The missing path is dropped from the settings, and the draft opened before it stays in
        // the window.
        QCOMPARE(g.settings.recent_drafts(), QStringList({path}));
        QCOMPARE(g.table_rows(), 3);
    }

    // A save is told in the status bar, not in a box to close; the drafts
    // named on the command line: the first opens, the others are refused.
    void saved_in_the_status_bar_and_opened_from_the_command_line()
    {
        AppFixture f;
        compose(f);
        const QString path = f.home.path() + QStringLiteral("/cmd.kavenor.json");
        MessageBox::clear();
        MessageBox::push_answer(path);
        f.app->action(QStringLiteral("saveDraftAction"))->trigger();
        QCOMPARE(MessageBox::shown().size(), 1); // the file chooser alone
        QCOMPARE(f.app->statusBar()->currentMessage(),
            QStringLiteral("Чернетку збережено: ") + QDir::toNativeSeparators(path));

        restart(f);
        MessageBox::clear();
        const QString other = f.home.path() + QStringLiteral("/other.kavenor.json");
        // The second file was never written. The only box is the one about opening one draft at a
        // time, so the program does not try to open it.
        f.app->drafts()->open_command_line({path, other});
        QCOMPARE(f.table_rows(), 3);
        QCOMPARE(f.app->document()->path(), path);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().constFirst().kind, MessageBox::Kind::Warning);
        QCOMPARE(MessageBox::shown().constFirst().text,
            QStringLiteral("Kavenor відкриває одну чернетку за раз. Не відкрито:\n")
                + QDir::toNativeSeparators(other));
    }

    // Closing the window ends the application's event loop for good, so no
    // modal dialog can run after it in this process: these come last.
    // Unsaved work reaches the recovery file while it goes on; the next start
    // offers it back exactly, and a clean exit removes the file.
    void recovery_file_found_at_start()
    {
        AppFixture f;
        const QString recovery = recovery_path();
        // Makes sure that the file seen later was written by this test.
        QVERIFY(!QFile::exists(recovery));
        // A short interval, so that the file is written within the time the QTRY macros wait.
        f.app->document()->set_autosave_interval(10);
        compose(f);
        const RegimenDraft composed = f.app->draft();
        QTRY_VERIFY(QFile::exists(recovery));
        // The file may first appear with a state from the middle of compose(), so its existence is
        // not enough. This polls until it holds the draft as it is now.
        QTRY_COMPARE(read_all(recovery), draft_to_json(f.app->draft()));

        // A kill: the window goes without closing, and the program starts again.
        restart(f);
        QVERIFY(QFile::exists(recovery));
        MessageBox::clear();
        MessageBox::push_answer(true);
        // The offer is a step of its own: building the window in restart() does not ask anything.
        f.app->drafts()->offer_recovery();
        // The date and the time in the question are those of the file's last change, so the
        // expected text is built from the file and not from the clock.
        const QDateTime written = QFileInfo(recovery).lastModified();
        QCOMPARE(MessageBox::shown().constFirst().text,
            QStringLiteral("Знайдено незбережену роботу над «Новий протокол», записану %1 о %2. "
                           "Відновити її?")
                .arg(written.toString(QStringLiteral("dd.MM.yyyy")),
                    written.toString(QStringLiteral("HH:mm"))));
        const RegimenDraft restored = f.app->draft();
        QCOMPARE(restored.title, composed.title);
        QCOMPARE(restored.add_day0, composed.add_day0);
        QCOMPARE(restored.rows.size(), composed.rows.size());
        // Cells are compared here, and the group's items below with the restored rows' own iids,
        // for the same reason as in the round trip: ids need not survive the file.
        for (size_t i = 0; i < restored.rows.size(); ++i)
            QCOMPARE(table_cells(restored.rows[i]), table_cells(composed.rows[i]));
        QCOMPARE(restored.combo_groups.size(), size_t(1));
        QCOMPARE(restored.combo_groups[0].items,
            std::vector<RowId>({restored.rows[1].iid, restored.rows[2].iid}));
        QCOMPARE(
            restored.combo_groups[0].auto_solvent_base, composed.combo_groups[0].auto_solvent_base);
        QCOMPARE(restored.proto_text, composed.proto_text);
        QCOMPARE(restored.std_text, composed.std_text);
        QCOMPARE(restored.comments_text, composed.comments_text);
        QCOMPARE(restored.info_items, composed.info_items);
        // Restored work has not been saved as a draft, so it counts as changed and keeps the title
        // of a new protocol. Otherwise closing the window would drop it without a question.
        QVERIFY(f.app->document()->is_modified());
        QVERIFY(f.app->windowTitle().startsWith(QStringLiteral("Новий протокол*")));

        // A clean exit ("Ні": not saved) removes the file.
        MessageBox::push_answer(false);
        f.app->show();
        // close() returns true only if the window accepted it, which "Ні" allows.
        QVERIFY(f.app->close());
        QVERIFY(!QFile::exists(recovery));

        // Declined at start, the file goes too.
        QVERIFY(write_recovery(composed).ok());
        // The window closed above is replaced by a new one, which finds the recovery file just
        // written.
        restart(f);
        MessageBox::push_answer(false);
        f.app->drafts()->offer_recovery();
        // The table stays empty after the refusal, and as the file is gone the next start has
        // nothing to offer.
        QCOMPARE(f.table_rows(), 0);
        QVERIFY(!QFile::exists(recovery));
    }

    // Closing with unsaved changes asks "Зберегти зміни у чернетці?": "Так"
    // saves first, "Ні" closes without saving, "Скасувати" keeps the window.
    void close_question_answers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        // Only "Так" saves, and only "Скасувати" keeps the window, so "Ні" is the one case where
        // closed and saved differ.
        QTest::newRow("Так") << QVariant(true) << true << true;
        QTest::newRow("Ні") << QVariant(false) << true << false;
        QTest::newRow("Скасувати") << QVariant() << false << false;
    }

    void close_question_answers()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        AppFixture f;
        f.app->show();
        // The window has to be on screen first, or the check of isVisible() after close() would
        // prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        f.add(QStringLiteral("Цисплатин"));
        const QString path = f.home.path() + QStringLiteral("/c.kavenor.json");
        MessageBox::clear();
        MessageBox::push_answer(answer);
        // Queued in all three cases, though only "Так" gets as far as the file chooser.
        MessageBox::push_answer(path); // the file chooser of "Так"
        QCOMPARE(f.app->close(), closed);
        QCOMPARE(MessageBox::shown().constFirst().kind, MessageBox::Kind::Question);
        QCOMPARE(
            MessageBox::shown().constFirst().text, QStringLiteral("Зберегти зміни у чернетці?"));
        QCOMPARE(f.app->isVisible(), !closed);
        // The file exists only if the save ran, so this tells "Так" from "Ні", both of which close
        // the window.
        QCOMPARE(QFile::exists(path), saved);

        // "Вихід" asks the same; nothing changed, nothing is asked.
        if (!closed) {
            MessageBox::clear();
            // Cancelled once more, so that the exit action leaves the window open and the single
            // box is the question itself.
            MessageBox::push_answer(QVariant());
            f.app->action(QStringLiteral("exitAction"))->trigger();
            QCOMPARE(MessageBox::shown().size(), 1);
            QCOMPARE(MessageBox::shown().constFirst().text,
                QStringLiteral("Зберегти зміни у чернетці?"));
        }
    }
};

// Creates the QApplication shared by all the slots, so an event loop ended in one of them stays
// ended for those after it.
QTEST_MAIN(TestDrafts)
#include "test_drafts.moc"
