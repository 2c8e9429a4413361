// An examination template of the comment tools: (title, template text), as
// the settings member lists.exams stores it.
#pragma once

#include <QString>

#include <utility>

namespace kavenor {

using ExamTemplate = std::pair<QString, QString>;

} // namespace kavenor
