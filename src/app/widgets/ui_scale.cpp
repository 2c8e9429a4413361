#include "app/widgets/ui_scale.h"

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
    const QString cannot = QStringLiteral("Не вдалося застосувати масштаб:\n");
    bool ok = false;
    const double factor = text.toDouble(&ok);
    if (!ok)
        return Failure {cannot + QStringLiteral("«%1» не є числом").arg(text)};
    if (!std::isfinite(factor) || factor < 0.5 || factor > 4.0)
        return Failure {cannot
            + QStringLiteral("масштаб %1 не підтримується (дозволено від 0.5 до 4)").arg(text)};
    if (!g_base_font)
        g_base_font = QApplication::font();
    QFont font = *g_base_font;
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
