/*
 * Links the placeholder names of a draft to their labels and printed values. Drug names are built
 * from row_key() plus an ending in DRUG_VALUES, and the patient's come from PATIENT_NAMES, so
 * placeholder_label() and placeholder_choices() share both tables. placeholder_values() instead
 * takes its names from a run's result, then adds the patient's own texts and the dates. Row labels
 * are matched to rows by index, so they must come from the same, unchanged draft.
 */
#include "preview/placeholder_chips.h"

#include "generate/dose_calc.h"
#include "generate/module_builder.h"
#include "text/day_index.h"
#include "text/unicode_text.h"

#include <QLocale>

#include <cmath>

namespace kavenor {

namespace {

struct Suffix
{
    QStringView ending;
    const char16_t *what;
};

// The drug's values create() defines, longest ending first.
constexpr Suffix DRUG_VALUES[] = {
    {u"_solvent_vol", u"об'єм розчинника"},
    {u"_total", u"сумарна доза"},
    {u"_dose", u"доза"},
};

struct PatientName
{
    const char16_t *name;
    const char16_t *label;
};

// The patient's names, in the order a list offers them.
constexpr PatientName PATIENT_NAMES[] = {
    {u"BSA", u"площа поверхні тіла"},
    {u"patient_name", u"ПІБ пацієнта"},
    {u"patient_dob", u"дата народження"},
    {u"patient_gender", u"стать"},
    {u"patient_weight", u"вага"},
    {u"patient_height", u"зріст"},
    {u"patient_creat", u"креатинін"},
    {u"date", u"дата початку циклу"},
};

QString day_label(qint64 day)
{
    return QStringLiteral("дата дня %1").arg(day);
}

QString drug_label(const QString &row, QStringView what)
{
    return row + QStringLiteral(": ") + what.toString();
}

// The row whose key the name is, with what of it the name gives.
struct DrugValue
{
    int row = -1;
    QStringView what; // "" for the value entered
};

// Tries the rows in table order and returns the first whose key, alone or with a known ending,
// equals the whole name. A key that is merely a prefix does not end the search, since a later row
// may have a longer key that fits. Row -1 means no match.
DrugValue drug_value(const RegimenDraft &draft, QStringView name)
{
    for (std::size_t i = 0; i < draft.rows.size(); ++i) {
        const QString key = row_key(draft.rows[i]);
        if (name == key)
            return {int(i), {}};
        if (!name.startsWith(key))
            continue;
        const QStringView rest = name.mid(key.size());
        for (const Suffix &suffix : DRUG_VALUES) {
            if (rest == suffix.ending)
                return {int(i), QStringView(suffix.what)};
        }
    }
    return {};
}

const Json *member(const Json &object, const char *name)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// What Python's str() prints for the value: a float that is a whole number
// keeps its ".0".
QString python_printed(const Json &value)
{
    QString text = printed_number(value);
    // Only floats are touched: 155.0 comes from printed_number() as "155" and leaves as "155.0",
    // while the integer 155 stays "155". Empty text stays empty so that the caller can drop it.
    if (value.is_number_float() && !text.isEmpty() && !text.contains(QLatin1Char('.'))
        && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf"))
        && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString printed_number(const Json &value)
{
    if (value.is_string())
        return qstr(value.get<std::string>());
    if (value.is_boolean())
        return QString();
    if (value.is_number_integer())
        return QString::number(value.get<std::int64_t>());
    if (value.is_number_unsigned())
        return QString::number(value.get<std::uint64_t>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number))
            return QString();
        // The 'f' format avoids an exponent, so 1e-7 prints as "0.0000001", and the C locale gives
        // a point whatever the user's language.
        return QLocale::c().toString(number, 'f', QLocale::FloatingPointShortest);
    }
    return QString();
}

QString placeholder_label(const RegimenDraft &draft, QStringView name)
{
    // A day index is tried first, then the patient's names, then the drugs. One without `ascii`
    // set gets no date label and goes on through the other lookups, down to its own text.
    if (const std::optional<DayIndex> day = read_day_index(name); day && day->ascii)
        return day_label(day->day);
    for (const PatientName &patient : PATIENT_NAMES) {
        if (name == QStringView(patient.name))
            return QString::fromUtf16(patient.label);
    }
    const DrugValue value = drug_value(draft, name);
    if (value.row >= 0) {
        const QString row = row_labels(draft.rows).at(value.row);
        return drug_label(row, value.what.isEmpty() ? u"введене значення" : value.what);
    }
    return name.toString();
}

std::vector<PlaceholderChoice> placeholder_choices(const RegimenDraft &draft)
{
    std::vector<PlaceholderChoice> choices;
    const QSet<QString> live = allowed_set(draft);
    const QStringList labels = row_labels(draft.rows);
    for (std::size_t i = 0; i < draft.rows.size(); ++i) {
        const QString key = row_key(draft.rows[i]);
        // Walked backwards, so the list offers the dose, the total dose and then the solvent
        // volume; the value entered follows them. Names outside the allowed set are skipped.
        for (auto it = std::rbegin(DRUG_VALUES); it != std::rend(DRUG_VALUES); ++it) {
            const QString name = key + it->ending.toString();
            if (live.contains(name))
                choices.push_back({name, drug_label(labels.at(qsizetype(i)), it->what)});
        }
        if (live.contains(key))
            choices.push_back({key, drug_label(labels.at(qsizetype(i)), u"введене значення")});
    }
    const qint64 last_day = module_cycle_length(draft);
    // The last day is included: a cycle length of 21 gives d[1] to d[21], or d[0] to d[21] when
    // the draft adds day 0.
    for (qint64 day = draft.add_day0 ? 0 : 1; day <= last_day; ++day)
        choices.push_back({QStringLiteral("d[%1]").arg(day), day_label(day)});
    for (const PatientName &patient : PATIENT_NAMES)
        choices.push_back({QString::fromUtf16(patient.name), QString::fromUtf16(patient.label)});
    return choices;
}

QHash<QString, QString> placeholder_values(
    const RegimenDraft &draft, const Patient &patient, const Json &result)
{
    // Later inserts replace earlier ones under the same name: an input overrides a variable, and
    // the patient's name, birth date and cycle dates override both. Body surface, weight, height,
    // creatinine and gender appear only if the result holds them.
    QHash<QString, QString> values;
    if (const Json *variables = member(result, "variables"); variables && variables->is_object()) {
        for (auto it = variables->begin(); it != variables->end(); ++it) {
            const QString text = python_printed(it.value());
            if (!text.isEmpty())
                values.insert(qstr(it.key()), text);
        }
    }
    if (const Json *inputs = member(result, "inputs"); inputs && inputs->is_array()) {
        for (const Json &pair : *inputs) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string())
                continue;
            const QString text = python_printed(pair[1]);
            if (!text.isEmpty())
                values.insert(qstr(pair[0].get<std::string>()), text);
        }
    }
    if (!patient.name.isEmpty())
        values.insert(QStringLiteral("patient_name"), patient.name);
    if (!patient.birth_date.isEmpty())
        values.insert(QStringLiteral("patient_dob"), patient.birth_date);
    if (patient.start.isValid()) {
        // d[n] is the date of cycle day n; d[0] the day before the first.
        const qint64 last_day = module_cycle_length(draft);
        // Day 1 is the start itself, hence the minus one: a start on 03.03.2025 gives d[8] as
        // 10.03.2025 and d[0] as 02.03.2025. Here d[0] is filled whether or not the draft adds day
        // 0.
        for (qint64 day = 0; day <= last_day; ++day)
            values.insert(QStringLiteral("d[%1]").arg(day),
                patient.start.addDays(day - 1).toString(QStringLiteral("dd.MM.yyyy")));
    }
    return values;
}

} // namespace kavenor
