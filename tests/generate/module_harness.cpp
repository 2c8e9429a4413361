/*
 * Runs a batch of generated Python modules through one Python process and turns its answers into
 * one outcome per case. Each module is first checked and cut into a function map here; those that
 * pass are written to a temporary folder and listed in a manifest, which the runner script reads
 * before writing its results file. The results come back in manifest order and are matched to
 * their cases through a list of indices. A fault of one module goes into its own outcome, while a
 * fault of the run itself ends the whole call.
 */
#include "generate/module_harness.h"

#include "export/function_map.h"
#include "export/protocol_export.h"
#include "support/test_support.h"
#include "text/file_io.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kavenor::test {

namespace {

// A JSON string is shown without quotes or escapes; another kind of value is shown as its JSON
// text.
QString describe(const Json &value)
{
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

bool write_file(const QString &path, const QByteArray &bytes, QString *error)
{
    const Status saved = save_to_file(path, bytes);
    if (!saved && error)
        *error = saved.error();
    return saved.ok();
}

} // namespace

// A member that is absent or not a string gives an empty text, so a caller cannot tell these apart
// from a member that is really empty.
QString ModuleOutcome::text(const char *member) const
{
    const auto it = run.find(member);
    return it != run.end() && it->is_string() ? qstr(it->get<std::string>()) : QString();
}

// The error pointer must not be null: several failure paths write through it without a check.
std::optional<std::vector<ModuleOutcome>> run_modules(
    const std::vector<ModuleCase> &cases, QString *error)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return std::nullopt;
    }
    // Sized up front so that a case skipped below keeps its place with its problem filled in.
    std::vector<ModuleOutcome> outcomes(cases.size());
    Json manifest = Json::array();
    std::vector<std::size_t> sent; // case index of each manifest entry
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ModuleCase &c = cases[i];
        // The export refuses a module that does not cut into the four
        // functions; generated text must never meet that refusal.
        if (const Status cut = check_module_functions(c.module_text); !cut) {
            outcomes[i].problem = QStringLiteral("export refuses it: ") + cut.error();
            continue;
        }
        const FunctionMap map = convert_to_func_dict_from_code(c.module_text);
        const Result<QByteArray> map_json = function_map_json(map);
        if (!map_json) {
            outcomes[i].problem = QStringLiteral("function map not written: ") + map_json.error();
            continue;
        }
        // Files are named by case index, which is unique, whereas case names may repeat or hold
        // characters unfit for a path.
        const QString stem = dir.filePath(QStringLiteral("case%1").arg(i));
        if (!write_file(stem + QStringLiteral(".py"), c.module_text.toUtf8(), error)
            || !write_file(stem + QStringLiteral(".json"), *map_json, error))
            return std::nullopt;
        manifest.push_back({{"name", ustr(c.name)}, {"module", ustr(stem + QStringLiteral(".py"))},
            {"function_map", ustr(stem + QStringLiteral(".json"))}, {"values", c.values}});
        sent.push_back(i);
    }
    const QString manifest_path = dir.filePath(QStringLiteral("manifest.json"));
    const QString results_path = dir.filePath(QStringLiteral("results.json"));
    if (!write_file(manifest_path, QByteArray::fromStdString(manifest.dump()), error))
        return std::nullopt;

    QByteArray out;
    QByteArray err;
    // Python's -I keeps the user's environment and site folder out of the run, and -B stops it
    // writing bytecode files beside the sources.
    const int status = run_program(python3_path(),
        {QStringLiteral("-I"), QStringLiteral("-B"),
            QStringLiteral(KAVENOR_TESTS_DIR "/generate/module_runner.py"),
            QStringLiteral(KAVENOR_SOURCE_DIR "/data/host"), manifest_path, results_path},
        {}, &out, &err, 300000);
    QFile file(results_path);
    if (status != 0 || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("module runner failed (%1): %2")
                     .arg(status)
                     .arg(QString::fromUtf8(out + err));
        return std::nullopt;
    }
    Json results;
    try {
        results = Json::parse(file.readAll().toStdString());
    } catch (const Json::exception &e) {
        *error = QStringLiteral("unreadable results: ") + QString::fromUtf8(e.what());
        return std::nullopt;
    }
    // The loop below indexes both lists with the same k, so their sizes must agree first.
    if (!results.is_array() || results.size() != sent.size()) {
        *error = QStringLiteral("results do not match the cases");
        return std::nullopt;
    }
    for (std::size_t k = 0; k < sent.size(); ++k) {
        const Json &result = results[k];
        // If case 1 of three was refused, sent is {0, 2} and result 1 belongs to outcome 2.
        ModuleOutcome &outcome = outcomes[sent[k]];
        if (!result["compile_error"].is_null()) {
            outcome.problem
                = QStringLiteral("does not compile: ") + describe(result["compile_error"]);
            continue;
        }
        // Stored before the errors are looked at, so a failed case still carries what the imported
        // run gave.
        outcome.run = result["imported"];
        for (const char *mode : {"imported", "host"}) {
            if (result[mode].contains("error")) {
                outcome.problem = QStringLiteral("%1 run failed: %2")
                                      .arg(QLatin1String(mode), describe(result[mode]["error"]));
                break;
            }
        }
        // An earlier run error is kept, as it says more than the difference it causes.
        if (outcome.problem.isEmpty() && !result["same"].get<bool>())
            outcome.problem = QStringLiteral("imported and host runs differ: ")
                + qstr(result["imported"].dump()) + QStringLiteral(" / ")
                + qstr(result["host"].dump());
    }
    return outcomes;
}

} // namespace kavenor::test
