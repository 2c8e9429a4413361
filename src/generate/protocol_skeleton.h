// The protocol skeleton: the day-by-day protocol literal
// "protocol_source = [ ... ]" drafted from the drug table, the combined
// infusions, the cycle length and the day-0 option.
#pragma once

#include "draft/regimen_draft.h"
#include "text/result.h"

#include <QString>

namespace kavenor {

inline const QString DAYS_NUM_ERROR = QStringLiteral("daysNum має бути цілим додатнім числом.");
inline const QString CYCLE_TOO_LONG_ERROR
    = QStringLiteral("Кількість днів у циклі не може перевищувати 1000.");

// The protocol literal of the draft, lines joined by "\n", no final "\n"; the
// draft's protocol text is not read. The cycle length must be a whole number
// from 1 to MAX_CYCLE_DAYS: DAYS_NUM_ERROR when it is no whole number of at
// least 1, CYCLE_TOO_LONG_ERROR when it is above MAX_CYCLE_DAYS (shown under
// the title "Помилка").
Result<QString> generate_protocol_skeleton(const RegimenDraft &draft);

} // namespace kavenor
