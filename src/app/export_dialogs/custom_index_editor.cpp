/*
 * Edits a table of protocol titles and file stubs on a copy of the index rows. The constructor
 * turns each old row into a table item that remembers its position, and the buttons then change
 * only the items and the two entries below them. Nothing goes back to index_ until
 * ci_save_and_close collects the table with edited_rows and hands it to index_.save, which can
 * tell by the remembered positions which old row each edited one came from. A failed save leaves
 * the dialog open with the table as edited.
 */
#include "app/export_dialogs/custom_index_editor.h"

#include "app/widgets/form_builders.h"
#include "app/widgets/message_box.h"
#include "app/widgets/window_placement.h"
#include "text/unicode_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kavenor {

namespace {

// The column numbers follow the order of the titles given to setup_table.
enum IndexColumn : int { TitleColumn, StubColumn, IndexColumnCount };

const QString WARNING_TITLE = QStringLiteral("Увага");

// The old row an item came from is kept in the item, so that a row replaced
// in place (title and stub both changed) still follows its protocol file.
constexpr int ORIGIN_ROLE = Qt::UserRole;

} // namespace

CustomIndexEditor::CustomIndexEditor(QWidget *owner, CustomIndex index)
    : QDialog(owner)
    , index_(std::move(index))
{
    setObjectName(QStringLiteral("customIndexEditor"));
    setWindowTitle(QStringLiteral("Редактор custom_index (custom_lib)"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    table_ = new QTreeWidget(this);
    table_->setObjectName(QStringLiteral("indexTable"));
    table_->setAccessibleName(QStringLiteral("custom_index"));
    setup_table(table_,
        {{QStringLiteral("Назва протоколу"), 320},
            {QStringLiteral("Назва файлу (.tarvo, без розширення)"), 220}},
        0);
    layout->addWidget(table_, 1);

    auto *form = new QHBoxLayout;
    title_entry_ = new QLineEdit(this);
    title_entry_->setObjectName(QStringLiteral("titleEntry"));
    stub_entry_ = new QLineEdit(this);
    stub_entry_->setObjectName(QStringLiteral("stubEntry"));
    form->addWidget(make_buddy_label(QStringLiteral("Назва протоколу:"), title_entry_, this));
    form->addWidget(title_entry_, 1);
    form->addSpacing(6);
    form->addWidget(
        make_buddy_label(QStringLiteral("Файл (.tarvo, без .tarvo):"), stub_entry_, this));
    form->addWidget(stub_entry_, 1);
    layout->addLayout(form);

    // Plain buttons: Enter in an entry must not save or delete anything.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto add_button
        = [&](const QString &text, const char *name, void (CustomIndexEditor::*slot)()) {
              QPushButton *button = make_plain_button(text, name, this);
              connect(button, &QPushButton::clicked, this, slot);
              buttons->addWidget(button);
          };
    add_button(
        QStringLiteral("Зчитати з вибраного"), "pullButton", &CustomIndexEditor::ci_pull_to_form);
    add_button(QStringLiteral("Додати"), "addButton", &CustomIndexEditor::ci_add_row);
    add_button(QStringLiteral("Замінити"), "replaceButton", &CustomIndexEditor::ci_edit_row);
    add_button(QStringLiteral("Видалити"), "deleteButton", &CustomIndexEditor::ci_delete_row);
    add_button(
        QStringLiteral("Зберегти та закрити"), "saveButton", &CustomIndexEditor::ci_save_and_close);
    layout->addLayout(buttons);

    const QList<IndexRow> &rows = index_.old_rows();
    // The position in old_rows becomes the item's origin and does not move with the table: after
    // the first of three rows is deleted, the other two still carry 1 and 2.
    for (qsizetype i = 0; i < rows.size(); ++i)
        append_item(rows[i].title, rows[i].stub, i);
}

void CustomIndexEditor::run()
{
    center_on_screen(this, 650, 420);
    exec();
}

void CustomIndexEditor::keyPressEvent(QKeyEvent *event)
{
    // Escape would throw the edited table away; the dialog closes only
    // through "Зберегти та закрити" or its window frame.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CustomIndexEditor::append_item(
    const QString &title, const QString &stub, std::optional<qsizetype> origin)
{
    auto *item = new QTreeWidgetItem;
    item->setText(TitleColumn, title);
    item->setText(StubColumn, stub);
    // A new row gets no data at all rather than a special number, because 0 is already the origin
    // of the first old row. edited_rows tells the two apart by whether the QVariant is valid.
    if (origin)
        item->setData(TitleColumn, ORIGIN_ROLE, QVariant::fromValue(qlonglong(*origin)));
    table_->addTopLevelItem(item);
}

QList<EditedRow> CustomIndexEditor::edited_rows() const
{
    QList<EditedRow> rows;
    for (int i = 0; i < table_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = table_->topLevelItem(i);
        EditedRow row {item->text(TitleColumn), item->text(StubColumn), std::nullopt};
        const QVariant origin = item->data(TitleColumn, ORIGIN_ROLE);
        if (origin.isValid())
            row.origin = qsizetype(origin.toLongLong());
        rows.append(std::move(row));
    }
    return rows;
}

QTreeWidgetItem *CustomIndexEditor::first_selected() const
{
    // In table order, not in the order the rows were selected.
    for (int i = 0; i < table_->topLevelItemCount(); ++i)
        if (table_->topLevelItem(i)->isSelected())
            return table_->topLevelItem(i);
    return nullptr;
}

bool CustomIndexEditor::ci_validate_stub(const QString &stub)
{
    const Status usable = CustomIndex::check_stub(stub);
    if (!usable)
        MessageBox::warning(this, WARNING_TITLE, usable.error());
    return usable.ok();
}

// Returns the two entries trimmed, or nothing after showing the reason itself, so callers just
// return. The check gets this one pair and not the table; the rows are first looked at together in
// index_.save.
std::optional<IndexRow> CustomIndexEditor::acceptable_entries()
{
    const IndexRow entered {strip_ws(title_entry_->text()), strip_ws(stub_entry_->text())};
    if (const Status usable = CustomIndex::check_entry(entered.title, entered.stub); !usable) {
        MessageBox::warning(this, WARNING_TITLE, usable.error());
        return std::nullopt;
    }
    return entered;
}

// Copies the first selected row into the entries, where it can be changed and put back with
// ci_edit_row. With nothing selected the entries keep their text.
void CustomIndexEditor::ci_pull_to_form()
{
    const QTreeWidgetItem *item = first_selected();
    if (!item)
        return;
    title_entry_->setText(item->text(TitleColumn));
    stub_entry_->setText(item->text(StubColumn));
}

void CustomIndexEditor::ci_add_row()
{
    const std::optional<IndexRow> entered = acceptable_entries();
    if (!entered)
        return;
    append_item(entered->title, entered->stub, std::nullopt);
}

void CustomIndexEditor::ci_edit_row()
{
    QTreeWidgetItem *item = first_selected();
    if (!item) {
        MessageBox::warning(this, WARNING_TITLE, QStringLiteral("Оберіть рядок для заміни."));
        return;
    }
    const std::optional<IndexRow> entered = acceptable_entries();
    if (!entered)
        return;
    // Only the texts change, so a row that came from old row 2 is still saved with origin 2 under
    // its new title and stub. With several rows selected, the topmost is the one replaced.
    item->setText(TitleColumn, entered->title);
    item->setText(StubColumn, entered->stub);
}

// Takes the selected rows out of the table only; index_ learns of it when the remaining rows are
// saved, so closing the dialog without saving drops the deletion.
void CustomIndexEditor::ci_delete_row()
{
    if (!first_selected())
        return;
    if (!MessageBox::question(this, QStringLiteral("Підтвердження"),
            QStringLiteral("Видалити вибраний запис із custom_index?\n"
                           "Відповідний .tarvo-файл також буде видалено.")))
        return;
    // Goes from the end because taking a row moves those after it up: with rows 2 and 3 selected,
    // a forward loop would take 2, find the old 3 in its place and step past it. takeTopLevelItem
    // hands the item over to the caller, hence the delete.
    for (int i = table_->topLevelItemCount() - 1; i >= 0; --i)
        if (table_->topLevelItem(i)->isSelected())
            delete table_->takeTopLevelItem(i);
}

void CustomIndexEditor::ci_save_and_close()
{
    // On failure the method returns before accept(), so the table stays for correction and another
    // try; `blocked` only decides between a warning and an error box.
    const Result<CustomIndexSave, CustomIndexSaveFailure> result = index_.save(edited_rows());
    if (!result) {
        if (result.error().blocked)
            MessageBox::warning(this, WARNING_TITLE, result.error().message);
        else
            MessageBox::error(this, QStringLiteral("Помилка"), result.error().message);
        return;
    }
    // Warnings belong to a save that succeeded: they change the kind of box, and the dialog closes
    // either way.
    if (result->warnings.isEmpty())
        MessageBox::information(this, result->report_title(), result->report_text());
    else
        MessageBox::warning(this, result->report_title(), result->report_text());
    accept();
}

} // namespace kavenor
