// Reading dose units: every spelling of the unit reader's table of cases.
#include "generate/dose_unit.h"

#include <benchmark/benchmark.h>

#include <QStringList>

using namespace kavenor;

namespace {

void BM_ReadUnit(benchmark::State &state)
{
    // Built once before the timed loop, so only the reading is measured. Some spellings differ
    // just in a Cyrillic or a Latin letter m.
    const QStringList spellings {"мг/кв.м.", "мг/кв.м", "мг/кв. м", "мг/кв м", "мг/м кв.",
        "мг/м.кв", "мг/м²", "мг/М²", "мг/м2", "мг/m²", "мг/m^2", "мг/м^2", "мг на м²", "мг кв.м.",
        "Од/кв.м.", "тис. МО/м²", "мг/кг", "мкг/кг", "мг на кг", "мкг", "мг", "тис. МО", "",
        "мг/м²/добу", "мг/добу/м²", "mg/m2/day", "мкг/кг/добу", "AUC", "мг/м² (макс. 150 мг)",
        "мг/м²/д", "мг/мл"};
    for (auto _ : state) {
        for (const QString &units : spellings)
            benchmark::DoNotOptimize(read_dose_unit(units));
    }
    // One iteration reads the whole list, so 1000 iterations count as 31000 items and the rate is
    // per spelling.
    state.SetItemsProcessed(state.iterations() * spellings.size());
}
BENCHMARK(BM_ReadUnit);

} // namespace
