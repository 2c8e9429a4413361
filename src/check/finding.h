// One finding of the regimen check: what would print wrong (an error) or is
// probably not what was meant (a warning), where it is and what to do.
#pragma once

#include "text/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace kavenor {

enum class Severity {
    Error, // the printed protocol or the host's run will be wrong
    Warning, // probably not what was meant
};

// The boxes of the form a finding can point into.
enum class Box { Protocol, Comments, InfoText, InfoItems, StdText, Title, Cycle };

// "error", "warning".
QString severity_id(Severity severity);
// "protocol", "comments", "info_text", "info_items", "std_text", "title", "cycle".
QString box_id(Box box);

// Where a finding is: a table row, a combined group, a place in a box, or
// (for the table as a whole) none of them.
struct FindingPlace
{
    std::optional<int> row; // table row, from 1
    std::optional<int> group; // combined group in creation order, from 1
    std::optional<Box> box;
    int line = 0; // from 1 when box is set
    int column = 0; // from 1 when box is set, in characters
    // The text concerned in the box, in UTF-16 units, for a cursor or a mark.
    qsizetype offset = 0;
    qsizetype length = 0;

    bool operator==(const FindingPlace &other) const = default;
};

struct Finding
{
    Severity severity = Severity::Error;
    QString code; // "unit-unknown", "days-none", ...
    FindingPlace place;
    QString message; // names the value concerned
    QString suggestion; // "" when there is none

    bool operator==(const Finding &other) const = default;
};

// "рядок 2", "група 1", "protocol:3:15", or "" for the table as a whole.
QString place_text(const FindingPlace &place);

// "error unit-unknown рядок 2: message" ("error table-empty: message"
// without a place).
QString finding_line(const Finding &finding);

// {"severity", "code", "row", "group", "box", "line", "column", "message",
// "suggestion"}, absent values as null.
Json finding_json(const Finding &finding);

// {"findings": [...]}.
Json findings_json(const std::vector<Finding> &findings);

// A value typed by the user as a message shows it: on one line, and cut
// after 60 characters.
QString shown_value(const QString &text);

int error_count(const std::vector<Finding> &findings);
int warning_count(const std::vector<Finding> &findings);

} // namespace kavenor
