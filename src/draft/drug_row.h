// One drug: the value that the drug form, the drug table, the drug library
// and its editor all move around. Each of their shapes converts to and from
// this one type (drug_form.h, regimen_draft.h, drug_library.h).
#pragma once

#include "text/json.h"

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
    QString max_dose; // the largest single dose in the amount unit; "" none
    QString infusion_hours; // hours one administration runs; "" not given

    // Member order of a library entry: the record's own (name first), or the
    // library editor's (alias first, then name, the rest alike).
    enum class EntryOrder { Record, AliasFirst };

    // The drug library entry: 14 members in the given order, then
    // "max_dose" and "infusion_hours" where they are given.
    Json to_dict(EntryOrder order = EntryOrder::Record) const;
    // From a library entry; absent members take the library defaults and the
    // two flags are read by truth value.
    static DrugRow from_dict(const Json &entry);
    // From a library entry as it is stored: absent members stay empty (the
    // library editor shows and writes back what the file holds).
    static DrugRow from_stored(const Json &entry);

    bool operator==(const DrugRow &other) const = default;
};

// Truth value of a JSON member: false, null, 0, "", [] and {} are false.
bool json_truthy(const Json &value);

// The one rule for reading a text member of an entry: a text as it is; absent
// or null gives the fallback; a member of another kind gives its JSON text (a
// number typed into a hand-edited file stays visible as "5"). An entry that is
// not an object has no members.
QString text_member(const Json &entry, const char *key, const QString &fallback = QString());

} // namespace kavenor
