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

} // namespace kavenor
