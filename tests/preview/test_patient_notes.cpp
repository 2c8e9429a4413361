// What a patient's values say of the doses: the clearance by Cockcroft–Gault,
// a drug whose reference threshold lies above it, a creatinine that looks
// typed in mg/dl.
#include "check/reference_doses.h"
#include "generate/draft_fixtures.h"
#include "preview/patient_notes.h"

#include <QTest>

// Checks the creatinine clearance computed for a patient and the notes drawn from it for the drugs
// of a draft. Both tests build their patients with one helper that fixes age, weight and dates, so
// a row varies little more than creatinine and gender. The notes are compared as a whole list, so
// an extra, missing or reordered note fails.
Q_DECLARE_METATYPE(kavenor::Patient)

using namespace kavenor;
using namespace kavenor::test;

namespace {

// 60 years old on the first day, 70 kg; the creatinine is given.
Patient patient(double creatinine, const QString &gender = GENDER_MALE)
{
    // The sample supplies the rest, including the flag that the creatinine was given; without that
    // flag the rows would also get the note about an assumed value.
    Patient p = sample_patient();
    p.birth_date = QStringLiteral("03-03-1965");
    // Exactly the 60th birthday, so the age factor 140 - 60 is 80. A fixed day keeps the age from
    // growing with the calendar.
    p.start = QDate(2025, 3, 3);
    p.weight = 70;
    p.creatinine = creatinine;
    p.gender = gender;
    return p;
}

} // namespace

class TestPatientNotes : public QObject
{
    Q_OBJECT

private slots:
    void clearance_data()
    {
        // A Patient can be a column only because it is declared as a metatype above.
        QTest::addColumn<Patient>("who");
        QTest::addColumn<int>("clearance"); // ml/min, rounded; -1: none
        QTest::newRow("man, 80 µmol/l") << patient(80) << 86; // 80 × 70 × 1.23 / 80
        // The usual factor for women, 1.04 in place of 1.23, gives 72.8, and 0.85 of the man's
        // 86.1 gives 73.2; both round to 73.
        QTest::newRow("woman, 80 µmol/l") << patient(80, GENDER_FEMALE) << 73;
        // 80 × 70 × 1.23 / 250 = 27.55, rounded up to 28.
        QTest::newRow("man, 250 µmol/l") << patient(250) << 28;
        Patient unborn = patient(80);
        unborn.birth_date.clear();
        QTest::newRow("no birth date") << unborn << -1;
        Patient birthday = patient(80);
        birthday.birth_date = QStringLiteral("04-03-1965"); // 59 until tomorrow
        // Still 59, so the age factor is 81: 81 × 70 × 1.23 / 80 = 87.2.
        QTest::newRow("the day before the birthday") << birthday << 87;
    }

    void clearance()
    {
        QFETCH(Patient, who);
        QFETCH(int, clearance);
        const std::optional<double> found = creatinine_clearance(who);
        // Without a birth date there is no age and so no clearance, which the -1 stands for.
        QCOMPARE(found ? int(qRound(*found)) : -1, clearance);
    }

    void notes_data()
    {
        QTest::addColumn<Patient>("who");
        QTest::addColumn<QStringList>("notes");
        // 28 lies below both thresholds, 60 and 30, so each drug gets its own note, in the order
        // of the draft.
        QTest::newRow("clearance 28: cisplatin and oxaliplatin")
            << patient(250)
            << QStringList {"Кліренс креатиніну 28 мл/хв: Цисплатин — перевірте дозу (поріг 60)",
                   "Кліренс креатиніну 28 мл/хв: Оксаліплатин — перевірте дозу (поріг 30)"};
        QTest::newRow("clearance 73: nothing to say")
            << patient(80, GENDER_FEMALE) << QStringList {};
        Patient unknown = patient(80);
        // The creatinine stays 80 and the clearance 86, above both thresholds, so the note about
        // the assumed value stands alone.
        unknown.creatinine_given = false;
        QTest::newRow("creatinine not given: the value used")
            << unknown
            << QStringList {"Креатинін не вказано: кліренс і дози за AUC пораховано з "
                            "креатиніном 80 мкмоль/л."};
        // 0.9 mg/dl × 88.4 is about 80 µmol/l. Taken as µmol/l it gives a clearance in the
        // thousands, so no drug note appears and this warning is the only sign.
        QTest::newRow("creatinine in mg/dl")
            << patient(0.9)
            << QStringList {"Креатинін 0.9 — менше 20 мкмоль/л: схоже, його вказано в мг/дл (0.9 "
                            "мг/дл ≈ 80 мкмоль/л); кліренс і дози за AUC пораховано так, ніби це "
                            "мкмоль/л."};
    }

    void notes()
    {
        QFETCH(Patient, who);
        QFETCH(QStringList, notes);
        // Cisplatin twice (told once), oxaliplatin, a support drug and a
        // drug the reference does not know.
        const RegimenDraft draft = draft_with("21",
            {{.name = "Цисплатин", .key = "c1", .units = "мг/м²", .days = "1"},
                {.name = "Cisplatin", .key = "c2", .units = "мг/м²", .days = "8"},
                {.name = "Оксаліплатин", .key = "o1", .units = "мг/м²", .days = "1"},
                {.name = "Ондансетрон", .key = "n1", .units = "мг", .days = "1", .support = "yes"},
                {.name = "Невідомий", .key = "x1", .units = "мг", .days = "1"}});
        // The thresholds come from the shipped reference, so changing them there changes the texts
        // expected above.
        QCOMPARE(patient_dose_notes(draft, who, shipped_drug_reference()), notes);
    }
};

QTEST_GUILESS_MAIN(TestPatientNotes)
#include "test_patient_notes.moc"
