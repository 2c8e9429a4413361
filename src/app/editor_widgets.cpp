/*
 * Builds and configures the small widgets that the editors and dialogs share, and sizes their
 * windows. The make_ functions return widgets owned by the given parent, and the caller still has
 * to put them into a layout. The two sizing functions measure the content, so they must run after
 * all the children and layouts are in place.
 */
#include "app/editor_widgets.h"

#include "app/app.h"
#include "app/main_form.h"
#include "app/pick_combo.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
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
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter in an entry
    // would then click one of them.
    button->setAutoDefault(false);
    return button;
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

void setup_table(QTreeWidget *table, const QList<TableColumn> &columns, int rows)
{
    table->setColumnCount(int(columns.size()));
    QStringList headings;
    for (const TableColumn &column : columns)
        headings.append(column.heading);
    table->setHeaderLabels(headings);
    for (int i = 0; i < columns.size(); ++i) {
        table->setColumnWidth(i, columns[i].width);
        table->headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
    }
    table->header()->setStretchLastSection(false);
    table->setRootIsDecorated(false);
    table->setItemsExpandable(false);
    table->setUniformRowHeights(true);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAllColumnsShowFocus(true);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (rows > 0) {
        // Each row is reckoned as the font height plus 6 px. With a 16 px font, 12 rows need 22 *
        // 12 = 264 px, plus the header and 4 px.
        const int row_height = table->fontMetrics().height() + 6;
        table->setMinimumHeight(row_height * rows + table->header()->sizeHint().height() + 4);
    }
}

void place_fixed_dialog(QWidget *dialog, int w, int h)
{
    dialog->ensurePolished();
    // The larger value wins in each direction: 400×300 asked for and 450×280 needed gives 450×300.
    // Polishing first lets the style's fonts and margins count in the hint.
    const QSize needed = dialog->minimumSizeHint().expandedTo(QSize(w, h));
    center_on_screen(dialog, needed.width(), needed.height());
    dialog->setFixedSize(needed);
}

void size_tool_window(QWidget *window, int min_width)
{
    window->ensurePolished();
    QSize size = window->sizeHint();
    // The minimum width is applied before the screen limit, so the screen wins: 1600 px wanted on
    // a 1366 px wide area gives 1366.
    size.setWidth(qMax(size.width(), min_width));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    window->resize(size);
}

} // namespace kavenor
