// Opening a web address in the system's default browser, with a seam that
// lets tests record the addresses instead of starting a browser.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kavenor {

// Asks the system to open an address; returns the description of what went
// wrong, or nothing when the request was handed over.
using UrlOpener = std::function<std::optional<QString>(const QString &url)>;

// Replaces the opener (an empty function restores the system's); returns the
// one installed before.
UrlOpener set_url_opener(UrlOpener opener);

// Opens url and returns at once. A refused request is reported in an error
// box "Помилка" over `parent` (the main window, not the dialog that asked).
void open_url(QWidget *parent, const QString &url);

} // namespace kavenor
