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
        return value.get<double>() != 0.0;
    case Json::value_t::string:
        return !value.get_ref<const std::string &>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
        return !value.empty();
    default:
        return true;
    }
}

Json DrugRow::to_dict() const
{
    Json entry = Json::object();
    entry["name"] = ustr(name);
    entry["alias"] = ustr(alias);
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
    return entry;
}

namespace {

// A text member; absent gives the fallback. A member of another kind is
// written as its JSON text (a number typed into a hand-edited file stays
// visible), null counts as absent.
QString text_member(const Json &entry, const char *key, const QString &fallback)
{
    if (!entry.is_object())
        return fallback;
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return fallback;
    if (it->is_string())
        return qstr(it->get<std::string>());
    return qstr(it->dump());
}

bool flag_member(const Json &entry, const char *key)
{
    if (!entry.is_object())
        return false;
    const auto it = entry.find(key);
    return it != entry.end() && json_truthy(*it);
}

} // namespace

DrugRow DrugRow::from_dict(const Json &entry)
{
    DrugRow row;
    row.name = text_member(entry, "name", QString());
    row.alias = text_member(entry, "alias", QString());
    row.units = text_member(entry, "units", QStringLiteral("мг/кв.м."));
    row.default_dose = text_member(entry, "default", QString());
    row.route = text_member(entry, "route", QStringLiteral("в/в"));
    row.days = text_member(entry, "days", QStringLiteral("1"));
    row.freq = text_member(entry, "freq", QStringLiteral("1р/д"));
    row.solvent = text_member(entry, "solvent", QString());
    row.comment = text_member(entry, "comment", QString());
    row.support_only = flag_member(entry, "support_only");
    row.fixed_dose = flag_member(entry, "fixed_dose");
    row.round_step = text_member(entry, "round_step", QString());
    row.init_conc = text_member(entry, "init_conc", QString());
    row.final_conc = text_member(entry, "final_conc", QString());
    return row;
}

} // namespace kavenor
