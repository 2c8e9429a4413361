/*
 * Creates labels, buttons, entries and drop-downs already set up, and gives tree views the look of
 * a flat table. Widths and heights are worked out from the widget's own font, so the sized inputs
 * grow with it. The builders hand the parent to Qt, which then owns the new widget. The table
 * widget version fills in headings first and then goes through the tree view version for the rest.
 */
#include "app/widgets/form_builders.h"

#include "app/widgets/pick_combo.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace kavenor {

QLabel *make_buddy_label(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return label;
}

QPushButton *make_plain_button(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

int chars_width(const QWidget *widget, int chars)
{
    // The 8 pixels leave room for the frame: 10 characters averaging 7 pixels give 78.
    return widget->fontMetrics().averageCharWidth() * chars + 8;
}

int lines_height(const QPlainTextEdit *box, int lines)
{
    // The document margin and the frame each count twice, top and bottom: 3 lines of 16 pixels
    // with margin 4 and frame 1 give 48 + 8 + 2 = 58.
    const int margin = int(box->document()->documentMargin());
    return box->fontMetrics().lineSpacing() * lines + 2 * margin + 2 * box->frameWidth();
}

QLineEdit *make_sized_entry(int chars, const char *name, QWidget *parent)
{
    auto *entry = new QLineEdit(parent);
    entry->setObjectName(QLatin1String(name));
    entry->setMinimumWidth(chars_width(entry, chars));
    return entry;
}

PickCombo *make_sized_pick(int chars, const char *name, QWidget *parent)
{
    auto *combo = new PickCombo(parent);
    combo->setObjectName(QLatin1String(name));
    combo->set_width_chars(chars);
    return combo;
}

void setup_table(QTreeView *table, const QList<int> &widths, int rows)
{
    // Widths go to columns by position, so the model must already have them.
    for (int i = 0; i < widths.size(); ++i)
        table->setColumnWidth(i, widths[i]);
    table->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->header()->setStretchLastSection(false);
    table->setRootIsDecorated(false);
    table->setItemsExpandable(false);
    table->setUniformRowHeights(true);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAllColumnsShowFocus(true);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (rows > 0) {
        const int row_height = table->fontMetrics().height() + 6;
        // With a 16 pixel font a row counts as 22, so 5 rows under a 24 pixel header need 110 + 24
        // + 4 = 138.
        table->setMinimumHeight(row_height * rows + table->header()->sizeHint().height() + 4);
    }
}

void setup_table(QTreeWidget *table, const QList<TableColumn> &columns, int rows)
{
    table->setColumnCount(int(columns.size()));
    QStringList headings;
    QList<int> widths;
    for (const TableColumn &column : columns) {
        headings.append(column.heading);
        widths.append(column.width);
    }
    table->setHeaderLabels(headings);
    // The default alignment set on the header does not override an item's own, so each heading
    // gets it too.
    for (int i = 0; i < columns.size(); ++i)
        table->headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
    setup_table(static_cast<QTreeView *>(table), widths, rows);
}

} // namespace kavenor
