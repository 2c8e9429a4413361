// The patient of the preview and its JSON form: every member, its type, and
// what a member left out becomes.
#include "preview/patient.h"

#include <QTest>

#include <utility>

using namespace kavenor;

// Checks how a patient is read from JSON, written back, kept in the settings and typed in by hand.
// Table-driven tests pair a _data slot, which fills rows, with a slot of the same name that Qt
// runs once per row. Accepted rows go through read_patient_json and patient_to_json and back
// again; refused rows must fail with a message holding a given fragment. The remaining tests cover
// number formats, stored settings, typed doses and the fixed reference patients. Most start from
// sample_patient(), which supplies whatever the JSON leaves out.
class TestPatient : public QObject
{
    Q_OBJECT

private slots:
    void sample_patient_has_a_body_surface_of_1_82()
    {
        // No surface is computed here. The test pins the two measures it follows from: by the
        // Mosteller formula, the square root of 70 × 170 / 3600 is 1.818, hence 1.82. Changing
        // either measure breaks the figure in the test's name.
        const Patient sample = sample_patient();
        QCOMPARE(sample.weight, 70.0);
        QCOMPARE(sample.height, 170.0);
        // The start moves with the calendar, so a test that compares written text has to set its
        // own date first.
        QCOMPARE(sample.start, QDate::currentDate());
        QVERIFY(sample.doses.isEmpty());
    }

    void members_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("expected"); // patient_to_json of the result
        // The date here is the one members() sets on the sample, not today's. The text is compared
        // byte for byte, so the order of the members counts as well as their values.
        const QByteArray defaults = R"({"patient_name":"Зразковий Пацієнт","patient_weight":70,)"
                                    R"("patient_height":170,"patient_creat":80,)"
                                    R"("patient_dob":"01-01-1970","patient_gender":"жіноча",)"
                                    R"("date":"2025-03-03","bsa_capping":false,"doses":{}})";
        QTest::newRow("empty object takes the sample") << QByteArray("{}") << defaults;
        // Each value differs from the sample's, so a member that was ignored would show up. The
        // birth date is a real leap day, and "etopozyd1" before "b" shows that doses keep the
        // order of the file rather than being sorted.
        QTest::newRow("every member")
            << QByteArray(
                   R"({"patient_name":"Іваненко Іван","patient_weight":82.5,"patient_height":181,)"
                   R"("patient_creat":95,"patient_dob":"29-02-1960","patient_gender":"чоловіча",)"
                   R"("date":"2024-12-30","bsa_capping":true,"doses":{"etopozyd1":85,"b":0.5}})")
            << QByteArray(R"({"patient_name":"Іваненко Іван","patient_weight":82.5,)"
                          R"("patient_height":181,"patient_creat":95,)"
                          R"("patient_dob":"29-02-1960","patient_gender":"чоловіча",)"
                          R"("date":"2024-12-30","bsa_capping":true,)"
                          R"("doses":{"etopozyd1":85,"b":0.5}})");
        // The weight is given as 70.0 but must come out as 70, as in the defaults. The brace after
        // the three mark bytes is no hex digit, so it ends the last escape.
        QTest::newRow("unknown members ignored, byte-order mark skipped")
            << QByteArray("\xEF\xBB\xBF{\"x\": [1], \"patient_weight\": 70.0}") << defaults;
    }

    void members()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, expected);
        Patient sample = sample_patient();
        // Fixes the day so that the expected text stays the same whenever the test runs.
        sample.start = QDate(2025, 3, 3);
        // The message is built only on failure, because error() has a meaning only when there is
        // no patient.
        const Result<Patient> patient = read_patient_json(json, sample);
        QVERIFY2(patient, qPrintable(patient ? QString() : patient.error()));
        QCOMPARE(QByteArray::fromStdString(patient_to_json(*patient).dump()), expected);
        // Whether the file gave a creatinine is known.
        QCOMPARE(patient->creatinine_given, json.contains("patient_creat"));
        // What is written reads back as the same patient (its creatinine now
        // given: the file written holds it).
        Result<Patient> again = read_patient_json(
            QByteArray::fromStdString(patient_to_json(*patient).dump()), Patient());
        // Read over a bare Patient() instead of the sample, so a member lost in writing is not
        // quietly filled in from the sample used above.
        QVERIFY(again);
        QVERIFY(again->creatinine_given);
        // For a row without a creatinine the first reading has false here and the second true. The
        // flag is levelled so that the comparison below is about the other members.
        again->creatinine_given = patient->creatinine_given;
        QCOMPARE(again.to_optional(), patient.to_optional());
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Holds a fragment of the message, not all of it. A plain literal fits this column because
        // Qt turns it into a QString, while the json column needs an explicit QByteArray.
        QTest::addColumn<QString>("reason");
        // Pins the whole message with its position: the text ends after one character, so the
        // break is reported at position 2.
        QTest::newRow("not JSON")
            << QByteArray("{")
            << "файл пацієнта не є JSON: Рядок 1, позиція 2: текст обривається; очікувалося: текст "
               "у лапках.";
        QTest::newRow("number beyond a double")
            << QByteArray(R"({"patient_weight": 1e400})") << "число «1e400» завелике";
        QTest::newRow("not an object") << QByteArray("[]") << "об'єктом";
        QTest::newRow("name a number")
            << QByteArray(R"({"patient_name": 5})") << "«patient_name» має бути текстом";
        QTest::newRow("weight a text")
            << QByteArray(R"({"patient_weight": "70"})") << "«patient_weight» має бути числом";
        QTest::newRow("height true")
            << QByteArray(R"({"patient_height": true})") << "«patient_height» має бути числом";
        // Zero is a number, so it passes the type check and fails on the lower bound of 0.1.
        QTest::newRow("weight zero") << QByteArray(R"({"patient_weight": 0})")
                                     << "«patient_weight» має бути числом від 0.1 до 500";
        QTest::newRow("creatinine negative") << QByteArray(R"({"patient_creat": -80})")
                                             << "«patient_creat» має бути числом від 0.1 до 5000";
        QTest::newRow("birth date a number")
            << QByteArray(R"({"patient_dob": 1970})") << "«patient_dob» має бути текстом";
        // The two dates of a patient are written differently: the birth date day first, as
        // 01-01-1970, the start year first, as 2025-03-03. Each is refused in another form.
        QTest::newRow("birth date the wrong way")
            << QByteArray(R"({"patient_dob": "1970-01-01"})") << "«patient_dob» має бути датою";
        // The form is right but 1970 was no leap year; 29-02-1960 is accepted in members_data().
        QTest::newRow("birth date that never was")
            << QByteArray(R"({"patient_dob": "29-02-1970"})") << "«patient_dob» має бути датою";
        QTest::newRow("gender in Latin") << QByteArray(R"({"patient_gender": "male"})")
                                         << "«patient_gender» має бути «чоловіча» або «жіноча»";
        QTest::newRow("start the wrong way")
            << QByteArray(R"({"date": "03.03.2025"})") << "«date» має бути датою";
        QTest::newRow("start a number")
            << QByteArray(R"({"date": 20250303})") << "«date» має бути текстом";
        QTest::newRow("capping a text")
            << QByteArray(R"({"bsa_capping": "так"})") << "«bsa_capping» має бути true або false";
        QTest::newRow("doses a list") << QByteArray(R"({"doses": [1]})") << "«doses» має бути";
        QTest::newRow("dose a text")
            << QByteArray(R"({"doses": {"a": "1"}})") << "«doses» → «a» має бути числом";
        // Values a doctor can type that the host's run cannot take.
        QTest::newRow("start far ahead") << QByteArray(R"({"date": "9999-12-31"})")
                                         << "«date» має бути датою від 01.01.1900 до 31.12.2200";
        QTest::newRow("born before 1900") << QByteArray(R"({"patient_dob": "31-12-1899"})")
                                          << "«patient_dob» має бути датою від 01.01.1900";
        // 1e308 still fits a double, so it is read as a number and stopped by the range. 1e400 in
        // the row on a height that is not finite does not fit and already fails as JSON.
        QTest::newRow("height huge") << QByteArray(R"({"patient_height": 1e308})")
                                     << "«patient_height» має бути числом від 0.1 до 300";
        QTest::newRow("weight past 500") << QByteArray(R"({"patient_weight": 500.5})")
                                         << "«patient_weight» має бути числом від 0.1 до 500";
        QTest::newRow("height not finite")
            << QByteArray(R"({"patient_height": 1e400})") << "не є JSON";
        QTest::newRow("dose huge") << QByteArray(R"({"doses": {"a1": 1e300}})")
                                   << "«doses» → «a1» має бути числом від 0 до 1000000000";
        QTest::newRow("dose negative")
            << QByteArray(R"({"doses": {"a1": -5}})") << "«doses» → «a1» має бути числом від 0";
        // 2 << 20 is 2097152 blanks. Blanks alone are not JSON either, so getting the size message
        // shows that the size is checked before parsing.
        QTest::newRow("far too large") << QByteArray(2 << 20, ' ') << "завеликий";
    }

    void refused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        const Result<Patient> patient = read_patient_json(json, sample_patient());
        // Must come before error() is read; a failed QVERIFY leaves the function at once.
        QVERIFY(!patient);
        QVERIFY2(patient.error().contains(reason), qPrintable(patient.error()));
    }

    // Whole numbers are written as JSON integers, so that the module prints
    // "70" as the host would for a typed 70.
    void whole_numbers_written_as_integers()
    {
        Patient patient = sample_patient();
        patient.weight = 70.0;
        patient.height = 170.5;
        const Json json = patient_to_json(patient);
        // The choice goes by value, not by C++ type: both members are doubles, yet 70.0 becomes an
        // integer and 170.5 stays a float.
        QVERIFY(json["patient_weight"].is_number_integer());
        QVERIFY(json["patient_height"].is_number_float());
    }

    // The settings keep the sample patient: a missing key or an unusable
    // object gives the sample, a stored one is read over it, and storing
    // keeps the members this version does not know.
    void stored_sample_patient_read_and_written()
    {
        QCOMPARE(stored_sample_patient(Json()), sample_patient());
        QCOMPARE(stored_sample_patient(Json::array()), sample_patient());
        // One member of the wrong type makes the whole object unusable, and the result is the
        // plain sample rather than an error.
        QCOMPARE(stored_sample_patient(Json {{"patient_weight", "80"}}), sample_patient());
        const Patient read = stored_sample_patient(Json {{"patient_weight", 82}, {"x", 1}});
        QCOMPARE(read.weight, 82.0);
        // Not in the stored object, so it comes from the sample.
        QCOMPARE(read.height, 170.0);

        Patient patient = read;
        patient.doses = {{QStringLiteral("etopozyd1"), 85.0}};
        // The first argument is the object stored so far; its unknown "x" has to survive while the
        // patient's own members are written over it.
        const Json stored = sample_patient_to_store(
            Json {{"patient_weight", 82}, {"x", Json::array({1})}}, patient);
        QVERIFY(stored["x"] == Json::array({1}));
        QVERIFY(stored["doses"] == (Json {{"etopozyd1", 85}}));
        QCOMPARE(stored_sample_patient(stored), patient);
    }

    void typed_dose_data()
    {
        QTest::addColumn<QString>("text");
        // An empty field and a refused text both give -1, so only the next column tells them
        // apart.
        QTest::addColumn<double>("value"); // -1: no value
        QTest::addColumn<bool>("refused");
        QTest::newRow("empty: the default") << QStringLiteral("  ") << -1.0 << false;
        QTest::newRow("whole") << QStringLiteral("85") << 85.0 << false;
        QTest::newRow("point") << QStringLiteral(" 85.5 ") << 85.5 << false;
        // A decimal comma means the same as a point: both rows give 85.5.
        QTest::newRow("comma") << QStringLiteral("85,5") << 85.5 << false;
        QTest::newRow("zero") << QStringLiteral("0") << 0.0 << false;
        QTest::newRow("a word") << QStringLiteral("багато") << -1.0 << true;
        QTest::newRow("with unit") << QStringLiteral("85 мг") << -1.0 << true;
        QTest::newRow("negative") << QStringLiteral("-5") << -1.0 << true;
        // Beyond the range of a double, so it is refused instead of becoming an infinite dose.
        QTest::newRow("infinite") << QStringLiteral("1e999") << -1.0 << true;
    }
    void typed_dose()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(bool, refused);
        // The namespace is needed: inside the class the plain name finds this test slot, not the
        // function under test. The result has two layers, a failure or a success that may hold no
        // value.
        const Result<std::optional<double>> dose = kavenor::typed_dose(text);
        QCOMPARE(dose ? dose->value_or(-1.0) : -1.0, value);
        QCOMPARE(!dose, refused);
    }

    // The self-check's patients differ in the ways that matter.
    void reference_patients_are_fixed()
    {
        const QList<ReferencePatient> &patients = reference_patients();
        // Guards the fixed positions used below: on another count the test stops here and does not
        // index past the end.
        QCOMPARE(patients.size(), 4);
        QCOMPARE(patients[2].patient.weight, 130.0);
        QCOMPARE(patients[2].patient.height, 195.0);
        QVERIFY(patients[2].patient.bsa_capping);
        const Patient &old_man = patients[3].patient;
        QCOMPARE(old_man.gender, GENDER_MALE);
        QCOMPARE(old_man.creatinine, 200.0);
        const QDate born = QDate::fromString(old_man.birth_date, QStringLiteral("dd-MM-yyyy"));
        const QDate start = old_man.start;
        // Full years: the difference of the years, less one while the birthday is still ahead in
        // the starting year. The pairs compare the month first, then the day; born on 4 March 1965
        // and starting on 3 March 2025 gives 60 - 1 = 59.
        const int age = start.year() - born.year()
            - (std::pair(start.month(), start.day()) < std::pair(born.month(), born.day()) ? 1 : 0);
        QCOMPARE(age, 80);
        for (const ReferencePatient &reference : patients)
            QVERIFY(reference.patient.start.isValid() && !reference.label.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPatient)
#include "test_patient.moc"
