// Regimen modules judged by CPython: every module compiles, runs imported and
// as the host runs it (cut into its function map) with the same result, and
// prints the doses, dates and texts expected, whatever the user typed.
#include "draft/draft_file.h"
#include "export/protocol_export.h"
#include "generate/draft_fixtures.h"
#include "generate/module_builder.h"
#include "generate/module_harness.h"
#include "generate/protocol_skeleton.h"
#include "support/test_support.h"

#include <QDate>
#include <QTest>

#include <set>
#include <string>
#include <vector>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// One module to build and what its run must show. The draft and values go into the run; the last
// three members are only read afterwards, in module(). Each expectation may stay empty, and then
// nothing is compared for it.
struct PythonCase
{
    QString name;
    RegimenDraft draft;
    Json values = Json::object(); // var_dict entries instead of the sample ones
    QStringList protocol_has; // parts of the printed protocol
    // Compared as dumped JSON, so 2.0 and "2.0" differ. Members of the run not named here are not
    // looked at.
    Json expect = Json::object(); // members of the run, exactly
    // Null leaves the input fields unchecked; an empty array would demand that there are no drug
    // fields at all.
    Json drug_fields = nullptr; // the input fields of the drugs, as texts
};

// A list of lists of texts (nlohmann would read a list of pairs as an object).
Json rows_of(std::initializer_list<std::vector<std::string>> rows)
{
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json array = Json::array();
    for (const std::vector<std::string> &row : rows)
        array.push_back(row);
    return array;
}

// Builds a text unit by unit, so that NUL stays inside it: a QString made from a plain C string
// ends at the first NUL. It also keeps a letter after a control character apart, where "\x0bd" in
// a literal would be read as one longer hex escape.
QString chars(std::initializer_list<char16_t> units)
{
    QString text;
    for (const char16_t unit : units)
        text.append(QChar(unit));
    return text;
}

// The date of cycle day n for the sample start, 03.03.2025.
QString day_date(int n)
{
    // Day 1 is the start itself, hence n - 1: day 0 gives 02.03.2025 and day 1000 gives
    // 27.11.2027.
    return QDate(2025, 3, 3).addDays(n - 1).toString(QStringLiteral("dd.MM.yyyy"));
}

// The draft with its protocol box filled by the skeleton generator.
RegimenDraft with_skeleton(RegimenDraft draft)
{
    // The skeleton is made from the draft as it stands now, so rows, combined groups and add_day0
    // must be set before this call. Comments and info texts can follow later. Any proto_text
    // already there is replaced.
    const Result<QString> skeleton = generate_protocol_skeleton(draft);
    // QVERIFY returns without a value and so cannot be used in a function that returns a draft; a
    // refused skeleton ends the whole program instead.
    if (!skeleton)
        qFatal("skeleton refused: %s", qPrintable(skeleton.error()));
    draft.proto_text = skeleton.value();
    return draft;
}

// The broadest case: dosing, comments, info and protocol together, with nearly the whole run
// compared member by member. The other cases mostly look at one rule each.
PythonCase worked_example()
{
    RegimenDraft draft = with_skeleton(worked_draft());
    draft.std_text = "- Дексаметазон: 8 мг в/в 1р/д д1\n- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3";
    // Three kinds of placeholder: day indices become dates (day 3 is 05.03.2025), a computed dose
    // becomes its number, and a name the module does not define prints with its braces.
    draft.comments_text = "Контроль аналізу крові: {d[1]}, {d[3]}.\n"
                          "Доза етопозиду {etopozyd1_dose} мг; {примітка}";
    draft.info_text = "Схема на 3 дні.";
    // One item a line, split at the bar into text and link. A line without a bar gets an empty
    // link.
    draft.info_items = "Настанова\nІнструкція | docs/ep.pdf";
    // Days 2 and 3 share this line. On day 1 etoposide comes second, after dexamethasone, so its
    // line there has another number and is written out in the expectation.
    const QString etoposide
        = " 1. Етопозид 200.0 мг + 490.0 мл 0.9% розчину натрію хлориду в/в 1р/д\n";
    PythonCase c {"worked example", draft};
    // Etoposide is 100 per m² times a body surface of 2.0, so 200.0 мг a day and 600.0 over three
    // days. In std_text only the heading ends in a real line break; the drug lines end in a
    // backslash and the letter n, two characters.
    c.expect = {
        {"title", "Етопозид + дексаметазон"},
        {"std_text",
            "стандартне дозування:\n- Дексаметазон: 8 мг в/в 1р/д д1\\n- Етопозид: 100 мг/кв.м. "
            "в/в 1р/д д1-3\\n"},
        {"protocol",
            ustr("\nІваненко Іван\nВага -  80  кг   Зріст - 180 см   Площа тіла - 2.0 кв.м.\n\n"
                 "Протокол ХТ:\n- Дексаметазон 8 мг в/в д1\n- Етопозид 100 мг/кв.м. в/в д1-3 "
                 "(200.0 мг 1р/д 03.03.2025-05.03.2025), СД – 600.0 мг\n\n"
                 "Введення препаратів:\n\n"
                 "День 1. (03.03.2025)\n 1. Дексаметазон 8 мг в/в 1р/д (перед етопозидом)\n"
                 " 2. Етопозид 200.0 мг + 490.0 мл 0.9% розчину натрію хлориду в/в 1р/д\n\n"
                 "День 2. (04.03.2025)\n"
                + etoposide + "\nДень 3. (05.03.2025)\n" + etoposide + "\n")},
        {"comments",
            "Контроль аналізу крові: 03.03.2025, 05.03.2025.\nДоза етопозиду 200.0 мг; "
            "{примітка}"},
        {"patient_name", "Іваненко Іван"},
        {"dates", {"03.03", "04.03", "05.03"}},
        {"info_text", "Схема на 3 дні."},
        {"info_items", rows_of({{"Настанова", ""}, {"Інструкція", "docs/ep.pdf"}})},
    };
    // Each row is the drug's key, the label shown to the user and the default dose as text.
    c.drug_fields = rows_of({{"deksametazon1", "Вкажіть дозування Дексаметазон (мг; в/в)", "8"},
        {"etopozyd1", "Вкажіть дозування Етопозид (мг/кв.м.; в/в)", "100"}});
    return c;
}

// The day before the start gets its own heading, here with no drugs under it, and its date leads
// the list of dates.
PythonCase worked_example_with_day0()
{
    RegimenDraft draft = worked_draft();
    // Must come before with_skeleton(), which writes the day headings.
    draft.add_day0 = true;
    PythonCase c {"worked example with day 0", with_skeleton(draft)};
    c.protocol_has = {"Введення препаратів:\n\nДень 0. (02.03.2025)\n\nДень 1. (03.03.2025)\n"};
    c.expect = {{"dates", {"02.03", "03.03", "04.03", "05.03"}}};
    return c;
}

// Two drugs of one group print as a single numbered line with the group's solvent, while a drug
// outside the group keeps a line of its own.
PythonCase combined_infusion()
{
    RegimenDraft draft = draft_with("1", {dexamethasone_row(), etoposide_row(), ondansetron_row()});
    // The group refers to rows by their iid, so it can only be added once draft_with() has built
    // them. Rows 0 and 2 are joined and row 1, etoposide, is left out, which shows that members
    // need not be neighbours.
    draft.combo_groups.push_back({.items = {draft.rows[0].iid, draft.rows[2].iid},
        .route = "в/в",
        .days = "1",
        .freq = "1р/д",
        .solvent = " + 100.0 мл 0.9% розчину натрію хлориду"});
    // The combined line takes the place of its first member, so etoposide becomes number 2.
    // Ondansetron appears there by name alone, without a dose.
    PythonCase c {"combined infusion", with_skeleton(draft)};
    c.protocol_has = {"День 1. (03.03.2025)\n"
                      " 1. Дексаметазон 8 мг + Ондансетрон + 100.0 мл 0.9% розчину натрію "
                      "хлориду в/в 1р/д\n"
                      " 2. Етопозид 200.0 мг + 490.0 мл 0.9% розчину натрію хлориду в/в 1р/д\n"};
    return c;
}

// Every dose rule; the sample patient: BSA 2.0, 80 kg, born 15.06.1960
// (64 years), creatinine 90, male.
PythonCase dose_rules()
{
    PythonCase c {"every dose rule", with_skeleton(six_drug_draft())};
    // Doses entered at run time for these four drugs; the others keep the sample values.
    c.values
        = {{"karboplatyn1", 5}, {"vinkrystyn1", 1.4}, {"tsyklofosfamid1", 10}, {"oktreotyd1", 100}};
    // Carboplatin: 5 times 108, which is a creatinine clearance of about 83 plus 25, gives 540.0.
    // Vincristine: 1.4 × 2.0 = 2.8, held at 2.0. Cyclophosphamide: 10 × 80 = 800.0, twice.
    // Filgrastim prints 400.0 and not the plain product 800. Octreotide counts each
    // administration: 100 × 3 a day × 3 days = 900.0. An empty route leaves two blanks before the
    // days, and a day without drugs still gets its heading.
    c.protocol_has = {
        "- Етопозид 100 мг/кв.м. в/в д1-3 (200.0 мг 1р/д 03.03.2025-05.03.2025), СД – 600.0 мг\n",
        "- Карбоплатин 5 AUC  д1 (540.0 мг 1р/д 03.03.2025), СД – 540.0 мг\n",
        "- Вінкристин 1.4 мг/кв.м.  д1 (2.0 мг 1р/д 03.03.2025), СД – 2.0 мг\n",
        "- Циклофосфамід 10 мг/кг  д1,8 (800.0 мг 1р/д 03.03.2025, 10.03.2025), СД – 1600.0 мг\n",
        "- Філграстим 10 мкг/кг  д6-10 (400.0 мкг 1р/д 08.03.2025-12.03.2025), СД – 2000.0 мкг\n",
        "- Октреотид 100 мкг  д1-3 (100.0 мкг 3р/д 03.03.2025-05.03.2025), СД – 900.0 мкг\n",
        "День 1. (03.03.2025)\n 1. Етопозид 200.0 мг + 490.0 мл 0.9% розчину натрію хлориду "
        "в/в 1р/д\n 2. Карбоплатин 540.0 мг + 250.0 мл 5% розчину глюкози  1р/д\n",
        "День 21. (23.03.2025)\n\n",
    };
    return c;
}

// Doses as the doctor meant them: a daily dose shared by the day's
// administrations, vincristine given flat, a number written in groups.
PythonCase doses_as_meant()
{
    RegimenDraft draft = draft_with("21",
        {{.name = "Капецитабін",
             .key = "kapetsytabin1",
             .units = "мг/м²/добу",
             .default_dose = "1000",
             .route = "per os",
             .days = "1-14",
             .freq = "2р/д",
             .round = "10"},
            {.name = "Вінкристин",
                .key = "vinkrystyn1",
                .units = "мг",
                .default_dose = "1",
                .route = "в/в",
                .days = "1",
                .freq = "1р/д"},
            {.name = "Блеоміцин",
                .key = "bleomitsyn1",
                .units = "МО",
                .default_dose = "30 000",
                .route = "в/в",
                .days = "1",
                .freq = "1р/д"}});
    PythonCase c {"doses as meant", with_skeleton(draft)};
    // Capecitabine: 1000 × 2.0 m² is 2000 a day, so 1000.0 for each of two administrations, and
    // over 14 days 28000.0 in total. Vincristine in plain мг is not multiplied by the body
    // surface. "30 000" is read as one number and printed without the blank.
    c.protocol_has = {
        "- Капецитабін 1000 мг/м²/добу per os д1-14 (1000.0 мг 2р/д "
        "03.03.2025-16.03.2025), СД – 28000.0 мг\n",
        "- Вінкристин 1 мг в/в д1 (1.0 мг 1р/д 03.03.2025), СД – 1.0 мг\n",
        "- Блеоміцин 30000 МО в/в д1 (30000.0 МО 1р/д 03.03.2025), СД – 30000.0 МО\n",
    };
    return c;
}

// A largest single dose caps what the rule computes (and only then); a
// 46-hour pump is given and counted once, from its start day. The patient
// has a body surface of 2.0 m².
PythonCase caps_and_long_infusions()
{
    // One drug for each side of the rule: docetaxel and Онковін go over their cap, oxaliplatin
    // stays under it, and 5-ФУ has no cap but a long infusion.
    RegimenDraft draft = draft_with("14",
        {{.name = "Доцетаксел",
             .key = "dotsetaksel1",
             .units = "мг/м²",
             .default_dose = "100",
             .route = "в/в",
             .days = "1",
             .freq = "1р/д",
             .max_dose = "150"},
            {.name = "Онковін",
                .key = "onkovin1",
                .units = "мг/м²",
                .default_dose = "1.4",
                .route = "в/в",
                .days = "1",
                .freq = "1р/д",
                .max_dose = "2"},
            {.name = "Оксаліплатин",
                .key = "oksaliplatyn1",
                .units = "мг/м²",
                .default_dose = "85",
                .route = "в/в",
                .days = "1",
                .freq = "1р/д",
                .max_dose = "1 000"},
            {.name = "5-ФУ",
                .key = "fluorouratsyl1",
                .units = "мг/м²",
                .default_dose = "2400",
                .route = "в/в",
                .days = "1",
                .freq = "1р/д",
                .infusion_hours = "46"}});
    PythonCase c {"caps and long infusions", with_skeleton(draft)};
    // Docetaxel would be 200 and is cut to 150.0; Онковін would be 2.8 and is cut to 2.0;
    // oxaliplatin stays at 170.0. The note with the limit is printed even where the cap did not
    // act, and shows the limit as typed, "1 000". The pump is 2400 × 2.0 = 4800.0, and its total
    // is the same because it counts as one administration.
    c.protocol_has = {
        "- Доцетаксел 100 мг/м² в/в д1 (150.0 мг 1р/д 03.03.2025), СД – 150.0 мг (не більше "
        "150 мг)\n",
        "- Онковін 1.4 мг/м² в/в д1 (2.0 мг 1р/д 03.03.2025), СД – 2.0 мг (не більше 2 мг)\n",
        "- Оксаліплатин 85 мг/м² в/в д1 (170.0 мг 1р/д 03.03.2025), СД – 170.0 мг (не більше "
        "1 000 мг)\n",
        "- 5-ФУ 2400 мг/м² в/в д1 (4800.0 мг 1р/д 03.03.2025), СД – 4800.0 мг\n",
        "5-ФУ 4800.0 мг в/в 1р/д безперервна інфузія 46 год\n",
    };
    return c;
}

// The rounding steps, units per kilogram other than mg, and names that decide
// the rule.
PythonCase more_dose_rules()
{
    // These rows carry no default dose; the doses come from c.values below, whose names must match
    // the keys given here.
    const auto row = [](const char *name, const char *key, const char *units, const char *round) {
        return RowValues {.name = name,
            .key = key,
            .units = units,
            .route = "в/в",
            .days = "1",
            .freq = "1р/д",
            .round = round};
    };
    PythonCase c {"more dose rules",
        with_skeleton(draft_with("1",
            {row("Метотрексат", "metotreksat1", "мг/кг", "0.1"),
                row("Лейковорин", "leikovoryn1", "мг/кг", "0.01"),
                row("Інтерферон", "interferon1", "Од/кг", "5"),
                row("Vincristine", "vincristine1", "мг/м²", ""),
                row("Пегфілграстим", "pehfilhrastym1", "мкг/кг", "")}))};
    c.values = {{"metotreksat1", 1.234}, {"leikovoryn1", 1.234}, {"interferon1", 1000},
        {"vincristine1", 1.4}, {"pehfilhrastym1", 100}};
    // 1.234 × 80 kg is 98.72: a step of 0.1 gives 98.7 and a step of 0.01 keeps 98.72. 80000 is
    // already a multiple of 5. The Latin spelling of vincristine is held at 2.0 as well, down from
    // 2.8. Pegfilgrastim gets the full 100 × 80 = 8000.0, so a name that merely contains
    // "філграстим" must not fall under the filgrastim rule seen in dose_rules().
    c.protocol_has = {
        "- Метотрексат 1.234 мг/кг в/в д1 (98.7 мг 1р/д 03.03.2025), СД – 98.7 мг\n",
        "- Лейковорин 1.234 мг/кг в/в д1 (98.72 мг 1р/д 03.03.2025), СД – 98.72 мг\n",
        "- Інтерферон 1000 Од/кг в/в д1 (80000.0 Од 1р/д 03.03.2025), СД – 80000.0 Од\n",
        "- Vincristine 1.4 мг/м² в/в д1 (2.0 мг 1р/д 03.03.2025), СД – 2.0 мг\n",
        "- Пегфілграстим 100 мкг/кг в/в д1 (8000.0 мкг 1р/д 03.03.2025), СД – 8000.0 мкг\n",
    };
    return c;
}

// Units per square metre however the square metre is written, flat
// micrograms, and totals rounded to two decimals. The patient of 170 cm and
// 70 kg has a body surface of 1.82 m².
PythonCase units_per_square_metre()
{
    // Here each row has its own default dose, so c.values only needs to change the patient.
    const auto row = [](const char *name, const char *key, const char *units, const char *dose,
                         const char *days) {
        return RowValues {.name = name,
            .key = key,
            .units = units,
            .default_dose = dose,
            .route = "в/в",
            .days = days,
            .freq = "1р/д"};
    };
    PythonCase c {"units per square metre",
        with_skeleton(draft_with("3",
            {row("Оксаліплатин", "oksaliplatyn1", "мг/м²", "85", "1"),
                row("Доцетаксел", "dotsetaksel1", "mg/m²", "70", "1"),
                row("Аспарагіназа", "asparahinaza1", "Од/m2", "1000", "1"),
                row("Октреотид", "oktreotyd1", "мкг", "100", "1"),
                row("Х", "kh1", "мг", "147.2", "1-3")}))};
    // The square root of 170 × 70 / 3600 is 1.818, shown as 1.82. The usual sample patient gives
    // exactly 2.0, which would hide how the body surface is rounded.
    c.values = {{"patient_height", 170}, {"patient_weight", 70}};
    // Doses use the rounded surface: 1000 × 1.82 is 1820.0, where 1.818 would give 1818. 85 × 1.82
    // = 154.7 becomes 155.0, but the flat 147.2 keeps its decimal. Three times 147.2 need not be
    // exactly 441.6 in binary floating point, so the total has to be rounded before printing. The
    // docetaxel part stops before the unit and leaves its printed form open.
    c.protocol_has = {
        "Площа тіла - 1.82 кв.м.\n",
        "- Оксаліплатин 85 мг/м² в/в д1 (155.0 мг 1р/д 03.03.2025), СД – 155.0 мг\n",
        "- Доцетаксел 70 mg/m² в/в д1 (127.0 ",
        "- Аспарагіназа 1000 Од/m2 в/в д1 (1820.0 Од 1р/д 03.03.2025), СД – 1820.0 Од\n",
        "- Октреотид 100 мкг в/в д1 (100.0 мкг 1р/д 03.03.2025), СД – 100.0 мкг\n",
        "- Х 147.2 мг в/в д1-3 (147.2 мг 1р/д 03.03.2025-05.03.2025), СД – 441.6 мг\n",
    };
    return c;
}

// Fixed and support-only rows, a group with a fixed member and a computed
// volume that create() never computes: placeholders of names create() does
// not define print as typed.
PythonCase names_create_defines()
{
    RegimenDraft draft = draft_with("1",
        {dexamethasone_row(),
            {.name = "Ондансетрон",
                .key = "ondansetron1",
                .units = "мг",
                .default_dose = "4",
                .route = "в/в",
                .days = "1",
                .freq = "1р/д",
                .solvent = " + 100.0 мл 0.9% розчину натрію хлориду",
                .support = "yes"},
            {.name = "Цисплатин",
                .key = "tsysplatyn1",
                .units = "мг/кв.м.",
                .default_dose = "75",
                .route = "в/в",
                .days = "1",
                .freq = "1р/д",
                .solvent = " + розрахувати NaCl"}});
    // A group of a fixed drug and a computed one, whose solvent volume is based on cisplatin.
    // Neither the group nor the cisplatin row gives concentrations, unlike the row in
    // hostile_row(), which does get a volume.
    draft.combo_groups.push_back({.items = {draft.rows[0].iid, draft.rows[2].iid},
        .route = "в/в",
        .days = "1",
        .freq = "1р/д",
        .solvent = " + розрахувати NaCl",
        .auto_solvent = true,
        .auto_solvent_base = "tsysplatyn1"});
    draft = with_skeleton(draft);
    // Names that look alike but differ in whether the module defines them, so a guard that goes by
    // the shape of a name alone would fail here.
    draft.comments_text = "{deksametazon1} {deksametazon1_dose} {deksametazon1_total} "
                          "{ondansetron1} {tsysplatyn1_solvent_vol} {tsysplatyn1_total}";
    PythonCase c {"only names create() defines stay live", draft};
    // Cisplatin is live at 75 × 2.0 = 150.0, while the volume next to it prints as its
    // placeholder. A name let through without a definition would raise NameError when the f-string
    // is evaluated.
    c.protocol_has = {
        "- Дексаметазон 8 мг в/в д1\n",
        "День 1. (03.03.2025)\n 1. Дексаметазон 8 мг + Цисплатин 150.0 мг + "
        "{tsysplatyn1_solvent_vol} мл NaCl в/в 1р/д\n"
        " 2. Ондансетрон 4 мг + 100.0 мл 0.9% розчину натрію хлориду в/в 1р/д\n\n",
    };
    // Of the fixed drug only the plain name is live and gives 8; its _dose and _total stay as
    // typed. The support-only drug has no live name at all. Cisplatin's total equals its single
    // dose, as it is given once.
    c.expect = {{"comments",
        "8 {deksametazon1_dose} {deksametazon1_total} {ondansetron1} {tsysplatyn1_solvent_vol} "
        "150.0"}};
    return c;
}

PythonCase day_zero()
{
    RegimenDraft draft = draft_with("2",
        {{.name = "А",
            .key = "a1",
            .units = "мг",
            .default_dose = "5",
            .route = "в/в",
            .days = "0-2"}});
    draft.add_day0 = true;
    draft = with_skeleton(draft);
    draft.comments_text = "{d[0]}–{d[2]}";
    PythonCase c {"day 0", draft};
    c.protocol_has = {"- А 5 мг в/в д0-2 (5.0 мг 02.03.2025-04.03.2025), СД – 15.0 мг\n",
        "День 0. (02.03.2025)\n 1. А 5.0 мг в/в\n\nДень 1. (03.03.2025)\n 1. А 5.0 мг в/в\n"};
    c.expect = {{"dates", {"02.03", "03.03", "04.03"}}, {"comments", "02.03.2025–04.03.2025"}};
    return c;
}

// Quotes, apostrophes, backslashes, braces, "{num}", line breaks of every
// kind, NUL, tabs and characters beyond the BMP in every text of a row.
PythonCase hostile_row()
{
    // NUL and the lone surrogate are appended as QChar: a C string would end at the first, and a
    // literal cannot hold the second.
    const QString name = QString("Д'x\"y\\z {num} {{num}} {BSA} ''' \"\"\" ") + QChar(0x2028) + " "
        + QChar(0) + "\t☃ 𝄞 " + QChar(0xD800) + "кінець";
    // A lone surrogate cannot be printed; the runner shows it as its escape.
    const auto shown = [](QString text) { return text.replace(QChar(0xD800), "\\ud800"); };
    // Read as per m²; what follows the square metre is the check's unit-unknown.
    const QString units = "мг/кв.м. {x}'\"\\";
    // A real line break within the route, which must not break the string literal the route is
    // written into.
    const QString route = "в/в\n\"'";
    const QString freq = "2р/д{num}";
    // Mixes {num} single and doubled, both kinds of triple quotes, "def " at a line start and
    // unpaired braces at the very end, next to the bracket that closes the comment.
    const QString comment = QString("{num} — '''\"\"\" \\ {{num}} def x\ndef y\r\nz")
        + QChar(0x2028) + chars({0x0b, 0x0c, 0x1c, 0x85, 0x2029}) + "}{";
    // The dose "1,5" is read with a decimal comma: 1.5 × 2.0 m² = 3.0, twice a day, so 6.0 in
    // total. At 1 мг/мл the 3.0 мг fill 3 ml, of which 0.3 ml is the drug at 10 мг/мл; the
    // remaining 2.7 ml is solvent.
    RegimenDraft draft = with_skeleton(draft_with("1",
        {{.name = name,
            .key = "hostile1",
            .units = units,
            .default_dose = "1,5",
            .route = route,
            .days = "1",
            .freq = freq,
            .solvent = " + розрахувати NaCl \"'{}\"",
            .comment = comment,
            .c_init = "10 мг/мл",
            .c_final = "1 мг/мл"}}));
    // In the day list {num} stands for the number of the line, here 1, and {{num}} comes out as
    // {1}. The summary line and the label of the input field keep it as typed, so this is applied
    // to the day line only.
    const auto numbered = [](QString text) { return text.replace("{num}", "1"); };
    PythonCase c {"hostile texts in a row", draft};
    c.protocol_has = {
        "\n- " + shown(name) + " 1.5 " + units + " " + route
            + " д1 (3.0 мг 2р/д{num} 03.03.2025), СД – 6.0 мг\n",
        "День 1. (03.03.2025)\n 1. " + shown(numbered(name)) + " 3.0 мг + 2.7 мл NaCl \"'{}\" "
            + numbered(route) + " " + numbered(freq) + " (" + numbered(comment) + ")\n\n",
    };
    // The label repeats name, units and route unchanged, and the default dose has a point in place
    // of the comma.
    c.drug_fields = rows_of({{"hostile1",
        ustr("Вкажіть дозування " + shown(name) + " (" + units + "; " + route + ")"), "1.5"}});
    return c;
}

// Free text that goes into the comments, with each kind of brace, index and line break that must
// either become a value or print as typed.
PythonCase hostile_comments()
{
    RegimenDraft draft;
    // Seven days make {d[7]} the last live index, so {d[8]} must stay text.
    draft.days_num = "7";
    draft.comments_text = QString("А {BSA} {x} {{y}} {{z} {w}} {{{BSA}}} {d[8]} {d[007]} "
                                  "{d[\u0663]} {d[ 1 ]} }{\ndef f():\r\n    return '''\\ \"\"\" ")
        + QChar(0x2028) + " " + QChar(0) + " кінець\rr\tx" + QChar(0xD800) + "y''";
    PythonCase c {"hostile comments", draft};
    // Only {BSA} and {d[007]}, which is day 7, become values. Doubled and unpaired braces print as
    // single ones, and {{{BSA}}} loses one pair without being filled in. Non-ASCII digits and
    // blanks inside the index keep a placeholder dead. CRLF turns into LF, while a lone carriage
    // return stays. The "def " line prints unchanged, and so do the two apostrophes at the very
    // end.
    c.expect = {{"comments",
        ustr(QString("А 2.0 {x} {y} {z} {w} {{BSA}} {d[8]} 09.03.2025 {d[\u0663]} {d[ 1 ]} }{\n"
                     "def f():\n    return '''\\ \"\"\" ")
            + QChar(0x2028) + " " + QChar(0) + " кінець\rr\tx\\ud800y''")}};
    return c;
}

// Protocol source typed by hand instead of generated: blank lines around it, mixed line ends
// between the items and other separators inside a string.
PythonCase hostile_protocol()
{
    RegimenDraft draft;
    draft.days_num = "2";
    // The lone \r after the first item is outside a string and has to end the line there. The
    // separators inside the last plain string are built with chars(), since they include NUL.
    draft.proto_text
        = QString("\n\n   protocol_source = [\r\n"
                  "        [str(f\"{patient_name} {d[0]} {d[1]} {d[2]} {d[3]} {d[01]} {x}\\n\"),\r"
                  "         str(\"\"\"a\ndef b\n\"\"\"),\n"
                  "         str(\"c")
        + chars(
            {0x2028, u'd', 0x0b, u'e', 0x0c, u'f', 0x1c, u'g', 0x85, u'h', 0x2029, u'i', 0, u'j'})
        + "\"),\n         str(f'{BSA}')]]\n\n  ";
    PythonCase c {"hostile protocol", draft};
    // With two days, indices 0 to 2 are live and {d[3]} is not; {d[01]} is day 1. The line "def b"
    // gains a leading blank: a line starting with "def " would be taken for a new function when
    // the host cuts the module. In the comments the same text can be escaped and prints unchanged,
    // but here it is source code.
    c.expect = {{"protocol",
        ustr("Іваненко Іван 02.03.2025 03.03.2025 04.03.2025 {d[3]} 03.03.2025 {x}\na\n def b\nc"
            + chars({0x2028, u'd', 0x0b, u'e', 0x0c, u'f', 0x1c, u'g', 0x85, u'h', 0x2029, u'i', 0,
                u'j'})
            + "2.0")}};
    return c;
}

// A lone carriage return in the protocol text: inside a string literal it
// prints as itself (a blank in a raw literal), outside it ends the line, and
// after a backslash it continues the line as Python reads it.
PythonCase lone_carriage_returns()
{
    RegimenDraft draft;
    draft.days_num = "1";
    // One string of each kind with a carriage return in it: plain, f, raw, triple-quoted and raw
    // f. The quotes in the trailing note must not be taken for the start of a string, and the \r
    // after the note must end it, or the next line would be lost in it.
    draft.proto_text = "protocol_source = [\r"
                       "    [str('a\rb'), str(\"c\rd\"), str(f'e\r{BSA}'), str(r'g\rh'),\r"
                       "     str('''i\rj'''), str(\"\"\"k\rl\"\"\"), str(Rf\"m\r{BSA}\"),"
                       " str('n\ro'),  # a note ' \" '''\r"
                       "     str('p\\\rq'), str(r'x\\\ry'), str('z')]]";
    PythonCase c {"lone carriage returns in the protocol", draft};
    c.expect = {{"protocol", "a\rbc\rde\r2.0g hi\rjk\rlm 2.0n\ropqx\\\nyz"}};
    return c;
}

// A U+FEFF that begins a text of the draft file is text, kept to the
// printed protocol; the one that begins the file itself is no text.
PythonCase byte_order_marks()
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const Result<RegimenDraft, DraftRefusal> draft
        = read_draft_json(bom + "{\"kavenor_draft\": 1, \"title\": \"" + bom
            + "Схема\", \"comments_text\": "
              "\"\\ufeffКоментар\", \"info_text\": \""
            + bom + bom + "і\", \"info_items\": \"" + bom + "a|b\"}");
    if (!draft)
        qFatal("draft with byte-order marks refused");
    const std::string mark = bom.toStdString();
    PythonCase c {"byte-order marks in texts", *draft};
    // Each text keeps its marks, both of them in info_text. Dropping the mark anywhere but at the
    // start of the file, or trimming it from a title, would fail here.
    c.expect = {{"title", mark + "Схема"}, {"comments", mark + "Коментар"},
        {"info_text", mark + mark + "і"}, {"info_items", rows_of({{mark + "a", "b"}})}};
    return c;
}

// Numbers too large or too small for their types: the module must still compile and run, with the
// values left out or brought down to something printable.
PythonCase huge_numbers()
{
    // 5000 and 400 nines are beyond the largest double, about 1.8e308, and 20 nines are beyond 64
    // bits. The dose of Б is 1e-401, below the smallest positive double, and so becomes 0.0.
    RegimenDraft draft = draft_with("99999999999",
        {{.name = "А",
             .key = "a1",
             .units = "мг",
             .default_dose = QString(5000, u'9'),
             .route = "в/в",
             .days = "1",
             .freq = QString(20, u'9') + "р/д",
             .solvent = " + розрахувати NaCl",
             .c_init = QString(400, u'9') + " мг/мл",
             .c_final = "1 мг/мл"},
            {.name = "Б",
                .key = "b1",
                .units = "мг",
                .default_dose = "0," + QString(400, u'0') + "1",
                .route = "в/в",
                .days = "1-400",
                .freq = "1р/д",
                .support = "fix"}});
    // Despite the huge cycle length day indices end at 1000: {d[1001]} prints as typed, and
    // {d[0999]} is day 999.
    draft.proto_text = "protocol_source = [[str(f\"{d[1000]} {d[1001]} {d[0999]}\")]]";
    draft.comments_text = "{a1_total} {a1_solvent_vol} {b1} {b1_dose}";
    PythonCase c {"huge numbers", draft};
    c.expect = {{"protocol", ustr(day_date(1000) + " {d[1001]} " + day_date(999))},
        {"comments", "10.0 {a1_solvent_vol} 0.0 {b1_dose}"}};
    // The first row has two members and not three: a default dose that cannot be held as a number
    // is left out, not shown as infinity.
    c.drug_fields = rows_of(
        {{"a1", "Вкажіть дозування А (мг; в/в)"}, {"b1", "Вкажіть дозування Б (мг; в/в)", "0.0"}});
    return c;
}

// Nothing filled in at all. The title is then "test", the heading of the standard dosing is left
// out with its text, and info_items is an empty array.
PythonCase empty_draft()
{
    PythonCase c {"empty draft", RegimenDraft()};
    c.expect = {{"title", "test"}, {"std_text", ""}, {"protocol", "\n"}, {"comments", ""},
        {"info_text", ""}, {"info_items", Json::array()}};
    return c;
}

// Texts in which placeholders are never live: {BSA} and {x} must print as typed, next to quotes,
// backslashes and unusual separators.
PythonCase hostile_title_and_info()
{
    RegimenDraft draft;
    draft.title = QString("  it's \"x\" \\") + QChar(0x2028) + "{BSA}" + QChar(0xD800) + "\n ";
    draft.std_text
        = QString("a'b\"c\\d\n\n  it's {x} \r\n") + QChar(0x85) + "last" + QChar(0) + "\n";
    draft.info_text = QString("Рядок 1\nРядок 2\t'\"\\") + QChar(0x2029);
    draft.info_items = "Настанова\na|b|c\n Інструкція | docs/ep.pdf \n";
    PythonCase c {"hostile title, dosing and info", draft};
    // The title loses the blanks and the line break around it. In the dosing text lines are
    // trimmed, empty ones are dropped and the U+0085 before "last" goes too, but NUL stays.
    // info_text is kept whole, with its final U+2029. An item is split at its first bar only, so
    // "a|b|c" gives "a" and "b|c".
    c.expect = {
        {"title", ustr(QString("it's \"x\" \\") + QChar(0x2028) + "{BSA}\\ud800")},
        {"std_text",
            ustr(QString("стандартне дозування:\na'b\"c\\d\\nit's {x}\\nlast") + QChar(0) + "\\n")},
        {"info_text", ustr(QString("Рядок 1\nРядок 2\t'\"\\") + QChar(0x2029))},
        {"info_items", rows_of({{"Настанова", ""}, {"a", "b|c"}, {"Інструкція", "docs/ep.pdf"}})},
    };
    return c;
}

// A new case must be listed here to be run; its place in the list becomes its index in the test.
std::vector<PythonCase> python_cases()
{
    return {worked_example(), worked_example_with_day0(), combined_infusion(), dose_rules(),
        doses_as_meant(), caps_and_long_infusions(), more_dose_rules(), units_per_square_metre(),
        names_create_defines(), day_zero(), hostile_row(), hostile_comments(), hostile_protocol(),
        lone_carriage_returns(), byte_order_marks(), huge_numbers(), empty_draft(),
        hostile_title_and_info()};
}

// The input fields after the patient fields and before the AUC and date ones.
Json drug_fields_of(const Json &run)
{
    // Fields are told apart by their name, the first element. A new field of the host has to be
    // added here, or it would count as a drug and fail the cases that set drug_fields. The order
    // of the fields is kept, so it is compared too.
    static const std::set<std::string> host_fields = {"patient_name", "patient_weight",
        "patient_height", "patient_dob", "patient_creat", "patient_gender", "date"};
    Json fields = Json::array();
    for (const Json &field : run["input_fields"]) {
        if (!host_fields.count(field[0].get<std::string>()))
            fields.push_back(field);
    }
    return fields;
}

} // namespace

// Builds and runs the modules of the cases once, in a single call, and then judges each outcome as
// its own data row, so one failing case does not hide the others.
class TestModulePython : public QObject
{
    Q_OBJECT

    std::vector<PythonCase> cases_;
    // Parallel to cases_: outcome i belongs to case i, and module() relies on that.
    std::vector<ModuleOutcome> outcomes_;

private slots:
    // Qt Test calls this first and skips the test functions if it fails, so module() never meets
    // an empty outcomes_.
    void initTestCase()
    {
        cases_ = python_cases();
        std::vector<ModuleCase> modules;
        for (const PythonCase &c : cases_)
            modules.push_back({c.name, build_module_text(c.draft), c.values});
        QString error;
        // An empty optional means the run as a whole failed, and the text in error says why; it
        // must be checked before it is dereferenced. Trouble in a single module is reported in the
        // problem of its outcome.
        std::optional<std::vector<ModuleOutcome>> outcomes = run_modules(modules, &error);
        QVERIFY2(outcomes, qPrintable(error));
        outcomes_ = std::move(*outcomes);
    }

    void module_data()
    {
        // The row carries just the index; a PythonCase in a column would have to be known to Qt's
        // meta-type system. The case name is the row's tag and should be unique.
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < cases_.size(); ++i)
            QTest::newRow(qPrintable(cases_[i].name)) << int(i);
    }

    void module()
    {
        QFETCH(int, index);
        const PythonCase &c = cases_[std::size_t(index)];
        const ModuleOutcome &outcome = outcomes_[std::size_t(index)];
        // Checked first, because after a failed module the members of the run read below may be
        // absent.
        QVERIFY2(outcome.problem.isEmpty(), qPrintable(outcome.problem));
        const QString protocol = outcome.text("protocol");
        // NUL is replaced in the message, since qPrintable() yields a C string and the output
        // would stop at the first one.
        for (const QString &part : c.protocol_has)
            QVERIFY2(protocol.contains(part),
                qPrintable(QString("missing: " + part + "\nin:\n" + protocol)
                               .replace(QChar(0), QStringLiteral("\\0"))));
        // The check for the member has to come before the lookup: operator[] on a const nlohmann
        // object must not be given a missing key.
        for (const auto &[member, value] : c.expect.items()) {
            QVERIFY2(outcome.run.contains(member), member.c_str());
            QCOMPARE(qstr(outcome.run[member].dump()), qstr(value.dump()));
        }
        if (!c.drug_fields.is_null())
            QCOMPARE(qstr(drug_fields_of(outcome.run).dump()), qstr(c.drug_fields.dump()));
        // Holds for each case, whatever its texts, so it is checked here and not listed in expect.
        QCOMPARE(outcome.run["last_item_is_comments"].get<bool>(), true);
    }

    // The harness would not notice a guard that refuses nothing.
    void export_guard_still_refuses_a_foreign_cut()
    {
        // The comments hold a line that looks like a function header. The module must pass even
        // so, because that line is escaped, while one real function appended to the same module
        // must make the check fail.
        RegimenDraft draft = worked_draft();
        draft.comments_text = "a\ndef b():";
        const QString module = build_module_text(draft);
        QVERIFY(check_module_functions(module));
        QVERIFY(!check_module_functions(module + "def extra():\n    pass\n"));
    }
};

// Needs no display, as only a core application is created. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestModulePython)
#include "test_module_python.moc"
