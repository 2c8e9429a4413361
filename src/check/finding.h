// One finding of the regimen check: what would print wrong (an error) or is
// probably not what was meant (a warning), where it is and what to do.
#pragma once

#include "draft/draft_place.h"
#include "text/json.h"

#include <QString>

#include <vector>

namespace kavenor {

enum class Severity {
    Error, // the printed protocol or the host's run will be wrong
    Warning, // probably not what was meant
};

// "error", "warning".
QString severity_id(Severity severity);

struct Finding
{
    Severity severity = Severity::Error;
    QString code; // "unit-unknown", "days-none", ...
    // A table row, a combined group, a place in a text part, or nothing for
    // the table as a whole.
    DraftPlace place;
    QString message; // names the value concerned
    QString suggestion; // "" when there is none

    bool operator==(const Finding &other) const = default;
};

// "рядок 2", "група 1", "protocol:3:15", or "" for the table as a whole.
QString place_text(const DraftPlace &place);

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

// "Помилок: N, попереджень: M": the counts as the check pane, the status bar
// and the review sheet tell them.
QString findings_count_text(const std::vector<Finding> &findings);

} // namespace kavenor
