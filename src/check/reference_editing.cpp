/*
 * Turns a drug's JSON reference entry into editor text and back, and cuts an edited entry down to
 * its differences from the shipped one. Reading goes through place_of and number_json, which find
 * a number's {"value", "source"} object wherever the entry keeps it; fields_from_entry and
 * reference_number_source build on them. entry_from_fields uses the same lookup on the previous
 * entry, so that an unchanged number can keep its source, and then assembles new JSON and has
 * DrugReference check it. Its result has the shape that clinic_entry takes as the edited side. No
 * state is kept between calls, and the first problem found ends the conversion with a Failure.
 */
#include "check/reference_editing.h"

#include "check/drug_name_key.h"
#include "check/drug_reference.h"
#include "draft/drug_row.h"
#include "generate/dose_calc.h"
#include "text/json_reader.h"
#include "text/unicode_text.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace kavenor {

namespace {

// Where a number sits in an entry. With neither basis nor level set, the member lies directly on
// the entry; otherwise level names the last step of the path.
struct NumberPlace
{
    const char *member; // "doses", "lifetime" or the entry's own member
    std::optional<DoseBasis> basis; // the dose range's, for "doses"
    const char *level; // "usual_low"/"usual_high", "warning"/"error"; or null
};

// The switch has no default, so a compiler can point out an enumerator added without a place. The
// return after it is reached just by a value outside the enumeration.
NumberPlace place_of(ReferenceNumber number)
{
    switch (number) {
    case ReferenceNumber::SquareMetreLow:
        return {"doses", DoseBasis::PerSquareMetre, "usual_low"};
    case ReferenceNumber::SquareMetreHigh:
        return {"doses", DoseBasis::PerSquareMetre, "usual_high"};
    case ReferenceNumber::KilogramLow:
        return {"doses", DoseBasis::PerKilogram, "usual_low"};
    case ReferenceNumber::KilogramHigh:
        return {"doses", DoseBasis::PerKilogram, "usual_high"};
    case ReferenceNumber::AucLow:
        return {"doses", DoseBasis::Auc, "usual_low"};
    case ReferenceNumber::AucHigh:
        return {"doses", DoseBasis::Auc, "usual_high"};
    case ReferenceNumber::FlatLow:
        return {"doses", DoseBasis::Flat, "usual_low"};
    case ReferenceNumber::FlatHigh:
        return {"doses", DoseBasis::Flat, "usual_high"};
    case ReferenceNumber::MaxSingle:
        return {"max_single", std::nullopt, nullptr};
    case ReferenceNumber::LifetimeWarning:
        return {"lifetime", std::nullopt, "warning"};
    case ReferenceNumber::LifetimeError:
        return {"lifetime", std::nullopt, "error"};
    case ReferenceNumber::CrclReviewBelow:
        return {"crcl_review_below", std::nullopt, nullptr};
    case ReferenceNumber::CrclCap:
        return {"crcl_cap", std::nullopt, nullptr};
    }
    return {"", std::nullopt, nullptr};
}

// The editor's two numbers of the usual dose for a basis.
std::pair<ReferenceNumber, ReferenceNumber> range_numbers(DoseBasis basis)
{
    // Flat leaves the switch for the final return, so the function has a value on each path. The
    // first of the pair is the lower end; entry_from_fields relies on that order when it writes
    // usual_low and usual_high.
    switch (basis) {
    case DoseBasis::PerSquareMetre:
        return {ReferenceNumber::SquareMetreLow, ReferenceNumber::SquareMetreHigh};
    case DoseBasis::PerKilogram:
        return {ReferenceNumber::KilogramLow, ReferenceNumber::KilogramHigh};
    case DoseBasis::Auc:
        return {ReferenceNumber::AucLow, ReferenceNumber::AucHigh};
    case DoseBasis::Flat:
        break;
    }
    return {ReferenceNumber::FlatLow, ReferenceNumber::FlatHigh};
}

// The dose range of `entry` for `basis`, or null.
const Json *dose_range_json(const Json &entry, DoseBasis basis)
{
    const auto doses = entry.find("doses");
    if (doses == entry.end() || !doses->is_array())
        return nullptr;
    // The first range with the basis wins, and a later one with the same basis is not looked at.
    for (const Json &range : *doses) {
        const auto name = range.find("basis");
        // The type checks come before get, which throws when the value is not a string. A range
        // that is not an object is passed over in the same condition.
        if (range.is_object() && name != range.end() && name->is_string()
            && name->get<std::string>() == ustr(dose_basis_name(basis)))
            return &range;
    }
    return nullptr;
}

// The {"value", "source"} object of a number, or null.
const Json *number_json(const Json &entry, ReferenceNumber number)
{
    // Three shapes are resolved here. AucLow goes to the "doses" range whose basis is Auc and then
    // to "usual_low"; LifetimeWarning goes to "lifetime" and then "warning"; CrclCap is read
    // straight from the entry.
    if (!entry.is_object())
        return nullptr;
    const NumberPlace place = place_of(number);
    const Json *holder = &entry;
    if (place.basis) {
        holder = dose_range_json(entry, *place.basis);
    } else if (place.level) {
        const auto it = entry.find(place.member);
        holder = it == entry.end() ? nullptr : &*it;
    }
    // A place with a basis always has a level too, so the level is the last step for both nested
    // shapes. The member is the last step just for numbers lying on the entry itself.
    const char *member = place.basis || place.level ? place.level : place.member;
    if (!holder || !holder->is_object())
        return nullptr;
    const auto it = holder->find(member);
    if (it == holder->end() || !it->is_object())
        return nullptr;
    // The pointer leads into the entry the caller passed, so it is valid only while that entry
    // lives and is not changed.
    return &*it;
}

// A number object without a numeric "value" counts as no number, the same as a missing object. Its
// source can still be found through number_json.
std::optional<double> number_value(const Json &entry, ReferenceNumber number)
{
    const Json *json = number_json(entry, number);
    if (!json)
        return std::nullopt;
    const auto value = json->find("value");
    if (value == json->end() || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

QString number_text(double value)
{
    // Twelve significant digits hide binary rounding noise, and the C locale puts in no thousands
    // separators, so the one point to replace is the decimal one: 1.4 becomes "1,4" and 2000 stays
    // "2000".
    return QLocale::c().toString(value, 'g', 12).replace(u'.', u',');
}

} // namespace

QString reference_number_label(ReferenceNumber number)
{
    // These texts are set into the refusals of entry_from_fields in mid-sentence, hence the lower
    // case. The two ends of a range differ just in the closing word, so a message naming both
    // reads naturally.
    switch (number) {
    case ReferenceNumber::SquareMetreLow:
        return QStringLiteral("звичайна доза на м², від");
    case ReferenceNumber::SquareMetreHigh:
        return QStringLiteral("звичайна доза на м², до");
    case ReferenceNumber::KilogramLow:
        return QStringLiteral("звичайна доза на кг, від");
    case ReferenceNumber::KilogramHigh:
        return QStringLiteral("звичайна доза на кг, до");
    case ReferenceNumber::AucLow:
        return QStringLiteral("звичайна доза AUC, від");
    case ReferenceNumber::AucHigh:
        return QStringLiteral("звичайна доза AUC, до");
    case ReferenceNumber::FlatLow:
        return QStringLiteral("звичайна пласка доза, від");
    case ReferenceNumber::FlatHigh:
        return QStringLiteral("звичайна пласка доза, до");
    case ReferenceNumber::MaxSingle:
        return QStringLiteral("найбільша разова доза");
    case ReferenceNumber::LifetimeWarning:
        return QStringLiteral("сумарна доза за життя, попередження");
    case ReferenceNumber::LifetimeError:
        return QStringLiteral("сумарна доза за життя, межа");
    case ReferenceNumber::CrclReviewBelow:
        return QStringLiteral("кліренс креатиніну, нижче якого дозу переглядають");
    case ReferenceNumber::CrclCap:
        return QStringLiteral("найбільший кліренс для дози за AUC");
    }
    return QString();
}

ReferenceEntryFields fields_from_entry(const Json &entry)
{
    ReferenceEntryFields fields;
    // Anything but an object gives the default fields: blank texts, no numbers and the lifetime
    // basis "m2".
    if (!entry.is_object())
        return fields;
    fields.name = text_member(entry, "name");
    const auto aliases = entry.find("aliases");
    if (aliases != entry.end() && aliases->is_array()) {
        QStringList names;
        for (const Json &alias : *aliases) {
            // Aliases that are not strings are skipped, not refused. The rest are joined with a
            // comma, which is one of the separators entry_from_fields splits on.
            if (alias.is_string())
                names.append(qstr(alias.get<std::string>()));
        }
        fields.aliases = names.join(QStringLiteral(", "));
    }
    fields.unit = text_member(entry, "unit");
    fields.route = text_member(entry, "route");
    fields.note = text_member(entry, "note");
    for (int i = 0; i < REFERENCE_NUMBER_COUNT; ++i) {
        // An absent number leaves its field blank, and entry_from_fields reads a blank field as
        // "no such number", so absence survives the way there and back.
        if (const std::optional<double> value = number_value(entry, ReferenceNumber(i)))
            fields.numbers[size_t(i)] = number_text(*value);
    }
    const auto lifetime = entry.find("lifetime");
    // Without a lifetime object the default basis stays, so a limit typed for the first time
    // already has a basis to go with it.
    if (lifetime != entry.end() && lifetime->is_object())
        fields.lifetime_basis = text_member(*lifetime, "basis");
    return fields;
}

QString reference_number_source(const Json &entry, ReferenceNumber number)
{
    const Json *json = number_json(entry, number);
    return json ? text_member(*json, "source") : QString();
}

Result<Json> entry_from_fields(
    const ReferenceEntryFields &fields, const Json &before, const QString &new_source)
{
    // The source is settled once, before the numbers, and serves each number that does not keep
    // its own.
    const QString source
        = strip_ws(new_source).isEmpty() ? QString::fromUtf16(CLINIC_SOURCE) : strip_ws(new_source);
    // One slot for each ReferenceNumber, empty where the field is blank. All fields are parsed
    // before anything is assembled, so the steps below deal just with finished {"value", "source"}
    // objects.
    std::array<std::optional<Json>, REFERENCE_NUMBER_COUNT> numbers;
    for (int i = 0; i < REFERENCE_NUMBER_COUNT; ++i) {
        const auto which = ReferenceNumber(i);
        const QString &typed = fields.number(which);
        // A blank field has to be skipped before parsing; otherwise leaving out an optional number
        // would be refused as not positive.
        if (strip_ws(typed).isEmpty())
            continue;
        const std::optional<double> value = positive_number(typed);
        if (!value)
            return Failure {QStringLiteral("«%1»: %2 має бути додатним числом.")
                                .arg(excerpt(typed), reference_number_label(which))};
        // The comparison is between numbers, not texts, so writing 12.50 over 12.5 keeps the
        // source. When `before` is null there is nothing to compare with, and each number takes
        // the new source.
        const std::optional<double> was = number_value(before, which);
        const QString kept
            = was && *was == *value ? reference_number_source(before, which) : QString();
        // An unchanged number that had no source also falls back to the new one, so no number is
        // written with an empty source.
        numbers[size_t(i)]
            = Json {{"value", *value}, {"source", ustr(kept.isEmpty() ? source : kept)}};
    }

    Json entry = Json::object();
    // Name and unit are written even when blank, unlike the optional members, and the reading at
    // the end decides about them.
    entry["name"] = ustr(strip_ws(fields.name));
    Json aliases = Json::array();
    static const QRegularExpression separators(QStringLiteral("[,;\\n]"));
    for (const QString &alias : fields.aliases.split(separators)) {
        // Blank pieces are dropped: "a; ,b" splits into "a", " " and "b" and gives two aliases.
        if (!strip_ws(alias).isEmpty())
            aliases.push_back(ustr(strip_ws(alias)));
    }
    if (!aliases.empty())
        entry["aliases"] = std::move(aliases);
    entry["unit"] = ustr(strip_ws(fields.unit));
    if (!strip_ws(fields.route).isEmpty())
        entry["route"] = ustr(strip_ws(fields.route));

    // The ranges in the order the entry had them (the first is the basis
    // the drug is usually given in), then any new one in the editor's order.
    std::vector<DoseBasis> order;
    // The object check appears twice because the initializer needs an iterator in either case,
    // while the condition must not use it when `before` is not an object.
    if (const auto had = before.is_object() ? before.find("doses") : before.end();
        before.is_object() && had != before.end() && had->is_array()) {
        for (const Json &range : *had) {
            // A range with a missing or unknown basis has no place in the order and is passed
            // over.
            const std::optional<DoseBasis> basis
                = range.is_object() && range.contains("basis") && range["basis"].is_string()
                ? dose_basis_from_name(qstr(range["basis"].get<std::string>()))
                : std::nullopt;
            if (basis)
                order.push_back(*basis);
        }
    }
    // With an old entry that held just a flat dose, the order becomes flat, m², kg, AUC. Bases
    // without numbers are dropped in the next loop.
    for (const DoseBasis basis :
        {DoseBasis::PerSquareMetre, DoseBasis::PerKilogram, DoseBasis::Auc, DoseBasis::Flat}) {
        if (std::find(order.begin(), order.end(), basis) == order.end())
            order.push_back(basis);
    }
    Json doses = Json::array();
    for (const DoseBasis basis : order) {
        const auto [low, high] = range_numbers(basis);
        const auto &from = numbers[size_t(low)];
        const auto &to = numbers[size_t(high)];
        // Clearing both ends is how an edit removes a range. One end alone is refused, since the
        // range is written with both.
        if (!from && !to)
            continue;
        if (!from || !to)
            return Failure {QStringLiteral("Вкажіть обидві межі: %1 і %2.")
                                .arg(reference_number_label(low), reference_number_label(high))};
        doses.push_back(Json {
            {"basis", ustr(dose_basis_name(basis))}, {"usual_low", *from}, {"usual_high", *to}});
    }
    if (!doses.empty())
        entry["doses"] = std::move(doses);
    if (const auto &max = numbers[size_t(ReferenceNumber::MaxSingle)])
        entry["max_single"] = *max;
    const auto &warning = numbers[size_t(ReferenceNumber::LifetimeWarning)];
    const auto &error = numbers[size_t(ReferenceNumber::LifetimeError)];
    // The basis matters just when a limit is given; without one, whatever the basis field holds is
    // ignored and no "lifetime" member is written.
    if (warning || error) {
        if (!dose_basis_from_name(fields.lifetime_basis))
            return Failure {
                QStringLiteral("Вкажіть, на що рахують сумарну дозу за життя (на м², на кг…).")};
        Json lifetime {{"basis", ustr(fields.lifetime_basis)}};
        if (warning)
            lifetime["warning"] = *warning;
        if (error)
            lifetime["error"] = *error;
        entry["lifetime"] = std::move(lifetime);
    }
    for (const auto &[member, which] :
        {std::pair {"crcl_review_below", ReferenceNumber::CrclReviewBelow},
            std::pair {"crcl_cap", ReferenceNumber::CrclCap}}) {
        if (const auto &number = numbers[size_t(which)])
            entry[member] = *number;
    }
    if (!strip_ws(fields.note).isEmpty())
        entry["note"] = ustr(strip_ws(fields.note));

    // The reference's own reading says what is still wrong (no name, no
    // unit, a low end above the high one, …).
    const Result<DrugReference> read = DrugReference::from_json(Json::array({entry}));
    // The reading takes an array of entries, so the entry is wrapped in one. Just the verdict is
    // used: the parsed reference is dropped, and the JSON built above is returned as it is.
    if (!read)
        return Failure {read.error()};
    return entry;
}

Json clinic_entry(const Json &shipped, const Json &edited)
{
    // With nothing shipped there is nothing to differ from, so the edited entry is kept whole.
    if (!shipped.is_object())
        return edited;
    Json own = Json::object();
    // The shipped spelling of the name is kept, so an edit that respells it still leaves an entry
    // under the shipped name.
    own["name"] = shipped.contains("name") ? shipped["name"] : edited["name"];
    for (const auto &[member, value] : edited.items()) {
        if (member == "name")
            continue;
        const auto it = shipped.find(member);
        // Members are compared whole: changing one end of one range puts the entire "doses" array
        // into the result, including the ranges that stayed the same.
        if (it == shipped.end() || *it != value)
            own[member] = value;
    }
    for (const auto &[member, value] : shipped.items()) {
        // Null says "removed", while an absent member says "as shipped". With "route" shipped and
        // cleared in the edit, the result holds "route": null.
        if (member != "name" && !edited.contains(member))
            own[member] = nullptr;
    }
    return own;
}

Json reference_entry_named(const Json &entries, const QString &name)
{
    if (!entries.is_array())
        return nullptr;
    const QStringList wanted = drug_name_words(name);
    // A name that yields no words must match nothing; otherwise it would equal any entry whose
    // name yields none either.
    if (wanted.isEmpty())
        return nullptr;
    for (const Json &entry : entries) {
        // Both names go through drug_name_words, and the whole word lists have to be equal, in the
        // same order. The first such entry is returned as a copy.
        if (entry.is_object() && drug_name_words(text_member(entry, "name")) == wanted)
            return entry;
    }
    return nullptr;
}

} // namespace kavenor
