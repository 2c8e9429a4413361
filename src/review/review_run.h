// Runs the regimen module for the review sheet: for the sample patient and
// each reference patient of the self-check, with the values create()
// computed (BSA, doses, totals, solvent volumes), and the printed protocol
// of the sample patient.
#pragma once

#include "check/reference_doses.h"
#include "draft/regimen_draft.h"
#include "preview/module_run.h"
#include "preview/patient.h"
#include "review/review_doses.h"
#include "text/result.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

namespace kavenor {

struct ReviewRun
{
    QDate start; // the sample patient's day 1, which dates the calendar
    ReviewDoses doses;
};

// The run the sheet needs: the draft's module for the sample patient first,
// then each reference patient of the self-check, with the computed values.
RunRequest review_request(const RegimenDraft &draft, const Patient &sample);

// What a run of that request gives the sheet: the doses of every patient
// (the sample patient first) and the sample patient's printed protocol, or
// why there are none.
// The notes on each patient's clearance are held against `reference`.
ReviewDoses review_doses(const RegimenDraft &draft, const RunRequest &request,
    const RunOutcome &outcome, const DrugReference &reference = shipped_drug_reference());

// The patient's measures on one line, as the sheet prints them under the
// patient's label: "70 кг, 170 см, креатинін 80 мкмоль/л, жіноча, нар.
// 01-01-1970, початок 03.03.2025", without the measures the label already
// gives (a reference patient "невеликий дорослий, 45 кг, 150 см" is
// followed by "креатинін 55 мкмоль/л, …").
QString patient_measures(const Patient &patient, const QString &label = QString());

// Runs the module for the sheet and waits for it (at most
// MODULE_RUN_TIMEOUT_MS).
ReviewRun run_for_review(const RegimenDraft &draft, const Patient &sample,
    const DrugReference &reference = shipped_drug_reference());

// The same with the sample patient from the bytes of a patient file when
// given (members it lacks take the preview's sample patient's values), else
// the preview's sample patient. Refused, with the reason, when the patient
// file is.
Result<ReviewRun> run_for_review(const RegimenDraft &draft,
    const std::optional<QByteArray> &patient_file,
    const DrugReference &reference = shipped_drug_reference());

} // namespace kavenor
