// Whole numbers typed as text: the cycle length, the chosen day.
#pragma once

#include <QString>

#include <optional>

namespace kavenor {

// The longest cycle the generators lay out day by day (the protocol skeleton,
// the day picker and the cycle length written into a module).
inline constexpr int MAX_CYCLE_DAYS = 1000;

// A whole decimal number with white space around it and an optional sign
// ("14", " +7 ", "-5"); digits of any script count. Nothing for any other
// text. A value beyond the range of qint64 is clamped to it.
std::optional<qint64> parse_whole_number(const QString &text);

// A number as Ukrainian writes it, with blanks between groups of three
// digits ("30 000", "1 000,5"; a blank, a no-break space or a narrow
// no-break space), written without them ("30000", "1000,5"). Any other text
// is returned as it is.
QString without_digit_groups(const QString &text);

} // namespace kavenor
