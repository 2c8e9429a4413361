/*
 * Edits one plain list of strings from the settings, chosen by the key given to the constructor.
 * The list box is filled once and then holds the working state; the slots find their target
 * through selected_row() and change only the box. The arrow buttons move an item by swapping texts
 * with its neighbour. save_close collects the texts in their displayed order and stores them under
 * the same key.
 */
#include "app/editors/list_editor.h"

#include "app/widgets/form_builders.h"
#include "app/widgets/window_placement.h"
#include "settings/settings.h"
#include "text/unicode_text.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavenor {

ListEditor::ListEditor(Settings &settings, SettingsKey key, const QString &title)
    : QWidget(nullptr)
    , settings_(settings)
    , key_(key)
{
    setObjectName(QStringLiteral("listEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);

    auto *frame = new QHBoxLayout(this);
    frame->setContentsMargins(8, 8, 8, 8);
    frame->setSpacing(0);

    list_box_ = new QListWidget(this);
    list_box_->setObjectName(QStringLiteral("listBox"));
    list_box_->setAccessibleName(title);
    // selected_row() relies on this mode: it takes the first selected item as the only one.
    list_box_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_box_->setUniformItemSizes(true);
    // Room for 14 lines of text: with a 16 px font and a 1 px frame, 224 + 2 + 4 = 230 px.
    list_box_->setMinimumHeight(
        list_box_->fontMetrics().height() * 14 + 2 * list_box_->frameWidth() + 4);
    list_box_->addItems(settings_.list(key));
    frame->addWidget(list_box_, 1);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(0);
    entry_ = make_sized_entry(40, "itemEntry", this);
    entry_->setAccessibleName(QStringLiteral("Текст елемента"));
    column->addSpacing(4);
    column->addWidget(entry_);
    column->addSpacing(4);

    struct ButtonInfo
    {
        const char16_t *text;
        const char *name;
        void (ListEditor::*slot)();
    };
    // The member pointers let one loop create and connect the buttons, from top to bottom in this
    // order. The save button is made apart because it has wider spacing.
    static const ButtonInfo buttons[] = {
        {u"Додати", "addButton", &ListEditor::add},
        {u"Замінити", "replaceButton", &ListEditor::replace},
        {u"Видалити", "removeButton", &ListEditor::remove},
        {u"▲", "upButton", &ListEditor::up},
        {u"▼", "downButton", &ListEditor::down},
    };
    for (const ButtonInfo &info : buttons) {
        QPushButton *button = make_plain_button(QString::fromUtf16(info.text), info.name, this);
        connect(button, &QPushButton::clicked, this, info.slot);
        column->addSpacing(2);
        column->addWidget(button);
        column->addSpacing(2);
    }
    QPushButton *save = make_plain_button(QStringLiteral("Зберегти"), "saveButton", this);
    connect(save, &QPushButton::clicked, this, &ListEditor::save_close);
    column->addSpacing(8);
    column->addWidget(save);
    column->addSpacing(8);
    column->addStretch(1);
    frame->addLayout(column);

    // 0 sets no minimum width, so the content alone decides.
    size_tool_window(this, 0);
}

QStringList ListEditor::items() const
{
    QStringList result;
    result.reserve(list_box_->count());
    for (int row = 0; row < list_box_->count(); ++row)
        result.append(list_box_->item(row)->text());
    return result;
}

int ListEditor::selected_row() const
{
    // Asks for the selection and not for the current row, because an item can stay current after
    // clearSelection(). The slots would then act on a row that no longer looks chosen.
    const QList<QListWidgetItem *> selected = list_box_->selectedItems();
    return selected.isEmpty() ? -1 : list_box_->row(selected.constFirst());
}

void ListEditor::add()
{
    const QString text = strip_ws(entry_->text());
    // A blank entry adds nothing. Equal items are not looked for, so the same text can stand in
    // the list twice.
    if (text.isEmpty())
        return;
    list_box_->addItem(text);
    entry_->clear();
}

void ListEditor::replace()
{
    const int row = selected_row();
    if (row < 0)
        return;
    list_box_->item(row)->setText(strip_ws(entry_->text()));
    entry_->clear();
    // With the selection gone, a second press does nothing until the user picks a row again;
    // otherwise it would write the entry just cleared over the new text.
    list_box_->clearSelection();
}

void ListEditor::remove()
{
    const int row = selected_row();
    if (row < 0)
        return;
    // takeItem() only detaches the item and passes its ownership to the caller, so it must be
    // deleted here.
    delete list_box_->takeItem(row);
    // Removing the selected item must not quietly select its neighbour: a
    // second press would delete an item the user never chose.
    list_box_->clearSelection();
}

// Both rows must exist, which up() and down() check before calling. The items stay in place and
// only their texts change over; the selection then follows the moved text, so repeated presses
// carry the same item on. In A, B, C with C selected, up() calls this with 2 and 1 and leaves A,
// C, B with row 1 selected.
void ListEditor::swap_with(int row, int other)
{
    const QString moving = list_box_->item(row)->text();
    list_box_->item(row)->setText(list_box_->item(other)->text());
    list_box_->item(other)->setText(moving);
    list_box_->clearSelection();
    list_box_->setCurrentRow(other, QItemSelectionModel::ClearAndSelect);
}

void ListEditor::up()
{
    const int row = selected_row();
    // Covers both no selection (-1) and the top row, which has nothing above it.
    if (row <= 0)
        return;
    swap_with(row, row - 1);
}

void ListEditor::down()
{
    const int row = selected_row();
    // In a list of 5 the last row is 4, and 4 >= 4 stops it there. An empty list has no selection
    // and stops at the first test.
    if (row < 0 || row >= list_box_->count() - 1)
        return;
    swap_with(row, row + 1);
}

void ListEditor::save_close()
{
    // Storing comes before close(), because the window is set to delete itself once closed.
    settings_.set_list(key_, items());
    close();
}

} // namespace kavenor
