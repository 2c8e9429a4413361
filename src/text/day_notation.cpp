#include "text/day_notation.h"

#include "text/unicode_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kavenor {

namespace {

// Numbers of the notation saturate here: anything above it is beyond every
// possible maximum day, so its exact value never matters.
constexpr std::int64_t beyond_any_day = std::int64_t(INT32_MAX) + 1;

// Day numbers are written with the ASCII digits 0-9 only; digits of other
// scripts make a token unrecognised. Reads digits from text[i] on and
// advances i; nothing when there is no digit at i.
std::optional<std::int64_t> read_number(QStringView text, qsizetype &i)
{
    const qsizetype start = i;
    std::int64_t value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        value = std::min(value * 10 + (text[i].unicode() - u'0'), beyond_any_day);
        ++i;
    }
    if (i == start)
        return std::nullopt;
    return value;
}

bool is_separator(QChar c)
{
    return c == u',' || is_white_space(c.unicode());
}

// Adds the days first, first + step, ... up to last, clipped to 0..max_day
// before enumerating, so the cost never exceeds max_day / step.
void add_days(
    QList<int> &days, std::int64_t first, std::int64_t last, std::int64_t step, int max_day)
{
    const std::int64_t stop = std::min<std::int64_t>(last, max_day);
    for (std::int64_t day = first; day <= stop; day += step)
        days.append(int(day));
}

void add_token(QList<int> &days, QStringView token, int max_day)
{
    qsizetype i = 0;
    const std::optional<std::int64_t> a = read_number(token, i);
    if (!a)
        return;
    if (i == token.size()) {
        add_days(days, *a, *a, 1, max_day);
        return;
    }
    if (token[i] != u'-')
        return;
    ++i;
    const std::optional<std::int64_t> b = read_number(token, i);
    if (!b)
        return;
    if (i == token.size()) {
        add_days(days, *a, *b, 1, max_day);
        return;
    }
    if (token[i] != u'/')
        return;
    ++i;
    const std::optional<std::int64_t> s = read_number(token, i);
    if (!s || i != token.size() || *s == 0)
        return;
    add_days(days, *a, *b, *s, max_day);
}

QString number(int n)
{
    return QString::number(n);
}

// Maximal runs of consecutive days as (first index, last index) pairs.
QList<std::pair<qsizetype, qsizetype>> runs_of(const QList<int> &days)
{
    QList<std::pair<qsizetype, qsizetype>> runs;
    qsizetype i = 0;
    while (i < days.size()) {
        qsizetype j = i;
        while (j + 1 < days.size() && days[j] != INT32_MAX && days[j + 1] == days[j] + 1)
            ++j;
        runs.append({i, j});
        i = j + 1;
    }
    return runs;
}

} // namespace

QList<int> parse_days(const QString &notation, int max_day)
{
    QList<int> days;
    if (max_day < 0)
        return days;
    const QStringView text(notation);
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_separator(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !is_separator(text[i]))
            ++i;
        if (i > start)
            add_token(days, text.mid(start, i - start), max_day);
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

QString compact_pattern(const QList<int> &days)
{
    QString result;
    for (const auto &[i, j] : runs_of(days)) {
        if (!result.isEmpty())
            result += u',';
        result += number(days[i]);
        if (j == i + 1)
            result += u',' + number(days[j]);
        else if (j > i + 1)
            result += u'-' + number(days[j]);
    }
    return result;
}

QString compact_date_refs(const QList<int> &days)
{
    QString result;
    for (const auto &[i, j] : runs_of(days)) {
        if (!result.isEmpty())
            result += u", ";
        result += QStringLiteral("{d[") + number(days[i]) + QStringLiteral("]}");
        if (j > i)
            result += QStringLiteral("-{d[") + number(days[j]) + QStringLiteral("]}");
    }
    return result;
}

} // namespace kavenor
