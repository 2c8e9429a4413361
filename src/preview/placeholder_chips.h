// What a placeholder of the protocol and comments boxes is, in the doctor's
// words, and what it prints for the sample patient: the text editors show a
// placeholder as a named chip ("Оксаліплатин: доза", "дата дня 8"), offer
// the names that exist to insert, and give a chip's value on hover.
#pragma once

#include "draft/regimen_draft.h"
#include "preview/patient.h"
#include "text/json.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

namespace kavenor {

struct PlaceholderChoice
{
    QString name; // as written between the braces: "oksaliplatyn1_dose", "d[8]"
    QString label; // "Оксаліплатин: доза", "дата дня 8"
};

// The placeholder's label: a drug's value (the row's label and "введене
// значення", "доза", "сумарна доза", "об'єм розчинника"), a day's date
// ("дата дня 8"), the patient's ("ПІБ пацієнта", "площа поверхні тіла", …).
// A name the draft does not define keeps its own text.
QString placeholder_label(const RegimenDraft &draft, QStringView name);

// Every placeholder the module fills, in the order a list offers them: the
// drugs' values in table order, the dates of the cycle's days, then the
// patient's.
std::vector<PlaceholderChoice> placeholder_choices(const RegimenDraft &draft);

// A number as a protocol prints it: the shortest decimal that reads back as
// the same value, with a point ("155", "1.82", "441.6"); a text as it is;
// "" for null or anything else.
QString printed_number(const Json &value);

// What the placeholders print for the patient of one run of the module:
// `result` as the runner gives it ("inputs", and "variables" when asked
// for). Names without a value are left out.
QHash<QString, QString> placeholder_values(
    const RegimenDraft &draft, const Patient &patient, const Json &result);

} // namespace kavenor
