// Loading the settings file: linear in its size, whether the bytes are a big
// drug library or a map with very many members (the arguments multiply the
// count; the time per item should stay level).
#include "settings/settings_store.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

using namespace kavenor;

namespace {

QByteArray settings_with_library(int count)
{
    std::string text = R"({"tarvo_path": "", "drug_library": [)";
    for (int i = 0; i < count; ++i) {
        text += i ? ", {" : "{";
        bool first = true;
        for (const char *key : {"name", "alias", "units", "default", "route", "days", "freq",
                 "solvent", "comment", "round_step", "init_conc", "final_conc"}) {
            text += first ? "\"" : ", \"";
            text += key;
            text += "\": \"Препарат " + std::to_string(i) + "\"";
            first = false;
        }
        text += R"(, "support_only": false, "fixed_dose": false})";
    }
    return QByteArray::fromStdString(text + "]}");
}

QByteArray settings_with_unknown_members(int count)
{
    std::string text = R"({"unknown": {)";
    for (int i = 0; i < count; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    return QByteArray::fromStdString(text + "}}");
}

// Loads `bytes` as the settings file of a home folder of its own.
void load(benchmark::State &state, const QByteArray &bytes)
{
    QTemporaryDir home;
    const QByteArray old_home = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    QFile file(settings_path());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the settings file");
        return;
    }
    file.close();
    for (auto _ : state) {
        const Json map = load_settings();
        benchmark::DoNotOptimize(map.size());
    }
    qputenv("HOME", old_home);
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetComplexityN(state.range(0));
}

void BM_LoadSettingsLibrary(benchmark::State &state)
{
    load(state, settings_with_library(int(state.range(0))));
}
BENCHMARK(BM_LoadSettingsLibrary)
    ->RangeMultiplier(4)
    ->Range(1250, 20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_LoadSettingsManyMembers(benchmark::State &state)
{
    load(state, settings_with_unknown_members(int(state.range(0))));
}
BENCHMARK(BM_LoadSettingsManyMembers)
    ->RangeMultiplier(4)
    ->Range(12500, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
