// CPython as the judge of the text helpers: random texts with the characters
// that trouble Unicode code, and one python3 run per test that answers for a
// whole batch. Texts travel as hex of UTF-16LE inside JSON, so lone
// surrogates survive the trip both ways.
#pragma once

#include "text/json.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace kavenor::test {

// A QString of exactly these UTF-16 units (QString::fromUtf16 would drop a
// leading byte-order mark); write embedded NULs with an explicit length.
inline QString u16(std::u16string_view text)
{
    return QStringView(text.data(), qsizetype(text.size())).toString();
}

// A text of one UTF-16 unit, such as a lone surrogate.
inline QString unit(char16_t c)
{
    return QString(QChar(c));
}

// The fixed seed of every random batch, so that a failure reproduces.
inline constexpr std::uint32_t ORACLE_SEED = 20260215;

// A random text of 0..max_length code points drawn from pools of ASCII,
// Cyrillic, Greek, quotes, backslashes, controls, white space of every kind,
// zero-width characters, line and paragraph separators, combining marks,
// digits of several scripts, astral and private-use characters, lone
// surrogates and unassigned code points. Characters that Unicode 15 added
// are never drawn: Python 3.11 and Qt know Unicode 14 only.
QString random_text(std::mt19937 &rng, int max_length);

// One random character of the same pools, as a text (one or two units).
char32_t random_code_point(std::mt19937 &rng);

// True when the code point was first assigned in Unicode 15 or later.
bool assigned_after_unicode_14(char32_t c);

std::string to_hex(const QString &text);
QString from_hex(const std::string &hex);
Json hex_list(const QStringList &texts);
QStringList texts_of_hex_list(const Json &list);

// Python helpers every oracle script can use: dec(hex) -> str, enc(str) -> hex.
extern const char *const PY_HEX_HELPERS;

// Runs the script (after PY_HEX_HELPERS) with the JSON input on stdin; the
// script prints one JSON document. On failure returns null and sets error.
Json run_oracle(const QString &script, const Json &input, QString *error);

// Shows a text with its code points, for failure messages.
QString describe(const QString &text);

} // namespace kavenor::test
