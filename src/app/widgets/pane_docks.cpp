#include "app/widgets/pane_docks.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>

namespace kavenor {

namespace {

// A dock whose tab is behind another keeps its pane and its own buttons
// hidden; the buttons come back as they were when the tab is in front.
void show_behind_tab(QDockWidget *dock, QWidget *pane, bool in_front)
{
    static const char *const hidden_behind = "kavenorHiddenBehindTab";
    if (pane->isHidden() == in_front)
        pane->setVisible(in_front);
    for (QAbstractButton *button :
        dock->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!in_front && button->isVisible()) {
            button->setProperty(hidden_behind, true);
            button->hide();
        } else if (in_front && button->property(hidden_behind).toBool()) {
            button->setProperty(hidden_behind, QVariant());
            button->show();
        }
    }
}

} // namespace

PaneDocks::PaneDocks(QMainWindow *window, QMenu *view_menu)
    : QObject(window)
    , window_(window)
    , view_menu_(view_menu)
{
}

QDockWidget *PaneDocks::add(QWidget *pane, const QString &title, const char *object_name)
{
    auto *dock = new QDockWidget(title, window_);
    dock->setObjectName(QString::fromLatin1(object_name));
    dock->setAccessibleName(title);
    dock->setWidget(pane);
    dock->setAllowedAreas(
        Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    window_->addDockWidget(Qt::RightDockWidgetArea, dock);
    if (last_)
        window_->tabifyDockWidget(last_, dock);
    else
        first_ = dock;
    last_ = dock;
    // The first pane (the check) stays in front; the others are a tab away.
    first_->raise();
    view_menu_->addAction(dock->toggleViewAction());
    // A pane whose tab is not in front is hidden, not merely moved out of
    // sight, so that a screen reader does not read it; it keeps its size in
    // the dock's layout, or the dock would shrink to the hidden pane's nothing.
    QSizePolicy policy = pane->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    pane->setSizePolicy(policy);
    connect(dock, &QDockWidget::visibilityChanged, pane,
        [dock, pane](bool visible) { show_behind_tab(dock, pane, visible); });
    return dock;
}

} // namespace kavenor
