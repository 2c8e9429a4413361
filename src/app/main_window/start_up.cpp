#include "app/main_window/start_up.h"

#include "app/main_window/app.h"
#include "app/main_window/draft_file_commands.h"
#include "app/widgets/message_box.h"
#include "app/widgets/ui_scale.h"
#include "app/widgets/window_placement.h"
#include "settings/settings.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

namespace kavenor {

void install_translations()
{
    QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
    auto *translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Ukrainian), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

int run_application(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavenor"));
    install_translations();

    Settings settings;
    {
        // No window exists yet: a failed first save is told on its own.
        const QMetaObject::Connection early_report
            = QObject::connect(&settings, &Settings::save_failed, [](const QString &message) {
                  MessageBox::error(nullptr, QStringLiteral("Помилка"), message);
              });
        settings.load();
        QObject::disconnect(early_report);
    }

    if (const auto icon = try_load_icon(QStringLiteral("data/imgs/editor_icon.ico")))
        QApplication::setWindowIcon(QIcon(*icon));
    // A scale the toolkit cannot take (a hand-edited settings file) leaves
    // the normal size, and the user is told, as a failed first save is.
    if (const Result<double> applied = apply_ui_scale(settings.ui_scale_text()); !applied)
        MessageBox::error(nullptr, QStringLiteral("Помилка"), applied.error());

    App app(settings);
    app.showMaximized();
    QCoreApplication::processEvents();
    // No fixed minimum: the window's own (the form's width beside the panes)
    // fits a 1366×768 screen at scale 1.0 and 1920×1080 at 1.5.

    // Work left by a run that did not end cleanly is offered once the window
    // is there to show it in; then the draft the command line names.
    const QStringList files = QCoreApplication::arguments().mid(1);
    QTimer::singleShot(0, &app, [&app, files] {
        app.drafts()->offer_recovery();
        app.drafts()->open_command_line(files);
    });

    // The start-up benchmark asks the program to end once its window is on
    // screen; nothing is stored then, as with "Вихід".
    QTimer shown_poll;
    if (qEnvironmentVariableIsSet("KAVENOR_QUIT_WHEN_SHOWN")) {
        QObject::connect(&shown_poll, &QTimer::timeout, [&app] {
            if (app.windowHandle() && app.windowHandle()->isExposed())
                QCoreApplication::exit(0);
        });
        shown_poll.start(0);
    }
    return application.exec();
}

} // namespace kavenor
