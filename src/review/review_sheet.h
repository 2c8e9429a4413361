// The review sheet: what a second person (a pharmacist) checks and signs
// before a regimen goes live, gathered from the draft. The document of
// ReviewDocument prints it.
#pragma once

#include "check/finding.h"
#include "check/reference_doses.h"
#include "draft/regimen_draft.h"
#include "review/review_doses.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace kavenor {

struct ReviewSheet
{
    RegimenDraft draft;
    std::vector<Finding> findings; // of the regimen check
    QString fingerprint; // of the module built from the draft
    QString fingerprint_problem; // why there is no fingerprint
    QDate start; // the sample patient's day 1, which dates the calendar
    QDateTime made; // when the sheet was made
    QString version; // of the program
    ReviewDoses doses;
    // What the doses were held against: the shipped reference with the
    // clinic's entries.
    std::shared_ptr<const DrugReference> reference;
};

// The sheet of a draft: its check, the fingerprint of its module, made now
// by this program. The doses come from whoever ran the module.
// `reference` is what the check and the course hold the doses against (null:
// the shipped one).
ReviewSheet review_sheet(const RegimenDraft &draft, ReviewDoses doses, const QDate &start,
    std::shared_ptr<const DrugReference> reference = nullptr);

// This program's version, as the sheet prints it.
QString program_version();

// The fixed texts of the sheet.
namespace review_text {
QString sheet_title(); // "Аркуш перевірки схеми"
// "Дози пораховано стандартними формулами; Tarvodesk може рахувати інакше.
// Підпис засвідчує модуль (відбиток), а не дози хоста."
QString doses_notice();
QString no_findings(); // "Зауважень немає"
QString doses_no_python(); // "Дози не пораховано: не знайдено python3"
QString doses_unavailable(const ReviewDoses &doses); // why the doses are missing
QString preview_unavailable(const ReviewDoses &doses); // why the preview is missing
QString fingerprint_line(const QString &fingerprint); // "Відбиток модуля: 1a2b 3c4d 5e6f 7a8b"
QString sample_patient(); // "Зразковий пацієнт"
} // namespace review_text

} // namespace kavenor
