// Runs the regimen module for the review sheet: for the sample patient and
// each reference patient of the self-check, with the values create()
// computed (BSA, doses, totals, solvent volumes).
#pragma once

#include "draft/regimen_draft.h"
#include "review/review_doses.h"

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

// The run for a draft: the sample patient from the bytes of a patient file
// when given, else the preview's sample patient. Nothing, with the reason in
// *error, when the patient file is refused.
std::optional<ReviewRun> run_for_review(
    const RegimenDraft &draft, const std::optional<QByteArray> &patient_file, QString *error);

} // namespace kavenor
