// Making user texts safe inside generated Python: the placeholder sanitizer,
// triple-quote escaping and the rendering of literals (as Python's repr()).
#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>

namespace kavenor {

// A single-brace placeholder: "(?<!\{)\{([^{}]+)\}(?!\})".
const QRegularExpression &PLACEHOLDER_RE();

// The end (one past the closing brace) of the placeholder PLACEHOLDER_RE
// matches when it starts at text[i], or -1 when no match starts there.
qsizetype placeholder_match_end(QStringView text, qsizetype i);

// Keeps allowed placeholders (and {d[n]} when allow_d_index) live; doubles
// the braces of every other single-brace placeholder. Inner text is trimmed.
QString sanitize_placeholders(
    const QString &text, const QSet<QString> &allowed_simple, bool allow_d_index = true);

// Escapes backslashes and runs of three apostrophes for a '''...''' string;
// one or two apostrophes left at the very end are escaped as well, so that
// they cannot merge with the closing quotes.
QString safe_str_for_triple_quotes(const QString &text);

// Literal rendering: exactly what Python's repr() gives for the string.
QString py_str_literal(const QString &text);

// Pair rendering: "(" literal ", " literal ")".
QString py_pair_literal(const QString &first, const QString &second);

// Number rendering: exactly Python's repr() of an int / a float.
QString py_int_literal(qint64 value);
QString py_float_literal(double value);

} // namespace kavenor
