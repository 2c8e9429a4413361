#include "calendar/day_block.h"

#include <QString>

namespace kavenor {

std::optional<TextPosition::LineColumn> day_block_place(QStringView protocol, int day)
{
    if (day < 0)
        return std::nullopt;
    const QString needle = QStringLiteral("День %1.").arg(day);
    for (qsizetype from = 0;;) {
        const qsizetype found = protocol.indexOf(needle, from);
        if (found < 0)
            return std::nullopt;
        // The word must stand alone: no letter or digit right before it.
        if (found == 0 || !protocol.at(found - 1).isLetterOrNumber())
            return TextPosition(protocol).at(found);
        from = found + 1;
    }
}

} // namespace kavenor
