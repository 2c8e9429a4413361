/*
 * Loads the drug reference from a JSON file, lays the clinic's own entries over it and answers
 * lookups by typed name. load_drug_reference runs the steps in order: find the file, read its
 * list, merge, then check and index the result in from_json. Entries are checked in full only
 * after the merge, so the clinic's values pass the same rules as the shipped ones. Errors travel
 * as Failure texts that name the drug and member, and the first one ends the load. Drugs are found
 * through an index from name keys to positions in the drug list.
 */
#include "check/drug_reference.h"

#include "check/drug_name_key.h"
#include "text/data_folder.h"
#include "text/file_io.h"
#include "text/json_reader.h"
#include "text/unicode_text.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace kavenor {

namespace {

// "Довідник препаратів, «Вінкристин», max_single: "
QString place(const QString &drug, std::string_view member = {})
{
    QString text = QStringLiteral("Довідник препаратів");
    if (!drug.isEmpty())
        text += QStringLiteral(", «%1»").arg(excerpt(drug));
    if (!member.empty())
        text += QStringLiteral(", %1").arg(QLatin1StringView(member));
    return text + QStringLiteral(": ");
}

// The first member of an object that is not among `known`, or "".
QString unknown_member(const Json &object, std::initializer_list<std::string_view> known)
{
    // Rejecting unknown members makes a misspelt one an error; otherwise a limit could go missing
    // without notice.
    for (const auto &[name, value] : object.items()) {
        bool ok = false;
        for (const std::string_view allowed : known)
            ok = ok || name == allowed;
        if (!ok)
            return qstr(name);
    }
    return QString();
}

// Reads an object with exactly a value and a source. Callers pass a null Json for a missing
// member, which fails the object test and so yields a message that names the member.
Result<SourcedNumber> read_number(const Json &json, const QString &drug, std::string_view member)
{
    const QString where = place(drug, member);
    if (!json.is_object() || !json.contains("value") || !json.contains("source"))
        return Failure {
            where + QStringLiteral("число має бути записане як {\"value\": …, \"source\": …}.")};
    if (const QString odd = unknown_member(json, {"value", "source"}); !odd.isEmpty())
        return Failure {where + QStringLiteral("невідоме поле «%1».").arg(excerpt(odd))};
    const Json &value = json["value"];
    const Json &source = json["source"];
    // Zero is refused as well as negative and infinite values, so a zero cannot stand for "no
    // limit"; leave the member out or set it to null for that.
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() <= 0)
        return Failure {where + QStringLiteral("значення має бути додатним числом.")};
    if (!source.is_string() || strip_ws(qstr(source.get<std::string>())).isEmpty())
        return Failure {where + QStringLiteral("числу бракує джерела (source).")};
    return SourcedNumber {value.get<double>(), strip_ws(qstr(source.get<std::string>()))};
}

Result<DoseBasis> read_basis(const Json &json, const QString &drug, std::string_view member)
{
    // Anything but a string, including the null passed for a missing basis, ends in the same
    // failure as an unknown name.
    const std::optional<DoseBasis> basis
        = json.is_string() ? dose_basis_from_name(qstr(json.get<std::string>())) : std::nullopt;
    if (!basis)
        return Failure {place(drug, member)
            + QStringLiteral("основа (basis) має бути «flat», «m2», «kg» чи «auc».")};
    return *basis;
}

// A member that may be absent or null.
const Json *optional_member(const Json &object, const char *name)
{
    // The pointer leads into the object passed in and holds while that object lives unchanged.
    const auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Has three outcomes: an absent or null member is a success without a number, a well-formed one a
// success with it, and a malformed one a failure. Callers must therefore test the result before
// the optional inside it.
Result<std::optional<SourcedNumber>> read_optional_number(
    const Json &entry, const char *member, const QString &drug)
{
    const Json *json = optional_member(entry, member);
    if (!json)
        return std::optional<SourcedNumber>();
    Result<SourcedNumber> number = read_number(*json, drug, member);
    if (!number)
        return Failure {number.error()};
    return std::optional<SourcedNumber>(std::move(number).value());
}

Result<DoseRange> read_dose_range(const Json &json, const QString &drug)
{
    if (!json.is_object())
        return Failure {place(drug, "doses") + QStringLiteral("кожна доза має бути об'єктом.")};
    if (const QString odd = unknown_member(json, {"basis", "usual_low", "usual_high"});
        !odd.isEmpty())
        return Failure {
            place(drug, "doses") + QStringLiteral("невідоме поле «%1».").arg(excerpt(odd))};
    DoseRange range;
    const Result<DoseBasis> basis
        = read_basis(json.contains("basis") ? json["basis"] : Json(), drug, "doses");
    if (!basis)
        return Failure {basis.error()};
    range.basis = *basis;
    const Result<SourcedNumber> low
        = read_number(json.contains("usual_low") ? json["usual_low"] : Json(), drug, "usual_low");
    if (!low)
        return Failure {low.error()};
    const Result<SourcedNumber> high = read_number(
        json.contains("usual_high") ? json["usual_high"] : Json(), drug, "usual_high");
    if (!high)
        return Failure {high.error()};
    range.usual_low = *low;
    range.usual_high = *high;
    // Equal ends are allowed, for a drug with one usual dose. Both numbers share the basis of the
    // range, so they compare directly.
    if (range.usual_low.value > range.usual_high.value)
        return Failure {place(drug, "doses")
            + QStringLiteral("usual_low більше за usual_high (%1).")
                  .arg(dose_basis_name(range.basis))};
    return range;
}

Result<LifetimeLimit> read_lifetime(const Json &json, const QString &drug)
{
    if (!json.is_object())
        return Failure {place(drug, "lifetime") + QStringLiteral("має бути об'єктом.")};
    if (const QString odd = unknown_member(json, {"basis", "warning", "error"}); !odd.isEmpty())
        return Failure {
            place(drug, "lifetime") + QStringLiteral("невідоме поле «%1».").arg(excerpt(odd))};
    LifetimeLimit limit;
    const Result<DoseBasis> basis
        = read_basis(json.contains("basis") ? json["basis"] : Json(), drug, "lifetime");
    if (!basis)
        return Failure {basis.error()};
    limit.basis = *basis;
    // Pairs each member name with the field it fills, so both levels are read by the same rules.
    for (const auto &[member, level] :
        {std::pair {"warning", &limit.warning}, std::pair {"error", &limit.error}}) {
        Result<std::optional<SourcedNumber>> number = read_optional_number(json, member, drug);
        if (!number)
            return Failure {number.error()};
        *level = std::move(number).value();
    }
    // One level is enough, but a limit with neither would never report anything. With both, the
    // warning may equal the error but not exceed it.
    if (!limit.warning && !limit.error)
        return Failure {
            place(drug, "lifetime") + QStringLiteral("потрібен рівень warning чи error.")};
    if (limit.warning && limit.error && limit.warning->value > limit.error->value)
        return Failure {place(drug, "lifetime") + QStringLiteral("warning більше за error.")};
    return limit;
}

// An absent or null member gives an empty text unless it is required. An optional member of blanks
// alone also ends up empty, while a required one is then refused.
Result<QString> read_text(const Json &entry, const char *member, const QString &drug, bool required)
{
    const Json *json = optional_member(entry, member);
    if (!json) {
        if (required)
            return Failure {place(drug, member) + QStringLiteral("поле обов'язкове.")};
        return QString();
    }
    if (!json->is_string())
        return Failure {place(drug, member) + QStringLiteral("має бути текстом.")};
    const QString text = strip_ws(qstr(json->get<std::string>()));
    if (required && text.isEmpty())
        return Failure {place(drug, member) + QStringLiteral("не може бути порожнім.")};
    return text;
}

Result<ReferenceDrug> read_drug(const Json &entry, qsizetype index)
{
    if (!entry.is_object())
        return Failure {
            QStringLiteral("Довідник препаратів: запис %1 не є об'єктом.").arg(index + 1)};
    // The name comes first because the later messages quote it. Until it is known, a message can
    // point to the entry by its position alone, counted from 1.
    const Json *name_json = optional_member(entry, "name");
    if (!name_json || !name_json->is_string()
        || strip_ws(qstr(name_json->get<std::string>())).isEmpty())
        return Failure {
            QStringLiteral("Довідник препаратів: запис %1 без назви (name).").arg(index + 1)};
    ReferenceDrug drug;
    drug.name = strip_ws(qstr(name_json->get<std::string>()));
    const QString &name = drug.name;
    // A new member must be added to this list as well as read below, or each entry that uses it is
    // refused.
    if (const QString odd = unknown_member(entry,
            {"name", "aliases", "unit", "route", "doses", "max_single", "lifetime",
                "crcl_review_below", "crcl_cap", "note"});
        !odd.isEmpty())
        return Failure {place(name) + QStringLiteral("невідоме поле «%1».").arg(excerpt(odd))};

    if (const Json *aliases = optional_member(entry, "aliases")) {
        if (!aliases->is_array())
            return Failure {place(name, "aliases") + QStringLiteral("має бути списком назв.")};
        for (const Json &alias : *aliases) {
            // An alias that is not a string becomes an empty text here, so one test refuses both
            // kinds.
            const QString text
                = alias.is_string() ? strip_ws(qstr(alias.get<std::string>())) : QString();
            if (text.isEmpty())
                return Failure {place(name, "aliases")
                    + QStringLiteral("кожна назва має бути непорожнім текстом.")};
            drug.aliases.append(text);
        }
    }
    Result<QString> unit = read_text(entry, "unit", name, true);
    if (!unit)
        return Failure {unit.error()};
    drug.unit = *unit;
    Result<QString> route = read_text(entry, "route", name, false);
    if (!route)
        return Failure {route.error()};
    drug.route = *route;
    Result<QString> note = read_text(entry, "note", name, false);
    if (!note)
        return Failure {note.error()};
    drug.note = *note;

    if (const Json *doses = optional_member(entry, "doses")) {
        if (!doses->is_array())
            return Failure {place(name, "doses") + QStringLiteral("має бути списком.")};
        for (const Json &json : *doses) {
            Result<DoseRange> range = read_dose_range(json, name);
            if (!range)
                return Failure {range.error()};
            // Searches the ranges gathered so far for this drug. Refusing a second one keeps the
            // basis unique, so dose_range has at most one range to find.
            if (drug.dose_range(range->basis))
                return Failure {place(name, "doses")
                    + QStringLiteral("основа «%1» двічі.").arg(dose_basis_name(range->basis))};
            drug.doses.push_back(std::move(range).value());
        }
    }
    // All three are optional numbers with a source and differ just in the field they fill. Each
    // field pointer leads into the local drug, so the values are in place when it is returned.
    for (const auto &[member, field] : {std::pair {"max_single", &drug.max_single},
             std::pair {"crcl_review_below", &drug.crcl_review_below},
             std::pair {"crcl_cap", &drug.crcl_cap}}) {
        Result<std::optional<SourcedNumber>> number = read_optional_number(entry, member, name);
        if (!number)
            return Failure {number.error()};
        *field = std::move(number).value();
    }
    if (const Json *lifetime = optional_member(entry, "lifetime")) {
        Result<LifetimeLimit> limit = read_lifetime(*lifetime, name);
        if (!limit)
            return Failure {limit.error()};
        drug.lifetime = std::move(limit).value();
    }
    return drug;
}

// A clinic's number without a source gets CLINIC_SOURCE.
void give_sources(Json &json)
{
    // Lets the clinic write a bare number where the shipped file needs a value with a source:
    // "max_single": 2 becomes an object with value 2 and CLINIC_SOURCE. Works in place through
    // nested lists and objects. A bare number directly inside a list is left as it is.
    if (json.is_array()) {
        for (Json &item : json)
            give_sources(item);
        return;
    }
    if (!json.is_object())
        return;
    // An object that already holds a numeric value is finished here. Without the return, the loop
    // below would wrap its "value" member a second time. A source the clinic gave itself is kept.
    if (json.contains("value") && json["value"].is_number()) {
        if (!json.contains("source") || json["source"].is_null())
            json["source"] = ustr(QString::fromUtf16(CLINIC_SOURCE));
        return;
    }
    for (auto &[name, value] : json.items()) {
        if (value.is_number())
            value = Json {{"value", value}, {"source", ustr(QString::fromUtf16(CLINIC_SOURCE))}};
        else
            give_sources(value);
    }
}

// Uses the full words of the name, fillers included, so "Вінкристин" and "Вінкристин сульфат"
// count as different entries in the merge. Empty when the name is missing, not a string, or has no
// letters or digits.
QString name_key(const Json &entry)
{
    const auto it = entry.find("name");
    if (it == entry.end() || !it->is_string())
        return QString();
    return drug_name_words(qstr(it->get<std::string>())).join(u' ');
}

} // namespace

// These names are both the form read from JSON and the one shown in messages.
QString dose_basis_name(DoseBasis basis)
{
    switch (basis) {
    case DoseBasis::Flat:
        return QStringLiteral("flat");
    case DoseBasis::PerSquareMetre:
        return QStringLiteral("m2");
    case DoseBasis::PerKilogram:
        return QStringLiteral("kg");
    case DoseBasis::Auc:
        return QStringLiteral("auc");
    }
    return QString();
}

std::optional<DoseBasis> dose_basis_from_name(QStringView name)
{
    // Compares with dose_basis_name, so the spelling is kept in one place. A new basis must be
    // added to this list too, or its name is not recognised. The match is exact: "M2" is refused.
    for (const DoseBasis basis :
        {DoseBasis::Flat, DoseBasis::PerSquareMetre, DoseBasis::PerKilogram, DoseBasis::Auc}) {
        if (name == dose_basis_name(basis))
            return basis;
    }
    return std::nullopt;
}

// Returns nullptr when the drug has no range on that basis. The pointer leads into doses and is
// invalid once that list changes.
const DoseRange *ReferenceDrug::dose_range(DoseBasis basis) const
{
    for (const DoseRange &range : doses) {
        if (range.basis == basis)
            return &range;
    }
    return nullptr;
}

// All or nothing: one bad entry fails the whole reference. Each accepted entry adds one drug, so
// the number of drugs so far is also the position of the entry and the index its keys will point
// to.
Result<DrugReference> DrugReference::from_json(const Json &entries)
{
    if (!entries.is_array())
        return Failure {QStringLiteral("Довідник препаратів: очікувався список препаратів.")};
    DrugReference reference;
    reference.drugs_.reserve(entries.size());
    for (const Json &entry : entries) {
        Result<ReferenceDrug> drug = read_drug(entry, qsizetype(reference.drugs_.size()));
        if (!drug)
            return Failure {drug.error()};
        const qsizetype index = qsizetype(reference.drugs_.size());
        QStringList names {drug->name};
        names += drug->aliases;
        for (const QString &name : std::as_const(names)) {
            const QStringList keys = drug_name_filing_keys(name);
            if (keys.isEmpty())
                return Failure {place(drug->name)
                    + QStringLiteral("у назві «%1» немає ні літер, ні цифр.").arg(excerpt(name))};
            for (const QString &key : keys) {
                // A drug may meet its own key again, as when "Цисплатин" has the alias "cisplatin"
                // and both give "tsisplatin". A key held by another drug is an error, because a
                // lookup could not tell the two apart. Such an index is smaller than the current
                // one, so that drug is already in the list and its name can be quoted.
                const auto it = reference.by_key_.constFind(key);
                if (it != reference.by_key_.cend() && *it != index)
                    return Failure {place(drug->name)
                        + QStringLiteral("назва «%1» збігається з назвою препарату «%2».")
                              .arg(excerpt(name), excerpt(reference.drugs_[size_t(*it)].name))};
                reference.by_key_.insert(key, index);
            }
        }
        reference.drugs_.push_back(std::move(drug).value());
    }
    return reference;
}

// Returns nullptr when no key of the typed name is filed. The drug belongs to this reference, so
// the pointer must not outlive it.
const ReferenceDrug *DrugReference::match_drug_name(const QString &typed) const
{
    if (by_key_.isEmpty())
        return nullptr;
    const ReferenceDrug *found = nullptr;
    // Keys come closest first, and returning true stops the search, so an exact name wins over a
    // match found without numbers, salts or endings.
    visit_drug_name_lookup_keys(typed, [this, &found](const QString &key) {
        const auto it = by_key_.constFind(key);
        if (it != by_key_.cend())
            found = &drugs_[size_t(*it)];
        return found != nullptr;
    });
    return found;
}

QString find_drug_reference_file()
{
    // The test for a plain file keeps a folder of the same name from being taken.
    return find_data_path(QLatin1StringView(REFERENCE_FILE_PATH), REFERENCE_FILE_VARIABLE,
        [](const QString &path) { return QFileInfo(path).isFile(); });
}

// Returns just the "drugs" list and ignores other members of the document. The entries themselves
// are not checked here; that is left to from_json.
Result<Json> read_drug_reference_file(const QString &path)
{
    const QString failed
        = QStringLiteral("Не вдалося прочитати довідник препаратів %1:\n").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure {failed + file.errorString()};
    const Result<QByteArray, ReadFailure> read = read_bounded(&file);
    if (!read)
        return Failure {failed + read.error().message()};
    const Result<Json> document = parse_json(*read);
    if (!document)
        return Failure {failed + document.error()};
    // find is used on an object alone; for any other document the iterator is set to the end, and
    // the test below then fails before it is followed.
    const auto drugs = document->is_object() ? document->find("drugs") : document->end();
    if (!document->is_object() || drugs == document->end() || !drugs->is_array())
        return Failure {failed + QStringLiteral("немає списку препаратів (drugs).")};
    return *drugs;
}

// Lays the clinic's entries over a copy of the shipped list and leaves both arguments unchanged. A
// null clinic list means no changes.
Result<Json> merge_drug_reference(const Json &shipped, const Json &clinic)
{
    if (!shipped.is_array())
        return Failure {QStringLiteral("Довідник препаратів: очікувався список препаратів.")};
    Json merged = shipped;
    if (clinic.is_null())
        return merged;
    const QString where
        = QStringLiteral("Налаштування «%1»: ").arg(QLatin1StringView(DRUG_REFERENCE_SETTINGS_KEY));
    if (!clinic.is_array())
        return Failure {where + QStringLiteral("очікувався список препаратів.")};
    QHash<QString, size_t> shipped_index;
    for (size_t i = 0; i < merged.size(); ++i) {
        // Of shipped entries with equal keys the first takes the clinic's changes. Entries without
        // a usable name are passed over here and refused later by from_json.
        const QString key = name_key(merged[i]);
        if (!key.isEmpty() && !shipped_index.contains(key))
            shipped_index.insert(key, i);
    }
    for (size_t i = 0; i < clinic.size(); ++i) {
        // The key decides which drug the entry changes, so a clinic entry without one is an error,
        // not something to skip.
        const QString key = clinic[i].is_object() ? name_key(clinic[i]) : QString();
        if (key.isEmpty())
            return Failure {where
                + QStringLiteral("запис %1 — не об'єкт з назвою препарату (name).").arg(i + 1)};
        Json own = clinic[i];
        // Must come before the members are copied, since read_number later refuses a bare number.
        give_sources(own);
        const auto found = shipped_index.constFind(key);
        if (found == shipped_index.cend()) {
            // A null asks for a member to be removed, and a new drug has nothing to remove. erase
            // returns the next position, so the loop advances in either case.
            for (auto it = own.begin(); it != own.end();)
                it = it->is_null() ? own.erase(it) : std::next(it);
            // Records the position before the entry is appended, when the size is still its future
            // index. A later clinic entry of the same name then changes this one instead of adding
            // a second.
            shipped_index.insert(key, merged.size());
            merged.push_back(std::move(own));
            continue;
        }
        Json &entry = merged[*found];
        for (auto &[name, value] : own.items()) {
            // The shipped spelling of the name stays; the keys were equal, so the clinic's name
            // would say the same drug.
            if (name == "name")
                continue;
            // Members are replaced whole, not merged inside: a clinic "doses" list takes the place
            // of the entire shipped list, and a "lifetime" must bring its own basis. With
            // "max_single": null the shipped limit is dropped.
            if (value.is_null())
                entry.erase(name);
            else
                entry[name] = value;
        }
    }
    return merged;
}

// The clinic's list may be null, which loads the shipped file as it is.
Result<DrugReference> load_drug_reference(const Json &clinic)
{
    const QString path = find_drug_reference_file();
    if (path.isEmpty())
        return Failure {QStringLiteral("Не знайдено довідник препаратів (%1).")
                            .arg(QLatin1StringView(REFERENCE_FILE_PATH))};
    const Result<Json> shipped = read_drug_reference_file(path);
    if (!shipped)
        return Failure {shipped.error()};
    const Result<Json> merged = merge_drug_reference(*shipped, clinic);
    if (!merged)
        return Failure {merged.error()};
    // Checking after the merge also catches faults that appear in combination, such as a clinic
    // alias that gives the same key as another drug's name.
    return DrugReference::from_json(*merged);
}

} // namespace kavenor
