/*
 * Shows the examination templates in a two-column table with a pair of entries below it for a
 * title and its text. The constructor fills the table from the settings, and from then on the
 * table alone holds the working state: the add, replace and remove slots change its rows and
 * nothing else. save_close reads all the rows back through rows() and hands them to the settings
 * in one call. Closing the window in another way leaves the settings as they were.
 */
#include "app/editors/exam_list_editor.h"

#include "app/widgets/form_builders.h"
#include "app/widgets/window_placement.h"
#include "settings/settings.h"
#include "text/unicode_text.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

namespace kavenor {

namespace {

// The item has no parent yet. The caller must give it to a table, which then owns it.
QTreeWidgetItem *make_row(const QString &title, const QString &text)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, title);
    item->setText(1, text);
    return item;
}

} // namespace

ExamListEditor::ExamListEditor(Settings &settings)
    : QWidget(nullptr)
    , settings_(settings)
{
    setObjectName(QStringLiteral("examListEditor"));
    // The window deletes itself once closed, so it has to be created with new, and a pointer kept
    // to it is dangling afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Редактор 'Обстеження'"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);

    table_ = new QTreeWidget(this);
    table_->setObjectName(QStringLiteral("examTable"));
    table_->setAccessibleName(QStringLiteral("Обстеження"));
    // These two widths appear again in the window width at the end of the constructor; change both
    // places together.
    setup_table(table_, {{QStringLiteral("Назва"), 220}, {QStringLiteral("Шаблон"), 520}}, 12);
    for (const auto &[title, text] : settings_.exams())
        table_->addTopLevelItem(make_row(title, text));
    grid->addWidget(table_, 0, 0, 1, 4);
    grid->setRowStretch(0, 1);

    title_entry_ = make_sized_entry(40, "titleEntry", this);
    template_entry_ = make_sized_entry(60, "templateEntry", this);
    QLabel *title_label = make_buddy_label(QStringLiteral("Назва:"), title_entry_, this);
    QLabel *template_label = make_buddy_label(QStringLiteral("Шаблон:"), template_entry_, this);
    grid->addWidget(title_label, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(title_entry_, 1, 1);
    grid->addWidget(template_label, 1, 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(template_entry_, 1, 3);
    grid->setColumnStretch(1, 1);
    // 6 px above and below the entry row.
    grid->setRowMinimumHeight(1, title_entry_->sizeHint().height() + 12);

    QPushButton *add_button = make_plain_button(QStringLiteral("Додати"), "addButton", this);
    QPushButton *replace_button
        = make_plain_button(QStringLiteral("Замінити"), "replaceButton", this);
    QPushButton *remove_button
        = make_plain_button(QStringLiteral("Видалити"), "removeButton", this);
    grid->addWidget(add_button, 2, 1, Qt::AlignLeft);
    grid->addWidget(replace_button, 2, 2, Qt::AlignLeft);
    grid->addWidget(remove_button, 2, 3, Qt::AlignLeft);

    QPushButton *save_button = make_plain_button(QStringLiteral("Зберегти"), "saveButton", this);
    grid->addWidget(save_button, 3, 3, Qt::AlignRight);
    grid->setRowMinimumHeight(3, save_button->sizeHint().height() + 16);

    connect(add_button, &QPushButton::clicked, this, &ExamListEditor::add);
    connect(replace_button, &QPushButton::clicked, this, &ExamListEditor::replace);
    connect(remove_button, &QPushButton::clicked, this, &ExamListEditor::remove);
    connect(save_button, &QPushButton::clicked, this, &ExamListEditor::save_close);

    // Wide enough to show both columns without scrolling sideways: 740 px of columns, the scroll
    // bar, and 24 px, of which 16 are the layout's side margins. A 17 px scroll bar makes it 781.
    size_tool_window(this, 220 + 520 + table_->verticalScrollBar()->sizeHint().width() + 24);
}

std::vector<ExamTemplate> ExamListEditor::rows() const
{
    std::vector<ExamTemplate> result;
    result.reserve(table_->topLevelItemCount());
    for (int row = 0; row < table_->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = table_->topLevelItem(row);
        result.emplace_back(item->text(0), item->text(1));
    }
    return result;
}

void ExamListEditor::add()
{
    const QString title = strip_ws(title_entry_->text());
    const QString text = strip_ws(template_entry_->text());
    // Both parts are required; if one is blank, nothing is added and the entries keep what was
    // typed. Titles are not compared, so a repeated title gets a row of its own.
    if (title.isEmpty() || text.isEmpty())
        return;
    table_->addTopLevelItem(make_row(title, text));
    title_entry_->clear();
    template_entry_->clear();
}

void ExamListEditor::replace()
{
    // The table allows several selected rows, and only the topmost is replaced: with rows 2 and 5
    // selected, row 2 changes. The scan goes by row number because selectedItems() promises no
    // table order.
    QTreeWidgetItem *first = nullptr;
    for (int row = 0; row < table_->topLevelItemCount() && !first; ++row)
        if (table_->topLevelItem(row)->isSelected())
            first = table_->topLevelItem(row);
    if (!first)
        return;
    const QString title = strip_ws(title_entry_->text());
    const QString text = strip_ws(template_entry_->text());
    if (title.isEmpty() || text.isEmpty())
        return;
    first->setText(0, title);
    first->setText(1, text);
}

void ExamListEditor::remove()
{
    // Deleting a tree item also takes it out of its table. selectedItems() returns a separate
    // list, so the deletions do not disturb the loop, and an empty selection does nothing.
    qDeleteAll(table_->selectedItems());
}

void ExamListEditor::save_close()
{
    // The whole list is replaced, in table order, so a table emptied by the user stores an empty
    // list.
    settings_.set_exams(rows());
    close();
}

} // namespace kavenor
