// The main window driven through its real widgets: start-up, menus, the
// drug form and table, combined infusions, the library drop-down, the
// generators' buttons and the comment tools.
#include "app/app_fixture.h"

#include "app/main_window/main_form.h"
#include "app/main_window/solvent_dialog.h"
#include "app/main_window/start_up.h"
#include "app/widgets/ui_scale.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTextCursor>

#include <algorithm>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// Reads the settings from disk on each call, so a test sees what was really written and not what
// the application holds in memory. A file that cannot be opened, or whose top level is not a JSON
// object, gives an empty object. Lookups in it yield empty or zero values, so a test fails on its
// comparison.
QJsonObject read_settings_file()
{
    QFile file(settings_path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Lists a menu's entries in display order, each separator as a dash, so that comparing the result
// with a list also pins where the groups are divided. A submenu counts as its own title; the loop
// does not descend into it.
QStringList menu_texts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        // The "&" of a mnemonic is not part of the text the user reads.
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text().remove(u'&'));
    return texts;
}

// An empty log gives an Information record with no title or text, so a test that expects some
// message fails on the comparison instead of reading past an empty list. A box from an earlier
// step stays the last one until another is shown, so a test that expects silence clears the log
// first and then checks that it is still empty.
const MessageBox::Record &last_box()
{
    static const MessageBox::Record none {MessageBox::Kind::Information, {}, {}};
    return MessageBox::shown().isEmpty() ? none : MessageBox::shown().constLast();
}

} // namespace

// Qt Test calls the private slots in turn; a slot with a partner of the same name ending in _data
// runs once per row of that partner. Tests that need the main window build their own AppFixture as
// a local, which ends with the slot. A QVERIFY or QCOMPARE that fails returns from the function it
// stands in, so the rest of that slot is skipped, while inside a lambda it leaves just the lambda.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    // Pins what a user meets before touching anything. Other tests lean on these defaults:
    // clearing the form and starting a new protocol must lead back to them.
    void start_up_creates_settings_and_titles_the_window()
    {
        AppFixture f;
        // The test writes nothing itself, so the file's presence shows that the settings exist as
        // soon as the window is up.
        QVERIFY(QFile::exists(settings_path()));
        // The draft's name first, then the application's own title.
        QCOMPARE(f.app->windowTitle(),
            QStringLiteral("Новий протокол — Kavenor v1.6  (by " KAVENOR_AUTHOR_CREDIT ")"));
        QCOMPARE(f.form->title_entry->text(), QStringLiteral("test"));
        QCOMPARE(f.form->days_num_entry->text(), QStringLiteral("14"));
        QCOMPARE(f.form->units_combo->value(), QStringLiteral("мг/кв.м."));
        QCOMPARE(f.form->route_combo->value(), QStringLiteral("в/в"));
        QCOMPARE(f.form->freq_combo->value(), QStringLiteral("1р/д"));
        QCOMPARE(f.form->drug_days_entry->text(), QStringLiteral("1"));
        QCOMPARE(f.form->exam_combo->value(), QStringLiteral("Заголовок 'Обстеження:'"));
        QCOMPARE(f.form->fmt_combo->value(), QStringLiteral("{d[i]}"));
        // The cycle field says 14 and day 0 is off, so the picker offers the days 1 to 14.
        // Switching day 0 on would make it 15.
        QCOMPARE(f.form->day_combo->choices().size(), 14);
        // The empty first choice stands for a drug given without a solvent.
        QCOMPARE(f.form->solvent_name_combo->choices(),
            QStringList({QString(), QStringLiteral("0.9% розчину натрію хлориду"),
                QStringLiteral("5% розчину глюкози")}));
        QCOMPARE(f.table_model()->columnCount(), 15);
        QCOMPARE(f.table_model()->headerData(0, Qt::Horizontal).toString(),
            QStringLiteral("Назва (укр)"));
        QCOMPARE(f.form->tree->columnWidth(7), 220);
        // Grouping works on several selected rows, which the user picks with Ctrl and a click, so
        // the table must allow more than one row at a time.
        QCOMPARE(f.form->tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    }

    // Compares whole lists, so an entry that is added, renamed or moved has to be changed here
    // too, along with any separator around it.
    void menus_in_order_with_save_py_disabled()
    {
        AppFixture f;
        const QList<QAction *> menus = f.app->menuBar()->actions();
        QStringList titles;
        // The menu bar holds one action per menu. Removing the mnemonic sign works on the string
        // that text() returned, so the menu itself keeps its Alt letter.
        for (QAction *menu : menus)
            titles.append(menu->text().remove(u'&'));
        QCOMPARE(titles,
            QStringList({QStringLiteral("Файл"), QStringLiteral("Правка"), QStringLiteral("Дані"),
                QStringLiteral("Вигляд"), QStringLiteral("Довідка")}));
        QCOMPARE(menu_texts(menus[0]->menu()),
            QStringList({QStringLiteral("Новий протокол"), QStringLiteral("Відкрити чернетку…"),
                QStringLiteral("Останні чернетки"), QStringLiteral("Зберегти чернетку…"),
                QStringLiteral("—"), QStringLiteral("Зберегти .py"),
                QStringLiteral("Зберегти .tarvo"), QStringLiteral("—"),
                QStringLiteral("Аркуш перевірки…"), QStringLiteral("Друк…"), QStringLiteral("—"),
                QStringLiteral("Вказати шлях до Tarvodesk…"), QStringLiteral("—"),
                QStringLiteral("Вихід")}));
        QCOMPARE(menu_texts(menus[1]->menu()),
            QStringList({QStringLiteral("Автозаповнити дозування"), QStringLiteral("—"),
                QStringLiteral("Редагувати 'Одиниці'"),
                QStringLiteral("Редагувати 'Шляхи введення'"),
                QStringLiteral("Редагувати 'Кратність/день'"),
                QStringLiteral("Редагувати 'Назви розчинників'"),
                QStringLiteral("Редагувати 'Об'єми розчинників'"),
                QStringLiteral("Редагувати 'Обстеження' (назва+шаблон)"), QStringLiteral("—"),
                QStringLiteral("Редагувати бібліотеку препаратів"),
                QStringLiteral("Довідник препаратів…"), QStringLiteral("Редактор custom_index")}));
        QCOMPARE(menu_texts(menus[2]->menu()),
            QStringList({QStringLiteral("Очистити таблицю препаратів")}));
        // The panes beside the form follow the scale, each shown again from here.
        QCOMPARE(menu_texts(menus[3]->menu()),
            QStringList({QStringLiteral("Масштаб інтерфейсу…"), QStringLiteral("Перевірка"),
                QStringLiteral("Перегляд"), QStringLiteral("Календар циклу")}));
        QCOMPARE(menu_texts(menus[4]->menu()), QStringList({QStringLiteral("Про програму…")}));
        // Saving as .py is expected to be greyed, so the loop below has to leave it out by its
        // object name while it requires the other plain entries to be enabled.
        QVERIFY(!f.app->action(QStringLiteral("savePyAction"))->isEnabled());
        for (QAction *action : menus[0]->menu()->actions())
            if (!action->isSeparator() && action->objectName() != QLatin1String("savePyAction")
                && !action->menu()) // "Останні чернетки" is greyed while it is empty
                QVERIFY(action->isEnabled());
    }

    // The form keeps its state between adds, so each switch also applies to the rows after it
    // until it is changed back. The six rows together cover numbering of keys, the two flags alone
    // and combined, and rounding with its switch off and on.
    void adding_drugs_gives_keys_flags_and_rounding()
    {
        AppFixture f;
        f.add(QStringLiteral("Цисплатин"));
        f.add(QStringLiteral("Цисплатин"));
        f.form->support_check->setChecked(true);
        f.form->fixed_check->setChecked(true);
        // Both flags are set for this row and the column shows "yes", so the support flag wins
        // over the fixed one. The next row has just the fixed flag and shows "fix".
        f.add(QStringLiteral("Фолінова кислота"));
        f.form->support_check->setChecked(false);
        f.add(QStringLiteral("5-фторурацил"));
        f.form->fixed_check->setChecked(false);
        f.form->round_combo->set_value(QStringLiteral("10"));
        // The step "10" is already picked here, yet the row's rounding stays blank; the next row
        // differs by the switch alone and shows "10".
        f.add(QStringLiteral("Етопозид")); // rounding picked but switched off
        f.form->round_check->setChecked(true);
        f.add(QStringLiteral("Етопозид"));
        // A key is the transliterated name in lower case, spaces and hyphens turned into
        // underscores, followed by a number counted per name. A name that starts with a digit gets
        // a leading underscore: "5-фторурацил" becomes "_5_ftoruratsyl1". The second "Цисплатин"
        // ends in 2, so equal names still have distinct keys.
        QCOMPARE(f.column(ColKey),
            QStringList({QStringLiteral("tsysplatyn1"), QStringLiteral("tsysplatyn2"),
                QStringLiteral("folinova_kyslota1"), QStringLiteral("_5_ftoruratsyl1"),
                QStringLiteral("etopozyd1"), QStringLiteral("etopozyd2")}));
        QCOMPARE(f.column(ColSupport),
            QStringList({QString(), QString(), QStringLiteral("yes"), QStringLiteral("fix"),
                QString(), QString()}));
        QCOMPARE(f.column(ColRound),
            QStringList(
                {QString(), QString(), QString(), QString(), QString(), QStringLiteral("10")}));
        // The form keeps its content after adding.
        QCOMPARE(f.form->name_entry->text(), QStringLiteral("Етопозид"));
        // The checks above read the table's model; this one confirms that the draft behind it
        // holds the same number of rows.
        QCOMPARE(f.app->draft().rows.size(), size_t(6));
    }

    // Three spaces count as no name, which means that the text is trimmed before it is judged. The
    // refusal comes as an error box and leaves the table without a row.
    void empty_name_is_refused()
    {
        AppFixture f;
        f.add(QStringLiteral("   "));
        QCOMPARE(f.table_rows(), 0);
        QCOMPARE(last_box().kind, MessageBox::Kind::Error);
        QCOMPARE(last_box().title, QStringLiteral("Помилка"));
        QCOMPARE(last_box().text, QStringLiteral("Введіть назву препарату."));
    }

    // Follows each form value into the stored row. Spaces around the name, dose, days and comment
    // are cut off, and a unit that is not in the pick list is taken as typed instead of being
    // dropped or replaced.
    void solvent_and_form_values_reach_the_row()
    {
        AppFixture f;
        f.form->solvent_name_combo->set_value(QStringLiteral("0.9% розчину натрію хлориду"));
        f.form->solvent_volume_combo->set_value(QStringLiteral("100.0 мл"));
        f.form->comment_entry->setText(QStringLiteral("  повільно  "));
        f.form->init_conc_entry->setText(QStringLiteral("20 мг/мл"));
        f.add(QStringLiteral(" Етопозид "), QStringLiteral("мкг/м2 (не зі списку)"),
            QStringLiteral(" 100 "), QStringLiteral(" 1-3 "));
        const TableRow &row = f.app->draft().rows.front();
        QCOMPARE(row.drug.name, QStringLiteral("Етопозид"));
        QCOMPARE(row.drug.units, QStringLiteral("мкг/м2 (не зі списку)"));
        QCOMPARE(row.drug.default_dose, QStringLiteral("100"));
        QCOMPARE(row.drug.days, QStringLiteral("1-3"));
        // Volume and solvent name are stored as one string with a leading " + ", the volume first:
        // "100.0 мл" and the name give " + 100.0 мл …". Groups and library entries use the same
        // form, and loading from the library has to split it again.
        QCOMPARE(row.drug.solvent, QStringLiteral(" + 100.0 мл 0.9% розчину натрію хлориду"));
        QCOMPARE(row.drug.comment, QStringLiteral("повільно"));
        QCOMPARE(row.drug.init_conc, QStringLiteral("20 мг/мл"));
    }

    // Covers removal of a selected row, removal with nothing selected, and the difference between
    // removing rows and clearing the table as far as groups are concerned.
    void removing_and_clearing()
    {
        AppFixture f;
        for (int i = 0; i < 3; ++i)
            f.add(QStringLiteral("Цисплатин"));
        // Rows are counted from 0, so this is the second of the three and leaves the keys ending
        // in 1 and 3.
        f.select_rows({1});
        QTest::mouseClick(f.form->remove_button, Qt::LeftButton);
        QCOMPARE(f.column(ColKey),
            QStringList({QStringLiteral("tsysplatyn1"), QStringLiteral("tsysplatyn3")}));
        // The new row takes the lowest free number, here 2. Numbering by row count would give 2 +
        // 1 = 3, which is already in use, and counting on from the highest would give 4.
        f.add(QStringLiteral("Цисплатин"));
        QCOMPARE(f.column(ColKey).constLast(), QStringLiteral("tsysplatyn2"));

        // Nothing selected: nothing removed.
        f.select_rows({});
        QTest::mouseClick(f.form->remove_button, Qt::LeftButton);
        QCOMPARE(f.table_rows(), 3);

        // A group survives row removal but not "Очистити".
        f.select_rows({0, 1});
        // The callback has to be set up before the click: the click that opens a modal dialog does
        // not return until the dialog is closed, so nothing after it could press the button.
        AppFixture::when_modal([](QWidget *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        });
        QTest::mouseClick(f.form->group_button, Qt::LeftButton);
        QCOMPARE(f.app->draft().combo_groups.size(), size_t(1));
        // One of the group's two members leaves the table here, and the group is still counted
        // afterwards.
        f.select_rows({0});
        QTest::mouseClick(f.form->remove_button, Qt::LeftButton);
        QCOMPARE(f.app->draft().combo_groups.size(), size_t(1));
        QTest::mouseClick(f.form->clear_table_button, Qt::LeftButton);
        QCOMPARE(f.table_rows(), 0);
        QVERIFY(f.app->draft().combo_groups.empty());
    }

    // Panes follow the draft through one signal; a finding's place is
    // reached through the form.
    void draft_changes_are_signalled_and_places_reached()
    {
        AppFixture f;
        // The spy is cleared between the steps so that each kind of edit, in a line field, the
        // table, a text box and a check box, has to raise the signal by itself. The counts are
        // compared with zero because one edit may signal more than once.
        QSignalSpy changed(f.app->document(), &DraftDocument::changed);
        f.form->title_entry->insert(QStringLiteral("Схема"));
        QVERIFY(changed.count() > 0);
        changed.clear();
        f.add(QStringLiteral("Цисплатин"));
        QVERIFY(changed.count() > 0);
        changed.clear();
        f.form->proto_text->setPlainText(QStringLiteral("перший\nдругий рядок"));
        QVERIFY(changed.count() > 0);
        changed.clear();
        f.form->add_day0_check->toggle();
        QVERIFY(changed.count() > 0);

        // The tab bar and the scroll positions checked below depend on a visible, laid-out window,
        // so it is shown and waited for first.
        f.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        // The panes share one place beside the form, the check in front.
        const QList<QTabBar *> tab_bars = f.app->findChildren<QTabBar *>();
        // The window may hold several tab bars, hidden ones among them, so the test looks for one
        // that is visible, has at least three tabs and shows the check in front, without relying
        // on its place in the list.
        QVERIFY(std::any_of(tab_bars.begin(), tab_bars.end(), [](const QTabBar *bar) {
            return bar->isVisible() && bar->count() >= 3
                && bar->tabText(bar->currentIndex()) == QStringLiteral("Перевірка");
        }));
        auto *form = f.app->findChild<MainForm *>();
        form->go_to_place(Box::Protocol, 2, 3);
        QCOMPARE(f.form->proto_text->textCursor().blockNumber(), 1);
        QCOMPARE(f.form->proto_text->textCursor().positionInBlock(), 2);
        form->go_to_place(Box::Protocol, 9, 99);
        QCOMPARE(f.form->proto_text->textCursor().position(),
            int(f.form->proto_text->toPlainText().size()));
        // The row is addressed by its iid and not by its index in the table, which changes when
        // rows are moved or removed.
        form->select_row(f.app->draft().rows.front().iid);
        QCOMPARE(f.form->tree->selectionModel()->selectedRows().size(), 1);

        // The work area scrolls to the place, not only the focus moves.
        f.app->resize(1000, 600);
        // At this height the form is taller than its scroll area, so the bar has a range to move
        // in. Going to the items box has to scroll down, and going back to the title has to return
        // to the very top.
        QScrollBar *scroll
            = f.app->findChild<QScrollArea *>(QStringLiteral("canvas"))->verticalScrollBar();
        form->go_to_place(Box::InfoItems, 1, 1);
        QVERIFY(scroll->value() > 0);
        form->go_to_place(Box::Title, 1, 1);
        QCOMPARE(scroll->value(), 0);
    }

    // Ctrl+E exports while the doctor types: the text widgets' own Ctrl+E
    // (to the end of the line) does not swallow it.
    void export_shortcut_works_from_the_text_boxes()
    {
        // The key is sent to the text widget itself, because that is where the clash between the
        // widget's own shortcut and the menu's would occur. Sending it to the window would not
        // test this.
        AppFixture f;
        f.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        QSignalSpy exported(f.app->action(QStringLiteral("saveTarvoAction")), &QAction::triggered);
        // The two boxes are pointers to different widget classes, and a braced list needs one
        // common type, so both are cast to QWidget.
        for (QWidget *box : {static_cast<QWidget *>(f.form->title_entry),
                 static_cast<QWidget *>(f.form->proto_text)}) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_E, Qt::ControlModifier);
        }
        // One trigger from the title line and one from the protocol box. A count of 1 would mean
        // that one of the two widgets had kept the key for itself.
        QCOMPARE(exported.count(), 2);
    }

    // Changes line fields, drop-downs and check boxes alike before clearing, so that a kind of
    // control which the clearing passes over shows up as a difference.
    void clearing_the_form()
    {
        AppFixture f;
        f.form->name_entry->setText(QStringLiteral("X"));
        f.form->alias_entry->setText(QStringLiteral("Y"));
        f.form->units_combo->set_value(QStringLiteral("AUC"));
        f.form->drug_days_entry->setText(QStringLiteral("1-5"));
        f.form->support_check->setChecked(true);
        f.form->round_check->setChecked(true);
        f.form->round_combo->set_value(QStringLiteral("0.1"));
        f.form->solvent_volume_combo->set_value(QStringLiteral("розрахувати"));
        QTest::mouseClick(f.form->clear_form_button, Qt::LeftButton);
        // The comparison takes the whole form as one value. The three lists hold the unit, route
        // and frequency that the form shows at start-up, which are what the cleared drop-downs
        // must return to; "AUC", for example, goes back to "мг/кв.м.".
        QCOMPARE(f.main_form()->drug_form(),
            cleared_drug_form(
                {QStringLiteral("мг/кв.м.")}, {QStringLiteral("в/в")}, {QStringLiteral("1р/д")}));
        QCOMPARE(f.form->round_combo->value(), QString());
    }

    // Both drugs are added with the volume "розрахувати", so both qualify as the component from
    // which the shared volume is calculated. The dialog takes its solvent from the rows but leaves
    // the component for the user to pick.
    void grouping_through_the_solvent_dialog()
    {
        AppFixture f;
        f.form->solvent_volume_combo->set_value(QStringLiteral("розрахувати"));
        f.form->solvent_name_combo->set_value(QStringLiteral("5% розчину глюкози"));
        f.add(QStringLiteral("Оксаліплатин"));
        f.add(QStringLiteral("Фолінова кислота"));
        f.select_rows({0, 1});
        // Filled inside the callback and compared after the click. The dialog's widgets need not
        // outlive the click, and a comparison that fails out here ends the test, while one in the
        // callback ends just the callback.
        QString dialog_title;
        QStringList components;
        AppFixture::when_modal([&](QWidget *dialog) {
            dialog_title = dialog->windowTitle();
            auto *component = dialog->findChild<PickCombo *>(QStringLiteral("componentCombo"));
            components = component->choices();
            QCOMPARE(component->value(), QString());
            QCOMPARE(dialog->findChild<PickCombo *>(QStringLiteral("solventNameCombo"))->value(),
                QStringLiteral("5% розчину глюкози"));
            QCOMPARE(dialog->findChild<PickCombo *>(QStringLiteral("solventVolumeCombo"))->value(),
                QStringLiteral("розрахувати"));
            QCOMPARE(dialog->size(), QSize(520, 200));
            // The dialog shows the drug's name, whereas the group stores the drug's key. The check
            // on the base below therefore expects "folinova_kyslota1".
            component->set_value(QStringLiteral("Фолінова кислота"));
            dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        });
        QTest::mouseClick(f.form->group_button, Qt::LeftButton);
        QCOMPARE(dialog_title, QStringLiteral("Розчинник для комбінованого введення"));
        QCOMPARE(components,
            QStringList({QStringLiteral("Оксаліплатин"), QStringLiteral("Фолінова кислота")}));
        QCOMPARE(f.app->draft().combo_groups.size(), size_t(1));
        const ComboGroup &group = f.app->draft().combo_groups.front();
        QCOMPARE(group.solvent, QStringLiteral(" + розрахувати 5% розчину глюкози"));
        // The flag follows from the volume: with "розрахувати" in place of a fixed amount the
        // solvent has to be calculated, and that is why the group needs a base component.
        QVERIFY(group.auto_solvent);
        QCOMPARE(
            group.auto_solvent_base, std::optional<QString>(QStringLiteral("folinova_kyslota1")));
        QCOMPARE(group.items.size(), size_t(2));
        QCOMPARE(last_box().kind, MessageBox::Kind::Information);
        QCOMPARE(last_box().title, QStringLiteral("Комбінований препарат"));
        QCOMPARE(last_box().text,
            QStringLiteral("Комбіноване введення збережено.\nУ блоці 'Введення препаратів' "
                           "ці препарати будуть виведені одним рядком."));
    }

    // Goes through the ways grouping ends without a group: too few rows, rows that do not fit
    // together, and a dialog the user cancels. The first two are told in a box and open no dialog,
    // so no callback is set up for them.
    void grouping_refusals_and_cancel()
    {
        AppFixture f;
        f.add(QStringLiteral("A"), {}, {}, QStringLiteral("1,8"));
        // The days differ from the other two rows by one space after the comma. Rows 0 and 1 are
        // refused below while rows 0 and 2 reach the dialog, so the days are compared as written:
        // "1, 8" is not the same as "1,8".
        f.add(QStringLiteral("B"), {}, {}, QStringLiteral("1, 8"));
        f.add(QStringLiteral("C"), {}, {}, QStringLiteral("1,8"));

        f.select_rows({0});
        QTest::mouseClick(f.form->group_button, Qt::LeftButton);
        QCOMPARE(last_box().kind, MessageBox::Kind::Warning);
        QCOMPARE(last_box().text,
            QStringLiteral("Оберіть щонайменше 2 препарати у таблиці (Ctrl + клік)."));

        f.select_rows({0, 1});
        QTest::mouseClick(f.form->group_button, Qt::LeftButton);
        QCOMPARE(last_box().kind, MessageBox::Kind::Error);
        QCOMPARE(last_box().title, QStringLiteral("Комбінований препарат"));
        QVERIFY(last_box().text.startsWith(QStringLiteral("Для комбінованого введення")));

        // No candidates: the component list is disabled with its placeholder;
        // cancelling makes no group and says nothing.
        f.select_rows({0, 2});
        // The two refusals above are still in the log, and the test ends by requiring an empty
        // one, so they are cleared before the dialog opens.
        MessageBox::clear();
        bool disabled = false;
        QString placeholder;
        AppFixture::when_modal([&](QWidget *dialog) {
            auto *component = dialog->findChild<PickCombo *>(QStringLiteral("componentCombo"));
            disabled = !component->isEnabled();
            // The disabled drop-down reports its placeholder as its value. Code that reads the
            // value therefore has to tell the placeholder from the name of a drug.
            placeholder = component->value();
            dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        });
        QTest::mouseClick(f.form->group_button, Qt::LeftButton);
        QVERIFY(disabled);
        QCOMPARE(placeholder, QStringLiteral("(немає препаратів з 'розрахувати')"));
        QVERIFY(f.app->draft().combo_groups.empty());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // Saves two drugs with different settings, loads them back one after the other, then saves
    // over the first. Each step builds on the library left by the one before, so their order
    // matters.
    void library_save_and_fill()
    {
        AppFixture f;
        f.form->name_entry->setText(QStringLiteral("Цисплатин"));
        f.form->default_entry->setText(QStringLiteral("75"));
        f.form->round_check->setChecked(true);
        f.form->round_combo->set_value(QStringLiteral("10"));
        f.form->solvent_volume_combo->set_value(QStringLiteral("розрахувати"));
        f.form->solvent_name_combo->set_value(QStringLiteral("5% розчину глюкози"));
        QTest::mouseClick(f.form->save_to_library_button, Qt::LeftButton);
        QCOMPARE(last_box().title, QStringLiteral("OK"));
        QCOMPARE(last_box().text, QStringLiteral("Збережено у бібліотеці."));

        f.form->name_entry->setText(QStringLiteral("Етопозид"));
        f.form->alias_entry->setText(QStringLiteral("VP-16"));
        f.form->round_check->setChecked(false);
        f.form->solvent_volume_combo->set_value(QString());
        f.form->solvent_name_combo->set_value(QStringLiteral("0.9% розчину натрію хлориду"));
        QTest::mouseClick(f.form->save_to_library_button, Qt::LeftButton);

        // Saved to the file, with the drop-down sorted by label.
        const QJsonArray library = read_settings_file()[QStringLiteral("drug_library")].toArray();
        // The file keeps the order of saving, so entry 0 is "Цисплатин" with its solvent joined
        // into one string, although the drop-down lists the same drug second.
        QCOMPARE(library.size(), 2);
        QCOMPARE(library[0].toObject()[QStringLiteral("solvent")].toString(),
            QStringLiteral(" + розрахувати 5% розчину глюкози"));
        QComboBox *search = f.form->lib_search;
        QCOMPARE(search->count(), 2);
        // An entry saved with an alias is listed by the alias, and the Latin "VP-16" sorts before
        // the Cyrillic name.
        QCOMPARE(search->itemText(0), QStringLiteral("VP-16"));
        QCOMPARE(search->itemText(1), QStringLiteral("Цисплатин"));

        // Case-insensitive search by label; the alias hides the name.
        QTest::mouseClick(f.form->clear_form_button, Qt::LeftButton);
        // The form was cleared just before, so the values checked next can come from nowhere but
        // the library. Spaces around the search text and the case of its letters make no
        // difference to the match.
        search->setEditText(QStringLiteral("  цисплатин "));
        QTest::mouseClick(f.form->lib_add_button, Qt::LeftButton);
        QCOMPARE(f.form->name_entry->text(), QStringLiteral("Цисплатин"));
        QVERIFY(f.form->round_check->isChecked());
        QCOMPARE(f.form->round_combo->value(), QStringLiteral("10"));
        // The stored " + розрахувати 5% розчину глюкози" is taken apart again into volume and
        // name, each back in its own drop-down.
        QCOMPARE(f.form->solvent_volume_combo->value(), QStringLiteral("розрахувати"));
        QCOMPARE(f.form->solvent_name_combo->value(), QStringLiteral("5% розчину глюкози"));
        QCOMPARE(f.form->default_entry->text(), QStringLiteral("75"));

        search->setEditText(QStringLiteral("етопозид"));
        QTest::mouseClick(f.form->lib_add_button, Qt::LeftButton);
        QCOMPARE(f.form->name_entry->text(), QStringLiteral("Цисплатин")); // not found
        search->setEditText(QStringLiteral("vp-16"));
        QTest::mouseClick(f.form->lib_add_button, Qt::LeftButton);
        QCOMPARE(f.form->name_entry->text(), QStringLiteral("Етопозид"));
        // Loading also has to empty what the previous entry filled in. The second drug has no
        // rounding and no volume, so a step of "10" or a leftover "розрахувати" here would belong
        // to the first one.
        QVERIFY(!f.form->round_check->isChecked());
        QCOMPARE(f.form->round_combo->value(), QString());
        QCOMPARE(f.form->solvent_volume_combo->value(), QString());
        QCOMPARE(
            f.form->solvent_name_combo->value(), QStringLiteral("0.9% розчину натрію хлориду"));
        QCOMPARE(f.table_rows(), 0); // filling never adds

        // Saving under a name differing only in case replaces in place.
        f.form->name_entry->setText(QStringLiteral("цисплатин"));
        // The form still holds the alias loaded with "VP-16". It is cleared so that the entry is
        // saved under the new name alone and meets the one saved first.
        f.form->alias_entry->clear();
        QTest::mouseClick(f.form->save_to_library_button, Qt::LeftButton);
        const QJsonArray replaced = read_settings_file()[QStringLiteral("drug_library")].toArray();
        // Still two entries, and the new spelling stands in slot 0 where the old one was: the
        // entry was overwritten, neither added at the end nor stored twice.
        QCOMPARE(replaced.size(), 2);
        QCOMPARE(
            replaced[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("цисплатин"));
    }

    // Refreshing the list keeps the typed text when it equals an entry letter for letter and
    // empties the field otherwise. This is stricter than the fill button, which finds an entry
    // whatever its case.
    void library_combo_keeps_exact_text_only()
    {
        AppFixture f;
        f.form->name_entry->setText(QStringLiteral("Цисплатин"));
        QTest::mouseClick(f.form->save_to_library_button, Qt::LeftButton);
        f.form->lib_search->setEditText(QStringLiteral("Цисплатин"));
        f.commands()->refresh_library_combo();
        QCOMPARE(f.form->lib_search->currentText(), QStringLiteral("Цисплатин"));
        f.form->lib_search->setEditText(QStringLiteral("цисплатин"));
        f.commands()->refresh_library_combo();
        QCOMPARE(f.form->lib_search->currentText(), QString());
    }

    // Runs both generators on the fixture's worked rows. The protocol is compared with a stored
    // reference text, the shorter dosing text with a literal, and the same dosing command is then
    // reached through the menu.
    void skeleton_and_dosing_from_the_worked_regimen()
    {
        AppFixture f;
        f.form->days_num_entry->setText(QStringLiteral("3"));
        f.add_worked_rows();

        f.form->proto_text->setPlainText(QStringLiteral("old text"));
        // The answer is queued before the click because the question is asked, and has to be
        // answered, while the click is still being handled.
        MessageBox::push_answer(true); // replace the text typed by hand
        QTest::mouseClick(f.form->skeleton_button, Qt::LeftButton);
        QVERIFY(matches_golden(QStringLiteral("generate/golden/skeleton_worked.txt"),
            f.form->proto_text->toPlainText().toUtf8()));

        // No answer is queued: nothing has been typed into the dosing box so far, so the generator
        // has nothing to ask about.
        QTest::mouseClick(f.form->autofill_button, Qt::LeftButton);
        // One line per drug, in table order: name, dose with its units, route, frequency and the
        // days after "д". Etoposide on days 1 to 3 thus ends in "д1-3".
        QCOMPARE(f.form->std_text->toPlainText(),
            QStringLiteral("- Дексаметазон: 8 мг в/в 1р/д д1\n"
                           "- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3"));
        f.form->std_text->setPlainText(QStringLiteral("x"));
        MessageBox::push_answer(true);
        f.app->action(QStringLiteral("autofillDosingAction"))->trigger();
        QVERIFY(f.form->std_text->toPlainText().startsWith(QStringLiteral("- Дексаметазон")));

        // An unusable cycle length says why and leaves the protocol as it was.
        const QString protocol = f.form->proto_text->toPlainText();
        // Zero is a whole number but not a positive one, so it is refused just as text would be.
        f.form->days_num_entry->setText(QStringLiteral("0"));
        QTest::mouseClick(f.form->skeleton_button, Qt::LeftButton);
        QCOMPARE(f.form->proto_text->toPlainText(), protocol);
        QCOMPARE(last_box().title, QStringLiteral("Помилка"));
        QCOMPARE(last_box().text, QStringLiteral("daysNum має бути цілим додатнім числом."));
    }

    // A name the drug reference knows, typed into the drug form, fills the
    // units and the largest single dose the doctor left as they were.
    void drug_form_filled_from_the_reference()
    {
        AppFixture f;
        f.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        // The name is typed key by key and left with Tab, as a user would do it, so the test goes
        // through the events of real editing and of leaving the field. Setting the text from code
        // would skip the keys.
        f.form->name_entry->setFocus();
        QTest::keyClicks(f.form->name_entry, QStringLiteral("Oncovin"));
        QTest::keyClick(f.form->name_entry, Qt::Key_Tab);
        // The units still held the start-up value "мг/кв.м.", which counts as left alone, so the
        // reference's own unit takes its place.
        QCOMPARE(f.form->units_combo->value(), QStringLiteral("мг/м²"));
        QCOMPARE(f.main_form()->drug_form().drug_max_dose, QStringLiteral("2"));

        f.commands()->clear_drug_form();
        // Here the unit is changed before the name is typed, so it is the doctor's choice and has
        // to survive the lookup. Clearing the form first takes away what the first lookup filled
        // in.
        f.form->units_combo->set_value(QStringLiteral("мг"));
        f.form->name_entry->setFocus();
        QTest::keyClicks(f.form->name_entry, QStringLiteral("Vincristine"));
        QTest::keyClick(f.form->name_entry, Qt::Key_Tab);
        QCOMPARE(f.form->units_combo->value(), QStringLiteral("мг"));
    }

    // Every control the keyboard reaches tells a screen reader its name.
    void every_focusable_control_has_a_name()
    {
        AppFixture f;
        f.app->resize(1366, 768);
        f.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        QStringList unnamed;
        // The search goes through the whole widget tree. Hidden widgets and those that refuse the
        // focus are passed over, because the keyboard cannot reach them.
        for (QWidget *widget : f.app->findChildren<QWidget *>()) {
            if (!widget->isVisible() || widget->focusPolicy() == Qt::NoFocus)
                continue;
            // Asks for the name through the same interface that a screen reader uses. A widget
            // without that interface, or with a name made of spaces, counts as unnamed.
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
                unnamed.append(QLatin1String(widget->metaObject()->className()) + u' '
                    + widget->objectName() + QStringLiteral(" in ")
                    + (widget->parentWidget() ? widget->parentWidget()->objectName() : QString()));
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    }

    // The panes of tabs not in front are hidden to a screen reader, their
    // dock's buttons too, and the pane in front keeps its width.
    void panes_behind_a_tab_are_hidden()
    {
        AppFixture f;
        f.app->resize(1366, 768);
        f.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        // Gives null for a name that no dock has, so the presence of the three docks is verified
        // before any of them is used.
        auto dock = [&f](const char *name) {
            return f.app->findChild<QDockWidget *>(QLatin1String(name));
        };
        // Looks at direct children alone: these are the buttons of the dock itself, while those
        // inside the pane sit deeper in the tree and must not be counted.
        auto buttons_showing = [](QDockWidget *d) {
            const auto buttons
                = d->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
            return std::count_if(buttons.begin(), buttons.end(),
                [](const QAbstractButton *b) { return b->isVisible(); });
        };
        QVERIFY(dock("checkDock") && dock("previewDock") && dock("calendarDock"));
        QVERIFY(dock("checkDock")->widget()->isVisible());
        QVERIFY(buttons_showing(dock("checkDock")) > 0);
        QVERIFY2(dock("checkDock")->width() >= 300,
            qPrintable(QString::number(dock("checkDock")->width())));
        for (const char *name : {"previewDock", "calendarDock"}) {
            QVERIFY2(!dock(name)->widget()->isVisible(), name);
            QCOMPARE(buttons_showing(dock(name)), 0);
        }

        // Measured before the tab changes, so that the last check can tell whether bringing
        // another pane forward altered the width of the shared place.
        const int width = dock("checkDock")->width();
        dock("previewDock")->raise();
        // The panes may be shown and hidden a little after the tab is raised, so these two
        // conditions are polled for a while instead of being read once.
        QTRY_VERIFY(dock("previewDock")->widget()->isVisible());
        QVERIFY(buttons_showing(dock("previewDock")) > 0);
        QTRY_VERIFY(!dock("checkDock")->widget()->isVisible());
        QCOMPARE(buttons_showing(dock("checkDock")), 0);
        QCOMPARE(dock("previewDock")->width(), width);
    }

    // Alt with the Latin letter of a menu's English name opens it, whatever
    // has the focus; an Alt+letter no menu answers types nothing.
    void alt_letters_open_menus_and_type_nothing_data()
    {
        // The key travels as an int and is turned back into a Qt::Key in the test. The menu's
        // object name may be written as a plain literal, since Qt Test stores a char pointer as a
        // QString, the type of its column.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("menu");
        QTest::newRow("Alt+F Файл") << int(Qt::Key_F) << "fileMenu";
        QTest::newRow("Alt+E Правка") << int(Qt::Key_E) << "editMenu";
        QTest::newRow("Alt+D Дані") << int(Qt::Key_D) << "dataMenu";
        QTest::newRow("Alt+V Вигляд") << int(Qt::Key_V) << "viewMenu";
        QTest::newRow("Alt+H Довідка") << int(Qt::Key_H) << "helpMenu";
    }

    void alt_letters_open_menus_and_type_nothing()
    {
        QFETCH(int, key);
        QFETCH(QString, menu);
        AppFixture f;
        f.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        // The focus starts in a text box because that is where a letter pressed with Alt could end
        // up as typed text. The box is empty, so even one stray character would show.
        f.form->proto_text->setFocus();
        QTest::keyClick(f.form->proto_text, Qt::Key(key), Qt::AltModifier);
        auto *opened = f.app->findChild<QMenu *>(menu);
        QVERIFY(opened);
        QTRY_VERIFY(opened->isVisible());
        QCOMPARE(f.form->proto_text->toPlainText(), QString());
        // An open menu takes the keyboard, so it is closed before the next keys are sent to the
        // line fields.
        opened->close();

        f.form->title_entry->setFocus();
        const QString title = f.form->title_entry->text();
        // None of the five menus answers to Q. The title starts with text in it and is compared
        // with what it held before; the name field starts empty and has to stay so.
        QTest::keyClick(f.form->title_entry, Qt::Key_Q, Qt::AltModifier);
        QCOMPARE(f.form->title_entry->text(), title);
        f.form->name_entry->setFocus();
        QTest::keyClick(f.form->name_entry, Qt::Key_Q, Qt::AltModifier);
        QCOMPARE(f.form->name_entry->text(), QString());
    }

    // "Оновити за таблицею" brings the protocol in line with a row changed
    // after the skeleton: the check's staleness finding goes, the draft
    // remembers the new skeleton, and one Ctrl+Z takes back the update with
    // the table change behind it.
    void protocol_follows_the_table()
    {
        AppFixture f;
        f.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        f.form->days_num_entry->setText(QStringLiteral("3"));
        f.add_worked_rows();
        QTest::mouseClick(f.form->skeleton_button, Qt::LeftButton);
        const QString skeleton = f.form->proto_text->toPlainText();
        // The draft keeps the generated text next to the box's content. Comparing the two tells
        // the generator's own text from one that was edited by hand.
        QCOMPARE(f.app->draft().proto_generated, std::optional<QString>(skeleton));

        // Takes the session's snapshot anew on each call, so the same helper shows the findings
        // before and after the update.
        const auto codes = [&f] {
            QStringList found;
            for (const Finding &finding : f.app->session()->snapshot()->findings)
                found.append(finding.code);
            return found;
        };
        DraftDocument *document = f.app->document();
        // Row 1 is etoposide, the second of the worked rows. It is copied so that its iid and drug
        // stay at hand while the draft changes.
        const TableRow etoposide = document->draft().rows.at(1);
        DrugRow changed = etoposide.drug;
        // The skeleton was made for the days 1 to 3, and "1,3" drops day 2. The change goes
        // straight to the document, so the protocol text stays as it was and no longer agrees with
        // the table.
        changed.days = QStringLiteral("1,3");
        QVERIFY(document->update_row(etoposide.iid, changed));
        QVERIFY(codes().contains(QStringLiteral("protocol-days-differ")));

        auto *update = f.app->findChild<QPushButton *>(QStringLiteral("updateProtocolButton"));
        QVERIFY(update);
        QCOMPARE(update->text(), QStringLiteral("Оновити за таблицею"));
        // The log has to be empty before the click, because the next check takes any box in it for
        // one raised by the update.
        MessageBox::clear();
        QTest::mouseClick(update, Qt::LeftButton);
        QVERIFY(MessageBox::shown().isEmpty()); // nothing of the user's to look at
        const QString updated = f.form->proto_text->toPlainText();
        QVERIFY(updated != skeleton);
        QVERIFY(!codes().contains(QStringLiteral("protocol-days-differ")));
        QCOMPARE(f.app->draft().proto_generated, std::optional<QString>(updated));

        // Ctrl+Z is sent to the box that has the focus, so the focus is moved there from the
        // button first.
        f.form->proto_text->setFocus();
        QTest::keyClick(f.form->proto_text, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.form->proto_text->toPlainText(), skeleton);
        // The remembered skeleton goes back along with the text. Were it left at the updated
        // version, the restored skeleton would differ from it and look like text written by hand.
        QCOMPARE(f.app->draft().proto_generated, std::optional<QString>(skeleton));
        QCOMPARE(document->draft().rows.at(1).drug.days, QStringLiteral("1-3"));
        // Redo brings both parts forward again, the protocol text and the row's days, just as undo
        // took both back.
        QTest::keyClick(f.form->proto_text, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(f.form->proto_text->toPlainText(), updated);
        QCOMPARE(document->draft().rows.at(1).drug.days, QStringLiteral("1,3"));
    }

    // The generators check first, replace through the draft's history (one
    // Ctrl+Z brings the typed text back) and ask before they replace text
    // they did not write; their own last text is replaced without a word.
    void generators_ask_and_undo()
    {
        AppFixture f;
        f.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        f.form->days_num_entry->setText(QStringLiteral("3"));
        f.add_worked_rows();
        const QString typed = QStringLiteral("протокол, написаний вручну");
        f.form->proto_text->setPlainText(typed);

        MessageBox::clear();
        // With the answer "no" the generator must leave the box untouched, which the comparison
        // with the typed text confirms. The answer "yes" to the same question follows.
        MessageBox::push_answer(false); // keep the typed text
        QTest::mouseClick(f.form->skeleton_button, Qt::LeftButton);
        QCOMPARE(last_box().kind, MessageBox::Kind::Question);
        QCOMPARE(last_box().text,
            QStringLiteral("У полі протоколу є текст, написаний не генератором.\nЗамінити його?"));
        QCOMPARE(f.form->proto_text->toPlainText(), typed);

        MessageBox::push_answer(true);
        QTest::mouseClick(f.form->skeleton_button, Qt::LeftButton);
        const QString skeleton = f.form->proto_text->toPlainText();
        QVERIFY(skeleton.startsWith(QStringLiteral("protocol_source = [")));
        MessageBox::clear();
        QTest::mouseClick(f.form->skeleton_button, Qt::LeftButton); // its own text: no question
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(f.form->proto_text->toPlainText(), skeleton); // the same text: no new step
        // The button has replaced the typed text once and was then clicked again. One undo still
        // reaches the typed text, which works just because the second click, giving equal text,
        // added no step to the history.
        f.form->proto_text->setFocus();
        QTest::keyClick(f.form->proto_text, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.form->proto_text->toPlainText(), typed);

        // A cycle that cannot be read is told before the box is touched.
        f.form->days_num_entry->setText(QStringLiteral("14 днів"));
        QTest::mouseClick(f.form->skeleton_button, Qt::LeftButton);
        QCOMPARE(last_box().text, QStringLiteral("daysNum має бути цілим додатнім числом."));
        QCOMPARE(f.form->proto_text->toPlainText(), typed);

        // The dosing box follows the same rules as the protocol box: it asks before it replaces
        // foreign text, and one undo in that box brings the text back.
        f.form->std_text->setPlainText(QStringLiteral("власне дозування"));
        MessageBox::push_answer(true);
        QTest::mouseClick(f.form->autofill_button, Qt::LeftButton);
        QCOMPARE(last_box().kind, MessageBox::Kind::Question);
        QCOMPARE(last_box().text,
            QStringLiteral("У полі стандартного дозування є текст, написаний не генератором.\n"
                           "Замінити його?"));
        QVERIFY(f.form->std_text->toPlainText().startsWith(QStringLiteral("- Дексаметазон")));
        f.form->std_text->setFocus();
        QTest::keyClick(f.form->std_text, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.form->std_text->toPlainText(), QStringLiteral("власне дозування"));
    }

    // Rows move with the buttons and Ctrl+↑/↓; Delete removes and Ctrl+Z in
    // the table brings them back; Enter loads a row into the drug form and
    // "Оновити рядок" writes it back in place with its key and group.
    void rows_move_load_and_update_in_place()
    {
        AppFixture f;
        f.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        f.add(QStringLiteral("Етопозид"));
        f.add(QStringLiteral("Цисплатин"));
        f.add(QStringLiteral("Ондансетрон"));
        auto *up = f.app->findChild<QPushButton *>(QStringLiteral("moveUpButton"));
        auto *down = f.app->findChild<QPushButton *>(QStringLiteral("moveDownButton"));
        QCOMPARE(up->accessibleName(), QStringLiteral("Вгору"));
        QCOMPARE(down->accessibleName(), QStringLiteral("Вниз"));

        // The last of three rows goes up twice, from 2 to 1 to 0. The second click works on the
        // same drug only if the selection has moved along with it.
        f.select_rows({2});
        QTest::mouseClick(up, Qt::LeftButton);
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(f.column(ColName),
            QStringList({QStringLiteral("Ондансетрон"), QStringLiteral("Етопозид"),
                QStringLiteral("Цисплатин")}));
        f.form->tree->setFocus();
        // The keyboard takes the row from 0 to 1 and the button below takes it on to 2. The undo
        // after that reverts one move, which leaves it at 1.
        QTest::keyClick(f.form->tree, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(f.column(ColName).at(1), QStringLiteral("Ондансетрон"));
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(f.column(ColName).at(2), QStringLiteral("Ондансетрон"));
        f.form->tree->setFocus(); // the button took it
        QTest::keyClick(f.form->tree, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.column(ColName).at(1), QStringLiteral("Ондансетрон"));

        f.select_rows({0});
        // Removes "Етопозид" at row 0. Undo has to put it back at that place and not at the end,
        // so the check looks at row 0 and not just at the count.
        QTest::keyClick(f.form->tree, Qt::Key_Delete);
        QCOMPARE(f.table_rows(), 2);
        QTest::keyClick(f.form->tree, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.column(ColName).at(0), QStringLiteral("Етопозид"));

        // Group rows 0 and 1, then load row 1 and change it.
        f.select_rows({0, 1});
        AppFixture::when_modal([](QWidget *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        });
        QTest::mouseClick(f.form->group_button, Qt::LeftButton);
        // A copy, because the update below changes this very row and the old iid and key are
        // needed for the comparison.
        const TableRow before = f.app->draft().rows[1];
        // Two rows are still selected from the grouping. Making row 1 the current one and the sole
        // selection settles which row Enter loads.
        f.form->tree->selectionModel()->setCurrentIndex(f.table_model()->index(1, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        f.form->tree->setFocus();
        QTest::keyClick(f.form->tree, Qt::Key_Return);
        QCOMPARE(f.form->name_entry->text(), QStringLiteral("Ондансетрон"));
        f.form->name_entry->setText(QStringLiteral("Гранісетрон"));
        f.form->default_entry->setText(QStringLiteral("3"));
        QTest::mouseClick(
            f.app->findChild<QPushButton *>(QStringLiteral("updateRowButton")), Qt::LeftButton);
        const TableRow &after = f.app->draft().rows[1];
        QCOMPARE(f.table_rows(), 3);
        QCOMPARE(after.iid, before.iid);
        // The key stays although the drug now has another name; it is not derived again from the
        // new one.
        QCOMPARE(after.key, before.key);
        QCOMPARE(after.drug.name, QStringLiteral("Гранісетрон"));
        QCOMPARE(after.drug.default_dose, QStringLiteral("3"));
        // A group refers to its members by iid. That is why the iid must survive the update: with
        // a new one the group would point to a row that no longer exists.
        QCOMPARE(f.app->draft().combo_groups.front().items.back(), before.iid);
    }

    // Every control of the form is named for a screen reader by its visible
    // label (or, without one, by what it does); a drop-down's value is its
    // accessible value, never its name.
    void controls_are_named_by_their_labels_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        // Pairs the object name by which a control is found with the name a screen reader should
        // speak. The second part is UTF-16 for the Ukrainian text, the first plain Latin; the loop
        // converts each accordingly and uses the object name as the row's label, so a failure says
        // which control it was.
        const std::pair<const char *, const char16_t *> rows[] = {
            {"titleEntry", u"Назва протоколу:"},
            {"daysNumEntry", u"Кількість днів у циклі:"},
            {"addDay0Check", u"Додати День 0"},
            {"lib_search", u"Додати з бібліотеки:"},
            {"libAddButton", u"Додати"},
            {"alias_entry", u"Назва для бібілотеки препаратів:"},
            {"name_entry", u"Назва лікарського засобу (для листка призначень):"},
            {"units_combo", u"Одиниці:"},
            {"defaultEntry", u"Стандартні дозування/доза:"},
            {"route_combo", u"Шлях введення:"},
            {"drugDaysEntry", u"Дні введення:"},
            {"freq_combo", u"Кратність введення:"},
            {"solvent_name_combo", u"Розчинник (назва):"},
            {"solvent_volume_combo", u"Об'єм:"},
            {"initConcEntry", u"Вихідна концентрація:"},
            {"finalConcEntry", u"Кінцева концентрація:"},
            {"commentEntry", u"Коментар:"},
            {"supportCheck", u"Без розрахунку (супутній препарат)"},
            {"fixedCheck", u"Не потребує розрахунку дози"},
            {"roundCheck", u"Увімкнути"},
            {"round_combo", u"Крок округлення"},
            {"saveToLibraryButton", u"Зберегти в бібліотеку"},
            {"clearFormButton", u"Очистити поля"},
            {"updateRowButton", u"Оновити рядок"},
            {"addDrugButton", u"Додати у список"},
            {"tree", u"Препарати"},
            {"groupButton", u"Згрупувати як комбопрепарат"},
            {"ungroupButton", u"Розгрупувати"},
            {"moveUpButton", u"Вгору"},
            {"moveDownButton", u"Вниз"},
            {"removeButton", u"Видалити вибране"},
            {"clearTableButton", u"Очистити"},
            {"std_text", u"Стандартне дозування (ручне/авто)"},
            {"autofillButton", u"Автозаповнити зі списку препаратів"},
            {"proto_text", u"Протокол ХТ (Python-літерал списку списків):"},
            {"skeletonButton", u"Згенерувати каркас по днях"},
            {"comments_text", u"comments_source (f-string)"},
            {"exam_combo", u"Обстеження:"},
            {"insertExamButton", u"Вставити"},
            {"fmt_combo", u"Токен дня:"},
            {"day_combo", u"день"},
            {"insertTokenButton", u"Вставити токен"},
            {"info_text", u"text_widget_text:"},
            {"info_items", u"items (Title | URL у кожному рядку):"},
            {"exportButton", u"Експорт у .tarvo"},
        };
        for (const auto &[object, name] : rows)
            QTest::newRow(object) << QString::fromLatin1(object) << QString::fromUtf16(name);
    }

    void controls_are_named_by_their_labels()
    {
        QFETCH(QString, object);
        QFETCH(QString, name);
        AppFixture f;
        auto *widget = f.app->findChild<QWidget *>(object);
        QVERIFY(widget);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        // Drop-downs get a second look: after a value is set the name has to be the same as
        // before, and the value appears as both the accessible value and the description.
        if (auto *pick = qobject_cast<PickCombo *>(widget)) {
            pick->set_value(QStringLiteral("значення"));
            QCOMPARE(accessible->text(QAccessible::Name), name);
            QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("значення"));
            QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("значення"));
        }
    }

    void day_picker_follows_cycle_on_focus_out_and_day0()
    {
        AppFixture f;
        f.app->show();
        f.app->activateWindow();
        // Waits for the window to be active and not merely visible, because the widgets gain and
        // lose the keyboard focus only in an active window, and the refresh depends on the focus
        // leaving the cycle field.
        QVERIFY(QTest::qWaitForWindowActive(f.app.get()));
        f.form->day_combo->set_value(QStringLiteral("14"));
        f.form->days_num_entry->setFocus();
        f.form->days_num_entry->setText(QStringLiteral("7"));
        QCOMPARE(f.form->day_combo->choices().size(), 14); // typing alone refreshes nothing
        f.form->title_entry->setFocus();
        QTRY_COMPARE(f.form->day_combo->choices().size(), 7);
        // Day 14 was chosen and does not exist in a cycle of 7 days, so the picker falls back to
        // day 1.
        QCOMPARE(f.form->day_combo->value(), QStringLiteral("1"));

        // Day 5 exists both before and after day 0 is added, so the choice is kept. The list grows
        // from 7 to 8 entries with "0" at its head.
        f.form->day_combo->set_value(QStringLiteral("5"));
        QTest::mouseClick(f.form->add_day0_check, Qt::LeftButton);
        QCOMPARE(f.form->day_combo->choices().constFirst(), QStringLiteral("0"));
        QCOMPARE(f.form->day_combo->choices().size(), 8);
        QCOMPARE(f.form->day_combo->value(), QStringLiteral("5"));
    }

    void exam_and_token_insert_at_the_cursor()
    {
        AppFixture f;
        f.form->comments_text->setPlainText(QStringLiteral("AB"));
        // The comments are shown as a document: its cursor is where they go.
        QTextCursor cursor = f.form->comments_document->textCursor();
        // Position 1 lies between "A" and "B", so the inserted text must have a letter on either
        // side. Text added at the end would come after the "B".
        cursor.setPosition(1);
        f.form->comments_document->setTextCursor(cursor);
        f.form->exam_combo->set_value(QStringLiteral("КАК на 2 дати"));
        QTest::mouseClick(f.form->insert_exam_button, Qt::LeftButton);
        // The template ends in a backslash and an "n" as two characters, not in a line break,
        // hence the doubled backslash here. The digit after "A" is the template's own numbering.
        QCOMPARE(f.form->comments_text->toPlainText(),
            QStringLiteral("A1. клінічний аналіз крові з лейкоцитарною формулою: {d[1]}, "
                           "{d[2]}.\\nB"));
        f.form->comments_text->setPlainText(QString());
        // The token's format holds "i" in the place of the day: with day 8, ", {d[i]}" becomes ",
        // {d[8]}".
        f.form->fmt_combo->set_value(QStringLiteral(", {d[i]}"));
        f.form->day_combo->set_value(QStringLiteral("8"));
        QTest::mouseClick(f.form->insert_token_button, Qt::LeftButton);
        QCOMPARE(f.form->comments_text->toPlainText(), QStringLiteral(", {d[8]}"));
        // A day that is not a number is refused with a message, and the comments keep what was
        // inserted before.
        f.form->day_combo->set_value(QStringLiteral("x"));
        QTest::mouseClick(f.form->insert_token_button, Qt::LeftButton);
        QCOMPARE(last_box().text, QStringLiteral("Оберіть коректний номер дня."));
        QCOMPARE(f.form->comments_text->toPlainText(), QStringLiteral(", {d[8]}"));
    }

    // Fills every part that a new protocol is meant to reset, and two that it is meant to keep.
    // The first round answers "no" and must change nothing; the second answers "yes".
    void new_protocol_asks_first()
    {
        AppFixture f;
        f.add(QStringLiteral("Цисплатин"));
        f.form->title_entry->setText(QStringLiteral("FOLFOX"));
        f.form->days_num_entry->setText(QStringLiteral("21"));
        f.form->add_day0_check->setChecked(true);
        f.form->proto_text->setPlainText(QStringLiteral("p"));
        f.form->lib_search->setEditText(QStringLiteral("пошук"));

        MessageBox::push_answer(false);
        f.app->action(QStringLiteral("newProtocolAction"))->trigger();
        QCOMPARE(last_box().kind, MessageBox::Kind::Question);
        QCOMPARE(last_box().title, QStringLiteral("Підтвердження"));
        QCOMPARE(last_box().text, QStringLiteral("Очистити форму?"));
        QCOMPARE(f.table_rows(), 1);
        QCOMPARE(f.form->title_entry->text(), QStringLiteral("FOLFOX"));

        MessageBox::push_answer(true);
        f.app->action(QStringLiteral("newProtocolAction"))->trigger();
        QCOMPARE(f.table_rows(), 0);
        QCOMPARE(f.form->title_entry->text(), QStringLiteral("test"));
        QCOMPARE(f.form->days_num_entry->text(), QStringLiteral("14"));
        QVERIFY(!f.form->add_day0_check->isChecked());
        QCOMPARE(f.form->proto_text->toPlainText(), QString());
        // The picker is rebuilt along with the cycle field: 14 days again, without the day 0 that
        // was switched on above.
        QCOMPARE(f.form->day_combo->choices().size(), 14);
        // The drug form and the library search are kept.
        QCOMPARE(f.form->name_entry->text(), QStringLiteral("Цисплатин"));
        QCOMPARE(f.form->lib_search->currentText(), QStringLiteral("пошук"));
    }

    void close_stores_the_size_and_exit_does_not()
    {
        {
            AppFixture f;
            // The window system may need a moment to apply the maximised size, so the test waits
            // briefly and then notes the size before closing, for comparison with what was stored.
            f.app->showMaximized();
            QTest::qWait(50);
            const QSize size = f.app->size();
            f.app->close();
            const QJsonObject window = read_settings_file()[QStringLiteral("window")].toObject();
            QCOMPARE(window[QStringLiteral("w")].toInt(), size.width());
            QCOMPARE(window[QStringLiteral("h")].toInt(), size.height());
        }
        {
            AppFixture f;
            // Keeps the file's raw bytes and not its parsed content, so that the later comparison
            // notices a rewrite that changes nothing but the formatting or the order of keys.
            const QByteArray before = [] {
                QFile file(settings_path());
                file.open(QIODevice::ReadOnly);
                return file.readAll();
            }();
            // The new size gives the exit something to store. Without it the file could stay the
            // same even if the size had been written.
            f.app->resize(900, 700);
            f.app->action(QStringLiteral("exitAction"))->trigger();
            QFile file(settings_path());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        }
    }

    void pick_tarvo_path_stores_the_folder()
    {
        AppFixture f;
        // An empty QVariant plays the part of a cancelled prompt. The log then holds one record,
        // the prompt itself, so no message about a saved path followed.
        MessageBox::push_answer(QVariant()); // cancel
        f.app->action(QStringLiteral("pickTarvoPathAction"))->trigger();
        QCOMPARE(MessageBox::shown().size(), 1);
        MessageBox::push_answer(QStringLiteral("/srv/tarvodesk"));
        f.app->action(QStringLiteral("pickTarvoPathAction"))->trigger();
        QCOMPARE(read_settings_file()[QStringLiteral("tarvo_path")].toString(),
            QStringLiteral("/srv/tarvodesk"));
        QCOMPARE(last_box().title, QStringLiteral("OK"));
        QCOMPARE(last_box().text, QStringLiteral("Шлях збережено:\n/srv/tarvodesk"));
    }

    // The events are sent to the button directly, so the test needs neither a visible window nor a
    // real pointer. Matching the colour together with the "; color" after it ties it to its place
    // in the style and not to some other use of the same value.
    void add_button_darkens_under_the_pointer()
    {
        AppFixture f;
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(f.form->add_drug_button, &enter);
        QVERIFY(f.form->add_drug_button->styleSheet().contains(QLatin1String("#159F8A; color")));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(f.form->add_drug_button, &leave);
        QVERIFY(f.form->add_drug_button->styleSheet().contains(QLatin1String("#1EAE98; color")));
    }

    // The settings name two lists and leave them empty, which is respected: their drop-downs have
    // no value. The list of routes is not mentioned and so comes with its usual first entry.
    void empty_pick_lists_start_empty()
    {
        AppFixture f(R"({"lists": {"units": [], "exams": []}})");
        QCOMPARE(f.form->units_combo->value(), QString());
        QCOMPARE(f.form->exam_combo->value(), QString());
        QCOMPARE(f.form->exam_combo->count(), 0);
        QCOMPARE(f.form->route_combo->value(), QStringLiteral("в/в"));
    }

    // Needs no main window: the translations are installed first, and the box is built afterwards
    // and never shown, since its buttons have their texts from the start.
    void standard_buttons_read_in_ukrainian()
    {
        install_translations();
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(u'&'), QStringLiteral("Так"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("Ні"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("Скасувати"));
    }

    // The window fits the screens of a clinic with a panel and a title bar,
    // a pane open beside the form: 1366×768 at scale 1.0, 1920×1080 at 1.5.
    void minimum_size_fits_clinic_screens_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("limit");
        // The limits are the screen less room for the panel and title bar: 768 - 700 = 68 pixels
        // at scale 1.0 and 1080 - 1000 = 80 at 1.5.
        QTest::newRow("1.0") << 1.0 << QSize(1366, 700);
        QTest::newRow("1.5") << 1.5 << QSize(1920, 1000);
    }

    void minimum_size_fits_clinic_screens()
    {
        QFETCH(double, scale);
        QFETCH(QSize, limit);
        // The scale is set before the window is built, so that the window is laid out with it. The
        // number 1.0 turns into the text "1" here, which has to be accepted as well as "1.5".
        QVERIFY(apply_ui_scale(QString::number(scale)));
        // The scale outlives the window, so it has to be put back for the tests that follow, also
        // when a check fails and returns early. The guard is declared before the fixture and
        // therefore runs after the window is gone.
        const auto restore = qScopeGuard([] { (void)apply_ui_scale(QStringLiteral("1.0")); });
        AppFixture f;
        auto *pane = new QWidget;
        // Gives the extra pane a definite minimum of its own, so that the window's smallest size
        // has to make room for a pane beside the form.
        pane->setMinimumSize(300, 200);
        f.app->add_pane(pane, QStringLiteral("Панель"), "testPane");
        const QSize hint = f.app->minimumSizeHint();
        QVERIFY2(hint.width() <= limit.width() && hint.height() <= limit.height(),
            qPrintable(QStringLiteral("%1×%2").arg(hint.width()).arg(hint.height())));
        // The whole form is reachable without scrolling sideways.
        f.app->resize(limit);
        f.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        // The panes share one place beside the form, the check in front.
        const QList<QTabBar *> tab_bars = f.app->findChildren<QTabBar *>();
        QVERIFY(std::any_of(tab_bars.begin(), tab_bars.end(), [](const QTabBar *bar) {
            return bar->isVisible() && bar->count() >= 3
                && bar->tabText(bar->currentIndex()) == QStringLiteral("Перевірка");
        }));
        auto *form = f.app->findChild<MainForm *>();
        auto *canvas = f.app->findChild<QScrollArea *>(QStringLiteral("canvas"));
        // The form must be no wider than the visible part of its scroll area, or it would need
        // scrolling sideways. The next check rules out the opposite, a form squeezed below its own
        // minimum to make it fit.
        QVERIFY(form->width() <= canvas->viewport()->width());
        QVERIFY(form->width() >= form->minimumSizeHint().width());
    }

    // Sideways the free space is halved, while a third of the free height goes above the window
    // and two thirds below. On a screen of 1920 by 1080 a window of 320 by 140 would stand at x =
    // 1600 / 2 = 800 and y = 940 / 3 = 313 from the screen's corner, whose own offset is added.
    void center_on_screen_places_a_third_down()
    {
        QWidget window;
        center_on_screen(&window, 320, 140);
        const QRect screen = window.screen()->geometry();
        QCOMPARE(window.size(), QSize(320, 140));
        QCOMPARE(window.pos().x(), screen.x() + (screen.width() - 320) / 2);
        QCOMPARE(window.pos().y(), screen.y() + (screen.height() - 140) / 3);
    }
};

// Supplies the main function, which creates the QApplication the widgets need and runs the class
// above. The include after it is required because a class with Q_OBJECT is defined in this source
// file, so the code moc generates for it has to be compiled here.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
