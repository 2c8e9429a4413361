// One edit of a drug row on the large draft, carried as the window carries
// it to the inputs of the three panes: the check's findings (and the
// placeholder names of the boxes), the cycle calendar's grid, and the
// preview's module ready to run. Python is not run.
#include "large_draft.h"

#include "calendar/cycle_calendar_model.h"
#include "check/placeholder_names.h"
#include "check/regimen_check.h"
#include "draft/drug_table_model.h"
#include "generate/dose_calc.h"
#include "generate/module_builder.h"
#include "preview/module_run.h"
#include "preview/patient.h"

#include <benchmark/benchmark.h>

using namespace kavenor;
using namespace kavenor::bench;

namespace {

// The window's draft as every pane took it: the texts of the form and the
// rows and groups of the table, put together afresh.
RegimenDraft put_together(const RegimenDraft &texts, const DrugTableModel &table)
{
    RegimenDraft draft;
    draft.title = texts.title;
    draft.days_num = texts.days_num;
    draft.add_day0 = texts.add_day0;
    draft.rows = table.table().rows;
    draft.combo_groups = table.table().combo_groups;
    draft.std_text = texts.std_text;
    draft.proto_text = texts.proto_text;
    draft.comments_text = texts.comments_text;
    draft.info_text = texts.info_text;
    draft.info_items = texts.info_items;
    return draft;
}

void BM_EditRowPipeline(benchmark::State &state)
{
    const RegimenDraft texts = with_skeleton(large_draft(60, 365, 10, 2000));
    DrugTableModel table;
    table.set_table(texts);
    const RegimenDraft saved = put_together(texts, table);
    CycleCalendarModel calendar;
    Patient patient = sample_patient();
    patient.start = QDate(2025, 3, 3);
    // A member of a combined infusion, as the doctor edits it in the form.
    const RowId target = texts.rows[1].iid;
    DrugRow drug = drug_of_row(texts.rows[1]);
    bool odd = false;
    std::size_t findings = 0;
    for (auto _ : state) {
        odd = !odd;
        drug.days = odd ? QStringLiteral("1-5") : QStringLiteral("1,8,15");
        table.update_row(target, drug);
        // The row and its group's marks each told the window: the
        // modified check ran twice.
        for (int told = 0; told < 2; ++told)
            benchmark::DoNotOptimize(put_together(texts, table) == saved);
        // "Перевірка" and the placeholder marks.
        {
            const RegimenDraft draft = put_together(texts, table);
            const std::vector<Finding> found = check_regimen(draft);
            const PlaceholderNames names(draft);
            findings = found.size();
            benchmark::DoNotOptimize(names.live().size());
        }
        // "Календар циклу".
        {
            const RegimenDraft draft = put_together(texts, table);
            calendar.set_start_date(patient.start);
            calendar.set_draft(draft);
            benchmark::DoNotOptimize(calendar.rowCount());
        }
        // "Перегляд": the module and the request to run it.
        {
            const RegimenDraft draft = put_together(texts, table);
            int inputs = 0;
            for (const TableRow &row : draft.rows)
                inputs += is_non_support_row(row) ? 1 : 0;
            benchmark::DoNotOptimize(inputs);
            benchmark::DoNotOptimize(protocol_refusal(draft).has_value());
            const BuiltModule module = build_module(draft);
            const RunRequest request = run_request(module.text, module.lines);
            benchmark::DoNotOptimize(request.functions.size());
        }
    }
    state.counters["findings"] = double(findings);
}
BENCHMARK(BM_EditRowPipeline)->Unit(benchmark::kMillisecond);

} // namespace
