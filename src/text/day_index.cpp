/*
 * Checks the d[...] frame first, then reads what lies between by code point and stops at the first
 * non-digit.
 */
#include "text/day_index.h"

#include "text/unicode_text.h"

#include <algorithm>

namespace kavenor {

std::optional<DayIndex> read_day_index(QStringView inner)
{
    if (inner.size() < 4 || !inner.startsWith(u"d[") || !inner.endsWith(u']'))
        return std::nullopt;
    const QStringView digits = inner.mid(2, inner.size() - 3);
    DayIndex index;
    qsizetype i = 0;
    while (i < digits.size()) {
        const char32_t c = next_code_point(digits, i);
        if (!is_decimal_digit(c))
            return std::nullopt;
        if (c < U'0' || c > U'9')
            index.ascii = false;
        // Capped after each digit, so the next times ten plus a digit cannot overflow 64 bits.
        index.day = std::min<qint64>(index.day * 10 + decimal_digit_value(c), qint64(1) << 32);
    }
    return index;
}

} // namespace kavenor
