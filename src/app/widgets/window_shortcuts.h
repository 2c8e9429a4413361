// Keeps some of a window's shortcuts for the window. Line edits and text
// boxes claim Ctrl+E for themselves ("to the end of the line", as in Emacs),
// so the export's shortcut would never fire while the doctor types: with this
// filter the text widgets inside the window never get the chance to take
// those keys over. Nor do they type the letter of an Alt+letter that no
// menu answers: Alt with a key is a command, never text.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class QWidget;

namespace kavenor {

class WindowShortcuts : public QObject
{
public:
    // Owned by the window.
    WindowShortcuts(QWidget *window, QList<QKeySequence> keys);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
    QList<QKeySequence> keys_;
};

} // namespace kavenor
