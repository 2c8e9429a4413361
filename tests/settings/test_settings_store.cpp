// The settings file: first start, merging of partial files, recovery from
// broken and wrongly shaped files, the exact bytes written (judged by
// CPython's json module) and failed saves.
#include "settings/settings.h"
#include "settings/settings_store.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

using namespace kavenor;

// Compares two JSON values (member order included) and shows both on a mismatch.
#define COMPARE_JSON(actual, expected)                                                             \
    QCOMPARE(QString::fromStdString(Json(actual).dump()),                                          \
        QString::fromStdString(Json(expected).dump()))

namespace {

// The reason for the failure follows after the line break. Where that reason is not fixed, the
// tests check this start and that something comes after it.
const QString SAVE_ERROR_PREFIX = QStringLiteral("Не вдалося зберегти налаштування:\n");

// A missing or unreadable file gives empty bytes, just as an empty file does. Tests that must tell
// these apart check for the file in another way.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The check macros return from this helper alone: a failed write marks the test as failed, but the
// calling test runs on.
void write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Runs tests/settings/settings_oracle.py; returns the file it wrote.
QByteArray oracle(const QString &mode, const QByteArray &input = {})
{
    // The folder and both files in it go when this function returns, so the result is read into
    // memory before that.
    QTemporaryDir dir;
    const QString in_path = dir.filePath(QStringLiteral("in.json"));
    const QString out_path = dir.filePath(QStringLiteral("out.json"));
    QStringList args {mode};
    // The "defaults" mode takes the output path alone; the other modes take the input path first
    // and the output path after it.
    if (mode != QLatin1String("defaults")) {
        QFile in(in_path);
        if (!in.open(QIODevice::WriteOnly))
            return {};
        in.write(input);
        in.close();
        args << in_path;
    }
    args << out_path;
    QByteArray err;
    const int rc
        = test::run_python(test::read_test_file(QStringLiteral("settings/settings_oracle.py")),
            args, {}, nullptr, &err);
    // Empty bytes make the caller's comparison fail, and the warning puts the script's error
    // output next to that failure in the log.
    if (rc != 0) {
        qWarning("oracle failed (%d): %s", rc, err.constData());
        return {};
    }
    return read_file(out_path);
}

// What CPython writes for a value given as JSON text.
QByteArray python_dump(const Json &value)
{
    // dump() gives compact text, so only the value and its member order reach Python. Indentation,
    // escapes and number forms in the result are CPython's own, which is what the tests compare
    // against.
    return oracle(QStringLiteral("redump"), QByteArray::fromStdString(value.dump()));
}

// The names begin with a dot, so QDir::Hidden is needed to see them at all. Sorting by name keeps
// the list stable between two calls, which lets a test compare it before and after a save.
QStringList backups(const QString &home)
{
    return QDir(home).entryList({QStringLiteral(".regimen_builder.json.unreadable-*")},
        QDir::Files | QDir::Hidden, QDir::Name);
}

// Loads and saves as the application does, through a Settings object, and
// records what it reports instead of showing it.
class CapturedReports
{
public:
    // Connected in the constructor, so that a failure during the very first load is recorded too.
    // The lambda holds this object's address, so the object must stay where it was made.
    CapturedReports()
    {
        QObject::connect(&settings, &Settings::save_failed,
            [this](const QString &message) { messages << message; });
    }
    // Returns a copy of the map. A test can change it freely, and the Settings object sees the
    // change only when the copy is handed to save().
    Json load()
    {
        settings.load();
        return settings.map();
    }
    // Takes the place of the whole map and then writes it. The result says only whether the write
    // succeeded; the reason for a failure lands in messages, once for each failed save.
    bool save(const Json &map)
    {
        settings.set_map(map);
        return settings.save().ok();
    }

    Settings settings;
    QStringList messages;
};

// Makes 0 to 11 characters, as bounded() leaves out its upper end. The pool holds quotes, control
// characters, separators, unassigned code points and ones beyond U+FFFF. It has no surrogates,
// since a lone one has no UTF-8 form and could not be written.
QString random_text(QRandomGenerator &random)
{
    static const char32_t pool[] = {U'a', U'Z', U'0', U' ', U'"', U'\'', U'\\', U'/', U'{', U'}',
        U'\n', U'\r', U'\t', U'\b', U'\f', 0x00, 0x01, 0x0B, 0x1B, 0x1F, 0x7F, 0x80, 0x85, 0x9F,
        0xA0, 0xAD, U'ї', U'Ґ', U'щ', U'ß', 0x0378, 0x200B, 0x2028, 0x2029, 0x202F, 0xFEFF, 0xE000,
        0xFFFF, 0x1F600, 0x10FFFF, 0xE0001, 0x1D11E};
    QString text;
    const int length = random.bounded(12);
    for (int i = 0; i < length; ++i) {
        const char32_t c = pool[random.bounded(int(std::size(pool)))];
        // A code point beyond U+FFFF becomes two UTF-16 units, so the text may be longer than the
        // count of characters drawn.
        text += QString::fromUcs4(&c, 1);
    }
    return text;
}

} // namespace

// The tests put chosen bytes at settings_path() under a temporary home, load them, and look at
// three things: the map in memory, the file itself and the copies kept beside it. Expected bytes
// come from the Python oracle wherever the exact form matters, so that the C++ writer is not
// judged by itself.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void first_start_writes_the_defaults();
    void partial_files_take_missing_members_from_the_defaults();
    // Qt Test calls a slot whose name ends in _data to fill the rows, and then runs the slot of
    // the same name without the ending once for each row. The two names have to change together.
    void loaded_files_are_merged_and_written_back_in_order_data();
    void loaded_files_are_merged_and_written_back_in_order();
    void unreadable_files_give_the_defaults_and_are_kept_data();
    void unreadable_files_give_the_defaults_and_are_kept();
    void the_same_unreadable_file_is_kept_once();
    void a_file_that_cannot_be_read_is_moved_aside_by_the_next_save();
    void no_save_replaces_a_file_whose_copy_could_not_be_kept();
    void wrong_shapes_are_repaired_and_the_file_kept_data();
    void wrong_shapes_are_repaired_and_the_file_kept();
    void exam_templates_keep_backslash_n();
    void odd_texts_are_written_as_python_writes_them_data();
    void odd_texts_are_written_as_python_writes_them();
    void random_texts_and_numbers_are_written_as_python_writes_them();
    void numbers_are_written_as_python_writes_them_data();
    void numbers_are_written_as_python_writes_them();
    void a_failed_save_is_reported();
    void a_failed_save_leaves_the_old_file();
    void readers_accept_any_shape();
    void window_size_is_limited_data();
    void window_size_is_limited();
    void tarvo_path_is_trimmed();
    void writers_set_one_member();
    void big_files_load_whole_data();
    void texts_keep_a_leading_byte_order_mark();
    void a_save_waits_for_another_program_then_gives_up();
    void big_files_load_whole();
};

void TestSettingsStore::first_start_writes_the_defaults()
{
    test::TempHome home;
    CapturedReports reports;

    Json map = reports.load();

    const QByteArray file = read_file(settings_path());
    QCOMPARE(settings_path(), home.path() + QStringLiteral("/.regimen_builder.json"));
    QCOMPARE(file, oracle(QStringLiteral("defaults")));
    // The file ends at the closing brace, with no line break after it.
    QVERIFY(file.endsWith('}'));
    QCOMPARE(settings_json_bytes(map), file);
    COMPARE_JSON(map, DEFAULT_SETTINGS());
    QVERIFY(reports.messages.isEmpty());
    QVERIFY(backups(home.path()).isEmpty());

    // The result is a copy: changing it leaves the defaults as they were.
    map["lists"]["units"].clear();
    map["tarvo_path"] = "/opt/tarvo";
    QCOMPARE(DEFAULT_SETTINGS().at("lists").at("units").size(), size_t(9));
    COMPARE_JSON(DEFAULT_SETTINGS().at("tarvo_path"), Json(""));

    // The blank at the end belongs to the text and is compared with it.
    QCOMPARE(APP_NAME, QStringLiteral("Kavenor v1.6 "));
}

void TestSettingsStore::partial_files_take_missing_members_from_the_defaults()
{
    test::TempHome home;
    CapturedReports reports;

    write_file(settings_path(), R"({"tarvo_path": "/home/u/Tarvodesk"})");
    Json map = reports.load();
    QCOMPARE(tarvo_path(map), QStringLiteral("/home/u/Tarvodesk"));
    // With the one stored value set back to its default, the map must equal the defaults in full,
    // which shows that every other member was filled in.
    map["tarvo_path"] = "";
    COMPARE_JSON(map, DEFAULT_SETTINGS());

    write_file(settings_path(), R"({"lists": {"units": []}})");
    map = reports.load();
    // An empty list is a value and not a gap, so it stays empty. The merge still goes inside
    // "lists", where the missing routes come from the defaults.
    QVERIFY(settings_list(map, "units").isEmpty());
    QCOMPARE(settings_list_first(map, "units"), QString());
    COMPARE_JSON(map.at("lists").at("routes"), DEFAULT_SETTINGS().at("lists").at("routes"));
    QCOMPARE(exam_templates(map).size(), size_t(4));

    write_file(settings_path(), R"({"window": {"w": 1000}})");
    map = reports.load();
    QCOMPARE(window_width(map), 1000);
    // Only w was stored, so h is taken from the defaults inside the same nested map.
    QCOMPARE(window_height(map), 840);

    // A file with gaps is still a readable file: nothing is reported and no copy of it is kept.
    QVERIFY(reports.messages.isEmpty());
    QVERIFY(backups(home.path()).isEmpty());
}

void TestSettingsStore::loaded_files_are_merged_and_written_back_in_order_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("only tarvo_path") << QByteArray(R"({"tarvo_path": "/home/u/Tarvodesk"})");
    QTest::newRow("empty units") << QByteArray(R"({"lists": {"units": []}})");
    QTest::newRow("window w only") << QByteArray(R"({"window": {"w": 1000}})");
    // Members the application does not know must survive a load and a save, with their order kept,
    // here at the top level and in the next row at deeper levels.
    QTest::newRow("unknown top-level member")
        << QByteArray(R"({"zeta": [1, {"b": null}], "tarvo_path": "x", "alpha": 1.5})");
    QTest::newRow("unknown members at every level")
        << QByteArray(R"({"lists": {"mine": [1, 2], "exams": []}, "window": {"x": true, "h": 9},)"
                      R"( "zz": {"a": {}}, "ui_scale": 2})");
    QTest::newRow("library entries with extra members")
        << QByteArray(R"({"drug_library": [{"name": "Цисплатин", "my_note": [1]}, {}]})");
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("CR LF and blanks")
        << QByteArray("\r\n\t{ \"tarvo_path\" :\r\n \"C:\\\\T\" } \r\n");
    QTest::newRow("escapes decoded")
        << QByteArray(R"({"tarvo_path": "\u0444\ud83d\ude00\/\u2028\u007f\u0000"})");
    // In Python a repeated name keeps the place of its first use and the value of its last, so
    // this file reads as ui_scale 1.5 followed by tarvo_path "a".
    QTest::newRow("duplicate keys")
        << QByteArray(R"({"ui_scale": 2, "tarvo_path": "a", "ui_scale": 1.5})");
    QByteArray many = R"({"zz": {)";
    for (int i = 0; i < 40; ++i)
        many += "\"k" + QByteArray::number(i) + "\": " + QByteArray::number(i) + ", ";
    // Repeats three of the forty names with values of other types. "k5" turns from 5 into a text,
    // "k39" into an empty list and "k0" into a map that itself repeats a name and ends up holding
    // 2.
    many += R"("k5": "again", "k39": [], "k0": {"k0": 1, "k0": 2}}})";
    QTest::newRow("big map with names given twice") << many;
    // Holds the largest unsigned and the smallest signed 64-bit integer, which would lose digits
    // as doubles. 1e-400 is too small for a double and reads as zero, which is accepted, unlike a
    // number that is too large.
    QTest::newRow("big and small numbers") << QByteArray(
        R"({"n": [18446744073709551615, -9223372036854775808, 1e-400, -0.0, 0.1, 1E5]})");
}

void TestSettingsStore::loaded_files_are_merged_and_written_back_in_order()
{
    QFETCH(QByteArray, file);
    test::TempHome home;
    CapturedReports reports;
    write_file(settings_path(), file);

    const Json map = reports.load();

    QCOMPARE(read_file(settings_path()), file); // loading writes nothing
    QVERIFY(backups(home.path()).isEmpty());
    QVERIFY(reports.save(map));
    // The oracle gets the original bytes and does its own reading and merging, so parser, merge
    // and writer are all checked by this one comparison.
    QCOMPARE(read_file(settings_path()), oracle(QStringLiteral("merge"), file));
    QVERIFY(reports.messages.isEmpty());
}

void TestSettingsStore::unreadable_files_give_the_defaults_and_are_kept_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("invalid JSON") << QByteArray(R"({"tarvo_path": "x",})");
    QTest::newRow("truncated") << QByteArray(R"({"drug_library": [{"name": "Ци)");
    QTest::newRow("empty file") << QByteArray();
    // The same bytes are welcome inside a text; at the start of the file they make it unreadable.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"tarvo_path\": \"x\"}");
    QTest::newRow("Latin-1 text") << QByteArray("{\"tarvo_path\": \"caf\xE9\"}");
    QTest::newRow("lone continuation byte") << QByteArray("{\"tarvo_path\": \"\x80\"}");
    // This row and the next two are byte sequences that UTF-8 forbids: "/" in two bytes instead of
    // one, the surrogate U+D800, and F4 90 80 80, which would be U+110000, one past the last code
    // point.
    QTest::newRow("overlong slash") << QByteArray("{\"tarvo_path\": \"\xC0\xAF\"}");
    QTest::newRow("encoded surrogate") << QByteArray("{\"tarvo_path\": \"\xED\xA0\x80\"}");
    QTest::newRow("beyond U+10FFFF") << QByteArray("{\"tarvo_path\": \"\xF4\x90\x80\x80\"}");
    // The escape is well formed, but half a surrogate pair stands for no character and has no
    // UTF-8 form.
    QTest::newRow("lone surrogate escape") << QByteArray(R"({"tarvo_path": "\ud800"})");
    QTest::newRow("raw line break in text") << QByteArray("{\"tarvo_path\": \"a\nb\"}");
    QTest::newRow("trailing data") << QByteArray(R"({"tarvo_path": "x"} {})");
    QTest::newRow("comment") << QByteArray("// mine\n{}");
    // Python's json module reads NaN by default, so here the C++ reader is stricter than the
    // oracle, and the expected result is the plain defaults.
    QTest::newRow("NaN") << QByteArray(R"({"ui_scale": NaN})");
    QTest::newRow("number overflow") << QByteArray(R"({"ui_scale": 1e400})");
    // A number that does not fit a double spoils the whole file, even deep inside a member that
    // the application does not use.
    QTest::newRow("overflow in an unknown member")
        << QByteArray(R"({"tarvo_path": "x", "mine": [{"n": -1e400}]})");
    // The outer map counts as one level, and the 256 lists inside it make 257.
    QTest::newRow("nested 257 levels")
        << QByteArray("{\"x\": " + QByteArray(256, '[') + QByteArray(256, ']') + "}");
    // This row and the next two are valid JSON, but a top level that is not a map is handled like
    // a file that cannot be parsed.
    QTest::newRow("top level is a list") << QByteArray(R"([{"tarvo_path": "x"}])");
    QTest::newRow("top level is a text") << QByteArray(R"("settings")");
    QTest::newRow("top level is null") << QByteArray("null");
    QTest::newRow("nested too deep")
        << QByteArray("{\"x\": " + QByteArray(5000, '[') + QByteArray(5000, ']') + "}");
}

void TestSettingsStore::unreadable_files_give_the_defaults_and_are_kept()
{
    QFETCH(QByteArray, file);
    test::TempHome home;
    CapturedReports reports;
    write_file(settings_path(), file);

    const Json map = reports.load();

    COMPARE_JSON(map, DEFAULT_SETTINGS());
    QVERIFY(reports.messages.isEmpty());
    // Loading leaves the broken file in place and puts a copy next to it; the file is replaced
    // only by the save further down.
    QCOMPARE(read_file(settings_path()), file);
    const QStringList kept = backups(home.path());
    QCOMPARE(kept.size(), 1);
    // Eight digits, a dash and six digits must end the name, so the first copy carries no further
    // suffix.
    QVERIFY2(
        QRegularExpression(QStringLiteral(R"(^\.regimen_builder\.json\.unreadable-\d{8}-\d{6}$)"))
            .match(kept.first())
            .hasMatch(),
        qPrintable(kept.first()));
    QCOMPARE(read_file(home.path() + QLatin1Char('/') + kept.first()), file);

    QVERIFY(reports.save(map));
    QCOMPARE(read_file(settings_path()), oracle(QStringLiteral("defaults")));
    // The copy made while loading is enough: the save replaces the broken file without keeping it
    // a second time.
    QCOMPARE(backups(home.path()), kept);
}

void TestSettingsStore::the_same_unreadable_file_is_kept_once()
{
    test::TempHome home;
    write_file(settings_path(), "{broken");
    load_settings();
    // The second load meets the same bytes again and must find them already kept. Otherwise each
    // start with a broken file would add one more copy.
    load_settings();
    QCOMPARE(backups(home.path()).size(), 1);

    // Different bytes within the same second get a name of their own.
    write_file(settings_path(), "{broken too");
    load_settings();
    const QStringList kept = backups(home.path());
    QCOMPARE(kept.size(), 2);
    QByteArrayList contents;
    for (const QString &name : kept)
        contents << read_file(home.path() + QLatin1Char('/') + name);
    // Sorted by content, so the test does not depend on how the second name is made distinct from
    // the first.
    std::sort(contents.begin(), contents.end());
    QCOMPARE(contents, (QByteArrayList {"{broken", "{broken too"}));
}

void TestSettingsStore::a_file_that_cannot_be_read_is_moved_aside_by_the_next_save()
{
    test::TempHome home;
    CapturedReports reports;
    const QByteArray file = R"({"drug_library": [{"name": "x"}]})";
    write_file(settings_path(), file);
    // Leaves the owner the right to write but not to read, so the file is there while its content
    // cannot be copied.
    QFile::setPermissions(settings_path(), QFileDevice::WriteOwner);
    {
        // Root reads every file unless it too is bound by the mode bits.
        const test::PermissionsBindRoot bound;
        // If the process can read the file in spite of its mode, the case under test cannot arise,
        // so the test is skipped and not failed.
        if (!bound.held())
            QSKIP("root's power over file permissions cannot be set aside here");
        QVERIFY(!QFile(settings_path()).open(QIODevice::ReadOnly));

        const Json map = reports.load();
        COMPARE_JSON(map, DEFAULT_SETTINGS());
        QVERIFY(backups(home.path()).isEmpty()); // not touched by loading

        // The content was never read, yet this save must not lose it: the old file has to turn up
        // under a backup name while the defaults take its place.
        QVERIFY(reports.save(map));
    }
    const QStringList kept = backups(home.path());
    QCOMPARE(kept.size(), 1);
    const QString kept_path = home.path() + QLatin1Char('/') + kept.first();
    // The kept file still lacks the read permission, so it has to be granted before the content
    // can be compared.
    QFile::setPermissions(kept_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(read_file(kept_path), file);
    QCOMPARE(read_file(settings_path()), oracle(QStringLiteral("defaults")));
    QVERIFY(reports.messages.isEmpty());
}

void TestSettingsStore::no_save_replaces_a_file_whose_copy_could_not_be_kept()
{
    test::TempHome home;
    CapturedReports reports;
    // A broken file bigger than the process may write: its copy fails while
    // the much smaller defaults would fit.
    const QByteArray file = "{\"drug_library\": [" + QByteArray(20000, ' ') + "oops";
    write_file(settings_path(), file);
    {
        // The broken file is 18 + 20000 + 4 = 20022 bytes long, well over the 8000 allowed here.
        // The limit ends with this block, and the last save runs without it.
        test::FileSizeLimit limit(8000);
        const Json map = reports.load();
        COMPARE_JSON(map, DEFAULT_SETTINGS());
        QVERIFY(backups(home.path()).isEmpty());
        QVERIFY(reports.messages.isEmpty());

        // The defaults would fit, but writing them would destroy the only copy of the user's data,
        // so the save is refused. The failed copy was passed over in silence while loading and is
        // reported here.
        QVERIFY(!reports.save(map));
        QCOMPARE(reports.messages.size(), 1);
        QVERIFY(reports.messages.first().startsWith(SAVE_ERROR_PREFIX));
        QVERIFY(reports.messages.first().size() > SAVE_ERROR_PREFIX.size());
        QCOMPARE(read_file(settings_path()), file);
    }
    // With the limit gone, the save makes up for the missing copy before it replaces the file. The
    // count of messages stays at one, so this save reports nothing.
    QVERIFY(reports.save(DEFAULT_SETTINGS()));
    const QStringList kept = backups(home.path());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(read_file(home.path() + QLatin1Char('/') + kept.first()), file);
    QCOMPARE(read_file(settings_path()), oracle(QStringLiteral("defaults")));
    QCOMPARE(reports.messages.size(), 1);
}

void TestSettingsStore::wrong_shapes_are_repaired_and_the_file_kept_data()
{
    // The stored file, and the file as it reads after repair (before the
    // defaults are merged in).
    QTest::addColumn<QByteArray>("file");
    // Holds what the repair alone should leave. The test passes it through the oracle's merge, so
    // members absent here are still expected to come from the defaults.
    QTest::addColumn<QByteArray>("repaired");
    QTest::newRow("lists not a map")
        << QByteArray(R"({"tarvo_path": "t", "lists": ["мг"], "ui_scale": 1.5})")
        << QByteArray(R"({"tarvo_path": "t", "lists": {}, "ui_scale": 1.5})");
    QTest::newRow("window not a map") << QByteArray(R"({"window": "1000x800", "tarvo_path": "t"})")
                                      << QByteArray(R"({"window": {}, "tarvo_path": "t"})");
    // A known pick-list of the wrong type gets its whole default list back. "mine" is unknown, so
    // its number is left alone, and the well-formed routes stay as stored.
    QTest::newRow("pick-list not a list")
        << QByteArray(R"({"lists": {"mine": 1, "units": "мг", "routes": ["в/м"]}})")
        << QByteArray(R"({"lists": {"mine": 1, "units": ["мг/кв.м.", "Од/кв.м.", "мг/кг", "Од/кг",)"
                      R"( "мкг/кг", "AUC", "мг", "Од", "мкг"], "routes": ["в/м"]}})");
    QTest::newRow("exams not a list")
        << QByteArray(R"({"lists": {"exams": {"a": "b"}, "units": []}})")
        << QByteArray(R"({"lists": {"exams": [["Заголовок 'Обстеження:'", "Обстеження:\\n"],)"
                      R"( ["КАК на 2 дати", "1. клінічний аналіз крові з лейкоцитарною формулою:)"
                      R"( {d[1]}, {d[2]}.\\n"], ["КАК на 3 дати", "1. клінічний аналіз крові з)"
                      R"( лейкоцитарною формулою: {d[1]}, {d[2]}, {d[3]}.\\n"], ["БАК на 2 дати",)"
                      R"( "2. біохімічний аналіз крові: {d[1]}, {d[8]}.\\n"]], "units": []}})");
    // Null becomes an empty text, and texts stay, the empty one included. Numbers, lists, maps and
    // booleans are dropped, so seven items shrink to three.
    QTest::newRow("odd pick-list items")
        << QByteArray(R"({"lists": {"freqs": [null, "1р/д", 5, ["2р/д"], {}, true, ""]}})")
        << QByteArray(R"({"lists": {"freqs": ["", "1р/д", ""]}})");
    // A template is kept only if it is a list of exactly two texts. Of these eight items the first
    // and the last pass.
    QTest::newRow("odd exam templates")
        << QByteArray(R"({"lists": {"exams": [["a", "b"], ["only"], ["a", "b", "c"], [1, "x"],)"
                      R"( "t", null, ["t", null], ["т", "u\\n"]]}})")
        << QByteArray(R"({"lists": {"exams": [["a", "b"], ["т", "u\\n"]]}})");
    QTest::newRow("ui_scale a text")
        << QByteArray(R"({"ui_scale": "1.5"})") << QByteArray(R"({"ui_scale": 1.0})");
    // A boolean does not count as a number here, although Python treats True as the integer 1.
    QTest::newRow("ui_scale a boolean")
        << QByteArray(R"({"ui_scale": true})") << QByteArray(R"({"ui_scale": 1.0})");
    // 1000.0 has a whole value but is stored as a floating-point number, so it is refused like the
    // text "900". The unknown member x keeps its 1.5.
    QTest::newRow("w and h not integers")
        << QByteArray(R"({"window": {"h": 1000.0, "w": "900", "x": 1.5}})")
        << QByteArray(R"({"window": {"h": 840, "w": 1280, "x": 1.5}})");
    QTest::newRow("library not a list") << QByteArray(R"({"drug_library": {"name": "x"}})")
                                        << QByteArray(R"({"drug_library": []})");
    // Items that are not maps are dropped, and the rest keep their order.
    QTest::newRow("library entries not objects")
        << QByteArray(R"({"drug_library": [{"name": "a"}, 5, "b", null, [], {"name": "c"}]})")
        << QByteArray(R"({"drug_library": [{"name": "a"}, {"name": "c"}]})");
    QTest::newRow("tarvo_path not a text") << QByteArray(R"({"tarvo_path": null, "zz": 1})")
                                           << QByteArray(R"({"tarvo_path": "", "zz": 1})");
    QTest::newRow("tarvo_path a list")
        << QByteArray(R"({"tarvo_path": ["/opt"]})") << QByteArray(R"({"tarvo_path": ""})");
}

void TestSettingsStore::wrong_shapes_are_repaired_and_the_file_kept()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, repaired);
    test::TempHome home;
    CapturedReports reports;
    write_file(settings_path(), file);

    const Json map = reports.load();

    QCOMPARE(settings_json_bytes(map), oracle(QStringLiteral("merge"), repaired));
    QVERIFY(reports.messages.isEmpty());
    // The repair happens in memory only. The original is copied all the same, because the next
    // save would write the repaired map over whatever the repair dropped.
    QCOMPARE(read_file(settings_path()), file);
    const QStringList kept = backups(home.path());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(read_file(home.path() + QLatin1Char('/') + kept.first()), file);
}

void TestSettingsStore::exam_templates_keep_backslash_n()
{
    test::TempHome home;
    CapturedReports reports;
    reports.load();
    const QByteArray file = read_file(settings_path());
    // Between the quotes the file holds two backslashes and an n, which JSON reads as one
    // backslash and an n. The C++ literal doubles the backslashes once more.
    QVERIFY(file.contains("\"Обстеження:\\\\n\""));

    Json map = reports.load();
    const auto templates = exam_templates(map);
    QCOMPARE(templates.size(), size_t(4));
    QCOMPARE(templates[0],
        ExamTemplate(QStringLiteral("Заголовок 'Обстеження:'"), QStringLiteral("Обстеження:\\n")));
    for (const auto &[title, text] : templates) {
        // In memory the ending is two characters, a backslash and an n; loading must not turn it
        // into a line break.
        QVERIFY(text.endsWith(QStringLiteral("\\n")));
        QVERIFY(!text.contains(QLatin1Char('\n')));
    }

    // A real line break and backslash-n stay two different things.
    set_exam_templates(map,
        {{QStringLiteral("a"), QStringLiteral("x\\n")},
            {QStringLiteral("b"), QStringLiteral("x\n")}});
    QVERIFY(reports.save(map));
    // Loading again takes both texts through the file. The writer escapes the first as \\n and the
    // second as \n, and they must come back as distinct as they went in.
    const auto read_back = exam_templates(reports.load());
    QCOMPARE(read_back.size(), size_t(2));
    QCOMPARE(read_back[0].second, QStringLiteral("x\\n"));
    QCOMPARE(read_back[1].second, QStringLiteral("x\n"));
}

void TestSettingsStore::odd_texts_are_written_as_python_writes_them_data()
{
    QTest::addColumn<QString>("text");
    QString controls;
    // Starts at zero, so the text holds a NUL character and would be cut short by anything that
    // treats it as a C string.
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c);
    QTest::newRow("C0 controls") << controls;
    QTest::newRow("DEL and C1") << QStringLiteral("a\u007fb\u0080c\u0085d\u009f");
    QTest::newRow("quotes and backslashes") << QStringLiteral(R"(C:\new\"t" '\\n' \u0041)");
    QTest::newRow("Cyrillic") << QStringLiteral("Цисплатин 75 мг/кв.м. ї Ґ");
    QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c");
    QTest::newRow("no-break and zero-width") << QStringLiteral("\u00a0\u200b\u202f\ufeff");
    QTest::newRow("astral") << QString::fromUtf8(
        "\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E \xF4\x8F\xBF\xBF");
    QTest::newRow("slash and HTML") << QStringLiteral("</script> & <b>");
    QTest::newRow("empty") << QString();
}

void TestSettingsStore::odd_texts_are_written_as_python_writes_them()
{
    QFETCH(QString, text);
    test::TempHome home;
    Json map = DEFAULT_SETTINGS();
    set_tarvo_path(map, text);
    // The text is placed as a plain member, a list item and both halves of a template, so each way
    // into the map is tried with it.
    set_settings_list(map, "units", {text, QStringLiteral("x")});
    set_exam_templates(map, {{text, text}});
    map[ustr(text)] = ustr(text); // as a member name too

    QVERIFY(save_settings(map));
    const QByteArray file = read_file(settings_path());
    QCOMPARE(file, python_dump(map));
    // Python's bytes prove the form of the file; this proves that our own reader gets the same map
    // back from it.
    COMPARE_JSON(load_settings(), map);
    QVERIFY(backups(home.path()).isEmpty());
}

void TestSettingsStore::random_texts_and_numbers_are_written_as_python_writes_them()
{
    // A fixed seed gives the same texts and numbers on every run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    Json map = Json::object();
    Json texts = Json::array();
    for (int i = 0; i < 3000; ++i)
        texts.push_back(ustr(random_text(random)));
    map["texts"] = std::move(texts);
    Json numbers = Json::array();
    for (int i = 0; i < 3000; ++i) {
        double value;
        // Any 64 bits form some double, so this reaches very small and very large values that a
        // range of decimals would miss. Infinities and NaN, about one draw in 2048, are drawn
        // again because JSON has no form for them.
        do {
            const quint64 bits = random.generate64();
            std::memcpy(&value, &bits, sizeof value);
        } while (!std::isfinite(value));
        numbers.push_back(value);
        // Adds everyday values with up to three decimals, from 0 to 999.999, which random bits
        // would hardly ever give.
        numbers.push_back(double(random.bounded(1000000)) / 1000.0);
        // The conversion to a signed type makes about half of these integers negative.
        numbers.push_back(qint64(random.generate64()));
    }
    map["numbers"] = std::move(numbers);

    QCOMPARE(settings_json_bytes(map), python_dump(map));
}

void TestSettingsStore::numbers_are_written_as_python_writes_them_data()
{
    QTest::addColumn<QString>("json");
    // Several values sit where Python changes its notation: 0.0001 is written out while 1e-05 has
    // an exponent, and 1e+15 is written out while 1e+16 is not. 9007199254740993 is 2^53 + 1,
    // which no double can hold, so it has to stay an integer all the way.
    for (const char *text : {"1.0", "1.25", "2", "0", "-1", "0.1", "0.30000000000000004", "-0.0",
             "0.0", "1e-05", "0.0001", "0.001234", "1e+16", "1e+15", "1234567890123456.0",
             "12345678901234567.0", "1.7976931348623157e+308", "5e-324", "2.2250738585072014e-308",
             "123456.789", "9007199254740993", "18446744073709551615", "-9223372036854775808",
             "1.5e+300", "4.35", "100.0", "1e+22", "1e+23", "0.5", "true", "false", "null"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void TestSettingsStore::numbers_are_written_as_python_writes_them()
{
    QFETCH(QString, json);
    const Json value = Json::parse(ustr(json));
    // The value is wrapped in a list of one on both sides, so its form is compared as an item
    // inside a container, as it would stand in a settings file.
    const QByteArray python = python_dump(Json::array({value}));
    QCOMPARE(settings_json_bytes(Json::array({value})), python);
}

void TestSettingsStore::a_failed_save_is_reported()
{
    test::TempHome home;
    CapturedReports reports;
    // A home folder below a regular file cannot be created, not even by root.
    write_file(home.path() + QStringLiteral("/file"), "x");
    qputenv("HOME", (home.path() + QStringLiteral("/file/home")).toUtf8());
    // A path that goes through a regular file fails with ENOTDIR. The system's text for it depends
    // on the locale, so it is asked for here and not spelled out.
    const QString expected = SAVE_ERROR_PREFIX + QString::fromLocal8Bit(std::strerror(ENOTDIR));

    Json map = reports.load(); // first start: writing the defaults fails
    COMPARE_JSON(map, DEFAULT_SETTINGS());
    QCOMPARE(reports.messages, QStringList {expected});

    map["tarvo_path"] = "/opt/t";
    QVERIFY(!reports.save(map));
    QCOMPARE(reports.messages, (QStringList {expected, expected}));
    COMPARE_JSON(map["tarvo_path"], Json("/opt/t")); // the map keeps its values
}

void TestSettingsStore::a_failed_save_leaves_the_old_file()
{
    test::TempHome home;
    CapturedReports reports;
    Json map = reports.load();
    const QByteArray old_file = read_file(settings_path());

    Json entry = Json::object();
    // Two such entries need over 8000 bytes, more than the 5000 allowed below, so the save starts
    // on a file that it cannot finish.
    entry["name"] = std::string(4000, 'x');
    set_drug_library(map, {entry, entry});
    {
        test::FileSizeLimit limit(5000);
        QVERIFY(!reports.save(map));
    }
    QCOMPARE(reports.messages.size(), 1);
    QVERIFY(reports.messages.first().startsWith(SAVE_ERROR_PREFIX));
    QVERIFY(reports.messages.first().size() > SAVE_ERROR_PREFIX.size());
    QCOMPARE(read_file(settings_path()), old_file);
    // The settings file must be alone in the folder: a failed save may leave neither a
    // half-written file nor a lock behind.
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList {QStringLiteral(".regimen_builder.json")});

    // The same map is saved once more without the limit, which shows that the size alone was at
    // fault and that a failure does not block later saves.
    QVERIFY(reports.save(map));
    COMPARE_JSON(reports.load()["drug_library"], Json::array({entry, entry}));
}

// Calls the readers on raw JSON that has not been through the repair done on loading, so each of
// them has to cope with a wrong type by itself.
void TestSettingsStore::readers_accept_any_shape()
{
    for (const char *text :
        {"null", "5", "[]", "\"x\"", "{}", R"({"lists": 5, "window": [], "drug_library": {}})",
            R"({"lists": {"units": "мг", "exams": {"a": 1}}, "window": {"w": "1", "h": null},)"
            R"( "tarvo_path": 7, "ui_scale": "2", "drug_library": "x"})"}) {
        const Json settings = Json::parse(text);
        // Without usable data the lists read as empty and not as the default lists. The scale and
        // the window size do fall back to fixed values: 1.0, 1280 and 840.
        QVERIFY(settings_list(settings, "units").isEmpty());
        QCOMPARE(settings_list_first(settings, "routes"), QString());
        QVERIFY(exam_templates(settings).empty());
        QCOMPARE(tarvo_path(settings), QString());
        QVERIFY(drug_library(settings).empty());
        QCOMPARE(ui_scale(settings), 1.0);
        QCOMPARE(ui_scale_text(settings), QStringLiteral("1.0"));
        QCOMPARE(window_width(settings), 1280);
        QCOMPARE(window_height(settings), 840);
    }

    const Json settings = Json::parse(
        R"({"lists": {"units": [null, "мг", 5, "", ["x"]], "exams": [["a", "b"], ["c"], ["d", "e"]]},)"
        R"( "drug_library": [{"name": "a"}, 1, {}], "ui_scale": 2})");
    // Readers filter items by the same rule as the repair: null turns into an empty text, the 5
    // and the inner list are dropped, and the first item is therefore empty.
    QCOMPARE(settings_list(settings, "units"),
        (QStringList {QString(), QStringLiteral("мг"), QString()}));
    QCOMPARE(settings_list_first(settings, "units"), QString());
    QCOMPARE(exam_templates(settings),
        (std::vector<ExamTemplate> {{QStringLiteral("a"), QStringLiteral("b")},
            {QStringLiteral("d"), QStringLiteral("e")}}));
    // An empty map still counts as an entry; only the bare number is left out.
    QCOMPARE(drug_library(settings).size(), size_t(2));
    QCOMPARE(ui_scale(settings), 2.0);
    // The text follows the stored type, so the integer 2 gives "2", while the fallback 1.0 above
    // keeps its decimal.
    QCOMPARE(ui_scale_text(settings), QStringLiteral("2"));
    QCOMPARE(ui_scale_text(Json::parse(R"({"ui_scale": 1.25})")), QStringLiteral("1.25"));
}

void TestSettingsStore::window_size_is_limited_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::newRow("stored") << R"({"w": 1000, "h": 700})" << 1000 << 700;
    QTest::newRow("missing") << "{}" << 1280 << 840;
    // Sizes below 1 are raised to 1, so a window always has some extent.
    QTest::newRow("zero and negative") << R"({"w": 0, "h": -5})" << 1 << 1;
    // Both values are cut to 16777215. The height is the largest unsigned 64-bit number: read as
    // signed it would be -1 and end up as 1, so the limit has to be applied before any narrowing.
    QTest::newRow("huge") << R"({"w": 99999999999, "h": 18446744073709551615})" << 16777215
                          << 16777215;
    QTest::newRow("not integers") << R"({"w": 1000.0, "h": "700"})" << 1280 << 840;
}

void TestSettingsStore::window_size_is_limited()
{
    QFETCH(QString, window);
    QFETCH(int, w);
    QFETCH(int, h);
    Json settings = Json::object();
    settings["window"] = Json::parse(ustr(window));
    QCOMPARE(window_width(settings), w);
    QCOMPARE(window_height(settings), h);
}

void TestSettingsStore::tarvo_path_is_trimmed()
{
    Json settings = Json::object();
    set_tarvo_path(settings, QStringLiteral("\u3000 /opt/Tarvo desk\t\u00a0\n"));
    COMPARE_JSON(
        settings["tarvo_path"], Json("\u3000 /opt/Tarvo desk\t\u00a0\n")); // stored as given
    // Trimming belongs to the reader, while the stored text stays as given. The ideographic space,
    // the tab, the no-break space and the line break at the ends all go, and the blank inside the
    // path stays.
    QCOMPARE(tarvo_path(settings), QStringLiteral("/opt/Tarvo desk"));
    set_tarvo_path(settings, QStringLiteral(" \u200b "));
    QCOMPARE(tarvo_path(settings), QStringLiteral("\u200b")); // not white space
}

void TestSettingsStore::writers_set_one_member()
{
    Json settings = DEFAULT_SETTINGS();
    set_settings_list(settings, "routes", {QStringLiteral("в/м"), QString()});
    set_ui_scale(settings, 1.75);
    set_window_size(settings, 1920, 1057);
    set_tarvo_path(settings, QStringLiteral("/t"));
    Json expected = DEFAULT_SETTINGS();
    // A braced list of plain texts becomes a JSON list, while the pairs given for the window below
    // become a map with w and h.
    expected["lists"]["routes"] = {"в/м", ""};
    expected["ui_scale"] = 1.75;
    expected["window"] = {{"w", 1920}, {"h", 1057}};
    expected["tarvo_path"] = "/t";
    // Same members in the same places.
    QCOMPARE(settings_json_bytes(settings), settings_json_bytes(expected));

    // `window` is replaced as a whole; unknown members in it go.
    settings["window"]["x"] = 1;
    // The x added above must vanish, since the writer puts a new map in place of the old one and
    // does not update the two members inside it.
    set_window_size(settings, 10, 20);
    COMPARE_JSON(settings["window"], Json::parse(R"({"w": 10, "h": 20})"));

    // Starts from a null value and not from an empty map. The writers have to create "lists" and
    // the top level themselves, and an empty set of templates is still written as an empty list.
    Json empty;
    set_settings_list(empty, "units", {QStringLiteral("мг")});
    set_exam_templates(empty, {});
    set_drug_library(empty, {Json::object()});
    COMPARE_JSON(
        empty, Json::parse(R"({"lists": {"units": ["мг"], "exams": []}, "drug_library": [{}]})"));
}

void TestSettingsStore::big_files_load_whole_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("count");
    QTest::newRow("big drug library") << "drug_library" << 20000;
    QTest::newRow("map with many members") << "unknown" << 200000;
}

void TestSettingsStore::big_files_load_whole()
{
    QFETCH(QString, member);
    QFETCH(int, count);
    test::TempHome home;
    // The library goes through the normal writers, so this row covers saving as well as loading.
    // The other row writes its file by hand and covers loading alone.
    if (member == QLatin1String("drug_library")) {
        Json map = DEFAULT_SETTINGS();
        std::vector<Json> library;
        for (int i = 0; i < count; ++i) {
            Json entry = Json::object();
            for (const char *key : {"name", "alias", "units", "default", "route", "days", "freq",
                     "solvent", "comment", "round_step", "init_conc", "final_conc"})
                entry[key] = "Препарат " + std::to_string(i) + " " + key;
            entry["support_only"] = i % 2 == 0;
            entry["fixed_dose"] = false;
            library.push_back(std::move(entry));
        }
        set_drug_library(map, library);
        QVERIFY(save_settings(map));
    } else {
        // Built by hand: ordered_json itself would take quadratic time here.
        std::string text = "{";
        // Each member after the first starts with a comma, which gives {"k0":0,"k1":1 and so on,
        // with no comma left at the end.
        for (int i = 0; i < count; ++i)
            text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
        text += "}";
        write_file(settings_path(), QByteArray::fromStdString(R"({"unknown": )" + text + "}"));
    }

    // How fast is the benchmark's to say (BM_LoadSettings*); here: all of it
    // arrives.
    const Json loaded = load_settings();
    // Counts list items in one row and map members in the other, so a file that was cut short or
    // rejected as too large shows up as a wrong count or a missing member.
    QCOMPARE(loaded.at(ustr(member)).size(), size_t(count));
}

// U+FEFF at the start of a stored text is a character of it, in every list
// and entry; only the file itself may not start with a byte-order mark.
void TestSettingsStore::texts_keep_a_leading_byte_order_mark()
{
    test::TempHome home;
    const QByteArray bom = "\xEF\xBB\xBF";
    write_file(settings_path(),
        "{\"tarvo_path\": \"" + bom + "/x\", \"lists\": {\"units\": [\"" + bom
            + "мг\"], \"exams\": [[\"\\ufeffT\", \"" + bom + bom
            + "\"]]}, \"drug_library\": [{\"name\": \"" + bom + "А\"}]}");
    const Json map = load_settings();
    // Built from the code unit itself, because decoding bytes into text may swallow a leading
    // mark, and the expected values would then lack what the test looks for.
    const QString mark(QChar(0xFEFF));
    QCOMPARE(tarvo_path(map), mark + "/x");
    QCOMPARE(settings_list(map, "units"), QStringList {mark + "мг"});
    QCOMPARE(exam_templates(map), (std::vector<ExamTemplate> {{mark + "T", mark + mark}}));
    QCOMPARE(qstr(drug_library(map).at(0).at("name").get<std::string>()), mark + "А");
    // A mark inside a text is no damage, so no copy of the file may be kept.
    QVERIFY(backups(home.path()).isEmpty());
}

// Another program holds the settings lock: after waiting, the save is
// reported and the file stays as it was.
void TestSettingsStore::a_save_waits_for_another_program_then_gives_up()
{
    test::TempHome home;
    CapturedReports reports;
    write_file(settings_path(), "{}");
    // The lock is found by its name, the settings path with ".lock" added. Holding it through a
    // separate QLockFile stands for a second running program.
    QLockFile other(settings_path() + QStringLiteral(".lock"));
    QVERIFY(other.tryLock(0));
    QVERIFY(!reports.save(DEFAULT_SETTINGS()));
    QCOMPARE(reports.messages,
        QStringList {
            SAVE_ERROR_PREFIX + QStringLiteral("Файл налаштувань зайнятий іншою програмою")});
    // The save gave up before it touched the file: the two bytes written at the start are still
    // there.
    QCOMPARE(read_file(settings_path()), QByteArray("{}"));
    other.unlock();
    QVERIFY(reports.save(DEFAULT_SETTINGS()));
    QCOMPARE(read_file(settings_path()), oracle(QStringLiteral("defaults")));
    // Once the lock is free the same save goes through, and it removes its lock file when it is
    // done.
    QVERIFY(!QFileInfo::exists(settings_path() + QStringLiteral(".lock")));
}

// The store is tested with a QCoreApplication alone, so these tests run without a display.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
