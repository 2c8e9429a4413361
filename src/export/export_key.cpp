/*
 * Locates, reads and creates the text file that holds the export key. The path comes from the
 * environment or the configuration folder, and a key passes from file bytes through trimming to
 * Fernet::from_key_text, which decides whether it is valid. Writing goes the other way: Fernet
 * makes the text and save_to_file stores it, under a narrowed umask on Unix. Failures come back as
 * messages that name the path, and the buffers holding key text here are wiped on return.
 */
#include "export/export_key.h"

#include "text/file_io.h"
#include "text/unicode_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/crypto.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace kavenor {

namespace {

// A key file is 44 characters and perhaps a line break; anything much longer
// is not a key file, and is not read whole.
constexpr qint64 MAX_KEY_FILE_SIZE = 4096;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Wipes the buffer's bytes when it goes out of scope.
struct Wiped
{
    // A reference, so the guard must be declared after its buffer: it is then destroyed first,
    // while the bytes still exist, and it wipes whatever the buffer holds by then.
    QByteArray &bytes;
    ~Wiped()
    {
        if (!bytes.isEmpty())
            OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
};

} // namespace

QString export_key_path()
{
    const QString from_env = qEnvironmentVariable(EXPORT_KEY_ENV);
    if (!from_env.isEmpty())
        return from_env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/kavenor/export.key");
}

Result<Fernet> load_export_key()
{
    return load_export_key_from(export_key_path());
}

Result<Fernet> load_export_key_from(const QString &path)
{
    auto fail = [](const QString &text) { return Failure {text}; };
    const QString shown = native(path);
    const QString how_to_make
        = QStringLiteral("Створіть його командою «kavenor-tool keygen» і вкажіть Tarvodesk той "
                         "самий ключ.");
    if (path.isEmpty() || !QFileInfo::exists(path))
        return fail(QStringLiteral("Не знайдено ключ експорту.\nОчікується файл ключа: %1\n%2")
                        .arg(shown, how_to_make));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Не вдалося прочитати файл ключа експорту %1:\n%2")
                        .arg(shown, file.errorString()));
    // Asks for one byte beyond the limit so that an oversized file shows: 4096 bytes pass the size
    // test below, 4097 do not and are never parsed.
    QByteArray content = file.read(MAX_KEY_FILE_SIZE + 1);
    Wiped wipe_content {content};
    // A failed read can return the same empty array as an empty file; only error() tells the two
    // apart.
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Не вдалося прочитати файл ключа експорту %1:\n%2")
                        .arg(shown, file.errorString()));
    QByteArray text = content.trimmed();
    Wiped wipe_text {text};
    std::optional<Fernet> key;
    if (content.size() <= MAX_KEY_FILE_SIZE)
        key = Fernet::from_key_text(text);
    if (!key)
        return fail(QStringLiteral("Файл ключа експорту %1 не містить ключа: очікується 44 "
                                   "символи ключа Fernet (URL-safe Base64 з 32 байтів).\n%2")
                        .arg(shown, how_to_make));
    return *key;
}

Status write_new_export_key(const QString &path)
{
    const QString shown = native(path);
    if (path.isEmpty())
        return Failure {QStringLiteral("Не вказано файл для ключа експорту.")};
    // exists() follows links, so a link whose target is gone counts as absent; isSymLink() catches
    // that case.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return Failure {
            QStringLiteral("Файл %1 вже існує; ключ експорту не перезаписано.").arg(shown)};
    Result<QByteArray> generated = Fernet::generate_key_text();
    if (!generated)
        return Failure {generated.error()};
    QByteArray key = std::move(generated).value();
    Wiped wipe_key {key};
    // Loading trims this line break off again, so the stored file still yields exactly 44
    // characters.
    key.append('\n');
    // Files and folders made now are the owner's alone: the temporary file the
    // key is first written to is never readable by others, not for a moment.
#ifdef Q_OS_UNIX
    const mode_t old_mask = ::umask(077);
#endif
    // Under mask 077 a file requested with mode 0666 gets 0600. The mask belongs to the whole
    // process, so it is put back before the result is examined, whether or not saving worked.
    const Status saved = save_to_file(path, key);
#ifdef Q_OS_UNIX
    ::umask(old_mask);
#endif
    if (!saved)
        return Failure {QStringLiteral("Не вдалося записати файл ключа експорту %1:\n%2")
                            .arg(shown, saved.error())};
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {};
}

} // namespace kavenor
