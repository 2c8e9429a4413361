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
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != window_)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (event->type() == QEvent::KeyPress) {
        // Alt with a letter is a menu's key, never text: one that opens no
        // menu types nothing either. (AltGr, which types letters on some
        // layouts, comes as Ctrl+Alt or as a key of its own.)
        const Qt::KeyboardModifiers mods = key->modifiers();
        return (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)
            && widget->testAttribute(Qt::WA_InputMethodEnabled) && !key->text().isEmpty();
    }
    const QKeySequence pressed(key->keyCombination());
    // Left unaccepted, the event lets the shortcut through.
    return keys_.contains(pressed);
}

} // namespace kavenor
