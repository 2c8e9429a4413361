// The protocol skeleton: the day-by-day protocol literal
// "protocol_source = [ ... ]" drafted from the drug table, the combined
// infusions, the cycle length and the day-0 option.
#pragma once

#include "draft/regimen_draft.h"

#include <QString>

namespace kavenor {

inline const QString DAYS_NUM_ERROR = QStringLiteral("daysNum має бути цілим додатнім числом.");

struct SkeletonResult
{
    QString text; // the protocol literal, lines joined by "\n", no final "\n"
    QString error; // DAYS_NUM_ERROR when the cycle length is unusable, else ""
    bool ok() const { return error.isEmpty(); }
};

// The protocol literal of the draft; the draft's protocol text is not read.
// The cycle length must be a whole number of at least 1.
SkeletonResult generate_protocol_skeleton(const RegimenDraft &draft);

} // namespace kavenor
