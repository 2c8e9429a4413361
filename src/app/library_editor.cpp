/*
 * Shows the stored drug library as an editable table with an entry form below it. On opening, each
 * entry goes from JSON to a LibraryRow and then to a tree item; the items are then the only holder
 * of the working rows. Slots move data between the topmost selected item and the form, and
 * save_and_close turns the items back into JSON, stores them in SETTINGS and refreshes the main
 * window. load_to_form is a second way out: it passes the form's texts to the App without touching
 * the library. The App is held weakly, so the window has to work when it is gone.
 */
#include "app/library_editor.h"

#include "app/app.h"
#include "app/editor_widgets.h"
#include "app/message_box.h"
#include "app/pick_combo.h"
#include "draft/drug_form.h"
#include "settings/settings_store.h"
#include "text/text_helpers.h"
#include "text/unicode_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kavenor {

namespace {

// Headings are UTF-16 literals so that the array below can be constexpr; build_table turns them
// into QStrings.
struct LibraryColumnInfo
{
    const char16_t *heading;
    int width;
};
// Entry i describes LibraryColumn i, so the order must follow that enum. A forgotten entry would
// still compile, leaving a null heading and a zero width at the end. The widths add up to 1430.
constexpr LibraryColumnInfo LIBRARY_COLUMNS[LibraryColumnCount] = {
    {u"Псевдонім", 140},
    {u"Назва (tarvo)", 160},
    {u"Одиниці", 90},
    {u"Default", 70},
    {u"ШВ", 100},
    {u"Дні", 110},
    {u"Кратність", 80},
    {u"Розчинник", 220},
    {u"Коментар", 180},
    {u"Flags", 70},
    {u"Округл.", 70},
    {u"C вих.", 70},
    {u"C кінц.", 70},
};

const QString ERROR_TITLE = QStringLiteral("Помилка");

// The library exactly as stored, or null when the member is missing.
Json stored_library()
{
    // A missing member and a stored null both come back as null, so save_and_close sees no
    // difference between them.
    if (SETTINGS.is_object()) {
        const auto it = SETTINGS.find("drug_library");
        if (it != SETTINGS.end())
            return *it;
    }
    return Json();
}

// Overwrites all the texts of the item; the column number doubles as the index into the row, which
// ties the table layout to LibraryColumn.
void set_item_row(QTreeWidgetItem *item, const LibraryRow &row)
{
    for (int column = 0; column < LibraryColumnCount; ++column)
        item->setText(column, row[column]);
}

// The inverse of set_item_row. The cell texts are the only data read, so whatever has no column
// cannot survive a trip through the table.
LibraryRow item_row(const QTreeWidgetItem *item)
{
    LibraryRow row;
    for (int column = 0; column < LibraryColumnCount; ++column)
        row[column] = item->text(column);
    return row;
}

} // namespace

// The snapshot is taken in the initialiser list, before the rows are read, and is later compared
// with the library in save_and_close. The null parent makes this a separate top-level window.
LibraryEditor::LibraryEditor(App *app)
    : QWidget(nullptr)
    , app_(app)
    , library_at_opening_(stored_library())
{
    setObjectName(QStringLiteral("libraryEditor"));
    // Closing destroys the window, so a plain pointer to it dangles after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Бібліотека препаратів"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    build_table();
    layout->addWidget(table_, 1);
    layout->addWidget(build_form());
    layout->addWidget(build_buttons());

    // The rows are sorted only in this local copy, but saving writes them in table order. Saving
    // without an edit can therefore still hand on the library in a different order.
    std::vector<LibraryRow> rows;
    for (const Json &entry : drug_library(SETTINGS))
        rows.push_back(library_row(entry));
    sort_library_rows(rows);
    for (const LibraryRow &row : rows) {
        auto *item = new QTreeWidgetItem;
        set_item_row(item, row);
        table_->addTopLevelItem(item);
    }

    // Room for the columns side by side: their widths plus both frame edges and the scroll bar.
    // The bar's size hint is used because the bar has not been laid out yet; the 16 added below
    // matches the layout's left and right margins of 8 each.
    int table_width = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
    for (const LibraryColumnInfo &column : LIBRARY_COLUMNS)
        table_width += column.width;
    size_tool_window(this, table_width + 16);
}

// Has to run before the constructor adds items, since it creates table_.
void LibraryEditor::build_table()
{
    table_ = new QTreeWidget(this);
    table_->setObjectName(QStringLiteral("libraryTable"));
    table_->setAccessibleName(QStringLiteral("Бібліотека препаратів"));
    QList<TableColumn> columns;
    for (const LibraryColumnInfo &column : LIBRARY_COLUMNS)
        columns.append({QString::fromUtf16(column.heading), column.width});
    setup_table(table_, columns, 12);
}

// Creates the input widgets that the slots read and write. The units, route and frequency pickers
// start on the first entry of their settings list, the solvent pickers start blank.
QWidget *LibraryEditor::build_form()
{
    auto *form = new QWidget(this);
    auto *rows = new QVBoxLayout(form);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(4);
    QHBoxLayout *row = nullptr;
    // Starting a row first closes the previous one with a stretch, which keeps its fields packed
    // to the left. The last row has no successor, so it gets its stretch at the end of the
    // function.
    auto new_row = [&] {
        if (row)
            row->addStretch(1);
        row = new QHBoxLayout;
        row->setSpacing(4);
        rows->addLayout(row);
    };
    // Adds to whichever row is current; new_row must have run first, because row starts as null.
    auto field = [&](const QString &label, QWidget *input) {
        row->addWidget(make_buddy_label(label, input, form));
        row->addWidget(input);
        row->addSpacing(6);
    };

    new_row();
    name_entry_ = make_sized_entry(24, "nameEntry", form);
    field(QStringLiteral("Назва:"), name_entry_);
    units_combo_ = make_sized_pick(12, "unitsCombo", form);
    units_combo_->set_choices(settings_list(SETTINGS, "units"));
    units_combo_->set_value(settings_list_first(SETTINGS, "units"));
    field(QStringLiteral("Одиниці:"), units_combo_);
    default_entry_ = make_sized_entry(10, "defaultEntry", form);
    field(QStringLiteral("Default:"), default_entry_);

    new_row();
    alias_entry_ = make_sized_entry(40, "aliasEntry", form);
    field(QStringLiteral("Псевдонім (для бібліотеки):"), alias_entry_);

    new_row();
    route_combo_ = make_sized_pick(14, "routeCombo", form);
    route_combo_->set_choices(settings_list(SETTINGS, "routes"));
    route_combo_->set_value(settings_list_first(SETTINGS, "routes"));
    field(QStringLiteral("ШВ:"), route_combo_);
    days_entry_ = make_sized_entry(14, "daysEntry", form);
    field(QStringLiteral("Дні:"), days_entry_);
    freq_combo_ = make_sized_pick(10, "freqCombo", form);
    freq_combo_->set_choices(settings_list(SETTINGS, "freqs"));
    freq_combo_->set_value(settings_list_first(SETTINGS, "freqs"));
    field(QStringLiteral("Кратність:"), freq_combo_);

    new_row();
    solvent_name_combo_ = make_sized_pick(24, "solventNameCombo", form);
    solvent_volume_combo_ = make_sized_pick(10, "solventVolumeCombo", form);
    // Solvent choices come from the App, not from SETTINGS; without an App these two pickers get
    // no choices.
    if (app_) {
        solvent_name_combo_->set_choices(app_->solvent_name_values);
        solvent_volume_combo_->set_choices(app_->solvent_volume_values);
    }
    solvent_name_combo_->set_value(QString());
    solvent_volume_combo_->set_value(QString());
    field(QStringLiteral("Розчинник (назва):"), solvent_name_combo_);
    field(QStringLiteral("Об'єм:"), solvent_volume_combo_);
    comment_entry_ = make_sized_entry(50, "commentEntry", form);
    field(QStringLiteral("Коментар:"), comment_entry_);
    support_check_ = new QCheckBox(QStringLiteral("support"), form);
    support_check_->setObjectName(QStringLiteral("supportCheck"));
    row->addWidget(support_check_);
    fixed_check_ = new QCheckBox(QStringLiteral("fixed"), form);
    fixed_check_->setObjectName(QStringLiteral("fixedCheck"));
    row->addWidget(fixed_check_);

    new_row();
    round_combo_ = make_sized_pick(8, "roundCombo", form);
    // The blank choice stands for no rounding: load_to_form switches rounding off when the step is
    // empty.
    round_combo_->set_choices({QString(), QStringLiteral("1"), QStringLiteral("10"),
        QStringLiteral("100"), QStringLiteral("0.1"), QStringLiteral("0.01")});
    round_combo_->set_value(QString());
    field(QStringLiteral("Округлення:"), round_combo_);
    init_conc_entry_ = make_sized_entry(14, "initConcEntry", form);
    field(QStringLiteral("Вихідна концентрація:"), init_conc_entry_);
    final_conc_entry_ = make_sized_entry(14, "finalConcEntry", form);
    field(QStringLiteral("Кінцева концентрація:"), final_conc_entry_);
    row->addStretch(1);
    return form;
}

QWidget *LibraryEditor::build_buttons()
{
    auto *bar = new QWidget(this);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addStretch(1);
    // Text, object name and slot sit together, so a new button needs just one more line in the
    // array.
    struct ButtonInfo
    {
        const char16_t *text;
        const char *name;
        void (LibraryEditor::*slot)();
    };
    static const ButtonInfo buttons[] = {
        {u"Зчитати з вибраного", "pullButton", &LibraryEditor::pull_from_selection},
        {u"Додати", "addButton", &LibraryEditor::add_row},
        {u"Замінити", "replaceButton", &LibraryEditor::replace_row},
        {u"Видалити", "deleteButton", &LibraryEditor::delete_row},
        {u"Додати у форму", "loadToFormButton", &LibraryEditor::load_to_form},
        {u"Зберегти", "saveButton", &LibraryEditor::save_and_close},
    };
    for (const ButtonInfo &info : buttons) {
        QPushButton *button = make_plain_button(QString::fromUtf16(info.text), info.name, bar);
        connect(button, &QPushButton::clicked, this, info.slot);
        layout->addWidget(button);
    }
    return bar;
}

std::vector<LibraryRow> LibraryEditor::rows() const
{
    std::vector<LibraryRow> result;
    result.reserve(table_->topLevelItemCount());
    for (int i = 0; i < table_->topLevelItemCount(); ++i)
        result.push_back(item_row(table_->topLevelItem(i)));
    return result;
}

// Goes by table order, not by the order of clicking: with the second and fifth rows selected it
// returns the second. Null when nothing is selected.
QTreeWidgetItem *LibraryEditor::first_selected() const
{
    for (int i = 0; i < table_->topLevelItemCount(); ++i)
        if (table_->topLevelItem(i)->isSelected())
            return table_->topLevelItem(i);
    return nullptr;
}

QString LibraryEditor::build_flag() const
{
    return library_flags(support_check_->isChecked(), fixed_check_->isChecked());
}

// Texts are trimmed here, so rows written from the form differ from rows loaded from the library,
// whose texts keep their stored spaces.
LibraryRow LibraryEditor::row_from_form() const
{
    LibraryRow row;
    row[LibAlias] = strip_ws(alias_entry_->text());
    row[LibName] = strip_ws(name_entry_->text());
    row[LibUnits] = strip_ws(units_combo_->value());
    row[LibDefault] = strip_ws(default_entry_->text());
    row[LibRoute] = strip_ws(route_combo_->value());
    row[LibDays] = strip_ws(days_entry_->text());
    row[LibFreq] = strip_ws(freq_combo_->value());
    // Two inputs share one column; pull_from_selection takes them apart again with
    // split_solvent_str.
    row[LibSolvent] = build_solvent_str(
        strip_ws(solvent_volume_combo_->value()), strip_ws(solvent_name_combo_->value()));
    row[LibComment] = strip_ws(comment_entry_->text());
    row[LibFlags] = build_flag();
    row[LibRound] = strip_ws(round_combo_->value());
    row[LibCInit] = strip_ws(init_conc_entry_->text());
    row[LibCFinal] = strip_ws(final_conc_entry_->text());
    return row;
}

// Returns true when the caller must stop, after showing the error itself. A name made only of
// spaces counts as empty; no other field is checked.
bool LibraryEditor::refuse_without_name()
{
    if (!strip_ws(name_entry_->text()).isEmpty())
        return false;
    MessageBox::error(this, ERROR_TITLE, QStringLiteral("Вкажіть назву."));
    return true;
}

// Replaces the whole form, so empty cells clear their fields. Without a selection the form keeps
// what it had.
void LibraryEditor::pull_from_selection()
{
    const QTreeWidgetItem *item = first_selected();
    if (!item)
        return;
    const LibraryRow row = item_row(item);
    alias_entry_->setText(row[LibAlias]);
    name_entry_->setText(row[LibName]);
    units_combo_->set_value(row[LibUnits]);
    default_entry_->setText(row[LibDefault]);
    route_combo_->set_value(row[LibRoute]);
    days_entry_->setText(row[LibDays]);
    freq_combo_->set_value(row[LibFreq]);
    const SolventParts solvent = split_solvent_str(row[LibSolvent]);
    solvent_volume_combo_->set_value(solvent.volume);
    solvent_name_combo_->set_value(solvent.name);
    comment_entry_->setText(row[LibComment]);
    // Each letter is looked up on its own: "SF" ticks both boxes, "F" only the second, and an
    // empty text unticks both.
    support_check_->setChecked(row[LibFlags].contains(QLatin1Char('S')));
    fixed_check_->setChecked(row[LibFlags].contains(QLatin1Char('F')));
    round_combo_->set_value(row[LibRound]);
    init_conc_entry_->setText(row[LibCInit]);
    final_conc_entry_->setText(row[LibCFinal]);
}

// Appends at the end without sorting or looking for a row of the same name, so duplicates are
// possible.
void LibraryEditor::add_row()
{
    if (refuse_without_name())
        return;
    auto *item = new QTreeWidgetItem;
    set_item_row(item, row_from_form());
    table_->addTopLevelItem(item);
}

void LibraryEditor::replace_row()
{
    QTreeWidgetItem *item = first_selected();
    // The selection is tested first, so no complaint about the name appears when there is no row
    // to replace.
    if (!item || refuse_without_name())
        return;
    set_item_row(item, row_from_form());
}

// Deleting a tree item also takes it out of its tree, and selectedItems() returns a separate list,
// so the loop is not disturbed. The stored library is unchanged until save_and_close.
void LibraryEditor::delete_row()
{
    qDeleteAll(table_->selectedItems());
}

void LibraryEditor::load_to_form()
{
    // A name already typed wins over the selection; only a blank name makes the selected row fill
    // the form first.
    if (strip_ws(name_entry_->text()).isEmpty())
        pull_from_selection();
    if (!app_)
        return;
    DrugForm form;
    form.drug_alias = strip_ws(alias_entry_->text());
    form.drug_name = strip_ws(name_entry_->text());
    form.drug_units = strip_ws(units_combo_->value());
    form.drug_default = strip_ws(default_entry_->text());
    form.drug_route = strip_ws(route_combo_->value());
    form.drug_days = strip_ws(days_entry_->text());
    form.drug_freq = strip_ws(freq_combo_->value());
    form.drug_solvent_name = strip_ws(solvent_name_combo_->value());
    form.drug_solvent_volume = strip_ws(solvent_volume_combo_->value());
    form.drug_comment = strip_ws(comment_entry_->text());
    form.drug_support = support_check_->isChecked();
    form.drug_fixed = fixed_check_->isChecked();
    form.drug_init_conc = strip_ws(init_conc_entry_->text());
    form.drug_final_conc = strip_ws(final_conc_entry_->text());
    form.drug_round_step = strip_ws(round_combo_->value());
    // Derived from the step, as this window has no separate switch: "0.1" turns rounding on, an
    // empty step turns it off.
    form.drug_round_enabled = !form.drug_round_step.isEmpty();
    // add_drug takes no argument, so the form has to be set before it is called.
    app_->set_drug_form(form);
    app_->add_drug();
}

// Declining the question leaves the window open with its rows intact, and nothing has been written
// by then.
void LibraryEditor::save_and_close()
{
    // Entries stored since the window opened would be lost without a word.
    if (stored_library() != library_at_opening_
        && !MessageBox::question(this, QStringLiteral("Підтвердження"), LIBRARY_CHANGED_QUESTION))
        return;
    std::vector<Json> entries;
    for (const LibraryRow &row : rows())
        entries.push_back(library_entry(row));
    // SETTINGS is changed before it is saved, and the drop-down is refreshed after both, so that
    // it can show the new library.
    set_drug_library(SETTINGS, std::move(entries));
    save_settings(SETTINGS);
    if (app_)
        app_->refresh_library_combo();
    close();
}

} // namespace kavenor
