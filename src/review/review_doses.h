// What running the regimen module gave for the review sheet: the doses of
// each patient it ran for, and the printed protocol of the sample patient.
// The sheet only prints these; whoever runs the module fills them in.
#pragma once

#include "draft/regimen_draft.h"
#include "preview/placeholder_chips.h"
#include "text/json.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kavenor {

// One drug of a patient's dose table, as texts ready to print.
struct DrugDose
{
    QString name; // the row's name as row_labels() gives it
    QString entered; // the value the module was given, with the row's units: "85 мг/м²"
    QString dose; // per administration, with its unit: "155 мг"; "" when none was computed
    QString total; // over the cycle: "310 мг"; "" when none was computed
    QString solvent; // the computed solvent volume: "387.5 мл", or the row's own: "250.0 мл"
    bool fixed = false; // a fixed dose: the module takes the value as entered
    bool fixed_solvent = false; // the solvent volume is the row's own, not computed
    bool capped = false; // the dose is the row's largest single dose: the rule gave more
    int row = -1; // the table row, from 0
};

struct PatientDoses
{
    QString label; // "Зразковий пацієнт", "Типовий дорослий", ...
    QString measures; // the patient's measures on one line
    QString bsa; // "1.82 м²"; "" when the module gave none
    std::vector<DrugDose> drugs; // the drugs with an input field, in table order
    QStringList notes; // what the patient's values say of the doses (patient_notes.h)
};

struct ReviewDoses
{
    enum class State {
        NotRun, // nobody ran the module
        Done,
        NoPython, // python3 is not on the PATH
        NoHost, // the stand-in of the host is not installed
        ModuleFailed, // failure says how
    };
    State state = State::NotRun;
    QString failure; // for ModuleFailed: the function, the error, the line
    std::vector<PatientDoses> patients; // the sample patient first
    QString preview; // the printed protocol for the sample patient
};

// The doses of one run of the module for a patient. `result` is what the
// runner gives for that patient: "inputs" ([key, value] pairs, the values
// create() was given) and "variables" (names create() defined: "BSA",
// "«key»_dose", "«key»_total", "«key»_solvent_vol"). Each non-support row
// of the draft gives a line; a value the run did not give stays "". A
// volume typed in the row's solvent is that volume, as typed.
PatientDoses patient_doses(
    const RegimenDraft &draft, const QString &label, const QString &measures, const Json &result);

} // namespace kavenor
