// The session of the open draft: one snapshot a moment after a burst of
// changes, made once for every pane (the check's findings and the
// placeholder names with it), the sample patient kept in the settings, and
// what the preview runs for a snapshot.
#include "check/placeholder_names.h"
#include "draft/draft_document.h"
#include "session/draft_session.h"
#include "settings/settings.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace kavenor;

namespace {

DrugRow etoposide()
{
    DrugRow drug;
    drug.name = QStringLiteral("Етопозид");
    drug.units = QStringLiteral("мг/кв.м.");
    drug.default_dose = QStringLiteral("100");
    drug.route = QStringLiteral("в/в");
    drug.days = QStringLiteral("1-3");
    drug.freq = QStringLiteral("1р/д");
    return drug;
}

bool has_code(const std::vector<Finding> &findings, const char *code)
{
    return std::any_of(findings.begin(), findings.end(),
        [code](const Finding &finding) { return finding.code == QLatin1String(code); });
}

} // namespace

class TestDraftSession : public QObject
{
    Q_OBJECT

private slots:
    // A burst of changes makes one snapshot, a moment after the last; it
    // carries the draft, the findings and the names of its placeholders.
    void one_snapshot_a_moment_after_a_burst()
    {
        test::TempHome home;
        Settings settings;
        settings.load();
        DraftSession session(settings);
        session.set_delay(20);
        QSignalSpy made(&session, &DraftSession::snapshot_ready);
        DraftDocument *document = session.document();
        document->add_drug(etoposide());
        for (const QChar key : QStringLiteral("{etopozyd1_dose}"))
            document->set_text(Box::Comments, document->text(Box::Comments) + key);
        document->set_text(Box::Cycle, QStringLiteral("3"));
        QVERIFY(made.isEmpty());
        QTRY_COMPARE(made.count(), 1);
        QTest::qWait(60);
        QCOMPARE(made.count(), 1);

        const auto snapshot = made.at(0).at(0).value<DraftSnapshotPtr>();
        QVERIFY(snapshot->draft == document->draft());
        QVERIFY(has_code(snapshot->findings, "protocol-empty"));
        QVERIFY(!has_code(snapshot->findings, "table-empty"));
        QVERIFY(snapshot->names->live().contains(QStringLiteral("etopozyd1_dose")));
        QCOMPARE(snapshot->names->last_day(), qint64(3));
        // Asked for again with nothing changed: the same snapshot.
        QCOMPARE(session.snapshot(), snapshot);
        QCOMPARE(made.count(), 1);
    }

    // A reader that cannot wait gets the draft as it stands, and every
    // other reader gets that snapshot too.
    void snapshot_now_when_a_change_waits()
    {
        test::TempHome home;
        Settings settings;
        settings.load();
        DraftSession session(settings);
        session.refresh();
        QSignalSpy made(&session, &DraftSession::snapshot_ready);
        session.document()->add_drug(etoposide());
        const DraftSnapshotPtr now = session.snapshot();
        QCOMPARE(now->draft.rows.size(), std::size_t(1));
        QCOMPARE(made.count(), 1);
        QTest::qWait(DraftSession::DEFAULT_DELAY_MS + 100);
        QCOMPARE(made.count(), 1);
    }

    // The patient entered goes into the settings with the next snapshot,
    // over what the file holds; the session starts with the stored one.
    void sample_patient_kept_in_the_settings()
    {
        test::TempHome home;
        {
            Settings settings;
            settings.load();
            DraftSession session(settings);
            session.set_delay(0);
            QCOMPARE(session.sample_patient(), settings.sample_patient());
            Patient patient = session.sample_patient();
            patient.weight = 91;
            patient.doses = {{QStringLiteral("etopozyd1"), 85}};
            QSignalSpy made(&session, &DraftSession::snapshot_ready);
            session.set_sample_patient(patient);
            QTRY_COMPARE(made.count(), 1);
            QCOMPARE(made.at(0).at(0).value<DraftSnapshotPtr>()->patient, patient);
            QVERIFY(settings.map()["sample_patient"]["patient_weight"] == 91);
        }
        Settings again;
        again.load();
        DraftSession session(again);
        QCOMPARE(session.sample_patient().weight, 91.0);
    }

    // The preview runs the module for the snapshot's patient, and never a
    // protocol box of code.
    void what_the_preview_runs()
    {
        DraftSnapshot snapshot;
        snapshot.draft.add_drug(etoposide());
        snapshot.patient = sample_patient();
        snapshot.patient.weight = 64;
        PreviewInput input = preview_input(snapshot);
        QVERIFY(!input.refusal);
        QVERIFY(input.request);
        QCOMPARE(input.request->patients.size(), qsizetype(1));
        QCOMPARE(input.request->patients.front().patient, snapshot.patient);
        QVERIFY(!input.request->lines.isEmpty());

        snapshot.draft.proto_text
            = QStringLiteral("protocol_source = [[str(\"x\")]]\n_k = __import__('os')");
        input = preview_input(snapshot);
        QVERIFY(!input.request);
        QVERIFY(input.refusal);
        QCOMPARE(input.refusal->code, QStringLiteral("protocol-code"));
    }

    // The clinic's entries of the drug reference in the settings reach the
    // check; entries that cannot be read are said, and the shipped
    // reference checks alone.
    void clinic_entries_reach_the_check()
    {
        test::TempHome home;
        Settings settings;
        settings.load();
        Json map = settings.map();
        map["drug_reference"] = Json::parse(R"([{"name": "Трабектедин", "unit": "мг",
            "doses": [{"basis": "m2", "usual_low": {"value": 1.1, "source": "SmPC Yondelis"},
                       "usual_high": {"value": 1.5, "source": "SmPC Yondelis"}}]}])");
        settings.set_map(map);
        DrugRow drug;
        drug.name = QStringLiteral("Трабектедин");
        drug.units = QStringLiteral("мг/м²");
        drug.default_dose = QStringLiteral("15"); // ten times 1.5
        drug.route = QStringLiteral("в/в");
        drug.days = QStringLiteral("1");
        drug.freq = QStringLiteral("1р/д");
        {
            DraftSession session(settings);
            session.document()->add_drug(drug);
            const std::vector<Finding> findings = session.snapshot()->findings;
            QVERIFY(has_code(findings, "dose-high"));
            QVERIFY(!has_code(findings, "reference-invalid"));
        }
        map["drug_reference"] = "не список";
        settings.set_map(map);
        DraftSession session(settings);
        session.document()->add_drug(drug);
        const std::vector<Finding> findings = session.snapshot()->findings;
        QCOMPARE(findings.front().code, QStringLiteral("reference-invalid"));
        QCOMPARE(findings.front().severity, Severity::Warning);
        QVERIFY(!has_code(findings, "dose-high"));
    }
};

QTEST_GUILESS_MAIN(TestDraftSession)
#include "test_draft_session.moc"
