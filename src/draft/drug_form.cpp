/*
 * Moves a drug between the form the user edits and the record that is kept. A record is shown
 * through drug_form_of, and the edited form comes back through collect_current_drug, which checks
 * the name and leaves the conversion to drug_from_form. The functions share no state: each takes
 * its input by const reference and returns a new value.
 */
#include "draft/drug_form.h"

#include "text/text_helpers.h"
#include "text/unicode_text.h"

namespace kavenor {

DrugForm cleared_drug_form(
    const QStringList &units, const QStringList &routes, const QStringList &freqs)
{
    DrugForm form;
    // value(0) gives an empty string for an empty list, where at(0) would be out of range. The
    // days keep the "1" of the member initializer.
    form.drug_units = units.value(0);
    form.drug_route = routes.value(0);
    form.drug_freq = freqs.value(0);
    return form;
}

DrugRow drug_from_form(const DrugForm &form)
{
    DrugRow drug;
    drug.name = strip_ws(form.drug_name);
    drug.alias = strip_ws(form.drug_alias);
    drug.units = strip_ws(form.drug_units);
    drug.default_dose = strip_ws(form.drug_default);
    drug.route = strip_ws(form.drug_route);
    drug.days = strip_ws(form.drug_days);
    drug.freq = strip_ws(form.drug_freq);
    // Both parts are trimmed before the join, so a blank volume or name goes in as an empty text.
    drug.solvent
        = build_solvent_str(strip_ws(form.drug_solvent_volume), strip_ws(form.drug_solvent_name));
    drug.comment = strip_ws(form.drug_comment);
    drug.support_only = form.drug_support;
    drug.fixed_dose = form.drug_fixed;
    // The record has no rounding switch, so the empty step has to carry "off". A step typed while
    // rounding is off is therefore gone when the form is built again.
    drug.round_step = form.drug_round_enabled ? strip_ws(form.drug_round_step) : QString();
    drug.init_conc = strip_ws(form.drug_init_conc);
    drug.final_conc = strip_ws(form.drug_final_conc);
    drug.max_dose = strip_ws(form.drug_max_dose);
    drug.infusion_hours = strip_ws(form.drug_infusion_hours);
    return drug;
}

Result<DrugRow> collect_current_drug(const DrugForm &form)
{
    // The check trims as drug_from_form does, so a name of spaces is refused and not stored as "".
    if (strip_ws(form.drug_name).isEmpty())
        return Failure {NO_DRUG_NAME_MESSAGE};
    return drug_from_form(form);
}

DrugForm drug_form_of(const DrugRow &drug)
{
    const SolventParts solvent = split_solvent_str(drug.solvent);
    DrugForm form;
    form.drug_alias = drug.alias;
    form.drug_name = drug.name;
    form.drug_units = drug.units;
    form.drug_default = drug.default_dose;
    form.drug_route = drug.route;
    form.drug_days = drug.days;
    form.drug_freq = drug.freq;
    form.drug_solvent_volume = solvent.volume;
    form.drug_solvent_name = solvent.name;
    form.drug_comment = drug.comment;
    form.drug_support = drug.support_only;
    form.drug_fixed = drug.fixed_dose;
    form.drug_round_enabled = !drug.round_step.isEmpty();
    form.drug_round_step = drug.round_step;
    form.drug_init_conc = drug.init_conc;
    form.drug_final_conc = drug.final_conc;
    form.drug_max_dose = drug.max_dose;
    form.drug_infusion_hours = drug.infusion_hours;
    return form;
}

DrugForm trimmed_form(const DrugForm &form)
{
    DrugForm trimmed = form;
    // The pointers lead into the copy, so the caller's form is untouched. The fifteen texts are
    // listed by hand: a text field added to DrugForm has to be added here too.
    for (QString *text : {&trimmed.drug_alias, &trimmed.drug_name, &trimmed.drug_units,
             &trimmed.drug_default, &trimmed.drug_route, &trimmed.drug_days, &trimmed.drug_freq,
             &trimmed.drug_solvent_name, &trimmed.drug_solvent_volume, &trimmed.drug_comment,
             &trimmed.drug_round_step, &trimmed.drug_init_conc, &trimmed.drug_final_conc,
             &trimmed.drug_max_dose, &trimmed.drug_infusion_hours})
        *text = strip_ws(*text);
    return trimmed;
}

} // namespace kavenor
