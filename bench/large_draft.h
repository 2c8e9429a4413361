// The large draft of the benchmarks: far beyond any real regimen, so that
// what grows with a draft shows.
#pragma once

#include "draft/regimen_draft.h"
#include "generate/protocol_skeleton.h"
#include "generate/standard_dosing.h"

namespace kavenor::bench {

// A draft far beyond any real regimen: `row_count` drugs of every kind over
// `cycle_length` days, `group_count` combined infusions of three rows each,
// and `comment_lines` lines of comments with live and literal placeholders.
inline RegimenDraft large_draft(int row_count, int cycle_length, int group_count, int comment_lines)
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
        const TableRow &first = draft.rows[std::size_t(3 * g)];
        draft.combo_groups.push_back({.items = {first.iid, draft.rows[std::size_t(3 * g + 1)].iid,
                                          draft.rows[std::size_t(3 * g + 2)].iid},
            .route = first.drug.route,
            .days = first.drug.days,
            .freq = first.drug.freq,
            .solvent = " + розрахувати NaCl",
            .auto_solvent = true,
            .auto_solvent_base = first.key});
    }
    draft.std_text = fill_standard_dosing_from_table(draft);
    QString comments;
    for (int line = 0; line < comment_lines; ++line) {
        comments += QStringLiteral("%1. Контроль {d[%2]}, доза {%3_dose} мг, {примітка} "
                                   "C:\\шлях '''\n")
                        .arg(line)
                        .arg(line % cycle_length)
                        .arg(draft.rows[std::size_t(line % row_count)].key);
    }
    draft.comments_text = comments;
    draft.info_text = "Схема.";
    draft.info_items = "Настанова | docs/a.pdf\nІнструкція";
    return draft;
}

inline RegimenDraft with_skeleton(RegimenDraft draft)
{
    draft.proto_text = generate_protocol_skeleton(draft).value();
    return draft;
}

// The large draft with its protocol box holding its skeleton.
inline RegimenDraft large_draft_with_skeleton()
{
    return with_skeleton(large_draft(60, 365, 10, 2000));
}

} // namespace kavenor::bench
