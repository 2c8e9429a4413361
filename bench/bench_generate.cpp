// Generation of the protocol skeleton and the regimen module for a large
// draft, and how their cost grows with the output.
#include "large_draft.h"

#include "check/regimen_check.h"
#include "generate/module_builder.h"
#include "generate/protocol_skeleton.h"
#include "generate/protocol_update.h"
#include "generate/standard_dosing.h"
#include "preview/module_run.h"
#include "preview/preview_texts.h"
#include "preview/python_host.h"
#include "text/protocol_document.h"

#include <benchmark/benchmark.h>

using namespace kavenor;
using namespace kavenor::bench;

namespace {

void BM_ProtocolSkeleton(benchmark::State &state)
{
    const RegimenDraft draft = large_draft(60, 365, 10, 2000);
    qsizetype size = 0;
    for (auto _ : state) {
        const Result<QString> result = generate_protocol_skeleton(draft);
        size = result.value().size();
        benchmark::DoNotOptimize(result.value().constData());
    }
    state.counters["chars"] = double(size);
    state.SetBytesProcessed(state.iterations() * size * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_ProtocolSkeleton)->Unit(benchmark::kMillisecond);

void BM_ModuleText(benchmark::State &state)
{
    const RegimenDraft draft = with_skeleton(large_draft(60, 365, 10, 2000));
    qsizetype size = 0;
    for (auto _ : state) {
        const QString text = build_module_text(draft);
        size = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["chars"] = double(size);
    state.SetBytesProcessed(state.iterations() * size * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_ModuleText)->Unit(benchmark::kMillisecond);

// The module built after the protocol itself changed: the box is read
// again before it is written (BM_ModuleText builds the same box again, as
// after any other change, and finds it read).
void BM_ModuleTextNewProtocol(benchmark::State &state)
{
    RegimenDraft draft = with_skeleton(large_draft(60, 365, 10, 2000));
    const qsizetype at = draft.proto_text.indexOf(u"День 1.");
    qint64 edits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A different digit each time, in the text of a printed line.
        draft.proto_text[at + 5] = QChar(u'1' + char16_t(edits++ % 9));
        state.ResumeTiming();
        benchmark::DoNotOptimize(build_module_text(draft).constData());
    }
}
BENCHMARK(BM_ModuleTextNewProtocol)->Unit(benchmark::kMillisecond);

// One refresh of the preview as the app makes it after a change: the module
// built with its line map, run by python3 with the stand-in of the host for
// the sample patient, and its answer read. Most of it is python3 starting
// and running the module.
void BM_PreviewRefresh(benchmark::State &state)
{
    const RegimenDraft draft = with_skeleton(large_draft(60, 365, 10, int(state.range(0))));
    const QString python = find_python3();
    QString host = find_host_folder();
    if (host.isEmpty())
        host = QStringLiteral(KAVENOR_HOST_SOURCE_DIR);
    if (python.isEmpty() || !is_host_folder(host)) {
        state.SkipWithError("no python3 or no stand-in of the host");
        return;
    }
    Patient patient = sample_patient();
    patient.start = QDate(2025, 3, 3);
    for (auto _ : state) {
        const BuiltModule module = build_module(draft);
        RunRequest request = run_request(module.text, module.lines);
        request.patients = {{QString(), patient}};
        const RunOutcome outcome = run_module(request, python, host);
        if (!outcome.ok()) {
            state.SkipWithError(qPrintable(preview_text::unavailable(outcome)));
            return;
        }
        benchmark::DoNotOptimize(outcome.results.size());
    }
}
// 10 lines of comments, and the 2000 of the module benchmarks above.
BENCHMARK(BM_PreviewRefresh)->Arg(10)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Cost against the cycle length: the output grows linearly with it, and so
// must the time (the complexity fit should report O(N)).
void BM_ProtocolSkeletonByCycle(benchmark::State &state)
{
    const RegimenDraft draft = large_draft(60, int(state.range(0)), 10, 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(generate_protocol_skeleton(draft).value().constData());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ProtocolSkeletonByCycle)
    ->RangeMultiplier(4)
    ->Range(16, 1000) // the longest cycle the generator lays out
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Cost against the length of the comments and protocol texts.
void BM_ModuleTextByComments(benchmark::State &state)
{
    const RegimenDraft draft = with_skeleton(large_draft(60, 365, 10, int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(build_module_text(draft).constData());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ModuleTextByComments)
    ->RangeMultiplier(4)
    ->Range(500, 32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The regimen check runs a moment after each change in the form, so it has
// to stay well under a frame (16 ms) on the large draft.
void BM_CheckRegimen(benchmark::State &state)
{
    const RegimenDraft draft = with_skeleton(large_draft(60, 365, 10, 2000));
    std::size_t findings = 0;
    for (auto _ : state) {
        const std::vector<Finding> result = check_regimen(draft);
        findings = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["findings"] = double(findings);
}
BENCHMARK(BM_CheckRegimen)->Unit(benchmark::kMillisecond);

// The protocol box of the large draft read as a document and written back,
// as the protocol editor does with the box it shows.
void BM_ReadProtocol(benchmark::State &state)
{
    const QString box = with_skeleton(large_draft(60, 365, 10, 2000)).proto_text;
    for (auto _ : state) {
        const std::optional<ProtocolDocument> document = read_protocol_document(box);
        const QString written = write_protocol(*document);
        if (written.size() != box.size())
            state.SkipWithError("the box was not written back as it was");
        benchmark::DoNotOptimize(written.constData());
    }
    state.counters["chars"] = double(box.size());
    state.counters["lines"] = double(box.count(u'\n') + 1);
}
BENCHMARK(BM_ReadProtocol)->Unit(benchmark::kMillisecond);

// "Оновити за таблицею" on the large draft: the doctor's lines on a few
// days, then a drug's days and another's unit changed in the table.
void BM_MergeProtocol(benchmark::State &state)
{
    RegimenDraft draft = with_skeleton(large_draft(60, 365, 10, 2000));
    draft.proto_generated = draft.proto_text;
    for (const int day : {1, 8, 100, 200}) {
        const QString header
            = QStringLiteral("        [str(f\"День %1. ({d[%1]})\\n\"),\n").arg(day);
        draft.proto_text.replace(
            header, header + QStringLiteral("         str(\"Контроль аналізу крові\\n\"),\n"));
    }
    draft.rows[5].drug.days = "1-300/5";
    draft.rows[7].drug.units = "мкг/кв.м.";
    std::size_t conflicts = 0;
    for (auto _ : state) {
        const Result<ProtocolUpdate> update = update_protocol_from_table(draft);
        if (!update) {
            state.SkipWithError("the update failed");
            break;
        }
        conflicts = update->conflicts.size();
        benchmark::DoNotOptimize(update->box.constData());
    }
    state.counters["conflicts"] = double(conflicts);
}
BENCHMARK(BM_MergeProtocol)->Unit(benchmark::kMillisecond);

} // namespace
