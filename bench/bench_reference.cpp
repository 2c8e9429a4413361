// Finding the drug a table row names: the check does it for every row of
// every draft it is given. One iteration looks up every name and alias of
// the shipped reference, each also in capitals, and a few names found only
// without their dosage form or not at all; the time per name is what counts.
#include "check/drug_reference.h"

#include <QStringList>

#include <benchmark/benchmark.h>

using namespace kavenor;

namespace {

void BM_MatchDrugName(benchmark::State &state)
{
    if (find_drug_reference_file().isEmpty())
        qputenv(REFERENCE_FILE_VARIABLE, KAVENOR_REFERENCE_SOURCE_FILE);
    const Result<DrugReference> reference = load_drug_reference();
    if (!reference) {
        state.SkipWithError(qPrintable(reference.error()));
        return;
    }
    QStringList names;
    for (const ReferenceDrug &drug : reference->drugs()) {
        names.append(drug.name);
        names += drug.aliases;
    }
    for (const QString &name : QStringList(names))
        names.append(name.toUpper());
    for (const char *miss : {"Вітамін B12", "Фізрозчин", "Натрію хлорид 0,9%", "Глюкоза 5%",
             "Доксорубіцин ліпосомальний", "Трастузумаб емтанзин", "Вода для ін'єкцій",
             "Оксаліплатин концентрат для розчину для інфузій 5 мг/мл"})
        names.append(QString::fromUtf8(miss));
    for (auto _ : state) {
        for (const QString &name : std::as_const(names))
            benchmark::DoNotOptimize(reference->match_drug_name(name));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
    state.counters["names"] = double(names.size());
}
BENCHMARK(BM_MatchDrugName)->Unit(benchmark::kMicrosecond);

} // namespace
