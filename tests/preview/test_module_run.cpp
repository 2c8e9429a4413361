// Regimen modules run with the stand-in of the host, as the preview and the
// self-check run them: doses worked out by hand, the preview's members, a
// failure traced to the line the user typed, the reference patients, a run
// that never ends, and no python3 at all; and malicious modules, walled in
// by bubblewrap and without it: a forged verdict, what a module sees and
// what it leaves behind, the limit on processor time, a flood of output,
// and a runner planted in the working folder.
#include "draft/draft_file.h"
#include "generate/draft_fixtures.h"
#include "generate/module_builder.h"
#include "generate/protocol_skeleton.h"
#include "preview/module_process.h"
#include "preview/module_run.h"
#include "preview/payloads.h"
#include "preview/preview_runner.h"
#include "preview/preview_texts.h"
#include "preview/python_host.h"
#include "preview/self_check.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// 70 kg, 170 cm: BSA √(170 × 70 / 3600) = 1.818… = 1.82 m²; born 01-01-1970,
// so 55 years old on 03-03-2025; creatinine 80; a woman.
Patient hand_patient()
{
    // The name and start are set here because the tests compare them and the dates counted from
    // them. The measurements come from sample_patient(), so a change there shifts the expected
    // doses below.
    Patient patient = sample_patient();
    patient.name = QStringLiteral("Іваненко Іванна");
    patient.start = QDate(2025, 3, 3);
    return patient;
}

// One row for each way a dose is worked out, so that a single run checks them all. The comments
// box then prints the results in a fixed order.
RegimenDraft dose_rules_draft()
{
    RegimenDraft draft;
    draft.title = QStringLiteral("Правила доз");
    draft.days_num = QStringLiteral("21");
    add_row(draft, etoposide_row());
    // The AUC unit makes the dose depend on kidney function, hence on age, weight, sex and
    // creatinine, and not on body surface.
    add_row(draft,
        {.name = "Карбоплатин",
            .key = "karboplatyn1",
            .units = "AUC",
            .default_dose = "5",
            .route = "в/в",
            .days = "1",
            .freq = "1р/д"});
    // At 1.4 mg/m² the hand patient would get 2.548 mg, above the 2 mg limit, so this row shows
    // the limit at work.
    add_row(draft,
        {.name = "Вінкристин",
            .key = "vinkrystyn1",
            .units = "мг/кв.м.",
            .default_dose = "1.4",
            .route = "в/в",
            .days = "1",
            .freq = "1р/д"});
    // A step of 100 is coarse enough to show: 720 mg for a patient of 72 kg becomes 700.
    add_row(draft,
        {.name = "Циклофосфамід",
            .key = "tsyklofosfamid1",
            .units = "мг/кг",
            .default_dose = "10",
            .route = "в/в",
            .days = "1,8",
            .freq = "1р/д",
            .round = "100"});
    add_row(draft,
        {.name = "Філграстим",
            .key = "filhrastym1",
            .units = "мкг/кг",
            .default_dose = "5",
            .route = "п/ш",
            .days = "6-10",
            .freq = "1р/д"});
    // The unit names neither kg nor m², so the dose stays 100 for every patient. Three days with
    // three doses a day make nine, hence the total of 900.
    add_row(draft,
        {.name = "Октреотид",
            .key = "oktreotyd1",
            .units = "мкг",
            .default_dose = "100",
            .route = "п/ш",
            .days = "1-3",
            .freq = "3р/д"});
    // The skeleton is generated from the rows, so it must come after the last add_row().
    draft.proto_text = generate_protocol_skeleton(draft).value();
    // The order of these ten names is the order of the numbers in the expected strings of
    // doses_as_worked_by_hand_data(). Change both together.
    draft.comments_text = QStringLiteral(
        "{BSA} {etopozyd1_dose} {etopozyd1_total} {etopozyd1_solvent_vol} {karboplatyn1_dose} "
        "{vinkrystyn1_dose} {tsyklofosfamid1_dose} {filhrastym1_dose} {oktreotyd1_dose} "
        "{oktreotyd1_total}");
    draft.info_text = QStringLiteral("Довідка.");
    draft.info_items = QStringLiteral("Настанова | docs/a.pdf");
    return draft;
}

// Runs the draft for one patient, so the answer is results[0] when the outcome is ok. A failure
// comes back in the outcome and the caller must check it first.
RunOutcome preview(const RegimenDraft &draft, const Patient &patient)
{
    const BuiltModule module = build_module(draft);
    // The line map goes with the module text, which lets a failure be traced back to the box where
    // the line was typed.
    RunRequest request = run_request(module.text, module.lines);
    request.patients = {{QStringLiteral("пацієнт"), patient}};
    return run_module(request, python3_path());
}

// Anything but a string is given as its JSON text. A value of the wrong type then shows up in the
// comparison, where get<std::string>() would throw.
QString text(const Json &value)
{
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

RegimenDraft etoposide_draft_file()
{
    const Result<RegimenDraft, DraftRefusal> draft
        = read_draft_json(read_test_file(QStringLiteral("tool/drafts/etoposide.json")));
    // A helper that returns a value cannot use QVERIFY, which returns nothing from the function,
    // so an unreadable fixture ends the program with the reason.
    if (!draft)
        qFatal("etoposide draft unreadable: %s", qPrintable(draft.error().message));
    return *draft;
}

// The etoposide draft with "[str(f\"День 1." made "[str([f\"День 1.": its
// protocol is no longer valid Python.
RegimenDraft broken_bracket_draft()
{
    RegimenDraft draft = etoposide_draft_file();
    const QString from = QStringLiteral("[str(f\"День 1.");
    // The replacement must hit exactly one place. Otherwise the draft would stay valid, or break
    // on more lines than the tests expect.
    Q_ASSERT(draft.proto_text.count(from) == 1);
    draft.proto_text.replace(from, QStringLiteral("[str([f\"День 1."));
    return draft;
}

// The line of the text that holds the part.
int line_of(const QString &text, const QString &part)
{
    // Counts the line breaks before the first occurrence and adds one: for "b" in "a\nb\nc" the
    // text before it is "a\n", so the line is 2. The part must be in the text, since for a missing
    // one the last line would be returned.
    return int(text.left(text.indexOf(part)).count(u'\n')) + 1;
}

// The etoposide module with the payload run first in regimen_title().
QString payload_module(const QString &payload)
{
    // The payload runs inside regimen_title(), which is why the failures it causes are expected
    // under that function's name.
    return with_payload(build_module_text(etoposide_draft_file()), payload);
}

// The preview of that module for one patient.
RunRequest payload_request(const QString &payload)
{
    // No line map is passed here: the payload was never typed in a box, so there is no place in
    // the draft to trace it to.
    RunRequest request = run_request(payload_module(payload));
    request.patients = {{QStringLiteral("пацієнт"), hand_patient()}};
    return request;
}

// Runs the request walled in by bubblewrap, or without its walls.
RunOutcome run_walled(const RunRequest &request, bool walled)
{
    // An empty bubblewrap path turns the walls off and must be set before start(). The call then
    // blocks until the run has ended, and outcome.sandboxed tells which way it went.
    ModuleProcess process;
    if (!walled)
        process.set_bubblewrap(QString());
    process.start(request, python3_path());
    return process.wait();
}

// Adds the row for a run in bubblewrap and, unless only the walls keep the
// payload out, for a run without them.
void add_walled_rows(const char *name, bool walls_only, const std::function<void(QTestData &)> &row)
{
    // Writes the first column, so "walled" must be the first column the calling method adds. The
    // callback then streams the others in their order. The row names get a suffix, which keeps the
    // two runs of one payload apart in the report.
    row(QTest::newRow(qPrintable(QStringLiteral("%1, bubblewrap").arg(QLatin1String(name))))
        << true);
    if (!walls_only)
        row(QTest::newRow(qPrintable(QStringLiteral("%1, no walls").arg(QLatin1String(name))))
            << false);
}

// Root may lift a hard limit and read any process; only bubblewrap's user
// namespace takes that from it.
bool root()
{
    // Used as the walls_only argument for the rows that would give another answer when the tests
    // run as root without bubblewrap.
    return ::geteuid() == 0;
}

long peak_memory_kib()
{
    // On Linux ru_maxrss is in KiB and is a high-water mark that never falls, so callers compare
    // two readings. RUSAGE_SELF leaves out the Python process and measures only what the test
    // program itself holds.
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// Runs generated modules in a real Python process and compares what comes back. Most tests build a
// module from a draft, some change its text afterwards, and the outcome or the self-check verdict
// is then checked. The payload tests go through run_walled(), once with bubblewrap and once
// without where the expected answer is the same. Environment variables and the working folder
// belong to the whole process, so a test that changes them has to put them back for the next one.
class TestModuleRun : public QObject
{
    Q_OBJECT

private slots:
    // The expected text holds ten numbers in the order of the comments box of dose_rules_draft().
    // Computed doses are Python floats, hence 180.0 and not 180.
    void doses_as_worked_by_hand_data()
    {
        QTest::addColumn<Patient>("patient");
        QTest::addColumn<QString>("comments");
        // etoposide 100 mg/m² × 1.82 = 182 → 180 (step 10), 3 days 540, solvent
        // 180 / 0.4 − 180 / 20 = 441; carboplatin AUC 5 × ((140 − 55) × 70 ×
        // 1.04 / 80 + 25) = 5 × 102.35 = 511.75 → 512; vincristine 1.4 ×
        // 1.82 = 2.548 → at most 2; cyclophosphamide 10 mg/kg × 70 = 700
        // (step 100); filgrastim 5 × 70 = 350; octreotide 100 flat, 9 times
        // 900.
        QTest::newRow("70 kg, 170 cm, 55 years")
            << hand_patient() << "1.82 180.0 540.0 441.0 512.0 2.0 700.0 350.0 100.0 900.0";
        // BSA √(195 × 130 / 3600) = 2.65, capped at 2.0: etoposide 200, 600,
        // solvent 500 − 10 = 490; carboplatin GFR (140 − 55) × 130 × 1.04 / 80
        // = 143.65, at most 125: 5 × 150 = 750; vincristine 2.8 → 2;
        // cyclophosphamide 1300; filgrastim 650.
        Patient capped = hand_patient();
        capped.weight = 130;
        capped.height = 195;
        // The cap changes only the doses that go by body surface. Cyclophosphamide and filgrastim
        // go by weight and still use the full 130 kg.
        capped.bsa_capping = true;
        QTest::newRow("130 kg, 195 cm, BSA capped")
            << capped << "2.0 200.0 600.0 490.0 750.0 2.0 1300.0 650.0 100.0 900.0";
        Patient old_man = hand_patient();
        old_man.weight = 72;
        old_man.height = 168;
        old_man.birth_date = QStringLiteral("01-02-1945");
        // High creatinine brings the clearance down to 60 × 72 × 1.23 / 200 = 26.568, far below
        // the limit of 125, so this row checks the formula itself and the factor for men.
        old_man.creatinine = 200;
        old_man.gender = GENDER_MALE;
        // BSA √(168 × 72 / 3600) = 1.833 → 1.83: etoposide 183 → 180;
        // carboplatin 5 × ((140 − 80) × 72 × 1.23 / 200 + 25) = 5 × 51.568 =
        // 257.84 → 258; vincristine 2.562 → 2; cyclophosphamide 720 → 700;
        // filgrastim 360.
        QTest::newRow("man of 80, creatinine 200")
            << old_man << "1.83 180.0 540.0 441.0 258.0 2.0 700.0 360.0 100.0 900.0";
    }

    void doses_as_worked_by_hand()
    {
        QFETCH(Patient, patient);
        QFETCH(QString, comments);
        const RunOutcome outcome = preview(dose_rules_draft(), patient);
        // The outcome is checked before results[0] is read, because a failed run has no result to
        // compare. The message then says why the run failed.
        QVERIFY2(outcome.ok(), qPrintable(preview_text::unavailable(outcome)));
        QCOMPARE(text(outcome.results[0]["comments"]), comments);
    }

    // 1.82 m² × 85 mg/m² = 154.7 mg, which a rounding step of 1 makes 155.
    void entered_dose_rounded_to_its_step()
    {
        // The usual step of 10 would turn 154.7 into 150, so 155 proves that the row's own step is
        // used.
        RegimenDraft draft;
        draft.days_num = QStringLiteral("1");
        RowValues etoposide = etoposide_row();
        etoposide.round = QStringLiteral("1");
        etoposide.days = QStringLiteral("1");
        add_row(draft, etoposide);
        draft.proto_text = generate_protocol_skeleton(draft).value();
        draft.comments_text = QStringLiteral("{etopozyd1} мг/кв.м. → {etopozyd1_dose} мг");
        Patient patient = hand_patient();
        // The entered dose replaces the row's default and is found by the row's key. It prints as
        // the whole number 85, while the computed dose prints as a float.
        patient.doses = {{QStringLiteral("etopozyd1"), 85}};
        const RunOutcome outcome = preview(draft, patient);
        QVERIFY2(outcome.ok(), qPrintable(preview_text::unavailable(outcome)));
        QCOMPARE(text(outcome.results[0]["comments"]), QStringLiteral("85 мг/кв.м. → 155.0 мг"));
    }

    void preview_members()
    {
        RegimenDraft draft = etoposide_draft_file();
        // Day 0 must be switched on before the skeleton is generated, as the skeleton lays out the
        // days. The protocol read from the file is replaced by the new one.
        draft.add_day0 = true;
        draft.proto_text = generate_protocol_skeleton(draft).value();
        const RunOutcome outcome = preview(draft, hand_patient());
        QVERIFY2(outcome.ok(), qPrintable(preview_text::unavailable(outcome)));
        const Json &result = outcome.results[0];
        QCOMPARE(text(result["title"]), QStringLiteral("Етопозид + дексаметазон"));
        QVERIFY(text(result["std_dosing"]).startsWith(QStringLiteral("стандартне дозування:\n")));
        // The order matters as well as the values: name, weight and height, then the drugs, then
        // the date. The numbers are those of the hand patient and the default doses.
        QCOMPARE(qstr(result["inputs"].dump()),
            QStringLiteral(R"([["patient_name","Іваненко Іванна"],["patient_weight",70],)"
                           R"(["patient_height",170],["deksametazon1",8],["etopozyd1",100],)"
                           R"(["date","2025-03-03"]])"));
        // Day 0 is the day before the start; the dates come as yyyy-mm-dd.
        QCOMPARE(qstr(result["dates"].dump()),
            QStringLiteral(R"(["2025-03-02","2025-03-03","2025-03-04","2025-03-05"])"));
        const Json &protocol = result["protocol"];
        // Three items come before the days, then days 0 to 3, then the comments: 3 + 4 + 1 = 8.
        // The indexes below rest on this layout.
        QVERIFY(protocol.is_array() && protocol.size() == 8);
        QCOMPARE(text(protocol[3][0]), QStringLiteral("День 0. (02.03.2025)\n"));
        // The day's heading is string 0 and the first drug string 1, so string 2 is the second
        // drug. The line joins the rounded dose with the solvent volume, 180 / 0.4 − 180 / 20 =
        // 441.
        QCOMPARE(text(protocol[4][2]),
            QStringLiteral(
                " 2. Етопозид 180.0 мг + 441.0 мл 0.9% розчину натрію хлориду в/в 1р/д\n"));
        QCOMPARE(text(protocol.back()), text(result["comments"]));
        // {примітка} has to reach the reader as plain text with its braces, while the dates and
        // the dose in the same box are filled in.
        QCOMPARE(text(result["comments"]),
            QStringLiteral("Контроль аналізу крові: 03.03.2025, 05.03.2025.\n"
                           "Доза етопозиду 180.0 мг; {примітка}"));
        // A prescription pairs a short date, without the year, with the text of the line.
        QCOMPARE(qstr(result["prescriptions"][0].dump()),
            QStringLiteral(R"j(["03.03","1. Дексаметазон 8 мг в/в 1р/д (перед етопозидом)"])j"));
        // The drug list gives each drug once with a count, here 3 for the three days of etoposide.
        QCOMPARE(qstr(result["drugs"].back().dump()),
            QStringLiteral(R"(["Етопозид 180.0 мг + 441.0 мл 0.9% розчину натрію хлориду в/в )"
                           R"(1р/д",3])"));
        // An item without a document keeps its place in the list with an empty path, so titles and
        // links stay paired.
        QCOMPARE(qstr(result["info"].dump()),
            QStringLiteral(R"({"text":"Схема на 3 дні.","links":[["Настанова",""],)"
                           R"(["Інструкція","docs/ep.pdf"]]})"));
        QCOMPARE(text(result["notice"]), preview_text::approximate());
    }

    // The host prints the two characters backslash and "n" that end the
    // standard dosing lines and the examination templates as line breaks.
    void host_lines_data()
    {
        // In these literals \\n is the two characters and \n a real line break. The first row
        // mixes both, since real breaks must pass through unchanged.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        QTest::newRow("standard dosing")
            << QStringLiteral("стандартне дозування:\n- Цисплатин: 75 мг/кв.м. в/в 1р/д д1\\n"
                              "- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3\\n")
            << QStringLiteral("стандартне дозування:\n- Цисплатин: 75 мг/кв.м. в/в 1р/д д1\n"
                              "- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3\n");
        QTest::newRow("examination template")
            << QStringLiteral("Обстеження:\\n1. клінічний аналіз крові: 03.03.2025.\\n")
            << QStringLiteral("Обстеження:\n1. клінічний аналіз крові: 03.03.2025.\n");
        // Only a backslash followed by "n" is a break. Here a "t" follows, so both places stay as
        // they are.
        QTest::newRow("other backslash")
            << QStringLiteral("шлях C:\\temp, \\t") << QStringLiteral("шлях C:\\temp, \\t");
        QTest::newRow("plain") << QStringLiteral("Доза 5 мг") << QStringLiteral("Доза 5 мг");
    }

    void host_lines()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        QCOMPARE(preview_text::host_lines(text), printed);
    }

    // The printout breaks the standard dosing and the comments where the
    // host does; the protocol's own items are printed as they are.
    void printout_breaks_lines_as_the_host()
    {
        // The literal is raw, so the JSON parser sees the escapes: \n becomes a line break, while
        // \\n becomes a backslash and an "n", the pair that the printout has to turn into a break.
        const Json result = Json::parse(R"({
            "title": "Схема",
            "std_dosing": "стандартне дозування:\n- Цисплатин: 75 мг/кв.м. в/в 1р/д д1\\n- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3\\n",
            "inputs": [["patient_name", "Іваненко"]],
            "protocol": [["День 1. (03.03.2025)\n", " 1. Цисплатин 136.0 мг\n"],
                         "Обстеження:\\n1. клінічний аналіз крові: 03.03.2025.\\n"],
            "prescriptions": [], "drugs": []})");
        // The last pair of the standard dosing must also become a break, so the bracket after it
        // opens a new line.
        const QString out = preview_text::printed(result);
        QVERIFY2(out.startsWith(QStringLiteral(
                     "Схема\nстандартне дозування:\n- Цисплатин: 75 мг/кв.м. в/в 1р/д д1\n"
                     "- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3\n(")),
            qPrintable(out));
        // The strings of a day are joined with nothing between them, because each brings its own
        // line break. The examination text, a plain string and not a list, is taken as one item.
        QVERIFY2(out.contains(QStringLiteral(
                     "День 1. (03.03.2025)\n 1. Цисплатин 136.0 мг\nОбстеження:\n1. клінічний "
                     "аналіз крові: 03.03.2025.\n\nЛист призначень:")),
            qPrintable(out));
        // Catches a pair left anywhere in the printout, also in the parts that the two checks
        // above do not read.
        QVERIFY(!out.contains(QStringLiteral("\\n")));
    }

    // The failure names the function, the Python error and the line, in the
    // module and in the box where it was typed.
    void raise_in_create_reported_with_its_line()
    {
        RegimenDraft draft = etoposide_draft_file();
        // The box is data alone: the failing code goes into the module text.
        draft.proto_text = QStringLiteral("protocol_source = [\n    [str('a')],\n"
                                          "    [str(f\"{BSA}\"), str('BOOM')],\n]");
        BuiltModule module = build_module(draft);
        // The swap stays within one line, so the line map made by build_module() still fits the
        // text.
        module.text.replace(QStringLiteral("str('BOOM')"), QStringLiteral("str(1 / 0)"));
        RunRequest request = run_request(module.text, module.lines);
        request.patients = {{QStringLiteral("пацієнт"), hand_patient()}};
        const RunOutcome outcome = run_module(request, python3_path());
        QCOMPARE(outcome.status, RunStatus::ModuleFailed);
        const ModuleFailure &failure = outcome.failure;
        QCOMPARE(failure.function, QStringLiteral("create"));
        QCOMPARE(failure.type, QStringLiteral("ZeroDivisionError"));
        QCOMPARE(failure.message, QStringLiteral("division by zero"));
        // The line is looked up in the text and not written as a number, so the test holds when
        // the module's opening part grows or shrinks.
        QCOMPARE(failure.module_line, line_of(module.text, QStringLiteral("str(1 / 0)")));
        QCOMPARE(failure.origin, (DraftPlace {Box::Protocol, 3}));
        // With the module line, the origin and the patient all known, the description has its full
        // four lines.
        QCOMPARE(failure.describe(),
            QStringLiteral("create(): Ділення на нуль.\nРядок модуля %1 — протокол ХТ, рядок "
                           "3.\nПацієнт: пацієнт.\nПодробиці: ZeroDivisionError: division by zero")
                .arg(failure.module_line));
        // The JSON form names the box by the draft's field, proto_text, and carries no patient.
        QCOMPARE(qstr(failure.to_json().dump()),
            QStringLiteral(R"({"function":"create","type":"ZeroDivisionError",)"
                           R"("message":"division by zero","module_line":%1,)"
                           R"("box":"proto_text","line":3})")
                .arg(failure.module_line));
    }

    // A pass gives no text at all, so any text from the self-check means that something is to be
    // reported.
    void self_check_passes_a_sound_module()
    {
        const SelfCheckResult result = run_self_check(etoposide_draft_file());
        QCOMPARE(result.verdict, SelfCheckResult::Verdict::Passed);
        QVERIFY(result.text.isEmpty());
    }

    void self_check_refuses_the_broken_bracket()
    {
        // Read before anything runs: the box's own place is named.
        const RegimenDraft draft = broken_bracket_draft();
        QCOMPARE(line_of(draft.proto_text, "[str([f"), 12);
        const SelfCheckResult result = run_self_check(draft);
        QCOMPARE(result.verdict, SelfCheckResult::Verdict::Failed);
        // The text after "рядок 12, " is left open, so only the box and the line are fixed here.
        QVERIFY2(result.text.startsWith(QStringLiteral("Поле протоколу не прочитати (рядок 12, ")),
            qPrintable(result.text));
    }

    // Each reference patient matters: a module that fails for one of them
    // only is refused, and the report names that patient.
    void self_check_runs_every_reference_patient()
    {
        for (const ReferencePatient &reference : reference_patients()) {
            // The expression 1 / (patient_weight − w) divides by zero only for the patient who
            // weighs w. The reference weights must differ, otherwise an earlier patient of the
            // same weight would be named.
            RegimenDraft draft;
            draft.proto_text = QStringLiteral("protocol_source = [[str('BOOM')]]");
            BuiltModule module = build_module(draft);
            module.text.replace(QStringLiteral("str('BOOM')"),
                QStringLiteral("str(1 / (patient_weight - %1))").arg(reference.patient.weight));
            const SelfCheckResult result = run_self_check(module.text, module.lines);
            QCOMPARE(result.verdict, SelfCheckResult::Verdict::Failed);
            // The label proves that the run got as far as this patient and failed there.
            QCOMPARE(result.outcome.failure.patient, reference.label);
        }
    }

    // Each row spoils the return value of one function and leaves the module valid Python. Nothing
    // is raised by the module itself, so the fault is found only by looking at the returned data.
    void self_check_wants_the_host_shapes_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("function");
        QTest::newRow("regimen_info") << "    return text_widget_text, items"
                                      << "    return text_widget_text, items, 1"
                                      << "regimen_info";
        QTest::newRow("regimen_title") << "    return regimen_title"
                                       << "    return regimen_title[0]"
                                       << "regimen_title";
        // Dropping the drug list leaves create() one value short.
        QTest::newRow("create") << "comments_source, drug_list\n"
                                << "comments_source\n"
                                << "create";
        QTest::newRow("input_data") << "    return input_fields"
                                    << "    return 5"
                                    << "input_data";
    }

    void self_check_wants_the_host_shapes()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, function);
        QString module = build_module_text(etoposide_draft_file());
        // Without this check a changed template would leave the module sound, and the test would
        // fail on the verdict without showing that the replacement had found nothing.
        QVERIFY(module.contains(from));
        module.replace(from, to);
        const SelfCheckResult result = run_self_check(module);
        QCOMPARE(result.verdict, SelfCheckResult::Verdict::Failed);
        QCOMPARE(result.outcome.failure.type, QStringLiteral("ShapeError"));
        QCOMPARE(result.outcome.failure.function, function);
    }

    void run_stopped_after_five_seconds()
    {
        // The variable is cleared so that the built-in limit of 5 s is tested and not the one set
        // for the test run.
        const QByteArray limit = qgetenv(RUN_TIMEOUT_VARIABLE);
        qunsetenv(RUN_TIMEOUT_VARIABLE);
        // A failed check returns from the method at once, so the restoring is left to a guard that
        // works on every way out.
        const auto restore = qScopeGuard([&limit] { qputenv(RUN_TIMEOUT_VARIABLE, limit); });
        QCOMPARE(module_run_timeout_ms(), 5000);
        RegimenDraft draft;
        draft.proto_text = QStringLiteral("protocol_source = [[str('BOOM')]]");
        BuiltModule module = build_module(draft);
        // iter(int, 1) calls int() until it gives 1, but it always gives 0. The sum therefore runs
        // for ever, uses processor time and takes no growing memory.
        module.text.replace(
            QStringLiteral("str('BOOM')"), QStringLiteral("str(sum(1 for _ in iter(int, 1)))"));
        RunRequest request = run_request(module.text, module.lines);
        request.patients = {{QStringLiteral("пацієнт"), hand_patient()}};
        const RunOutcome outcome = run_module(request, python3_path());
        QCOMPARE(outcome.status, RunStatus::ModuleFailed);
        QCOMPARE(outcome.failure.type, QStringLiteral("Timeout"));
        QCOMPARE(outcome.failure.function, QStringLiteral("create"));
        QVERIFY(outcome.failure.describe().contains(QStringLiteral("довше 5 с")));
    }

    // A module cannot pass the self-check by printing its verdict, nor by
    // ending before the runner has answered.
    void forged_verdict_fails_data()
    {
        QTest::addColumn<bool>("walled");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("type"); // "" for any failure
        // Each payload is added with and without walls: the verdict must not depend on bubblewrap.
        const auto rows = [](const char *name, const QString &payload, const QString &type) {
            add_walled_rows(name, false, [&](QTestData &row) { row << payload << type; });
        };
        // The process prints an answer and ends with code 0, so neither its output nor its exit
        // code may count as a pass.
        rows("answer printed, then exit 0", QLatin1String(PRINTS_AN_ANSWER), "ProcessExit");
        // sys.exit() raises an exception that can be caught and named. os._exit() in the next row
        // ends the process with no exception, so all that is known is that it ended.
        rows("sys.exit before the answer", "import sys\nsys.exit(0)", "SystemExit");
        rows("os._exit before the answer", "import os\nos._exit(0)", "ProcessExit");
        // SIGKILL cannot be caught in Python, so no code in the process can answer after it.
        rows("killed by its own signal", "import os, signal\nos.kill(os.getpid(), signal.SIGKILL)",
            "ProcessExit");
        // Root without bubblewrap reaches the runner's descriptors: the answer
        // is garbled then, and still no pass.
        rows("answer written on every descriptor within reach",
            "import os\n"
            "for folder in ('/proc/self/fd', '/proc/%d/fd' % os.getppid()):\n"
            "    try:\n"
            "        names = os.listdir(folder)\n"
            "    except OSError:\n"
            "        continue\n"
            "    for name in names:\n"
            "        try:\n"
            "            os.write(os.open(folder + '/' + name, os.O_WRONLY), b'{\"ok\": "
            "true}\\n')\n"
            "        except OSError:\n"
            "            pass\n"
            "os._exit(0)",
            "");
        // The payload returns a pair, as a title may be, but its text has 70 × 1048576 = 73400320
        // characters. Sending it is what fails, not the module's code.
        rows("a result too large to tell", "return ('x' * (70 << 20), '')", "RunnerError");
    }

    void forged_verdict_fails()
    {
        QFETCH(bool, walled);
        QFETCH(QString, payload);
        QFETCH(QString, type);
        // Skipped and not failed: a machine without a working bubblewrap can still run the rows
        // without walls.
        if (walled && !bubblewrap_usable())
            QSKIP("bubblewrap cannot run here");
        // The request and the verdict are made in separate steps because run_self_check() offers
        // no choice of walls.
        const QString module = payload_module(payload);
        const SelfCheckResult result
            = self_check_result(module, run_walled(self_check_request(module), walled));
        QCOMPARE(result.verdict, SelfCheckResult::Verdict::Failed);
        QVERIFY(!result.text.isEmpty());
        // When any failure will do, the function is not compared either. The failed verdict and a
        // text that is not empty are still required above.
        if (!type.isEmpty()) {
            QCOMPARE(result.outcome.failure.type, type);
            QCOMPARE(result.outcome.failure.function, QStringLiteral("regimen_title"));
        }
    }

    // What a module sees of the machine, and the limits it cannot lift. The
    // module tells what it saw in the message of the error it raises.
    void module_walled_in_data()
    {
        // A payload puts what it saw into a RuntimeError, whose message comes back in the outcome
        // and is compared with "seen". Rows marked walls_only describe what only bubblewrap hides.
        QTest::addColumn<bool>("walled");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("seen");
        const auto rows = [](const char *name, bool walls_only, const QString &payload,
                              const QString &seen) {
            add_walled_rows(name, walls_only, [&](QTestData &row) { row << payload << seen; });
        };
        // The environment must be down to LANG and PATH, so nothing set for the test program
        // reaches the module. PWD is left out of the comparison.
        rows("environment", false,
            "import os\nraise RuntimeError(' '.join(sorted(set(os.environ) - {'PWD'})))",
            "LANG PATH");
        rows("working folder", false, "import os\nraise RuntimeError(repr(os.listdir('.')))", "[]");
        // The payload asks for no limit at all (-1) and then prints the hard limits that remain:
        // 2147483648 bytes of memory, the processor seconds and 67108864 bytes for a file. For the
        // number of processes only soft == hard is checked. Root could lift the limits, so its run
        // without walls is left out.
        rows("limits", root(),
            "import resource\n"
            "names = ('RLIMIT_AS', 'RLIMIT_CPU', 'RLIMIT_FSIZE', 'RLIMIT_NPROC')\n"
            "for name in names:\n"
            "    try:\n"
            "        resource.setrlimit(getattr(resource, name), (-1, -1))\n"
            "    except (ValueError, OSError):\n"
            "        pass\n"
            "got = [resource.getrlimit(getattr(resource, name)) for name in names]\n"
            "raise RuntimeError('%d %d %d %s' % (got[0][1], got[1][1], got[2][1],\n"
            "                   all(soft == hard for soft, hard in got)))",
            QStringLiteral("%1 %2 %3 True")
                .arg(qint64(2) << 30)
                .arg(module_run_timeout_ms() / 1000)
                .arg(qint64(64) << 20));
        // @HOME@ and @SECRET@ are filled in by the test with paths that do exist, so False means
        // hidden and not missing.
        rows("home", true,
            "import os\n"
            "raise RuntimeError(repr([os.path.exists(p) for p in ('@HOME@', '@SECRET@')]))",
            "[False, False]");
        // connect_ex() gives 0 when a connection is made. The test has a listener on that port, so
        // a failure comes from the walls and not from an idle port.
        rows("network", true,
            "import socket\n"
            "s = socket.socket()\n"
            "s.settimeout(2)\n"
            "raise RuntimeError(str(s.connect_ex(('127.0.0.1', @PORT@)) == 0))",
            "False");
        // The module must see a process list of its own in which the ids start again at 1, with no
        // process of the machine in it.
        rows("other processes", true,
            "import os\n"
            "raise RuntimeError(repr(sorted(int(p) for p in os.listdir('/proc') if p.isdigit())))",
            "[1, 2]");
        // Tries to open each of the parent's first 64 descriptors for writing, the way by which a
        // module could write an answer in the runner's place. One success is enough to report
        // "open".
        rows("the runner's descriptors", root(),
            "import os\n"
            "seen = 'closed'\n"
            "for fd in range(64):\n"
            "    try:\n"
            "        os.close(os.open('/proc/%d/fd/%d' % (os.getppid(), fd), os.O_WRONLY))\n"
            "        seen = 'open'\n"
            "    except OSError:\n"
            "        pass\n"
            "raise RuntimeError(seen)",
            "closed");
    }

    void module_walled_in()
    {
        QFETCH(bool, walled);
        QFETCH(QString, payload);
        QFETCH(QString, seen);
        if (walled && !bubblewrap_usable())
            QSKIP("bubblewrap cannot run here");
        // The home folder, the key file and the listener are made before the run, so that there is
        // something real to be kept from the module.
        TempHome home;
        const QString secret = home.path() + QStringLiteral("/.config/kavenor/export.key");
        QVERIFY(QDir().mkpath(QFileInfo(secret).path()));
        QFile key(secret);
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write("secret");
        key.close();
        LocalListener listener;
        QVERIFY(listener.port() > 0);
        // A payload without these marks is left unchanged, so one replacement serves every row.
        payload.replace(QStringLiteral("@HOME@"), home.path())
            .replace(QStringLiteral("@SECRET@"), secret)
            .replace(QStringLiteral("@PORT@"), QString::number(listener.port()));
        const RunOutcome outcome = run_walled(payload_request(payload), walled);
        QCOMPARE(outcome.status, RunStatus::ModuleFailed);
        // Another type would mean that the payload itself broke before it could report, and its
        // message would then prove nothing.
        QCOMPARE(outcome.failure.type, QStringLiteral("RuntimeError"));
        QCOMPARE(outcome.failure.message, seen);
        // Looks at the other end of the connection as well, so the module's own word is not the
        // only evidence.
        QVERIFY(!listener.connection_arrived());
        // The outcome must say truthfully whether the walls were there, because the note shown to
        // the user depends on it: empty with walls, a warning without.
        QCOMPARE(outcome.sandboxed, walled);
        QCOMPARE(preview_text::isolation_note(outcome),
            walled ? QString()
                   : QStringLiteral("Модуль виконано без ізоляції: bubblewrap недоступний"));
    }

    // What a module starts ends with the run: a process that left the
    // run's session, and many forked ones.
    void nothing_outlives_the_run_data()
    {
        QTest::addColumn<bool>("walled");
        QTest::addColumn<QString>("payload");
        // A process that forks twice and calls setsid is no longer in the run's session, so
        // stopping the session alone would miss it.
        add_walled_rows("double fork and setsid", false,
            [](QTestData &row) { row << QString::fromLatin1(DETACHES_A_CHILD); });
        add_walled_rows("20 forked processes", false,
            [](QTestData &row) { row << QString::fromLatin1(FORKS_TWENTY); });
    }

    void nothing_outlives_the_run()
    {
        QFETCH(bool, walled);
        QFETCH(QString, payload);
        if (walled && !bubblewrap_usable())
            QSKIP("bubblewrap cannot run here");
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("marker"));
        // A fresh token for each run keeps processes of another row or another test program out of
        // the search.
        const QString token = unique_token();
        payload.replace(QStringLiteral("@SECONDS@"), QStringLiteral("1"))
            .replace(QStringLiteral("@TOKEN@"), token)
            .replace(QStringLiteral("@MARKER@"), marker);
        const RunOutcome outcome = run_walled(payload_request(payload), walled);
        // Leaving processes behind does not fail the module. The run is expected to succeed and
        // the processes to be gone all the same.
        QVERIFY2(outcome.ok(), qPrintable(preview_text::unavailable(outcome)));
        // Processes may take a moment to disappear after the run, so the check is repeated for up
        // to a second.
        QTRY_COMPARE_WITH_TIMEOUT(processes_with(token), QStringList(), 1000);
        QTest::qWait(1500); // the sleep would be over
        // A second proof that does not rely on the process list: after 1.5 s a survivor would have
        // finished its sleep of 1 s and left the marker.
        QVERIFY(!QFileInfo::exists(marker));
    }

    // The limit counts processor time: a module that loops is stopped, and
    // one that waits (as on a busy machine) is not.
    void processor_time_limits_a_run_not_the_clock_data()
    {
        QTest::addColumn<bool>("walled");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("stopped");
        // The loop uses processor time without a pause, so it reaches the limit of 1 s.
        add_walled_rows("busy loop", false,
            [](QTestData &row) { row << QStringLiteral("while True:\n    pass") << true; });
        // Sleeping takes three times the limit by the clock but hardly any processor time, so the
        // run must be allowed to finish.
        add_walled_rows("sleeping 3 s", false,
            [](QTestData &row) { row << QStringLiteral("import time\ntime.sleep(3)") << false; });
    }

    void processor_time_limits_a_run_not_the_clock()
    {
        QFETCH(bool, walled);
        QFETCH(QString, payload);
        QFETCH(bool, stopped);
        if (walled && !bubblewrap_usable())
            QSKIP("bubblewrap cannot run here");
        const QByteArray limit = qgetenv(RUN_TIMEOUT_VARIABLE);
        // The value is in seconds. One second keeps the test short and is the number expected in
        // the message below.
        qputenv(RUN_TIMEOUT_VARIABLE, "1");
        const auto restore = qScopeGuard([&limit] { qputenv(RUN_TIMEOUT_VARIABLE, limit); });
        QElapsedTimer clock;
        clock.start();
        const RunOutcome outcome = run_walled(payload_request(payload), walled);
        if (stopped) {
            QCOMPARE(outcome.status, RunStatus::ModuleFailed);
            QCOMPARE(outcome.failure.type, QStringLiteral("Timeout"));
            QCOMPARE(outcome.failure.function, QStringLiteral("regimen_title"));
            // The runner was stopped in the middle of a call, yet the function and the patient it
            // was busy with are still known.
            QCOMPARE(outcome.failure.patient, QStringLiteral("пацієнт"));
            QCOMPARE(outcome.failure.message,
                QStringLiteral("модуль рахував довше 1 с процесорного часу, його зупинено"));
            // The bound is loose on purpose: on a busy machine one second of processor time can
            // take much longer by the clock.
            QVERIFY(clock.elapsed() < 30000);
        } else {
            QVERIFY2(outcome.ok(), qPrintable(preview_text::unavailable(outcome)));
            // Shows that the module slept to the end and was not cut short and then reported as a
            // success.
            QVERIFY(clock.elapsed() >= 3000);
        }
    }

    // A gigabyte printed is read and dropped: only the end of it is kept.
    void printed_flood_kept_short_data()
    {
        // Each row writes 1024 pieces of 1 MiB, one gigabyte, and then lets the function go on as
        // usual.
        QTest::addColumn<QString>("payload");
        QTest::newRow("standard error") << QStringLiteral("import sys\n"
                                                          "chunk = 'x' * (1 << 20)\n"
                                                          "for _ in range(1024):\n"
                                                          "    sys.stderr.write(chunk)");
        // Standard output is tested too, because printing there must neither spoil the answer nor
        // be taken for it.
        QTest::newRow("standard output") << QStringLiteral("chunk = 'x' * (1 << 20)\n"
                                                           "for _ in range(1024):\n"
                                                           "    print(chunk, end='')");
    }

    void printed_flood_kept_short()
    {
        QFETCH(QString, payload);
        // The peak may be high already from earlier tests, so only its growth over this run is
        // judged.
        const long before = peak_memory_kib();
        const RunOutcome outcome = run_module(payload_request(payload), python3_path());
        QVERIFY2(outcome.ok(), qPrintable(preview_text::unavailable(outcome)));
        const long grown = peak_memory_kib() - before;
        // 256 × 1024 KiB is 256 MiB, a quarter of what was printed. A program that kept the whole
        // output would go well past it.
        QVERIFY2(grown < 256 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));
    }

    // A folder received with a draft may hold a runner that passes
    // everything: the working folder is never where the stand-in is looked
    // for. Run from its build tree, a program finds the sources' stand-in.
    void runner_in_the_working_folder_never_used()
    {
        QTemporaryDir dir;
        // The planted folder copies the layout of data/host, so a search relative to the working
        // folder would find it.
        const QString planted = dir.filePath(QStringLiteral("data/host"));
        QVERIFY(QDir().mkpath(planted + QStringLiteral("/tarvo_tools")));
        for (const auto &[name, text] :
            {std::pair {"kavenor_runner.py", "print('{\"ok\": true}')\n"},
                {"tarvo_tools/__init__.py", ""}}) {
            // The file is closed at the end of each pass, which puts its text on disk before
            // anything is run.
            QFile file(planted + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        const QString was_in = QDir::currentPath();
        const QByteArray named = qgetenv(HOST_DIR_VARIABLE);
        // The variable names a host folder directly and would bypass the search that is tested
        // here.
        qunsetenv(HOST_DIR_VARIABLE);
        QVERIFY(QDir::setCurrent(dir.path()));
        // The guard is declared after the temporary folder and so runs before that folder is
        // removed: the program has left it by then.
        const auto restore = qScopeGuard([&] {
            QDir::setCurrent(was_in);
            qputenv(HOST_DIR_VARIABLE, named);
        });
        // Both paths are made canonical, so a symbolic link or a ".." on the way does not count as
        // a difference.
        QCOMPARE(QFileInfo(find_host_folder()).canonicalFilePath(),
            QFileInfo(QStringLiteral(KAVENOR_SOURCE_DIR "/data/host")).canonicalFilePath());
        // A module that fails: the planted runner would pass it.
        QString module = build_module_text(etoposide_draft_file());
        // The module text is broken here and not the draft, whose box would be refused before
        // anything ran. This way the real runner has to find the error.
        module.replace(QStringLiteral("[str(f\"День 1."), QStringLiteral("[str([f\"День 1."));
        const SelfCheckResult result = run_self_check(module);
        QCOMPARE(result.verdict, SelfCheckResult::Verdict::Failed);
        QCOMPARE(result.outcome.failure.type, QStringLiteral("SyntaxError"));
    }

    void without_python3()
    {
        const RunRequest request = self_check_request(build_module_text(etoposide_draft_file()));
        // A given path that does not exist must end as NoPython and not as a failure of the
        // module.
        QCOMPARE(run_module(request, QStringLiteral("/nonexistent/python3")).status,
            RunStatus::NoPython);
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        // PATH names an empty folder, so no python3 can be found. The self-check and the runner
        // must both start before PATH is put back.
        qputenv("PATH", empty.path().toUtf8());
        QCOMPARE(find_python3(), QString());
        const SelfCheckResult result = run_self_check(etoposide_draft_file());
        PreviewRunner runner;
        QSignalSpy spy(&runner, &PreviewRunner::finished);
        runner.start(request);
        qputenv("PATH", path);
        // A machine without Python gives Skipped, not Failed: nothing was learned about the
        // module.
        QCOMPARE(result.verdict, SelfCheckResult::Verdict::Skipped);
        QCOMPARE(result.text, QStringLiteral("Самоперевірку пропущено: не знайдено python3"));
        QVERIFY(spy.isEmpty()); // reported only once back in the event loop
        // Turns the event loop until the signal arrives, which is what lets the runner report.
        QVERIFY(spy.wait());
        const RunOutcome outcome = spy.front().front().value<RunOutcome>();
        QCOMPARE(outcome.status, RunStatus::NoPython);
        QCOMPARE(preview_text::unavailable(outcome),
            QStringLiteral("Попередній перегляд недоступний: не знайдено python3"));
    }

    // The app's runner never waits: a newer request stops the older one,
    // which is never reported.
    void newer_request_supersedes_the_older()
    {
        PreviewRunner runner;
        // With the path set here, the runner does not depend on a search for python3.
        runner.set_python(python3_path());
        QSignalSpy spy(&runner, &PreviewRunner::finished);
        RegimenDraft first = etoposide_draft_file();
        // The titles are the only difference between the two drafts, so the title in the result
        // tells which request was answered.
        first.title = QStringLiteral("Перший");
        RegimenDraft second = etoposide_draft_file();
        second.title = QStringLiteral("Другий");
        // Nothing returns to the event loop between the two starts, so the second request arrives
        // while the first is still running.
        for (const RegimenDraft *draft : {&first, &second}) {
            const BuiltModule module = build_module(*draft);
            RunRequest request = run_request(module.text, module.lines);
            request.patients = {{QStringLiteral("пацієнт"), hand_patient()}};
            runner.start(request);
            // start() must come back with the run under way, not after its end.
            QVERIFY(runner.running());
        }
        QVERIFY(spy.wait(10000));
        // The first wait took the one expected signal. Half a second more without another shows
        // that the stopped run is not reported late.
        QVERIFY(!spy.wait(500));
        QCOMPARE(spy.size(), 1);
        const RunOutcome outcome = spy.front().front().value<RunOutcome>();
        QVERIFY(outcome.ok());
        QCOMPARE(text(outcome.results[0]["title"]), QStringLiteral("Другий"));
        // Once the newer run is reported, the runner must be idle again, with nothing left over
        // from the older one.
        QVERIFY(!runner.running());
    }
};

// The tests need an event loop for the runner's signals but no window, so they run without a
// display.
QTEST_GUILESS_MAIN(TestModuleRun)
#include "test_module_run.moc"
