// The interface scale: a multiple of the toolkit's normal size (1.0 normal,
// 1.25 a quarter larger), applied to the application font so that text and
// every widget sized by it grow together.
#pragma once

#include "text/result.h"

#include <QString>

namespace kavenor {

// Scales the application font to the factor written as text ("1.25", as the
// settings file or the scale dialog holds it) times the font the process
// started with, and gives the factor. Refused, with nothing changed, for a
// text that read_ui_scale refuses: "Не вдалося застосувати масштаб:\n" and
// why.
Result<double> apply_ui_scale(const QString &text);
double current_ui_scale();

} // namespace kavenor
