// Reading JSON that anyone may have written: drafts, the settings file, the
// function map of a protocol file. Whatever the bytes hold, the reader gives
// a value or a refusal; it never throws, recurses no deeper than
// MAX_JSON_DEPTH, and takes time linear in its size.
#pragma once

#include "text/json.h"
#include "text/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>

namespace kavenor {

// No file of ours nests nearly this deep. Deeper nesting is refused while
// reading, so that no later walk of a value (dump, copy, comparison) can run
// out of stack.
inline constexpr std::size_t MAX_JSON_DEPTH = 256;

// The most characters of a stored value that a message quotes.
inline constexpr qsizetype MAX_QUOTED_CHARS = 80;

// The value of a JSON text; refused, with the reason, for text that is not
// JSON (bad syntax, invalid UTF-8, trailing data), a number
// beyond the range of a double (1e400), or nesting deeper than
// MAX_JSON_DEPTH. The reason is one Ukrainian sentence on one line; for
// syntax it begins with the place ("Рядок 2, позиція 5: текст обривається;
// очікувалося: «}».") and quotes nothing longer than excerpt() gives. A name given twice in an
// object keeps its first place and takes the last value, as in Python. A byte-order mark at the
// very start is skipped; a reader that must refuse one checks for it first.
// Bytes with READ_SPARE_BYTES of spare capacity after them (as read_bounded
// gives them) are read where they lie, others from a copy.
Result<Json> parse_json(const QByteArray &bytes);

// The same reading by the reader that names the place of a fault, which
// parse_json falls back to on a refusal: some ten times slower on a large
// text. For tests that hold the two to the same values.
Result<Json> parse_json_exact(QByteArrayView bytes);

// The text as a message may quote it: its first MAX_QUOTED_CHARS characters,
// with "…" after a text that was cut (never between the halves of a pair).
QString excerpt(QStringView text);

} // namespace kavenor
