// The review sheet: its content from a draft and the doses given to it, read
// back from the PDF as text, as a reviewer's tools read it.
#include "export/module_fingerprint.h"
#include "generate/module_builder.h"
#include "generate/protocol_skeleton.h"
#include "preview/python_host.h"
#include "review/review_document.h"
#include "review/review_doses.h"
#include "review/review_printer.h"
#include "review/review_run.h"
#include "review/review_sheet.h"

#include "generate/draft_fixtures.h"
#include "pdf_text.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// The worked regimen with its skeleton and texts: the check finds nothing.
RegimenDraft clean_draft()
{
    RegimenDraft draft = worked_draft();
    draft.proto_text = *generate_protocol_skeleton(draft);
    draft.std_text = "- Дексаметазон: 8 мг в/в 1р/д д1\n- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3";
    draft.comments_text = "Контроль аналізу крові: {d[1]}, {d[3]}.";
    return draft;
}

// Doses as a run of the worked draft gives them for a patient of 1.82 m²
// (etoposide 100 mg/m² rounded to 10: 180 mg, three days).
ReviewDoses worked_doses()
{
    ReviewDoses doses;
    doses.state = ReviewDoses::State::Done;
    doses.patients.push_back({review_text::sample_patient(), "70 кг, 170 см", "1.82 м²",
        {{"Дексаметазон", "8 мг", "8 мг", "", "", true},
            {"Етопозид", "100 мг/кв.м.", "180 мг", "540 мг", "441 мл", false}}});
    doses.patients.push_back({"Мала доросла", "45 кг, 150 см", "1.37 м²",
        {{"Дексаметазон", "8 мг", "8 мг", "", "", true},
            {"Етопозид", "100 мг/кв.м.", "140 мг", "420 мг", "343 мл", false}}});
    doses.preview = "День 1. (03.03.2025)\n 1. Етопозид 180.0 мг + 441.0 мл";
    return doses;
}

// The sheet's PDF read back: its pages, and the whole text with every run of
// blanks made one.
struct ReadBack
{
    QStringList pages;
    QString text;
};

ReadBack read_back(const ReviewSheet &sheet, PdfTextOrder order = PdfTextOrder::Layout)
{
    const Result<QByteArray> pdf = review_pdf(sheet);
    if (!pdf) {
        qWarning("review_pdf: %s", qPrintable(pdf.error()));
        return {};
    }
    QString error;
    ReadBack back;
    back.pages = pdf_pages(*pdf, &error, order);
    if (back.pages.isEmpty())
        qWarning("%s", qPrintable(error));
    back.text = simplified(back.pages.join(QLatin1Char('\n')));
    return back;
}

// Oxaliplatin in a fixed 250 ml, leucovorin, and fluorouracil twice: a
// bolus and a 46-hour infusion whose volume the module computes.
RegimenDraft folfox_draft()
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
                .freq = "1р/д",
                .solvent = " + 250.0 мл 0.9% розчину натрію хлориду"},
            {.name = "Фторурацил",
                .key = "ftoruratsyl1",
                .units = "мг/кв.м.",
                .default_dose = "400",
                .route = "в/в болюсно",
                .days = "1",
                .freq = "1р/д"},
            {.name = "Фторурацил",
                .key = "ftoruratsyl2",
                .units = "мг/кв.м.",
                .default_dose = "2400",
                .route = "в/в інфузія 46 год",
                .days = "1-2",
                .freq = "однократно",
                .solvent = " + розрахувати 0.9% розчину натрію хлориду",
                .round = "10",
                .c_init = "50 мг/мл",
                .c_final = "10 мг/мл"}});
    draft.title = "FOLFOX-6 модифікований";
    draft.proto_text = *generate_protocol_skeleton(draft);
    return draft;
}

// The doses of the FOLFOX draft for a patient of 1.82 m², as the runner
// gives them.
ReviewDoses folfox_doses(const RegimenDraft &draft)
{
    const Json result = Json::parse(R"({
        "inputs": [["oksaliplatyn1", 85], ["kaltsiiu_folinat1", 400], ["ftoruratsyl1", 400],
                   ["ftoruratsyl2", 2400]],
        "variables": {"BSA": 1.82, "oksaliplatyn1_dose": 155.0, "oksaliplatyn1_total": 155.0,
                      "kaltsiiu_folinat1_dose": 728.0, "kaltsiiu_folinat1_total": 728.0,
                      "ftoruratsyl1_dose": 728.0, "ftoruratsyl1_total": 728.0,
                      "ftoruratsyl2_dose": 4370.0, "ftoruratsyl2_total": 8740.0,
                      "ftoruratsyl2_solvent_vol": 349.6}})");
    ReviewDoses doses;
    doses.state = ReviewDoses::State::Done;
    doses.patients.push_back(
        patient_doses(draft, review_text::sample_patient(), "70 кг, 170 см", result));
    doses.preview = "День 1. (03.03.2025)";
    return doses;
}

// A draft of `count` calculated drugs over a four-week cycle, each on its
// own days.
RegimenDraft long_draft(int count)
{
    RegimenDraft draft;
    draft.title = "Довга схема";
    draft.days_num = "28";
    for (int i = 1; i <= count; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        add_row(draft,
            {.name = "Препарат " + number,
                .key = "drug" + number,
                .units = "мг/кв.м.",
                .default_dose = QString::number(10 * i),
                .route = "в/в",
                .days = QString::number(1 + i % 28),
                .freq = "1р/д"});
    }
    draft.proto_text = *generate_protocol_skeleton(draft);
    return draft;
}

// On every page where lines matching `row` appear, `header` appears above
// the first of them. Returns the number of such pages, or -1 when a page
// lacks the header.
int pages_with_header(
    const QStringList &pages, const QRegularExpression &row, const QString &header)
{
    int count = 0;
    for (const QString &page : pages) {
        const QStringList lines = page.split(QLatin1Char('\n'));
        qsizetype first_row = -1;
        for (qsizetype i = 0; i < lines.size() && first_row < 0; ++i) {
            if (row.match(lines[i]).hasMatch())
                first_row = i;
        }
        if (first_row < 0)
            continue;
        ++count;
        bool found = false;
        for (qsizetype i = 0; i < first_row && !found; ++i)
            found = lines[i].contains(header);
        if (!found)
            return -1;
    }
    return count;
}

// Text of the document as it reads, without the invisible marks that say
// where a line may not or may break (word joiner, zero-width space).
QString readable(QString text)
{
    return text.remove(QChar(0x2060)).remove(QChar(0x200B));
}

// The table of the document whose first cell holds the text.
QTextTable *table_starting(QTextDocument *document, const QString &first_cell)
{
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        QTextCursor cursor = table->cellAt(0, 0).firstCursorPosition();
        cursor.setPosition(
            table->cellAt(0, 0).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        if (readable(cursor.selectedText()) == first_cell)
            return table;
    }
    return nullptr;
}

QString cell_text(QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return readable(cursor.selectedText()).replace(QChar(QChar::LineSeparator), QLatin1Char('|'));
}

} // namespace

class TestReviewSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (pdftotext_path().isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed: scripts/deps.sh installs it");
    }

    // Everything the sheet must hold, read back from the PDF as text.
    void worked_example_reads_back()
    {
        const RegimenDraft draft = clean_draft();
        const ReviewSheet sheet = review_sheet(draft, worked_doses(), QDate(2025, 3, 3));
        QVERIFY(sheet.findings.empty());
        const QString fingerprint = *module_text_fingerprint(build_module_text(draft));
        QCOMPARE(sheet.fingerprint, fingerprint);

        const ReadBack back = read_back(sheet);
        const QString &text = back.text;
        QVERIFY(!text.isEmpty());
        for (const QString &expected : {
                 // the title, the cycle and day 0
                 QStringLiteral("Етопозид + дексаметазон"),
                 QStringLiteral("Довжина циклу: 3 дн. День 0: ні."),
                 // the drug table
                 QStringLiteral("1 Дексаметазон 8 мг в/в 1 1р/д фіксована доза (deksametazon1)"),
                 QStringLiteral("2 Етопозид 100 мг/кв.м. в/в 1-3 1р/д + розрахувати 20 мг/мл → "
                                "0.4 10 на ППТ (etopozyd1)"),
                 // the calendar, dated from the sample patient's start
                 QStringLiteral("Препарат / день 1 2 3 03.03 04.03 05.03"),
                 QStringLiteral("Дексаметазон ●"),
                 QStringLiteral("Етопозид ● ● ●"),
                 // the standard dosing text
                 QStringLiteral("- Дексаметазон: 8 мг в/в 1р/д д1"),
                 QStringLiteral("- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3"),
                 // the doses of each patient, BSA first
                 QStringLiteral("Зразковий пацієнт 70 кг, 170 см; ППТ: 1.82 м²"),
                 QStringLiteral("Дексаметазон 8 мг 8 мг (фіксована) — —"),
                 QStringLiteral("Етопозид 100 мг/кв.м. 180 мг 540 мг 441 мл"),
                 QStringLiteral("Мала доросла 45 кг, 150 см; ППТ: 1.37 м²"),
                 QStringLiteral("Етопозид 100 мг/кв.м. 140 мг 420 мг 343 мл"),
                 // the printed protocol
                 QStringLiteral("День 1. (03.03.2025) 1. Етопозид 180.0 мг + 441.0 мл"),
                 QStringLiteral("Зауважень немає"),
                 // the fingerprint, the date and version, the lines to sign
                 QStringLiteral("Відбиток модуля: ") + fingerprint,
                 QStringLiteral("Програма: ") + program_version(),
                 sheet.made.toString(QStringLiteral("dd.MM.yyyy")),
                 QStringLiteral("ПІБ Підпис Дата"),
                 QStringLiteral("Склав: ____"),
                 QStringLiteral("Перевірив: ____"),
             })
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n\n") + text));
        // The doses stand under the notice that they are approximate.
        const qsizetype notice = text.indexOf(review_text::doses_notice());
        QVERIFY2(notice >= 0, qPrintable(text));
        QVERIFY(notice < text.indexOf(QStringLiteral("Зразковий пацієнт 70 кг")));
        // The sections come in their order.
        qsizetype at = 0;
        for (const char *heading : {"Препарати", "Комбіновані введення", "Календар циклу",
                 "Стандартне дозування", "Дози", "Надрукований протокол для зразкового пацієнта",
                 "Зауваження перевірки", "Відбиток модуля", "Підписи"}) {
            const qsizetype found = text.indexOf(QString::fromUtf8(heading), at);
            QVERIFY2(found >= at, qPrintable(heading));
            at = found;
        }
        // The foot of each page names the module too.
        for (int page = 1; page <= back.pages.size(); ++page)
            QVERIFY(back.pages[page - 1].contains(
                QStringLiteral("Етопозид + дексаметазон · Відбиток модуля: %1 · сторінка %2 з %3")
                    .arg(fingerprint)
                    .arg(page)
                    .arg(back.pages.size())));
    }

    // The doses from the real runner with the stand-in of the host, checked
    // by hand: the sample patient (70 kg, 170 cm) has √(170 × 70 / 3600) =
    // 1.82 m², etoposide 100 mg/m² × 1.82 = 182 mg rounded to 10: 180 mg, 540
    // mg over three days, 180 / 0.4 − 180 / 20 = 441 ml; then each reference
    // patient of the self-check.
    void doses_from_the_runner()
    {
        if (find_python3().isEmpty())
            QSKIP("python3 is not on the PATH");
        const RegimenDraft draft = clean_draft();
        Patient patient = sample_patient();
        patient.start = QDate(2025, 3, 3);
        const ReviewRun run = run_for_review(draft, patient);
        QCOMPARE(run.doses.state, ReviewDoses::State::Done);
        QCOMPARE(run.start, QDate(2025, 3, 3));
        QCOMPARE(run.doses.patients.size(), std::size_t(reference_patients().size() + 1));
        const PatientDoses &sample = run.doses.patients.front();
        QCOMPARE(sample.label, review_text::sample_patient());
        QCOMPARE(sample.bsa, QStringLiteral("1.82 м²"));
        QCOMPARE(sample.drugs.size(), std::size_t(2));
        QCOMPARE(sample.drugs[0].dose, QStringLiteral("8 мг"));
        QVERIFY(sample.drugs[0].fixed);
        QCOMPARE(sample.drugs[1].entered, QStringLiteral("100 мг/кв.м."));
        QCOMPARE(sample.drugs[1].dose, QStringLiteral("180 мг"));
        QCOMPARE(sample.drugs[1].total, QStringLiteral("540 мг"));
        QCOMPARE(sample.drugs[1].solvent, QStringLiteral("441 мл"));
        for (qsizetype i = 0; i < reference_patients().size(); ++i)
            QCOMPARE(run.doses.patients[std::size_t(i) + 1].label, reference_patients()[i].label);
        // 130 kg and 195 cm with capping: 2.0 m², 200 mg. The label says
        // the weight, the height and the capping; the measures do not say
        // them again.
        const auto capped = std::find_if(
            run.doses.patients.begin(), run.doses.patients.end(), [](const PatientDoses &doses) {
                return doses.label == QStringLiteral("130 кг, 195 см, обмеження ППТ");
            });
        QVERIFY(capped != run.doses.patients.end());
        QVERIFY2(capped->measures.startsWith(QStringLiteral("креатинін 90 мкмоль/л, чоловіча")),
            qPrintable(capped->measures));
        QVERIFY(!capped->measures.contains(QStringLiteral("ППТ")));
        QCOMPARE(capped->bsa, QStringLiteral("2 м²"));
        QCOMPARE(capped->drugs[1].dose, QStringLiteral("200 мг"));
        QVERIFY2(
            run.doses.preview.contains(QStringLiteral("День 1.")), qPrintable(run.doses.preview));

        const ReadBack back = read_back(review_sheet(draft, run.doses, run.start));
        const QString &text = back.text;
        for (const QString &expected : {
                 QStringLiteral("Зразковий пацієнт 70 кг, 170 см"),
                 QStringLiteral("ППТ: 1.82 м²"),
                 QStringLiteral("Етопозид 100 мг/кв.м. 180 мг 540 мг 441 мл"),
                 QStringLiteral("ППТ: 2 м²"),
                 QStringLiteral("Етопозид 100 мг/кв.м. 200 мг 600 мг"),
             })
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n\n") + text));
        const qsizetype notice = text.indexOf(review_text::doses_notice());
        QVERIFY(notice >= 0 && notice < text.indexOf(QStringLiteral("Зразковий пацієнт 70 кг")));
        QVERIFY(text.indexOf(QStringLiteral("Надрукований протокол для зразкового пацієнта"))
            < text.lastIndexOf(QStringLiteral("День 3.")));
    }

    // A module that raises is reported in place of the doses, with its line.
    void runner_failure_reaches_the_sheet()
    {
        if (find_python3().isEmpty())
            QSKIP("python3 is not on the PATH");
        RegimenDraft draft = clean_draft();
        draft.proto_text.replace(
            QStringLiteral("[str(f\"День 1."), QStringLiteral("[str([f\"День 1."));
        const ReviewRun run = run_for_review(draft, sample_patient());
        QCOMPARE(run.doses.state, ReviewDoses::State::ModuleFailed);
        QVERIFY(!run.doses.failure.isEmpty());
        QVERIFY(run.doses.patients.empty());
    }

    void without_python_the_sheet_says_so()
    {
        ReviewDoses doses;
        doses.state = ReviewDoses::State::NoPython;
        const ReadBack back = read_back(review_sheet(clean_draft(), doses, QDate(2025, 3, 3)));
        QVERIFY2(
            back.text.contains("Дози не пораховано: не знайдено python3"), qPrintable(back.text));
        QVERIFY(back.text.contains("Попередній перегляд недоступний: не знайдено python3"));
        // Everything that needs no run is still there.
        QVERIFY(back.text.contains(review_text::doses_notice()));
        QVERIFY(back.text.contains("Етопозид ● ● ●"));
        QVERIFY(back.text.contains("Відбиток модуля: "));
    }

    void module_failure_is_told_in_place_of_the_doses()
    {
        ReviewDoses doses;
        doses.state = ReviewDoses::State::ModuleFailed;
        doses.failure = "create(): NameError: name 'x' is not defined";
        const ReadBack back = read_back(review_sheet(clean_draft(), doses, QDate(2025, 3, 3)));
        QVERIFY2(back.text.contains("Дози не пораховано: модуль не виконався. create(): NameError: "
                                    "name 'x' is not defined"),
            qPrintable(back.text));
    }

    void findings_are_listed()
    {
        RegimenDraft draft = clean_draft();
        draft.rows[1].drug.units = "мг/д";
        const ReviewSheet sheet = review_sheet(draft, {}, QDate(2025, 3, 3));
        QVERIFY(!sheet.findings.empty());
        const ReadBack back = read_back(sheet);
        QVERIFY(!back.text.contains(review_text::no_findings()));
        QVERIFY2(back.text.contains("помилка unit-unknown рядок 2"), qPrintable(back.text));
        QVERIFY(back.text.contains(QStringLiteral("Помилок: %1, попереджень: %2.")
                                       .arg(error_count(sheet.findings))
                                       .arg(warning_count(sheet.findings))));
    }

    // Over several pages, each page a table runs onto starts with its header
    // row again.
    void long_regimen_repeats_table_headers()
    {
        const ReviewSheet sheet = review_sheet(long_draft(70), {}, QDate(2025, 3, 3));
        const ReadBack back = read_back(sheet);
        QVERIFY(back.pages.size() >= 3);
        // Drug table rows name the key, calendar rows carry marks.
        const int drug_pages = pages_with_header(
            back.pages, QRegularExpression(QStringLiteral("\\(drug\\d\\d\\)")), "Одиниці");
        QVERIFY2(drug_pages >= 2, qPrintable(back.pages.join("\n=====\n")));
        const int calendar_pages = pages_with_header(back.pages,
            QRegularExpression(QStringLiteral("^\\s*Препарат \\d\\d\\s.*●")), "Препарат / день");
        QVERIFY2(calendar_pages >= 2, qPrintable(back.pages.join("\n=====\n")));
        // Every drug is there once in the table, in order.
        qsizetype at = 0;
        for (int i = 1; i <= 70; ++i) {
            const QString key = QStringLiteral("(drug%1)").arg(i, 2, 10, QLatin1Char('0'));
            at = back.text.indexOf(key, at);
            QVERIFY2(at >= 0, qPrintable(key));
        }
        for (int page = 1; page <= back.pages.size(); ++page)
            QVERIFY(back.pages[page - 1].contains(
                QStringLiteral("сторінка %1 з %2").arg(page).arg(back.pages.size())));
    }

    // The calendar: day 0 with the first two weeks, a combined group as one
    // mark over its rows, daily counts, weeks without any drug in one line.
    void calendar_tables()
    {
        RegimenDraft draft = draft_with("60",
            {{.name = "Цисплатин", .key = "tsysplatyn1", .days = "1", .freq = "1р/д"},
                {.name = "Етопозид", .key = "etopozyd1", .days = "1-3", .freq = "1р/д"},
                {.name = "Ондансетрон",
                    .key = "ondansetron1",
                    .days = "0-2",
                    .freq = "2р/д",
                    .support = "yes"}});
        draft.add_day0 = true;
        draft.combo_groups.push_back({.items = {draft.rows[0].iid, draft.rows[1].iid},
            .route = "в/в",
            .days = "1",
            .freq = "1р/д"});
        ReviewSheet sheet = review_sheet(draft, {}, QDate(2025, 12, 30));
        const std::unique_ptr<QTextDocument> document = review_document(sheet);
        QTextTable *calendar = table_starting(document.get(), "Препарат / день");
        QVERIFY(calendar);
        QCOMPARE(calendar->columns(), 1 + 15); // day 0 and days 1 to 14
        QCOMPARE(calendar->rows(), 4);
        QCOMPARE(cell_text(calendar, 0, 1), QStringLiteral("0|29.12"));
        QCOMPARE(cell_text(calendar, 0, 4), QStringLiteral("3|01.01"));
        // Day 1: the group's one mark over both rows.
        QCOMPARE(calendar->cellAt(1, 2).rowSpan(), 2);
        QCOMPARE(cell_text(calendar, 1, 2), QStringLiteral("●|К1"));
        // Days 2 and 3: etoposide on its own line.
        QCOMPARE(calendar->cellAt(2, 3).rowSpan(), 1);
        QCOMPARE(cell_text(calendar, 2, 3), QStringLiteral("●"));
        QCOMPARE(cell_text(calendar, 1, 3), QString());
        // Ondansetron twice a day from day 0, styled as support.
        QCOMPARE(cell_text(calendar, 3, 0), QStringLiteral("Ондансетрон (супровід)"));
        QCOMPARE(cell_text(calendar, 3, 1), QStringLiteral("2×"));
        const QString text = readable(document->toPlainText());
        QVERIFY2(text.contains("Дні 15–60: без препаратів."), qPrintable(text));
    }

    // Per drug with a lifetime limit: a cycle's amount and the course's
    // against the limit, and each patient's amount over the course from
    // what the module gave for a cycle.
    void course_against_the_lifetime_limit()
    {
        RegimenDraft draft = draft_with("21",
            {{.name = "Доксорубіцин",
                 .key = "doksorubitsyn1",
                 .units = "мг/м²",
                 .default_dose = "60",
                 .days = "1",
                 .freq = "1р/д"},
                {.name = "Етопозид",
                    .key = "etopozyd1",
                    .units = "мг/м²",
                    .default_dose = "100",
                    .days = "1-3",
                    .freq = "1р/д"}});
        draft.cycles = "10";
        ReviewDoses doses;
        doses.state = ReviewDoses::State::Done;
        doses.patients.push_back({review_text::sample_patient(), "70 кг, 170 см", "1.82 м²",
            {{"Доксорубіцин", "60 мг/м²", "109.2 мг", "109.2 мг", "", false, false, false, 0},
                {"Етопозид", "100 мг/м²", "182 мг", "546 мг", "", false, false, false, 1}}});
        const std::unique_ptr<QTextDocument> document
            = review_document(review_sheet(draft, doses, QDate(2025, 3, 3)));
        const QString text = readable(document->toPlainText());
        QVERIFY2(text.contains("Сумарна доза за курс"), qPrintable(text));
        QVERIFY2(text.contains("600 мг/м² (понад межу)"), qPrintable(text));
        QVERIFY2(text.contains("450 мг/м² / 550 мг/м²"), qPrintable(text));
        QVERIFY2(text.contains("1092 мг"), qPrintable(text)); // 109.2 мг × 10 cycles
        // Etoposide has no lifetime limit: not in the course table.
        QVERIFY(!text.contains("Етопозид За курс"));

        draft.cycles.clear();
        const QString without = readable(
            review_document(review_sheet(draft, doses, QDate(2025, 3, 3)))->toPlainText());
        QVERIFY(
            without.contains("Кількість циклів не вказано: сумарну дозу за курс не пораховано."));
        draft.rows.erase(draft.rows.begin());
        const QString none = readable(
            review_document(review_sheet(draft, doses, QDate(2025, 3, 3)))->toPlainText());
        QVERIFY(!none.contains("Сумарна доза за курс"));
    }

    void calendar_without_a_cycle()
    {
        RegimenDraft draft = clean_draft();
        draft.days_num = "два тижні";
        const std::unique_ptr<QTextDocument> document
            = review_document(review_sheet(draft, {}, QDate(2025, 3, 3)));
        QVERIFY(!table_starting(document.get(), "Препарат / день"));
        QVERIFY(
            readable(document->toPlainText())
                .contains("Календар не побудовано: довжина циклу не є числом днів від 1 до 1000."));
    }

    // Every row is named so that two rows of one drug are told apart, in
    // the combined groups, the calendar and the dose tables; a volume typed
    // in the row is given as such; rounding is shown only where it is on.
    void rows_named_and_volumes_and_rounding_as_the_draft_has_them()
    {
        RegimenDraft draft = folfox_draft();
        draft.combo_groups.push_back({.items = {draft.rows[1].iid, draft.rows[2].iid},
            .route = "в/в",
            .days = "1",
            .freq = "1р/д",
            .solvent = " + 100.0 мл 0.9% розчину натрію хлориду"});
        const ReviewSheet sheet = review_sheet(draft, folfox_doses(draft), QDate(2025, 3, 3));
        const std::unique_ptr<QTextDocument> document = review_document(sheet);

        QTextTable *drugs = table_starting(document.get(), "№");
        QVERIFY(drugs);
        QCOMPARE(cell_text(drugs, 0, 9), QStringLiteral("Округл."));
        const QStringList rounding {"—", "—", "—", "10"};
        for (int r = 1; r <= 4; ++r)
            QCOMPARE(cell_text(drugs, r, 9), rounding[r - 1]);

        QTextTable *groups = table_starting(document.get(), "Група");
        QVERIFY(groups);
        QCOMPARE(
            cell_text(groups, 1, 1), QStringLiteral("Кальцію фолінат + Фторурацил (в/в болюсно)"));

        QTextTable *calendar = table_starting(document.get(), "Препарат / день");
        QVERIFY(calendar);
        QCOMPARE(cell_text(calendar, 3, 0), QStringLiteral("Фторурацил (в/в болюсно)"));
        QCOMPARE(cell_text(calendar, 4, 0), QStringLiteral("Фторурацил (в/в інфузія 46 год)"));

        QTextTable *doses = table_starting(document.get(), "Препарат");
        QVERIFY(doses);
        const QList<QStringList> dose_rows {
            {"Оксаліплатин", "85 мг/кв.м.", "155 мг", "155 мг", "250.0 мл (фіксований)"},
            {"Кальцію фолінат", "400 мг/кв.м.", "728 мг", "728 мг", "250.0 мл (фіксований)"},
            {"Фторурацил (в/в болюсно)", "400 мг/кв.м.", "728 мг", "728 мг", "—"},
            {"Фторурацил (в/в інфузія 46 год)", "2400 мг/кв.м.", "4370 мг", "8740 мг", "349.6 мл"},
        };
        for (int r = 1; r <= 4; ++r) {
            for (int c = 0; c < 5; ++c)
                QCOMPARE(cell_text(doses, r, c), dose_rows[r - 1][c]);
        }
    }

    // Lines break at blanks only: no word of a narrow column is cut, and a
    // word wider than its column is cut where it must be, with the whole
    // table still on the page.
    void words_are_never_broken()
    {
        RegimenDraft draft = folfox_draft();
        const QString long_name = QStringLiteral("Оксаліплатинуморфолінодигідрохлоридпролонгованої"
                                                 "дії/форматвердий");
        draft.rows[1].drug.name = long_name;
        const ReviewSheet sheet = review_sheet(draft, folfox_doses(draft), QDate(2025, 3, 3));
        const ReadBack back = read_back(sheet);
        QStringList words;
        for (const QString &page : back.pages)
            words.append(page.split(QRegularExpression(QStringLiteral("\\s+"))));
        for (const char *word : {"болюсно", "інфузія", "однократно", "мг/кв.м.", "в/в",
                 "(oksaliplatyn1)", "(ftoruratsyl2)", "розрахувати", "(фіксований)", "хлориду",
                 "Одиниці", "Округл.", "Позначки", "Розчинник", "мг/мл"})
            QVERIFY2(words.contains(QString::fromUtf8(word)),
                qPrintable(QString::fromUtf8(word) + QStringLiteral("\n\n")
                    + back.pages.join(QStringLiteral("\n=====\n"))));
        // The long name is all there, in its cell's order, and so is the
        // column at the page's right edge.
        const ReadBack drawn = read_back(sheet, PdfTextOrder::Drawn);
        QString joined = drawn.pages.join(QString());
        joined.remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(joined.contains(long_name), qPrintable(drawn.pages.join("\n=====\n")));
        QVERIFY(back.text.contains(QStringLiteral("на ППТ")));
        QVERIFY(back.text.contains(QStringLiteral("Позначки")));
    }

    // A paragraph pushed down to the next page, or one at a page's foot, is
    // drawn on one page only: the PDF's text holds each patient's heading
    // and each day's header once however the pages fall.
    void no_text_twice_across_page_breaks_data()
    {
        QTest::addColumn<int>("patients");
        for (const int count : {3, 5, 8, 13, 21})
            QTest::addRow("%d patients", count) << count;
    }

    void no_text_twice_across_page_breaks()
    {
        QFETCH(int, patients);
        const RegimenDraft draft = clean_draft();
        ReviewDoses doses = worked_doses();
        const PatientDoses first = doses.patients.front();
        doses.patients.clear();
        for (int i = 1; i <= patients; ++i) {
            PatientDoses patient = first;
            patient.label = QStringLiteral("Пацієнт %1").arg(i, 2, 10, QLatin1Char('0'));
            doses.patients.push_back(patient);
        }
        QStringList preview;
        for (int day = 1; day <= 90; ++day) {
            preview.append(QStringLiteral("День %1. (день циклу)").arg(day));
            preview.append(QStringLiteral(" 1. Етопозид 180.0 мг + 441.0 мл"));
            preview.append(QString());
        }
        doses.preview = preview.join(u'\n');
        const ReadBack back = read_back(review_sheet(draft, doses, QDate(2025, 3, 3)));
        QVERIFY(back.pages.size() >= 3);
        for (int i = 1; i <= patients; ++i) {
            const QString label = QStringLiteral("Пацієнт %1 ").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY2(back.text.count(label) == 1,
                qPrintable(label + QStringLiteral("\n\n") + back.pages.join("\n=====\n")));
        }
        for (int day = 1; day <= 90; ++day) {
            const QString header = QStringLiteral("День %1. (день циклу)").arg(day);
            QVERIFY2(back.text.count(header) == 1,
                qPrintable(header + QStringLiteral("\n\n") + back.pages.join("\n=====\n")));
        }
    }

    // The measures under a patient's label leave out what the label says.
    void patient_measures_data()
    {
        QTest::addColumn<int>("reference"); // -1: the sample patient
        QTest::addColumn<QString>("measures");
        QTest::newRow("sample") << -1
                                << "70 кг, 170 см, креатинін 80 мкмоль/л, жіноча, нар. "
                                   "01-01-1970, початок 03.03.2025";
        QTest::newRow("typical adult") << 0
                                       << "креатинін 80 мкмоль/л, жіноча, нар. 15-05-1971, "
                                          "початок 13.01.2025";
        QTest::newRow("capped") << 2
                                << "креатинін 90 мкмоль/л, чоловіча, нар. 20-07-1968, "
                                   "початок 30.12.2024";
        QTest::newRow("creatinine in the label")
            << 3
            << "72 кг, 168 см, креатинін 200 мкмоль/л, чоловіча, нар. 01-02-1944, "
               "початок 27.02.2024";
    }

    void patient_measures()
    {
        QFETCH(int, reference);
        QFETCH(QString, measures);
        Patient patient = sample_patient();
        patient.start = QDate(2025, 3, 3);
        QString label = review_text::sample_patient();
        if (reference >= 0) {
            patient = reference_patients()[reference].patient;
            label = reference_patients()[reference].label;
        }
        QCOMPARE(kavenor::patient_measures(patient, label), measures);
    }

    // What the runner gives for a patient becomes the lines of the dose table.
    void patient_doses_from_a_run()
    {
        RegimenDraft draft = worked_draft();
        add_row(draft, ondansetron_row());
        add_row(
            draft, {.name = "Оксаліплатин", .key = "oksaliplatyn1", .units = "мг/м²", .days = "1"});
        const Json result = Json::parse(R"({
            "inputs": [["patient_name", "Іваненко"], ["deksametazon1", 8],
                       ["etopozyd1", 100], ["oksaliplatyn1", 85.0], ["date", "2025-03-03"]],
            "variables": {"BSA": 1.82, "etopozyd1_dose": 180.0, "etopozyd1_total": 540.0,
                          "etopozyd1_solvent_vol": 441.0, "oksaliplatyn1_dose": 155.0,
                          "oksaliplatyn1_total": 154.99999999999997}})");
        const PatientDoses doses = patient_doses(draft, "Зразковий пацієнт", "70 кг", result);
        QCOMPARE(doses.bsa, QStringLiteral("1.82 м²"));
        QCOMPARE(doses.drugs.size(), std::size_t(3)); // the support row has no dose
        const DrugDose &dexamethasone = doses.drugs[0];
        QCOMPARE(dexamethasone.entered, QStringLiteral("8 мг"));
        QCOMPARE(dexamethasone.dose, QStringLiteral("8 мг"));
        QVERIFY(dexamethasone.fixed);
        QCOMPARE(dexamethasone.total, QString());
        const DrugDose &etoposide = doses.drugs[1];
        QCOMPARE(etoposide.entered, QStringLiteral("100 мг/кв.м."));
        QCOMPARE(etoposide.dose, QStringLiteral("180 мг"));
        QCOMPARE(etoposide.total, QStringLiteral("540 мг"));
        QCOMPARE(etoposide.solvent, QStringLiteral("441 мл"));
        const DrugDose &oxaliplatin = doses.drugs[2];
        QCOMPARE(oxaliplatin.name, QStringLiteral("Оксаліплатин"));
        QCOMPARE(oxaliplatin.entered, QStringLiteral("85 мг/м²"));
        QCOMPARE(oxaliplatin.dose, QStringLiteral("155 мг"));
        // Printed as the value is, never rounded by the sheet.
        QCOMPARE(oxaliplatin.total, QStringLiteral("154.99999999999997 мг"));
        QCOMPARE(oxaliplatin.solvent, QString());

        // A run that gave nothing leaves the texts empty.
        const PatientDoses empty = patient_doses(draft, "x", "", Json::object());
        QCOMPARE(empty.bsa, QString());
        QCOMPARE(empty.drugs[1].dose, QString());
        QCOMPARE(empty.drugs[1].entered, QString());
    }

    void printed_numbers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("printed");
        QTest::newRow("whole float") << "155.0"
                                     << "155";
        QTest::newRow("two decimals") << "1.82"
                                      << "1.82";
        QTest::newRow("integer") << "8"
                                 << "8";
        QTest::newRow("negative") << "-0.5"
                                  << "-0.5";
        QTest::newRow("large") << "1e21"
                               << "1000000000000000000000";
        QTest::newRow("text") << "\"inf\""
                              << "inf";
        QTest::newRow("null") << "null"
                              << "";
        QTest::newRow("true") << "true"
                              << "";
        QTest::newRow("list") << "[1]"
                              << "";
    }

    void printed_numbers()
    {
        QFETCH(QString, json);
        QFETCH(QString, printed);
        QCOMPARE(printed_number(Json::parse(json.toStdString())), printed);
    }

    void printable_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        QTest::newRow("plain") << "Доза 5 мг\tв/в\n"
                               << "Доза 5 мг\tв/в\n";
        QTest::newRow("controls") << QString("a\x01"
                                             "b\x7f"
                                             "c")
                + QChar(0x85)
                                  << QString("a") + QChar(0xFFFD) + "b" + QChar(0xFFFD) + "c"
                + QChar(0xFFFD);
        QTest::newRow("lone surrogate")
            << QString("x") + QChar(0xD800) + "y" << QString("x") + QChar(0xFFFD) + "y";
        QTest::newRow("pair kept") << QString::fromUtf8("💊") << QString::fromUtf8("💊");
    }

    void printable_text()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        QCOMPARE(kavenor::printable_text(text), printed);
    }

    // Hostile texts print as text: nothing breaks the document.
    void hostile_texts_print()
    {
        RegimenDraft draft = clean_draft();
        draft.title = QString("<b>Схема</b> &amp; %1 %2") + QChar(0xD800) + QChar(0x0B);
        draft.rows[0].drug.name = "Дексаметазон\n<i>курсив</i>";
        draft.std_text = QString(5000, QChar(u'ж'));
        const ReadBack back = read_back(review_sheet(draft, worked_doses(), QDate(2025, 3, 3)));
        QVERIFY2(back.text.contains("<b>Схема</b> &amp; %1 %2"), qPrintable(back.text));
        QVERIFY(back.text.contains("<i>курсив</i>"));
    }

    void written_through_a_temporary_file()
    {
        QTemporaryDir dir;
        const ReviewSheet sheet = review_sheet(clean_draft(), worked_doses(), QDate(2025, 3, 3));
        const QString path = dir.filePath("sub/sheet.pdf");
        QVERIFY(write_review_pdf(sheet, path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("%PDF-"));
        QCOMPARE(QDir(dir.filePath("sub")).entryList(QDir::Files | QDir::Hidden),
            QStringList {"sheet.pdf"});
        // A folder in the way: the error, and the folder as it was.
        QVERIFY(QDir().mkpath(dir.filePath("taken")));
        QVERIFY(!write_review_pdf(sheet, dir.filePath("taken")));
        QVERIFY(QFileInfo(dir.filePath("taken")).isDir());
    }
};

QTEST_MAIN(TestReviewSheet)
#include "test_review_sheet.moc"
