/*
 * Reads the text of a protocol list written as a Python literal, sorts its blocks into a document,
 * and writes a document back as such a literal. Reader walks the text once: assignment, blocks,
 * items, strings, with the current position and the stack of open brackets as shared state. The
 * first fault stops the walk and is kept as the one error. In Document detail the pieces read
 * become lines and sections with a kind and day; in Verdict detail the same walk collects no text.
 * Lines keep their source, so write_protocol repeats those that have one and composes the others.
 */
#include "text/protocol_document.h"

#include "text/day_index.h"
#include "text/py_literal.h"
#include "text/text_position.h"
#include "text/unicode_text.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

namespace kavenor {

// The prefix is kept as typed, so "F", "fr" and "Rf" must count too. It is filled in Document
// detail alone; a Verdict reading leaves it empty.
bool ProtocolItem::formatted() const
{
    return prefix.contains(u'f', Qt::CaseInsensitive);
}

bool ProtocolItem::raw() const
{
    return prefix.contains(u'r', Qt::CaseInsensitive);
}

// Puts the pieces back together with single braces around each placeholder. Braces in text pieces
// are not doubled, so a printed "{x}" and a placeholder x look alike here; ProtocolLine::marked()
// is the form that tells them apart.
QString ProtocolItem::text() const
{
    QString out;
    for (const ProtocolPiece &piece : pieces) {
        if (piece.placeholder)
            out += u'{' + piece.text + u'}';
        else
            out += piece.text;
    }
    return out;
}

namespace {

constexpr QStringView TARGET = u"protocol_source";

// Works on one UTF-16 unit, so a letter outside the basic plane is seen as two halves. The first
// half is accepted as a start; a low surrogate alone is not.
bool is_name_start(char16_t c)
{
    return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
        || (c > 0x7F && (QChar::isLetter(c) || QChar::isHighSurrogate(c)));
}

// Both halves of a pair count here, so a scan over a name does not stop in the middle of a
// character.
bool is_name_char(char16_t c)
{
    return is_name_start(c) || (c >= u'0' && c <= u'9')
        || (c > 0x7F && (QChar::isLetterOrNumber(c) || QChar::isMark(c) || QChar::isSurrogate(c)));
}

// Tells what unexpected() reports as code from what it reports as a plain syntax fault. Digits,
// commas, quotes and closing brackets are left out, so they fall through to the later messages
// there.
bool is_code_char(char16_t c)
{
    return is_name_start(c) || QStringView(u".+-*/%@&|^~<>=!:;(").contains(QChar(c));
}

bool is_hex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool is_line_break(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

// What a placeholder may hold, blanks around it aside: a day date d[n], or
// words and blanks — a name the module fills, or text it prints as typed
// ("{вага}", "{Площа тіла}"), never code.
bool is_placeholder_text(QStringView name)
{
    // Takes a name already stripped of blanks. "d[3]" passes by read_day_index, "Площа тіла" by
    // the last test, and "a+1" by none of them, since "+" is neither a name character nor a blank.
    if (name.isEmpty())
        return false;
    // Nearly every name is ASCII letters, digits and "_".
    const bool ascii_name = std::all_of(name.begin(), name.end(), [](QChar ch) {
        const char16_t c = ch.unicode();
        return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9');
    });
    if (ascii_name)
        return true;
    if (read_day_index(name))
        return true;
    return std::all_of(name.begin(), name.end(),
        [](QChar c) { return is_name_char(c.unicode()) || is_white_space(c.unicode()); });
}

// Quotes a fragment for a one-line message: at most 40 UTF-16 units, cut at the first line break,
// with "…" whenever something was dropped. A fragment of 50 units on one line thus shows 40 and
// the "…".
QString shown(QStringView text)
{
    QString line = text.left(40).toString();
    for (qsizetype k = 0; k < line.size(); ++k) {
        if (is_line_break(line[k].unicode())) {
            line.truncate(k);
            break;
        }
    }
    if (line.size() < text.size())
        line += u'…';
    return u'«' + line + u'»';
}

// The characters that end a run of plain characters in a string: its
// escapes, an f-string's braces and line breaks (the quote is the string's).
constexpr auto STRING_STOPS = [] {
    // Sized to end at "}", the highest of the stops, which gives 126 entries. An index must
    // therefore be compared with u'}' first, as read_string does, or a Cyrillic letter would read
    // past the table.
    std::array<bool, u'}' + 1> stops {};
    for (const char16_t c : {u'\\', u'{', u'}', u'\n', u'\r'})
        stops[c] = true;
    return stops;
}();

// A recursive-descent reader over one text, good for a single run(). Methods that return bool give
// false once an error is recorded, and callers return at once, so nothing is read on after a
// fault.
class Reader
{
public:
    Reader(QStringView box, ProtocolDetail detail)
        : s_(box)
        , document_(detail == ProtocolDetail::Document)
    {
    }

    ProtocolReading run()
    {
        ProtocolReading reading;
        // Blanks at both ends are left out by narrowing i_ and end_ rather than by cutting s_.
        // Offsets thus stay relative to the whole box, which the error position and
        // make_document's box.mid() depend on.
        const QStringView kept = stripped_view(s_);
        i_ = kept.data() - s_.data();
        end_ = i_ + kept.size();
        if (!kept.startsWith(TARGET)) {
            fail(ProtocolProblem::NotLiteral, i_, kept.size(),
                kept.isEmpty() ? QStringLiteral("поле порожнє")
                               : QStringLiteral("текст не починається з «protocol_source»"));
        } else {
            i_ += TARGET.size();
            read_assignment(reading.blocks);
        }
        // Faults carry only an offset while reading; the line and column are worked out here,
        // once. In Document detail the blocks completed before the fault stay in the reading
        // beside the error, while the block that failed was never added.
        if (error_) {
            TextPosition position(s_);
            const TextPosition::LineColumn at = position.at(error_->offset);
            error_->line = at.line;
            error_->column = at.column;
            reading.error = std::move(error_);
            if (!document_)
                reading.blocks.clear();
        }
        return reading;
    }

private:
    // An opening bracket not closed yet. Its offset lets a message at the end of the text, or at a
    // wrong closing bracket, point back to the line where it was opened.
    struct Open
    {
        char16_t bracket;
        qsizetype offset;
    };

    // Past end_ this gives U+0000, so looking a few characters ahead needs no bounds check. A real
    // U+0000 in the text looks the same, which is why callers that need certainty also test done()
    // or compare with end_.
    char16_t at(qsizetype k) const { return k < end_ ? s_[k].unicode() : u'\0'; }
    bool done() const { return i_ >= end_; }

    int line_of(qsizetype offset) const
    {
        TextPosition position(s_);
        return position.at(offset).line;
    }

    // The first fault wins: a later call leaves error_ as it is. The length is raised to at least
    // 1, so the error covers a character even when the range is empty, as for an empty box. The
    // result is false so that a caller can return it directly; the two 1s hold the line and column
    // until run() sets them.
    bool fail(ProtocolProblem problem, qsizetype offset, qsizetype length, const QString &reason)
    {
        if (!error_)
            error_ = ProtocolError {problem, offset, std::max<qsizetype>(length, 1), 1, 1, reason};
        return false;
    }

    // Blanks, comments and, inside brackets, line breaks.
    void skip_space(bool lines)
    {
        while (!done()) {
            const char16_t c = at(i_);
            if (c == u' ' || c == u'\t') {
                ++i_;
            } else if (c == u'#') {
                // Stops before the line break and does not take it. With `lines` false, a comment
                // therefore ends the search on its own line, and what stands on the next line is
                // not reached.
                while (!done() && !is_line_break(at(i_)))
                    ++i_;
            } else if (lines && is_line_break(c)) {
                ++i_;
            } else {
                return;
            }
        }
    }

    // After an item or a block, where a comma or a closing bracket belongs:
    // another item or block there lacks only its comma.
    bool unexpected_after(const QString &expected)
    {
        const QStringView rest = s_.mid(i_, end_ - i_);
        qsizetype k = i_;
        // Looks past "str" and blanks for "(", without moving i_. After str("a"), a following
        // str("b") is quoted as «str(» and a following block as «[»; anything else goes to
        // unexpected().
        if (rest.startsWith(u"str")) {
            k += 3;
            while (k < end_ && (at(k) == u' ' || at(k) == u'\t'))
                ++k;
        }
        if (!done() && (at(i_) == u'[' || (k > i_ && at(k) == u'(')))
            return fail(ProtocolProblem::Syntax, i_, 1,
                QStringLiteral("пропущено кому перед %1")
                    .arg(shown(rest.left(k > i_ ? k + 1 - i_ : 1))));
        return unexpected(expected);
    }

    // The text at the place where something else was expected, said as a
    // syntax fault or as code.
    bool unexpected(const QString &expected)
    {
        if (done()) {
            // At the end of the text an unclosed bracket explains more than the missing token
            // does, so the innermost one is reported, at its own place. For protocol_source = [ [
            // str("a") that is the second "[".
            if (!open_.empty()) {
                const Open &open = open_.back();
                return fail(ProtocolProblem::Syntax, open.offset, 1,
                    QStringLiteral("не закрито дужку «%1», відкриту в рядку %2")
                        .arg(QChar(open.bracket))
                        .arg(line_of(open.offset)));
            }
            return fail(ProtocolProblem::Syntax, end_ > 0 ? end_ - 1 : 0, 1,
                QStringLiteral("текст обривається: очікувалося %1").arg(expected));
        }
        const char16_t c = at(i_);
        if (is_code_char(c)) {
            // The range of a code fault runs to the next comma or the end of the line, so the
            // message quotes one element and not the rest of the list.
            qsizetype stop = i_ + 1;
            while (stop < end_ && !is_line_break(at(stop)) && at(stop) != u',')
                ++stop;
            return fail(ProtocolProblem::Code, i_, stop - i_,
                QStringLiteral("замість тексту — код %1").arg(shown(s_.mid(i_, stop - i_))));
        }
        if ((c == u')' || c == u']' || c == u'}') && !open_.empty()) {
            const Open &open = open_.back();
            return fail(ProtocolProblem::Syntax, i_, 1,
                QStringLiteral("дужка «%1» не відповідає «%2», відкритій в рядку %3")
                    .arg(QChar(c), QChar(open.bracket))
                    .arg(line_of(open.offset)));
        }
        if (c == u',')
            return fail(ProtocolProblem::Syntax, i_, 1,
                QStringLiteral("зайва кома: очікувалося %1").arg(expected));
        if (c == u'"' || c == u'\'')
            return fail(ProtocolProblem::Syntax, i_, 1,
                QStringLiteral("рядок без str(…): очікувалося %1").arg(expected));
        return fail(ProtocolProblem::Syntax, i_, 1,
            QStringLiteral("неочікуваний символ %1: очікувалося %2")
                .arg(shown(s_.mid(i_, 1)), expected));
    }

    // Takes exactly the character c at i_ and moves past it. Blanks are not skipped here, so the
    // caller does that first and decides whether line breaks count as blanks.
    bool expect(char16_t c, const QString &expected)
    {
        if (at(i_) != c || done())
            return unexpected(expected);
        ++i_;
        return true;
    }

    void read_assignment(std::vector<ProtocolBlock> &blocks)
    {
        // The name goes on after the expected word, as in protocol_source2. i_ is moved back to
        // the start of the whole name so that the fault covers all of it and not just its tail.
        if (is_name_char(at(i_)) && !done()) {
            --i_;
            while (i_ > 0 && is_name_char(at(i_ - 1)))
                --i_;
            unexpected(QStringLiteral("«protocol_source = [»"));
            return;
        }
        skip_space(false);
        // "==" is refused here as a comparison; without the second test its first "=" would pass
        // for the assignment and the fault would be found one character late.
        if (at(i_) != u'=' || at(i_ + 1) == u'=') {
            unexpected(QStringLiteral("«=» після «protocol_source»"));
            return;
        }
        ++i_;
        skip_space(false);
        // No bracket is open yet, so Python would end the statement at a line break. The blanks
        // before "[" were therefore skipped with line breaks excluded, and a "[" on the next line
        // is refused.
        if (!open(u'[', QStringLiteral("«[» після «protocol_source =» у тому ж рядку")))
            return;
        skip_space(true);
        // An empty list is accepted. Otherwise each pass reads one block, and a comma must stand
        // before the next. A single comma before "]" is allowed, as in Python; a second one
        // reaches read_block and is reported as an extra comma.
        if (at(i_) != u']' || done()) {
            while (true) {
                ProtocolBlock block;
                if (!read_block(block))
                    return;
                // Pushed only when the whole block was read, so the reading holds no half-filled
                // block, even after a fault further on.
                if (document_)
                    blocks.push_back(std::move(block));
                skip_space(true);
                if (at(i_) == u',' && !done()) {
                    ++i_;
                    skip_space(true);
                    if (at(i_) == u']' && !done())
                        break;
                    continue;
                }
                break;
            }
        }
        if (at(i_) != u']' || done()) {
            unexpected_after(QStringLiteral("«,» або «]» після блоку"));
            return;
        }
        if (!close(u']', QStringLiteral("«]»")))
            return;
        // After the list: nothing but blanks, comments and line breaks.
        skip_space(true);
        if (!done())
            fail(ProtocolProblem::Code, i_, end_ - i_,
                QStringLiteral("після списку протоколу — інший текст %1")
                    .arg(shown(s_.mid(i_, end_ - i_))));
    }

    // Every bracket goes through open() and close(), which keeps open_ in step with the nesting.
    // An opening bracket consumed in any other way would make the messages name the wrong line,
    // and the pop in close() would remove the wrong entry.
    bool open(char16_t bracket, const QString &expected)
    {
        if (!expect(bracket, expected))
            return false;
        open_.push_back({bracket, i_ - 1});
        return true;
    }

    bool close(char16_t bracket, const QString &expected)
    {
        if (!expect(bracket, expected))
            return false;
        open_.pop_back();
        return true;
    }

    // Reads "[", items parted by commas, and "]". An empty block and a comma after the last item
    // are both accepted. The range stored runs from "[" up to and including "]".
    bool read_block(ProtocolBlock &block)
    {
        block.offset = i_;
        // A string directly in the outer list gets its own message, since unexpected() would call
        // it code or a string without str(…). The test for "s" saves the comparison in the usual
        // case.
        if (at(i_) == u'"' || at(i_) == u'\'' || (at(i_) == u's' && s_.mid(i_).startsWith(u"str")))
            return fail(ProtocolProblem::Syntax, i_, 1,
                QStringLiteral("рядок поза блоком: кожен блок — у квадратних дужках [ … ]"));
        if (!open(u'[', QStringLiteral("«[» — початок блоку")))
            return false;
        skip_space(true);
        if (at(i_) != u']' || done()) {
            while (true) {
                ProtocolItem item;
                if (!read_item(item))
                    return false;
                if (document_)
                    block.items.push_back(std::move(item));
                skip_space(true);
                if (at(i_) == u',' && !done()) {
                    ++i_;
                    skip_space(true);
                    if (at(i_) == u']' && !done())
                        break;
                    continue;
                }
                break;
            }
        }
        if (at(i_) != u']' || done())
            return unexpected_after(QStringLiteral("«,» або «]» після рядка str(…)"));
        if (!close(u']', QStringLiteral("«]»")))
            return false;
        block.length = i_ - block.offset;
        return true;
    }

    bool read_item(ProtocolItem &item)
    {
        item.offset = i_;
        const QString expected = QStringLiteral("str(\"…\") або str(f\"…\")");
        if (at(i_) == u'[' && !done())
            return fail(ProtocolProblem::Syntax, i_, 1,
                QStringLiteral("блок усередині блоку: очікувалося %1").arg(expected));
        // The character after "str" must not continue a name, or a call such as strip(…) would be
        // taken for str followed by rubbish.
        if (!s_.mid(i_, end_ - i_).startsWith(u"str") || is_name_char(at(i_ + 3)))
            return unexpected(expected);
        i_ += 3;
        // The block's bracket is open at this point, so line breaks and comments may stand between
        // "str", "(", the string and ")". They fall within the item's range and so come back with
        // its source when the protocol is written.
        skip_space(true);
        if (!open(u'(', QStringLiteral("«(» після «str»")))
            return false;
        skip_space(true);
        if (!read_string(item))
            return false;
        skip_space(true);
        if (!close(u')', QStringLiteral("«)» після рядка")))
            return false;
        item.length = i_ - item.offset;
        return true;
    }

    // Reads the prefix, the quotes and the body in one pass. The body is cut into text pieces and
    // placeholders: `text` gathers decoded characters until a field or the closing quote flushes
    // them, while text_start remembers where the piece began in the source. For f"a{x}b" the
    // pieces are "a", the placeholder x and "b". On success i_ stands after the closing quote.
    bool read_string(ProtocolItem &item)
    {
        const qsizetype start = i_;
        qsizetype k = i_;
        // At most three ASCII characters are tried as a prefix. Three are enough to give "abc" its
        // message about prefixes; with a longer word no quote follows, and it is reported as code.
        while (k < end_ && k - i_ < 3 && is_name_char(at(k)) && at(k) < 0x80)
            ++k;
        const char16_t quote = at(k);
        if (k >= end_ || (quote != u'"' && quote != u'\''))
            return unexpected(QStringLiteral("рядок у лапках"));
        // The prefixes allowed, in either case: none, f, r, u, fr and rf.
        // Read in place: a reading for the verdict alone makes no copies.
        const QStringView prefix = s_.mid(i_, k - i_);
        const auto lower = [](QChar ch) {
            const char16_t c = ch.unicode();
            return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        };
        // Kept in locals because item.prefix stays empty in Verdict detail. item.formatted() would
        // then be false, braces would go unchecked, and the two details could disagree about the
        // same text.
        bool formatted = false;
        bool raw = false;
        bool allowed = prefix.isEmpty();
        if (prefix.size() == 1) {
            const char16_t c = lower(prefix[0]);
            formatted = c == u'f';
            raw = c == u'r';
            allowed = formatted || raw || c == u'u';
        } else if (prefix.size() == 2) {
            const char16_t a = lower(prefix[0]);
            const char16_t b = lower(prefix[1]);
            allowed = (a == u'f' && b == u'r') || (a == u'r' && b == u'f');
            formatted = raw = allowed;
        }
        if (!allowed)
            return fail(ProtocolProblem::Syntax, start, k - start + 1,
                QStringLiteral("рядок %1…: дозволено лише str(\"…\") та str(f\"…\")")
                    .arg(prefix.toString() + QChar(quote)));
        // Three quotes open a string that only three quotes close, across
        // lines, as Python reads it.
        const bool triple = at(k + 1) == quote && at(k + 2) == quote && k + 2 < end_;
        if (document_) {
            // "f" is nearly every item's: the literal costs no allocation.
            item.prefix = prefix.isEmpty() ? QString()
                : prefix == u"f"           ? QStringLiteral("f")
                                           : prefix.toString();
            item.pieces.reserve(10); // a skeleton line has up to nine pieces
        }
        // Set in both details, unlike the prefix: read_field needs the quote and the triple flag
        // to know where a field must end.
        item.quote = QChar(quote);
        item.triple = triple;
        i_ = k + (triple ? 3 : 1);
        item.body_offset = i_;
        QString text; // the text piece being gathered
        qsizetype text_start = i_;
        const auto flush = [&](qsizetype here) {
            // A piece is kept also when its text is empty but its source is not, as with a
            // backslash and a line break alone. Its offset and length then still account for those
            // characters. Offsets count source characters, so for "\n" the text is 1 long and the
            // range 2.
            if (document_ && (!text.isEmpty() || here > text_start))
                item.pieces.push_back({false, text, text_start, here - text_start});
            text.clear();
        };
        while (true) {
            // An ordinary string may not cross a line feed or a carriage return with a line feed.
            // The end of the text stops either kind of string, so the loop cannot run past end_.
            if (done()
                || (!triple && (at(i_) == u'\n' || (at(i_) == u'\r' && at(i_ + 1) == u'\n')))) {
                return fail(ProtocolProblem::Syntax, start, i_ - start,
                    QStringLiteral("не закрито лапки, відкриті в рядку %1").arg(line_of(start)));
            }
            const char16_t c = at(i_);
            // In a triple-quoted string one or two quotes alone are text; they fall through to the
            // run of plain characters below.
            if (c == quote && (!triple || (at(i_ + 1) == quote && at(i_ + 2) == quote))) {
                item.body_length = i_ - item.body_offset;
                flush(i_);
                i_ += triple ? 3 : 1;
                return true;
            }
            if (c == u'\\') {
                if (!read_escape(raw, text))
                    return false;
                continue;
            }
            if (formatted && c == u'{') {
                // A doubled brace is one printed brace and stays in the current text piece. This
                // must be tested before the field, or "{{x}}" would be refused as a bad
                // placeholder.
                if (at(i_ + 1) == u'{' && i_ + 1 < end_) {
                    text += u'{';
                    i_ += 2;
                    continue;
                }
                flush(i_);
                if (!read_field(item))
                    return false;
                // The next text piece begins after the field. flush() clears the text but not its
                // start, so without this the next piece would claim the field's characters as
                // well.
                text_start = i_;
                continue;
            }
            if (formatted && c == u'}') {
                if (at(i_ + 1) == u'}' && i_ + 1 < end_) {
                    text += u'}';
                    i_ += 2;
                    continue;
                }
                return fail(ProtocolProblem::Syntax, i_, 1,
                    QStringLiteral(
                        "одинока дужка «}» у рядку f\"…\": для самої дужки пишіть «}}»"));
            }
            // A lone carriage return stands for itself: the module writes
            // it as its escape. The plain characters after it go in with it,
            // up to the next one that may mean something.
            const QChar *chars = s_.data();
            // The first character is taken without a test, having been handled by none of the
            // cases above. That guarantees progress on characters which are also stops: a brace in
            // a string without "f", a line feed or a lone quote in a triple-quoted one.
            qsizetype run = i_ + 1;
            while (run < end_) {
                const char16_t r = chars[run].unicode();
                if (r <= u'}' && (STRING_STOPS[r] || r == quote))
                    break;
                ++run;
            }
            if (document_)
                text += s_.mid(i_, run - i_);
            i_ = run;
        }
    }

    // A field {name} of an f-string; i_ on its "{".
    bool read_field(ProtocolItem &item)
    {
        const qsizetype start = i_;
        qsizetype k = i_ + 1;
        // The scan stops at the string's own quote, so an unclosed field does not swallow the rest
        // of the item. For {d[3]} it stops at "}", the name is "d[3]" and the source range is 6
        // long.
        while (k < end_ && at(k) != u'}' && at(k) != u'{' && at(k) != item.quote.unicode()
            && (item.triple || !is_line_break(at(k))))
            ++k;
        const QStringView inner = s_.mid(start + 1, k - start - 1);
        if (at(k) == u'}' && k < end_) {
            // Blanks around the name are dropped from the piece's text, but the stored range still
            // covers the field from "{" to "}".
            const QStringView name = stripped_view(inner);
            if (is_placeholder_text(name)) {
                if (document_)
                    item.pieces.push_back({true, interned(name), start, k + 1 - start});
                i_ = k + 1;
                return true;
            }
            if (name.isEmpty())
                return fail(ProtocolProblem::Syntax, start, k + 1 - start,
                    QStringLiteral("порожні дужки «{}» у рядку f\"…\": для самих дужок пишіть "
                                   "«{{}}»"));
        }
        // Not closed before the string ends: a fault, unless what is there
        // already is more than a name.
        const bool name_so_far = std::all_of(inner.begin(), inner.end(), [](QChar c) {
            return is_name_char(c.unicode()) || is_white_space(c.unicode()) || c == u'['
                || c == u']';
        });
        // Sorts the two remaining faults. f"{name" has only name characters up to the quote, so a
        // brace was left open. In f"{a+1}" the "+" makes it an expression, as does a second "{"
        // inside the field, and the range then runs to the next "}" on the line.
        if (name_so_far && !(k < end_ && (at(k) == u'{' || at(k) == u'}')))
            return fail(ProtocolProblem::Syntax, start, 1,
                QStringLiteral("не закрито дужку «{» у рядку f\"…\": для самої дужки пишіть "
                               "«{{»"));
        qsizetype stop = k;
        while (stop < end_ && at(stop) != u'}' && !is_line_break(at(stop)))
            ++stop;
        stop = std::min(end_, stop + 1);
        return fail(ProtocolProblem::Code, start, stop - start,
            QStringLiteral("у фігурних дужках — вираз %1, а не назва значення")
                .arg(shown(s_.mid(start, stop - start))));
    }

    // An escape in a string; i_ on its backslash.
    bool read_escape(bool raw, QString &text)
    {
        const qsizetype start = i_;
        const char16_t c = at(i_ + 1);
        if (i_ + 1 >= end_) {
            ++i_;
            return true; // the string is then not closed, which the caller says
        }
        // A backslash before a line break continues the string on the next
        // line, in raw strings too.
        if (c == u'\n' || c == u'\r') {
            // A carriage return with its line feed is one line break, so 3 characters are passed
            // instead of 2. An ordinary string gains nothing from them; a raw string keeps
            // backslash and break as they stand.
            i_ += c == u'\r' && at(i_ + 2) == u'\n' ? 3 : 2;
            if (raw && document_)
                text += s_.mid(start, i_ - start);
            return true;
        }
        // A backslash that escapes nothing stays as it is; the character
        // after it is read on its own (in an f-string, a brace after it is
        // still a brace).
        const auto keep_backslash = [&] {
            if (document_)
                text += u'\\';
            ++i_;
            return true;
        };
        if (raw) {
            // Only a quote or a backslash after it is taken with it.
            if (c != u'\'' && c != u'"' && c != u'\\')
                return keep_backslash();
            if (document_)
                text += s_.mid(i_, 2);
            i_ += 2;
            return true;
        }
        const auto put = [&](QChar one) {
            if (document_)
                text += one;
        };
        const auto bad = [&](qsizetype length, const QString &what) {
            return fail(ProtocolProblem::Syntax, start, length,
                QStringLiteral("%1 %2").arg(what, shown(s_.mid(start, length))));
        };
        switch (c) {
        case u'\\':
        case u'\'':
        case u'"':
            put(QChar(c));
            i_ += 2;
            return true;
        case u'a':
            put(QChar(0x07));
            i_ += 2;
            return true;
        case u'b':
            put(QChar(0x08));
            i_ += 2;
            return true;
        case u'f':
            put(QChar(0x0C));
            i_ += 2;
            return true;
        case u'n':
            put(QChar(u'\n'));
            i_ += 2;
            return true;
        case u'r':
            put(QChar(u'\r'));
            i_ += 2;
            return true;
        case u't':
            put(QChar(u'\t'));
            i_ += 2;
            return true;
        case u'v':
            put(QChar(0x0B));
            i_ += 2;
            return true;
        case u'x':
        case u'u':
        case u'U': {
            const int digits = c == u'x' ? 2 : c == u'u' ? 4 : 8;
            char32_t value = 0;
            for (int d = 0; d < digits; ++d) {
                const char16_t h = at(i_ + 2 + d);
                if (i_ + 2 + d >= end_ || !is_hex(h))
                    return bad(2 + d, QStringLiteral("неповний код символу"));
                value = value * 16 + char32_t(h <= u'9' ? h - u'0' : (h | 0x20) - u'a' + 10);
            }
            if (value > 0x10FFFF)
                return bad(2 + digits, QStringLiteral("код символу поза Юнікодом"));
            if (document_)
                text += QString::fromUcs4(&value, 1);
            i_ += 2 + digits;
            return true;
        }
        case u'N':
            // The module's placeholder guard would take the name in braces
            // for a placeholder and break the escape.
            return fail(ProtocolProblem::Syntax, start, 2,
                QStringLiteral("назву символу \\N{…} не підтримано: вставте сам символ"));
        default:
            break;
        }
        // One to three octal digits: \101 gives 1 × 64 + 0 × 8 + 1 = 65, and the largest, \777,
        // gives 511. A fourth digit is plain text.
        if (c >= u'0' && c <= u'7') {
            int value = 0;
            qsizetype k = i_ + 1;
            while (k < end_ && k < i_ + 4 && at(k) >= u'0' && at(k) <= u'7')
                value = value * 8 + (at(k++) - u'0');
            put(QChar(char16_t(value)));
            i_ = k;
            return true;
        }
        // Python keeps an escape it does not know as it stands.
        return keep_backslash();
    }

    // The placeholders' names read so far: a name used again (a day's date,
    // a drug's dose) shares its text rather than allocating its own.
    QString interned(QStringView name)
    {
        const auto found = names_.constFind(name);
        if (found != names_.constEnd())
            return *found;
        QString text = name.toString();
        names_.insert(name, text);
        return text;
    }

    QStringView s_;
    QHash<QStringView, QString> names_; // views into s_
    bool document_;
    // The next character to read, as an index into s_; it stays between the bounds set in run(),
    // end_ being the first index after the stripped text.
    qsizetype i_ = 0;
    qsizetype end_ = 0;
    // The innermost open bracket is last. Fields of f-strings are not entered here, as read_field
    // reads each to its end by itself.
    std::vector<Open> open_;
    std::optional<ProtocolError> error_;
};

} // namespace

ProtocolReading read_protocol(QStringView box, ProtocolDetail detail)
{
    return Reader(box, detail).run();
}

bool is_protocol_data(QStringView box)
{
    return read_protocol(box, ProtocolDetail::Verdict).ok();
}

// Remembers the last two texts judged on this thread, with their errors, so asking again about the
// same text does not read it again. The slots are replaced in turn, not by use. Being
// thread_local, they need no lock.
std::optional<ProtocolError> protocol_verdict(const QString &box)
{
    struct Judged
    {
        QString box;
        std::optional<ProtocolError> error;
    };
    thread_local std::array<std::optional<Judged>, 2> judged;
    thread_local std::size_t next = 0;
    for (const std::optional<Judged> &entry : judged) {
        // A copy of the same text shares its characters; another text of
        // the same length is compared.
        if (entry && entry->box.size() == box.size()
            && (entry->box.constData() == box.constData() || entry->box == box))
            return entry->error;
    }
    std::optional<Judged> &slot = judged[next];
    next = (next + 1) % judged.size();
    // The old entry is cleared before the new text and its verdict go in, so nothing of the
    // earlier text remains beside them.
    slot.emplace();
    slot->box = box;
    slot->error = read_protocol(box, ProtocolDetail::Verdict).error;
    return slot->error;
}

// ------------------------------------------------------------ the document

namespace {

const QStringView PATIENT_NAMES[] = {u"patient_name", u"patient_weight", u"patient_height"};

// "{" and "}" of printed text as the marked text writes them.
void append_marked_text(QString &out, QStringView text)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'{' || c == u'}') {
            out.append(text.mid(start, i + 1 - start));
            out.append(c);
            start = i + 1;
        }
    }
    out.append(text.mid(start));
}

// The day of a header line "День n. ({d[n]})" (also "День n.({d[n]})", the
// other spelling the module knows), or -1.
int header_day(const ProtocolLine &line)
{
    if (line.pieces.size() < 2 || line.pieces.size() > 3 || line.pieces[0].placeholder
        || !line.pieces[1].placeholder)
        return -1;
    // The number printed must be the one in the placeholder. In "День 12. (" the length is 10, and
    // 10 − 8 leaves "12"; the name must then be "d[12]", which is 2 + 3 = 5 long. "День 2.
    // ({d[3]})" is therefore not a day header.
    const QStringView before = line.pieces[0].text;
    const QStringView name = line.pieces[1].text;
    const QStringView after
        = line.pieces.size() == 3 ? QStringView(line.pieces[2].text) : QStringView();
    if (line.pieces.size() == 3 && line.pieces[2].placeholder)
        return -1;
    if (after != u")\n" && after != u")")
        return -1;
    QStringView number;
    if (before.startsWith(u"День ") && before.endsWith(u". ("))
        number = before.mid(5, before.size() - 8);
    else if (before.startsWith(u"День ") && before.endsWith(u".("))
        number = before.mid(5, before.size() - 7);
    else
        return -1;
    // Six digits at most keep the sum below one million, well within an int.
    if (number.isEmpty() || number.size() > 6 || name.size() != number.size() + 3
        || !name.startsWith(u"d[") || name.mid(2, number.size()) != number || !name.endsWith(u']'))
        return -1;
    int day = 0;
    for (const QChar c : number) {
        if (c < u'0' || c > u'9')
            return -1;
        day = day * 10 + (c.unicode() - u'0');
    }
    // "01" is refused, so that each day has one spelling; "0" alone is day 0.
    if (number.size() > 1 && number.front() == u'0')
        return -1;
    return day;
}

// The line must hold the title and nothing else but blanks around it. A line with a placeholder is
// refused before its text is built.
bool heads(const ProtocolLine &line, QStringView title)
{
    if (line.has_placeholders())
        return false;
    return stripped_view(line.text()) == title;
}

// Characters the skeleton writes as an escape inside an item.
bool needs_escape(char32_t c)
{
    return c < 0x20 || c == 0x7F || (c > 0x7F && !is_printable(c));
}

// Writes text as the body of a double-quoted item. Single quotes need no escape there. Braces are
// doubled only under "f", where a single one would open a field; without "f" doubling would print
// two.
void append_item_body(QString &out, QStringView text, bool formatted)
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
            out.append(formatted ? u"{{" : u"{");
            break;
        case U'}':
            out.append(formatted ? u"}}" : u"}");
            break;
        default:
            if (needs_escape(c)) {
                // The escape is taken from Python's literal for that one character, with the
                // literal's own quotes cut off. Whole code points are passed, so a surrogate pair
                // is not escaped as two halves.
                const QString literal = py_str_literal(text.mid(start, i - start).toString());
                out.append(QStringView(literal).mid(1, literal.size() - 2));
            } else {
                out.append(text.mid(start, i - start));
            }
        }
    }
}

} // namespace

ProtocolLine ProtocolLine::from_marked(QStringView marked)
{
    // Reads marked text: "{{" and "}}" are printed braces, "{x}" is a placeholder. For "{{a}} {b}"
    // the pieces are the text "{a} " and the placeholder b. The line has no source and zero
    // offsets, so write_protocol composes it from its pieces.
    ProtocolLine line;
    QString text;
    const auto flush = [&] {
        if (!text.isEmpty())
            line.pieces.push_back({false, text, 0, 0});
        text.clear();
    };
    for (qsizetype i = 0; i < marked.size(); ++i) {
        const QChar c = marked[i];
        if ((c == u'{' || c == u'}') && i + 1 < marked.size() && marked[i + 1] == c) {
            text += c;
            ++i;
            continue;
        }
        if (c == u'{') {
            const qsizetype close = marked.indexOf(u'}', i + 1);
            // Refuses both a missing "}" (−1) and the empty "{}". The "{" then stays as text, so
            // any input gives a line and none is an error.
            if (close > i + 1) {
                flush();
                line.pieces.push_back({true, marked.mid(i + 1, close - i - 1).toString(), 0, 0});
                i = close;
                continue;
            }
        }
        text += c;
    }
    flush();
    line.formatted = line.has_placeholders();
    return line;
}

namespace {

// The size a line's text takes with its placeholders' braces.
qsizetype text_size(const std::vector<ProtocolPiece> &pieces)
{
    qsizetype size = 0;
    for (const ProtocolPiece &piece : pieces)
        size += piece.text.size() + (piece.placeholder ? 2 : 0);
    return size;
}

} // namespace

QString ProtocolLine::text() const
{
    // A line of one text piece is that piece's text, shared.
    if (pieces.size() == 1 && !pieces.front().placeholder)
        return pieces.front().text;
    QString out;
    out.reserve(text_size(pieces));
    for (const ProtocolPiece &piece : pieces) {
        if (piece.placeholder) {
            out += u'{';
            out += piece.text;
            out += u'}';
        } else {
            out += piece.text;
        }
    }
    return out;
}

// The inverse of from_marked() for printed braces: they are doubled, while placeholders keep
// single ones. The 4 extra in the reserve leave room for a few doubled braces without growing the
// string.
QString ProtocolLine::marked() const
{
    // A line of one text piece without braces is its own marked text.
    if (pieces.size() == 1 && !pieces.front().placeholder && !pieces.front().text.contains(u'{')
        && !pieces.front().text.contains(u'}'))
        return pieces.front().text;
    QString out;
    out.reserve(text_size(pieces) + 4);
    for (const ProtocolPiece &piece : pieces) {
        if (piece.placeholder) {
            out += u'{';
            out += piece.text;
            out += u'}';
        } else {
            append_marked_text(out, piece.text);
        }
    }
    return out;
}

bool ProtocolLine::has_placeholders() const
{
    return std::any_of(
        pieces.begin(), pieces.end(), [](const ProtocolPiece &piece) { return piece.placeholder; });
}

bool ProtocolLine::uses(QStringView name) const
{
    return std::any_of(pieces.begin(), pieces.end(),
        [name](const ProtocolPiece &piece) { return piece.placeholder && piece.text == name; });
}

bool ProtocolDocument::has_day_blocks() const
{
    return std::any_of(blocks.begin(), blocks.end(),
        [](const ProtocolSection &block) { return block.kind == ProtocolBlockKind::Day; });
}

// The day counts only for Day blocks; for other kinds it is ignored and the first block of that
// kind is given. The pointer leads into document.blocks, so inserting a block, as add_day_block
// does, may leave it dangling.
const ProtocolSection *ProtocolDocument::find(ProtocolBlockKind kind, int day) const
{
    for (const ProtocolSection &block : blocks) {
        if (block.kind == kind && (kind != ProtocolBlockKind::Day || block.day == day))
            return &block;
    }
    return nullptr;
}

// Gives the index of the day's block, creating it if there is none. With days 1 and 3 present, day
// 2 goes before day 3. With a header, day 1 and a summary, day 2 goes to index 2, ahead of the
// summary. With no day blocks at all it goes to the end.
std::size_t add_day_block(ProtocolDocument &document, int day)
{
    std::size_t at = document.blocks.size();
    std::optional<std::size_t> after_earlier;
    for (std::size_t i = 0; i < document.blocks.size(); ++i) {
        const ProtocolSection &block = document.blocks[i];
        if (block.kind != ProtocolBlockKind::Day)
            continue;
        if (block.day == day)
            return i;
        if (block.day > day) {
            at = i;
            break;
        }
        after_earlier = i + 1;
    }
    if (at == document.blocks.size() && after_earlier)
        at = *after_earlier;
    ProtocolSection block;
    block.kind = ProtocolBlockKind::Day;
    block.day = day;
    // arg() fills both places marked %1, so day 2 gives "День 2. ({d[2]})" with a line feed. This
    // must stay a form that header_day() recognises, or the written block would be read back as
    // Free.
    block.lines.push_back(
        ProtocolLine::from_marked(QStringLiteral("День %1. ({d[%1]})\n").arg(day)));
    document.blocks.insert(document.blocks.begin() + qsizetype(at), std::move(block));
    return at;
}

ProtocolBlockKind block_kind(const std::vector<ProtocolLine> &lines, std::size_t index, int *day)
{
    *day = -1;
    if (lines.empty())
        return ProtocolBlockKind::Free;
    // Only the first block can be the Header, and one line using a patient name is enough. The
    // test comes before the day header, so it wins where both would match. `day` must point to an
    // int; it gets −1 for every kind but Day.
    if (index == 0) {
        for (const ProtocolLine &line : lines) {
            for (const QStringView name : PATIENT_NAMES) {
                if (line.uses(name))
                    return ProtocolBlockKind::Header;
            }
        }
    }
    const ProtocolLine &first = lines.front();
    if (const int n = header_day(first); n >= 0) {
        *day = n;
        return ProtocolBlockKind::Day;
    }
    if (heads(first, u"Протокол ХТ:"))
        return ProtocolBlockKind::Summary;
    if (heads(first, u"Введення препаратів:"))
        return ProtocolBlockKind::Administration;
    return ProtocolBlockKind::Free;
}

namespace {

// The document of a reading; a reading that is `taken` gives up its pieces.
template <class Reading>
ProtocolDocument make_document(Reading &reading, QStringView box, bool taken)
{
    ProtocolDocument document;
    document.blocks.reserve(reading.blocks.size());
    for (auto &block : reading.blocks) {
        ProtocolSection section;
        section.offset = block.offset;
        section.length = block.length;
        section.lines.reserve(block.items.size());
        for (auto &item : block.items) {
            ProtocolLine line;
            // Serves both overloads: a const reading can only be copied from, so the move is
            // compiled for the non-const one alone.
            if constexpr (std::is_const_v<Reading>)
                line.pieces = item.pieces;
            else
                line.pieces = taken ? std::move(item.pieces) : item.pieces;
            line.formatted = item.formatted();
            // The offsets index the text that was read, so `box` must be that same text; with
            // another, the source lines would be the wrong slices.
            line.source = box.mid(item.offset, item.length).toString();
            line.offset = item.offset;
            line.length = item.length;
            section.lines.push_back(std::move(line));
        }
        // Called after the lines are filled, since the kind is judged by their pieces, and before
        // the push, so the number of blocks is this block's own index.
        section.kind = block_kind(section.lines, document.blocks.size(), &section.day);
        document.blocks.push_back(std::move(section));
    }
    return document;
}

} // namespace

ProtocolDocument protocol_document(const ProtocolReading &reading, QStringView box)
{
    return make_document(reading, box, false);
}

ProtocolDocument protocol_document(ProtocolReading &&reading, QStringView box)
{
    return make_document(reading, box, true);
}

std::optional<ProtocolDocument> read_protocol_document(QStringView box)
{
    ProtocolReading reading = read_protocol(box, ProtocolDetail::Document);
    if (!reading.ok())
        return std::nullopt;
    return protocol_document(std::move(reading), box);
}

// Keeps up to three documents on each thread, the latest used first. A hit moves to the front, so
// the one dropped when a fourth arrives is the one unused longest. Holders of a dropped document
// keep it alive through their shared_ptr. A refused text gives null and is not remembered, so it
// is read anew each time.
std::shared_ptr<const ProtocolDocument> shared_protocol_document(const QString &box)
{
    struct Read
    {
        QString text;
        std::shared_ptr<const ProtocolDocument> document;
    };
    // The skeleton of the table, the one remembered, and one more.
    constexpr std::size_t KEPT = 3;
    thread_local std::vector<Read> kept;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].text.size() == box.size() && kept[i].text == box) {
            Read found = std::move(kept[i]);
            kept.erase(kept.begin() + qsizetype(i));
            kept.insert(kept.begin(), found);
            return kept.front().document;
        }
    }
    std::optional<ProtocolDocument> read = read_protocol_document(box);
    if (!read)
        return nullptr;
    auto document = std::make_shared<const ProtocolDocument>(std::move(*read));
    if (kept.size() == KEPT)
        kept.pop_back();
    kept.insert(kept.begin(), {box, document});
    return document;
}

QString write_protocol_item(const ProtocolLine &line)
{
    // A placeholder forces the "f" even if the flag is false, or it would be printed as plain text
    // in braces. A line that was formatted without placeholders keeps its "f", and its braces are
    // doubled to match.
    const bool formatted = line.formatted || line.has_placeholders();
    QString out = formatted ? QStringLiteral("str(f\"") : QStringLiteral("str(\"");
    for (const ProtocolPiece &piece : line.pieces) {
        if (piece.placeholder) {
            out += u'{';
            out += piece.text;
            out += u'}';
        } else {
            append_item_body(out, piece.text, formatted);
        }
    }
    out.append(u"\")");
    return out;
}

QString write_protocol(const ProtocolDocument &document)
{
    // An upper estimate for lines with a source: 12 covers the 9 characters of indent and the
    // comma with its line feed. Composed lines are guessed at 64; if one is longer, the string
    // simply grows.
    qsizetype size = 32;
    for (const ProtocolSection &block : document.blocks) {
        size += 12;
        for (const ProtocolLine &line : block.lines)
            size += (line.source.isEmpty() ? 64 : line.source.size()) + 12;
    }
    QString out;
    out.reserve(size);
    out.append(u"protocol_source = [\n");
    for (const ProtocolSection &block : document.blocks) {
        out.append(u"        [");
        for (std::size_t i = 0; i < block.lines.size(); ++i) {
            if (i > 0)
                out.append(u"         ");
            const ProtocolLine &line = block.lines[i];
            // A line with a source is written from it exactly, whatever its pieces say. Code that
            // changes the pieces must clear the source for the change to appear. Comments between
            // items are not in any line's source, so they are not written back.
            out.append(line.source.isEmpty() ? write_protocol_item(line) : line.source);
            if (i + 1 < block.lines.size())
                out.append(u",\n");
        }
        // The last block gets its comma too, and an empty one is written as "[],"; read_assignment
        // accepts both.
        out.append(u"],\n");
    }
    out.append(u']');
    return out;
}

} // namespace kavenor
