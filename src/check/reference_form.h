// The drug form filled in from the drug reference: a name the reference
// knows brings the units its doses are published in, its usual route and
// its largest single dose, into fields the doctor left as the form starts. What the doctor
// typed is never replaced.
#pragma once

#include "check/drug_reference.h"
#include "draft/drug_form.h"

namespace kavenor {

// The form with its units, route and largest single dose taken from the reference
// drug its name matches, where each still holds what `cleared` holds (the
// form as it starts: units the pick-list's first entry, the rest empty).
// The units are those of the drug's first published dose range ("мг/м²",
// "мг/кг", "AUC", or the amount alone for a flat dose). The form as it is
// when the name matches nothing.
DrugForm filled_from_reference(
    const DrugForm &form, const DrugForm &cleared, const DrugReference &reference);

} // namespace kavenor
