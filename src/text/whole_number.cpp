#include "text/whole_number.h"

#include "text/unicode_text.h"

#include <limits>

namespace kavenor {

std::optional<qint64> parse_whole_number(const QString &text)
{
    const QString trimmed = strip_ws(text);
    const QList<uint> chars = trimmed.toUcs4();
    qsizetype i = 0;
    bool negative = false;
    if (i < chars.size() && (chars[i] == u'+' || chars[i] == u'-')) {
        negative = chars[i] == u'-';
        ++i;
    }
    if (i == chars.size())
        return std::nullopt;
    constexpr qint64 limit = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; i < chars.size(); ++i) {
        const int digit = decimal_digit_value(chars[i]);
        if (digit < 0)
            return std::nullopt;
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace kavenor
