#include "generate/dose_calc.h"

#include "generate/dose_unit.h"
#include "generate/host_interface.h"
#include "text/day_notation.h"
#include "text/py_literal.h"
#include "text/text_helpers.h"
#include "text/unicode_text.h"
#include "text/whole_number.h"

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

DoseRule dose_rule(const TableRow &row)
{
    return dose_rule(row, read_dose_unit(row.drug.units));
}

DoseRule dose_rule(const TableRow &row, const DoseUnit &unit)
{
    // The host's own rules for two drugs apply only where the units say
    // what they compute: filgrastim per kg, vincristine per m². A flat dose
    // stays flat, whatever the name.
    const QString key = row_key(row);
    const QString name = to_lower_full(row.drug.name);
    if (unit.basis == DoseBasis::PerKilogram && key.startsWith(u"fil") && name.contains(u"філгра"))
        return DoseRule::Filgrastim;
    if (unit.basis == DoseBasis::PerSquareMetre
        && (name.contains(u"вінкристин") || name.contains(u"винкристин")
            || key.startsWith(u"vinc")))
        return DoseRule::Vincristine;
    switch (unit.basis) {
    case DoseBasis::Auc:
        return DoseRule::Auc;
    case DoseBasis::PerSquareMetre:
        return DoseRule::BodySurface;
    case DoseBasis::PerKilogram:
        return DoseRule::BodyWeight;
    case DoseBasis::Flat:
        break;
    }
    return DoseRule::Flat;
}

QString dose_unit(const TableRow &row)
{
    const QString base = base_unit(row.drug.units);
    if (!is_calculated_row(row))
        return base;
    // The amount as typed before the basis ("тис. МО/м²" gives "тис. МО"),
    // where it says more than the base unit.
    const DoseUnit unit = read_dose_unit(row.drug.units);
    if (unit.basis == DoseBasis::Auc || unit.amount.isEmpty())
        return base;
    return unit.amount;
}

qint64 per_day_divisor(const TableRow &row)
{
    const DoseUnit unit = read_dose_unit(row.drug.units);
    if (unit.period != DosePeriod::Day || unit.basis == DoseBasis::Auc)
        return 1;
    return daily_count(row.drug.freq);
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

std::optional<double> positive_number(const QString &typed)
{
    QString text = without_digit_groups(strip_ws(typed));
    if (text.isEmpty())
        return std::nullopt;
    text.replace(u',', u'.');
    for (const QChar c : text) {
        if (!(c >= u'0' && c <= u'9') && c != u'.')
            return std::nullopt;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0.0)
        return std::nullopt;
    return value;
}

std::optional<double> max_dose_of(const TableRow &row)
{
    return positive_number(row.drug.max_dose);
}

std::optional<double> infusion_hours_of(const TableRow &row)
{
    return positive_number(row.drug.infusion_hours);
}

bool is_long_infusion(const TableRow &row)
{
    const std::optional<double> hours = infusion_hours_of(row);
    return hours && *hours >= LONG_INFUSION_HOURS;
}

int running_days_after_start(const TableRow &row)
{
    const std::optional<double> hours = infusion_hours_of(row);
    if (!hours || *hours < LONG_INFUSION_HOURS)
        return 0;
    // Bounded by the longest layout: a typed 1e9 hours runs to the cycle's end.
    return int(std::min(std::ceil(*hours / 24.0), double(TOTAL_MAX_DAY))) - 1;
}

static QString dose_line(const TableRow &row, const QString &key)
{
    QString entered = QStringLiteral("var_dict['") + key + QStringLiteral("']");
    // A daily dose is shared by the day's administrations: each is the
    // daily dose divided by their number, then rounded by the row's step.
    if (const qint64 per_day = per_day_divisor(row); per_day > 1)
        entered = u'(' + entered + QStringLiteral(" / ") + QString::number(per_day) + u')';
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
    // The largest single dose caps whatever the rule computed.
    if (const std::optional<double> max = max_dose_of(row))
        return key + QStringLiteral("_dose = min(float(") + call + QStringLiteral("), ")
            + py_float_literal(*max) + u')';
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
