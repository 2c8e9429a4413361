/*
 * Looks the typed drug name up in the reference and copies units, route and largest single dose
 * into a copy of the form, leaving alone whatever was typed.
 */
#include "check/reference_form.h"

#include "check/reference_doses.h"
#include "text/unicode_text.h"

#include <QLocale>

namespace kavenor {

DrugForm filled_from_reference(
    const DrugForm &form, const DrugForm &cleared, const DrugReference &reference)
{
    const ReferenceDrug *drug = reference.match_drug_name(form.drug_name);
    if (!drug)
        return form;
    DrugForm filled = form;
    // A field may be filled when it is blank or still equals its starting value, so a preselected
    // unit can be replaced.
    const auto untouched = [](const QString &now, const QString &at_start) {
        return strip_ws(now).isEmpty() || now == at_start;
    };
    if (!drug->doses.empty() && !drug->unit.isEmpty()
        && untouched(form.drug_units, cleared.drug_units))
        filled.drug_units = dose_basis_units(drug->doses.front().basis, drug->unit);
    if (!drug->route.isEmpty() && untouched(form.drug_route, cleared.drug_route))
        filled.drug_route = drug->route;
    if (drug->max_single && untouched(form.drug_max_dose, cleared.drug_max_dose))
        filled.drug_max_dose = QLocale::c().toString(drug->max_single->value, 'g', 10);
    return filled;
}

} // namespace kavenor
