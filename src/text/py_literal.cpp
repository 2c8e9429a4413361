/*
 * Turns user text and numbers into pieces of Python source. The literal functions render strings,
 * pairs, integers and floats as repr() would, escaping as they go. The other path serves longer
 * text: sanitize_placeholders walks it from brace to brace, asks placeholder_match_end where a
 * match ends and doubles the braces of names that are not allowed, while
 * safe_str_for_triple_quotes escapes what would end a '''...''' string early. Apart from the
 * compiled regular expression no state is kept between calls, and results are returned rather than
 * written into the argument.
 */
#include "text/py_literal.h"

#include "text/day_index.h"
#include "text/unicode_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace kavenor {

// Compiled on the first call and shared by later ones; C++ runs that initialization once even when
// threads race for it. The look-around rejects doubled braces, so "{{BSA}}" gives no match.
const QRegularExpression &PLACEHOLDER_RE()
{
    static const QRegularExpression re(QStringLiteral("(?<!\\{)\\{([^{}]+)\\}(?!\\})"));
    return re;
}

// Reads text[i] at once, so i must lie inside the text. For "{BSA}" at 0 it returns 5; "{}",
// "{{BSA}}" and "{BSA}}" give -1. A change here needs the same change in PLACEHOLDER_RE, and the
// other way round.
qsizetype placeholder_match_end(QStringView text, qsizetype i)
{
    if (text[i] != u'{' || (i > 0 && text[i - 1] == u'{'))
        return -1;
    qsizetype j = i + 1;
    // An opening brace stops the scan too: in "{a{b}" nothing matches at 0, but a match starts at
    // 2.
    while (j < text.size() && text[j] != u'{' && text[j] != u'}')
        ++j;
    if (j == i + 1 || j == text.size() || text[j] != u'}')
        return -1;
    if (j + 1 < text.size() && text[j + 1] == u'}')
        return -1;
    return j + 1;
}

// The matching is written out by hand rather than run through
// PLACEHOLDER_RE: the protocol of a long regimen holds tens of thousands of
// placeholders, and every regular-expression match costs allocations. A
// surrogate without its partner is never a brace, so the text needs no
// preparation either.
QString sanitize_placeholders(
    const QString &text, const QSet<QString> &allowed_simple, bool allow_d_index)
{
    const QStringView view = text;
    QString result;
    QString name; // reused for the set lookups
    // Input before this index is already in result; the stretch from here to the next rewritten
    // placeholder is copied in one go.
    qsizetype copied = 0;
    for (qsizetype i = view.indexOf(u'{'); i >= 0; i = view.indexOf(u'{', i)) {
        const qsizetype end = placeholder_match_end(view, i);
        if (end < 0) {
            // No match starts at this brace, but one may start at the very next character, so the
            // search moves on by one.
            ++i;
            continue;
        }
        const QStringView inner = stripped_view(view.mid(i + 1, end - i - 2));
        name.setUnicode(inner.data(), inner.size());
        const bool live = (allow_d_index && read_day_index(inner)) || allowed_simple.contains(name);
        // end - i - 2 is the length between the braces, so a shorter inner means that white space
        // was trimmed. With just BSA allowed, "{ BSA }" is rewritten to "{BSA}" and "{foo}" to
        // "{{foo}}", while "{BSA}" needs no rewriting.
        const bool unchanged = live && inner.size() == end - i - 2;
        if (!unchanged) {
            if (result.isNull())
                result.reserve(text.size() + text.size() / 8 + 16);
            result.append(view.mid(copied, i - copied));
            result.append(live ? u"{" : u"{{");
            result.append(inner);
            result.append(live ? u"}" : u"}}");
            copied = end;
        }
        i = end;
    }
    // Still null means that nothing was rewritten, so the caller gets the same shared text without
    // a new buffer.
    if (result.isNull())
        return text;
    result.append(view.mid(copied));
    return result;
}

QString safe_str_for_triple_quotes(const QString &text)
{
    // One or two apostrophes left at the very end (the rest of the final run
    // after its groups of three) would run into the closing ''' of the string
    // and end it early; escaped, they print as themselves.
    qsizetype run = 0;
    while (run < text.size() && text[text.size() - 1 - run] == u'\'')
        ++run;
    // With four apostrophes at the end, 4 % 3 = 1: the main loop escapes three as a group and the
    // last loop escapes the one left.
    const qsizetype tail = text.size() - run % 3;
    const QStringView view = text;
    QString result;
    result.reserve(text.size() + text.size() / 8 + 8);
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < tail) {
        // Doubled, since a backslash at the end of the text would otherwise escape the first
        // closing quote.
        if (view[i] == u'\\') {
            result.append(view.mid(copied, i + 1 - copied));
            result.append(u'\\');
            copied = ++i;
        } else if (view[i] == u'\'' && i + 2 < tail && view[i + 1] == u'\''
            && view[i + 2] == u'\'') {
            // In a run of five inside the text, three are escaped and two stay bare; they cannot
            // close the string, because a different character follows.
            result.append(view.mid(copied, i - copied));
            result.append(u"\\'\\'\\'");
            copied = i += 3;
        } else {
            ++i;
        }
    }
    result.append(view.mid(copied, tail - copied));
    for (qsizetype k = tail; k < text.size(); ++k)
        result.append(u"\\'");
    return result;
}

namespace {

// Writes the highest digit first, padded with zeros to the given width: 0x1b in 4 digits gives
// "001b".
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
    // Double quotes are chosen just when the text has an apostrophe and no double quote. With both
    // kinds present, the apostrophes are escaped instead.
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
            // QChar holds 16 bits, so a code point above U+FFFF goes out as its surrogate pair.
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
    // Handled before the digits are split, because to_chars writes these values without the "e"
    // searched for below.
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
    // For "1.5e+03" digits is now "15" and exponent 3; atoi reads the sign along with the number.
    const int exponent = std::atoi(sci.c_str() + e_pos + 1);
    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent <= 15) {
        const int point = exponent + 1; // digits before the decimal point
        // 1.2e-04 has point -3 and gives "0.00012"; 1.2345e+02 has point 3 and gives "123.45";
        // 1.5e+03 has point 4, more than its two digits, and gives "1500.0".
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
            // Without ".0" Python would read a whole number back as an int.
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
        // Python writes at least two exponent digits: 2.5e-7 gives "2.5e-07" and 1e16 gives
        // "1e+16".
        const std::string magnitude = std::to_string(std::abs(exponent));
        if (magnitude.size() < 2)
            out += '0';
        out += magnitude;
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace kavenor
