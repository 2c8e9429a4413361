/*
 * Turns the JSON that one run of the module gave into the printable dose lines of one patient. The
 * lookups at the top return pointers into that JSON, or null when a name or shape is missing, and
 * the text helpers turn null into an empty string. So an incomplete run leaves blanks in the sheet
 * instead of failing. The draft decides which drugs get a line, and the JSON only supplies their
 * values.
 */
#include "review/review_doses.h"

#include "generate/dose_calc.h"
#include "text/text_helpers.h"
#include "text/unicode_text.h"

#include <QLocale>

#include <cmath>

namespace kavenor {

namespace {

// An empty number stays empty, so a missing value never prints as a bare unit: "387.5" with "мл"
// gives "387.5 мл", "" with "мл" gives "".
QString with_unit(const QString &number, const QString &unit)
{
    if (number.isEmpty() || unit.isEmpty())
        return number;
    return number + QLatin1Char(' ') + unit;
}

// The pointer is borrowed from object and is valid only while that JSON lives unchanged.
const Json *member(const Json &object, const std::string &name)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// The value create() was given for an input field.
const Json *input_value(const Json &result, const QString &key)
{
    const Json *inputs = member(result, "inputs");
    if (!inputs || !inputs->is_array())
        return nullptr;
    const std::string wanted = ustr(key);
    // Entries that are not a [string, value] pair are skipped, and the first pair with the key
    // wins.
    for (const Json &pair : *inputs) {
        if (pair.is_array() && pair.size() == 2 && pair[0].is_string()
            && pair[0].get_ref<const std::string &>() == wanted)
            return &pair[1];
    }
    return nullptr;
}

const Json *variable_value(const Json &result, const QString &name)
{
    const Json *variables = member(result, "variables");
    return variables ? member(*variables, ustr(name)) : nullptr;
}

QString variable(const Json &result, const QString &name)
{
    const Json *value = variable_value(result, name);
    return value ? printed_number(*value) : QString();
}

// The computed dose is the row's maximum: the module's min() took it.
bool dose_capped(const TableRow &row, const Json &result, const QString &key)
{
    const std::optional<double> max = max_dose_of(row);
    const Json *dose = variable_value(result, key + QStringLiteral("_dose"));
    // Without a row maximum or a numeric dose the drug counts as not capped.
    return max && dose && dose->is_number() && dose->get<double>() >= *max;
}

} // namespace

PatientDoses patient_doses(
    const RegimenDraft &draft, const QString &label, const QString &measures, const Json &result)
{
    PatientDoses doses;
    doses.label = label;
    doses.measures = measures;
    doses.bsa = with_unit(variable(result, QStringLiteral("BSA")), QStringLiteral("м²"));
    // Labels are made for all rows, support rows included, so they are indexed by the table row i
    // and not by the position in doses.drugs.
    const QStringList labels = row_labels(draft.rows);
    for (std::size_t i = 0; i < draft.rows.size(); ++i) {
        const TableRow &row = draft.rows[i];
        if (!is_non_support_row(row))
            continue;
        const QString key = row_key(row);
        const QString unit = dose_unit(row);
        DrugDose drug;
        drug.name = labels[qsizetype(i)];
        drug.row = int(i);
        const Json *entered = input_value(result, key);
        drug.entered = with_unit(entered ? printed_number(*entered) : QString(), row.drug.units);
        drug.fixed = !is_calculated_row(row);
        // A fixed dose repeats the entered text with the row's units; its total stays empty and
        // capped stays false.
        if (drug.fixed) {
            drug.dose = drug.entered;
        } else {
            drug.dose = with_unit(variable(result, key + QStringLiteral("_dose")), unit);
            drug.capped = dose_capped(row, result, key);
            drug.total = with_unit(variable(result, key + QStringLiteral("_total")), unit);
            drug.solvent = with_unit(
                variable(result, key + QStringLiteral("_solvent_vol")), QStringLiteral("мл"));
        }
        // A volume typed in the row ("250.0 мл") is given as it stands.
        if (!has_auto_volume(row)) {
            // Runs after the branch above, so the typed volume replaces a computed one and also
            // reaches fixed doses.
            drug.solvent = strip_ws(split_solvent_str(row.drug.solvent).volume);
            drug.fixed_solvent = !drug.solvent.isEmpty();
        }
        doses.drugs.push_back(std::move(drug));
    }
    return doses;
}

} // namespace kavenor
