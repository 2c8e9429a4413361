// Where a cycle day's block is in the protocol box: the line that opens it
// with "День n." as the protocol skeleton writes it (and the doctor keeps
// when editing), so a calendar cell can lead there.
#pragma once

#include "text/text_position.h"

#include <QStringView>

#include <optional>

namespace kavenor {

// The line and column of the first "День n." for the day (not "День 10."
// for day 1, nor "Наступний день 1."); nothing when the text has none.
std::optional<TextPosition::LineColumn> day_block_place(QStringView protocol, int day);

} // namespace kavenor
