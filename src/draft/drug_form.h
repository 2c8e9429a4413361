// The drug form as a value: the eighteen fields of the form in the main
// window (and of the library editor's form), and its conversions to and
// from the drug record.
#pragma once

#include "draft/drug_row.h"
#include "text/result.h"

#include <QString>
#include <QStringList>

namespace kavenor {

// Shown when the form is collected without a drug name.
inline const QString NO_DRUG_NAME_MESSAGE = QStringLiteral("Введіть назву препарату.");

struct DrugForm
{
    QString drug_alias;
    QString drug_name;
    QString drug_units;
    QString drug_default;
    QString drug_route;
    QString drug_days = QStringLiteral("1");
    QString drug_freq;
    QString drug_solvent_name;
    QString drug_solvent_volume;
    QString drug_comment;
    bool drug_support = false;
    bool drug_fixed = false;
    bool drug_round_enabled = false;
    QString drug_round_step;
    QString drug_init_conc;
    QString drug_final_conc;
    QString drug_max_dose;
    QString drug_infusion_hours;

    bool operator==(const DrugForm &other) const = default;
};

// The form as it starts and as "Очистити поля" leaves it: units, route and
// frequency take the first entry of their pick-list ("" for an empty list),
// days "1", everything else empty or off.
DrugForm cleared_drug_form(
    const QStringList &units, const QStringList &routes, const QStringList &freqs);

// The drug record of the form, every text trimmed, the solvent volume and
// name joined into one solvent string, the rounding step kept only while
// rounding is switched on. The name is not checked.
DrugRow drug_from_form(const DrugForm &form);

// As drug_from_form, but a name that is empty after trimming gives
// NO_DRUG_NAME_MESSAGE instead of a record.
Result<DrugRow> collect_current_drug(const DrugForm &form);

// The form that shows a drug record: its texts as they are, the solvent
// string split into volume and name, rounding on exactly when there is a
// step.
DrugForm drug_form_of(const DrugRow &drug);

// Every text of the form trimmed; the switches as they are.
DrugForm trimmed_form(const DrugForm &form);

} // namespace kavenor
