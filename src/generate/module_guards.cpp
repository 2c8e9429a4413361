#include "generate/module_guards.h"

#include "text/day_index.h"
#include "text/py_literal.h"
#include "text/unicode_text.h"

#include <algorithm>
#include <initializer_list>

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
    const std::optional<DayIndex> index = read_day_index(inner);
    if (!index)
        return NOT_DAY_INDEX;
    return index->ascii ? index->day : NOT_ASCII;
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
QString carriage_returns_by_source(QStringView text, QList<qsizetype> *feeds = nullptr)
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
                if (feeds)
                    feeds->append(i);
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
                if (feeds)
                    feeds->append(i);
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
            if (feeds && lone_cr(i))
                feeds->append(i);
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
    // Text between braces is copied in runs, not character by character, and
    // only once something changes: the protocol of a long regimen is hundreds
    // of thousands of characters, most often left as they are.
    QString out;
    qsizetype copied = 0;
    const auto replace
        = [&](qsizetype from, qsizetype to, std::initializer_list<QStringView> parts) {
              if (out.isNull())
                  out.reserve(text.size() + text.size() / 8 + 16);
              out.append(text.mid(copied, from - copied));
              for (const QStringView part : parts)
                  out.append(part);
              copied = to;
          };
    QString name; // reused for the set lookups
    qsizetype next_open = text.indexOf(u'{');
    qsizetype next_close = text.indexOf(u'}');
    qsizetype i = 0;
    for (;;) {
        if (next_open >= 0 && next_open < i)
            next_open = text.indexOf(u'{', i);
        if (next_close >= 0 && next_close < i)
            next_close = text.indexOf(u'}', i);
        if (next_open < 0 && next_close < 0)
            break;
        i = next_open < 0    ? next_close
            : next_close < 0 ? next_open
                             : std::min(next_open, next_close);
        const QChar c = text[i];
        const qsizetype end = c == u'{' ? placeholder_match_end(text, i) : -1;
        if (end >= 0) {
            const QStringView whole = text.mid(i + 1, end - i - 2);
            const QStringView inner = stripped_view(whole);
            const qint64 day = day_index(inner);
            if (day >= 0 && day <= last_day) {
                const QString number = QString::number(day);
                if (inner.size() != whole.size() || inner.mid(2, inner.size() - 3) != number)
                    replace(i, end, {u"{d[", number, u"]}"});
            } else {
                name.setUnicode(inner.data(), inner.size());
                if (day == NOT_DAY_INDEX && allowed.contains(name)) {
                    if (inner.size() != whole.size())
                        replace(i, end, {u"{", inner, u"}"});
                } else {
                    replace(i, end, {u"{{", inner, u"}}"});
                }
            }
            i = end;
            continue;
        }
        if (!pair_braces) {
            ++i;
            continue;
        }
        // A pair as an f-string reads it, or a lone brace made into one.
        const bool paired = i + 1 < text.size() && text[i + 1] == c;
        if (!paired)
            replace(i + 1, i + 1, {QStringView(&c, 1)});
        i += paired ? 2 : 1;
    }
    if (out.isNull())
        return sanitized;
    out.append(text.mid(copied));
    return out;
}

namespace {

// A unit that guard_line_breaks may have to change: a carriage return, a
// character of breaks_module_line, or half of a surrogate pair (the pair is
// then looked at as a whole).
bool may_break_module_line(char16_t u)
{
    if (u >= 0x20 && u < 0x85)
        return false;
    return u == u'\r' || breaks_module_line(u) || QChar::isSurrogate(u);
}

} // namespace

QList<qsizetype> lone_cr_line_feeds(QStringView text)
{
    QList<qsizetype> feeds;
    if (text.contains(u'\r'))
        carriage_returns_by_source(text, &feeds);
    return feeds;
}

QString guard_line_breaks(const QString &text, CarriageReturn lone_cr)
{
    if (lone_cr == CarriageReturn::BySource)
        return guard_line_breaks(carriage_returns_by_source(text), CarriageReturn::LineBreak);
    const QStringView view = text;
    qsizetype i = 0;
    while (i < view.size() && !may_break_module_line(view[i].unicode()))
        ++i;
    if (i == view.size())
        return text;
    QString out;
    out.reserve(text.size() + 16);
    qsizetype copied = 0;
    while (i < view.size()) {
        if (!may_break_module_line(view[i].unicode())) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        const char32_t c = next_code_point(view, i);
        if (c == U'\r') {
            out.append(view.mid(copied, start - copied));
            if (i < view.size() && view[i] == u'\n') {
                out.append(u'\n');
                ++i;
            } else {
                out.append(lone_cr == CarriageReturn::LineBreak ? u"\n" : u"\\r");
            }
            copied = i;
        } else if (breaks_module_line(c)) {
            out.append(view.mid(copied, start - copied));
            out.append(escape_of(view.mid(start, i - start)));
            copied = i;
        }
    }
    out.append(view.mid(copied));
    return out;
}

namespace {

// A unit that may_break_module_line would look at, or another control
// character than tab and LF, as 1; else 0. Without branches, so that the
// compiler can test many units at once.
char16_t odd_unit(char16_t u)
{
    return char16_t((u < 0x20) & (u != u'\t') & (u != u'\n')) | char16_t(u == 0x85)
        | char16_t((u & 0xFFFE) == 0x2028) | char16_t((u & 0xF800) == 0xD800);
}

// Text that the line-break guard leaves as it is, with no control character
// but tab and LF. A protocol runs to hundreds of thousands of characters: the
// units are looked at in blocks of a fixed length, which the compiler turns
// into vector instructions.
bool is_plain_text(QStringView text)
{
    constexpr qsizetype BLOCK = 256;
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (; i + BLOCK <= n; i += BLOCK) {
        char16_t odd = 0;
        for (qsizetype k = 0; k < BLOCK; ++k)
            odd |= odd_unit(units[i + k]);
        if (odd)
            return false;
    }
    char16_t odd = 0;
    for (; i < n; ++i)
        odd |= odd_unit(units[i]);
    return odd == 0;
}

// Some line after the first begins with "def ".
bool has_def_line(QStringView text)
{
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1)) {
        if (text.mid(at + 1).startsWith(u"def "))
            return true;
    }
    return false;
}

// Appends a piece of protocol text in which every line after the first that
// begins with "def " gets one leading blank (as indent_def_lines does).
void append_indenting_def(QString &out, QStringView piece)
{
    qsizetype copied = 0;
    for (qsizetype at = piece.indexOf(u'\n'); at >= 0; at = piece.indexOf(u'\n', at + 1)) {
        if (!piece.mid(at + 1).startsWith(u"def "))
            continue;
        out.append(piece.mid(copied, at + 1 - copied));
        out.append(u' ');
        copied = at + 1;
    }
    out.append(piece.mid(copied));
}

// Appends a run of comments text without braces as it stands inside the
// module's '''-string: as safe_str_for_triple_quotes, then escape_def_lines
// would write it. at_end: the run ends the text, so that one or two
// apostrophes at its end are escaped too.
void append_comment_run(QString &out, QStringView run, bool at_end)
{
    qsizetype tail = run.size();
    if (at_end) {
        qsizetype apostrophes = 0;
        while (apostrophes < run.size() && run[run.size() - 1 - apostrophes] == u'\'')
            ++apostrophes;
        tail -= apostrophes % 3;
    }
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < tail) {
        const char16_t c = run[i].unicode();
        if (c == u'\\') {
            out.append(run.mid(copied, i + 1 - copied));
            out.append(u'\\');
            copied = ++i;
        } else if (c == u'\'' && i + 2 < tail && run[i + 1] == u'\'' && run[i + 2] == u'\'') {
            out.append(run.mid(copied, i - copied));
            out.append(u"\\'\\'\\'");
            copied = i += 3;
        } else if (c == u'\n' && run.mid(i + 1).startsWith(u"def ")) {
            out.append(run.mid(copied, i + 1 - copied));
            out.append(u"\\x64");
            copied = i += 2;
        } else {
            ++i;
        }
    }
    out.append(run.mid(copied, tail - copied));
    for (qsizetype k = tail; k < run.size(); ++k)
        out.append(u"\\'");
}

// Appends the placeholder with the trimmed inner text as the sanitizer and
// then the guard write it. A placeholder that the sanitizer keeps live is
// one that the guard matches again, and no other: so each placeholder is
// decided once, on the trimmed inner text, as the guard decides it.
// append_inner writes the inner text of a doubled placeholder.
template <typename AppendInner>
void append_decided_placeholder(QString &out, QStringView inner, const QSet<QString> &allowed,
    qint64 last_day, QString &name, AppendInner append_inner)
{
    const qint64 day = day_index(inner);
    if (day >= 0 && day <= last_day) {
        out.append(u"{d[");
        out.append(QString::number(day));
        out.append(u"]}");
        return;
    }
    name.setUnicode(inner.data(), inner.size());
    const bool live = day == NOT_DAY_INDEX && allowed.contains(name);
    out.append(live ? u"{" : u"{{");
    append_inner(inner);
    out.append(live ? u"}" : u"}}");
}

} // namespace

bool append_plain_protocol(
    QString &out, QStringView text, const QSet<QString> &allowed, qint64 last_day)
{
    if (!is_plain_text(text))
        return false;
    const auto append_inner = [&out](QStringView inner) { append_indenting_def(out, inner); };
    QString name; // reused for the set lookups
    qsizetype copied = 0;
    for (qsizetype i = text.indexOf(u'{'); i >= 0; i = text.indexOf(u'{', i)) {
        const qsizetype end = placeholder_match_end(text, i);
        if (end < 0) {
            ++i;
            continue;
        }
        append_indenting_def(out, text.mid(copied, i - copied));
        append_decided_placeholder(out, stripped_view(text.mid(i + 1, end - i - 2)), allowed,
            last_day, name, append_inner);
        copied = i = end;
    }
    append_indenting_def(out, text.mid(copied));
    return true;
}

bool append_plain_comments(
    QString &out, QStringView text, const QSet<QString> &allowed, qint64 last_day)
{
    if (!is_plain_text(text))
        return false;
    // Runs of apostrophes and the lines never reach across a brace, so each
    // run between braces is escaped on its own.
    const auto append_inner = [&out](QStringView inner) { append_comment_run(out, inner, false); };
    QString name; // reused for the set lookups
    qsizetype run_start = 0;
    qsizetype next_open = text.indexOf(u'{');
    qsizetype next_close = text.indexOf(u'}');
    qsizetype i = 0;
    for (;;) {
        if (next_open >= 0 && next_open < i)
            next_open = text.indexOf(u'{', i);
        if (next_close >= 0 && next_close < i)
            next_close = text.indexOf(u'}', i);
        if (next_open < 0 && next_close < 0)
            break;
        i = next_open < 0    ? next_close
            : next_close < 0 ? next_open
                             : std::min(next_open, next_close);
        append_comment_run(out, text.mid(run_start, i - run_start), false);
        const QChar c = text[i];
        const qsizetype end = c == u'{' ? placeholder_match_end(text, i) : -1;
        if (end >= 0) {
            append_decided_placeholder(out, stripped_view(text.mid(i + 1, end - i - 2)), allowed,
                last_day, name, append_inner);
            i = end;
        } else {
            // A pair as an f-string reads it, or a lone brace made into one.
            out.append(c);
            out.append(c);
            i += i + 1 < text.size() && text[i + 1] == c ? 2 : 1;
        }
        run_start = i;
    }
    append_comment_run(out, text.mid(run_start), true);
    return true;
}

QString indent_def_lines(const QString &text)
{
    if (!has_def_line(text))
        return text;
    return map_lines(text, [](QString &out, QStringView line, bool first) {
        if (!first && line.startsWith(u"def "))
            out.append(u' ');
        out.append(line);
    });
}

QString escape_def_lines(const QString &text)
{
    if (!has_def_line(text))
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
