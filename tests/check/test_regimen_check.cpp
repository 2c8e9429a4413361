// The regimen check: one small draft per finding, the units no dose rule
// reads, the day tokens the day reader skips, the placeholders as a text
// editor marks them, and the worked examples, which give no error.
#include "check/placeholder_names.h"
#include "check/regimen_check.h"
#include "generate/draft_fixtures.h"
#include "generate/module_builder.h"
#include "generate/module_harness.h"
#include "generate/protocol_skeleton.h"

#include <QTest>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// Fills proto_text from the draft's own table. proto_generated stays as it was, so the result
// stands for a draft that remembers no skeleton; stale_mfolfox sets that field itself.
RegimenDraft with_skeleton(RegimenDraft draft)
{
    const Result<QString> skeleton = generate_protocol_skeleton(draft);
    // A refused skeleton means the fixture is broken, so the whole run aborts here instead of
    // letting a later comparison fail with a misleading message.
    if (!skeleton)
        qFatal("skeleton refused: %s", qPrintable(skeleton.error()));
    draft.proto_text = skeleton.value();
    return draft;
}

// The worked regimen with its skeleton: nothing to report.
RegimenDraft clean_draft()
{
    // The skeleton is made first and the other boxes are filled after it. The comments name only
    // days 1 and 3 of the 3-day cycle and a dose the table defines, so no placeholder in them is
    // reported.
    RegimenDraft draft = with_skeleton(worked_draft());
    draft.std_text = "- Дексаметазон: 8 мг в/в 1р/д д1\n- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3";
    draft.comments_text = "Контроль аналізу крові: {d[1]}, {d[3]}.\n"
                          "Доза етопозиду {etopozyd1_dose} мг";
    draft.info_text = "Схема на 3 дні.";
    draft.info_items = "Настанова\nІнструкція | docs/ep.pdf";
    return draft;
}

// The clean draft with the etoposide row (row 2) changed; the skeleton is
// made again from the changed table.
template <typename F> RegimenDraft with_etoposide(F change)
{
    // The change goes in before the skeleton is generated, so table and protocol agree and a
    // finding comes from the changed field, not from a stale protocol. A change of key still
    // leaves {etopozyd1_dose} in the comments, which is why the tests look a finding up by its
    // code and don't expect it to be the only one.
    RegimenDraft draft = worked_draft();
    change(draft.rows[1]);
    draft = with_skeleton(draft);
    draft.comments_text = clean_draft().comments_text;
    return draft;
}

// Text for a failed assertion: each finding on its own line, followed by its suggestion, so the
// log shows what was reported in place of the expected code.
QString listing(const std::vector<Finding> &findings)
{
    QStringList lines;
    for (const Finding &finding : findings)
        lines.append(finding_line(finding) + " | " + finding.suggestion);
    return lines.join(u'\n');
}

// Returns the first finding with the code, or null when there is none. The pointer leads into the
// caller's vector, so that vector has to be a named variable that outlives it; a temporary result
// of check_regimen would leave it dangling.
const Finding *find(const std::vector<Finding> &findings, const QString &code)
{
    for (const Finding &finding : findings) {
        if (finding.code == code)
            return &finding;
    }
    return nullptr;
}

// mFOLFOX6 with its skeleton; then the table changes as `change` says.
template <typename F> RegimenDraft stale_mfolfox(F change)
{
    // The skeleton is stored both as the box text and as the remembered generated text before
    // `change` runs. Only the table moves on, which is the state the staleness findings describe.
    RegimenDraft draft = with_skeleton(mfolfox_draft());
    draft.proto_generated = draft.proto_text;
    change(draft);
    return draft;
}

// Keeps the order of the findings and their repeats, so the result can be filtered by a part of
// the code or compared as a whole.
QStringList codes_of(const std::vector<Finding> &findings)
{
    QStringList codes;
    for (const Finding &finding : findings)
        codes.append(finding.code);
    return codes;
}

} // namespace

// Qt Test calls a slot once for each row its `_data` partner adds, or once if there is no partner.
// Renaming a slot without its `_data` function cuts it off from its rows.
class TestRegimenCheck : public QObject
{
    Q_OBJECT

private slots:
    // A protocol laid out by days that the table has moved away from: each
    // finding, its message and the text it points at in the box.
    void protocol_staleness_data()
    {
        // QFETCH finds a column by name and type, so these names must match the variables in
        // protocol_staleness, and each row must stream its values in this order.
        QTest::addColumn<RegimenDraft>("draft");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("severity");
        QTest::addColumn<QString>("message_has");
        QTest::addColumn<QString>("points_at");

        // One changed field gives two findings, an error for the day blocks and a warning for the
        // summary line, so the same draft serves two rows that ask for different codes.
        const RegimenDraft days_1_8
            = stale_mfolfox([](RegimenDraft &d) { d.rows[0].drug.days = "1,8"; });
        QTest::newRow("days 1 -> 1,8")
            << days_1_8 << "protocol-days-differ"
            << "error"
            << "Оксаліплатин: у протоколі дні 1, а в таблиці 1, 8 — бракує дня 8."
            << " 1. Оксаліплатин {oksaliplatyn1_dose}";
        QTest::newRow("days 1 -> 1,8: the summary")
            << days_1_8 << "protocol-summary-differs"
            << "warning"
            << "Оксаліплатин: рядок у блоці «Протокол ХТ:» розходиться з таблицею — дні (у таблиці "
               "«д1,8»)."
            << "- Оксаліплатин {oksaliplatyn1}";
        QTest::newRow("days 1-2 -> 1")
            << stale_mfolfox([](RegimenDraft &d) { d.rows[2].drug.days = "1"; })
            << "protocol-days-differ"
            << "error"
            << "Фторурацил: у протоколі дні 1, 2, а в таблиці 1 — зайвий день 2."
            << " 3. Фторурацил {ftoruratsyl1_dose}";
        // The row is removed by its iid, while the protocol keeps its placeholders. The finding
        // points at one of them, as no table row is left to point at.
        QTest::newRow("drug removed")
            << stale_mfolfox([](RegimenDraft &d) { d.remove_row(d.rows[1].iid); })
            << "protocol-drug-removed"
            << "error"
            << "{kaltsiiu_folinat1}: препарату з ключем «kaltsiiu_folinat1» у таблиці вже немає"
            << "{kaltsiiu_folinat1}";
        // The added drug has no line in the protocol to point at, so the expected range is the
        // heading of day 1, where its line would belong.
        QTest::newRow("drug added")
            << stale_mfolfox([](RegimenDraft &d) { add_row(d, dexamethasone_row()); })
            << "protocol-days-differ"
            << "error"
            << "Дексаметазон: у протоколі жодного дня, а в таблиці 1 — бракує дня 1."
            << "str(f\"День 1. ({d[1]})\\n\")";
        QTest::newRow("unit changed")
            << stale_mfolfox([](RegimenDraft &d) { d.rows[0].drug.units = "мкг/кв.м."; })
            << "protocol-summary-differs"
            << "warning"
            << "Оксаліплатин: рядок у блоці «Протокол ХТ:» розходиться з таблицею — одиниці (у "
               "таблиці «мкг/кв.м.»), частота (у таблиці «1р/д»)."
            << "- Оксаліплатин {oksaliplatyn1}";
        QTest::newRow("frequency changed")
            << stale_mfolfox([](RegimenDraft &d) { d.rows[1].drug.freq = "2р/д"; })
            << "protocol-summary-differs"
            << "warning"
            << "— частота (у таблиці «2р/д»)."
            << "- Кальцію фолінат {kaltsiiu_folinat1}";
        QTest::newRow("route changed")
            << stale_mfolfox([](RegimenDraft &d) { d.rows[1].drug.route = "в/м"; })
            << "protocol-summary-differs"
            << "warning"
            << "— шлях введення (у таблиці «в/м»)."
            << "- Кальцію фолінат {kaltsiiu_folinat1}";
        // The skeleton is made while the group is on day 1, then only the group's days become 1,8.
        // The oxaliplatin row itself is not touched, so the expected days 1, 8 can come only from
        // the group, which overrides the days of its rows.
        RegimenDraft grouped = mfolfox_draft();
        grouped.combo_groups.push_back({.items = {grouped.rows[0].iid, grouped.rows[1].iid},
            .route = "в/в",
            .days = "1",
            .freq = "1р/д",
            .solvent = " + 250.0 мл 5% розчину глюкози"});
        grouped = with_skeleton(grouped);
        grouped.combo_groups.back().days = "1,8";
        QTest::newRow("a grouped row follows its group's days")
            << grouped << "protocol-days-differ"
            << "error"
            << "Оксаліплатин: у протоколі дні 1, а в таблиці 1, 8 — бракує дня 8."
            << " 1. Оксаліплатин {oksaliplatyn1_dose} мг + Кальцію фолінат";
        // The entry pairs a day heading with a line under it. The skeleton must already hold that
        // line, because the slot cuts the reported range out of proto_text and looks for the line
        // there. The message quotes it without the leading blank and the line break.
        RegimenDraft review = with_skeleton(mfolfox_draft());
        review.proto_review.push_back({"День 1. ({d[1]})\n", " 4. Ондансетрон 8 мг в/в\n"});
        QTest::newRow("a line kept for review")
            << review << "protocol-merge-review"
            << "warning"
            << "Рядок «4. Ондансетрон 8 мг в/в» залишено таким, як його написано"
            << "str(f\" 4. Ондансетрон 8 мг в/в\\n\")";
        // No row has the key oksaliplatyn2, and this draft remembers no generated text, so the
        // name counts as a typing slip.
        RegimenDraft typo = with_skeleton(mfolfox_draft());
        typo.proto_text.replace("{oksaliplatyn1_dose} мг + 250", "{oksaliplatyn2_dose} мг + 250");
        QTest::newRow("a slip stays an unknown name")
            << typo << "placeholder-literal"
            << "error"
            << "{oksaliplatyn2_dose}: такої назви модуль не знає"
            << "{oksaliplatyn2_dose}";
        // The same text is now also the remembered skeleton, so the same name counts as a drug the
        // table once had. The row above holds its own copy of the draft and is not affected by
        // this assignment.
        typo.proto_generated = typo.proto_text;
        QTest::newRow("a remembered name is a removed drug")
            << typo << "protocol-drug-removed"
            << "error"
            << "препарату з ключем «oksaliplatyn2» у таблиці вже немає"
            << "{oksaliplatyn2_dose}";
    }

    void protocol_staleness()
    {
        QFETCH(RegimenDraft, draft);
        QFETCH(QString, code);
        QFETCH(QString, severity);
        QFETCH(QString, message_has);
        QFETCH(QString, points_at);
        const std::vector<Finding> found = check_regimen(draft);
        const Finding *finding = find(found, code);
        // QVERIFY2 returns from the slot when it fails, so the lines below never use a null
        // pointer. The same guard stands in findings().
        QVERIFY2(finding, qPrintable(listing(found)));
        QCOMPARE(severity_id(finding->severity), severity);
        QVERIFY2(finding->message.contains(message_has), qPrintable(finding->message));
        // The codes that tell of a table that moved on share one suggestion, to update from the
        // table. The two codes left out here are about a single line or name, so their suggestions
        // are not compared.
        if (code != u"protocol-merge-review" && code != u"placeholder-literal")
            QCOMPARE(finding->suggestion, QStringLiteral("Натисніть «Оновити за таблицею»."));
        QCOMPARE(finding->place.box, std::optional<Box>(Box::Protocol));
        // Offset and length count positions in the raw box text, as a text editor needs them to
        // select the range. Cutting the range out and searching it checks both numbers without
        // writing them into the table of rows.
        const QString at = draft.proto_text.mid(finding->place.offset, finding->place.length);
        QVERIFY2(at.contains(points_at), qPrintable(at));
        const QString before = draft.proto_text.left(finding->place.offset);
        QCOMPARE(finding->place.line, int(before.count(u'\n')) + 1);
    }

    // What the table still gives is not reported: a fresh skeleton (also of
    // a draft from an older build, which remembers none), the doctor's own
    // words around a summary line, a box not laid out by days.
    void protocol_staleness_quiet_data()
    {
        QTest::addColumn<RegimenDraft>("draft");

        QTest::newRow("fresh skeleton") << stale_mfolfox([](RegimenDraft &) {});
        // Unlike the row above, this draft has an empty memory of generated text, so silence here
        // shows that the comparison does not depend on that memory when protocol and table agree.
        RegimenDraft older = with_skeleton(mfolfox_draft());
        QTest::newRow("older draft") << older;
        RegimenDraft words = older;
        // The box holds Python source, in which a line break inside a string is a backslash and an
        // n. The double backslash in these literals produces those two characters; a single one
        // would search for a real line break and replace nothing.
        words.proto_text.replace(
            "{oksaliplatyn1_total} мг\\n", "{oksaliplatyn1_total} мг (макс. 200 мг)\\n");
        words.proto_text.replace(" 3. Фторурацил {ftoruratsyl1_dose} мг",
            " 3. Фторурацил {ftoruratsyl1_dose} мг (помпа)");
        QTest::newRow("the doctor's words") << words;
        // Oxaliplatin moves to days 1,8, which would be a stale day in a protocol laid out by
        // days. This one has a single string with no day headings, so there are no days to compare
        // and the change must pass without a finding.
        RegimenDraft plain = mfolfox_draft();
        plain.proto_text
            = "protocol_source = [[str(f\"{oksaliplatyn1_dose} {kaltsiiu_folinat1_dose} "
              "{ftoruratsyl1_dose}\")]]";
        plain.rows[0].drug.days = "1,8";
        QTest::newRow("no day blocks") << plain;
    }

    void protocol_staleness_quiet()
    {
        QFETCH(RegimenDraft, draft);
        const std::vector<Finding> found = check_regimen(draft);
        // Only codes that begin with protocol- are excluded. drug-not-in-protocol begins
        // otherwise, so this line does not cover it.
        for (const Finding &finding : found)
            QVERIFY2(!finding.code.startsWith(u"protocol-"), qPrintable(listing(found)));
        QCOMPARE(codes_of(found).filter(QStringLiteral("placeholder-")), QStringList());
    }

    void clean_draft_has_no_finding()
    {
        // The baseline for the other slots: since the clean draft reports nothing, not even a
        // warning, a finding in a draft derived from it comes from what that slot changed.
        const std::vector<Finding> findings = check_regimen(clean_draft());
        QVERIFY2(findings.empty(), qPrintable(listing(findings)));
    }

    // A protocol box that cannot be read is said once, where it fails; the
    // drugs are not each reported as missing from a protocol that was not
    // read.
    void unreadable_protocol_is_said_once_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("code");
        // The replacement opens a list bracket inside str( and never closes it, so the text cannot
        // be parsed as Python.
        QTest::newRow("a bracket typed wrong") << "[str([f\""
                                               << "protocol-syntax";
        // The appended statement is valid Python, so this is no syntax error. It is reported
        // because something other than the protocol_source list stands in the box.
        QTest::newRow("code after the list") << "\n_k = __import__('os').system('true')"
                                             << "protocol-code";
    }

    void unreadable_protocol_is_said_once()
    {
        QFETCH(QString, change);
        QFETCH(QString, code);
        RegimenDraft draft = clean_draft();
        // The first character picks how the change is applied: a text that begins with a bracket
        // replaces the opening of the strings, another is added at the end of the box. A new row
        // has to follow this convention.
        if (change.startsWith(u'['))
            draft.proto_text.replace(QStringLiteral("[str(f\""), change);
        else
            draft.proto_text += change;
        const std::vector<Finding> found = check_regimen(draft);
        QVERIFY2(find(found, code), qPrintable(listing(found)));
        QCOMPARE(codes_of(found).filter(QStringLiteral("drug-not-in-protocol")), QStringList());
    }

    void worked_examples_give_no_error_data()
    {
        QTest::addColumn<RegimenDraft>("draft");
        RegimenDraft day0 = worked_draft();
        day0.add_day0 = true;
        QTest::newRow("worked example with day 0") << with_skeleton(day0);
        // The group joins rows 1 and 3 and leaves the etoposide row between them outside, so the
        // skeleton and the check must cope with grouped rows that are not neighbours.
        RegimenDraft combo
            = draft_with("1", {dexamethasone_row(), etoposide_row(), ondansetron_row()});
        combo.title = "Комбінація";
        combo.combo_groups.push_back({.items = {combo.rows[0].iid, combo.rows[2].iid},
            .route = "в/в",
            .days = "1",
            .freq = "1р/д",
            .solvent = " + 100.0 мл 0.9% розчину натрію хлориду"});
        QTest::newRow("combined infusion") << with_skeleton(combo);
        QTest::newRow("every dose rule") << with_skeleton(six_drug_draft());
    }

    void worked_examples_give_no_error()
    {
        QFETCH(RegimenDraft, draft);
        const std::vector<Finding> findings = check_regimen(draft);
        // Only errors are counted. Warnings are allowed here, unlike in
        // clean_draft_has_no_finding; the listing still shows them if the assertion fails.
        QVERIFY2(error_count(findings) == 0, qPrintable(listing(findings)));
    }

    // One small draft per finding: its code, severity, place, a part of its
    // message naming the value and a part of its suggestion.
    void findings_data()
    {
        // The place column holds what place_text returns: a row or group counted from 1, a box
        // with line and column also counted from 1, or an empty string for the table as a whole.
        QTest::addColumn<RegimenDraft>("draft");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("severity");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("message_has");
        QTest::addColumn<QString>("suggestion_has");

        QTest::newRow("unit-unknown")
            << with_etoposide([](TableRow &row) { row.drug.units = "мг/д"; }) << "unit-unknown"
            << "error"
            << "рядок 2"
            << "В одиницях «мг/д» препарату «Етопозид» не прочитано «/д»: модуль порахує дозу як "
               "готову дозу"
            << "«мг/м²/добу»";
        QTest::newRow("unit-unknown: a cap in the units")
            << with_etoposide([](TableRow &row) { row.drug.units = "мг/м² (макс. 150 мг)"; })
            << "unit-unknown"
            << "error"
            << "рядок 2"
            << "містять максимальну дозу «(макс. 150 мг)»"
            << "«Макс. разова доза»";
        // Name, key and units change together, so the row stands for another drug throughout. The
        // typed dose 10 is then expected to be reported as not used.
        QTest::newRow("dose-ignored: filgrastim 10 мкг/кг")
            << with_etoposide([](TableRow &row) {
                   row.drug.name = "Філграстим";
                   row.key = "filhrastym1";
                   row.drug.units = "мкг/кг";
                   row.drug.default_dose = "10";
                   row.drug.solvent = "";
               })
            << "dose-ignored"
            << "warning"
            << "рядок 2"
            << "Доза «10» препарату «Філграстим» не використовується"
            << "«мкг»";
        QTest::newRow("max-dose-invalid: a unit in the number")
            << with_etoposide([](TableRow &row) { row.drug.max_dose = "2 мг"; })
            << "max-dose-invalid"
            << "error"
            << "рядок 2"
            << "Макс. разова доза «2 мг» препарату «Етопозид» — не додатне число"
            << "(«мг»)";
        QTest::newRow("infusion-hours-invalid")
            << with_etoposide([](TableRow &row) { row.drug.infusion_hours = "46 год"; })
            << "infusion-hours-invalid"
            << "error"
            << "рядок 2"
            << "Тривалість інфузії «46 год» препарату «Етопозид»"
            << "«46»";
        // An infusion started on day 1 runs 46 hours, past the first 24, so it is still running on
        // day 2, which is typed as a second start. The suggested days are 1 alone.
        QTest::newRow("infusion-overlap: a 46-hour pump typed on its two days")
            << with_etoposide([](TableRow &row) {
                   row.drug.infusion_hours = "46";
                   row.drug.days = "1,2";
               })
            << "infusion-overlap"
            << "warning"
            << "рядок 2"
            << "день 2 припадає на інфузію, почату в день 1"
            << "«1»";
        // The hours field stays empty here and the 46 hours are read from the comment, so the
        // finding is a hint to move them into their field. The next row has them in the route,
        // with a Latin h and the days as a list instead of a range.
        QTest::newRow("infusion-days: 46 h named in the comment, days 1-2")
            << with_etoposide([](TableRow &row) {
                   row.drug.comment = "помпа 46 год";
                   row.drug.days = "1-2";
               })
            << "infusion-days"
            << "warning"
            << "рядок 2"
            << "інфузія 46 год, а дні введення «1-2» ідуть поспіль"
            << "«46» у полі «Тривалість інфузії, год»";
        QTest::newRow("infusion-days: 46h in the route") << with_etoposide([](TableRow &row) {
            row.drug.route = "в/в 46h";
            row.drug.days = "1,2";
        }) << "infusion-days"
                                                         << "warning"
                                                         << "рядок 2"
                                                         << "інфузія 46 год"
                                                         << "наприклад «1»";
        QTest::newRow("days-none: beyond a 3-day cycle")
            << with_etoposide([](TableRow &row) { row.drug.days = "5"; }) << "days-none"
            << "error"
            << "рядок 2"
            << "Дні «5» препарату «Етопозид» не дають жодного дня циклу (1–3)"
            << "«1,8»";
        QTest::newRow("days-none: empty days")
            << with_etoposide([](TableRow &row) { row.drug.days = ""; }) << "days-none"
            << "error"
            << "рядок 2"
            << "Дні препарату «Етопозид» не вказано"
            << "«1-5»";
        // A semicolon does not separate days, so «1;3» is one token that cannot be read. It is
        // skipped whole, and neither day 1 nor day 3 is taken from it.
        QTest::newRow("days-token: semicolon")
            << with_etoposide([](TableRow &row) { row.drug.days = "1;3"; }) << "days-token"
            << "warning"
            << "рядок 2"
            << "фрагмент «1;3» не розпізнано й пропущено; прочитано: жодного дня"
            << "«1,3»";
        // Blanks do separate days, so this reads as day 1 and day 3 and loses day 2, which the
        // typed range was meant to include. The message therefore gives the days as read.
        QTest::newRow("days-token: blanks in a range")
            << with_etoposide([](TableRow &row) { row.drug.days = "1 - 3"; }) << "days-token"
            << "warning"
            << "рядок 2"
            << "у діапазоні «1 - 3» є пропуски, тож його прочитано як окремі дні; прочитано: "
               "дні 1,3"
            << "«1-3»";
        // The cycle has 3 days, so 1-5 keeps days 1 to 3 and only 4 and 5 are named. This is a
        // warning, while days-none is an error because not one day is left.
        QTest::newRow("days-beyond")
            << with_etoposide([](TableRow &row) { row.drug.days = "1-5"; }) << "days-beyond"
            << "warning"
            << "рядок 2"
            << "дні 4,5 поза циклом (у циклі 3 дні) — цих днів не буде в протоколі, але їх "
               "враховано в сумарній дозі"
            << "Цикл має 3 дні.";

        RegimenDraft draft = clean_draft();
        // The place is checked to the column: the typed name is on the second line, after 15
        // characters, so its brace is at column 16.
        draft.comments_text = "Контроль {d[1]}.\nДоза етопозиду {etopozyd1_dos} мг";
        QTest::newRow("placeholder-literal: a typo")
            << draft << "placeholder-literal"
            << "error"
            << "comments:2:16"
            << "{etopozyd1_dos}: такої назви модуль не знає"
            << "Можливо, {etopozyd1_dose}?";
        draft = clean_draft();
        // A 3-day cycle has the day placeholders 0 to 3, so 4 is the first one outside. The
        // expected position 8:90 is taken from the generated skeleton; a change in the generator's
        // layout or wording moves it, and with it the 13:85 of a later row.
        draft.proto_text.replace("{d[3]}", "{d[4]}");
        QTest::newRow("placeholder-literal: a day outside the cycle")
            << draft << "placeholder-literal"
            << "error"
            << "protocol:8:90"
            << "{d[4]}: дня 4 у циклі немає"
            << "від 0 до 3";
        draft = clean_draft();
        // The blanks inside the braces belong to the placeholder but not to its name: the place
        // starts at the brace, and the message prints the name without them. Dexamethasone has a
        // fixed dose, so only its bare key is filled.
        draft.comments_text = "{ deksametazon1_dose }";
        QTest::newRow("placeholder-undefined: a fixed row's dose")
            << draft << "placeholder-undefined"
            << "error"
            << "comments:1:1"
            << "{deksametazon1_dose}: «Дексаметазон» має фіксовану дозу"
            << "Фіксовану дозу друкує {deksametazon1}.";

        // A group's volume taken from a fixed row: the skeleton writes it
        // all the same.
        draft = worked_draft();
        // The volume marker on the fixed row and a group that takes its volume from that row make
        // the skeleton print {deksametazon1_solvent_vol}, which never gets a value. The group must
        // be added before the skeleton is made, or the placeholder would not be in the text.
        draft.rows[0].drug.solvent = " + розрахувати NaCl";
        draft.combo_groups.push_back({.items = {draft.rows[0].iid, draft.rows[1].iid},
            .route = "в/в",
            .days = "1",
            .freq = "1р/д",
            .solvent = " + розрахувати NaCl",
            .auto_solvent = true,
            .auto_solvent_base = "deksametazon1"});
        draft = with_skeleton(draft);
        QTest::newRow("placeholder-undefined: the base row of a group")
            << draft << "placeholder-undefined"
            << "error"
            << "protocol:13:85"
            << "{deksametazon1_solvent_vol}: об'єм розчинника для «Дексаметазон» не обчислюється"
            << "концентрації";

        QTest::newRow("solvent-no-conc: no final concentration")
            << with_etoposide([](TableRow &row) { row.drug.final_conc = ""; }) << "solvent-no-conc"
            << "error"
            << "рядок 2"
            << "не вказано кінцеву концентрацію; у протоколі буде надруковано "
               "«{etopozyd1_solvent_vol}»"
            << "«0.4 мг/мл»";
        // This row keeps its final concentration and loses only the unit of the dose. A volume is
        // milligrams divided by milligrams per millilitre, so a dose counted in units gives none.
        QTest::newRow("solvent-no-conc: units not in mg")
            << with_etoposide([](TableRow &row) { row.drug.units = "Од/кв.м."; })
            << "solvent-no-conc"
            << "error"
            << "рядок 2"
            << "дозу рахують в «Од», а не в мг"
            << "лише для доз у мг";
        QTest::newRow("solvent-no-conc: a fixed row prints the marker")
            << with_etoposide([](TableRow &row) { row.drug.fixed_dose = true; })
            << "solvent-no-conc"
            << "error"
            << "рядок 2"
            << "доза фіксована"
            << "«100.0 мл»";
        QTest::newRow("default-not-number")
            << with_etoposide([](TableRow &row) { row.drug.default_dose = "100 мг"; })
            << "default-not-number"
            << "error"
            << "рядок 2"
            << "Стандартна доза «100 мг» препарату «Етопозид» — не число"
            << "«100»";

        // The row is added after the skeleton was made and the protocol is left as it is, so none
        // of the three names built from the new key occurs in it. The same trick gives row 3 in
        // the next rows.
        draft = clean_draft();
        add_row(draft,
            {.name = "Цисплатин",
                .key = "tsysplatyn1",
                .units = "мг/кв.м.",
                .default_dose = "75",
                .days = "1"});
        QTest::newRow("drug-not-in-protocol")
            << draft << "drug-not-in-protocol"
            << "warning"
            << "рядок 3"
            << "Препарат «Цисплатин» не згадано в протоколі: там немає ні {tsysplatyn1}, ні "
               "{tsysplatyn1_dose}, ні {tsysplatyn1_total}"
            << "каркас";
        draft = clean_draft();
        add_row(draft, {.name = "Етопозид", .key = "etopozyd1", .units = "мг", .days = "1"});
        QTest::newRow("key-duplicate: repeated")
            << draft << "key-duplicate"
            << "error"
            << "рядок 3"
            << "Ключ «etopozyd1» препарату «Етопозид» уже має рядок 2"
            << "«etopozyd2»";
        // The names hold %1, %2 and %3, which QString::arg takes for its own markers. A message
        // built by chained arg calls would replace them with later values, so the expected text
        // demands the names exactly as typed.
        draft = clean_draft();
        draft.rows[1].drug.name = "Е %1 %2";
        add_row(draft, {.name = "Х %3", .key = "etopozyd1", .units = "мг", .days = "1"});
        QTest::newRow("key-duplicate: names holding %1")
            << draft << "key-duplicate"
            << "error"
            << "рядок 3"
            << "Ключ «etopozyd1» препарату «Х %3» уже має рядок 2 («Е %1 %2»)"
            << "«kh__31»";
        draft = clean_draft();
        // The key repeats no other key, but row 2 already forms the name etopozyd1_total from its
        // own key and a suffix. Two rows would then define one name, so it counts as a duplicate
        // too.
        add_row(draft, {.name = "Х", .key = "etopozyd1_total", .units = "мг", .days = "1"});
        QTest::newRow("key-duplicate: another key's name")
            << draft << "key-duplicate"
            << "error"
            << "рядок 3"
            << "збігається з назвою {etopozyd1_total} препарату «Етопозид» (рядок 2)"
            << "«kh1»";
        // A Python name cannot begin with a digit. The suggested key is built from the drug's
        // name, not repaired from the typed one, which is why the keyword row below expects the
        // same suggestion.
        QTest::newRow("key-invalid: not an identifier")
            << with_etoposide([](TableRow &row) { row.key = "5fu"; }) << "key-invalid"
            << "error"
            << "рядок 2"
            << "Ключ «5fu» препарату «Етопозид» не є ідентифікатором Python"
            << "«etopozyd1»";
        QTest::newRow("key-invalid: keyword")
            << with_etoposide([](TableRow &row) { row.key = "lambda"; }) << "key-invalid"
            << "error"
            << "рядок 2"
            << "Ключ «lambda» препарату «Етопозид» є ключовим словом Python"
            << "«etopozyd1»";

        draft = clean_draft();
        // Text made only of blanks and line breaks counts as empty and is placed at the start of
        // the box. The next row has real text, so its place is the first character that is not
        // blank: 2:3, after one line break and two blanks.
        draft.proto_text = " \n ";
        QTest::newRow("protocol-empty") << draft << "protocol-empty"
                                        << "error"
                                        << "protocol:1:1"
                                        << "Поле протоколу порожнє"
                                        << "«Згенерувати каркас по днях»";
        draft = clean_draft();
        draft.proto_text = "\n  print(1)";
        QTest::newRow("protocol not a literal") << draft << "protocol-not-literal"
                                                << "error"
                                                << "protocol:2:3"
                                                << "не починається з «protocol_source»"
                                                << "«Згенерувати каркас по днях»";
        draft = clean_draft();
        // Nothing is left to number, so the finding belongs to the table as a whole and its place
        // is the empty string. The protocol still names the removed drugs, and other findings may
        // come with this one.
        draft.rows.clear();
        QTest::newRow("table-empty") << draft << "table-empty"
                                     << "error"
                                     << ""
                                     << "Таблиця препаратів порожня"
                                     << "«Додати у список»";
        draft = clean_draft();
        draft.title = "  ";
        QTest::newRow("title-empty") << draft << "title-empty"
                                     << "warning"
                                     << "title:1:1"
                                     << "модуль матиме назву «test»"
                                     << "назву";
        draft = clean_draft();
        // 1001 is the first value above the upper limit of 1000; stable_order covers the lower
        // side with 0. The empty field below has the same code but a message of its own.
        draft.days_num = "1001";
        QTest::newRow("cycle-invalid: too long")
            << draft << "cycle-invalid"
            << "error"
            << "cycle:1:1"
            << "Кількість днів у циклі «1001» — не ціле число від 1 до 1000"
            << "від 1 до 1000";
        draft.days_num = "";
        QTest::newRow("cycle-invalid: empty") << draft << "cycle-invalid"
                                              << "error"
                                              << "cycle:1:1"
                                              << "Кількість днів у циклі не вказано"
                                              << "від 1 до 1000";
        draft = clean_draft();
        add_row(draft, ondansetron_row());
        // The first group takes rows 1 and 3, the second rows 2 and 3. Only row 3 is shared, so
        // the finding is placed at that row and lists both groups, counted from 1.
        for (int g = 0; g < 2; ++g) {
            draft.combo_groups.push_back(
                {.items = {draft.rows[std::size_t(g)].iid, draft.rows[2].iid},
                    .route = "в/в",
                    .days = "1",
                    .freq = "1р/д"});
        }
        QTest::newRow("combo-overlap") << draft << "combo-overlap"
                                       << "warning"
                                       << "рядок 3"
                                       << "Препарат «Ондансетрон» входить до кількох "
                                          "комбінованих введень (групи 1, 2)"
                                       << "Розгрупуйте";
        draft = clean_draft();
        // The group asks for a calculated volume but names no base row to take it from. The
        // finding is placed at the group, which is named by its drugs joined with a plus in the
        // order of items.
        draft.combo_groups.push_back({.items = {draft.rows[0].iid, draft.rows[1].iid},
            .route = "в/в",
            .days = "1",
            .freq = "1р/д",
            .solvent = " + розрахувати NaCl",
            .auto_solvent = true});
        QTest::newRow("solvent-no-conc: a group without a base row")
            << draft << "solvent-no-conc"
            << "error"
            << "група 1"
            << "комбінованого введення «Дексаметазон + Етопозид» — «розрахувати», але компонент"
            << "вибравши компонент";
        // The same group with the calculation switched off and its day moved to 4, one past the
        // 3-day cycle. The days of the rows stay valid, so it is the group's own days that give
        // none.
        draft.combo_groups.back().auto_solvent = false;
        draft.combo_groups.back().days = "4";
        QTest::newRow("days-none: a group") << draft << "days-none"
                                            << "error"
                                            << "група 1"
                                            << "Дні «4» комбінованого введення «Дексаметазон + "
                                               "Етопозид» не дають жодного дня циклу (1–3)"
                                            << "«1,8»";
    }

    void findings()
    {
        QFETCH(RegimenDraft, draft);
        QFETCH(QString, code);
        QFETCH(QString, severity);
        QFETCH(QString, place);
        QFETCH(QString, message_has);
        QFETCH(QString, suggestion_has);
        const std::vector<Finding> found = check_regimen(draft);
        const Finding *finding = find(found, code);
        QVERIFY2(finding, qPrintable(listing(found)));
        QCOMPARE(severity_id(finding->severity), severity);
        // Compared as a whole, while message and suggestion are only searched for a part. Wording
        // can change around the quoted value, but a finding that moves by one row or column fails.
        QCOMPARE(place_text(finding->place), place);
        QVERIFY2(finding->message.contains(message_has), qPrintable(finding->message));
        QVERIFY2(finding->suggestion.contains(suggestion_has), qPrintable(finding->suggestion));
        // The check reads the draft, and reads it the same way every time.
        QCOMPARE(check_regimen(draft), found);
    }

    // The pump typed as meant: one start day, the hours in their field (and
    // named in the comment too), a valid cap. Nothing to say.
    void long_infusion_typed_right_is_quiet()
    {
        // Starts on days 1 and 3 are 48 hours apart, so a 46-hour infusion ends before the next
        // one begins. The cap is written with a blank between the thousands and a decimal comma,
        // and must be read as 1000.5.
        const RegimenDraft draft = with_etoposide([](TableRow &row) {
            row.drug.infusion_hours = "46";
            row.drug.comment = "помпа 46 год";
            row.drug.days = "1,3";
            row.drug.max_dose = "1 000,5";
        });
        // Only these four codes are ruled out; other findings would not fail the slot. A new check
        // on infusions or caps needs its code added to the list to be covered.
        const std::vector<Finding> found = check_regimen(draft);
        for (const char *code :
            {"infusion-overlap", "infusion-days", "infusion-hours-invalid", "max-dose-invalid"})
            QVERIFY2(!find(found, code), qPrintable(listing(found)));
    }

    // A calculated row is dosed flat when no rule reads its units; that is
    // reported only when the units name a "per" something, an area or a weight.
    void units_no_rule_reads_data()
    {
        // The support column decides how the row is dosed: empty for a calculated row, «yes» for
        // support only and «fix» for a fixed dose.
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("support");
        QTest::addColumn<bool>("reported");
        QTest::newRow("мг/кв.м.") << "мг/кв.м."
                                  << "" << false;
        QTest::newRow("мг/м²") << "мг/м²"
                               << "" << false;
        QTest::newRow("mg/m2") << "mg/m2"
                               << "" << false;
        QTest::newRow("Од/m2") << "Од/m2"
                               << "" << false;
        QTest::newRow("мг/кг") << "мг/кг"
                               << "" << false;
        QTest::newRow("mg/kg") << "mg/kg"
                               << "" << false;
        QTest::newRow("AUC") << "AUC"
                             << "" << false;
        QTest::newRow("мг") << "мг"
                            << "" << false;
        QTest::newRow("мкг") << "мкг"
                             << "" << false;
        QTest::newRow("Од") << "Од"
                            << "" << false;
        QTest::newRow("capitals") << "МГ/КВ.М."
                                  << "" << false;
        QTest::newRow("per day") << "мг/добу"
                                 << "" << false;
        QTest::newRow("area without a slash") << "мг м2"
                                              << "" << false;
        // Ways to write a square metre: a blank inside the abbreviation, the word order turned
        // round, a capital or Latin letter, a caret, and a word in place of the slash. Each string
        // is both the row's label and its value, so a failure names the spelling.
        for (const char *units :
            {"мг/кв. м", "мг/кв м", "мг/м кв.", "мг/М²", "мг/m^2", "мг/м^2", "мг на м²"})
            QTest::newRow(units) << QString::fromUtf8(units) << "" << false;
        QTest::newRow("per day abbreviated") << "мг/д"
                                             << "" << true;
        QTest::newRow("concentration") << "мг/мл"
                                       << "" << true;
        QTest::newRow("cap in the units") << "мг/м² (макс. 150 мг)"
                                          << "" << true;
        QTest::newRow("weight without a slash") << "мг кг"
                                                << "" << false;
        QTest::newRow("Latin weight in capitals") << "MG/KG"
                                                  << "" << false;
        QTest::newRow("fixed dose is not dosed") << "мг/добу"
                                                 << "fix" << false;
        QTest::newRow("support-only is not dosed") << "мг/добу"
                                                   << "yes" << false;
    }

    void units_no_rule_reads()
    {
        QFETCH(QString, units);
        QFETCH(QString, support);
        QFETCH(bool, reported);
        const RegimenDraft draft = with_etoposide([&](TableRow &row) {
            row.drug.units = units;
            // Both flags are set on each run, so an empty support value clears them and leaves a
            // calculated row.
            row.drug.support_only = support == u"yes";
            row.drug.fixed_dose = support == u"fix";
            // Without a solvent no volume is calculated. Units not counted in mg would otherwise
            // add solvent-no-conc to the listing, as a row of findings_data shows.
            row.drug.solvent = "";
        });
        const std::vector<Finding> found = check_regimen(draft);
        // Works both ways: a missing finding fails a row that expects one, and a finding fails a
        // row that expects none.
        QVERIFY2(bool(find(found, "unit-unknown")) == reported, qPrintable(listing(found)));
    }

    // Each token the day reader skips or reads otherwise than typed is named,
    // with what was read, in a 14-day cycle.
    void day_tokens_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<QString>("read");
        QTest::newRow("semicolon") << "1;8" << QStringList {"«1;8»"} << "жодного дня";
        // The letter spoils only its own token: d1 is skipped, and 8 after the comma is still
        // read.
        QTest::newRow("letter") << "d1, 8" << QStringList {"«d1»"} << "день 8";
        QTest::newRow("half range") << "1-, 3" << QStringList {"«1-»"} << "день 3";
        QTest::newRow("descending") << "5-1" << QStringList {"«5-1»"} << "жодного дня";
        QTest::newRow("step 0") << "1-10/0" << QStringList {"«1-10/0»"} << "жодного дня";
        QTest::newRow("blanks around the hyphen")
            << "1 - 5" << QStringList {"«1 - 5»"} << "дні 1,5";
        // The blank splits this into «1-», which is half a range and is skipped, and 5, which is
        // read. In the next row the halves change places, so day 1 is left. The message quotes the
        // typed range whole in both cases.
        QTest::newRow("blank after the hyphen") << "1- 5" << QStringList {"«1- 5»"} << "день 5";
        QTest::newRow("blank before the hyphen") << "1 -5" << QStringList {"«1 -5»"} << "день 1";
        // A comma ends a token for good, so the hyphen is not joined with the 5 behind it. Only
        // the lone hyphen is named, and 1 and 5 are read as separate days.
        QTest::newRow("a comma ends a range") << "1 -, 5" << QStringList {"«-»"} << "дні 1,5";
        // Three tokens are skipped and give three findings in the order typed. The message of each
        // ends with all the days read from the field, not with those near the token.
        QTest::newRow("several") << "x 1-3 y;z 2-1" << QStringList {"«x»", "«y;z»", "«2-1»"}
                                 << "дні 1-3";
        QTest::newRow("digits of another script") << "١" << QStringList {"«١»"} << "жодного дня";
        // Commas, blanks and a double blank all separate days, day 0 is accepted, and 1-14/7 means
        // every seventh day from 1, so 1 and 8. Both are already in the list, and the repeat is
        // not reported.
        QTest::newRow("well written") << "0, 1-3  8,1-14/7" << QStringList {} << "";
    }

    void day_tokens()
    {
        QFETCH(QString, days);
        QFETCH(QStringList, named);
        QFETCH(QString, read);
        RegimenDraft draft = worked_draft();
        draft.days_num = "14";
        draft.rows[1].drug.days = days;
        // The skeleton is generated from the malformed days too, so the generator has to accept
        // them; a refusal would abort the whole run in with_skeleton.
        std::vector<Finding> found = check_regimen(with_skeleton(draft));
        // The same days can raise other findings, and the loop below pairs findings with names by
        // index, so everything but the day tokens is dropped first.
        std::erase_if(found, [](const Finding &finding) { return finding.code != "days-token"; });
        // Must come before the loop: QCOMPARE returns on a mismatch, so named is never indexed
        // past its end.
        QCOMPARE(int(found.size()), int(named.size()));
        for (std::size_t i = 0; i < found.size(); ++i) {
            QCOMPARE(found[i].severity, Severity::Warning);
            QVERIFY2(found[i].message.contains(named[int(i)]), qPrintable(found[i].message));
            QVERIFY2(found[i].message.endsWith("прочитано: " + read + "."),
                qPrintable(found[i].message));
        }
    }

    // What a text editor shows: each placeholder live, printed literally or
    // never defined by create(), and the finding of those that are not live.
    void placeholder_marks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("marks");
        // A mark is written as start+length, name and state. The second placeholder starts at 6,
        // after {BSA} and a blank, and its 18 characters are the 14 of the name, two blanks and
        // two braces. The name is shown without its blanks.
        QTest::newRow("live names")
            << "{BSA} { etopozyd1_dose } {deksametazon1} {d[0]} {d[3]}"
            << QStringList {"0+5 BSA live", "6+18 etopozyd1_dose live", "25+15 deksametazon1 live",
                   "41+6 d[0] live", "48+6 d[3] live"};
        // Day 4 is past the 3-day cycle, the next index is written with a digit of another script,
        // and bsa differs from the live BSA only in case. Ondansetron is in the table, yet its
        // bare key is not a name the module fills.
        QTest::newRow("literal") << "{x} {d[4]} {d[٣]} {bsa} {ondansetron1}"
                                 << QStringList {"0+3 x literal", "4+6 d[4] literal",
                                        "11+6 d[٣] literal", "18+5 bsa literal",
                                        "24+14 ondansetron1 literal"};
        QTest::newRow("never defined") << "{deksametazon1_dose}{deksametazon1_total}"
                                       << QStringList {"0+20 deksametazon1_dose undefined",
                                              "20+21 deksametazon1_total undefined"};
        // Doubled braces, an empty pair, and a brace that is doubled or opened again around a name
        // give no mark at all, not even a literal one.
        QTest::newRow("no placeholders") << "{{BSA}} {} { {x}} {y}}" << QStringList {};
        // The name may run over a line break: one mark covers all 5 characters, and the break
        // stays in the name.
        QTest::newRow("over a line break") << "{a\nb}" << QStringList {"0+5 a\nb literal"};
    }

    void placeholder_marks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, marks);
        RegimenDraft draft = clean_draft();
        add_row(draft, ondansetron_row());
        // Built after ondansetron is added, so that the names are those of the three-row table the
        // expected marks are written for.
        const PlaceholderNames names(draft);
        QStringList shown;
        for (const PlaceholderMark &mark : names.scan(text, Box::Comments)) {
            // Indexed by the numeric value of PlaceholderState, so the order must be that of the
            // enum. A new or moved state needs the same change here, or the marks get another
            // state's word.
            static const char *const STATES[] = {"live", "literal", "undefined"};
            shown.append(QStringLiteral("%1+%2 %3 %4")
                             .arg(mark.start)
                             .arg(mark.length)
                             .arg(mark.name)
                             .arg(STATES[int(mark.state)]));
            // A finding is attached exactly when the placeholder is not live. An editor can
            // therefore rely on either one, and the checks below hold the code and the range to
            // the same mark.
            QCOMPARE(bool(mark.finding), mark.state != PlaceholderState::Live);
            if (mark.finding) {
                QCOMPARE(mark.finding->code,
                    mark.state == PlaceholderState::Literal ? "placeholder-literal"
                                                            : "placeholder-undefined");
                QCOMPARE(mark.finding->place.offset, mark.start);
                QCOMPARE(mark.finding->place.length, mark.length);
            }
        }
        // Compares the list as a whole, so an extra, missing or reordered mark fails as well as a
        // differing one.
        QCOMPARE(shown, marks);
    }

    // The marks say what the module does: CPython prints every placeholder
    // that is not live exactly as typed, and fills every live one.
    void marks_match_the_module()
    {
        RegimenDraft draft = clean_draft();
        add_row(draft, ondansetron_row());
        // Cisplatin asks for a calculated volume but gives no final concentration. Etoposide has
        // both, so the list below holds a solvent_vol name for a row that can calculate it and for
        // rows that can't.
        add_row(draft,
            {.name = "Цисплатин",
                .key = "tsysplatyn1",
                .units = "мг/кв.м.",
                .default_dose = "75",
                .days = "1",
                .solvent = " + розрахувати NaCl"});
        const QStringList names = {"BSA", "patient_name", "etopozyd1_dose", "etopozyd1_total",
            "etopozyd1_solvent_vol", "deksametazon1", "deksametazon1_dose", "deksametazon1_total",
            "deksametazon1_solvent_vol", "ondansetron1", "ondansetron1_dose", "tsysplatyn1_dose",
            "tsysplatyn1_solvent_vol", "d[0]", "d[3]", "d[4]", "d[03]", "d[٣]", "d[ 1 ]", "x",
            "bsa", "date", "d", "daysNum"};
        QStringList lines;
        // One placeholder to a line, so that the printed comments can be split at line breaks and
        // matched with names, lines and marks by the same index.
        for (const QString &name : names)
            lines.append(u'{' + name + u'}');
        draft.comments_text = lines.join(u'\n');
        QString error;
        const auto outcomes = run_modules({{"marks", build_module_text(draft)}}, &error);
        // Two ways to fail are kept apart: no outcome at all, explained in error, and an outcome
        // whose module had a problem. Only after both checks is the printed text worth reading.
        QVERIFY2(outcomes, qPrintable(error));
        QVERIFY2(outcomes->front().problem.isEmpty(), qPrintable(outcomes->front().problem));
        const QStringList printed = outcomes->front().text("comments").split(u'\n');
        const std::vector<PlaceholderMark> marks
            = PlaceholderNames(draft).scan(draft.comments_text, Box::Comments);
        // Both sizes are checked before the loop. A value that printed a line break of its own
        // would shift the lines after it, and the shared index would then compare unrelated names.
        QCOMPARE(printed.size(), names.size());
        QCOMPARE(int(marks.size()), names.size());
        for (int i = 0; i < names.size(); ++i) {
            // The module's output is the judge: a line that comes out unchanged was not filled, so
            // its mark must be literal or undefined, and a changed line must have a live mark. The
            // states of the single names are not written down here.
            const bool as_typed = printed[i] == lines[i];
            QVERIFY2(as_typed == (marks[std::size_t(i)].state != PlaceholderState::Live),
                qPrintable(lines[i] + " printed as " + printed[i]));
        }
    }

    // Lines break at LF, CR LF and CR; a character beyond the BMP is one column.
    void lines_and_columns()
    {
        RegimenDraft draft = clean_draft();
        draft.comments_text = "a\r\nb {x}\r𝄞{y}\n\n  {z}";
        QStringList places;
        // Nothing is filtered: the clean draft has no findings of its own, so the three unknown
        // names must account for the whole list.
        for (const Finding &finding : check_regimen(draft))
            places.append(place_text(finding.place));
        QCOMPARE(places, QStringList({"comments:2:3", "comments:3:2", "comments:5:3"}));
    }

    // Findings come in the order of the form: the table as a whole, the
    // title, the cycle, the rows, the groups, the protocol, the comments.
    void stable_order()
    {
        // Each part of the form gets at least one mistake, so that the expected list fixes the
        // order between the parts.
        RegimenDraft draft = worked_draft();
        draft.title = "";
        draft.days_num = "0";
        draft.rows[0].key = "for";
        draft.rows[1].drug.default_dose = "";
        draft.combo_groups.push_back({.items = {draft.rows[0].iid, draft.rows[1].iid},
            .route = "в/в",
            .days = "1;2",
            .freq = "1р/д",
            .solvent = " + розрахувати NaCl",
            .auto_solvent = true});
        // The protocol names no key of the table, which adds drug-not-in-protocol to both rows.
        // Its unknown name stands after 26 characters, hence the place 1:27.
        draft.proto_text = "protocol_source = [[str(f\"{q}\")]]";
        draft.comments_text = "{w}";
        QStringList codes;
        for (const Finding &finding : check_regimen(draft))
            codes.append(place_text(finding.place) + " " + finding.code);
        // Findings are grouped by row, not by code: both findings of row 1 come before those of
        // row 2. The whole list is compared, so a new check that this draft triggers must be added
        // here in its place.
        QCOMPARE(codes,
            QStringList({"title:1:1 title-empty", "cycle:1:1 cycle-invalid", "рядок 1 key-invalid",
                "рядок 1 drug-not-in-protocol", "рядок 2 default-not-number",
                "рядок 2 drug-not-in-protocol", "група 1 days-token", "група 1 solvent-no-conc",
                "protocol:1:27 placeholder-literal", "comments:1:1 placeholder-literal"}));
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRegimenCheck)
#include "test_regimen_check.moc"
