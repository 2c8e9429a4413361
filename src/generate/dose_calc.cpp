#include "generate/dose_calc.h"

#include "generate/host_interface.h"
#include "text/day_notation.h"
#include "text/py_literal.h"
#include "text/text_helpers.h"
#include "text/unicode_text.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kavenor {

// Totals count the days of the notation up to a full year, not the cycle.
static constexpr int TOTAL_MAX_DAY = 365;

bool is_calculated_row(const TableRow &row)
{
    return !row.drug.support_only && !row.drug.fixed_dose;
}

bool is_non_support_row(const TableRow &row)
{
    return !row.drug.support_only;
}

bool has_auto_volume(const TableRow &row)
{
    const QString volume = split_solvent_str(row.drug.solvent).volume;
    return to_lower_full(strip_ws(volume)) == QStringView(AUTO_VOLUME_MARKER);
}

// "кг" that is not the end of "мкг": "мг/кг", "Од/кг", "мкг/кг" but not "мкг";
// or "/kg" as in "mg/kg".
static bool has_per_kilogram(const QString &units)
{
    for (qsizetype at = units.indexOf(u"кг"); at >= 0; at = units.indexOf(u"кг", at + 1)) {
        if (at == 0 || units[at - 1] != u'м')
            return true;
    }
    return units.contains(u"/kg");
}

// "кв.м" anywhere, or a square metre written after a "/" as "м²", "м2", "m²",
// "m2" or "м.кв" ("мг/м²", "mg/m2", "Од/м.кв."), blanks after the "/" allowed.
static bool has_per_square_metre(const QString &units)
{
    if (units.contains(u"кв.м"))
        return true;
    static const QStringView AREAS[] = {u"м²", u"м2", u"m²", u"m2", u"м.кв"};
    for (qsizetype at = units.indexOf(u'/'); at >= 0; at = units.indexOf(u'/', at + 1)) {
        const QString after = lstrip_ws(units.mid(at + 1));
        for (const QStringView area : AREAS) {
            if (after.startsWith(area))
                return true;
        }
    }
    return false;
}

DoseRule dose_rule(const TableRow &row)
{
    const QString key = row_key(row);
    const QString name = to_lower_full(row.drug.name);
    const QString &units = row.drug.units;
    if (key.startsWith(u"fil") && name.contains(u"філгра"))
        return DoseRule::Filgrastim;
    if (name.contains(u"вінкристин") || name.contains(u"винкристин") || key.startsWith(u"vinc"))
        return DoseRule::Vincristine;
    if (to_lower_full(units).contains(u"auc"))
        return DoseRule::Auc;
    if (has_per_square_metre(units))
        return DoseRule::BodySurface;
    if (has_per_kilogram(units))
        return DoseRule::BodyWeight;
    return DoseRule::Flat;
}

QString dose_unit(const TableRow &row)
{
    QString base = base_unit(row.drug.units);
    if (!is_calculated_row(row))
        return base;
    const DoseRule rule = dose_rule(row);
    if (rule != DoseRule::BodySurface && rule != DoseRule::BodyWeight)
        return base;
    const qsizetype slash = base.indexOf(u'/');
    if (slash > 0)
        base.truncate(slash);
    return base;
}

QString rounding_function(const QString &step)
{
    const QString trimmed = strip_ws(step);
    if (trimmed == u"10")
        return host::R_DOSE_10;
    if (trimmed == u"100")
        return host::R_DOSE_100;
    if (trimmed == u"0.1")
        return host::R_DOSE_01;
    if (trimmed == u"0.01")
        return host::R_DOSE_001;
    return host::R_DOSE_1;
}

// The highest daily count read from a frequency. A count beyond it (a number
// pasted or typed by mistake) is read as no count at all, so the total stays
// a number the module can multiply a dose by.
static constexpr qint64 MAX_DAILY_COUNT = 999'999'999;

qint64 daily_count(const QString &freq)
{
    qint64 daily = 0;
    for (const char32_t c : freq.toUcs4()) {
        const int digit = decimal_digit_value(c);
        if (digit < 0)
            break;
        daily = std::min(daily * 10 + digit, MAX_DAILY_COUNT + 1);
    }
    if (daily == 0 || daily > MAX_DAILY_COUNT)
        daily = 1; // no digits, the count 0, or a count beyond reason
    return daily;
}

QString administration_count(const QString &days, const QString &freq)
{
    const qint64 day_count = std::max<qint64>(1, parse_days(days, TOTAL_MAX_DAY).size());
    return QString::number(day_count * daily_count(freq));
}

static QString dose_line(const TableRow &row, const QString &key)
{
    const QString entered = QStringLiteral("var_dict['") + key + QStringLiteral("']");
    QString call;
    switch (dose_rule(row)) {
    case DoseRule::Filgrastim:
        call = host::FIL_DOSE + QStringLiteral("(patient_weight)");
        break;
    case DoseRule::Vincristine:
        call = host::VINC_DOSE + u'(' + entered + QStringLiteral(", BSA)");
        break;
    case DoseRule::Auc:
        call = host::CARBOPLATIN_DOSE + u'(' + host::CALC_AGE
            + QStringLiteral("(patient_dob), patient_weight, patient_creat, ") + entered
            + QStringLiteral(", patient_gender)");
        break;
    case DoseRule::BodySurface:
        call = rounding_function(row.drug.round_step) + u'(' + entered + QStringLiteral(", BSA)");
        break;
    case DoseRule::BodyWeight:
        call = rounding_function(row.drug.round_step) + u'(' + entered
            + QStringLiteral(", patient_weight)");
        break;
    case DoseRule::Flat:
        call = entered;
        break;
    }
    return key + QStringLiteral("_dose = float(") + call + u')';
}

static QString total_line(const TableRow &row, const QString &key)
{
    // Rounded to two decimals: the product of a float dose and the count
    // would otherwise print as "441.59999999999997".
    return key + QStringLiteral("_total = round(") + key + QStringLiteral("_dose * ")
        + administration_count(row.drug.days, row.drug.freq) + QStringLiteral(", 2)");
}

// Solvent volume in ml from the dose in mg and the two concentrations in
// mg/ml, for the rows where all of that is known.
static std::optional<QString> volume_line(const TableRow &row, const QString &key)
{
    if (!has_auto_volume(row))
        return std::nullopt;
    const std::optional<double> initial = extract_float(row.drug.init_conc);
    const std::optional<double> final = extract_float(row.drug.final_conc);
    // A concentration too long to be a double reads as infinite; like a
    // missing one it gives no volume (Python has no literal for it).
    const auto usable = [](const std::optional<double> &conc) {
        return conc && *conc != 0.0 && std::isfinite(*conc);
    };
    if (!usable(initial) || !usable(final))
        return std::nullopt;
    if (base_unit(row.drug.units) != u"мг")
        return std::nullopt;
    const QString dose = key + QStringLiteral("_dose");
    return key + QStringLiteral("_solvent_vol = round(max(0.0, (") + dose + QStringLiteral(" / ")
        + py_float_literal(*final) + QStringLiteral(") - (") + dose + QStringLiteral(" / ")
        + py_float_literal(*initial) + QStringLiteral(")), 1)");
}

QStringList dose_lines(const RegimenDraft &draft)
{
    QStringList lines;
    for (const TableRow &row : draft.rows) {
        if (!is_calculated_row(row))
            continue;
        const QString key = row_key(row);
        lines.append(dose_line(row, key));
        lines.append(total_line(row, key));
    }
    for (const TableRow &row : draft.rows) {
        if (!is_calculated_row(row))
            continue;
        if (std::optional<QString> line = volume_line(row, row_key(row)))
            lines.append(*line);
    }
    return lines;
}

bool has_volume_line(const TableRow &row)
{
    return is_calculated_row(row) && volume_line(row, row_key(row)).has_value();
}

QSet<QString> allowed_set(const RegimenDraft &draft)
{
    QSet<QString> names = {
        QStringLiteral("BSA"),
        QStringLiteral("date"),
        QStringLiteral("patient_dob"),
        QStringLiteral("patient_name"),
        QStringLiteral("patient_creat"),
        QStringLiteral("patient_gender"),
        QStringLiteral("patient_height"),
        QStringLiteral("patient_weight"),
    };
    // Only names that create() defines: a placeholder naming anything else
    // would make create() fail in the host.
    for (const TableRow &row : draft.rows) {
        if (!is_non_support_row(row))
            continue;
        const QString key = row_key(row);
        names.insert(key);
        if (!is_calculated_row(row))
            continue;
        names.insert(key + QStringLiteral("_dose"));
        names.insert(key + QStringLiteral("_total"));
        if (volume_line(row, key))
            names.insert(key + QStringLiteral("_solvent_vol"));
    }
    return names;
}

} // namespace kavenor
