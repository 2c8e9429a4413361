// What a patient's values say about the regimen's doses: a creatinine
// clearance below a drug's threshold in the drug reference, and a
// creatinine that looks typed in mg/dl. Notes only: no dose changes.
#pragma once

#include "check/drug_reference.h"
#include "draft/regimen_draft.h"
#include "preview/patient.h"

#include <QStringList>

#include <optional>

namespace kavenor {

// Creatinine below this (µmol/l) is taken as typed in mg/dl.
inline constexpr double CREATININE_MG_DL_BELOW = 20.0;

// The Cockcroft–Gault creatinine clearance in ml/min from the age on the
// first day of the cycle, the weight, the creatinine in µmol/l and the sex
// ((140 − age) × weight × 1.23, or × 1.04 for a woman, / creatinine);
// nothing when the birth date or a measure is missing.
std::optional<double> creatinine_clearance(const Patient &patient);

// The notes for the patient, in table order: "Кліренс креатиніну 28 мл/хв:
// Цисплатин — перевірте дозу (поріг 60)" for each row whose reference drug
// needs review below the patient's clearance, a note when the creatinine
// is below 20 (probably mg/dl), and one that says the creatinine used when
// the patient's file gave none and a dose or threshold depends on it.
QStringList patient_dose_notes(
    const RegimenDraft &draft, const Patient &patient, const DrugReference &reference);

} // namespace kavenor
