// The modal About dialog: the application's title and author credit, four
// link rows (Instagram, Facebook, BuyMeACoffee, Telegram), the web-site
// button and "Закрити". Texts and icons come from the main window, which
// loaded them once; addresses are fixed when the application is built.
#pragma once

#include <QDialog>
#include <QPixmap>

#include <optional>

class QPushButton;

namespace kavenor {

class App;

// The five addresses of the About dialog, from the build settings.
struct AboutLinks
{
    static const QString instagram;
    static const QString facebook;
    static const QString support;
    static const QString telegram;
    static const QString website;
};

class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(App *app);

    // Shows the dialog and waits until it is closed.
    void run();

private:
    QPushButton *link_button(const QString &text, const std::optional<QPixmap> &icon,
        const char *name, const QString &url);

    App *app_;
};

} // namespace kavenor
