// One run of a regimen module with Kavenor's stand-in of the host: the
// request the runner script reads, the outcome it reports, and a run that
// waits for it (for kavenor-tool; the app uses PreviewRunner, which does not
// wait).
#pragma once

#include "export/function_map.h"
#include "generate/module_line_map.h"
#include "preview/patient.h"
#include "text/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>

namespace kavenor {

struct RunRequest
{
    FunctionMap functions; // the module cut as the export cuts it
    QHash<QString, int> function_lines; // module line where each function begins
    ModuleLineMap lines; // where each module line came from; may be empty
    QList<ReferencePatient> patients;
    bool check = false; // the self-check: shapes checked, no results returned
    // Each result also gives "variables": the numbers create() computed
    // (BSA, «key»_dose, «key»_total, «key»_solvent_vol), for the review sheet.
    bool variables = false;
};

// A request for a module text: cut into its function map, with the line
// where each function begins.
RunRequest run_request(const QString &module_text, const ModuleLineMap &lines = {});

// The module line (1-based, lines split as the function-map cut splits them)
// of the first line of each function of the map.
QHash<QString, int> function_start_lines(const QString &module_text);

// The request as the runner reads it.
QByteArray request_json(const RunRequest &request);

// Why a module failed: the function that failed, the Python error, the
// module line and where the user typed that line.
struct ModuleFailure
{
    QString function; // "" when it cannot be told
    // The Python error type, or "ShapeError" (a value of the wrong shape),
    // "Timeout" (stopped by a limit), "ProcessExit" (the module ended its
    // process first), "RunnerError" (the runner could not tell).
    QString type;
    QString message;
    int module_line = 0; // 0 when unknown
    DraftPlace origin; // where the user typed the failing line, when known
    QString patient; // the label of the patient the module failed for

    // For people: "create(): NameError: name 'x' is not defined\nРядок
    // модуля 45 — протокол ХТ, рядок 12.", then the patient when known.
    QString describe() const;
    // {"function", "type", "message", "module_line", "box", "line"}; null
    // for what is unknown.
    Json to_json() const;
};

enum class RunStatus {
    Done, // the module ran (and passed the checks asked for)
    ModuleFailed, // it raised, returned the wrong shape, or ran too long
    NoPython, // python3 is not on the PATH
    NoHost, // the stand-in of the host is not installed
};

struct RunOutcome
{
    RunStatus status = RunStatus::Done;
    Json results = Json::array(); // the runner's results, one per patient
    ModuleFailure failure; // for ModuleFailed
    // The module ran walled in by bubblewrap (module_process.h); false when
    // it ran without, or did not run.
    bool sandboxed = false;
    bool ok() const { return status == RunStatus::Done; }
};

// Runs the request as ModuleProcess runs it and waits for it. python and
// host_folder default to find_python3() and find_host_folder().
RunOutcome run_module(
    const RunRequest &request, QString python = QString(), QString host_folder = QString());

} // namespace kavenor

Q_DECLARE_METATYPE(kavenor::RunOutcome)
