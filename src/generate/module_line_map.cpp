#include "generate/module_line_map.h"

#include "generate/module_guards.h"
#include "text/py_literal.h"
#include "text/unicode_text.h"

#include <algorithm>

namespace kavenor {

namespace {

// The module line that a break at text[i] begins, if any; line_feeds are
// the lone carriage returns that the builder writes as line feeds.
bool begins_module_line(QStringView text, qsizetype i, const QList<qsizetype> &line_feeds)
{
    const QChar c = text[i];
    if (c == u'\n')
        return true;
    if (c == u'\r') {
        return (i + 1 < text.size() && text[i + 1] == u'\n')
            || std::binary_search(line_feeds.cbegin(), line_feeds.cend(), i);
    }
    return false;
}

// The start of the next placeholder that the sanitizer matches, from i on;
// -1 when there is none.
qsizetype next_placeholder(QStringView text, qsizetype i)
{
    for (i = text.indexOf(u'{', i); i >= 0; i = text.indexOf(u'{', i + 1)) {
        if (placeholder_match_end(text, i) >= 0)
            return i;
    }
    return -1;
}

// The text with the white space that the sanitizer trims inside each
// placeholder made blanks: where string literals begin and end is then read
// as in the sanitized text (a line break dropped there no longer ends a
// one-line literal), at the positions of the text as typed.
QString as_sanitized(QStringView text)
{
    QString shadow = text.toString();
    for (qsizetype i = next_placeholder(text, 0); i >= 0; i = next_placeholder(text, i)) {
        const qsizetype stop = placeholder_match_end(text, i);
        const QStringView inner = text.mid(i + 1, stop - i - 2);
        const QStringView name = stripped_view(inner);
        const qsizetype name_start = name.isEmpty() ? stop - 1 : name.data() - text.data();
        for (qsizetype k = i + 1; k < stop - 1; ++k) {
            if (k < name_start || k >= name_start + name.size())
                shadow[k] = u' ';
        }
        i = stop;
    }
    return shadow;
}

} // namespace

QList<int> block_source_lines(QStringView text, bool trimmed, bool python_source)
{
    const QList<qsizetype> line_feeds
        = python_source ? lone_cr_line_feeds(as_sanitized(text)) : QList<qsizetype>();
    qsizetype begin = 0;
    qsizetype end = text.size();
    if (trimmed) {
        const QStringView kept = stripped_view(text);
        begin = kept.data() - text.data();
        end = begin + kept.size();
    }
    int line = 1;
    for (qsizetype i = 0; i < begin;) {
        const qsizetype length = line_break_length(text, i);
        line += length > 0 ? 1 : 0;
        i += length > 0 ? length : 1;
    }
    QList<int> lines {line};
    // White space at the ends of the text is no part of any placeholder, so
    // the placeholders of the kept text are those of the whole.
    const QStringView kept = text.left(end);
    qsizetype placeholder = next_placeholder(kept, begin);
    qsizetype i = begin;
    while (i < end) {
        qsizetype pad_end = -1; // inside a placeholder: where its trimmed name begins
        qsizetype pad_start = -1; // and where the white space after it begins
        qsizetype stop = end;
        if (i == placeholder) {
            stop = placeholder_match_end(kept, i);
            const QStringView inner = kept.mid(i + 1, stop - i - 2);
            const QStringView name = stripped_view(inner);
            pad_end = name.data() - kept.data();
            pad_start = pad_end + name.size();
        } else if (placeholder >= 0) {
            stop = placeholder;
        }
        while (i < stop) {
            const qsizetype length = line_break_length(kept, i);
            if (length == 0) {
                ++i;
                continue;
            }
            ++line;
            const bool dropped = pad_end >= 0 && (i < pad_end || i >= pad_start);
            if (!dropped && begins_module_line(kept, i, line_feeds))
                lines.append(line);
            i += length;
        }
        if (pad_end >= 0)
            placeholder = next_placeholder(kept, i);
    }
    return lines;
}

} // namespace kavenor
