// One drug as collected from the drug form or read from the drug library.
#pragma once

#include "settings/json.h"

#include <QString>

namespace kavenor {

struct DrugRow
{
    QString name;
    QString alias;
    QString units;
    QString default_dose;
    QString route;
    QString days;
    QString freq;
    QString solvent;
    QString comment;
    bool support_only = false;
    bool fixed_dose = false;
    QString round_step;
    QString init_conc;
    QString final_conc;

    // The drug library entry: 14 members in record order.
    Json to_dict() const;
    // From a library entry; absent members take the library defaults and the
    // two flags are read by truth value.
    static DrugRow from_dict(const Json &entry);

    bool operator==(const DrugRow &other) const = default;
};

// Truth value of a JSON member: false, null, 0, "", [] and {} are false.
bool json_truthy(const Json &value);

} // namespace kavenor
