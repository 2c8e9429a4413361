// One edit of a drug row on the large draft, carried as the window carries
// it through the document and the session's snapshot to the inputs of the
// three panes: the check's findings (and the placeholder names of the
// boxes), the cycle calendar's grid, and the preview's module ready to run.
// Python is not run.
#include "large_draft.h"

#include "calendar/cycle_calendar_model.h"
#include "draft/draft_document.h"
#include "generate/dose_calc.h"
#include "preview/patient.h"
#include "session/draft_session.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <optional>

using namespace kavenor;
using namespace kavenor::bench;

namespace {

void BM_EditRowPipeline(benchmark::State &state)
{
    // The session's timers want an event loop's thread.
    int argc = 1;
    char name[] = "kavenor-bench";
    char *argv[] = {name, nullptr};
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app.emplace(argc, argv);
    // The sample patient as the settings keep it; nothing is written.
    Settings settings;
    Patient patient = sample_patient();
    patient.start = QDate(2025, 3, 3);
    settings.set_map(
        Json::object({{"sample_patient", sample_patient_to_store(Json::object(), patient)}}));
    DraftSession session(settings);
    DraftDocument &document = *session.document();
    document.load(with_skeleton(large_draft(60, 365, 10, 2000)));
    CycleCalendarModel calendar;
    // A member of a combined infusion, as the doctor edits it in the form.
    const RowId target = document.draft().rows[1].iid;
    DrugRow drug = document.draft().rows[1].drug;
    bool odd = false;
    std::size_t findings = 0;
    for (auto _ : state) {
        odd = !odd;
        drug.days = odd ? QStringLiteral("1-5") : QStringLiteral("1,8,15");
        document.update_row(target, drug);
        benchmark::DoNotOptimize(document.is_modified());
        // The one snapshot every pane reads: the draft, the check's findings
        // ("Перевірка") and the placeholder names (the boxes' marks).
        const DraftSnapshotPtr snapshot = session.snapshot();
        findings = snapshot->findings.size();
        benchmark::DoNotOptimize(snapshot->names.get());
        // "Календар циклу".
        calendar.set_start_date(snapshot->patient.start);
        calendar.set_draft(snapshot->draft, snapshot->findings);
        benchmark::DoNotOptimize(calendar.rowCount());
        // "Перегляд": the module and the request to run it.
        int inputs = 0;
        for (const TableRow &row : snapshot->draft.rows)
            inputs += is_non_support_row(row) ? 1 : 0;
        benchmark::DoNotOptimize(inputs);
        const PreviewInput input = preview_input(*snapshot);
        benchmark::DoNotOptimize(input.request ? input.request->functions.size() : 0);
    }
    state.counters["findings"] = double(findings);
}
BENCHMARK(BM_EditRowPipeline)->Unit(benchmark::kMillisecond);

} // namespace
