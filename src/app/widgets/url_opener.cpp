/*
 * Hands addresses to one replaceable opener function shared by the whole process. Opening reads
 * whichever opener is installed at that moment and shows a message box only if it returns a
 * failure text.
 */
#include "app/widgets/url_opener.h"

#include "app/widgets/message_box.h"

#include <QDesktopServices>
#include <QUrl>

namespace kavenor {

namespace {

std::optional<QString> system_open(const QString &text)
{
    // Strict parsing refuses malformed text instead of repairing it; an address without a scheme
    // is refused too, before the system is asked.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return QStringLiteral("неправильна адреса «%1»").arg(text);
    if (!QDesktopServices::openUrl(url))
        return QStringLiteral("система не знайшла програми, щоб відкрити %1").arg(text);
    return std::nullopt;
}

UrlOpener &current_opener()
{
    static UrlOpener opener = system_open;
    return opener;
}

} // namespace

UrlOpener set_url_opener(UrlOpener opener)
{
    // Copied before the assignment, since the accessor returns a reference to the very object
    // being replaced.
    UrlOpener previous = current_opener();
    current_opener() = opener ? std::move(opener) : UrlOpener(system_open);
    return previous;
}

void open_url(QWidget *parent, const QString &url)
{
    if (const std::optional<QString> failure = current_opener()(url))
        MessageBox::error(parent, QStringLiteral("Помилка"),
            QStringLiteral("Не вдалося відкрити посилання:\n") + *failure);
}

} // namespace kavenor
