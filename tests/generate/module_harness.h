// Regimen modules judged by CPython: each module is compiled, imported with
// the stand-in of the host package that Kavenor ships (data/host) and run, and
// run again as the host runs it, cut into its function map with each
// function executed on its own. All modules of a call share one launch of
// Debian's python3.
#pragma once

#include "text/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace kavenor::test {

struct ModuleCase
{
    QString name;
    QString module_text;
    Json values = Json::object(); // var_dict entries to use instead of the sample ones
};

struct ModuleOutcome
{
    // "" when the export accepts the module (it cuts into exactly
    // regimen_title, input_data, create and regimen_info), it compiled, ran
    // without error both ways and gave the same both ways; else what went
    // wrong.
    QString problem;
    // What the imported module's functions gave: "title", "std_text",
    // "input_fields" (lists of texts), "protocol" (the printed items),
    // "comments", "patient_name", "dates", "prescription", "drugs",
    // "info_text", "info_items". The sample patient weighs 80 kg at 180 cm
    // (BSA 2.0) and starts on 03.03.2025.
    Json run;

    QString text(const char *member) const;
};

// One outcome per case, in order; nothing, with the reason in *error, when
// the runner itself could not run.
std::optional<std::vector<ModuleOutcome>> run_modules(
    const std::vector<ModuleCase> &cases, QString *error);

} // namespace kavenor::test
