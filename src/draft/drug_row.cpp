/*
 * Translates one drug between its typed record and its JSON library entry. Both readers go through
 * read_entry and differ only in the fallbacks they pass for units, route, days and frequency;
 * texts are read by text_member and flags by flag_member. to_dict writes the same member names
 * back, so a member renamed or added on one side has to follow on the other.
 */
#include "draft/drug_row.h"

namespace kavenor {

bool json_truthy(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return false;
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        // Integers and floats are compared alike as double, so 0 and 0.0 are both false and 0.5 is
        // true.
        return value.get<double>() != 0.0;
    case Json::value_t::string:
        // Only the length counts: the texts "0" and "false" are true.
        return !value.get_ref<const std::string &>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
        return !value.empty();
    // Reached by the kinds not listed above, such as binary values.
    default:
        return true;
    }
}

QString text_member(const Json &entry, const char *key, const QString &fallback)
{
    if (!entry.is_object())
        return fallback;
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return fallback;
    // An empty text is a value of its own and is returned as "", so the fallback does not replace
    // it.
    if (it->is_string())
        return qstr(it->get<std::string>());
    // dump gives the compact JSON form: true becomes "true" and [1, 2] becomes "[1,2]".
    return qstr(it->dump());
}

namespace {

bool flag_member(const Json &entry, const char *key)
{
    if (!entry.is_object())
        return false;
    const auto it = entry.find(key);
    // The end check has to come first, because the iterator may be dereferenced only when the
    // member exists.
    return it != entry.end() && json_truthy(*it);
}

// Reads an entry with the given fallbacks for absent units, route, days and
// frequency (every other text falls back to "").
DrugRow read_entry(const Json &entry, const QString &units, const QString &route,
    const QString &days, const QString &freq)
{
    DrugRow row;
    row.name = text_member(entry, "name");
    row.alias = text_member(entry, "alias");
    row.units = text_member(entry, "units", units);
    // The member is called "default" in the JSON but default_dose in the record, since default is
    // a C++ keyword.
    row.default_dose = text_member(entry, "default");
    row.route = text_member(entry, "route", route);
    row.days = text_member(entry, "days", days);
    row.freq = text_member(entry, "freq", freq);
    row.solvent = text_member(entry, "solvent");
    row.comment = text_member(entry, "comment");
    row.support_only = flag_member(entry, "support_only");
    row.fixed_dose = flag_member(entry, "fixed_dose");
    row.round_step = text_member(entry, "round_step");
    row.init_conc = text_member(entry, "init_conc");
    row.final_conc = text_member(entry, "final_conc");
    row.max_dose = text_member(entry, "max_dose");
    row.infusion_hours = text_member(entry, "infusion_hours");
    return row;
}

} // namespace

Json DrugRow::to_dict(EntryOrder order) const
{
    Json entry = Json::object();
    // Just the first two members trade places; from "units" on, both orders share the same code.
    if (order == EntryOrder::AliasFirst) {
        entry["alias"] = ustr(alias);
        entry["name"] = ustr(name);
    } else {
        entry["name"] = ustr(name);
        entry["alias"] = ustr(alias);
    }
    entry["units"] = ustr(units);
    entry["default"] = ustr(default_dose);
    entry["route"] = ustr(route);
    entry["days"] = ustr(days);
    entry["freq"] = ustr(freq);
    entry["solvent"] = ustr(solvent);
    entry["comment"] = ustr(comment);
    entry["support_only"] = support_only;
    entry["fixed_dose"] = fixed_dose;
    entry["round_step"] = ustr(round_step);
    entry["init_conc"] = ustr(init_conc);
    entry["final_conc"] = ustr(final_conc);
    // Written only where given: a library without them stays as it was.
    if (!max_dose.isEmpty())
        entry["max_dose"] = ustr(max_dose);
    // Leaving out an empty text loses nothing, because text_member reads the absent member back as
    // "".
    if (!infusion_hours.isEmpty())
        entry["infusion_hours"] = ustr(infusion_hours);
    return entry;
}

DrugRow DrugRow::from_dict(const Json &entry)
{
    // The defaults stand in for absent or null members only. An entry with just a name gets days
    // "1" here and "" from from_stored, while a stored "days": "" stays empty in both.
    return read_entry(entry, QStringLiteral("мг/кв.м."), QStringLiteral("в/в"), QStringLiteral("1"),
        QStringLiteral("1р/д"));
}

DrugRow DrugRow::from_stored(const Json &entry)
{
    return read_entry(entry, QString(), QString(), QString(), QString());
}

} // namespace kavenor
