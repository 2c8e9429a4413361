/*
 * Fills and runs a modal box with a header, a column of link buttons and a close button. The
 * constructor lays out the grid and ties each button to an address fixed at build time, and the
 * caller then sets the header with set_main_title and each button's look with set_button before
 * run() blocks until the box is closed. The buttons, their shipped looks and the layout rows are
 * all matched by position, so they must keep the order of the AboutButton enum.
 */
#include "app/main_window/about_dialog.h"

#include "app/widgets/form_builders.h"
#include "app/widgets/ui_scale.h"
#include "app/widgets/url_opener.h"
#include "app/widgets/window_placement.h"
#include "text/unicode_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace kavenor {

const QString AboutLinks::instagram = QStringLiteral(KAVENOR_URL_INSTAGRAM);
const QString AboutLinks::facebook = QStringLiteral(KAVENOR_URL_FACEBOOK);
const QString AboutLinks::support = QStringLiteral(KAVENOR_URL_SUPPORT);
const QString AboutLinks::telegram = QStringLiteral(KAVENOR_URL_TELEGRAM);
const QString AboutLinks::website = QStringLiteral(KAVENOR_URL_WEBSITE);

namespace {

// A widget of the grid with the gaps the layout gives it.
QWidget *padded(QWidget *parent, QWidget *child, int left, int top, int right, int bottom,
    Qt::Alignment align = {})
{
    // The layout moves the child under the holder, whatever parent it was created with. Without an
    // alignment the child gets stretch 1 and fills the width, as the web-site button does; with
    // one it keeps its own size at that side.
    auto *holder = new QWidget(parent);
    auto *box = new QHBoxLayout(holder);
    box->setContentsMargins(left, top, right, bottom);
    box->addWidget(child, align ? 0 : 1, align);
    return holder;
}

} // namespace

std::array<AboutButtonLook, ABOUT_BUTTON_COUNT> about_buttons_as_shipped()
{
    struct Shipped
    {
        const char16_t *text;
        const char *icon;
    };
    // The entries follow the order of AboutButton, because set_button and its callers turn the
    // enum value into an index.
    static const Shipped shipped[ABOUT_BUTTON_COUNT] = {
        {u"Instagram", "data/imgs/inst_icon.png"},
        {u"Facebook", "data/imgs/fb_icon.png"},
        {u"BuyMeACoffee", "data/imgs/bmc_icon.png"},
        {u"Telegram", "data/imgs/tg_icon.png"},
        {u"Web-site", "data/imgs/icon.png"},
    };
    std::array<AboutButtonLook, ABOUT_BUTTON_COUNT> looks;
    for (std::size_t i = 0; i < looks.size(); ++i)
        looks[i] = {QString::fromUtf16(shipped[i].text),
            try_load_icon(QString::fromLatin1(shipped[i].icon))};
    return looks;
}

AboutDialog::AboutDialog(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setModal(true);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The outer columns share the spare width equally, so the labels, right-aligned in column 0,
    // and the buttons, left-aligned from column 1, meet near the middle.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(2, 1);

    header_ = new QLabel(this);
    header_->setObjectName(QStringLiteral("aboutHeader"));
    header_->setAlignment(Qt::AlignCenter);
    header_->setWordWrap(true);
    QFont font(QStringLiteral("Segoe UI"));
    // The header grows with the interface scale: a scale of 1.5 gives 16.5 points.
    font.setPointSizeF(11.0 * current_ui_scale());
    font.setBold(true);
    header_->setFont(font);
    header_->setContentsMargins(20, 6, 20, 6);
    grid->addWidget(header_, 0, 0, 1, 3);

    struct ButtonRow
    {
        const char16_t *label; // none for the web-site button
        const char16_t *text;
        const char *name;
        const QString &url;
    };
    const ButtonRow rows[ABOUT_BUTTON_COUNT] = {
        {u"Сторінка автора у Instagram →", u"Instagram", "instagramButton", AboutLinks::instagram},
        {u"Сторінка автора у Facebook →", u"Facebook", "facebookButton", AboutLinks::facebook},
        {u"Підтримати автора →", u"BuyMeACoffee", "supportButton", AboutLinks::support},
        {u"Технічна підтримка у Telegram →", u"Telegram", "telegramButton", AboutLinks::telegram},
        {nullptr, u"Web-site", "websiteButton", AboutLinks::website},
    };
    // The header holds row 0, so the five buttons take rows 1 to 5 and leave grid_row at 6 for the
    // close button.
    int grid_row = 1;
    for (int i = 0; i < ABOUT_BUTTON_COUNT; ++i) {
        const ButtonRow &row = rows[i];
        QPushButton *button = make_plain_button(QString::fromUtf16(row.text), row.name, this);
        // The lambda keeps its own copy of the address, since rows is gone once the constructor
        // returns.
        const QString url = row.url;
        connect(button, &QPushButton::clicked, this, [owner, url] { open_url(owner, url); });
        buttons_[size_t(i)] = button;
        if (row.label) {
            auto *label = new QLabel(QString::fromUtf16(row.label), this);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setContentsMargins(20, 6, 20, 6);
            grid->addWidget(label, grid_row, 0);
            // The label names the button for screen readers, as it does on screen.
            button->setAccessibleDescription(label->text());
            grid->addWidget(padded(this, button, 20, 6, 20, 6, Qt::AlignLeft), grid_row, 1, 1, 2);
        } else {
            grid->addWidget(padded(this, button, 20, 10, 20, 10), grid_row, 0, 1, 3);
        }
        ++grid_row;
    }

    QPushButton *close_button = make_plain_button(QStringLiteral("Закрити"), "closeButton", this);
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
    // Enter closes the box as Escape does; the links open only when chosen.
    close_button->setDefault(true);
    grid->addWidget(padded(this, close_button, 20, 0, 20, 14, Qt::AlignRight), grid_row++, 0, 1, 3);
    // grid_row is 7 here, an empty row below the close button that takes up spare height and keeps
    // the rows above together.
    grid->setRowStretch(grid_row, 1);
}

// Only the header text is trimmed; the window title uses the given text as it is. The author
// credit always forms the header's last line.
void AboutDialog::set_main_title(const QString &title)
{
    setWindowTitle(title + QStringLiteral(" — Про програму"));
    header_->setText(strip_ws(title) + QLatin1Char('\n') + QStringLiteral(KAVENOR_AUTHOR_CREDIT));
}

void AboutDialog::set_button(AboutButton which, const AboutButtonLook &look)
{
    QPushButton *button = buttons_[size_t(which)];
    button->setText(look.text);
    // The size is taken in device-independent pixels and each side is capped at 32: a 64x64
    // picture with a pixel ratio of 1 gets 32x32, a 16x16 one stays 16x16. Without a picture the
    // icon is cleared, so one from an earlier call does not remain.
    if (look.icon) {
        button->setIcon(QIcon(*look.icon));
        // Show the picture at its own size, within reason for a button.
        button->setIconSize(look.icon->deviceIndependentSize().toSize().boundedTo(QSize(32, 32)));
    } else {
        button->setIcon(QIcon());
    }
}

void AboutDialog::run()
{
    // The place and size are set before exec(), which shows the box and returns only after it is
    // closed.
    place_fixed_dialog(this, 520, 320);
    exec();
}

} // namespace kavenor
