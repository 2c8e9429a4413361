#include "draft/drug_library.h"

#include "text/text_helpers.h"
#include "text/unicode_text.h"

namespace kavenor {

namespace {

QString text_of(const Json &entry, const char *key)
{
    if (!entry.is_object())
        return {};
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string())
        return {};
    return qstr(it->get<std::string>());
}

} // namespace

QString library_label(const Json &entry)
{
    const QString alias = strip_ws(text_of(entry, "alias"));
    if (!alias.isEmpty())
        return alias;
    return strip_ws(text_of(entry, "name"));
}

QStringList library_combo_labels(const Json &library)
{
    QStringList labels;
    if (!library.is_array())
        return labels;
    for (const Json &entry : library) {
        const QString label = library_label(entry);
        if (!label.isEmpty())
            labels.append(label);
    }
    return sort_mixed_names(labels);
}

std::optional<DrugRow> find_library_drug(const Json &library, const QString &search)
{
    const QString wanted = to_lower_full(strip_ws(search));
    if (wanted.isEmpty() || !library.is_array())
        return std::nullopt;
    for (const Json &entry : library) {
        if (!entry.is_object())
            continue;
        if (to_lower_full(library_label(entry)) == wanted)
            return DrugRow::from_dict(entry);
    }
    return std::nullopt;
}

void store_in_library(Json &library, const DrugRow &drug)
{
    if (!library.is_array())
        library = Json::array();
    const QString wanted = to_lower_full(strip_ws(drug.name));
    for (Json &entry : library) {
        if (entry.is_object() && to_lower_full(strip_ws(text_of(entry, "name"))) == wanted) {
            entry = drug.to_dict();
            return;
        }
    }
    library.push_back(drug.to_dict());
}

} // namespace kavenor
