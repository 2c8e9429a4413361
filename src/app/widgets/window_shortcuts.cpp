#include "app/widgets/window_shortcuts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kavenor {

WindowShortcuts::WindowShortcuts(QWidget *window, QList<QKeySequence> keys)
    : QObject(window)
    , window_(window)
    , keys_(std::move(keys))
{
    qApp->installEventFilter(this);
}

bool WindowShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != window_)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const QKeySequence pressed(key->keyCombination());
    // Left unaccepted, the event lets the shortcut through.
    return keys_.contains(pressed);
}

} // namespace kavenor
