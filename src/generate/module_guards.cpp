#include "generate/module_guards.h"

#include "text/py_literal.h"
#include "text/unicode_text.h"

#include <algorithm>

namespace kavenor {

namespace {

constexpr QStringView NUM_MARKER = u"{num}";

// Characters that literal rendering writes as an escape.
bool needs_escape(char32_t c)
{
    return c < 0x20 || c == 0x7F || (c > 0x7F && !is_printable(c));
}

// The escape of one character (one code point, or one lone surrogate), as
// literal rendering writes it: the literal without its quotes.
QString escape_of(QStringView one_char)
{
    const QString literal = py_str_literal(one_char.toString());
    return literal.mid(1, literal.size() - 2);
}

// Characters that the function-map cut treats as line breaks, NUL (which
// Python refuses in source text) and lone surrogates (which UTF-8 cannot
// carry).
bool breaks_module_line(char32_t c)
{
    switch (c) {
    case 0x0000:
    case 0x000B:
    case 0x000C:
    case 0x001C:
    case 0x001D:
    case 0x001E:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return c >= 0xD800 && c <= 0xDFFF;
    }
}

void append_escaped(QString &out, QStringView text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        const char32_t c = next_code_point(text, i);
        switch (c) {
        case U'\\':
            out.append(u"\\\\");
            break;
        case U'"':
            out.append(u"\\\"");
            break;
        case U'{':
            out.append(u"{{");
            break;
        case U'}':
            out.append(u"}}");
            break;
        default:
            if (needs_escape(c))
                out.append(escape_of(text.mid(start, i - start)));
            else
                out.append(text.mid(start, i - start));
        }
    }
}

// The day of an inner text "d[n]" with n in decimal digits of any script:
// NOT_DAY_INDEX when it is no day index, NOT_ASCII when n is not written in
// ASCII digits, else the day (a huge one saturated beyond every cycle).
constexpr qint64 NOT_DAY_INDEX = -1;
constexpr qint64 NOT_ASCII = -2;
qint64 day_index(QStringView inner)
{
    if (inner.size() < 4 || !inner.startsWith(u"d[") || !inner.endsWith(u']'))
        return NOT_DAY_INDEX;
    const QStringView digits = inner.mid(2, inner.size() - 3);
    bool ascii = true;
    qint64 day = 0;
    qsizetype i = 0;
    while (i < digits.size()) {
        const char32_t c = next_code_point(digits, i);
        if (!is_decimal_digit(c))
            return NOT_DAY_INDEX;
        if (c < U'0' || c > U'9') {
            ascii = false;
            continue;
        }
        // Any day beyond a 32-bit number is beyond every cycle.
        day = std::min<qint64>(day * 10 + (c - U'0'), qint64(1) << 32);
    }
    return ascii ? day : NOT_ASCII;
}

// The end (one past the closing brace) of the single-brace placeholder that
// starts at text[i], or -1: an opening brace not preceded by one, one or more
// characters none of which is a brace, a closing brace not followed by one.
qsizetype placeholder_end(QStringView text, qsizetype i)
{
    if (text[i] != u'{' || (i > 0 && text[i - 1] == u'{'))
        return -1;
    qsizetype j = i + 1;
    while (j < text.size() && text[j] != u'{' && text[j] != u'}')
        ++j;
    if (j == i + 1 || j == text.size() || text[j] != u'}')
        return -1;
    if (j + 1 < text.size() && text[j + 1] == u'}')
        return -1;
    return j + 1;
}

bool is_identifier_char(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c.unicode() >= 0x80;
}

// Whether the name before a quote is a string prefix of Python that makes
// the literal raw: r, br, rb, fr or rf, in either case.
bool is_raw_prefix(QStringView name)
{
    static const QStringList raw_prefixes = {QStringLiteral("r"), QStringLiteral("br"),
        QStringLiteral("rb"), QStringLiteral("fr"), QStringLiteral("rf")};
    return name.size() <= 2 && raw_prefixes.contains(name.toString().toLower());
}

// Every lone carriage return of Python source text replaced as BySource
// says. The text is read as Python's tokenizer reads it: comments, and string
// literals with their prefixes, quotes and backslashes; a line break ends a
// one-line literal (left broken, as it was). CR LF pairs stay as they are.
QString carriage_returns_by_source(QStringView text)
{
    enum class State { Code, Comment, Literal };
    State state = State::Code;
    QChar quote;
    bool triple = false;
    bool raw = false;
    qsizetype word_start = 0; // start of the identifier that ends at i, if any
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    auto lone_cr
        = [&](qsizetype i) { return text[i] == u'\r' && (i + 1 >= n || text[i + 1] != u'\n'); };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        switch (state) {
        case State::Code:
            if (c == u'#') {
                state = State::Comment;
            } else if (c == u'\'' || c == u'"') {
                // A name just before the quote is the literal's prefix only
                // when it is one; otherwise the literal has none.
                state = State::Literal;
                quote = c;
                raw = is_raw_prefix(text.mid(word_start, i - word_start));
                triple = i + 2 < n && text[i + 1] == c && text[i + 2] == c;
                if (triple) {
                    out.append(text.mid(i, 2));
                    i += 2;
                }
            } else if (lone_cr(i)) {
                out.append(u'\n');
                word_start = i + 1;
                continue;
            }
            out.append(c);
            if (!is_identifier_char(c))
                word_start = i + 1;
            continue;
        case State::Comment:
            if (lone_cr(i)) {
                out.append(u'\n');
                state = State::Code;
                word_start = i + 1;
                continue;
            }
            if (c == u'\n') {
                state = State::Code;
                word_start = i + 1;
            }
            out.append(c);
            continue;
        case State::Literal:
            break;
        }
        if (c == u'\\' && i + 1 < n) {
            // The backslash takes the next character with it, a quote
            // included, in raw literals too.
            out.append(c);
            ++i;
            out.append(lone_cr(i) ? QChar(u'\n') : text[i]);
            if (text[i] == u'\r' && !lone_cr(i))
                out.append(text[++i]);
            continue;
        }
        if (lone_cr(i)) {
            out.append(raw ? QStringView(u" ") : QStringView(u"\\r"));
            continue;
        }
        out.append(c);
        const bool line_end = c == u'\n' || (c == u'\r' && i + 1 < n && text[i + 1] == u'\n');
        if (!triple && line_end) {
            // A one-line literal cannot hold a line break: Python ends it in
            // error there, and so do we, to read on from the next line.
            if (c == u'\r')
                out.append(text[++i]);
            state = State::Code;
            word_start = i + 1;
        } else if (c == quote && (!triple || (i + 2 < n && text[i + 1] == c && text[i + 2] == c))) {
            if (triple) {
                out.append(text.mid(i + 1, 2));
                i += 2;
            }
            state = State::Code;
            word_start = i + 1;
        }
    }
    return out;
}

// Applies to_line(line, first) to every line-feed line of the text.
template <typename F> QString map_lines(const QString &text, F to_line)
{
    QString out;
    out.reserve(text.size() + 16);
    qsizetype start = 0;
    bool first = true;
    for (;;) {
        const qsizetype end = text.indexOf(u'\n', start);
        const QStringView line = QStringView(text).mid(start, end < 0 ? -1 : end - start);
        to_line(out, line, first);
        if (end < 0)
            break;
        out.append(u'\n');
        start = end + 1;
        first = false;
    }
    return out;
}

} // namespace

void append_item_text(QString &out, QStringView text, bool keep_num_marker)
{
    if (!keep_num_marker) {
        append_escaped(out, text);
        return;
    }
    qsizetype start = 0;
    for (qsizetype at = text.indexOf(NUM_MARKER); at >= 0; at = text.indexOf(NUM_MARKER, start)) {
        append_escaped(out, text.mid(start, at - start));
        out.append(NUM_MARKER);
        start = at + NUM_MARKER.size();
    }
    append_escaped(out, text.mid(start));
}

QString guard_placeholders(
    const QString &sanitized, const QSet<QString> &allowed, qint64 last_day, bool pair_braces)
{
    const QStringView text = sanitized;
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'{' && c != u'}') {
            out.append(c);
            ++i;
            continue;
        }
        const qsizetype end = c == u'{' ? placeholder_end(text, i) : -1;
        if (end >= 0) {
            const QString inner = strip_ws(text.mid(i + 1, end - i - 2).toString());
            const qint64 day = day_index(inner);
            if (day >= 0 && day <= last_day) {
                out.append(QStringLiteral("{d[") + QString::number(day) + QStringLiteral("]}"));
            } else if (day == NOT_DAY_INDEX && allowed.contains(inner)) {
                out.append(QLatin1Char('{') + inner + QLatin1Char('}'));
            } else {
                out.append(QStringLiteral("{{") + inner + QStringLiteral("}}"));
            }
            i = end;
            continue;
        }
        if (!pair_braces) {
            out.append(c);
            ++i;
            continue;
        }
        // A pair as an f-string reads it, or a lone brace made into one.
        out.append(c);
        out.append(c);
        i += i + 1 < text.size() && text[i + 1] == c ? 2 : 1;
    }
    return out;
}

QString guard_line_breaks(const QString &text, CarriageReturn lone_cr)
{
    if (lone_cr == CarriageReturn::BySource)
        return guard_line_breaks(carriage_returns_by_source(text), CarriageReturn::LineBreak);
    const QStringView view = text;
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < view.size()) {
        const qsizetype start = i;
        const char32_t c = next_code_point(view, i);
        if (c == U'\r') {
            if (i < view.size() && view[i] == u'\n') {
                out.append(u'\n');
                ++i;
            } else {
                out.append(lone_cr == CarriageReturn::LineBreak ? u"\n" : u"\\r");
            }
        } else if (breaks_module_line(c)) {
            out.append(escape_of(view.mid(start, i - start)));
        } else {
            out.append(view.mid(start, i - start));
        }
    }
    return out;
}

QString indent_def_lines(const QString &text)
{
    if (!text.contains(u"\ndef "))
        return text;
    return map_lines(text, [](QString &out, QStringView line, bool first) {
        if (!first && line.startsWith(u"def "))
            out.append(u' ');
        out.append(line);
    });
}

QString escape_def_lines(const QString &text)
{
    if (!text.contains(u"\ndef "))
        return text;
    return map_lines(text, [](QString &out, QStringView line, bool first) {
        if (!first && line.startsWith(u"def ")) {
            out.append(u"\\x64");
            out.append(line.mid(1));
        } else {
            out.append(line);
        }
    });
}

} // namespace kavenor
