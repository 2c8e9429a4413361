// The day date a placeholder may name: "d[" decimal digits "]", as in
// {d[8]}. The sanitizer keeps any decimal digits (of any script) in that
// form; the module keeps it live only when they are ASCII digits naming a
// day of the cycle. One reader for the module's writer, its guard and the
// check.
#pragma once

#include <QStringView>

#include <optional>

namespace kavenor {

struct DayIndex
{
    // The number the digits write, whatever their script; a day beyond a
    // 32-bit number is saturated there, beyond every cycle.
    qint64 day = 0;
    // Written in ASCII digits 0-9 only.
    bool ascii = true;
};

// The day of an inner text "d[n]" (no blanks around it), or nothing when it
// is no day index.
std::optional<DayIndex> read_day_index(QStringView inner);

} // namespace kavenor
