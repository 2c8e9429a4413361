/*
 * Holds the doses typed in the table against a drug reference, per administration and over a whole
 * course. Both checks go the same way: match the reference drug by name, read the row's unit,
 * convert the amount into the reference's unit, and divide a daily dose by its administrations per
 * day. A row that cannot be taken through these steps drops out of the comparison without a
 * finding. course_amounts() sums what one cycle gives of a drug, and course_findings() multiplies
 * that by the cycles. The amounts point into the reference, so it must outlive them.
 */
#include "check/reference_doses.h"

#include "generate/dose_calc.h"
#include "generate/dose_unit.h"
#include "text/unicode_text.h"
#include "text/whole_number.h"

#include <QLocale>

namespace kavenor {

namespace {

// The unit without blanks and dots, in lower case: "тис. МО" is "тисмо".
QString unit_key(const QString &unit)
{
    QString key;
    for (const QChar c : unit) {
        if (c != u'.' && !is_white_space(c.unicode()))
            key.append(c.toLower());
    }
    return key;
}

struct UnitScale
{
    // Has to be written as unit_key() gives it, in lower case with no blanks or dots, or no typed
    // unit will match it.
    const char16_t *key;
    int family; // units of one family convert into each other
    double scale; // in the family's base unit
};

// A new spelling needs the family and scale of the unit it stands for. The three families are not
// convertible: "од" is deliberately not equal to "мо" here.
constexpr UnitScale UNITS[] = {
    {u"мг", 0, 1.0},
    {u"mg", 0, 1.0},
    {u"мкг", 0, 0.001},
    {u"mcg", 0, 0.001},
    {u"µg", 0, 0.001},
    {u"г", 0, 1000.0},
    {u"g", 0, 1000.0},
    {u"мо", 1, 1.0},
    {u"iu", 1, 1.0},
    {u"тисмо", 1, 1000.0},
    {u"млнмо", 1, 1000000.0},
    {u"од", 2, 1.0},
    {u"u", 2, 1.0},
};

// Gives a pointer into the constant table, or null for a unit it does not have. "Тис. МО" becomes
// "тисмо" and finds family 1 with scale 1000.
const UnitScale *unit_scale(const QString &unit)
{
    const QString key = unit_key(unit);
    for (const UnitScale &scale : UNITS) {
        if (key == QStringView(scale.key))
            return &scale;
    }
    return nullptr;
}

QString number_text(double value)
{
    // The C locale gives a decimal point whatever the system's language. Six significant digits
    // hide rounding noise, so 0.1 + 0.2 reads 0.3, but 1234567 comes out as 1.23457e+06.
    return QLocale::c().toString(value, 'g', 6);
}

QString quoted(const QString &text)
{
    return u'«' + shown_value(text) + u'»';
}

} // namespace

const DrugReference &shipped_drug_reference()
{
    // The initialiser of a local static runs once, also when threads race for it. A failed load is
    // therefore kept as an empty reference and not tried again in this run of the program.
    static const DrugReference reference = [] {
        Result<DrugReference> loaded = load_drug_reference();
        return loaded ? std::move(loaded).value() : DrugReference();
    }();
    return reference;
}

CheckingReference checking_reference(const Json &clinic)
{
    CheckingReference checking;
    // A null value means the clinic has no entries, which is no problem to report. Entries that
    // fail to load set the problem and fall through to the shipped reference, so the caller gets a
    // reference in either case.
    if (!clinic.is_null()) {
        Result<DrugReference> merged = load_drug_reference(clinic);
        if (merged) {
            checking.reference = std::make_shared<const DrugReference>(std::move(merged).value());
            return checking;
        }
        checking.problem
            = Finding {Severity::Warning, QStringLiteral("reference-invalid"), DraftPlace {},
                QStringLiteral("Записи клініки в довіднику препаратів не прочитано (%1): дози "
                               "перевірено лише за довідником Kavenor.")
                    .arg(merged.error()),
                QStringLiteral("Виправте записи в меню «Правка → Довідник препаратів…».")};
    }
    // The shipped reference lives as long as the program: nothing to own.
    checking.reference = std::shared_ptr<const DrugReference>(
        std::shared_ptr<const DrugReference>(), &shipped_drug_reference());
    return checking;
}

std::optional<double> amount_factor(const QString &amount, const QString &reference_unit)
{
    const UnitScale *from = unit_scale(amount);
    const UnitScale *to = unit_scale(reference_unit);
    // Without the family test, "мг" against "МО" would give a factor of 1 and pass for a real
    // conversion.
    if (!from || !to || from->family != to->family)
        return std::nullopt;
    // For "г" against a reference in "мг" this is 1000 / 1, so 2 г counts as 2000 мг.
    return from->scale / to->scale;
}

std::vector<Finding> reference_dose_findings(
    const TableRow &row, int row_number, const DrugReference &reference)
{
    // The early returns below hand back what has been found so far, which lets a cap-missing
    // finding stand even when the dose itself cannot be compared.
    std::vector<Finding> findings;
    if (!is_non_support_row(row))
        return findings;
    const ReferenceDrug *drug = reference.match_drug_name(row.drug.name);
    if (!drug)
        return findings;
    const DoseUnit unit = read_dose_unit(row.drug.units);
    if (!unit.read())
        return findings;
    const DraftPlace place = DraftPlace::of_row(row_number);
    const QString name = quoted(row.drug.name);
    const bool calculated = is_calculated_row(row);
    // A row that is not calculated is held against the flat range, whatever basis its unit text
    // names.
    const DoseBasis basis = calculated ? unit.basis : DoseBasis::Flat;

    // The largest single dose: a dose that grows with the patient needs one.
    if (calculated && drug->max_single && basis != DoseBasis::Flat && !max_dose_of(row)
        && dose_rule(row, unit) != DoseRule::Vincristine) {
        // Comes before the typed dose is read, so a row with no default dose is warned too. AUC
        // counts as a dose that depends on the patient, since only the flat basis is let off.
        findings.push_back({Severity::Warning, QStringLiteral("cap-missing"), place,
            QStringLiteral("Для препарату %1 зазвичай обмежують разову дозу (%2 %3; %4), а в "
                           "рядку «Макс. разова доза» порожньо: дозу великому пацієнту не буде "
                           "обмежено.")
                .arg(name, number_text(drug->max_single->value), drug->unit,
                    drug->max_single->source),
            QStringLiteral("Вкажіть «Макс. разова доза», наприклад «%1».")
                .arg(number_text(drug->max_single->value))});
    }

    // The reference may have no range for this basis. The dose is then not judged, rather than
    // held against the range of another basis.
    const DoseRange *range = drug->dose_range(basis);
    const std::optional<double> typed = positive_number(row.drug.default_dose);
    if (!range || !typed)
        return findings;
    // The range is in the reference's unit per administration; AUC has no
    // amount unit.
    double dose = *typed;
    if (basis != DoseBasis::Auc) {
        const std::optional<double> factor = amount_factor(unit.amount, drug->unit);
        // Units that do not convert end the check, since comparing the bare numbers would mean
        // nothing.
        if (!factor)
            return findings;
        dose *= *factor;
    }
    // The range is per administration, so 100 a day with a divisor of 2 is compared as 50. The
    // lower bound of 1 keeps a divisor of 0 from dividing. Rows that are not calculated are taken
    // as typed.
    if (calculated && unit.period == DosePeriod::Day)
        dose /= double(std::max<qint64>(1, per_day_divisor(row)));
    const QString range_text
        = QStringLiteral("%1–%2 %3")
              .arg(number_text(range->usual_low.value), number_text(range->usual_high.value),
                  dose_basis_units(basis, drug->unit));
    // One source said once when both ends come from it.
    const QString sources = range->usual_low.source == range->usual_high.source
        ? range->usual_low.source
        : QStringLiteral("%1; %2").arg(range->usual_low.source, range->usual_high.source);
    const QString dose_text
        = quoted(strip_ws(row.drug.default_dose) + u' ' + strip_ws(row.drug.units));
    // A slip of the decimal point makes ten times the dose meant: above the
    // range and ten times its lowest dose or more is an error.
    if (dose > range->high() && dose >= range->usual_low.value * 10.0) {
        // Both conditions are needed. With a lowest dose of 60 and high() of 100, 600 is an error
        // and 599 a warning. With a wide range from 5 to 60, 55 is over ten times the lowest dose
        // yet still usual, so it is not reported.
        findings.push_back({Severity::Error, QStringLiteral("dose-high"), place,
            QStringLiteral("Доза %1 препарату %2 — удесятеро більша за звичайну (%3; %4): "
                           "схоже на зайвий нуль або кому не на місці.")
                .arg(dose_text, name, range_text, sources),
            QStringLiteral("Перевірте число й одиниці дози.")});
    } else if (dose > range->high()) {
        findings.push_back({Severity::Warning, QStringLiteral("dose-high"), place,
            QStringLiteral("Доза %1 препарату %2 вища за звичайну (%3; %4).")
                .arg(dose_text, name, range_text, sources),
            QStringLiteral("Перевірте дозу; якщо вона навмисна, залиште як є.")});
    } else if (dose < range->usual_low.value / 10.0) {
        // With a lowest dose of 60, 5.9 is reported and 6 is not. Doses between a tenth of the
        // lowest and the lowest pass without a finding, as lowered doses do.
        findings.push_back({Severity::Warning, QStringLiteral("dose-low"), place,
            QStringLiteral("Доза %1 препарату %2 — менше десятої частини звичайної (%3; %4).")
                .arg(dose_text, name, range_text, sources),
            QStringLiteral("Перевірте число й одиниці дози.")});
    }
    return findings;
}

QString dose_basis_units(DoseBasis basis, const QString &unit)
{
    switch (basis) {
    case DoseBasis::PerSquareMetre:
        return unit + QStringLiteral("/м²");
    case DoseBasis::PerKilogram:
        return unit + QStringLiteral("/кг");
    case DoseBasis::Auc:
        return QStringLiteral("AUC");
    case DoseBasis::Flat:
        // A flat dose leaves the switch for the plain unit below. With no default label, compilers
        // can warn when a new basis is not handled.
        break;
    }
    return unit;
}

std::optional<qint64> course_cycles(const RegimenDraft &draft)
{
    const std::optional<qint64> cycles = parse_whole_number(strip_ws(draft.cycles));
    // Text that is empty and text that is wrong both give nothing. course_findings() tells them
    // apart by looking at the typed text first.
    if (!cycles || *cycles < 1 || *cycles > 1000)
        return std::nullopt;
    return cycles;
}

std::vector<CourseAmount> course_amounts(const RegimenDraft &draft, const DrugReference &reference)
{
    std::vector<CourseAmount> courses;
    for (std::size_t i = 0; i < draft.rows.size(); ++i) {
        const TableRow &row = draft.rows[i];
        if (!is_calculated_row(row))
            continue;
        const ReferenceDrug *drug = reference.match_drug_name(row.drug.name);
        if (!drug || !drug->lifetime)
            continue;
        const DoseUnit unit = read_dose_unit(row.drug.units);
        const std::optional<double> typed_dose = positive_number(row.drug.default_dose);
        const std::optional<double> factor = amount_factor(unit.amount, drug->unit);
        // Amounts per m² and per kg cannot be added up, so a row on another basis than the limit's
        // is left out of the sum. The optionals are read only after this test.
        if (!unit.read() || unit.basis != drug->lifetime->basis || !typed_dose || !factor)
            continue;
        double dose = *typed_dose * *factor;
        if (unit.period == DosePeriod::Day)
            dose /= double(std::max<qint64>(1, per_day_divisor(row)));
        // Follows from the dose being per administration by now: 100 a day with a divisor of 2 is
        // 50, and 10 administrations in the cycle make 500.
        const double given = administration_count(row.drug.days, row.drug.freq).toDouble();
        // Compared by address, since matches point into the same reference. Rows whose names
        // differ but match one drug are summed together.
        auto course = std::find_if(courses.begin(), courses.end(),
            [drug](const CourseAmount &c) { return c.drug == drug; });
        if (course == courses.end()) {
            courses.push_back({drug, {}, 0.0});
            // push_back() may move the vector's storage, so the iterator is taken afresh.
            course = courses.end() - 1;
        }
        // Added for a new course as well, so the rows of a returned course are never empty.
        // course_findings() relies on that for its place.
        course->rows.push_back(int(i));
        course->per_cycle += dose * given;
    }
    return courses;
}

std::vector<Finding> course_findings(const RegimenDraft &draft, const DrugReference &reference)
{
    std::vector<Finding> findings;
    const QString typed = strip_ws(draft.cycles);
    // No cycles typed means no course to check, which is not an error. Text that is typed but
    // unusable is reported below.
    if (typed.isEmpty())
        return findings;
    const std::optional<qint64> cycles = course_cycles(draft);
    if (!cycles) {
        DraftPlace place;
        findings.push_back({Severity::Warning, QStringLiteral("cycles-invalid"), place,
            QStringLiteral("Кількість циклів %1 — не ціле число від 1 до 1000: сумарну дозу за "
                           "курс не перевірено.")
                .arg(quoted(typed)),
            QStringLiteral("Вкажіть кількість циклів числом, наприклад «6».")});
        return findings;
    }
    const std::vector<CourseAmount> courses = course_amounts(draft, reference);
    for (const CourseAmount &course : courses) {
        // The limit is there because course_amounts() leaves out drugs without one.
        const LifetimeLimit &limit = *course.drug->lifetime;
        const double total = course.per_cycle * double(*cycles);
        const SourcedNumber *level = nullptr;
        Severity severity = Severity::Warning;
        // The error level is tested first, so a course beyond both levels gives one finding.
        // Reaching a level exactly is not beyond it: 50 per cycle over 6 cycles passes a level of
        // 300, while 7 cycles give 350 and are reported.
        if (limit.error && total > limit.error->value) {
            level = &*limit.error;
            severity = Severity::Error;
        } else if (limit.warning && total > limit.warning->value) {
            level = &*limit.warning;
        }
        if (!level)
            continue;
        // Rows are counted from 0 in CourseAmount and from 1 in a place.
        const DraftPlace place = DraftPlace::of_row(course.rows.front() + 1);
        const QString unit = dose_basis_units(limit.basis, course.drug->unit);
        findings.push_back({severity, QStringLiteral("course-over-limit"), place,
            QStringLiteral("%1: за %2 циклів — %3 %4 (%5 за цикл), понад сумарну межу %6 %4 (%7).")
                .arg(course.drug->name, QString::number(*cycles), number_text(total), unit,
                    number_text(course.per_cycle), number_text(level->value), level->source),
            QStringLiteral("Перевірте кількість циклів і дозу; врахуйте дози, отримані раніше.")});
    }
    return findings;
}

} // namespace kavenor
