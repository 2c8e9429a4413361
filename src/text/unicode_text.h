// Unicode text services shared by every subsystem: trimming, line splitting,
// full case mapping and character classes, all without locale tailoring.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kavenor {

// White space for trimming: U+0009..U+000D, U+001C..U+001F, U+0020, U+0085,
// U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t c);

// Removes white space (as above) at both ends.
QString strip_ws(const QString &text);
QString lstrip_ws(const QString &text);
QString rstrip_ws(const QString &text);
// The same trimming as strip_ws, as a view into the text (no copy).
QStringView stripped_view(QStringView text);

// Splits at LF, CR, CR LF (one break), VT, FF, 0x1C, 0x1D, 0x1E, U+0085,
// U+2028 and U+2029. A break at the very end does not start an empty last line.
QStringList split_lines(const QString &text);
// The length of the line break that split_lines sees at text[i]: 2 for CR
// LF, 1 for any other break, 0 when text[i] begins none.
qsizetype line_break_length(QStringView text, qsizetype i);

// Full Unicode default case mappings (no locale tailoring). Lower-casing
// applies the Final_Sigma context rule, as Python's str.lower does.
QString to_lower_full(const QString &text);
QString to_upper_full(const QString &text);
QString case_fold_full(const QString &text);

// Printable in the sense of literal rendering: not of category Cc, Cf, Cs,
// Co, Cn, Zl, Zp or Zs (ASCII blank excepted by the callers).
bool is_printable(char32_t c);

// Unicode decimal digit (category Nd).
bool is_decimal_digit(char32_t c);
// Value 0..9 of a decimal digit, or -1.
int decimal_digit_value(char32_t c);

// The code point starting at text[i]; advances i past it. A surrogate that is
// not part of a pair is a code point of its own (U+D800..U+DFFF).
char32_t next_code_point(QStringView text, qsizetype &i);

// Compares two texts code point by code point (not UTF-16 unit by unit, which
// puts astral characters before U+E000..U+FFFF): negative, 0 or positive.
int compare_code_points(QStringView a, QStringView b);

} // namespace kavenor
