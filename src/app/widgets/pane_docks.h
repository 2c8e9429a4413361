// The panes beside a main window's central widget: each in a dock on the
// right, tabbed with the panes added before it, which the user may move,
// float or close; its entry in a menu shows it again. A pane whose tab is
// not in front is hidden (so that a screen reader reads only the one in
// front), its dock's own buttons too, and keeps its size in the dock.
#pragma once

#include <QObject>
#include <QString>

class QDockWidget;
class QMainWindow;
class QMenu;
class QWidget;

namespace kavenor {

class PaneDocks : public QObject
{
    Q_OBJECT
public:
    // The window and the menu outlive the docks' keeper.
    PaneDocks(QMainWindow *window, QMenu *view_menu);

    // The pane in a new dock; the dock's accessible name is the title. The
    // first pane added stays in front.
    QDockWidget *add(QWidget *pane, const QString &title, const char *object_name);

private:
    QMainWindow *window_;
    QMenu *view_menu_;
    QDockWidget *first_ = nullptr;
    QDockWidget *last_ = nullptr;
};

} // namespace kavenor
