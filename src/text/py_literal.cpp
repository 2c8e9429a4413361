#include "text/py_literal.h"

#include "text/unicode_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace kavenor {

const QRegularExpression &PLACEHOLDER_RE()
{
    static const QRegularExpression re(QStringLiteral("(?<!\\{)\\{([^{}]+)\\}(?!\\})"));
    return re;
}

namespace {

// "d[" one or more decimal digits of any script "]".
bool is_day_index(QStringView inner)
{
    if (inner.size() < 4 || !inner.startsWith(u"d[") || !inner.endsWith(u']'))
        return false;
    const QStringView digits = inner.mid(2, inner.size() - 3);
    qsizetype i = 0;
    while (i < digits.size()) {
        if (!is_decimal_digit(next_code_point(digits, i)))
            return false;
    }
    return true;
}

// PCRE2 refuses to match a subject that is not valid UTF-16. A surrogate
// without its partner can never be a brace, so the matching runs on a copy in
// which such surrogates are replaced by U+FFFD, unit for unit: the offsets of
// the matches are the same in the original text.
QString matchable_copy(const QString &text)
{
    QString copy = text;
    const qsizetype n = copy.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = copy[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(copy[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(c))
            copy[i] = QChar(QChar::ReplacementCharacter);
    }
    return copy;
}

} // namespace

QString sanitize_placeholders(
    const QString &text, const QSet<QString> &allowed_simple, bool allow_d_index)
{
    if (text.isEmpty())
        return text;
    const QString subject = matchable_copy(text);
    QString result;
    result.reserve(text.size() + 16);
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = PLACEHOLDER_RE().globalMatch(subject);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(copied, match.capturedStart(0) - copied);
        copied = match.capturedEnd(0);
        const QString inner = strip_ws(text.mid(match.capturedStart(1), match.capturedLength(1)));
        if ((allow_d_index && is_day_index(inner)) || allowed_simple.contains(inner))
            result += u'{' + inner + u'}';
        else
            result += QStringLiteral("{{") + inner + QStringLiteral("}}");
    }
    result += QStringView(text).mid(copied);
    return result;
}

QString safe_str_for_triple_quotes(const QString &text)
{
    QString result = text;
    result.replace(u'\\', QStringLiteral("\\\\"));
    result.replace(QStringLiteral("'''"), QStringLiteral("\\'\\'\\'"));
    // One or two apostrophes left at the very end (the rest of the final run
    // after its groups of three) would run into the closing ''' of the string
    // and end it early; escaped, they print as themselves.
    qsizetype run = 0;
    while (run < text.size() && text[text.size() - 1 - run] == u'\'')
        ++run;
    const qsizetype left_over = run % 3;
    if (left_over > 0) {
        result.chop(left_over);
        for (qsizetype k = 0; k < left_over; ++k)
            result += QStringLiteral("\\'");
    }
    return result;
}

namespace {

void append_hex(QString &out, char32_t value, int digits)
{
    static const char16_t hex[] = u"0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += QChar(hex[(value >> shift) & 0xF]);
}

} // namespace

QString py_str_literal(const QString &text)
{
    const bool has_apostrophe = text.contains(u'\'');
    const char16_t quote = has_apostrophe && !text.contains(u'"') ? u'"' : u'\'';
    QString out;
    out.reserve(text.size() + 2);
    out += QChar(quote);
    qsizetype i = 0;
    while (i < text.size()) {
        const char32_t c = next_code_point(text, i);
        if (c == U'\\' || c == quote) {
            out += u'\\';
            out += QChar(char16_t(c));
        } else if (c == U'\t') {
            out += u"\\t";
        } else if (c == U'\n') {
            out += u"\\n";
        } else if (c == U'\r') {
            out += u"\\r";
        } else if (c < 0x20 || c == 0x7F) {
            out += u"\\x";
            append_hex(out, c, 2);
        } else if (c < 0x7F) {
            out += QChar(char16_t(c));
        } else if (is_printable(c)) {
            if (c > 0xFFFF) {
                out += QChar(QChar::highSurrogate(c));
                out += QChar(QChar::lowSurrogate(c));
            } else {
                out += QChar(char16_t(c));
            }
        } else if (c <= 0xFF) {
            out += u"\\x";
            append_hex(out, c, 2);
        } else if (c <= 0xFFFF) {
            out += u"\\u";
            append_hex(out, c, 4);
        } else {
            out += u"\\U";
            append_hex(out, c, 8);
        }
    }
    out += QChar(quote);
    return out;
}

QString py_pair_literal(const QString &first, const QString &second)
{
    return u'(' + py_str_literal(first) + QStringLiteral(", ") + py_str_literal(second) + u')';
}

QString py_int_literal(qint64 value)
{
    return QString::number(value);
}

QString py_float_literal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Shortest round-trip digits in scientific form ("-2.5e-07"), then laid out
    // the way Python's repr() does: fixed notation for exponents -4..15.
    char buffer[64];
    const auto [end, ec]
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (ec != std::errc())
        return QString();
    const std::string sci(buffer, end);
    const size_t e_pos = sci.find('e');
    const bool negative = sci[0] == '-';
    std::string digits;
    for (size_t k = negative ? 1 : 0; k < e_pos; ++k) {
        if (sci[k] != '.')
            digits += sci[k];
    }
    const int exponent = std::atoi(sci.c_str() + e_pos + 1);
    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent <= 15) {
        const int point = exponent + 1; // digits before the decimal point
        if (point <= 0) {
            out += "0.";
            out.append(size_t(-point), '0');
            out += digits;
        } else if (size_t(point) < digits.size()) {
            out += digits.substr(0, size_t(point));
            out += '.';
            out += digits.substr(size_t(point));
        } else {
            out += digits;
            out.append(size_t(point) - digits.size(), '0');
            out += ".0";
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        const std::string magnitude = std::to_string(std::abs(exponent));
        if (magnitude.size() < 2)
            out += '0';
        out += magnitude;
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace kavenor
