/*
 * Sets the application font to a saved base font times a factor, so repeated calls replace one
 * another instead of compounding. With a 10 pt base, 1.25 followed by 1.5 gives 15 pt, not 18.75.
 */
#include "app/widgets/ui_scale.h"

#include "settings/settings_store.h"

#include <QApplication>
#include <QFont>

#include <cmath>
#include <optional>

namespace kavenor {

namespace {
double g_scale = 1.0;
std::optional<QFont> g_base_font;
} // namespace

Result<double> apply_ui_scale(const QString &text)
{
    const Result<double> read = read_ui_scale(text);
    if (!read)
        return Failure {QStringLiteral("Не вдалося застосувати масштаб:\n") + read.error()};
    const double factor = *read;
    if (!g_base_font)
        g_base_font = QApplication::font();
    QFont font = *g_base_font;
    // A font sized in pixels reports a point size of -1, so its pixel size is scaled instead,
    // rounded to a whole number.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(int(std::lround(font.pixelSize() * factor)));
    QApplication::setFont(font);
    g_scale = factor;
    return factor;
}

double current_ui_scale()
{
    return g_scale;
}

} // namespace kavenor
