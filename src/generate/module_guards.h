// Guards that keep texts typed by the user from breaking the Python of a
// regimen module: how values stand inside protocol items, which
// placeholders stay live, and which characters may break a module line.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

namespace kavenor {

// Appends the text as it must stand inside a one-line f-string between
// double quotes, so that it prints exactly as typed: backslash and double
// quote escaped, braces doubled, and every character that literal rendering
// escapes (tab, line breaks and other control characters, U+2028 and the
// other characters that are not printable, a lone surrogate) written as its
// escape. Each "{num}" is kept as it is when keep_num_marker is set, for the
// skeleton to replace with the line number.
void append_item_text(QString &out, QStringView text, bool keep_num_marker);

// The placeholders of a sanitized text as the module writes them. A
// placeholder the sanitizer kept stays live when its name is allowed; a day
// index {d[n]} only when n is written in ASCII digits and lies between 0 and
// last_day, and it is then written in plain decimal ("{d[007]}" gives
// "{d[7]}"). Every other one is doubled so that it prints literally. With
// pair_braces, every brace outside the live placeholders is paired left to
// right as an f-string reads it ("{{", "}}") and a brace without a partner is
// doubled, so the text is always a valid f-string body.
QString guard_placeholders(
    const QString &sanitized, const QSet<QString> &allowed, qint64 last_day, bool pair_braces);

// What a lone carriage return becomes in guard_line_breaks.
enum class CarriageReturn {
    LineBreak, // a line feed, as Python itself reads it in source text
    Escape, // the escape "\r", so that it prints as itself inside a string
    // For Python source such as the protocol literal: inside a string
    // literal the escape "\r" (a line break there would end a one-line
    // literal early), a blank inside a raw literal (where no escape works),
    // a line feed after a backslash (a continuation, as Python reads it) and
    // outside literals.
    BySource,
};

// Leaves the line feed as the only line break: CR LF becomes LF; VT, FF,
// 0x1C to 0x1E, NEL, U+2028, U+2029, NUL and lone surrogates are written as
// their escapes ("\x0b", "\u2028", ...). Every other character stays.
QString guard_line_breaks(const QString &text, CarriageReturn lone_cr);

// Where CarriageReturn::BySource makes a lone carriage return a line feed
// (outside string literals, or after a backslash), in ascending order.
QList<qsizetype> lone_cr_line_feeds(QStringView text);

// No line but the first may begin with "def " (the function-map cut would
// start a new function there): in protocol text such a line gets one leading
// blank, in comments text its "d" is written as the escape "\x64".
QString indent_def_lines(const QString &text);

// Appends indent_def_lines(guard_placeholders(sanitize_placeholders(text,
// allowed, true), allowed, last_day, false)) in one pass, without the texts
// in between, when guard_line_breaks would leave the text as it is (no
// carriage return, no line break but LF, no NUL, no surrogate). Returns
// false, appending nothing, for any other text.
bool append_plain_protocol(
    QString &out, QStringView text, const QSet<QString> &allowed, qint64 last_day);

// The same for the comments: appends escape_def_lines(guard_line_breaks(
// safe_str_for_triple_quotes(guard_placeholders(sanitize_placeholders(text,
// allowed, true), allowed, last_day, true)), CarriageReturn::Escape)) when
// the text is as plain; else returns false, appending nothing.
bool append_plain_comments(
    QString &out, QStringView text, const QSet<QString> &allowed, qint64 last_day);
QString escape_def_lines(const QString &text);

} // namespace kavenor
