// Drafts shared by the generator tests: the worked regimen (Дексаметазон
// and Етопозид over three days) and a short way to write table rows.
#pragma once

#include "draft/regimen_draft.h"

#include <QMetaType>

namespace kavenor::test {

// Table row values in column order; columns left out are empty.
struct RowValues
{
    QString name, key, units, default_dose, route, days, freq, solvent, comment, support, round,
        c_init, c_final, max_dose, infusion_hours;
};

inline const TableRow &add_row(RegimenDraft &draft, const RowValues &v)
{
    return draft.append_row(
        {v.name, v.key, v.units, v.default_dose, v.route, v.days, v.freq, v.solvent, v.comment,
            v.support, v.round, v.c_init, v.c_final, v.max_dose, v.infusion_hours});
}

inline RowValues dexamethasone_row()
{
    return {.name = "Дексаметазон",
        .key = "deksametazon1",
        .units = "мг",
        .default_dose = "8",
        .route = "в/в",
        .days = "1",
        .freq = "1р/д",
        .comment = "перед етопозидом",
        .support = "fix"};
}

inline RowValues etoposide_row()
{
    return {.name = "Етопозид",
        .key = "etopozyd1",
        .units = "мг/кв.м.",
        .default_dose = "100",
        .route = "в/в",
        .days = "1-3",
        .freq = "1р/д",
        .solvent = " + розрахувати 0.9% розчину натрію хлориду",
        .round = "10",
        .c_init = "20 мг/мл",
        .c_final = "0.4 мг/мл"};
}

inline RowValues ondansetron_row()
{
    return {.name = "Ондансетрон",
        .key = "ondansetron1",
        .units = "мг",
        .route = "в/в",
        .days = "1",
        .freq = "1р/д",
        .solvent = " + 100.0 мл 0.9% розчину натрію хлориду",
        .support = "yes"};
}

// Cycle length 3, no day 0, no groups, the two rows; texts empty.
inline RegimenDraft worked_draft()
{
    RegimenDraft draft;
    draft.title = "Етопозид + дексаметазон";
    draft.days_num = "3";
    add_row(draft, dexamethasone_row());
    add_row(draft, etoposide_row());
    return draft;
}

// A draft with only a cycle length and the given rows.
inline RegimenDraft draft_with(const QString &days_num, const std::vector<RowValues> &rows)
{
    RegimenDraft draft;
    draft.days_num = days_num;
    for (const RowValues &row : rows)
        add_row(draft, row);
    return draft;
}

// The six rows of the worked example of the dose rules (cycle length 21).
inline RegimenDraft six_drug_draft()
{
    return draft_with("21",
        {etoposide_row(),
            {.name = "Карбоплатин",
                .key = "karboplatyn1",
                .units = "AUC",
                .days = "1",
                .freq = "1р/д",
                .solvent = " + 250.0 мл 5% розчину глюкози"},
            {.name = "Вінкристин",
                .key = "vinkrystyn1",
                .units = "мг/кв.м.",
                .days = "1",
                .freq = "1р/д"},
            {.name = "Циклофосфамід",
                .key = "tsyklofosfamid1",
                .units = "мг/кг",
                .days = "1,8",
                .freq = "1р/д",
                .round = "100"},
            {.name = "Філграстим",
                .key = "filhrastym1",
                .units = "мкг/кг",
                .days = "6-10",
                .freq = "1р/д"},
            {.name = "Октреотид",
                .key = "oktreotyd1",
                .units = "мкг",
                .days = "1-3",
                .freq = "3р/д"}});
}

// mFOLFOX6 over 14 days: oxaliplatin, calcium folinate and fluorouracil on
// day 1 (fluorouracil's infusion on days 1-2), ondansetron as support.
inline RegimenDraft mfolfox_draft()
{
    RegimenDraft draft = draft_with("14",
        {{.name = "Оксаліплатин",
             .key = "oksaliplatyn1",
             .units = "мг/кв.м.",
             .default_dose = "85",
             .route = "в/в",
             .days = "1",
             .freq = "1р/д",
             .solvent = " + 250.0 мл 5% розчину глюкози"},
            {.name = "Кальцію фолінат",
                .key = "kaltsiiu_folinat1",
                .units = "мг/кв.м.",
                .default_dose = "400",
                .route = "в/в",
                .days = "1",
                .freq = "1р/д"},
            {.name = "Фторурацил",
                .key = "ftoruratsyl1",
                .units = "мг/кв.м.",
                .default_dose = "2400",
                .route = "в/в",
                .days = "1-2",
                .freq = "1р/д",
                .comment = "46 год"},
            {.name = "Ондансетрон",
                .key = "ondansetron1",
                .units = "мг",
                .default_dose = "8",
                .route = "в/в",
                .days = "1",
                .support = "yes"}});
    draft.title = "mFOLFOX6";
    return draft;
}

} // namespace kavenor::test

Q_DECLARE_METATYPE(kavenor::RegimenDraft)
Q_DECLARE_METATYPE(kavenor::test::RowValues)
