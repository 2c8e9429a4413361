#include "review/review_run.h"

#include "settings/json.h"

namespace kavenor {

// Until the module runner is part of the program, nothing runs: the sheet
// says the doses were not computed, and a patient file gives only its start.
std::optional<ReviewRun> run_for_review(
    const RegimenDraft &, const std::optional<QByteArray> &patient_file, QString *error)
{
    ReviewRun run;
    run.start = QDate::currentDate();
    if (patient_file) {
        const Json patient
            = Json::parse(patient_file->constBegin(), patient_file->constEnd(), nullptr, false);
        if (!patient.is_object()) {
            *error = QStringLiteral("файл пацієнта має бути об’єктом JSON");
            return std::nullopt;
        }
        if (const auto date = patient.find("date"); date != patient.end()) {
            const QDate start = date->is_string()
                ? QDate::fromString(qstr(date->get<std::string>()), Qt::ISODate)
                : QDate();
            if (!start.isValid()) {
                *error = QStringLiteral("«date» має бути датою «рррр-мм-дд»");
                return std::nullopt;
            }
            run.start = start;
        }
    }
    return run;
}

} // namespace kavenor
