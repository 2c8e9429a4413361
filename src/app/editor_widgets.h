// Small builders shared by the editors and dialogs: labels that name their
// input for screen readers, buttons that never act as the window's default,
// and the fixed placement of modal dialogs.
#pragma once

#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace kavenor {

class PickCombo;

// A label that is the buddy of its input; the input also carries the
// label's text as its accessible name.
QLabel *make_buddy_label(const QString &text, QWidget *buddy, QWidget *parent);

// A button with an object name that Enter in an entry does not press.
QPushButton *make_plain_button(const QString &text, const char *name, QWidget *parent);

// A single-line entry about `chars` average characters wide.
QLineEdit *make_sized_entry(int chars, const char *name, QWidget *parent);

// A read-only drop-down about `chars` characters wide.
PickCombo *make_sized_pick(int chars, const char *name, QWidget *parent);

// One column of a headings-only table: its heading and width in pixels.
struct TableColumn
{
    QString heading;
    int width;
};

// Makes the tree a plain table: headings only, left-aligned columns of the
// given widths, whole rows selected (several with Ctrl and Shift), a
// vertical scroll bar, and at least `rows` rows tall (0: no minimum).
void setup_table(QTreeWidget *table, const QList<TableColumn> &columns, int rows);

// Gives a modal dialog its fixed size and places it with center_on_screen.
// When the content needs more room than w×h (a large interface scale), the
// dialog grows to fit, so no control is cut off.
void place_fixed_dialog(QWidget *dialog, int w, int h);

// Resizes a tool window to its content, at least min_width wide (a table
// whose columns should all be visible), but never beyond the screen.
void size_tool_window(QWidget *window, int min_width);

} // namespace kavenor
