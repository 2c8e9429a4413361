#include "draft/drug_form.h"

#include "text/text_helpers.h"
#include "text/unicode_text.h"

namespace kavenor {

DrugForm cleared_drug_form(
    const QStringList &units, const QStringList &routes, const QStringList &freqs)
{
    DrugForm form;
    form.drug_units = units.value(0);
    form.drug_route = routes.value(0);
    form.drug_freq = freqs.value(0);
    return form;
}

std::optional<DrugRow> collect_current_drug(const DrugForm &form, QString *error)
{
    const QString name = strip_ws(form.drug_name);
    if (name.isEmpty()) {
        if (error)
            *error = NO_DRUG_NAME_MESSAGE;
        return std::nullopt;
    }
    DrugRow drug;
    drug.name = name;
    drug.alias = strip_ws(form.drug_alias);
    drug.units = strip_ws(form.drug_units);
    drug.default_dose = strip_ws(form.drug_default);
    drug.route = strip_ws(form.drug_route);
    drug.days = strip_ws(form.drug_days);
    drug.freq = strip_ws(form.drug_freq);
    drug.solvent
        = build_solvent_str(strip_ws(form.drug_solvent_volume), strip_ws(form.drug_solvent_name));
    drug.comment = strip_ws(form.drug_comment);
    drug.support_only = form.drug_support;
    drug.fixed_dose = form.drug_fixed;
    drug.round_step = form.drug_round_enabled ? strip_ws(form.drug_round_step) : QString();
    drug.init_conc = strip_ws(form.drug_init_conc);
    drug.final_conc = strip_ws(form.drug_final_conc);
    return drug;
}

} // namespace kavenor
