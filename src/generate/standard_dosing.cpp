#include "generate/standard_dosing.h"

#include "generate/whole_number.h"
#include "text/day_notation.h"

#include <algorithm>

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

QStringList day_picker_entries(const QString &days_num, bool add_day0)
{
    const qint64 last
        = std::clamp<qint64>(parse_whole_number(days_num).value_or(1), 1, MAX_CYCLE_DAYS);
    QStringList entries;
    entries.reserve(last + 1);
    for (qint64 day = add_day0 ? 0 : 1; day <= last; ++day)
        entries.append(QString::number(day));
    return entries;
}

QString day_picker_choice(const QStringList &entries, const QString &chosen)
{
    if (entries.contains(chosen))
        return chosen;
    return entries.value(0);
}

std::optional<QString> day_token_text(const QString &format, const QString &day, QString *error)
{
    const std::optional<qint64> number = parse_whole_number(day);
    if (!number) {
        if (error)
            *error = DAY_CHOICE_ERROR;
        return std::nullopt;
    }
    QString token = format.isEmpty() ? TOKEN_FORMATS.front() : format;
    token.replace(u'i', QString::number(*number));
    return token;
}

std::optional<QString> exam_snippet(const QList<ExamTemplate> &exams, const QString &title)
{
    for (const ExamTemplate &exam : exams) {
        if (exam.first == title)
            return exam.second;
    }
    return std::nullopt;
}

} // namespace kavenor
