/*
 * Turns a day notation such as "1-5, 8 10-20/3" into tokens and finds the ranges that blanks have
 * broken apart. day_tokens cuts the text at runs of commas and white space, has classify read the
 * numbers of each piece, and notes on each token whether blanks alone part it from the next.
 * split_ranges works on that finished list and needs those notes to tell "1 - 5" from "1, -, 5".
 */
#include "check/day_tokens.h"

#include "text/unicode_text.h"

#include <algorithm>
#include <optional>

namespace kavenor {

namespace {

// As the day reader: numbers saturate here, beyond every possible day.
constexpr std::int64_t beyond_any_day = std::int64_t(INT32_MAX) + 1;

bool is_separator(QChar c)
{
    return c == u',' || is_white_space(c.unicode());
}

bool is_ascii_digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

std::optional<std::int64_t> read_number(QStringView text, qsizetype &i)
{
    const qsizetype start = i;
    std::int64_t value = 0;
    while (i < text.size() && is_ascii_digit(text[i])) {
        // A capped value stays capped while i still passes the remaining digits, so a number of
        // any length is read whole and the product cannot overflow.
        value = std::min(value * 10 + (text[i].unicode() - u'0'), beyond_any_day);
        ++i;
    }
    if (i == start)
        return std::nullopt;
    return value;
}

// Each early return leaves kind at Unknown, even when first or last is already set: "1-5/" stores
// 1 and 5 but stays Unknown. Look at kind before using the numbers.
void classify(DayToken &token)
{
    const QStringView text = token.text;
    qsizetype i = 0;
    const std::optional<std::int64_t> a = read_number(text, i);
    if (!a)
        return;
    token.first = token.last = *a;
    if (i == text.size()) {
        token.kind = DayToken::Day;
        return;
    }
    if (text[i] != u'-')
        return;
    ++i;
    const std::optional<std::int64_t> b = read_number(text, i);
    if (!b)
        return;
    token.last = *b;
    if (i == text.size()) {
        token.kind = *a <= *b ? DayToken::Range : DayToken::Descending;
        return;
    }
    if (text[i] != u'/')
        return;
    ++i;
    const std::optional<std::int64_t> s = read_number(text, i);
    if (!s || i != text.size())
        return;
    token.step = *s;
    // Zero is tested before the order of the ends, so "5-3/0" is ZeroStep, not Descending.
    if (*s == 0)
        token.kind = DayToken::ZeroStep;
    else
        token.kind = *a <= *b ? DayToken::Step : DayToken::Descending;
}

bool starts_with_digit(const DayToken &token)
{
    return !token.text.isEmpty() && is_ascii_digit(token.text[0]);
}

// "1-": digits and a hyphen.
bool is_open_range(const DayToken &token)
{
    const QString &text = token.text;
    if (text.size() < 2 || !text.endsWith(u'-'))
        return false;
    return std::all_of(text.begin(), text.end() - 1, is_ascii_digit);
}

// "-5": a hyphen and digits.
bool is_closing_range(const DayToken &token)
{
    const QString &text = token.text;
    // One digit after the hyphen is enough, so "-5/2" counts as well.
    return text.size() >= 2 && text[0] == u'-' && is_ascii_digit(text[1]);
}

} // namespace

std::int64_t DayToken::highest_day() const
{
    switch (kind) {
    case Day:
        return first;
    case Range:
        return last;
    case Step:
        // Integer division drops the incomplete last step: "1-10/4" gives 1 + 9 / 4 * 4 = 9. A
        // step of 0 cannot get here, since classify makes that ZeroStep.
        return first + (last - first) / step * step;
    default:
        return -1;
    }
}

std::vector<DayToken> day_tokens(const QString &notation)
{
    std::vector<DayToken> tokens;
    const QStringView text(notation);
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype separators = i;
        bool comma = false;
        while (i < text.size() && is_separator(text[i])) {
            comma = comma || text[i] == u',';
            ++i;
        }
        // The run just passed belongs to the previous token. One comma anywhere in it is enough to
        // clear the flag, so "1 , 5" is not joined by blanks.
        if (!tokens.empty())
            tokens.back().blank_before_next = !comma && i > separators;
        const qsizetype start = i;
        while (i < text.size() && !is_separator(text[i]))
            ++i;
        if (i == start)
            continue;
        DayToken token;
        token.start = start;
        token.length = i - start;
        token.text = text.mid(start, i - start).toString();
        classify(token);
        tokens.push_back(std::move(token));
    }
    // Trailing blanks set the flag in the loop although no token follows.
    if (!tokens.empty())
        tokens.back().blank_before_next = false;
    return tokens;
}

std::vector<SplitRange> split_ranges(const std::vector<DayToken> &tokens)
{
    std::vector<SplitRange> ranges;
    const auto joined = [&](std::size_t i, std::size_t count) {
        for (std::size_t k = i; k + 1 < i + count; ++k) {
            if (!tokens[k].blank_before_next)
                return false;
        }
        return true;
    };
    const auto add = [&](std::size_t i, std::size_t count) {
        const DayToken &last = tokens[i + count - 1];
        // The length runs to the end of the last token, blanks included: "1 - 5" gives 4 + 1 - 0 =
        // 5.
        ranges.push_back({tokens[i].start, last.start + last.length - tokens[i].start, i, count});
    };
    std::size_t i = 0;
    while (i < tokens.size()) {
        const DayToken &token = tokens[i];
        const bool has_next = i + 1 < tokens.size();
        // A match skips all its tokens, so no two ranges share one: "1 - 5 - 9" gives "1 - 5"
        // alone.
        if (token.kind == DayToken::Day && i + 2 < tokens.size() && tokens[i + 1].text == u"-"
            && starts_with_digit(tokens[i + 2]) && joined(i, 3)) {
            add(i, 3); // "1 - 5"
            i += 3;
        } else if (has_next && is_open_range(token) && starts_with_digit(tokens[i + 1])
            && joined(i, 2)) {
            add(i, 2); // "1- 5"
            i += 2;
        } else if (has_next && token.kind == DayToken::Day && is_closing_range(tokens[i + 1])
            && joined(i, 2)) {
            add(i, 2); // "1 -5"
            i += 2;
        } else {
            ++i;
        }
    }
    return ranges;
}

} // namespace kavenor
