/*
 * Derives a creatinine clearance from the patient and turns it, with the raw creatinine, into
 * warnings for the doctor. patient_dose_notes() first judges the creatinine itself, then compares
 * the clearance with the threshold of each row's reference drug. The draft, the patient and the
 * reference are only read.
 */
#include "preview/patient_notes.h"

#include "generate/dose_calc.h"

#include <QLocale>

#include <cmath>

namespace kavenor {

namespace {

QString whole(double value)
{
    return QString::number(qRound64(value));
}

QString shown(double value)
{
    return QLocale::c().toString(value, 'g', 6);
}

// Whether a dose of the draft, or a drug's threshold in the reference,
// depends on the creatinine clearance.
bool depends_on_kidneys(const RegimenDraft &draft, const DrugReference &reference)
{
    for (const TableRow &row : draft.rows) {
        if (!is_non_support_row(row))
            continue;
        if (is_calculated_row(row) && dose_rule(row) == DoseRule::Auc)
            return true;
        const ReferenceDrug *drug = reference.match_drug_name(row.drug.name);
        if (drug && drug->crcl_review_below)
            return true;
    }
    return false;
}

} // namespace

std::optional<double> creatinine_clearance(const Patient &patient)
{
    const QDate born = QDate::fromString(patient.birth_date, QStringLiteral("dd-MM-yyyy"));
    const QDate on = patient.start.isValid() ? patient.start : QDate::currentDate();
    if (!born.isValid() || patient.weight <= 0 || patient.creatinine <= 0)
        return std::nullopt;
    int age = on.year() - born.year();
    // The birthday has not come yet in the starting year. Born 15-05-1971 and starting 13-01-2025
    // gives 54, then 53; a woman of 70 kg with creatinine 80 gets 87 × 70 × 1.04 / 80 ≈ 79.
    if (on.month() < born.month() || (on.month() == born.month() && on.day() < born.day()))
        --age;
    const double factor = patient.gender == GENDER_FEMALE ? 1.04 : 1.23;
    const double clearance = (140.0 - age) * patient.weight * factor / patient.creatinine;
    if (!std::isfinite(clearance))
        return std::nullopt;
    // An age above 140 makes the product negative; it is held at 0, which still falls below a
    // positive threshold.
    return std::max(clearance, 0.0);
}

QStringList patient_dose_notes(
    const RegimenDraft &draft, const Patient &patient, const DrugReference &reference)
{
    QStringList notes;
    if (patient.creatinine > 0 && patient.creatinine < CREATININE_MG_DL_BELOW)
        notes.append(QStringLiteral("Креатинін %1 — менше %2 мкмоль/л: схоже, його вказано в мг/дл "
                                    "(%1 мг/дл ≈ %3 мкмоль/л); кліренс і дози за AUC пораховано "
                                    "так, ніби це мкмоль/л.")
                         .arg(shown(patient.creatinine), whole(CREATININE_MG_DL_BELOW),
                             whole(patient.creatinine * 88.4)));
    if (!patient.creatinine_given && depends_on_kidneys(draft, reference))
        notes.append(QStringLiteral("Креатинін не вказано: кліренс і дози за AUC пораховано з "
                                    "креатиніном %1 мкмоль/л.")
                         .arg(shown(patient.creatinine)));
    // Worked out after the two creatinine notes, so that those are still returned when a missing
    // birth date or measure leaves no clearance to compare.
    const std::optional<double> clearance = creatinine_clearance(patient);
    if (!clearance)
        return notes;
    QSet<const ReferenceDrug *> told;
    for (const TableRow &row : draft.rows) {
        if (!is_non_support_row(row))
            continue;
        const ReferenceDrug *drug = reference.match_drug_name(row.drug.name);
        // A clearance equal to the threshold gives no note. The test uses the unrounded value, and
        // `told` holds the matched reference drugs, so two rows of the same drug give one note.
        if (!drug || !drug->crcl_review_below || told.contains(drug)
            || *clearance >= drug->crcl_review_below->value)
            continue;
        told.insert(drug);
        notes.append(
            QStringLiteral("Кліренс креатиніну %1 мл/хв: %2 — перевірте дозу (поріг %3)")
                .arg(whole(*clearance), drug->name, whole(drug->crcl_review_below->value)));
    }
    return notes;
}

} // namespace kavenor
