// The baseline of the start-up benchmark: the smallest Qt Widgets program
// that shows a maximized main window, ending as soon as it is on screen.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("baseline"));
    window.showMaximized();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window.windowHandle() && window.windowHandle()->isExposed())
            QCoreApplication::exit(0);
    });
    poll.start(0);
    return application.exec();
}
