// Day notation ("1,8,15", "1-5", "1-21/7"), day lists and their compact forms.
#pragma once

#include <QList>
#include <QString>

namespace kavenor {

// Days named by the notation within 0..max_day, ascending, each once. Day
// numbers are written with the ASCII digits 0-9; ranges are clipped to the
// maximum before they are enumerated, so "1-999999999" costs what "1-21" does.
QList<int> parse_days(const QString &notation, int max_day);

// "1-3,8,9,15": runs of one day as n, of two as a,b, longer ones as a-b.
QString compact_pattern(const QList<int> &days);

// "{d[1]}-{d[3]}, {d[8]}": the same runs as date placeholders.
QString compact_date_refs(const QList<int> &days);

} // namespace kavenor
