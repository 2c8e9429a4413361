/*
 * Builds a modal window with a credit header, rows of labelled link buttons, a website button and
 * a close button. The constructor lays out the whole grid from the texts and pictures the main
 * window holds, so that window must exist and have them loaded first. A click on a link passes its
 * address to the URL opener and leaves the dialog open; run() then places the finished dialog and
 * blocks until it is closed.
 */
#include "app/about_dialog.h"

#include "app/app.h"
#include "app/editor_widgets.h"
#include "app/ui_scale.h"
#include "app/url_opener.h"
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
    // The layout moves the child into the holder, so Qt deletes both with the parent. Without an
    // alignment the child stretches over the full width; with one it keeps its own size at that
    // side.
    auto *holder = new QWidget(parent);
    auto *box = new QHBoxLayout(holder);
    box->setContentsMargins(left, top, right, bottom);
    box->addWidget(child, align ? 0 : 1, align);
    return holder;
}

} // namespace

AboutDialog::AboutDialog(App *app)
    : QDialog(app)
    , app_(app)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(app->windowTitle() + QStringLiteral(" — Про програму"));
    setModal(true);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The outer columns share the spare width equally, while the middle one takes only what its
    // content needs.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(2, 1);

    auto *header = new QLabel(
        strip_ws(app->windowTitle()) + QLatin1Char('\n') + QStringLiteral(KAVENOR_AUTHOR_CREDIT),
        this);
    header->setObjectName(QStringLiteral("aboutHeader"));
    header->setAlignment(Qt::AlignCenter);
    header->setWordWrap(true);
    QFont font(QStringLiteral("Segoe UI"));
    // The scale is read once, here: at 1.5 the header is 16.5 points.
    font.setPointSizeF(11.0 * current_ui_scale());
    font.setBold(true);
    header->setFont(font);
    header->setContentsMargins(20, 6, 20, 6);
    grid->addWidget(header, 0, 0, 1, 3);

    // The references point at members of the main window and at the static links, and the rows are
    // used only within this constructor.
    struct LinkRow
    {
        const char16_t *label;
        const QString &text;
        const std::optional<QPixmap> &icon;
        const char *name;
        const QString &url;
    };
    const LinkRow links[] = {
        {u"Сторінка автора у Instagram →", app->inst_text, app->inst_btn_icon, "instagramButton",
            AboutLinks::instagram},
        {u"Сторінка автора у Facebook →", app->fb_text, app->fb_btn_icon, "facebookButton",
            AboutLinks::facebook},
        {u"Підтримати автора →", app->bmc_text, app->bmc_btn_icon, "supportButton",
            AboutLinks::support},
        {u"Технічна підтримка у Telegram →", app->tg_text, app->tg_btn_icon, "telegramButton",
            AboutLinks::telegram},
    };
    // Row 0 is the header, so the four links take rows 1 to 4, the website 5 and the close button
    // 6.
    int row = 1;
    for (const LinkRow &link : links) {
        auto *label = new QLabel(QString::fromUtf16(link.label), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setContentsMargins(20, 6, 20, 6);
        grid->addWidget(label, row, 0);
        QPushButton *button = link_button(link.text, link.icon, link.name, link.url);
        // The label names the button for screen readers, as it does on screen.
        button->setAccessibleDescription(label->text());
        grid->addWidget(padded(this, button, 20, 6, 20, 6, Qt::AlignLeft), row, 1, 1, 2);
        ++row;
    }

    QPushButton *site
        = link_button(app->site_text, app->website_icon, "websiteButton", AboutLinks::website);
    grid->addWidget(padded(this, site, 20, 10, 20, 10), row++, 0, 1, 3);

    QPushButton *close_button = make_plain_button(QStringLiteral("Закрити"), "closeButton", this);
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(padded(this, close_button, 20, 0, 20, 14, Qt::AlignRight), row++, 0, 1, 3);
    // The empty row below the last button takes the spare height, which keeps the content together
    // at the top.
    grid->setRowStretch(row, 1);
}

QPushButton *AboutDialog::link_button(
    const QString &text, const std::optional<QPixmap> &icon, const char *name, const QString &url)
{
    QPushButton *button = make_plain_button(text, name, this);
    if (icon) {
        // Without a picture the button shows its text alone. Width and height are capped
        // separately: 96x40 pixels at a device ratio of 2 are 48x20, bounded to 32x20.
        button->setIcon(QIcon(*icon));
        // Show the picture at its own size, within reason for a button.
        button->setIconSize(icon->deviceIndependentSize().toSize().boundedTo(QSize(32, 32)));
    }
    // The lambda outlives this call, so it keeps its own copies of the pointer and the address.
    App *app = app_;
    connect(button, &QPushButton::clicked, this, [app, url] { open_url(app, url); });
    return button;
}

void AboutDialog::run()
{
    place_fixed_dialog(this, 520, 320);
    exec();
}

} // namespace kavenor
