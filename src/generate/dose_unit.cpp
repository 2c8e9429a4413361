#include "generate/dose_unit.h"

#include "text/unicode_text.h"

#include <array>

namespace kavenor {

namespace {

enum class Qualifier { None, Area, Kilogram, Day };

// A segment of the units after "/" or "на", read with blanks and dots left
// out and in lower case: "кв. м." is "квм", "М²" is "м²".
Qualifier qualifier_of(QStringView segment)
{
    QString key;
    key.reserve(segment.size());
    for (const QChar c : segment) {
        if (c != u'.' && !is_white_space(c.unicode()))
            key.append(c.toLower());
    }
    static constexpr std::array<QStringView, 8> AREA {
        u"квм", u"мкв", u"м²", u"м2", u"м^2", u"m²", u"m2", u"m^2"};
    static constexpr std::array<QStringView, 2> KILOGRAM {u"кг", u"kg"};
    static constexpr std::array<QStringView, 3> DAY {u"добу", u"доба", u"day"};
    for (const QStringView area : AREA) {
        if (key == area)
            return Qualifier::Area;
    }
    for (const QStringView kilogram : KILOGRAM) {
        if (key == kilogram)
            return Qualifier::Kilogram;
    }
    for (const QStringView day : DAY) {
        if (key == day)
            return Qualifier::Day;
    }
    return Qualifier::None;
}

// The separator that begins a qualifier at text[i]: "/" (length 1) or the
// word "на" between blanks (its length with the blank after it); 0 for none.
qsizetype separator_at(QStringView text, qsizetype i)
{
    if (text[i] == u'/')
        return 1;
    if (i > 0 && is_white_space(text[i - 1].unicode()) && i + 2 < text.size()
        && text[i].toLower() == u'н' && text[i + 1].toLower() == u'а'
        && is_white_space(text[i + 2].unicode()))
        return 3;
    return 0;
}

} // namespace

bool DoseUnit::leftover_is_cap() const
{
    return leftover.contains(u"макс", Qt::CaseInsensitive)
        || leftover.contains(u"max", Qt::CaseInsensitive);
}

DoseUnit read_dose_unit(QStringView units)
{
    DoseUnit unit;
    const QStringView text = stripped_view(units);
    const qsizetype base = text.data() - units.data();
    const auto leave = [&](qsizetype from) {
        const QStringView rest = text.mid(from);
        const QStringView kept = stripped_view(rest);
        unit.leftover = kept.toString();
        unit.leftover_offset = base + from + (kept.data() - rest.data());
    };

    // "AUC" anywhere: the Calvert formula; what comes after it is not read.
    const qsizetype auc = text.indexOf(u"auc", 0, Qt::CaseInsensitive);
    if (auc >= 0) {
        unit.basis = DoseBasis::Auc;
        QStringView amount = stripped_view(text.left(auc));
        while (amount.endsWith(u'/'))
            amount = stripped_view(amount.chopped(1));
        unit.amount = amount.toString();
        if (!stripped_view(text.mid(auc + 3)).isEmpty())
            leave(auc + 3);
        return unit;
    }

    // The amount runs to the first separator.
    qsizetype i = 0;
    qsizetype skip = 0;
    while (i < text.size() && (skip = separator_at(text, i)) == 0)
        ++i;
    QStringView amount = stripped_view(text.left(i));
    // "мг кв.м.": a qualifier after a blank, without a separator.
    for (qsizetype k = 1; k < amount.size(); ++k) {
        if (is_white_space(amount[k - 1].unicode()) && !is_white_space(amount[k].unicode())) {
            const Qualifier q = qualifier_of(amount.mid(k));
            if (q == Qualifier::Area || q == Qualifier::Kilogram) {
                unit.basis
                    = q == Qualifier::Area ? DoseBasis::PerSquareMetre : DoseBasis::PerKilogram;
                amount = stripped_view(amount.left(k));
                break;
            }
        }
    }
    unit.amount = amount.toString();

    // Then each qualifier, once: a basis and a period.
    bool based = unit.basis != DoseBasis::Flat;
    while (i < text.size()) {
        const qsizetype start = i;
        qsizetype end = i + skip;
        qsizetype next_skip = 0;
        while (end < text.size() && (next_skip = separator_at(text, end)) == 0)
            ++end;
        // The qualifier may be followed by text it does not read ("м² (макс.
        // 150 мг)"): the longest start of the segment that ends before a
        // blank or a parenthesis and reads as one.
        const QStringView segment = text.mid(start + skip, end - start - skip);
        Qualifier q = qualifier_of(segment);
        qsizetype read_to = end;
        for (qsizetype cut = segment.size() - 1; q == Qualifier::None && cut > 0; --cut) {
            if (is_white_space(segment[cut].unicode()) || segment[cut] == u'(') {
                q = qualifier_of(segment.left(cut));
                read_to = start + skip + cut;
            }
        }
        const bool basis = q == Qualifier::Area || q == Qualifier::Kilogram;
        if (q == Qualifier::None || (basis && based)
            || (q == Qualifier::Day && unit.period == DosePeriod::Day)) {
            leave(start);
            return unit;
        }
        if (read_to < end) {
            // Taken, and what follows it is left.
            if (q == Qualifier::Day)
                unit.period = DosePeriod::Day;
            else
                unit.basis
                    = q == Qualifier::Area ? DoseBasis::PerSquareMetre : DoseBasis::PerKilogram;
            leave(read_to);
            return unit;
        }
        if (q == Qualifier::Day) {
            unit.period = DosePeriod::Day;
        } else {
            unit.basis = q == Qualifier::Area ? DoseBasis::PerSquareMetre : DoseBasis::PerKilogram;
            based = true;
        }
        i = end;
        skip = next_skip;
    }
    return unit;
}

} // namespace kavenor
