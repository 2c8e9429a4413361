// The settings object: typed members, writers that save the whole map and
// then announce the member, failed saves told through save_failed.
#include "preview/patient.h"
#include "settings/settings.h"
#include "settings/settings_store.h"

#include "support/test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace kavenor;

namespace {

// Gives the file's raw bytes, so tests compare exactly what is on disk and not a parsed value. A
// file that cannot be opened reads as empty, which no comparison with real settings JSON can
// match.
QByteArray settings_file()
{
    QFile file(settings_path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test that touches the file makes its TempHome first, so that settings_path() leads into a
// folder of its own before a Settings object loads or saves. Saved bytes are judged against
// settings_json_bytes(), and the signals are recorded by spies or lambdas.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void first_load_writes_the_defaults()
    {
        test::TempHome home;
        Settings settings;
        // The spy has to exist before load(), because a first load writes the defaults and would
        // report a failure from inside that call.
        QSignalSpy failed(&settings, &Settings::save_failed);
        settings.load();
        QVERIFY(failed.isEmpty());
        QCOMPARE(settings_file(), settings_json_bytes(DEFAULT_SETTINGS()));
        QVERIFY(settings.map() == DEFAULT_SETTINGS());
        QCOMPARE(settings.list(SettingsKey::Units).size(), 9);
        QCOMPARE(settings.list_first(SettingsKey::Routes), QStringLiteral("в/в"));
        QCOMPARE(settings.exams().size(), size_t(4));
        QCOMPARE(settings.ui_scale_text(), QStringLiteral("1.0"));
        QCOMPARE(settings.window_width(), 1280);
    }

    // Gives one row for each key listed. The key travels as an int, a type Qt Test can store
    // without any registration, and the test casts it back. The list is kept by hand, so a new key
    // is tested only once it is added here.
    void writers_save_then_announce_data()
    {
        QTest::addColumn<int>("key");
        for (SettingsKey key :
            {SettingsKey::TarvoPath, SettingsKey::DrugLibrary, SettingsKey::Units,
                SettingsKey::Routes, SettingsKey::Freqs, SettingsKey::SolventNames,
                SettingsKey::SolventVolumes, SettingsKey::Exams, SettingsKey::Window,
                SettingsKey::UiScale, SettingsKey::SamplePatient, SettingsKey::RecentDrafts})
            QTest::newRow(settings_key_name(key)) << int(key);
    }

    void writers_save_then_announce()
    {
        QFETCH(int, key);
        test::TempHome home;
        Settings settings;
        settings.load();
        QByteArray file_when_announced;
        std::vector<SettingsKey> announced;
        // The slot runs inside the setter, as both objects live in one thread. Reading the file
        // there shows what was on disk at the moment of the signal; reading it after the setter
        // returned could not tell a save before the signal from one after it.
        connect(&settings, &Settings::changed, this, [&](SettingsKey changed) {
            announced.push_back(changed);
            file_when_announced = settings_file();
        });
        switch (SettingsKey(key)) {
        case SettingsKey::TarvoPath:
            // The blanks around the path are given on purpose: the reader returns it trimmed, so "
            // /srv/t " comes back as "/srv/t".
            settings.set_tarvo_path(QStringLiteral(" /srv/t "));
            QCOMPARE(settings.tarvo_path(), QStringLiteral("/srv/t"));
            break;
        case SettingsKey::DrugLibrary:
            settings.set_drug_library(
                DrugLibrary(std::vector<Json> {Json::object({{"name", "x"}})}));
            QCOMPARE(settings.drug_library().entries().size(), size_t(1));
            break;
        case SettingsKey::Exams:
            settings.set_exams({{QStringLiteral("a"), QStringLiteral("b")}});
            QCOMPARE(settings.exams().size(), size_t(1));
            break;
        case SettingsKey::Window:
            settings.set_window_size(900, 700);
            QCOMPARE(settings.window_height(), 700);
            break;
        case SettingsKey::UiScale:
            settings.set_ui_scale(1.75);
            QCOMPARE(settings.ui_scale_text(), QStringLiteral("1.75"));
            break;
        // The braces give the local Patient a scope of its own, since a later case label may not
        // jump over its initialisation.
        case SettingsKey::SamplePatient: {
            Patient patient = settings.sample_patient();
            patient.weight = 80;
            settings.set_sample_patient(patient);
            QCOMPARE(settings.sample_patient(), patient);
            QVERIFY(settings.map()["sample_patient"]["patient_weight"] == 80);
            break;
        }
        case SettingsKey::RecentDrafts:
            settings.note_recent_draft(QStringLiteral("/d/a.kavenor.json"));
            QCOMPARE(settings.recent_drafts(), QStringList {QStringLiteral("/d/a.kavenor.json")});
            break;
        // The plain pick-lists (units, routes, freqs, solvent names and solvent volumes) share one
        // reader and one writer and differ by key alone. A new key of another type needs its own
        // case, or it ends up here as a list of texts.
        default:
            settings.set_list(SettingsKey(key), {QStringLiteral("одне")});
            QCOMPARE(settings.list(SettingsKey(key)), QStringList {QStringLiteral("одне")});
            break;
        }
        // Comparing the whole vector proves one signal and no more, for this very key. The bytes
        // seen in the slot must then equal the final map, which fails if the signal comes ahead of
        // the save.
        QCOMPARE(announced, std::vector<SettingsKey> {SettingsKey(key)});
        QCOMPARE(file_when_announced, settings_json_bytes(settings.map()));
    }

    // The recent drafts: newest first, each once, ten at most; a file
    // without the member, or with a broken one, reads as none, and the
    // members the file had stay.
    // The scales the window can take, and why a text is not one of them.
    void ui_scale_read_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("error");
        // An empty error column marks a text that must be accepted. Both ends of the range, 0.5
        // and 4, are allowed. In the failing rows the 0.0 is a filler that is not compared.
        QTest::newRow("normal") << "1.0" << 1.0 << QString();
        QTest::newRow("smallest") << "0.5" << 0.5 << QString();
        QTest::newRow("largest") << "4" << 4.0 << QString();
        QTest::newRow("too small")
            << "0.49" << 0.0 << "масштаб 0.49 не підтримується (дозволено від 0.5 до 4)";
        QTest::newRow("too large")
            << "9.0" << 0.0 << "масштаб 9.0 не підтримується (дозволено від 0.5 до 4)";
        // "inf" gets the range message and not the one for a text that is no number. The messages
        // quote the text as it was given, so "9.0" is not shortened to 9.
        QTest::newRow("not finite")
            << "inf" << 0.0 << "масштаб inf не підтримується (дозволено від 0.5 до 4)";
        QTest::newRow("a word") << "великий" << 0.0 << "«великий» не є числом";
        QTest::newRow("empty") << "" << 0.0 << "«» не є числом";
    }

    void ui_scale_read()
    {
        QFETCH(QString, text);
        QFETCH(double, scale);
        QFETCH(QString, error);
        const Result<double> read = read_ui_scale(text);
        if (error.isEmpty()) {
            QVERIFY(read);
            QCOMPARE(*read, scale);
        } else {
            QVERIFY(!read);
            QCOMPARE(read.error(), error);
        }
    }

    void recent_drafts_newest_first()
    {
        test::TempHome home;
        {
            QFile file(settings_path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The number 7 and the empty text are dropped on reading, while "/a" and "/b" keep
            // their order. "zz" is a member the settings do not know; it has to survive the later
            // saves.
            file.write(R"({"zz": 1, "recent_drafts": ["/a", 7, "", "/b"]})");
        }
        Settings settings;
        settings.load();
        QCOMPARE(
            settings.recent_drafts(), QStringList({QStringLiteral("/a"), QStringLiteral("/b")}));
        for (int i = 0; i < 12; ++i)
            settings.note_recent_draft(QStringLiteral("/d%1").arg(i));
        // "/d5" is already in the list, so noting it again moves it to the front instead of adding
        // a second entry. "/d11", the newest until then, slips to index 1.
        settings.note_recent_draft(QStringLiteral("/d5"));
        const QStringList recent = settings.recent_drafts();
        QCOMPARE(recent.size(), MAX_RECENT_DRAFTS);
        QCOMPARE(recent.first(), QStringLiteral("/d5"));
        QCOMPARE(recent.count(QStringLiteral("/d5")), 1);
        QCOMPARE(recent.at(1), QStringLiteral("/d11"));
        QVERIFY(settings.map().contains("zz"));
        QVERIFY(recent_drafts(Json::object({{"recent_drafts", "x"}})).isEmpty());
        QVERIFY(recent_drafts(DEFAULT_SETTINGS()).isEmpty());
        // The member is absent from the defaults, so a freshly written settings file does not hold
        // it until a draft is noted.
        QVERIFY(!DEFAULT_SETTINGS().contains("recent_drafts"));
    }

    void a_failed_save_is_told_and_the_value_kept()
    {
        test::TempHome home;
        // A home folder below a regular file cannot be created, not even by root.
        QFile blocker(home.path() + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Set after TempHome has chosen its folder, so that this path is the one in force when the
        // settings are loaded and saved.
        qputenv("HOME", (home.path() + QStringLiteral("/file/home")).toUtf8());

        Settings settings;
        QStringList told;
        std::vector<SettingsKey> announced;
        connect(&settings, &Settings::save_failed, this,
            [&](const QString &message) { told.append(message); });
        connect(&settings, &Settings::changed, this,
            [&](SettingsKey key) { announced.push_back(key); });
        settings.load(); // the first start cannot write the defaults
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0].startsWith(QStringLiteral("Не вдалося зберегти налаштування:\n")));

        settings.set_tarvo_path(QStringLiteral("/opt/t"));
        QCOMPARE(told.size(), 2);
        QCOMPARE(settings.tarvo_path(), QStringLiteral("/opt/t"));
        // The failed load told of its error but announced no member. The setter announces its
        // change even though the save failed, because the value in memory did change.
        QCOMPARE(announced, std::vector<SettingsKey> {SettingsKey::TarvoPath});
        const Status saved = settings.save();
        QVERIFY(!saved);
        // save() returns the same text that the signal carried, so a caller may use either one.
        QCOMPARE(saved.error(), told[0]);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
