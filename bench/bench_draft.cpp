// Reading draft files: linear in the size of the file, whatever it holds. A
// draft with tens of thousands of members the reader ignores, or of rows,
// must load in time proportional to its bytes (the arguments double the
// count; the time per member should stay level).
#include "draft/draft_file.h"
#include "large_draft.h"
#include "text/file_io.h"
#include "text/json_reader.h"

#include <benchmark/benchmark.h>

using namespace kavenor;

namespace {

// A draft with `count` members that no reader knows.
QByteArray draft_with_ignored_members(int count)
{
    QByteArray text = "{\"kavenor_draft\": 1, \"title\": \"Т\"";
    for (int i = 0; i < count; ++i)
        text += ", \"m" + QByteArray::number(i) + "\": " + QByteArray::number(i);
    return text + "}";
}

// A draft with `count` rows of a drug each.
QByteArray draft_with_rows(int count)
{
    QByteArray text = "{\"kavenor_draft\": 1, \"days_num\": \"21\", \"rows\": [";
    for (int i = 0; i < count; ++i) {
        if (i)
            text += ", ";
        text += "{\"name\": \"Препарат " + QByteArray::number(i)
            + "\", \"units\": \"мг\", \"default\": \"10\", \"route\": \"в/в\", \"days\": \"1\"}";
    }
    return text + "]}";
}

void read_draft(benchmark::State &state, const QByteArray &file)
{
    for (auto _ : state) {
        const Result<RegimenDraft, DraftRefusal> draft = read_draft_json(file);
        benchmark::DoNotOptimize(draft->rows.size());
    }
    state.SetBytesProcessed(state.iterations() * file.size());
    state.SetComplexityN(state.range(0));
}

void BM_ReadDraftIgnoredMembers(benchmark::State &state)
{
    read_draft(state, draft_with_ignored_members(int(state.range(0))));
}
BENCHMARK(BM_ReadDraftIgnoredMembers)
    ->RangeMultiplier(2)
    ->Range(10000, 80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ReadDraftRows(benchmark::State &state)
{
    read_draft(state, draft_with_rows(int(state.range(0))));
}
BENCHMARK(BM_ReadDraftRows)
    ->RangeMultiplier(2)
    ->Range(1000, 8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The large draft of the tool's benchmark (1.1 MB, its protocol box holding
// its skeleton) parsed as the app and kavenor-tool parse it (Arg 0:
// parse_json) and by the reader that names the place of a fault, its
// fallback (Arg 1).
void BM_ReadLargeDraft(benchmark::State &state)
{
    const QByteArray file = draft_to_json(bench::large_draft_with_skeleton());
    QByteArray roomy; // as read_bounded leaves a file: room after the text
    roomy.reserve(file.size() + READ_SPARE_BYTES);
    roomy.append(file);
    const bool exact = state.range(0) == 1;
    for (auto _ : state) {
        const Result<Json> value = exact ? parse_json_exact(roomy) : parse_json(roomy);
        benchmark::DoNotOptimize(value->size());
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_ReadLargeDraft)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The refusal of a file nested as deep as a file can be: no deeper than the
// bound is ever walked.
void BM_RefuseDeepNesting(benchmark::State &state)
{
    const QByteArray file = "{\"kavenor_draft\": " + QByteArray(int(state.range(0)), '[')
        + QByteArray(int(state.range(0)), ']') + "}";
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_json(file).ok());
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_RefuseDeepNesting)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
