// Where windows go and what they show on their frame: the fixed placement of
// modal dialogs, the size of tool windows, and the optional icon files.
#pragma once

#include <QPixmap>
#include <QString>

#include <optional>

class QWidget;

namespace kavenor {

// Gives the window the size w×h and places it centred horizontally with a
// third of the free height above it.
void center_on_screen(QWidget *win, int w, int h);

// Gives a modal dialog its fixed size and places it with center_on_screen.
// When the content needs more room than w×h (a large interface scale), the
// dialog grows to fit, so no control is cut off.
void place_fixed_dialog(QWidget *dialog, int w, int h);

// Resizes a tool window to its content, at least min_width wide (a table
// whose columns should all be visible), but never beyond the screen.
void size_tool_window(QWidget *window, int min_width);

// Shows a tool window (not owned by the main window) in front.
void show_tool_window(QWidget *window);

// An image from a file of the working folder (then of the installed data
// folder), or nothing when it is missing or unreadable.
std::optional<QPixmap> try_load_icon(const QString &path);

} // namespace kavenor
