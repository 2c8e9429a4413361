// Standard dosing text and the comment tools: the drafted dosing summary,
// the day tokens and examination templates inserted into the comments, and
// the day picker's list of days.
#pragma once

#include "draft/regimen_draft.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kavenor {

inline const QString DAY_CHOICE_ERROR = QStringLiteral("Оберіть коректний номер дня.");

// The day token formats offered in "Токен дня:"; "i" stands for the day.
inline const QStringList TOKEN_FORMATS = {
    QStringLiteral("{d[i]}"),
    QStringLiteral("{d[i]}-"),
    QStringLiteral("-{d[i]}"),
    QStringLiteral(", {d[i]}"),
};

// One line "- name: default units route freq dPATTERN" per row that has a
// standard dose and is not support-only, in table order, joined by "\n".
// Days are read up to day 365, whatever the cycle length.
QString fill_standard_dosing_from_table(const RegimenDraft &draft);

// Entries of the day picker: the days from 0 (with day 0) or 1 up to the
// cycle length, in decimal. An unreadable or too small cycle length counts
// as 1, one above MAX_CYCLE_DAYS as MAX_CYCLE_DAYS.
QStringList day_picker_entries(const QString &days_num, bool add_day0);

// The chosen day after the entries changed: kept when it is still listed,
// else the first entry ("" for no entries).
QString day_picker_choice(const QStringList &entries, const QString &chosen);

// The token to insert for the format ("{d[i]}" when empty) and the chosen
// day: every "i" of the format replaced by the day number. A day that is
// not a whole number gives nothing and DAY_CHOICE_ERROR in *error.
std::optional<QString> day_token_text(
    const QString &format, const QString &day, QString *error = nullptr);

// An examination template: (title, template text).
using ExamTemplate = std::pair<QString, QString>;

// The template text of the first examination whose title equals the chosen
// one exactly, or nothing.
std::optional<QString> exam_snippet(const QList<ExamTemplate> &exams, const QString &title);

} // namespace kavenor
