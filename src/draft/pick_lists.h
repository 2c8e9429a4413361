// The choices that the form's drop-downs offer and what a choice gives: the
// solvent lists derived from the settings, the rounding steps, the day
// picker and its day tokens, and the examination templates.
#pragma once

#include "settings/exam_template.h"
#include "text/result.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kavenor {

inline const QString DAY_CHOICE_ERROR = QStringLiteral("Оберіть коректний номер дня.");

// The day token formats offered in "Токен дня:"; "i" stands for the day.
inline const QStringList TOKEN_FORMATS = {
    QStringLiteral("{d[i]}"),
    QStringLiteral("{d[i]}-"),
    QStringLiteral("-{d[i]}"),
    QStringLiteral(", {d[i]}"),
};

// The rounding steps, in the order the drop-downs offer them.
inline const QStringList ROUND_STEPS = {
    QStringLiteral("1"),
    QStringLiteral("10"),
    QStringLiteral("100"),
    QStringLiteral("0.1"),
    QStringLiteral("0.01"),
};

// Choices of the solvent drop-downs: each starts with the empty text, then
// the configured entries trimmed, without blanks and repeats.
struct SolventChoices
{
    QStringList names;
    QStringList volumes;
    bool operator==(const SolventChoices &other) const = default;
};
SolventChoices derive_solvent_lists(
    const QStringList &configured_names, const QStringList &configured_volumes);

// Entries of the day picker: the days from 0 (with day 0) or 1 up to the
// cycle length, in decimal. An unreadable or too small cycle length counts
// as 1, one above MAX_CYCLE_DAYS as MAX_CYCLE_DAYS.
QStringList day_picker_entries(const QString &days_num, bool add_day0);

// The chosen day after the entries changed: kept when it is still listed,
// else the first entry ("" for no entries).
QString day_picker_choice(const QStringList &entries, const QString &chosen);

// The token to insert for the format ("{d[i]}" when empty) and the chosen
// day: every "i" of the format replaced by the day number. A day that is
// not a whole number gives DAY_CHOICE_ERROR.
Result<QString> day_token_text(const QString &format, const QString &day);

// The template text of the first examination whose title equals the chosen
// one exactly, or nothing.
std::optional<QString> exam_snippet(const std::vector<ExamTemplate> &exams, const QString &title);

} // namespace kavenor
