/*
 * Prepares the choices offered in pick-lists and turns a choice into text: solvent names and
 * volumes, day numbers, day tokens and exam texts. The functions keep no state, and day numbers
 * are read by parse_whole_number both when building the list and when writing a token.
 */
#include "draft/pick_lists.h"

#include "text/unicode_text.h"
#include "text/whole_number.h"

#include <algorithm>

namespace kavenor {

SolventChoices derive_solvent_lists(
    const QStringList &configured_names, const QStringList &configured_volumes)
{
    auto derive = [](const QStringList &configured) {
        // The list begins with one empty entry even when nothing is configured. The configured {"
        // a ", "a", ""} gives {"", "a"}.
        QStringList result {QString()};
        for (const QString &entry : configured) {
            const QString value = strip_ws(entry);
            if (!value.isEmpty() && !result.contains(value))
                result.append(value);
        }
        return result;
    };
    return {derive(configured_names), derive(configured_volumes)};
}

QStringList day_picker_entries(const QString &days_num, bool add_day0)
{
    // Text that is not a whole number counts as 1, and the clamp keeps at least day 1 in the list.
    // "5" with day 0 gives 0 to 5, the six entries reserved below.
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
    // A choice that is no longer offered, say day 21 after the cycle was shortened to 14, falls
    // back to the first entry, or to "" for an empty list.
    return entries.value(0);
}

Result<QString> day_token_text(const QString &format, const QString &day)
{
    const std::optional<qint64> number = parse_whole_number(day);
    if (!number)
        return Failure {DAY_CHOICE_ERROR};
    QString token = format.isEmpty() ? TOKEN_FORMATS.front() : format;
    // Every lower-case "i" in the format is replaced: "Di" with day 8 gives "D8".
    token.replace(u'i', QString::number(*number));
    return token;
}

std::optional<QString> exam_snippet(const std::vector<ExamTemplate> &exams, const QString &title)
{
    for (const ExamTemplate &exam : exams) {
        // Titles are compared exactly, case included, and the first match wins. A template with an
        // empty text still returns a value, unlike an unknown title.
        if (exam.first == title)
            return exam.second;
    }
    return std::nullopt;
}

} // namespace kavenor
