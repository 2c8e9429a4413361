// The export key: where it is looked for, what is accepted, what the user is
// told (never the key), and a fresh key file for the owner only.
#include "export/export_key.h"

#include "export_test_helpers.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace kavenor;
using kavenor::test::read_file;
using kavenor::test::write_file;

namespace {

// Holds a "_", so the row that swaps "_" for "/" really changes the text; 44 characters, the last
// one padding.
const QByteArray KEY_TEXT = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";

// Sets or clears the key variable for the life of the object.
class KeyFileEnv
{
public:
    // The members take the old state before the body changes the variable. With set false the
    // value passed is not used.
    explicit KeyFileEnv(const QByteArray &value, bool set = true)
        : old_(qgetenv(EXPORT_KEY_ENV))
        , had_(qEnvironmentVariableIsSet(EXPORT_KEY_ENV))
    {
        if (set)
            qputenv(EXPORT_KEY_ENV, value);
        else
            qunsetenv(EXPORT_KEY_ENV);
    }
    // Runs at the end of the scope, also when a failed check returns early from a test, so the
    // setting does not leak into the next one.
    ~KeyFileEnv()
    {
        if (had_)
            qputenv(EXPORT_KEY_ENV, old_);
        else
            qunsetenv(EXPORT_KEY_ENV);
    }

private:
    QByteArray old_;
    // qgetenv gives an empty array for an unset and for an empty variable alike, so old_ alone
    // could not tell which state to put back.
    bool had_;
};

mode_t current_umask()
{
    // The mask can only be read by setting it, so the second call puts it back at once; in between
    // the process runs with 022.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

class TestExportKey : public QObject
{
    Q_OBJECT
private slots:
    void path_from_environment_or_config_folder()
    {
        test::TempHome home;
        {
            // Each case has a block of its own, so the variable is restored before the next case
            // sets it.
            KeyFileEnv env({}, false);
            QCOMPARE(
                export_key_path(), home.path() + QStringLiteral("/.config/kavenor/export.key"));
        }
        {
            // A variable set to nothing counts as not set: the result is the default path, not an
            // empty one.
            KeyFileEnv env("");
            QCOMPARE(
                export_key_path(), home.path() + QStringLiteral("/.config/kavenor/export.key"));
        }
        {
            KeyFileEnv env("/somewhere/else.key");
            QCOMPARE(export_key_path(), QStringLiteral("/somewhere/else.key"));
        }
    }

    void key_file_content_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("key alone") << KEY_TEXT << true;
        QTest::newRow("key and line break") << KEY_TEXT + "\n" << true;
        QTest::newRow("white space around") << " \t" + KEY_TEXT + " \r\n\n" << true;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("padding dropped") << KEY_TEXT.left(43) + "\n" << false;
        QTest::newRow("one character more") << KEY_TEXT + "A" << false;
        // White space is dropped at the ends only; a break between two keys leaves 89 characters,
        // which are no key.
        QTest::newRow("key twice") << KEY_TEXT + "\n" + KEY_TEXT << false;
        QTest::newRow("standard alphabet") << QByteArray(KEY_TEXT).replace('_', '/') << false;
        QTest::newRow("raw 32 bytes")
            << QByteArray::fromBase64(KEY_TEXT, QByteArray::Base64UrlEncoding) << false;
        // Trimming these 5044 bytes would leave a good key, so the refusal shows that the size of
        // the file counts too.
        QTest::newRow("key in a large file") << KEY_TEXT + QByteArray(5000, ' ') << false;
    }

    void key_file_content()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.key"));
        QVERIFY(write_file(path, content));
        // The path goes in through the variable, so this covers the lookup and the reading
        // together.
        KeyFileEnv env(path.toUtf8());
        const Result<Fernet> key = load_export_key();
        QCOMPARE(key.ok(), accepted);
        if (accepted) {
            // The key read is the key written: it opens a token of the published key.
            const QByteArray token = *Fernet::from_key_text(KEY_TEXT)->encrypt("x");
            QCOMPARE(key->decrypt(token).to_optional(), std::optional<QByteArray>("x"));
            return;
        }
        const QString &error = key.error();
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY(!error.contains(QString::fromLatin1(KEY_TEXT)));
        // The start of the key is looked for as well, since a message that quotes a shortened key
        // would pass the check above.
        QVERIFY(!error.contains(QString::fromLatin1(KEY_TEXT.left(20))));
    }

    void missing_and_unreadable_key_name_the_file()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("none/export.key"));
        const Result<Fernet> none = load_export_key_from(missing);
        QVERIFY(!none);
        QVERIFY(none.error().startsWith(QStringLiteral("Не знайдено ключ експорту.")));
        QVERIFY(none.error().contains(missing));
        QVERIFY(none.error().contains(QStringLiteral("kavenor-tool keygen")));

        // A folder exists but cannot be read as a file, whatever rights the test runs with, so
        // this is a read failure and not a missing file.
        const QString folder = dir.filePath(QStringLiteral("folder.key"));
        QVERIFY(QDir().mkpath(folder));
        const Result<Fernet> unreadable = load_export_key_from(folder);
        QVERIFY(!unreadable);
        QVERIFY2(unreadable.error().contains(folder), qPrintable(unreadable.error()));
    }

    void keygen_writes_owner_only_file()
    {
        QTemporaryDir dir;
        // Neither "new" nor "kavenor" exists yet, so the writer has to make both folders.
        const QString path = dir.filePath(QStringLiteral("new/kavenor/export.key"));
        const mode_t mask = current_umask();
        QVERIFY(write_new_export_key(path));
        QCOMPARE(current_umask(), mask);
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask 0777 strips the file type bits from st_mode and leaves the permissions: read
        // and write for the owner, nothing for group and others.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("new")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {QStringLiteral("kavenor")});
        const QByteArray content = read_file(path);
        // The key text plus one byte, which trimmed() removes below before the strict parser sees
        // the text.
        QCOMPARE(content.size(), Fernet::KEY_TEXT_SIZE + 1);
        QVERIFY(Fernet::from_key_text(content.trimmed()));
        QVERIFY(load_export_key_from(path));
    }

    void keygen_never_overwrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.key"));
        QVERIFY(write_file(path, KEY_TEXT));
        const Status written = write_new_export_key(path);
        QVERIFY(!written);
        QVERIFY(written.error().contains(path));
        QVERIFY(!written.error().contains(QString::fromLatin1(KEY_TEXT)));
        QCOMPARE(read_file(path), KEY_TEXT);

        // A link to nothing looks absent to a plain existence check, which follows links. The
        // writer must still refuse it, and must not create the target through it.
        const QString link = dir.filePath(QStringLiteral("dangling.key"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), link));
        QVERIFY(!write_new_export_key(link));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));
    }

    void fresh_keys_differ()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.key"));
        const QString b = dir.filePath(QStringLiteral("b.key"));
        QVERIFY(write_new_export_key(a));
        QVERIFY(write_new_export_key(b));
        QVERIFY(read_file(a) != read_file(b));
    }
};

QTEST_GUILESS_MAIN(TestExportKey)
#include "test_export_key.moc"
