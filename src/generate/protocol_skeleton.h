// The protocol skeleton: the day-by-day protocol literal
// "protocol_source = [ ... ]" drafted from the drug table, the combined
// infusions, the cycle length and the day-0 option.
#pragma once

#include "draft/regimen_draft.h"

#include <QString>

namespace kavenor {

inline const QString DAYS_NUM_ERROR = QStringLiteral("daysNum має бути цілим додатнім числом.");
inline const QString CYCLE_TOO_LONG_ERROR
    = QStringLiteral("Кількість днів у циклі не може перевищувати 1000.");

struct SkeletonResult
{
    QString text; // the protocol literal, lines joined by "\n", no final "\n"
    // DAYS_NUM_ERROR when the cycle length is no whole number of at least 1,
    // CYCLE_TOO_LONG_ERROR when it is above MAX_CYCLE_DAYS, else "". Shown
    // under the title "Помилка".
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The protocol literal of the draft; the draft's protocol text is not read.
// The cycle length must be a whole number from 1 to MAX_CYCLE_DAYS.
SkeletonResult generate_protocol_skeleton(const RegimenDraft &draft);

} // namespace kavenor
