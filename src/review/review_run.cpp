/*
 * Carries a draft through one module run to the doses on the review sheet. run_for_review checks
 * the protocol boxes, builds the request, runs it and hands request and outcome together to
 * review_doses. The two are tied only by position: result i belongs to patient i of the request,
 * and the sample patient comes first. A run that yields no doses is reported through the state and
 * failure text of ReviewDoses; only an unreadable patient file refuses the whole run.
 */
#include "review/review_run.h"

#include "check/reference_doses.h"
#include "check/regimen_check.h"
#include "generate/module_builder.h"
#include "preview/patient_notes.h"
#include "preview/preview_texts.h"
#include "review/review_sheet.h"

#include <QLocale>

namespace kavenor {

namespace {

QString number(double value)
{
    // The C locale gives a decimal point and no digit grouping whatever the user's locale, and the
    // shortest form drops needless zeros: 45.0 becomes "45", 62.5 stays "62.5". patient_measures
    // compares this text with pieces of the label, so a change of format here would make measures
    // print twice.
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

RunRequest review_request(const RegimenDraft &draft, const Patient &sample)
{
    const BuiltModule module = build_module(draft);
    RunRequest request = run_request(module.text, module.lines);
    request.variables = true;
    // Must stay first: review_doses takes the printed protocol from result 0.
    request.patients.append({review_text::sample_patient(), sample});
    request.patients.append(reference_patients());
    return request;
}

ReviewDoses review_doses(const RegimenDraft &draft, const RunRequest &request,
    const RunOutcome &outcome, const DrugReference &reference)
{
    ReviewDoses doses;
    // Every status but Done returns here, so the code below may rely on a finished run.
    switch (outcome.status) {
    case RunStatus::NoPython:
        doses.state = ReviewDoses::State::NoPython;
        return doses;
    case RunStatus::NoHost:
        doses.state = ReviewDoses::State::NoHost;
        return doses;
    case RunStatus::ModuleFailed:
        doses.state = ReviewDoses::State::ModuleFailed;
        doses.failure = outcome.failure.describe();
        return doses;
    case RunStatus::Done:
        break;
    }
    // A runner that answered with fewer results than patients did not run
    // the module for all of them: that is a failure, never a shorter sheet.
    if (!outcome.results.is_array()
        || outcome.results.size() != std::size_t(request.patients.size())) {
        doses.state = ReviewDoses::State::ModuleFailed;
        doses.failure = QStringLiteral("виконавець модуля не дав результату для кожного пацієнта");
        return doses;
    }
    doses.state = ReviewDoses::State::Done;
    // The size check above makes index i valid in both lists; the patient's label and measures
    // come from the request, the computed values from the result.
    for (qsizetype i = 0; i < request.patients.size(); ++i) {
        const ReferencePatient &patient = request.patients[i];
        doses.patients.push_back(patient_doses(draft, patient.label,
            patient_measures(patient.patient, patient.label), outcome.results[std::size_t(i)]));
        doses.patients.back().notes = patient_dose_notes(draft, patient.patient, reference);
    }
    // Needs a request with at least one patient, which review_request guarantees by adding the
    // sample patient.
    doses.preview = preview_text::printed(outcome.results[0]);
    return doses;
}

QString patient_measures(const Patient &patient, const QString &label)
{
    QStringList parts {number(patient.weight) + QStringLiteral(" кг"),
        number(patient.height) + QStringLiteral(" см"),
        QStringLiteral("креатинін ") + number(patient.creatinine) + QStringLiteral(" мкмоль/л"),
        patient.gender, QStringLiteral("нар. ") + patient.birth_date,
        QStringLiteral("початок ") + patient.start.toString(QStringLiteral("dd.MM.yyyy"))};
    if (patient.bsa_capping)
        parts.append(QStringLiteral("обмеження ППТ"));
    // What the label says is not said again.
    QStringList told;
    for (const QString &part : label.split(u','))
        told.append(part.trimmed());
    // Parts are dropped only on an exact match of text. The label "невеликий дорослий, 45 кг, 150
    // см" splits into three pieces; "45 кг" and "150 см" equal the first two parts and go, while
    // the creatinine and the rest stay. An empty label gives one empty piece, which matches no
    // measure that has text.
    parts.removeIf([&told](const QString &part) { return told.contains(part); });
    return parts.join(QStringLiteral(", "));
}

ReviewRun run_for_review(
    const RegimenDraft &draft, const Patient &sample, const DrugReference &reference)
{
    ReviewRun run;
    // Set before the refusal below, so the calendar has its date even when the module is not run.
    run.start = sample.start;
    // A protocol box that holds code is never run: the sheet says why.
    if (const std::optional<Finding> refusal = protocol_refusal(draft)) {
        // A refusal borrows the ModuleFailed state, so its message reaches the sheet by the same
        // path as a failed run.
        run.doses.state = ReviewDoses::State::ModuleFailed;
        run.doses.failure = refusal->message;
        return run;
    }
    const RunRequest request = review_request(draft, sample);
    run.doses = review_doses(draft, request, run_module(request), reference);
    return run;
}

Result<ReviewRun> run_for_review(const RegimenDraft &draft,
    const std::optional<QByteArray> &patient_file, const DrugReference &reference)
{
    // Serves both as the patient when no file is given and as the base the file is read over.
    Patient sample = sample_patient();
    if (patient_file) {
        const Result<Patient> read = read_patient_json(*patient_file, sample);
        if (!read)
            return Failure {read.error()};
        sample = *read;
    }
    return run_for_review(draft, sample, reference);
}

} // namespace kavenor
