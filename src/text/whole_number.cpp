/*
 * Turns number text typed by a person into a form the program can compute with. Both functions
 * work on the text alone, share no state and show unsuitable input in their result:
 * parse_whole_number gives nullopt, without_digit_groups hands the text back. Neither calls the
 * other, so parse_whole_number by itself rejects "30 000" because of the blank inside.
 */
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
        // Tested before multiplying, since signed overflow is undefined: 922337203685477580
        // followed by 7 just fits, followed by 8 it becomes limit and stays there.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return negative ? -value : value;
}

QString without_digit_groups(const QString &text)
{
    const auto is_digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto is_group_blank
        = [](QChar c) { return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F); };
    // Digits first: one to three, then groups of a blank and three digits,
    // then anything else (a decimal part) with no blank in it.
    qsizetype i = 0;
    while (i < text.size() && is_digit(text[i]))
        ++i;
    if (i == 0 || i > 3 || i == text.size() || !is_group_blank(text[i]))
        return text;
    QString out = text.left(i);
    while (i < text.size() && is_group_blank(text[i])) {
        for (qsizetype k = 1; k <= 3; ++k) {
            if (i + k >= text.size() || !is_digit(text[i + k]))
                return text;
        }
        // A fourth digit spoils the group, so "1 0000" comes back unchanged.
        if (i + 4 < text.size() && is_digit(text[i + 4]))
            return text;
        out += text.mid(i + 1, 3);
        i += 4;
    }
    const QString rest = text.mid(i);
    for (const QChar c : rest) {
        if (is_group_blank(c))
            return text;
    }
    return out + rest;
}

} // namespace kavenor
