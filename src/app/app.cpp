#include "app/app.h"

#include <QApplication>

namespace kavenor {

App::App(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kavenor v1.6  (by " KAVENOR_AUTHOR_CREDIT ")"));
}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    App app;
    app.showMaximized();
    return application.exec();
}

} // namespace kavenor
