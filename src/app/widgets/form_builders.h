// Small builders shared by the main form, the editors and the dialogs:
// labels that name their input for screen readers, buttons that never act
// as the window's default, sized entries and drop-downs, plain tables.
#pragma once

#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;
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

// Width of n average characters in the widget's font, with its frame.
int chars_width(const QWidget *widget, int chars);

// The text box height for the given number of lines.
int lines_height(const QPlainTextEdit *box, int lines);

// Makes the view a plain table: headings only (from its model), left-aligned
// columns of the given widths, whole rows selected (several with Ctrl and
// Shift), a vertical scroll bar, and at least `rows` rows tall (0: no
// minimum). Set the model first.
void setup_table(QTreeView *table, const QList<int> &widths, int rows);

// One column of a headings-only table widget: its heading and width in pixels.
struct TableColumn
{
    QString heading;
    int width;
};

// setup_table for a table widget, which also gets its headings.
void setup_table(QTreeWidget *table, const QList<TableColumn> &columns, int rows);

} // namespace kavenor
