// The modal About dialog: the application's title and author credit, four
// link rows (Instagram, Facebook, BuyMeACoffee, Telegram), the web-site
// button and "Закрити". Its opener sets the title and the buttons' texts and
// icons; addresses are fixed when the application is built.
#pragma once

#include <QDialog>
#include <QPixmap>

#include <array>
#include <optional>

class QLabel;
class QPushButton;

namespace kavenor {

// The five addresses of the About dialog, from the build settings.
struct AboutLinks
{
    static const QString instagram;
    static const QString facebook;
    static const QString support;
    static const QString telegram;
    static const QString website;
};

// The dialog's buttons, in the order they are shown.
enum class AboutButton { Instagram, Facebook, Support, Telegram, Website };
inline constexpr int ABOUT_BUTTON_COUNT = 5;

// What a button shows: its text, and its icon when one was loaded.
struct AboutButtonLook
{
    QString text;
    std::optional<QPixmap> icon;
};

// The buttons' texts and the icons shipped in the data folder (an icon that
// cannot be loaded is left out).
std::array<AboutButtonLook, ABOUT_BUTTON_COUNT> about_buttons_as_shipped();

class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    // A refused link is reported over the owner (the main window).
    explicit AboutDialog(QWidget *owner);

    // The main window's title: the window is titled after it and the header's
    // first line repeats it without blanks at either end.
    void set_main_title(const QString &title);
    void set_button(AboutButton button, const AboutButtonLook &look);

    // Shows the dialog and waits until it is closed.
    void run();

private:
    QLabel *header_ = nullptr;
    std::array<QPushButton *, ABOUT_BUTTON_COUNT> buttons_ {};
};

} // namespace kavenor
