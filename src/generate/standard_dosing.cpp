#include "generate/standard_dosing.h"

#include "text/day_notation.h"

namespace kavenor {

// Standard dosing lines read days up to a full year, not the cycle length.
static constexpr int DOSING_MAX_DAY = 365;

QString fill_standard_dosing_from_table(const RegimenDraft &draft)
{
    QString text;
    for (const TableRow &row : draft.rows) {
        if (row[ColDefault].isEmpty() || row[ColSupport] == u"yes")
            continue;
        if (!text.isEmpty())
            text.append(u'\n');
        const QString pattern = compact_pattern(parse_days(row[ColDays], DOSING_MAX_DAY));
        for (const QStringView part :
            {QStringView(u"- "), QStringView(row[ColName]), QStringView(u": "),
                QStringView(row[ColDefault]), QStringView(u" "), QStringView(row[ColUnits]),
                QStringView(u" "), QStringView(row[ColRoute]), QStringView(u" "),
                QStringView(row[ColFreq]), QStringView(u" д"), QStringView(pattern)})
            text.append(part);
    }
    return text;
}

} // namespace kavenor
