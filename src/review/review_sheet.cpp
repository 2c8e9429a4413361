/*
 * Gathers everything a reviewer signs into one ReviewSheet and supplies its fixed texts.
 * review_sheet checks the draft and fingerprints a module text it builds itself, but it does not
 * run the module: the doses arrive finished. The caller must therefore pass doses that came from
 * this same draft, since nothing here compares them. The text functions turn the state of those
 * doses into the reason printed in their place.
 */
#include "review/review_sheet.h"

#include "check/regimen_check.h"
#include "export/module_fingerprint.h"
#include "export/protocol_export.h"
#include "generate/module_builder.h"

namespace kavenor {

ReviewSheet review_sheet(const RegimenDraft &draft, ReviewDoses doses, const QDate &start,
    std::shared_ptr<const DrugReference> reference)
{
    ReviewSheet sheet;
    sheet.draft = draft;
    // The fallback has to come before the check, which dereferences the pointer.
    if (!reference)
        reference = checking_reference(nullptr).reference;
    sheet.reference = std::move(reference);
    // Reads the sheet's own pointer because the parameter was emptied by the move above.
    sheet.findings = check_regimen(draft, *sheet.reference);
    // Exactly one of the two fields is filled, so a sheet without a fingerprint carries the reason
    // instead.
    if (const Result<QString> fingerprint = module_text_fingerprint(build_module_text(draft)))
        sheet.fingerprint = *fingerprint;
    else
        sheet.fingerprint_problem = fingerprint.error();
    sheet.start = start;
    sheet.made = QDateTime::currentDateTime();
    sheet.version = program_version();
    sheet.doses = std::move(doses);
    return sheet;
}

QString program_version()
{
    // The literals are joined at compile time, so KAVENOR_VERSION must be defined as a quoted
    // string.
    return QStringLiteral("Kavenor " KAVENOR_VERSION);
}

namespace review_text {

QString sheet_title()
{
    return QStringLiteral("Аркуш перевірки схеми");
}

QString doses_notice()
{
    return QStringLiteral("Дози пораховано стандартними формулами; Tarvodesk може рахувати "
                          "інакше. Підпис засвідчує модуль (відбиток), а не дози хоста.");
}

QString no_findings()
{
    return QStringLiteral("Зауважень немає");
}

QString doses_no_python()
{
    return QStringLiteral("Дози не пораховано: не знайдено python3");
}

QString doses_unavailable(const ReviewDoses &doses)
{
    switch (doses.state) {
    case ReviewDoses::State::Done:
        // Empty means the doses are there and nothing has to be explained.
        return QString();
    case ReviewDoses::State::NoPython:
        return doses_no_python();
    case ReviewDoses::State::NoHost:
        return QStringLiteral("Дози не пораховано: не знайдено замінника хоста (tarvo_tools)");
    case ReviewDoses::State::ModuleFailed:
        // The failure text goes on its own line; it may also be the refusal of a protocol box,
        // which run_for_review stores under this state.
        return QStringLiteral("Дози не пораховано: модуль не виконався.\n") + doses.failure;
    case ReviewDoses::State::NotRun:
        break;
    }
    return QStringLiteral("Дози не пораховано: модуль не запускали");
}

QString preview_unavailable(const ReviewDoses &doses)
{
    switch (doses.state) {
    case ReviewDoses::State::Done:
        return QString();
    case ReviewDoses::State::NoPython:
        return QStringLiteral("Попередній перегляд недоступний: не знайдено python3");
    case ReviewDoses::State::NoHost:
        return QStringLiteral(
            "Попередній перегляд недоступний: не знайдено замінника хоста (tarvo_tools)");
    case ReviewDoses::State::ModuleFailed:
        // Points to the doses section instead of repeating the failure, so this text relies on
        // doses_unavailable being printed on the same sheet.
        return QStringLiteral("Попередній перегляд недоступний: модуль не виконався (див. дози).");
    case ReviewDoses::State::NotRun:
        break;
    }
    return QStringLiteral("Попередній перегляд недоступний: модуль не запускали");
}

QString fingerprint_line(const QString &fingerprint)
{
    return export_text::fingerprint(fingerprint);
}

// Also the label review_request gives the first patient. It holds no measures, so patient_measures
// leaves none out for it. Callers qualify it with review_text, as kavenor::sample_patient()
// returns the Patient itself.
QString sample_patient()
{
    return QStringLiteral("Зразковий пацієнт");
}

} // namespace review_text

} // namespace kavenor
