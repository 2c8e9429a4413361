/*
 * Sizes and places windows and finds their icon files. Fixed dialogs are first measured and then
 * go through the shared centring step, while tool windows are only resized and keep their
 * position.
 */
#include "app/widgets/window_placement.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

namespace kavenor {

namespace {

// Python-style floor division, so a dialog larger than the screen is placed
// the way the layout rule intends.
int floor_div(int a, int b)
{
    // C++ division truncates toward zero, so a negative result with a remainder is lowered by one:
    // -101 / 2 gives -50 here and becomes -51.
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

void center_on_screen(QWidget *win, int w, int h)
{
    win->ensurePolished();
    QScreen *screen = win->screen() ? win->screen() : QGuiApplication::primaryScreen();
    // On a 1920×1080 screen a 400×300 window gets the offsets 760 and 260. The screen's own origin
    // is added when moving, because a second monitor need not start at 0,0.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const int x = floor_div(area.width() - w, 2);
    const int y = floor_div(area.height() - h, 3);
    win->resize(w, h);
    win->move(area.x() + x, area.y() + y);
}

void place_fixed_dialog(QWidget *dialog, int w, int h)
{
    dialog->ensurePolished();
    // The larger value wins in each dimension: a hint of 500×200 with 400×300 asked gives 500×300.
    // Polishing comes first so that the hint reflects the applied style and font.
    const QSize needed = dialog->minimumSizeHint().expandedTo(QSize(w, h));
    center_on_screen(dialog, needed.width(), needed.height());
    dialog->setFixedSize(needed);
}

void size_tool_window(QWidget *window, int min_width)
{
    window->ensurePolished();
    QSize size = window->sizeHint();
    size.setWidth(qMax(size.width(), min_width));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    window->resize(size);
}

void show_tool_window(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

std::optional<QPixmap> try_load_icon(const QString &path)
{
    // The working folder first; then the copy installed beside the program
    // (<prefix>/bin/../share/kavenor), then the configured data folder.
    QStringList candidates {path};
    if (path.startsWith(QLatin1String("data/"))) {
        const QString rest = path.mid(5);
        candidates.append(
            QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kavenor/") + rest);
        candidates.append(QStringLiteral(KAVENOR_DATA_DIR "/") + rest);
    }
    // The first candidate that loads wins; a file that exists but can't be decoded does not end
    // the search.
    for (const QString &candidate : candidates) {
        if (!QFileInfo(candidate).isFile())
            continue;
        QPixmap pixmap;
        if (pixmap.load(candidate) && !pixmap.isNull())
            return pixmap;
    }
    return std::nullopt;
}

} // namespace kavenor
