/*
 * Builds the dosing text in a single pass over the draft's rows, appending to one string and
 * leaving the draft unchanged. Empty units, route or freq still leave their separating spaces.
 */
#include "generate/standard_dosing.h"

#include "text/day_notation.h"

namespace kavenor {

// Standard dosing lines read days up to a full year, not the cycle length.
static constexpr int DOSING_MAX_DAY = 365;

QString fill_standard_dosing_from_table(const RegimenDraft &draft)
{
    QString text;
    for (const TableRow &row : draft.rows) {
        if (row.drug.default_dose.isEmpty() || row.drug.support_only)
            continue;
        // The break goes before a line, not after it, so skipped rows leave no blank lines and the
        // text has no trailing "\n".
        if (!text.isEmpty())
            text.append(u'\n');
        const QString pattern = compact_pattern(parse_days(row.drug.days, DOSING_MAX_DAY));
        // The views own nothing: pattern has to be a named local so that its text outlives this
        // loop.
        for (const QStringView part :
            {QStringView(u"- "), QStringView(row.drug.name), QStringView(u": "),
                QStringView(row.drug.default_dose), QStringView(u" "), QStringView(row.drug.units),
                QStringView(u" "), QStringView(row.drug.route), QStringView(u" "),
                QStringView(row.drug.freq), QStringView(u" д"), QStringView(pattern)})
            text.append(part);
    }
    return text;
}

} // namespace kavenor
