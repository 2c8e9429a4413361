// Generation of the protocol skeleton and the regimen module for a large
// draft, and how their cost grows with the output.
#include "check/regimen_check.h"
#include "generate/module_builder.h"
#include "generate/protocol_skeleton.h"
#include "generate/protocol_update.h"
#include "generate/standard_dosing.h"
#include "preview/module_run.h"
#include "preview/preview_texts.h"
#include "preview/python_host.h"
#include "text/protocol_document.h"

#include "large_draft.h"

#include <benchmark/benchmark.h>

using namespace kavenor;

namespace {

// A draft far beyond any real regimen: `row_count` drugs of every kind over
// `cycle_length` days, `group_count` combined infusions of three rows each,
// and `comment_lines` lines of comments with live and literal placeholders.
RegimenDraft large_draft(int row_count, int cycle_length, int group_count, int comment_lines)
{
    static const QStringList units = {"мг/кв.м.", "мг/кг", "AUC", "мг", "мкг", "Од/кв.м."};
    const QString last = QString::number(cycle_length);
    const QStringList days
        = {"1-" + last, "1,8,15", "1-" + last + "/7", "1-5", "2-" + last + "/3", "0-10"};
    static const QStringList supports = {"", "", "", "fix", "yes"};
    RegimenDraft draft;
    draft.title = "Великий протокол";
    draft.days_num = QString::number(cycle_length);
    draft.add_day0 = true;
    for (int i = 0; i < row_count; ++i) {
        DrugRow drug;
        drug.name = QStringLiteral("Препарат %1").arg(i);
        drug.units = units[i % units.size()];
        drug.default_dose = QString::number(10 + i);
        drug.route = i % 2 ? "в/в" : "п/ш";
        drug.days = days[i % days.size()];
        drug.freq = QStringLiteral("%1р/д").arg(1 + i % 3);
        drug.solvent = i % 3 ? " + розрахувати 0.9% розчину натрію хлориду" : " + 250.0 мл NaCl";
        drug.comment = i % 4 ? "" : "після їжі";
        drug.support_only = supports[i % supports.size()] == "yes";
        drug.fixed_dose = supports[i % supports.size()] == "fix";
        drug.round_step = i % 5 ? "10" : "";
        drug.init_conc = "20 мг/мл";
        drug.final_conc = "0.4 мг/мл";
        draft.add_drug(drug);
    }
    for (int g = 0; g < group_count && 3 * g + 2 < row_count; ++g) {
        const std::size_t at = 3 * std::size_t(g);
        const TableRow &first = draft.rows[at];
        draft.combo_groups.push_back(
            {.items = {first.iid, draft.rows[at + 1].iid, draft.rows[at + 2].iid},
                .route = first[ColRoute],
                .days = first[ColDays],
                .freq = first[ColFreq],
                .solvent = " + розрахувати NaCl",
                .auto_solvent = true,
                .auto_solvent_base = first[ColKey]});
    }
    draft.std_text = fill_standard_dosing_from_table(draft);
    QString comments;
    for (int line = 0; line < comment_lines; ++line) {
        comments += QStringLiteral("%1. Контроль {d[%2]}, доза {%3_dose} мг, {примітка} "
                                   "C:\\шлях '''\n")
                        .arg(line)
                        .arg(line % cycle_length)
                        .arg(draft.rows[std::size_t(line % row_count)][ColKey]);
    }
    draft.comments_text = comments;
    draft.info_text = "Схема.";
    draft.info_items = "Настанова | docs/a.pdf\nІнструкція";
    return draft;
}

RegimenDraft with_skeleton(RegimenDraft draft)
{
    draft.proto_text = generate_protocol_skeleton(draft).value();
    return draft;
}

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
    draft.rows[5][ColDays] = "1-300/5";
    draft.rows[7][ColUnits] = "мкг/кв.м.";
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

namespace kavenor::bench {

RegimenDraft large_draft_with_skeleton()
{
    return with_skeleton(large_draft(60, 365, 10, 2000));
}

} // namespace kavenor::bench
