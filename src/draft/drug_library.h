// The user's drug library as the drug form uses it: labels for the search
// drop-down, finding an entry by label, storing the form as an entry.
#pragma once

#include "draft/drug_row.h"
#include "settings/json.h"

#include <QStringList>

#include <optional>

namespace kavenor {

// The trimmed alias, else the trimmed name; a missing or null member counts
// as empty.
QString library_label(const Json &entry);

// The non-empty labels of the library, ordered for the search drop-down.
QStringList library_combo_labels(const Json &library);

// The first entry (in library order) whose label equals the search text,
// both lower-cased; nothing for an empty search or no match.
std::optional<DrugRow> find_library_drug(const Json &library, const QString &search);

// Replaces the first entry with the same name (trimmed, lower-cased) in
// place, or appends the drug. A library that is not a list becomes one.
void store_in_library(Json &library, const DrugRow &drug);

} // namespace kavenor
