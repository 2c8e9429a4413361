/*
 * Edits the drug library as a table above a drug form. The table's model is filled from a copy of
 * the library taken at opening, and the slots move data between the model and the form: a selected
 * row is read into the form, and the form's value is appended or put in place of a row. Saving
 * compares the current library with that copy, then builds a new library from all the model's
 * rows. load_to_form leaves the library alone and only emits a signal carrying the form.
 */
#include "app/editors/library_editor.h"

#include "app/widgets/drug_form_widget.h"
#include "app/widgets/form_builders.h"
#include "app/widgets/message_box.h"
#include "app/widgets/window_placement.h"
#include "draft/library_table_model.h"
#include "draft/pick_lists.h"
#include "settings/settings.h"
#include "text/unicode_text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace kavenor {

namespace {

// Widths of the table's columns, in the order of LibraryColumn.
constexpr int COLUMN_WIDTHS[LibraryColumnCount]
    = {140, 160, 90, 70, 100, 110, 80, 220, 180, 70, 70, 70, 70, 80, 80};

const QString ERROR_TITLE = QStringLiteral("Помилка");

} // namespace

LibraryEditor::LibraryEditor(Settings &settings)
    : QWidget(nullptr)
    , settings_(settings)
    , library_at_opening_(settings.drug_library())
{
    setObjectName(QStringLiteral("libraryEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Бібліотека препаратів"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // The table is filled from library_at_opening_ and not from the settings again, so the rows
    // shown and the comparison made on saving start from the same library.
    build_table();
    layout->addWidget(table_, 1);
    form_ = new DrugFormWidget(DrugFormWidget::Look::LibraryEditor, this);
    form_->set_units_choices(settings_.list(SettingsKey::Units));
    form_->set_route_choices(settings_.list(SettingsKey::Routes));
    form_->set_freq_choices(settings_.list(SettingsKey::Freqs));
    // The main form's solvent choices: derived from the same settings.
    form_->set_solvent_choices(derive_solvent_lists(
        settings_.list(SettingsKey::SolventNames), settings_.list(SettingsKey::SolventVolumes)));
    // The form starts with the first unit, route and frequency of the settings' lists, and with
    // the days empty whatever default DrugForm gives them.
    DrugForm start;
    start.drug_units = settings_.list_first(SettingsKey::Units);
    start.drug_route = settings_.list_first(SettingsKey::Routes);
    start.drug_freq = settings_.list_first(SettingsKey::Freqs);
    start.drug_days.clear();
    form_->set_value(start);
    layout->addWidget(form_);
    layout->addWidget(build_buttons());

    // The columns add up to 1590 px. With a 1 px frame, a 17 px scroll bar and 16 px of side
    // margins the window asks for 1625.
    int table_width = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
    for (const int width : COLUMN_WIDTHS)
        table_width += width;
    size_tool_window(this, table_width + 16);
}

void LibraryEditor::build_table()
{
    model_ = new LibraryTableModel(library_at_opening_.editor_rows(), this);
    table_ = new QTreeView(this);
    table_->setObjectName(QStringLiteral("libraryTable"));
    table_->setAccessibleName(QStringLiteral("Бібліотека препаратів"));
    table_->setModel(model_);
    // The model has to be set by now: a tree view has no columns to size until it has one.
    setup_table(table_, QList<int>(std::begin(COLUMN_WIDTHS), std::end(COLUMN_WIDTHS)), 12);
}

QWidget *LibraryEditor::build_buttons()
{
    auto *bar = new QWidget(this);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addStretch(1);
    // The buttons are described as data, with the slot as a member pointer, and one loop creates
    // and connects them. Their order here is their order from left to right.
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

std::vector<DrugRow> LibraryEditor::rows() const
{
    return model_->drugs();
}

int LibraryEditor::first_selected() const
{
    // The selection model gives the rows in no promised order, so the smallest number is searched
    // for: 7, 3, 5 gives 3.
    int first = -1;
    for (const QModelIndex &index : table_->selectionModel()->selectedRows())
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

bool LibraryEditor::refuse_without_name()
{
    // True means the message has been shown and the caller must stop. A name of white space alone
    // counts as missing.
    if (!strip_ws(form_->drug_name()).isEmpty())
        return false;
    MessageBox::error(this, ERROR_TITLE, QStringLiteral("Вкажіть назву."));
    return true;
}

void LibraryEditor::pull_from_selection()
{
    // With nothing selected, drug() is asked for row -1; a null answer leaves the form as it is.
    if (const DrugRow *drug = model_->drug(first_selected()))
        form_->set_value(drug_form_of(*drug));
}

void LibraryEditor::add_row()
{
    if (refuse_without_name())
        return;
    // The form keeps its value, so a similar drug can be added by changing a few fields.
    model_->append(drug_from_form(form_->value()));
}

void LibraryEditor::replace_row()
{
    const int row = first_selected();
    // The selection is tested first, so pressing the button with no row selected does not complain
    // about the name.
    if (row < 0 || refuse_without_name())
        return;
    model_->replace(row, drug_from_form(form_->value()));
}

void LibraryEditor::delete_row()
{
    // The row numbers are collected first and removed in one call. Removing them one by one here
    // would shift the rest: once row 2 is gone, row 5 is row 4.
    QList<int> rows;
    for (const QModelIndex &index : table_->selectionModel()->selectedRows())
        rows.append(index.row());
    model_->remove(rows);
}

void LibraryEditor::load_to_form()
{
    // A form that already has a name goes out as typed; only a nameless one is first filled from
    // the selected row. The signal follows in both cases, so its receiver has to cope with an
    // empty name.
    if (strip_ws(form_->drug_name()).isEmpty())
        pull_from_selection();
    emit add_to_table_requested(trimmed_form(form_->value()));
}

void LibraryEditor::save_and_close()
{
    // Entries stored since the window opened would be lost without a word.
    if (settings_.drug_library() != library_at_opening_
        && !MessageBox::question(this, QStringLiteral("Підтвердження"), LIBRARY_CHANGED_QUESTION))
        return;
    // Reached when the library is unchanged since opening or the user agreed to replace it.
    // Refusing keeps the window open with its edits.
    settings_.set_drug_library(DrugLibrary::of_drugs(rows()));
    close();
}

} // namespace kavenor
