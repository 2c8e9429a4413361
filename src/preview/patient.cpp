/*
 * Turns a patient into JSON and back, and supplies the sample and reference patients. Reading goes
 * from bytes through parse_json() to patient_from_json(), where a reader for each member returns a
 * checked value, takes the fallback patient's, or throws Refusal, which becomes a Failure before
 * it leaves. The settings' sample patient is read by the same path, and sample_patient_to_store()
 * merges the written members back into the stored object. A dose typed in the form is parsed apart
 * from this, by typed_dose().
 */
#include "preview/patient.h"

#include "text/json_reader.h"

#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace kavenor {

namespace {

// A patient file is a few hundred bytes; anything far larger is no patient.
constexpr qsizetype MAX_PATIENT_FILE = 1 << 20;

// Carries the reason from a member's reader up to patient_from_json(), which catches it. The text
// travels as UTF-8 in what(), so it must be read back with fromStdString() to keep its Cyrillic.
struct Refusal : std::runtime_error
{
    explicit Refusal(const QString &reason)
        : std::runtime_error(reason.toStdString())
    {
    }
};

QString quoted(const char *member)
{
    return QStringLiteral("«%1»").arg(QLatin1String(member));
}

// Gives a pointer into `object`, good only while that object lives unchanged, or null when the
// name is absent. A member holding JSON null is still found, so the readers below refuse it for
// its type and do not use the fallback.
const Json *member(const Json &object, const char *name)
{
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// The fallback stands in only for an absent member: an empty string is returned as it is. An empty
// name is therefore accepted, while the birth date and gender readers refuse empty text
// themselves.
QString text_member(const Json &object, const char *name, const QString &missing)
{
    const Json *value = member(object, name);
    if (!value)
        return missing;
    if (!value->is_string())
        throw Refusal(quoted(name) + QStringLiteral(" має бути текстом"));
    return qstr(value->get<std::string>());
}

QString number_text(double value)
{
    return QLocale::c().toString(value, 'g', 15);
}

// A measure: a JSON number from MIN_PATIENT_MEASURE to highest.
double measure_member(const Json &object, const char *name, double missing, double highest)
{
    const Json *value = member(object, name);
    if (!value)
        return missing;
    if (!value->is_number())
        throw Refusal(quoted(name) + QStringLiteral(" має бути числом"));
    const double number = value->get<double>();
    // Both bounds are allowed, so a weight of 0.1 or 500 passes and 0 does not. NaN compares false
    // with either bound, so only the isfinite() test stops it.
    if (!std::isfinite(number) || number < MIN_PATIENT_MEASURE || number > highest)
        throw Refusal(quoted(name)
            + QStringLiteral(" має бути числом від %1 до %2")
                  .arg(number_text(MIN_PATIENT_MEASURE), number_text(highest)));
    return number;
}

bool in_patient_years(const QDate &date)
{
    return date.year() >= FIRST_PATIENT_YEAR && date.year() <= LAST_PATIENT_YEAR;
}

QString years_text()
{
    return QStringLiteral(" має бути датою від 01.01.%1 до 31.12.%2")
        .arg(FIRST_PATIENT_YEAR)
        .arg(LAST_PATIENT_YEAR);
}

// The fallback goes through the same checks as text from the object, so a fallback patient with an
// empty or malformed birth date causes a refusal even when the member is absent.
QString birth_date_member(const Json &object, const QString &missing)
{
    const QString text = text_member(object, "patient_dob", missing);
    const QDate date = QDate::fromString(text, QStringLiteral("dd-MM-yyyy"));
    if (!date.isValid() || text.size() != 10)
        throw Refusal(quoted("patient_dob")
            + QStringLiteral(" має бути датою у вигляді «дд-мм-рррр», наприклад «01-01-1970»"));
    if (!in_patient_years(date))
        throw Refusal(quoted("patient_dob") + years_text());
    return text;
}

QString gender_member(const Json &object, const QString &missing)
{
    const QString text = text_member(object, "patient_gender", missing);
    if (text != GENDER_MALE && text != GENDER_FEMALE)
        throw Refusal(quoted("patient_gender")
            + QStringLiteral(" має бути «%1» або «%2»").arg(GENDER_MALE, GENDER_FEMALE));
    return text;
}

QDate start_member(const Json &object, const QDate &missing)
{
    const Json *value = member(object, "date");
    if (!value)
        return missing;
    if (!value->is_string())
        throw Refusal(quoted("date") + QStringLiteral(" має бути текстом"));
    const QString text = qstr(value->get<std::string>());
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || text.size() != 10)
        throw Refusal(quoted("date")
            + QStringLiteral(" має бути датою у вигляді «рррр-мм-дд», наприклад «2025-03-03»"));
    if (!in_patient_years(date))
        throw Refusal(quoted("date") + years_text());
    return date;
}

bool capping_member(const Json &object, bool missing)
{
    const Json *value = member(object, "bsa_capping");
    if (!value)
        return missing;
    if (!value->is_boolean())
        throw Refusal(quoted("bsa_capping") + QStringLiteral(" має бути true або false"));
    return value->get<bool>();
}

// The list read replaces the fallback's as a whole and is not merged with it: {"etopozyd1": 100}
// leaves that one drug, and an empty object leaves none.
QList<std::pair<QString, double>> doses_member(
    const Json &object, const QList<std::pair<QString, double>> &missing)
{
    const Json *value = member(object, "doses");
    if (!value)
        return missing;
    if (!value->is_object())
        throw Refusal(
            quoted("doses") + QStringLiteral(" має бути об'єктом: ключ препарату → число"));
    QList<std::pair<QString, double>> doses;
    for (const auto &[key, dose] : value->items()) {
        if (!dose.is_number() || !std::isfinite(dose.get<double>()))
            throw Refusal(QStringLiteral("«doses» → «%1» має бути числом").arg(qstr(key)));
        if (dose.get<double>() < 0 || dose.get<double>() > MAX_PATIENT_DOSE)
            throw Refusal(QStringLiteral("«doses» → «%1» має бути числом від 0 до %2")
                              .arg(qstr(key), number_text(MAX_PATIENT_DOSE)));
        doses.append({qstr(key), dose.get<double>()});
    }
    return doses;
}

// A whole number as a JSON integer, so that the module prints "70", not
// "70.0", as for a value typed in the host.
Json number_json(double value)
{
    // 70.0 equals its floor and becomes 70, while 85.5 stays a double. Below 1e15 a whole double
    // fits int64 exactly; NaN and infinity fail these tests and never reach the cast.
    if (std::floor(value) == value && std::fabs(value) < 1e15)
        return Json(static_cast<std::int64_t>(value));
    return Json(value);
}

} // namespace

Patient sample_patient()
{
    Patient patient;
    patient.name = QStringLiteral("Зразковий Пацієнт");
    patient.weight = 70;
    patient.height = 170;
    patient.creatinine = 80;
    patient.birth_date = QStringLiteral("01-01-1970");
    patient.gender = GENDER_FEMALE;
    patient.start = QDate::currentDate();
    return patient;
}

// The first member refused ends the reading, so the caller gets a single reason and no half-filled
// patient. Only Refusal is caught here; an exception of another type passes through to the caller.
Result<Patient> patient_from_json(const Json &object, const Patient &missing_from)
{
    try {
        if (!object.is_object())
            throw Refusal(QStringLiteral("пацієнт має бути об'єктом JSON"));
        Patient patient;
        patient.name = text_member(object, "patient_name", missing_from.name);
        patient.weight
            = measure_member(object, "patient_weight", missing_from.weight, MAX_PATIENT_WEIGHT);
        patient.height
            = measure_member(object, "patient_height", missing_from.height, MAX_PATIENT_HEIGHT);
        patient.creatinine = measure_member(
            object, "patient_creat", missing_from.creatinine, MAX_PATIENT_CREATININE);
        // Set from the member's presence alone, not from missing_from.creatinine_given, so that
        // patient_dose_notes() can tell the patient's own creatinine from a borrowed one.
        patient.creatinine_given = member(object, "patient_creat") != nullptr;
        patient.birth_date = birth_date_member(object, missing_from.birth_date);
        patient.gender = gender_member(object, missing_from.gender);
        patient.start = start_member(object, missing_from.start);
        patient.bsa_capping = capping_member(object, missing_from.bsa_capping);
        patient.doses = doses_member(object, missing_from.doses);
        return patient;
    } catch (const Refusal &refusal) {
        return Failure {QString::fromStdString(refusal.what())};
    }
}

Result<Patient> read_patient_json(const QByteArray &data, const Patient &missing_from)
{
    if (data.size() > MAX_PATIENT_FILE)
        return Failure {QStringLiteral("файл пацієнта завеликий")};
    // The reader every file of ours goes through: its reasons are Ukrainian
    // and a byte-order mark is skipped.
    const Result<Json> object = parse_json(data);
    if (!object)
        return Failure {QStringLiteral("файл пацієнта не є JSON: ") + object.error()};
    return patient_from_json(*object, missing_from);
}

Json patient_to_json(const Patient &patient)
{
    // Starts as an object so that a patient without doses writes {} and not null, which
    // doses_member() would refuse. If a key occurs twice in the list, the later value wins.
    Json doses = Json::object();
    for (const auto &[key, dose] : patient.doses)
        doses[ustr(key)] = number_json(dose);
    return {
        {"patient_name", ustr(patient.name)},
        {"patient_weight", number_json(patient.weight)},
        {"patient_height", number_json(patient.height)},
        {"patient_creat", number_json(patient.creatinine)},
        {"patient_dob", ustr(patient.birth_date)},
        {"patient_gender", ustr(patient.gender)},
        {"date", ustr(patient.start.toString(QStringLiteral("yyyy-MM-dd")))},
        {"bsa_capping", patient.bsa_capping},
        {"doses", doses},
    };
}

// One refused member discards the whole stored object, its good members included. A member that is
// merely absent takes the sample's value, so an object without "date" starts today.
Patient stored_sample_patient(const Json &stored)
{
    const Patient sample = sample_patient();
    if (!stored.is_object())
        return sample;
    Patient patient = patient_from_json(stored, sample).to_optional().value_or(sample);
    // The preview's form shows the creatinine it uses: it is the user's.
    patient.creatinine_given = true;
    return patient;
}

// The merge works on top-level members: "doses" is overwritten as a whole, so a drug no longer in
// the patient does not linger from the stored object.
Json sample_patient_to_store(const Json &stored, const Patient &patient)
{
    Json object = stored.is_object() ? stored : Json::object();
    // Kept in a variable because items() refers to the object it is called on and does not keep a
    // temporary alive for the loop.
    const Json members = patient_to_json(patient);
    for (const auto &[name, value] : members.items())
        object[name] = value;
    return object;
}

Result<std::optional<double>> typed_dose(const QString &text)
{
    QString number = text.trimmed();
    if (number.isEmpty())
        return std::optional<double>();
    // Each comma becomes a point before parsing, so "85,5" gives 85.5 and "1,234" gives 1.234, not
    // a thousand. "1,234,5" turns into "1.234.5" and is refused, with the message quoting the text
    // as typed.
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(value))
        return Failure {QStringLiteral("«%1» не є числом").arg(text.trimmed())};
    if (value < 0)
        return Failure {QStringLiteral("«%1» менше нуля").arg(text.trimmed())};
    return std::optional<double>(value);
}

const QList<ReferencePatient> &reference_patients()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference. The patients set no doses, which leaves each drug at its default, and
    // creatinine_given stays true.
    static const QList<ReferencePatient> patients = [] {
        const auto patient
            = [](const char *name, double weight, double height, double creatinine,
                  const char *born, const QString &gender, QDate start, bool capping) {
                  Patient p;
                  p.name = QString::fromUtf8(name);
                  p.weight = weight;
                  p.height = height;
                  p.creatinine = creatinine;
                  p.birth_date = QString::fromLatin1(born);
                  p.gender = gender;
                  p.start = start;
                  p.bsa_capping = capping;
                  return p;
              };
        return QList<ReferencePatient> {
            {QStringLiteral("типовий дорослий, 70 кг, 170 см"),
                patient("Типовий Дорослий", 70, 170, 80, "15-05-1971", GENDER_FEMALE,
                    QDate(2025, 1, 13), false)},
            {QStringLiteral("невеликий дорослий, 45 кг, 150 см"),
                patient("Невеликий Дорослий", 45, 150, 55, "10-10-1992", GENDER_FEMALE,
                    QDate(2025, 2, 27), false)},
            {QStringLiteral("130 кг, 195 см, обмеження ППТ"),
                patient("Великий Дорослий", 130, 195, 90, "20-07-1968", GENDER_MALE,
                    QDate(2024, 12, 30), true)},
            {QStringLiteral("чоловік 80 років, креатинін 200"),
                patient("Літній Чоловік", 72, 168, 200, "01-02-1944", GENDER_MALE,
                    QDate(2024, 2, 27), false)},
        };
    }();
    return patients;
}

} // namespace kavenor
