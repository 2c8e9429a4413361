// The tokens of a day notation as the day reader sees them, so that the
// check can name what it skips or reads otherwise than meant.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace kavenor {

struct DayToken
{
    enum Kind {
        Day, // n
        Range, // a-b, a <= b
        Step, // a-b/s, a <= b, s > 0
        Descending, // a-b or a-b/s with a > b: no day
        ZeroStep, // a-b/0: no day
        Unknown, // any other token: skipped
    };
    Kind kind = Unknown;
    qsizetype start = 0; // in the notation, UTF-16 units
    qsizetype length = 0;
    QString text;
    // The numbers read (saturated far beyond any day); for Unknown none.
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t step = 1;
    // Only white space (no comma) separates it from the next token.
    bool blank_before_next = false;

    // The highest day the token names (for Day, Range and Step).
    std::int64_t highest_day() const;
};

// The tokens in order: separated by runs of commas and white space, each
// classified by the first form that matches it whole, as the day reader does.
std::vector<DayToken> day_tokens(const QString &notation);

// A range split by blanks ("1 - 5", "1- 5", "1 -5"), which the day reader
// takes as single days: its place in the notation and the tokens it spans.
struct SplitRange
{
    qsizetype start = 0;
    qsizetype length = 0;
    std::size_t first_token = 0;
    std::size_t token_count = 0;
};
std::vector<SplitRange> split_ranges(const std::vector<DayToken> &tokens);

} // namespace kavenor
