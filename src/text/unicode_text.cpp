#include "text/unicode_text.h"

#include <QChar>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

namespace kavenor {

bool is_white_space(char32_t c)
{
    switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x001C:
    case 0x001D:
    case 0x001E:
    case 0x001F:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Every white-space character is in the BMP, so looking at single UTF-16
// units is exact: a surrogate is never white space.
static qsizetype first_non_ws(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && is_white_space(text[i].unicode()))
        ++i;
    return i;
}

static qsizetype end_non_ws(QStringView text, qsizetype from)
{
    qsizetype end = text.size();
    while (end > from && is_white_space(text[end - 1].unicode()))
        --end;
    return end;
}

QString strip_ws(const QString &text)
{
    const qsizetype begin = first_non_ws(text);
    const qsizetype end = end_non_ws(text, begin);
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

QStringView stripped_view(QStringView text)
{
    const qsizetype begin = first_non_ws(text);
    return text.mid(begin, end_non_ws(text, begin) - begin);
}

QString lstrip_ws(const QString &text)
{
    const qsizetype begin = first_non_ws(text);
    return begin == 0 ? text : text.mid(begin);
}

QString rstrip_ws(const QString &text)
{
    const qsizetype end = end_non_ws(text, 0);
    return end == text.size() ? text : text.left(end);
}

static bool is_line_break(char16_t c)
{
    switch (c) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x001C:
    case 0x001D:
    case 0x001E:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

qsizetype line_break_length(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (!is_line_break(c))
        return 0;
    return c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
}

QStringList split_lines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (!is_line_break(c)) {
            ++i;
            continue;
        }
        lines.append(text.mid(start, i - start));
        ++i;
        if (c == u'\r' && i < n && text[i] == u'\n')
            ++i;
        start = i;
    }
    // A break at the very end closes the last line instead of opening a new one.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

namespace {

using IcuCaseFunction
    = int32_t (*)(const QString &src, UChar *dest, int32_t capacity, UErrorCode *error);

// Runs an ICU case mapping into a QString, growing the buffer once when the
// full mapping is longer than the source (up to three units per unit).
QString map_case(const QString &text, IcuCaseFunction function)
{
    if (text.isEmpty())
        return text;
    QString result;
    result.resize(text.size() + 16);
    UErrorCode error = U_ZERO_ERROR;
    int32_t length
        = function(text, reinterpret_cast<UChar *>(result.data()), int32_t(result.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(length);
        error = U_ZERO_ERROR;
        length = function(
            text, reinterpret_cast<UChar *>(result.data()), int32_t(result.size()), &error);
    }
    if (U_FAILURE(error))
        return text;
    result.truncate(length);
    return result;
}

const UChar *icu_source(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

} // namespace

// ICU's root locale gives the Unicode default mappings; like Python's str.lower
// it applies the Final_Sigma rule, the one context rule without a locale.
QString to_lower_full(const QString &text)
{
    return map_case(text, [](const QString &src, UChar *dest, int32_t capacity, UErrorCode *e) {
        return u_strToLower(dest, capacity, icu_source(src), int32_t(src.size()), "", e);
    });
}

QString to_upper_full(const QString &text)
{
    return map_case(text, [](const QString &src, UChar *dest, int32_t capacity, UErrorCode *e) {
        return u_strToUpper(dest, capacity, icu_source(src), int32_t(src.size()), "", e);
    });
}

// Full folding ("ß" gives "ss"); QString::toCaseFolded only does the simple one.
QString case_fold_full(const QString &text)
{
    return map_case(text, [](const QString &src, UChar *dest, int32_t capacity, UErrorCode *e) {
        return u_strFoldCase(
            dest, capacity, icu_source(src), int32_t(src.size()), U_FOLD_CASE_DEFAULT, e);
    });
}

// Categories come from Qt's tables (the same Unicode version as the Python that
// runs the generated modules), never from ICU, which may be a version ahead.
bool is_printable(char32_t c)
{
    if (c > 0x10FFFF)
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Separator_Space:
        return false;
    default:
        return true;
    }
}

bool is_decimal_digit(char32_t c)
{
    return c <= 0x10FFFF && QChar::category(c) == QChar::Number_DecimalDigit;
}

int decimal_digit_value(char32_t c)
{
    // QChar::digitValue also knows digits of category No (superscripts and
    // the like); only Nd characters are decimal digits.
    if (!is_decimal_digit(c))
        return -1;
    return QChar::digitValue(c);
}

char32_t next_code_point(QStringView text, qsizetype &i)
{
    const char16_t c = text[i].unicode();
    ++i;
    if (QChar::isHighSurrogate(c) && i < text.size() && QChar::isLowSurrogate(text[i].unicode())) {
        const char32_t low = text[i].unicode();
        ++i;
        return QChar::surrogateToUcs4(c, char16_t(low));
    }
    return c;
}

int compare_code_points(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = next_code_point(a, i);
        const char32_t cb = next_code_point(b, j);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace kavenor
