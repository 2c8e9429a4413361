// The editors of the settings through their real widgets: the pick-list and
// examination template editors, the drug library editor (also when the
// library changes while it is open), the interface scale dialog and About.
#include "app/app_fixture.h"

#include "app/editors/exam_list_editor.h"
#include "app/editors/library_editor.h"
#include "app/editors/list_editor.h"
#include "app/editors/reference_editor.h"
#include "app/editors/scale_dialog.h"
#include "app/main_window/about_dialog.h"
#include "app/widgets/drug_form_widget.h"
#include "app/widgets/ui_scale.h"
#include "app/widgets/url_opener.h"
#include "check/drug_reference.h"
#include "session/draft_session.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSet>

using namespace kavenor;
using namespace kavenor::test;

// Lets the enum travel in a QVariant, which the data columns of drug_form_widget need. The macro
// has to stand outside every namespace.
Q_DECLARE_METATYPE(kavenor::DrugFormWidget::Look)

namespace {

// A file that cannot be opened reads as no bytes, so comparisons of before and after also work
// when nothing was ever saved.
QByteArray settings_file_bytes()
{
    QFile file(settings_path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parsing runs without exceptions: a missing or broken file gives a discarded value. Such a value
// contains no key, so a check that a key is absent also holds when there is no file at all.
Json settings_file()
{
    return Json::parse(settings_file_bytes().toStdString(), nullptr, false);
}

// An item that is not a text throws here, so a list stored with the wrong kind of value fails the
// test instead of being converted.
QStringList texts(const Json &list)
{
    QStringList result;
    for (const Json &item : list)
        result.append(qstr(item.get<std::string>()));
    return result;
}

// With no box shown this returns a record with empty texts, so a comparison fails with readable
// values instead of reaching into an empty list.
const MessageBox::Record &last_box()
{
    static const MessageBox::Record none {MessageBox::Kind::Information, {}, {}};
    return MessageBox::shown().isEmpty() ? none : MessageBox::shown().constLast();
}

// Counts since the last MessageBox::clear, which the fixture also calls at its start. Warnings and
// errors are not counted.
int questions_asked()
{
    int count = 0;
    for (const MessageBox::Record &record : MessageBox::shown())
        count += record.kind == MessageBox::Kind::Question;
    return count;
}

// The tool window of the given class that `open` brings up.
template <class Window> Window *opened(const std::function<void()> &open)
{
    // The windows open beforehand are remembered so that a second editor of the same class is told
    // from the first. The result is null when no new window of the class appeared.
    const QWidgetList before_list = QApplication::topLevelWidgets();
    const QSet<QWidget *> before(before_list.begin(), before_list.end());
    open();
    Window *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (!before.contains(widget))
            if (auto *window = qobject_cast<Window *>(widget))
                found = window;
    return found;
}

// Sends a mouse click to the button, so a disabled one does not react. A missing button fails the
// test, but the check returns only from this helper and the calling test runs on.
void press(QWidget *window, const char *button_name)
{
    auto *button = window->findChild<QPushButton *>(QLatin1String(button_name));
    QVERIFY2(button, button_name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Gives null when the name or the class does not match; unlike FormWidgets::find it does not stop
// the program.
template <class Widget> Widget *child(QWidget *window, const char *name)
{
    return window->findChild<Widget *>(QLatin1String(name));
}

// ------------------------------------------------------------ list editors

ListEditor *open_list_editor(AppFixture &f, const char *action_name)
{
    // The editor is not modal: trigger returns with the window already open, which is what opened
    // relies on.
    return opened<ListEditor>([&] { f.app->action(QLatin1String(action_name))->trigger(); });
}

QStringList list_box_items(QWidget *editor)
{
    QStringList items;
    auto *box = child<QListWidget>(editor, "listBox");
    for (int row = 0; row < box->count(); ++row)
        items.append(box->item(row)->text());
    return items;
}

// Reads the selection and not the current row, because a list can have a current row that is not
// selected. No selection gives -1, the value the data tables use.
int list_box_selection(QWidget *editor)
{
    auto *box = child<QListWidget>(editor, "listBox");
    const QList<QListWidgetItem *> selected = box->selectedItems();
    return selected.isEmpty() ? -1 : box->row(selected.constFirst());
}

// ------------------------------------------------------- library editor

// A settings file whose library holds the given entries (other members take
// their defaults).
QByteArray settings_with_library(const Json &library)
{
    Json map = Json::object();
    map["drug_library"] = library;
    return QByteArray::fromStdString(map.dump());
}

// Built through DrugRow, so the entry has the members the program itself writes, with that type's
// defaults for all but alias and name.
Json entry(const char *alias, const char *name)
{
    DrugRow row;
    row.alias = QString::fromUtf8(alias);
    row.name = QString::fromUtf8(name);
    return row.to_dict();
}

LibraryEditor *open_library_editor(AppFixture &f)
{
    return opened<LibraryEditor>(
        [&] { f.app->action(QStringLiteral("editLibraryAction"))->trigger(); });
}

// The text the library table shows in a cell.
QString cell(const QTreeView *table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

// Reads the rows from top to bottom as displayed, so the result shows both the content and the
// order.
QStringList table_column(QWidget *editor, int column)
{
    QStringList values;
    auto *table = child<QTreeView>(editor, "libraryTable");
    for (int row = 0; row < table->model()->rowCount(); ++row)
        values.append(cell(table, row, column));
    return values;
}

// The order in rows does not matter to the selection itself; tests pass {3, 1} on purpose to show
// that an editor goes by the order of the table. The current index is left alone.
void select_table_rows(QWidget *editor, const char *table_name, const QList<int> &rows)
{
    auto *table = child<QTreeView>(editor, table_name);
    table->clearSelection();
    for (int row : rows)
        table->selectionModel()->select(
            table->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// An entry without a name counts as an empty text, so it still takes its place in the compared
// list.
QStringList library_names(const Json &library)
{
    QStringList names;
    for (const Json &item : library)
        names.append(qstr(item.value("name", std::string())));
    return names;
}

// ------------------------------------------------------- drug reference

ReferenceEditor *open_reference_editor(AppFixture &f)
{
    return opened<ReferenceEditor>(
        [&] { f.app->action(QStringLiteral("editReferenceAction"))->trigger(); });
}

// The list's row of a drug, made current as a click would.
QTreeWidgetItem *pick_drug(QWidget *editor, const QString &name)
{
    // Null unless exactly one row bears the name. The editor may refuse to leave the previous drug
    // and put the current row back, so the returned item need not be the current one afterwards.
    auto *list = child<QTreeWidget>(editor, "referenceList");
    const QList<QTreeWidgetItem *> found = list->findItems(name, Qt::MatchExactly, 0);
    if (found.size() != 1)
        return nullptr;
    list->setCurrentItem(found.constFirst());
    return found.constFirst();
}

// Reads the second column without making the row current, so the form in the editor is not
// disturbed. Empty when the name is missing or not unique.
QString origin_of(QWidget *editor, const QString &name)
{
    auto *list = child<QTreeWidget>(editor, "referenceList");
    const QList<QTreeWidgetItem *> found = list->findItems(name, Qt::MatchExactly, 0);
    return found.size() == 1 ? found.constFirst()->text(1) : QString();
}

// Goes through key events, because setText does not emit textEdited as typing does. The old text
// is deleted first, so an empty new text leaves the entry empty.
void retype(QWidget *editor, const char *entry_name, const QString &text)
{
    auto *entry = child<QLineEdit>(editor, entry_name);
    QVERIFY2(entry, entry_name);
    entry->selectAll();
    QTest::keyClick(entry, Qt::Key_Delete);
    QTest::keyClicks(entry, text);
}

// Asks the session of the open window, so the number is the one the draft is checked against and
// not merely the one in the settings. A missing drug or limit gives 0, which no test expects.
double vincristine_cap(AppFixture &f)
{
    const ReferenceDrug *drug
        = f.app->session()->drug_reference().match_drug_name(QStringLiteral("Вінкристин"));
    return drug && drug->max_single ? drug->max_single->value : 0;
}

// Records the addresses the About dialog asks to open.
struct UrlRecorder
{
    // Takes the place of the opener for the object's lifetime. The handler returns failure for
    // each address: nothing means opened, a text is the reason it was refused. It captures this,
    // so the object must not be copied or moved.
    explicit UrlRecorder(std::optional<QString> failure = std::nullopt)
    {
        previous = set_url_opener([this, failure](const QString &url) {
            urls.append(url);
            return failure;
        });
    }
    // The former opener comes back before urls is destroyed, so no call can reach a dead list.
    ~UrlRecorder() { set_url_opener(previous); }
    QStringList urls;
    UrlOpener previous;
};

// Writes small pictures where the main window looks for the About icons and
// makes that folder the working folder while the object lives.
struct IconFolder
{
    // Create this before the AppFixture that should find the pictures, since the icons are looked
    // for relative to the working folder.
    IconFolder()
    {
        old_cwd = QDir::currentPath();
        QDir(dir.path()).mkpath(QStringLiteral("data/imgs"));
        QPixmap picture(16, 16);
        picture.fill(Qt::red);
        for (const char *file :
            {"inst_icon.png", "fb_icon.png", "bmc_icon.png", "tg_icon.png", "icon.png"})
            picture.save(dir.path() + QStringLiteral("/data/imgs/") + QLatin1String(file));
        QDir::setCurrent(dir.path());
    }
    // Runs before the members are destroyed, so the process has left the temporary folder when
    // QTemporaryDir removes it.
    ~IconFolder() { QDir::setCurrent(old_cwd); }
    QTemporaryDir dir;
    QString old_cwd;
};

} // namespace

// Drives the editors through the window's actions and their own buttons, then looks at three
// places: the widgets, the settings in force and the settings file. Tests that need the main
// window build their own AppFixture. An editor is held in a QPointer where the test waits for it
// to close, since it deletes itself then.
class TestEditors : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one. The
    // scale and the opener belong to the whole process, and the next test counts on starting from
    // scale 1.0.
    void cleanup()
    {
        QVERIFY(apply_ui_scale(QStringLiteral("1.0")));
        set_url_opener({});
    }

    // ------------------------------------------------------ drug reference

    // A number changed in the editor is stored as the clinic's entry, with
    // the source named for it, and the open draft's check takes it up at
    // once; "Як у довіднику Kavenor" takes it back.
    void reference_editor_changes_reach_the_check()
    {
        AppFixture f;
        // The shipped limit is the starting point; the same number must come back at the end of
        // the test.
        QCOMPARE(vincristine_cap(f), 2.0);
        QPointer<ReferenceEditor> editor = open_reference_editor(f);
        QVERIFY(editor);
        QVERIFY(pick_drug(editor, QStringLiteral("Вінкристин")));
        QCOMPARE(child<QLineEdit>(editor, "maxSingleEntry")->text(), QStringLiteral("2"));
        QVERIFY(child<QLineEdit>(editor, "maxSingleEntry")->toolTip().contains(u"SmPC"));
        QVERIFY(child<QLineEdit>(editor, "referenceNameEntry")->isReadOnly());
        // Typed with a decimal comma. It is stored below as the number 1.5 and shown with the
        // comma again when the editor is reopened.
        retype(editor, "maxSingleEntry", QStringLiteral("1,5"));
        retype(editor, "changeSourceEntry", QStringLiteral("Nakaz 12"));
        press(editor, "saveButton");
        // Deletion after a close is deferred to the event loop, so the test has to wait for it and
        // cannot check at once.
        QTRY_VERIFY(editor.isNull());
        QCOMPARE(questions_asked(), 0);

        const Json stored = settings_file()["drug_reference"];
        // One entry although the reference knows many drugs: only what the clinic changed is
        // stored.
        QVERIFY2(stored.is_array() && stored.size() == 1, stored.dump().c_str());
        QCOMPARE(qstr(stored[0]["name"].get<std::string>()), QStringLiteral("Вінкристин"));
        QCOMPARE(stored[0]["max_single"]["value"].get<double>(), 1.5);
        QCOMPARE(
            qstr(stored[0]["max_single"]["source"].get<std::string>()), QStringLiteral("Nakaz 12"));
        // The session follows without a restart or a reopened draft.
        QCOMPARE(vincristine_cap(f), 1.5);

        editor = open_reference_editor(f);
        // The origin column tells a changed drug from an untouched one, here Вінкристин from
        // Цисплатин.
        QCOMPARE(
            origin_of(editor, QStringLiteral("Вінкристин")), QStringLiteral("Kavenor, змінено"));
        QCOMPARE(origin_of(editor, QStringLiteral("Цисплатин")), QStringLiteral("Kavenor"));
        QVERIFY(pick_drug(editor, QStringLiteral("Вінкристин")));
        QCOMPARE(child<QLineEdit>(editor, "maxSingleEntry")->text(), QStringLiteral("1,5"));
        // Only puts the shipped number back into the form; it takes effect with the save that
        // follows.
        press(editor, "restoreButton");
        QCOMPARE(child<QLineEdit>(editor, "maxSingleEntry")->text(), QStringLiteral("2"));
        press(editor, "saveButton");
        QTRY_VERIFY(editor.isNull());
        // With the last difference gone the key itself disappears from the file, so the stored
        // settings say nothing about the reference.
        QVERIFY(!settings_file().contains("drug_reference"));
        QCOMPARE(vincristine_cap(f), 2.0);
    }

    // A form that cannot be read keeps its drug and its text; a drug the
    // reference lacks is added as the clinic's; closing with changes asks.
    void reference_editor_refuses_adds_and_asks()
    {
        AppFixture f;
        QPointer<ReferenceEditor> editor = open_reference_editor(f);
        QVERIFY(pick_drug(editor, QStringLiteral("Цисплатин")));
        // The text is not a number, but typing alone raises nothing; the refusal comes when the
        // drug is about to be left.
        retype(editor, "crclReviewEntry", QStringLiteral("abc"));
        pick_drug(editor, QStringLiteral("Карбоплатин"));
        QCOMPARE(last_box().kind, MessageBox::Kind::Warning);
        QVERIFY2(last_box().text.contains(QStringLiteral("кліренс креатиніну")),
            qPrintable(last_box().text));
        // The selection has gone back to the drug with the unreadable field, so list and form
        // still speak of the same drug.
        QCOMPARE(child<QTreeWidget>(editor, "referenceList")->currentItem()->text(0),
            QStringLiteral("Цисплатин"));
        QCOMPARE(child<QLineEdit>(editor, "crclReviewEntry")->text(), QStringLiteral("abc"));

        retype(editor, "crclReviewEntry", QStringLiteral("50"));
        // Starting a new drug takes up the pending form too: Цисплатин is marked as changed
        // although no apply was pressed.
        press(editor, "addDrugButton");
        QCOMPARE(
            origin_of(editor, QStringLiteral("Цисплатин")), QStringLiteral("Kavenor, змінено"));
        QVERIFY(child<QLineEdit>(editor, "referenceNameEntry")->text().isEmpty());
        // The name can be typed for a new drug, whereas a shipped one keeps it read-only, as the
        // test above checks.
        QVERIFY(!child<QLineEdit>(editor, "referenceNameEntry")->isReadOnly());
        retype(editor, "referenceNameEntry", QStringLiteral("Trabectedin"));
        retype(editor, "referenceUnitEntry", QStringLiteral("mg"));
        // Entries for doses may share one object name, so all are fetched and the first of each
        // list is filled.
        const QList<QLineEdit *> dose_low
            = editor->findChildren<QLineEdit *>(QStringLiteral("doseLowEntry"));
        const QList<QLineEdit *> dose_high
            = editor->findChildren<QLineEdit *>(QStringLiteral("doseHighEntry"));
        QVERIFY(!dose_low.isEmpty() && !dose_high.isEmpty());
        QTest::keyClicks(dose_low.constFirst(), QStringLiteral("1,1"));
        QTest::keyClicks(dose_high.constFirst(), QStringLiteral("1,5"));
        press(editor, "applyButton");
        QCOMPARE(origin_of(editor, QStringLiteral("Trabectedin")), QStringLiteral("клініка"));
        QVERIFY(child<QPushButton>(editor, "removeDrugButton")->isEnabled());
        // The changed Цисплатин and the added Trabectedin; the editor holds both although nothing
        // is saved.
        QCOMPARE(editor->clinic_entries().size(), size_t(2));

        // Closing without saving: asked, "Ні" stores nothing.
        MessageBox::clear();
        // Queued beforehand, because close asks its question before it returns.
        MessageBox::push_answer(false);
        editor->close();
        QTRY_VERIFY(editor.isNull());
        QCOMPARE(questions_asked(), 1);
        // Holds for both pending entries: the answer "Ні" lets the window go without writing
        // either.
        QVERIFY(!settings_file().contains("drug_reference"));
    }

    // --------------------------------------------------------- list editors

    void list_editor_buttons_data()
    {
        // Each row gives the list, the selected row and the entry's text before one button is
        // pressed, and the same three afterwards. A row of -1 means that nothing is selected.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("selected_after");
        QTest::addColumn<QString>("entry_after");

        const QStringList abc {"a", "b", "c"};
        // Blanks count as no text, so nothing is added, and the entry is not cleared either.
        QTest::newRow("add blanks")
            << abc << -1 << "   " << QByteArray("addButton") << abc << -1 << "   ";
        // The list may hold the same text twice; the editor does not check for duplicates.
        QTest::newRow("add duplicate")
            << QStringList {"мг", "г"} << -1 << "мг" << QByteArray("addButton")
            << QStringList {"мг", "г", "мг"} << -1 << "";
        // The blanks and the tab around the text are cut, and adding leaves row 1 selected while
        // it clears the entry.
        QTest::newRow("add trimmed keeps selection")
            << abc << 1 << "  мл\t" << QByteArray("addButton") << QStringList {"a", "b", "c", "мл"}
            << 1 << "";
        QTest::newRow("replace without selection")
            << abc << -1 << "x" << QByteArray("replaceButton") << abc << -1 << "x";
        // Unlike adding, replacing accepts a blank text and stores an empty item. This is how an
        // empty choice can get into a list.
        QTest::newRow("replace with empty entry") << abc << 1 << "  " << QByteArray("replaceButton")
                                                  << QStringList {"a", "", "c"} << -1 << "";
        // Replacing drops the selection, so a second press without a new choice changes nothing.
        QTest::newRow("replace") << abc << 0 << " мкг " << QByteArray("replaceButton")
                                 << QStringList {"мкг", "b", "c"} << -1 << "";
        QTest::newRow("remove without selection")
            << abc << -1 << "" << QByteArray("removeButton") << abc << -1 << "";
        QTest::newRow("remove") << abc << 1 << "" << QByteArray("removeButton")
                                << QStringList {"a", "c"} << -1 << "";
        // The first row cannot go up: neither the order nor the selection changes, and nothing
        // wraps around.
        QTest::newRow("up first") << abc << 0 << "" << QByteArray("upButton") << abc << 0 << "";
        // The selection moves along with the item, from row 2 to row 1, so repeated presses carry
        // the same item on.
        QTest::newRow("up third") << abc << 2 << "" << QByteArray("upButton")
                                  << QStringList {"a", "c", "b"} << 1 << "";
        QTest::newRow("up without selection")
            << abc << -1 << "" << QByteArray("upButton") << abc << -1 << "";
        // The same limit at the other end: the last row stays where it is.
        QTest::newRow("down last") << abc << 2 << "" << QByteArray("downButton") << abc << 2 << "";
        QTest::newRow("down first")
            << abc << 0 << "" << QByteArray("downButton") << QStringList {"b", "a", "c"} << 1 << "";
        QTest::newRow("down without selection")
            << abc << -1 << "" << QByteArray("downButton") << abc << -1 << "";
    }

    void list_editor_buttons()
    {
        QFETCH(QStringList, before);
        QFETCH(int, selected);
        QFETCH(QString, entry);
        QFETCH(QByteArray, button);
        QFETCH(QStringList, after);
        QFETCH(int, selected_after);
        QFETCH(QString, entry_after);

        AppFixture f;
        // Done before the editor opens, since the editor takes its own copy of the list from the
        // settings in force.
        f.edit_settings_in_memory([&](Json &map) { set_settings_list(map, "routes", before); });
        ListEditor *editor = open_list_editor(f, "editRoutesAction");
        QVERIFY(editor);
        QCOMPARE(list_box_items(editor), before);
        // Skipped for -1, so those rows test a list box in which nothing was ever chosen.
        if (selected >= 0)
            child<QListWidget>(editor, "listBox")->setCurrentRow(selected);
        child<QLineEdit>(editor, "itemEntry")->setText(entry);
        press(editor, button.constData());
        QCOMPARE(list_box_items(editor), after);
        QCOMPARE(list_box_selection(editor), selected_after);
        QCOMPARE(child<QLineEdit>(editor, "itemEntry")->text(), entry_after);
        // Nothing reaches the settings before "Зберегти".
        QCOMPARE(settings_list(f.settings.map(), "routes"), before);
    }

    // Enter in the entry adds like "Додати"; the arrows are named by what
    // they do.
    void list_editor_enter_adds_and_arrows_are_named()
    {
        AppFixture f;
        ListEditor *editor = open_list_editor(f, "editUnitsAction");
        QVERIFY(editor);
        auto *entry = child<QLineEdit>(editor, "itemEntry");
        // Counted first, so the test does not depend on how many units the defaults have.
        const int count = child<QListWidget>(editor, "listBox")->count();
        entry->setText(QStringLiteral("ммоль"));
        // Return must act as the add button. Were it to reach another button, such as save, the
        // window would close and the checks below would fail.
        QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(list_box_items(editor).constLast(), QStringLiteral("ммоль"));
        QCOMPARE(child<QListWidget>(editor, "listBox")->count(), count + 1);
        QCOMPARE(entry->text(), QString());
        // A screen reader says this name, so the buttons need it in words.
        QCOMPARE(child<QPushButton>(editor, "upButton")->accessibleName(), QStringLiteral("Вгору"));
        QCOMPARE(
            child<QPushButton>(editor, "downButton")->accessibleName(), QStringLiteral("Вниз"));
    }

    // A read-only drop-down is named by its label, its value is its value:
    // the library editor's units, route and frequency.
    void library_editor_drop_downs_are_named_by_labels()
    {
        AppFixture f;
        QPointer<LibraryEditor> editor = open_library_editor(f);
        QVERIFY(editor);
        const std::pair<const char *, const char16_t *> named[]
            = {{"unitsCombo", u"Одиниці:"}, {"routeCombo", u"ШВ:"}, {"freqCombo", u"Кратність:"}};
        for (const auto &[object, label] : named) {
            auto *combo = child<PickCombo>(editor, object);
            // The interface belongs to Qt's accessibility cache and must not be deleted here.
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(combo);
            QCOMPARE(accessible->text(QAccessible::Name), QString::fromUtf16(label));
            // The value is compared with the combo's own, so the label is not mistaken for the
            // content.
            QCOMPARE(accessible->text(QAccessible::Value), combo->value());
        }
    }

    void list_editor_selection_does_not_fill_the_entry()
    {
        AppFixture f;
        ListEditor *editor = open_list_editor(f, "editUnitsAction");
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Одиниці"));
        // The entry is for new text only; had the selection filled it, pressing add after a click
        // would duplicate the chosen item.
        child<QListWidget>(editor, "listBox")->setCurrentRow(1);
        QCOMPARE(child<QLineEdit>(editor, "itemEntry")->text(), QString());
        QCOMPARE(child<QListWidget>(editor, "listBox")->selectionMode(),
            QAbstractItemView::SingleSelection);
    }

    void list_editor_save_refreshes_the_form_data()
    {
        // Each row names the menu action, the key of the list under "lists" in the settings, and
        // the window's title. The key also picks the form's drop-down in the test.
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("units") << QByteArray("editUnitsAction") << "units"
                               << "Одиниці";
        QTest::newRow("routes") << QByteArray("editRoutesAction") << "routes"
                                << "Шляхи введення";
        QTest::newRow("freqs") << QByteArray("editFreqsAction") << "freqs"
                               << "Кратність/день";
        QTest::newRow("solvent names") << QByteArray("editSolventNamesAction") << "solvent_names"
                                       << "Назви розчинників";
        QTest::newRow("solvent volumes")
            << QByteArray("editSolventVolumesAction") << "solvent_volumes"
            << "Об'єми розчинників";
    }

    void list_editor_save_refreshes_the_form()
    {
        QFETCH(QByteArray, action);
        QFETCH(QString, key);
        QFETCH(QString, title);

        AppFixture f;
        // Kept in a variable because the pointers from constData below must stay valid as long as
        // they are used.
        const QByteArray key_utf8 = key.toUtf8();
        const QStringList before = settings_list(f.settings.map(), key_utf8.constData());
        QPointer<ListEditor> editor = open_list_editor(f, action.constData());
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), title);
        QVERIFY(editor->isVisible());
        QVERIFY(!editor->parentWidget()); // not owned: it never stays above the main window
        QVERIFY(editor->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(list_box_items(editor), before);

        child<QLineEdit>(editor, "itemEntry")->setText(QStringLiteral("Новий"));
        press(editor, "addButton");
        press(editor, "saveButton");
        QTRY_VERIFY(editor.isNull());

        const QStringList expected = before + QStringList {QStringLiteral("Новий")};
        // Checked twice, in the settings in force and in the file, because saving has to change
        // both.
        QCOMPARE(settings_list(f.settings.map(), key_utf8.constData()), expected);
        QCOMPARE(texts(settings_file()["lists"][key_utf8.toStdString()]), expected);
        const std::map<QString, PickCombo *> combos = {
            {QStringLiteral("units"), f.form->units_combo},
            {QStringLiteral("routes"), f.form->route_combo},
            {QStringLiteral("freqs"), f.form->freq_combo},
            {QStringLiteral("solvent_names"), f.form->solvent_name_combo},
            {QStringLiteral("solvent_volumes"), f.form->solvent_volume_combo},
        };
        QVERIFY(combos.at(key)->choices().contains(QStringLiteral("Новий")));
        // The solvent drop-downs are filled from solvent_choices, which may differ from the stored
        // list by an empty choice, so they are compared with that. The other drop-downs show the
        // stored list as it is.
        if (key.startsWith(QLatin1String("solvent"))) {
            QCOMPARE(f.form->solvent_name_combo->choices(), f.commands()->solvent_choices().names);
            QCOMPARE(
                f.form->solvent_volume_combo->choices(), f.commands()->solvent_choices().volumes);
            QCOMPARE(combos.at(key)->choices().constLast(), QStringLiteral("Новий"));
        } else {
            QCOMPARE(combos.at(key)->choices(), expected);
        }
    }

    void removing_the_chosen_unit_keeps_it_shown()
    {
        AppFixture f;
        // The first unit is the form's starting value, so the row removed below is the very one in
        // use.
        QCOMPARE(f.form->units_combo->value(), QStringLiteral("мг/кв.м."));
        QPointer<ListEditor> editor = open_list_editor(f, "editUnitsAction");
        QVERIFY(editor);
        QCOMPARE(list_box_items(editor).constFirst(), QStringLiteral("мг/кв.м."));
        child<QListWidget>(editor, "listBox")->setCurrentRow(0);
        press(editor, "removeButton");
        press(editor, "saveButton");
        QTRY_VERIFY(editor.isNull());
        QVERIFY(!f.form->units_combo->choices().contains(QStringLiteral("мг/кв.м.")));
        // The unit is no longer offered but stays in the form: editing a list must not change a
        // drug the user is filling in.
        QCOMPARE(f.form->units_combo->value(), QStringLiteral("мг/кв.м."));
    }

    void solvent_names_keep_the_empty_choice()
    {
        AppFixture f;
        QPointer<ListEditor> editor = open_list_editor(f, "editSolventNamesAction");
        QVERIFY(editor);
        // The stored list itself begins with an empty item, and the test removes exactly this one.
        QCOMPARE(list_box_items(editor).constFirst(), QString());
        child<QListWidget>(editor, "listBox")->setCurrentRow(0);
        press(editor, "removeButton");
        press(editor, "saveButton");
        QTRY_VERIFY(editor.isNull());
        QVERIFY(!settings_list(f.settings.map(), "solvent_names").contains(QString()));
        // The form offers the empty choice although the list no longer has it; without it a drug
        // could not be set back to no solvent.
        QCOMPARE(f.form->solvent_name_combo->choices().constFirst(), QString());
        QCOMPARE(f.form->solvent_name_combo->choices(),
            QStringList({QString(), QStringLiteral("0.9% розчину натрію хлориду"),
                QStringLiteral("5% розчину глюкози")}));
    }

    void closing_a_list_editor_discards()
    {
        AppFixture f;
        // The whole file is compared byte by byte, so even a save that left the list alone but
        // rewrote the file differently would show.
        const QByteArray file_before = settings_file_bytes();
        const Json settings_before = f.settings.map();
        const QStringList choices_before = f.form->units_combo->choices();
        QPointer<ListEditor> editor = open_list_editor(f, "editUnitsAction");
        QVERIFY(editor);
        child<QLineEdit>(editor, "itemEntry")->setText(QStringLiteral("од."));
        press(editor, "addButton");
        // Both an addition and a removal are pending, so a discard that undoes only one of them is
        // noticed.
        child<QListWidget>(editor, "listBox")->setCurrentRow(0);
        press(editor, "removeButton");
        editor->close();
        QTRY_VERIFY(editor.isNull());
        QCOMPARE(settings_file_bytes(), file_before);
        QVERIFY(f.settings.map() == settings_before);
        QCOMPARE(f.form->units_combo->choices(), choices_before);
    }

    void list_editors_side_by_side_last_save_wins()
    {
        AppFixture f;
        // An absent list edits as an empty one.
        f.edit_settings_in_memory([](Json &map) { map["lists"].erase("freqs"); });
        // Opened while the list is missing, so both windows start from the same empty copy.
        QPointer<ListEditor> first = open_list_editor(f, "editFreqsAction");
        QPointer<ListEditor> second = open_list_editor(f, "editFreqsAction");
        QVERIFY(first && second && first != second);
        QCOMPARE(list_box_items(first), QStringList());
        child<QLineEdit>(first, "itemEntry")->setText(QStringLiteral("A"));
        press(first, "addButton");
        child<QLineEdit>(second, "itemEntry")->setText(QStringLiteral("B"));
        press(second, "addButton");
        press(first, "saveButton");
        QCOMPARE(settings_list(f.settings.map(), "freqs"), QStringList {QStringLiteral("A")});
        // The first save must not close or reload the other window.
        QVERIFY(second);
        press(second, "saveButton");
        // The result is B and not A with B: a save writes the window's own copy, taken when it was
        // opened, and does not merge.
        QCOMPARE(settings_list(f.settings.map(), "freqs"), QStringList {QStringLiteral("B")});
        QCOMPARE(f.form->freq_combo->choices(), QStringList {QStringLiteral("B")});
    }

    // ----------------------------------------------- examination templates

    void exam_editor_buttons()
    {
        AppFixture f;
        QPointer<ExamListEditor> editor = opened<ExamListEditor>(
            [&] { f.app->action(QStringLiteral("editExamsAction"))->trigger(); });
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Редактор 'Обстеження'"));
        QVERIFY(!editor->parentWidget());
        auto *table = child<QTreeWidget>(editor, "examTable");
        auto *title = child<QLineEdit>(editor, "titleEntry");
        auto *tmpl = child<QLineEdit>(editor, "templateEntry");
        QCOMPARE(table->headerItem()->text(0), QStringLiteral("Назва"));
        QCOMPARE(table->headerItem()->text(1), QStringLiteral("Шаблон"));
        // Several rows may be selected here, unlike in the plain list editors, which is why the
        // tests below choose their rows in mixed order.
        QCOMPARE(table->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(table->model()->rowCount(), 4);
        // The two characters backslash and n are shown as they are stored.
        QCOMPARE(cell(table, 0, 1), QStringLiteral("Обстеження:\\n"));

        // "Додати" needs both texts.
        title->setText(QStringLiteral("ЕКГ"));
        // A title alone is not enough: no row is added and the title stays for the user to
        // complete.
        press(editor, "addButton");
        QCOMPARE(table->model()->rowCount(), 4);
        QCOMPARE(title->text(), QStringLiteral("ЕКГ"));
        tmpl->setText(QStringLiteral("  3. ЕКГ: {d[1]}.\\n "));
        press(editor, "addButton");
        QCOMPARE(table->model()->rowCount(), 5);
        QCOMPARE(cell(table, 4, 0), QStringLiteral("ЕКГ"));
        // Blanks around the template are cut, but the backslash and the n at its end are two
        // ordinary characters and remain.
        QCOMPARE(cell(table, 4, 1), QStringLiteral("3. ЕКГ: {d[1]}.\\n"));
        QCOMPARE(title->text(), QString());
        QCOMPARE(tmpl->text(), QString());

        // Selecting fills nothing; "Замінити" takes the first selected row in
        // table order and keeps the entries and the selection.
        select_table_rows(editor, "examTable", {3, 1});
        QCOMPARE(title->text(), QString());
        title->setText(QStringLiteral("Новий"));
        // The title is filled and rows are selected, so the missing template alone is what stops
        // the button.
        press(editor, "replaceButton"); // no template: nothing
        QCOMPARE(cell(table, 1, 0), QStringLiteral("КАК на 2 дати"));
        tmpl->setText(QStringLiteral("шаблон"));
        press(editor, "replaceButton");
        QCOMPARE(cell(table, 1, 0), QStringLiteral("Новий"));
        QCOMPARE(cell(table, 1, 1), QStringLiteral("шаблон"));
        // Row 3 was selected as well, even named first, yet keeps its text: only the upper of the
        // two rows changes.
        QCOMPARE(cell(table, 3, 0), QStringLiteral("БАК на 2 дати"));
        QCOMPARE(title->text(), QStringLiteral("Новий"));
        QCOMPARE(tmpl->text(), QStringLiteral("шаблон"));
        // The selection survives, whereas the plain list editor drops it after a replacement.
        QVERIFY(table->topLevelItem(1)->isSelected());

        table->clearSelection();
        press(editor, "replaceButton"); // no selection: nothing
        press(editor, "removeButton");
        QCOMPARE(table->model()->rowCount(), 5);

        // Three selected rows go at once.
        select_table_rows(editor, "examTable", {0, 2, 4});
        // Of rows 0 to 4 the rows 1 and 3 remain. Removing from the top by the old numbers would
        // hit the wrong rows, since those below move up.
        press(editor, "removeButton");
        QCOMPARE(table->model()->rowCount(), 2);
        QCOMPARE(cell(table, 0, 0), QStringLiteral("Новий"));
        QCOMPARE(cell(table, 1, 0), QStringLiteral("БАК на 2 дати"));
        QCOMPARE(exam_templates(f.settings.map()).size(), size_t(4)); // not saved yet

        // A title whose row was just removed in the editor, so after the save the form has to find
        // another choice.
        f.form->exam_combo->set_value(QStringLiteral("КАК на 3 дати"));
        press(editor, "saveButton");
        QTRY_VERIFY(editor.isNull());
        const Json stored = settings_file()["lists"]["exams"];
        QCOMPARE(stored.size(), size_t(2));
        QCOMPARE(qstr(stored[0][0].get<std::string>()), QStringLiteral("Новий"));
        QCOMPARE(qstr(stored[0][1].get<std::string>()), QStringLiteral("шаблон"));
        // The two characters reach the file unchanged, also for a row that was not edited.
        QCOMPARE(qstr(stored[1][1].get<std::string>()),
            QStringLiteral("2. біохімічний аналіз крові: {d[1]}, {d[8]}.\\n"));
        QCOMPARE(f.form->exam_combo->choices(),
            QStringList({QStringLiteral("Новий"), QStringLiteral("БАК на 2 дати")}));
        // The first title is chosen even though the previous choice is gone.
        QCOMPARE(f.form->exam_combo->value(), QStringLiteral("Новий"));
    }

    void exam_editor_saving_an_empty_list_keeps_the_choice()
    {
        AppFixture f;
        f.form->exam_combo->set_value(QStringLiteral("КАК на 2 дати"));
        QPointer<ExamListEditor> editor = opened<ExamListEditor>([&] { f.app->edit_exam_list(); });
        QVERIFY(editor);
        // All four default templates, so that the list to be saved is empty.
        select_table_rows(editor, "examTable", {0, 1, 2, 3});
        press(editor, "removeButton");
        press(editor, "saveButton");
        QTRY_VERIFY(editor.isNull());
        QVERIFY(settings_file()["lists"]["exams"].empty());
        QCOMPARE(f.form->exam_combo->choices(), QStringList());
        // With no first title to fall back on, the drop-down keeps its text although it offers no
        // choices.
        QCOMPARE(f.form->exam_combo->value(), QStringLiteral("КАК на 2 дати"));
    }

    void closing_the_exam_editor_discards()
    {
        AppFixture f;
        const QByteArray file_before = settings_file_bytes();
        const QStringList choices_before = f.form->exam_combo->choices();
        QPointer<ExamListEditor> editor = opened<ExamListEditor>([&] { f.app->edit_exam_list(); });
        QVERIFY(editor);
        // Removal and addition are both left unsaved, and the form, the settings and the file must
        // show neither.
        select_table_rows(editor, "examTable", {0, 1});
        press(editor, "removeButton");
        child<QLineEdit>(editor, "titleEntry")->setText(QStringLiteral("x"));
        child<QLineEdit>(editor, "templateEntry")->setText(QStringLiteral("y"));
        press(editor, "addButton");
        editor->close();
        QTRY_VERIFY(editor.isNull());
        QCOMPARE(settings_file_bytes(), file_before);
        QCOMPARE(f.form->exam_combo->choices(), choices_before);
        QCOMPARE(exam_templates(f.settings.map()).size(), size_t(4));
    }

    // ------------------------------------------------------ library editor

    void library_editor_opens_sorted_with_stored_texts()
    {
        // Each entry stands for one case of sorting or display: an alias in another script than
        // the name, a digit first, blanks around the alias, no label at all, a small Cyrillic
        // letter, and members of the wrong kind.
        Json library = Json::array();
        library.push_back(entry("Цисплатин", "Cisplatin"));
        library[0]["units"] = "мг/кв.м.";
        library.push_back(entry("", "5-FU"));
        library.push_back(entry(" Oxaliplatin ", "Оксаліплатин"));
        library.push_back(entry("", ""));
        library.push_back(entry("", "етопозид"));
        // Made by hand and not through entry, which would fill in the members that have to be
        // missing here.
        Json bare = Json::object(); // no units, no flags, numbers where texts belong
        bare["name"] = "Bare";
        bare["default"] = 100;
        bare["support_only"] = 1;
        bare["fixed_dose"] = "так";
        bare["solvent"] = nullptr;
        library.push_back(bare);
        AppFixture f(settings_with_library(library));

        QPointer<LibraryEditor> editor = open_library_editor(f);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Бібліотека препаратів"));
        QVERIFY(!editor->parentWidget());
        auto *table = child<QTreeView>(editor, "libraryTable");
        QCOMPARE(table->model()->columnCount(), 15);
        const QStringList headings {"Псевдонім", "Назва (tarvo)", "Одиниці", "Default", "ШВ", "Дні",
            "Кратність", "Розчинник", "Коментар", "Flags", "Округл.", "C вих.", "C кінц.",
            "Макс. доза", "Інфузія, год"};
        for (int column = 0; column < 15; ++column)
            QCOMPARE(
                table->model()->headerData(column, Qt::Horizontal).toString(), headings[column]);
        // Solvent texts are long, so this column gets a width of its own.
        QCOMPARE(table->columnWidth(LibSolvent), 220);
        QCOMPARE(table->selectionMode(), QAbstractItemView::ExtendedSelection);

        // Latin labels, then Cyrillic, then others, then rows without a label;
        // the alias is shown untrimmed.
        QCOMPARE(table_column(editor, LibName),
            QStringList({"Bare", "Оксаліплатин", "етопозид", "Cisplatin", "5-FU", ""}));
        // Sorting passes over the blanks around the alias, but the cell shows the stored text.
        QCOMPARE(table_column(editor, LibAlias)[1], QStringLiteral(" Oxaliplatin "));
        // No defaults are filled in; other kinds show their JSON text.
        QCOMPARE(cell(table, 0, LibUnits), QString());
        QCOMPARE(cell(table, 0, LibRoute), QString());
        QCOMPARE(cell(table, 0, LibDefault), QStringLiteral("100"));
        QCOMPARE(cell(table, 0, LibSolvent), QString());
        // Both flags count as set: support_only holds the number 1 and fixed_dose a non-empty
        // text.
        QCOMPARE(cell(table, 0, LibFlags), QStringLiteral("SF"));
        QCOMPARE(cell(table, 3, LibUnits), QStringLiteral("мг/кв.м."));
        QCOMPARE(cell(table, 3, LibFlags), QString());

        // Saved again unchanged: the stored order becomes the sorted order and
        // the entry without units is written with an empty units text.
        press(editor, "saveButton");
        QTRY_VERIFY(editor.isNull());
        const Json stored = settings_file()["drug_library"];
        QCOMPARE(library_names(stored),
            QStringList({"Bare", "Оксаліплатин", "етопозид", "Cisplatin", "5-FU", ""}));
        // Compared as one text to fix the order of the members too. The number became the text
        // "100", the null an empty text and the flags real booleans. The maximum dose and infusion
        // time, empty here, leave no member.
        QCOMPARE(QByteArray::fromStdString(stored[0].dump()),
            QByteArray(R"({"alias":"","name":"Bare","units":"","default":"100","route":"",)"
                       R"("days":"","freq":"","solvent":"","comment":"","support_only":true,)"
                       R"("fixed_dose":true,"round_step":"","init_conc":"","final_conc":""})"));
    }

    // The drug form both windows show: every field is read back as set, and
    // Tab goes through the fields in the order they read.
    void drug_form_widget_data()
    {
        // The two looks name their widgets differently and arrange them in another order, so each
        // row has its own list of object names.
        QTest::addColumn<DrugFormWidget::Look>("look");
        QTest::addColumn<QStringList>("tab_order");
        // This look starts with the alias and the library's with the name. The walk checks as far
        // as roundCheck.
        QTest::newRow("main window")
            << DrugFormWidget::Look::MainWindow
            << QStringList {"alias_entry", "name_entry", "units_combo", "defaultEntry",
                   "maxDoseEntry", "route_combo", "drugDaysEntry", "freq_combo",
                   "infusionHoursEntry", "solvent_name_combo", "solvent_volume_combo",
                   "initConcEntry", "finalConcEntry", "commentEntry", "supportCheck", "fixedCheck",
                   "roundCheck"};
        QTest::newRow("library editor")
            << DrugFormWidget::Look::LibraryEditor
            << QStringList {"nameEntry", "unitsCombo", "defaultEntry", "aliasEntry", "routeCombo",
                   "daysEntry", "freqCombo", "solventNameCombo", "solventVolumeCombo",
                   "commentEntry", "supportCheck", "fixedCheck", "roundCombo", "initConcEntry",
                   "finalConcEntry", "maxDoseEntry", "infusionHoursEntry"};
    }

    void drug_form_widget()
    {
        QFETCH(DrugFormWidget::Look, look);
        QFETCH(QStringList, tab_order);
        DrugFormWidget form(look);
        form.set_units_choices({"мг", "мг/м²"});
        form.set_route_choices({"в/в", "перорально"});
        form.set_freq_choices({"1р/д", "2р/д"});
        form.set_solvent_choices({{"0.9% NaCl"}, {"250 мл"}});
        // Each field filled below gets a value of its own kind, so a field that is not carried
        // over, or two that are swapped, makes the comparison fail.
        DrugForm typed;
        typed.drug_alias = QStringLiteral("Cape");
        typed.drug_name = QStringLiteral("Капецитабін");
        typed.drug_units = QStringLiteral("мг/м²");
        typed.drug_default = QStringLiteral("1000");
        typed.drug_route = QStringLiteral("перорально");
        typed.drug_days = QStringLiteral("1-14");
        typed.drug_freq = QStringLiteral("2р/д");
        typed.drug_solvent_name = QStringLiteral("0.9% NaCl");
        typed.drug_solvent_volume = QStringLiteral("250 мл");
        typed.drug_comment = QStringLiteral("після їжі");
        typed.drug_support = true;
        typed.drug_fixed = true;
        typed.drug_round_enabled = true;
        typed.drug_round_step = QStringLiteral("10");
        typed.drug_init_conc = QStringLiteral("1");
        typed.drug_final_conc = QStringLiteral("2");
        typed.drug_max_dose = QStringLiteral("2000");
        typed.drug_infusion_hours = QStringLiteral("46");
        form.set_value(typed);
        QCOMPARE(form.value(), typed);
        // The shortcut has to agree with the full value it is taken from.
        QCOMPARE(form.drug_name(), typed.drug_name);
        // The library's form has no switch: no step is no rounding.
        typed.drug_round_enabled = look == DrugFormWidget::Look::MainWindow;
        // An empty step with the switch on is a valid state of the main window's form and must be
        // read back as such, not turned off on the way.
        typed.drug_round_step.clear();
        form.set_value(typed);
        QCOMPARE(form.value(), typed);

        form.show();
        // Keyboard focus needs a window that is really shown; without the wait the first Tab could
        // go nowhere.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget *first = form.findChild<QWidget *>(tab_order.constFirst());
        QVERIFY(first);
        first->setFocus();
        QStringList visited {tab_order.constFirst()};
        // The first field is already in visited, so one Tab less than the number of names is
        // pressed.
        for (qsizetype i = 1; i < tab_order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // A drop-down's own line edit stands for it.
            QWidget *focused = QApplication::focusWidget();
            // Climbs from an unnamed inner widget to the nearest named one. When there is none, an
            // empty text is recorded and the comparison shows the place.
            while (focused && focused->objectName().isEmpty())
                focused = focused->parentWidget();
            visited.append(focused ? focused->objectName() : QString());
        }
        QCOMPARE(visited, tab_order);
    }

    void library_editor_form_starts_from_the_pick_lists()
    {
        AppFixture f;
        // An empty list of units, while the other lists keep their defaults, shows both cases of
        // the starting value in one window.
        f.edit_settings_in_memory([](Json &map) { set_settings_list(map, "units", {}); });
        QPointer<LibraryEditor> editor = open_library_editor(f);
        QVERIFY(editor);
        QCOMPARE(child<PickCombo>(editor, "unitsCombo")->choices(), QStringList());
        // With no units to offer the field starts empty; no built-in unit is put in its place.
        QCOMPARE(child<PickCombo>(editor, "unitsCombo")->value(), QString());
        // Here the list has items, and the form starts with a value from it.
        QCOMPARE(child<PickCombo>(editor, "routeCombo")->value(), QStringLiteral("в/в"));
        QCOMPARE(child<PickCombo>(editor, "freqCombo")->value(), QStringLiteral("1р/д"));
        QCOMPARE(child<PickCombo>(editor, "solventNameCombo")->choices(),
            f.commands()->solvent_choices().names);
        QCOMPARE(child<PickCombo>(editor, "solventVolumeCombo")->choices(),
            f.commands()->solvent_choices().volumes);
        QCOMPARE(child<PickCombo>(editor, "solventNameCombo")->value(), QString());
        // The leading empty step stands for no rounding, because this form has no switch for it.
        QCOMPARE(child<PickCombo>(editor, "roundCombo")->choices(),
            QStringList({"", "1", "10", "100", "0.1", "0.01"}));
        QCOMPARE(child<PickCombo>(editor, "roundCombo")->value(), QString());
        // Every input is named by its label.
        auto *alias = child<QLineEdit>(editor, "aliasEntry");
        QCOMPARE(alias->accessibleName(), QStringLiteral("Псевдонім (для бібліотеки):"));
        // A buddy ties the label to the entry for the keyboard, and the accessible name does so
        // for a screen reader, so both are checked.
        bool has_buddy = false;
        for (QLabel *label : editor->findChildren<QLabel *>())
            has_buddy |= label->buddy() == alias;
        QVERIFY(has_buddy);
    }

    void library_editor_pull_add_replace_delete()
    {
        Json library = Json::array();
        Json full = Json::object();
        full["alias"] = "FOL";
        full["name"] = "Фолінова кислота";
        full["units"] = "мг/кв.м.";
        full["default"] = "400";
        full["route"] = "в/в";
        full["days"] = "1";
        full["freq"] = "1р/д";
        // Volume and name are stored as one text after a plus sign. Reading the row must split it
        // into the two drop-downs: "100.0 мл" and the rest.
        full["solvent"] = " + 100.0 мл 0.9% розчину натрію хлориду";
        full["comment"] = "2 год";
        full["support_only"] = true;
        full["fixed_dose"] = true;
        full["round_step"] = "10";
        full["init_conc"] = "10";
        full["final_conc"] = "0.5";
        library.push_back(full);
        library.push_back(entry("", "Цисплатин"));
        AppFixture f(settings_with_library(library));
        QPointer<LibraryEditor> editor = open_library_editor(f);
        QVERIFY(editor);
        auto *table = child<QTreeView>(editor, "libraryTable");
        auto *name = child<QLineEdit>(editor, "nameEntry");
        // The alias "FOL" is Latin, so this drug comes before Цисплатин and has row 0 below.
        QCOMPARE(table_column(editor, LibName), QStringList({"Фолінова кислота", "Цисплатин"}));

        // Without a selection nothing is read.
        press(editor, "pullButton");
        QCOMPARE(name->text(), QString());

        // Several selected: the first in table order is read.
        select_table_rows(editor, "libraryTable", {1, 0});
        // Rows 1 and 0 are selected, named in that order; the upper one is read into the form.
        press(editor, "pullButton");
        QCOMPARE(name->text(), QStringLiteral("Фолінова кислота"));
        QCOMPARE(child<QLineEdit>(editor, "aliasEntry")->text(), QStringLiteral("FOL"));
        QCOMPARE(child<QLineEdit>(editor, "defaultEntry")->text(), QStringLiteral("400"));
        QCOMPARE(
            child<PickCombo>(editor, "solventVolumeCombo")->value(), QStringLiteral("100.0 мл"));
        QCOMPARE(child<PickCombo>(editor, "solventNameCombo")->value(),
            QStringLiteral("0.9% розчину натрію хлориду"));
        QVERIFY(child<QCheckBox>(editor, "supportCheck")->isChecked());
        QVERIFY(child<QCheckBox>(editor, "fixedCheck")->isChecked());
        QCOMPARE(child<PickCombo>(editor, "roundCombo")->value(), QStringLiteral("10"));
        QCOMPARE(child<QLineEdit>(editor, "finalConcEntry")->text(), QStringLiteral("0.5"));

        // "Додати" appends the trimmed form at the end and keeps the form.
        name->setText(QStringLiteral("  Лейковорин "));
        child<QLineEdit>(editor, "aliasEntry")->setText(QString());
        child<PickCombo>(editor, "unitsCombo")->set_value(QStringLiteral("од."));
        child<QCheckBox>(editor, "supportCheck")->setChecked(false);
        // With the volume emptied the solvent is put together from the name alone, hence the text
        // checked below has nothing between the plus sign and the name.
        child<PickCombo>(editor, "solventVolumeCombo")->set_value(QString());
        press(editor, "addButton");
        QCOMPARE(table->model()->rowCount(), 3);
        // At the end and trimmed. The row is not sorted into place while the window is open.
        QCOMPARE(cell(table, 2, LibName), QStringLiteral("Лейковорин"));
        QCOMPARE(cell(table, 2, LibUnits), QStringLiteral("од."));
        QCOMPARE(cell(table, 2, LibSolvent), QStringLiteral(" + 0.9% розчину натрію хлориду"));
        // The support flag was switched off above and the fixed flag came with the pulled row, so
        // only F is left.
        QCOMPARE(cell(table, 2, LibFlags), QStringLiteral("F"));
        QCOMPARE(cell(table, 2, LibRound), QStringLiteral("10"));
        // The form keeps its own untrimmed text, so a second similar drug can be added after a
        // small change.
        QCOMPARE(name->text(), QStringLiteral("  Лейковорин "));

        // A missing name is refused for both "Додати" and "Замінити".
        select_table_rows(editor, "libraryTable", {1});
        // Blanks alone count as a missing name. A row is selected, so the replace button has
        // something to work on and the name is its only obstacle.
        name->setText(QStringLiteral("   "));
        for (const char *button : {"addButton", "replaceButton"}) {
            // Cleared in each round, so the count of one belongs to the button just pressed.
            MessageBox::clear();
            press(editor, button);
            QCOMPARE(MessageBox::shown().size(), 1);
            QCOMPARE(last_box().kind, MessageBox::Kind::Error);
            QCOMPARE(last_box().title, QStringLiteral("Помилка"));
            QCOMPARE(last_box().text, QStringLiteral("Вкажіть назву."));
            QCOMPARE(table_column(editor, LibName),
                QStringList({"Фолінова кислота", "Цисплатин", "Лейковорин"}));
        }

        // "Замінити" without a selection: nothing, silently; with one, the
        // first selected row changes in place.
        MessageBox::clear();
        table->clearSelection();
        name->setText(QStringLiteral("Карбоплатин"));
        press(editor, "replaceButton");
        QCOMPARE(MessageBox::shown().size(), 0);
        QCOMPARE(table_column(editor, LibName),
            QStringList({"Фолінова кислота", "Цисплатин", "Лейковорин"}));
        select_table_rows(editor, "libraryTable", {2, 1});
        // The name is valid and rows 2 and 1 are selected, so the upper one, row 1, changes and
        // the last row stays.
        press(editor, "replaceButton");
        QCOMPARE(table_column(editor, LibName),
            QStringList({"Фолінова кислота", "Карбоплатин", "Лейковорин"}));
        // The unit came from the form too: the row is replaced as a whole and not only in its
        // name.
        QCOMPARE(cell(table, 1, LibUnits), QStringLiteral("од."));

        // "Видалити" removes every selected row; nothing without a selection.
        table->clearSelection();
        press(editor, "deleteButton");
        QCOMPARE(table->model()->rowCount(), 3);
        select_table_rows(editor, "libraryTable", {2, 0});
        // Rows 2 and 0 go together and the middle one stays, so the numbers must not shift between
        // the two removals.
        press(editor, "deleteButton");
        QCOMPARE(table_column(editor, LibName), QStringList({"Карбоплатин"}));
        // Deleting asks nothing, as the library is untouched until the window is saved.
        QCOMPARE(MessageBox::shown().size(), 0);

        // Nothing is stored before "Зберегти".
        QCOMPARE(library_names(f.settings.map()["drug_library"]),
            QStringList({"Фолінова кислота", "Цисплатин"}));
    }

    void library_editor_sends_a_row_to_the_drug_table()
    {
        Json library = Json::array();
        Json drug = entry("", "Оксаліплатин");
        drug["default"] = "85";
        drug["solvent"] = " + 250 мл 5% розчину глюкози";
        // An empty step, to meet the rounding switch that is turned on in the form below.
        drug["round_step"] = "";
        drug["support_only"] = false;
        library.push_back(drug);
        AppFixture f(settings_with_library(library));
        QPointer<LibraryEditor> editor = open_library_editor(f);
        QVERIFY(editor);

        // An empty name with one selected row: the row is read first.
        f.form->round_check->setChecked(true);
        select_table_rows(editor, "libraryTable", {0});
        // One press does three things: it reads the selected row into the editor's form, copies
        // that into the main form and adds the drug to the table.
        press(editor, "loadToFormButton");
        QCOMPARE(f.form->name_entry->text(), QStringLiteral("Оксаліплатин"));
        QCOMPARE(f.form->default_entry->text(), QStringLiteral("85"));
        QCOMPARE(f.form->solvent_volume_combo->value(), QStringLiteral("250 мл"));
        QCOMPARE(f.form->solvent_name_combo->value(), QStringLiteral("5% розчину глюкози"));
        // The switch was on before; the drug's empty step turns it off, so no rounding is left
        // over from an earlier drug.
        QVERIFY(!f.form->round_check->isChecked());
        QCOMPARE(f.table_rows(), 1);
        QCOMPARE(f.column(ColName), QStringList {QStringLiteral("Оксаліплатин")});
        QCOMPARE(
            f.column(ColSolvent), QStringList {QStringLiteral(" + 250 мл 5% розчину глюкози")});
        // The editor stays open, so several drugs can be sent one after another.
        QVERIFY(editor && editor->isVisible());

        // A name in the editor's form wins over the selection.
        child<QLineEdit>(editor, "nameEntry")->setText(QStringLiteral(" Інший "));
        child<PickCombo>(editor, "roundCombo")->set_value(QStringLiteral("0.1"));
        // Row 0 is still selected, but the typed name shows that the user means the form, so the
        // row is not read again.
        press(editor, "loadToFormButton");
        QCOMPARE(f.form->name_entry->text(), QStringLiteral("Інший"));
        // The other direction: a step given in the editor turns the switch on and sets the
        // drop-down.
        QVERIFY(f.form->round_check->isChecked());
        QCOMPARE(f.form->round_combo->value(), QStringLiteral("0.1"));
        QCOMPARE(f.table_rows(), 2);
    }

    void library_editor_to_form_without_name_or_selection()
    {
        AppFixture f;
        // Leftovers of another drug, which the transfer must overwrite with empty values and not
        // mix with the new ones.
        f.form->name_entry->setText(QStringLiteral("Стара назва"));
        f.form->comment_entry->setText(QStringLiteral("старий коментар"));
        f.form->support_check->setChecked(true);
        QPointer<LibraryEditor> editor = open_library_editor(f);
        QVERIFY(editor);
        MessageBox::clear();
        // The form is filled first and the adding refused afterwards, so the main form has changed
        // even though no row is added.
        press(editor, "loadToFormButton");
        // The drug form receives the editor's values, and adding reports the
        // missing name.
        QCOMPARE(f.form->name_entry->text(), QString());
        QCOMPARE(f.form->comment_entry->text(), QString());
        QVERIFY(!f.form->support_check->isChecked());
        // The editor's own starting values arrive in the main form, not blanks.
        QCOMPARE(f.form->units_combo->value(), QStringLiteral("мг/кв.м."));
        QCOMPARE(f.form->route_combo->value(), QStringLiteral("в/в"));
        QCOMPARE(f.form->freq_combo->value(), QStringLiteral("1р/д"));
        QCOMPARE(f.form->drug_days_entry->text(), QString());
        QVERIFY(!f.form->round_check->isChecked());
        QCOMPARE(f.table_rows(), 0);
        // Exactly one box: the editor leaves the complaint to the main window's add command and
        // does not repeat it.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(last_box().title, QStringLiteral("Помилка"));
        QCOMPARE(last_box().text, NO_DRUG_NAME_MESSAGE);
        QVERIFY(editor && editor->isVisible());
    }

    void library_editor_save_replaces_the_library()
    {
        Json library = Json::array();
        library.push_back(entry("", "Цисплатин"));
        library.push_back(entry("", "Доцетаксел"));
        AppFixture f(settings_with_library(library));
        // The drop-down holds the drugs and nothing else, which makes its count usable as a check
        // after the save.
        QCOMPARE(f.form->lib_search->count(), 2);
        QPointer<LibraryEditor> editor = open_library_editor(f);
        QVERIFY(editor);
        child<QLineEdit>(editor, "nameEntry")->setText(QStringLiteral("Atezolizumab"));
        press(editor, "addButton"); // stays at the bottom while the window is open
        // Sorted at opening, the table has Доцетаксел, Цисплатин and then the added row, so row 1
        // is Цисплатин.
        select_table_rows(editor, "libraryTable", {1});
        press(editor, "deleteButton");
        QCOMPARE(table_column(editor, LibName), QStringList({"Доцетаксел", "Atezolizumab"}));
        MessageBox::clear();
        press(editor, "saveButton");
        QTRY_VERIFY(editor.isNull());
        // Nobody else changed the library since the window opened, so the save needs no
        // confirmation.
        QCOMPARE(questions_asked(), 0);

        const Json stored = settings_file()["drug_library"];
        // Stored in the order of the window, with the added drug last; only a new opening sorts
        // it.
        QCOMPARE(library_names(stored), QStringList({"Доцетаксел", "Atezolizumab"}));
        QStringList keys;
        // The members and their order are fixed for an entry made in the editor. The empty maximum
        // dose and infusion time are left out.
        for (const auto &[key, value] : stored[1].items())
            keys.append(QString::fromStdString(key));
        QCOMPARE(keys,
            QStringList({"alias", "name", "units", "default", "route", "days", "freq", "solvent",
                "comment", "support_only", "fixed_dose", "round_step", "init_conc", "final_conc"}));
        QVERIFY(stored[1]["support_only"].is_boolean());
        // The search drop-down follows, sorted.
        QCOMPARE(f.form->lib_search->count(), 2);
        // The drop-down sorts for itself, so it may differ from the order in the file.
        QCOMPARE(f.form->lib_search->itemText(0), QStringLiteral("Atezolizumab"));
        QCOMPARE(f.form->lib_search->itemText(1), QStringLiteral("Доцетаксел"));

        // The next opening sorts the added row into place.
        QPointer<LibraryEditor> again = open_library_editor(f);
        QVERIFY(again);
        QCOMPARE(table_column(again, LibName), QStringList({"Atezolizumab", "Доцетаксел"}));
    }

    void closing_the_library_editor_discards()
    {
        Json library = Json::array();
        library.push_back(entry("", "Цисплатин"));
        AppFixture f(settings_with_library(library));
        const QByteArray file_before = settings_file_bytes();
        QPointer<LibraryEditor> editor = open_library_editor(f);
        QVERIFY(editor);
        select_table_rows(editor, "libraryTable", {0});
        // The table is empty now, yet the file and the search drop-down must still have the drug
        // after the close.
        press(editor, "deleteButton");
        editor->close();
        QTRY_VERIFY(editor.isNull());
        QCOMPARE(settings_file_bytes(), file_before);
        QCOMPARE(f.form->lib_search->count(), 1);
    }

    // A library changed while an editor is open is never overwritten silently.
    void library_saved_from_the_form_meanwhile_is_asked_about()
    {
        Json library = Json::array();
        library.push_back(entry("", "Цисплатин"));
        AppFixture f(settings_with_library(library));
        QPointer<LibraryEditor> editor = open_library_editor(f);
        QVERIFY(editor);
        child<QLineEdit>(editor, "nameEntry")->setText(QStringLiteral("Доцетаксел"));
        // From here the window holds Цисплатин and Доцетаксел, while the library is about to gain
        // another drug behind its back.
        press(editor, "addButton");

        f.form->name_entry->setText(QStringLiteral("Етопозид"));
        // The form writes to the library at once, so the copy in the open editor is out of date.
        QTest::mouseClick(f.form->save_to_library_button, Qt::LeftButton);
        QCOMPARE(
            library_names(settings_file()["drug_library"]), QStringList({"Цисплатин", "Етопозид"}));

        // "Ні": the library keeps the form's drug, the window and its table stay.
        MessageBox::clear();
        // The answer must be waiting before the save, because the question is asked inside the
        // click.
        MessageBox::push_answer(false);
        press(editor, "saveButton");
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(last_box().kind, MessageBox::Kind::Question);
        QCOMPARE(last_box().title, QStringLiteral("Підтвердження"));
        QCOMPARE(last_box().text,
            QStringLiteral("Бібліотеку препаратів змінено після відкриття цього вікна "
                           "(збереження з форми або з іншого вікна).\nЗамінити її "
                           "вмістом цього вікна?"));
        // Lets the event loop run once, so a close or deletion that was merely deferred would show
        // in the next check.
        QTest::qWait(0);
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(table_column(editor, LibName), QStringList({"Цисплатин", "Доцетаксел"}));
        QCOMPARE(
            library_names(settings_file()["drug_library"]), QStringList({"Цисплатин", "Етопозид"}));
        // The settings in force are looked at too, since a refused save must leave neither place
        // changed.
        QCOMPARE(library_names(f.settings.map()["drug_library"]),
            QStringList({"Цисплатин", "Етопозид"}));

        // "Так": the window's content replaces the library.
        MessageBox::clear();
        MessageBox::push_answer(true);
        press(editor, "saveButton");
        QCOMPARE(questions_asked(), 1);
        QTRY_VERIFY(editor.isNull());
        // The window's content replaces the library without merging: Етопозид, saved from the
        // form, is gone, as the question announced.
        QCOMPARE(library_names(settings_file()["drug_library"]),
            QStringList({"Цисплатин", "Доцетаксел"}));
        QCOMPARE(f.form->lib_search->count(), 2);
    }

    void second_library_editor_to_save_is_asked()
    {
        Json library = Json::array();
        library.push_back(entry("", "Цисплатин"));
        AppFixture f(settings_with_library(library));
        QPointer<LibraryEditor> first = open_library_editor(f);
        QPointer<LibraryEditor> second = open_library_editor(f);
        QVERIFY(first && second && first != second);
        // Each window gets a drug the other lacks, so the stored list tells whose save took
        // effect.
        child<QLineEdit>(first, "nameEntry")->setText(QStringLiteral("A-drug"));
        press(first, "addButton");
        child<QLineEdit>(second, "nameEntry")->setText(QStringLiteral("B-drug"));
        press(second, "addButton");

        MessageBox::clear();
        // The first save finds the library as it was at opening and is not asked about; it is this
        // save that makes the second window out of date.
        press(first, "saveButton");
        QCOMPARE(questions_asked(), 0);
        QTRY_VERIFY(first.isNull());
        QCOMPARE(
            library_names(f.settings.map()["drug_library"]), QStringList({"Цисплатин", "A-drug"}));

        MessageBox::push_answer(false);
        press(second, "saveButton");
        QCOMPARE(questions_asked(), 1);
        // Declining leaves the second window and its unsaved drug in place, so the user can still
        // decide otherwise.
        QVERIFY(second);
        QCOMPARE(
            library_names(f.settings.map()["drug_library"]), QStringList({"Цисплатин", "A-drug"}));
    }

    // --------------------------------------------------------- scale dialog

    void scale_preselection_data()
    {
        // stored is the JSON text put after "ui_scale" in the settings file; empty means that no
        // file is written.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("preselected");
        QTest::newRow("default") << QByteArray() << "1.0";
        QTest::newRow("1.0") << QByteArray("1.0") << "1.0";
        QTest::newRow("1.33") << QByteArray("1.33") << "1.33";
        // Falls to 1.25 although 1.33 is nearer to 1.3, so the dialog does not look for the
        // closest factor.
        QTest::newRow("1.3") << QByteArray("1.3") << "1.25";
        // The integer is not taken for the offered "2.0" and falls to 1.25 as well, while 2.0 in
        // the next row is found.
        QTest::newRow("integer 2") << QByteArray("2") << "1.25";
        QTest::newRow("2.0") << QByteArray("2.0") << "2.0";
        // A factor in quotes is a text and not a number, so it counts as no setting and gives 1.0,
        // not 1.5.
        QTest::newRow("text") << QByteArray("\"1.5\"") << "1.0";
    }

    void scale_preselection()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, preselected);
        AppFixture f(
            stored.isEmpty() ? QByteArray() : QByteArray("{\"ui_scale\": ") + stored + "}");
        // Filled inside the dialog and compared after it closed, so the test also fails when the
        // dialog never came.
        QString shown;
        AppFixture::when_modal([&](QWidget *dialog) {
            shown = child<PickCombo>(dialog, "scaleCombo")->value();
            QCOMPARE(child<PickCombo>(dialog, "scaleCombo")->choices(),
                QStringList({"1.0", "1.1", "1.25", "1.33", "1.5", "1.75", "2.0"}));
        });
        // Returns only when the dialog is closed. The action above leaves it open, and when_modal
        // then cancels it.
        f.app->action(QStringLiteral("uiScaleAction"))->trigger();
        QCOMPARE(shown, preselected);
    }

    void scale_ok_stores_a_number()
    {
        AppFixture f;
        // Measured before the change, so the test compares ratios and does not depend on the
        // system's font size.
        const qreal font_before = f.form->title_entry->font().pointSizeF();
        QCOMPARE(f.form->name_entry->font().pointSizeF(), font_before);
        // A failed check inside the lambda leaves only the lambda. This flag shows the outer test
        // that the action ran to its end.
        bool checked = false;
        AppFixture::when_modal([&](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Масштаб інтерфейсу"));
            QCOMPARE(dialog->parentWidget(), f.app.get());
            QCOMPARE(dialog->size(), QSize(320, 140));
            QCOMPARE(dialog->minimumSize(), dialog->maximumSize()); // not resizable
            auto *combo = child<PickCombo>(dialog, "scaleCombo");
            combo->setCurrentIndex(combo->findText(QStringLiteral("1.75")));
            press(dialog, "okButton");
            QVERIFY(!dialog->isVisible());
            checked = true;
        });
        f.app->change_ui_scale();
        QVERIFY(checked);
        // Looks at the raw text: the factor must be written as a number without quotes, or the
        // next start would read it as a text.
        QVERIFY(settings_file_bytes().contains("\"ui_scale\": 1.75"));
        QVERIFY(settings_file()["ui_scale"].is_number_float());
        QCOMPARE(ui_scale(f.settings.map()), 1.75);
        QCOMPARE(current_ui_scale(), 1.75);
        // The running window's text grows at once, inside styled panels too.
        QTRY_COMPARE(f.form->title_entry->font().pointSizeF(), font_before * 1.75);
        QTRY_COMPARE(f.form->name_entry->font().pointSizeF(), font_before * 1.75);
        QCOMPARE(MessageBox::shown().size(), 0);
    }

    void scale_cancel_and_refused_factor_store_nothing_data()
    {
        // An empty error stands for the cancel case: the test derives from it whether the dialog
        // stays open and how many boxes are expected.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("error");
        QTest::newRow("cancel") << "1.75" << QByteArray("cancelButton") << QString();
        QTest::newRow("not a number") << "великий" << QByteArray("okButton")
                                      << "Не вдалося застосувати масштаб:\n«великий» не є числом";
        // A proper number, but above the upper limit of 4, so it passes the first check and is
        // refused by the range.
        QTest::newRow("refused") << "9.0" << QByteArray("okButton")
                                 << "Не вдалося застосувати масштаб:\nмасштаб 9.0 не "
                                    "підтримується (дозволено від 0.5 до 4)";
    }

    void scale_cancel_and_refused_factor_store_nothing()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, button);
        QFETCH(QString, error);
        AppFixture f;
        const QByteArray file_before = settings_file_bytes();
        bool stayed_open = false;
        AppFixture::when_modal([&](QWidget *dialog) {
            // The value is set directly, which allows texts the drop-down does not offer.
            child<PickCombo>(dialog, "scaleCombo")->set_value(value);
            press(dialog, button.constData());
            // Noted at once, because when_modal cancels a dialog that is still open after the
            // action.
            stayed_open = dialog->isVisible();
        });
        f.app->change_ui_scale();
        // A refused factor keeps the dialog open for another try; cancelling closes it.
        QCOMPARE(stayed_open, !error.isEmpty());
        QCOMPARE(settings_file_bytes(), file_before);
        QCOMPARE(ui_scale(f.settings.map()), 1.0);
        // Besides the settings, the scale in use must be unchanged: a refused factor must not be
        // applied halfway.
        QCOMPARE(current_ui_scale(), 1.0);
        if (error.isEmpty()) {
            QCOMPARE(MessageBox::shown().size(), 0);
        } else {
            QCOMPARE(MessageBox::shown().size(), 1);
            QCOMPARE(last_box().kind, MessageBox::Kind::Error);
            QCOMPARE(last_box().title, QStringLiteral("Помилка"));
            QCOMPARE(last_box().text, error);
        }
    }

    // ---------------------------------------------------------------- About

    void about_shows_title_credit_and_links()
    {
        AppFixture f;
        for (int i = 0; i < ABOUT_BUTTON_COUNT; ++i) {
            // As when no icon files are present.
            AboutButtonLook look = f.app->about_button(AboutButton(i));
            look.icon.reset();
            f.app->set_about_button(AboutButton(i), look);
        }
        // Without a failure text each address counts as opened, and no browser is started.
        UrlRecorder recorder;
        bool checked = false;
        AppFixture::when_modal([&](QWidget *dialog) {
            // The program's title, without the draft's name the window shows.
            QCOMPARE(dialog->windowTitle(),
                QStringLiteral("Kavenor v1.6  (by " KAVENOR_AUTHOR_CREDIT ") — Про програму"));
            QCOMPARE(dialog->parentWidget(), f.app.get());
            QCOMPARE(dialog->size(), QSize(520, 320));
            QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
            QCOMPARE(child<QLabel>(dialog, "aboutHeader")->text(),
                QStringLiteral(
                    "Kavenor v1.6  (by " KAVENOR_AUTHOR_CREDIT ")\n" KAVENOR_AUTHOR_CREDIT));
            QVERIFY(child<QLabel>(dialog, "aboutHeader")->font().bold());
            const QStringList labels {"Сторінка автора у Instagram →",
                "Сторінка автора у Facebook →", "Підтримати автора →",
                "Технічна підтримка у Telegram →"};
            // The link captions are looked for by their text among all the labels of the dialog.
            QStringList shown_labels;
            for (QLabel *label : dialog->findChildren<QLabel *>())
                shown_labels.append(label->text());
            for (const QString &label : labels)
                QVERIFY2(shown_labels.contains(label), qPrintable(label));

            // In the order of the addresses expected at the end, as each button is clicked in
            // turn.
            const char *buttons[] = {"instagramButton", "facebookButton", "supportButton",
                "telegramButton", "websiteButton"};
            const QStringList button_texts {
                "Instagram", "Facebook", "BuyMeACoffee", "Telegram", "Web-site"};
            for (int i = 0; i < 5; ++i) {
                auto *button = child<QPushButton>(dialog, buttons[i]);
                QVERIFY(button);
                QCOMPARE(button->text(), button_texts[i]);
                QVERIFY(button->icon().isNull());
                QTest::mouseClick(button, Qt::LeftButton);
            }
            // Five links were opened and the dialog is still there; only its own button closes it.
            QVERIFY(dialog->isVisible());
            press(dialog, "closeButton");
            QVERIFY(!dialog->isVisible());
            checked = true;
        });
        f.app->action(QStringLiteral("aboutAction"))->trigger();
        QVERIFY(checked);
        QCOMPARE(recorder.urls,
            QStringList({KAVENOR_URL_INSTAGRAM, KAVENOR_URL_FACEBOOK, KAVENOR_URL_SUPPORT,
                KAVENOR_URL_TELEGRAM, KAVENOR_URL_WEBSITE}));
        QCOMPARE(MessageBox::shown().size(), 0);
    }

    void about_buttons_show_loaded_icons()
    {
        // Must come before the fixture, whose window loads the pictures while it is built.
        IconFolder icons;
        AppFixture f;
        // Tells a failed loading from a failed display: the window must have the icons before the
        // dialog can show them.
        QVERIFY(f.app->about_button(AboutButton::Instagram).icon
            && f.app->about_button(AboutButton::Website).icon);
        bool checked = false;
        AppFixture::when_modal([&](QWidget *dialog) {
            for (const char *name : {"instagramButton", "facebookButton", "supportButton",
                     "telegramButton", "websiteButton"}) {
                auto *button = child<QPushButton>(dialog, name);
                QVERIFY(button);
                QVERIFY2(!button->icon().isNull(), name);
                // The icon stands beside the text and does not replace it, so the button stays
                // readable.
                QVERIFY(!button->text().isEmpty());
            }
            checked = true;
        });
        f.app->show_about();
        QVERIFY(checked);
    }

    void a_refused_link_is_reported_and_about_stays_open()
    {
        AppFixture f;
        // With this text the opener refuses each address, as on a system without a browser.
        UrlRecorder recorder(QStringLiteral("немає браузера"));
        bool stayed_open = false;
        AppFixture::when_modal([&](QWidget *dialog) {
            press(dialog, "telegramButton");
            // Read before when_modal cancels the dialog; afterwards it would be closed in any
            // case.
            stayed_open = dialog->isVisible();
        });
        f.app->show_about();
        QVERIFY(stayed_open);
        // The address was asked for once: a refusal is reported and not tried again.
        QCOMPARE(recorder.urls, QStringList {KAVENOR_URL_TELEGRAM});
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(last_box().kind, MessageBox::Kind::Error);
        QCOMPARE(last_box().title, QStringLiteral("Помилка"));
        // The reason given by the opener follows the general sentence on a line of its own.
        QCOMPARE(last_box().text, QStringLiteral("Не вдалося відкрити посилання:\nнемає браузера"));
    }
};

// Makes the application object the widgets need and runs the private slots in the order they are
// declared. The moc file is included after it because the Q_OBJECT class lives in this source file
// and not in a header.
QTEST_MAIN(TestEditors)
#include "test_editors.moc"
