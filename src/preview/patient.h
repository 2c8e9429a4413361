// The patient a regimen module is run for in the preview and the
// self-check, and its JSON form (the patient file of kavenor-tool preview,
// and the settings' sample patient):
//
//   {"patient_name": "Іваненко Іван", "patient_weight": 70,
//    "patient_height": 170, "patient_creat": 80,
//    "patient_dob": "01-01-1970", "patient_gender": "жіноча",
//    "date": "2025-03-03", "bsa_capping": false,
//    "doses": {"etopozyd1": 100}}
#pragma once

#include "text/json.h"
#include "text/result.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kavenor {

inline const QString GENDER_MALE = QStringLiteral("чоловіча");
inline const QString GENDER_FEMALE = QStringLiteral("жіноча");

struct Patient
{
    QString name;
    double weight = 0; // kg
    double height = 0; // cm
    double creatinine = 0; // µmol/l
    // False when a patient file left the creatinine out and the value above
    // was taken from elsewhere (the sample patient's).
    bool creatinine_given = true;
    QString birth_date; // "dd-mm-yyyy", as the host takes it
    QString gender; // GENDER_MALE or GENDER_FEMALE
    QDate start; // the first day of the cycle
    bool bsa_capping = false;
    // The value entered for a drug, by drug key; a drug left out gets the
    // default of its row, or 1 when it has none.
    QList<std::pair<QString, double>> doses;

    friend bool operator==(const Patient &, const Patient &) = default;
};

// What a patient's values may be: what the stand-in of the host can compute
// with, and the sample patient form offers.
inline constexpr double MIN_PATIENT_MEASURE = 0.1; // kg, cm, µmol/l
inline constexpr double MAX_PATIENT_WEIGHT = 500; // kg
inline constexpr double MAX_PATIENT_HEIGHT = 300; // cm
inline constexpr double MAX_PATIENT_CREATININE = 5000; // µmol/l
inline constexpr double MAX_PATIENT_DOSE = 1e9; // a value entered for a drug
inline constexpr int FIRST_PATIENT_YEAR = 1900; // dates from 01.01.1900
inline constexpr int LAST_PATIENT_YEAR = 2200; // to 31.12.2200

// The sample patient of the preview: 70 kg, 170 cm (1.82 m²), born
// 01-01-1970, creatinine 80, a woman, starting today, no BSA capping, every
// drug at its default.
Patient sample_patient();

// The patient of a JSON object: each member missing takes the value of
// `missing_from`; unknown members are ignored. Refused, with the reason,
// when a member has the wrong type or a value the host's run cannot take (a
// measure outside the bounds above, a date that does not exist or lies
// outside 1900–2200, a dose that is negative or not finite).
Result<Patient> patient_from_json(const Json &object, const Patient &missing_from);

// The same from the bytes of a patient file (UTF-8 JSON, a byte-order mark
// allowed).
Result<Patient> read_patient_json(const QByteArray &data, const Patient &missing_from);

// The JSON object of the patient, every member written.
Json patient_to_json(const Patient &patient);

// The sample patient kept in the settings (member "sample_patient", the
// patient file's members): the stored object read over sample_patient().
// Nothing stored, or an object the user's hand made unusable, gives the
// sample patient itself.
Patient stored_sample_patient(const Json &stored);

// The object to keep for the patient: every member of the patient written
// over the stored object, whose other members are kept.
Json sample_patient_to_store(const Json &stored, const Patient &patient);

// A value typed for a drug in the sample patient form: a number at least 0
// ("85", "85.5" or "85,5", blanks around allowed). Nothing for empty text
// (the drug takes its default); other text that is no value is refused,
// with the reason.
Result<std::optional<double>> typed_dose(const QString &text);

// A reference patient of the self-check: a label for the report and the
// patient.
struct ReferencePatient
{
    QString label;
    Patient patient;
};

// The fixed patients every module must run for before it is exported: a
// typical adult, a small adult, 130 kg and 195 cm with BSA capping, and a
// man of 80 with creatinine 200; their cycles start on fixed days across a
// month's end, a year's end and a 29 February.
const QList<ReferencePatient> &reference_patients();

} // namespace kavenor
