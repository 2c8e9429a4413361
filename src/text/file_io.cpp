/*
 * Reads whole devices up to a size bound and replaces files atomically. A path the user named
 * passes check_output_path first, then goes the common way through save_to_file: the folder is
 * made, write_all fills QSaveFile's temporary file, and commit() puts that in place of the old
 * one. The first step that fails ends the save, and its error text goes to the caller.
 */
#include "text/file_io.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kavenor {

bool path_taken(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows a link and is false when its target is gone; isSymLink() catches that case.
    return info.exists() || info.isSymLink();
}

Status make_folder(const QString &path)
{
    std::error_code ec;
    const std::filesystem::path fs_path(path.toStdU16String());
    if (std::filesystem::is_directory(fs_path, ec))
        return {};
    std::filesystem::create_directories(fs_path, ec);
    if (ec)
        return Failure {QString::fromStdString(ec.message())};
    // create_directories may report no error though something other than a folder stands at the
    // path, so the outcome is checked.
    if (!std::filesystem::is_directory(fs_path, ec))
        return Failure {
            QString::fromStdString(std::make_error_code(std::errc::not_a_directory).message())};
    return {};
}

Status write_all(QIODevice *device, const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = device->write(data.constData() + done, data.size() - done);
        // Zero counts as a failure too: a device that takes nothing would keep the loop going
        // forever.
        if (n <= 0) {
            const QString error = device->errorString();
            return Failure {error.isEmpty() ? QStringLiteral("write error") : error};
        }
        done += n;
    }
    return {};
}

QString input_too_large_text()
{
    return QStringLiteral("Файл завеликий (понад 64 МБ)");
}

QString ReadFailure::message() const
{
    return too_large ? input_too_large_text() : device_error;
}

Result<QByteArray, ReadFailure> read_bounded(QIODevice *device, qint64 max_size)
{
    // Counts only what is left from the current position. A sequential device has no such size, so
    // the check after each read bounds it.
    if (!device->isSequential() && device->size() - device->pos() > max_size)
        return ReadFailure {true, {}};
    constexpr qint64 CHUNK = qint64(1024) * 1024;
    QByteArray data;
    // A file of known size goes into one buffer of that size and a byte more
    // (to see the end, or that it grew meanwhile), never copied on the way;
    // other devices come a megabyte at a time. The spare bytes are not read
    // into.
    if (!device->isSequential())
        data.reserve(device->size() - device->pos() + 1 + READ_SPARE_BYTES);
    for (;;) {
        // With 100 bytes left in a file, room starts at 101 or more: the first read brings 100,
        // the next finds the end without growing the buffer.
        const qint64 room = data.capacity() - data.size() - READ_SPARE_BYTES;
        // One byte over the bound tells an input too long from one that just fits. As longer data
        // was refused below, want stays at least 1, and a read of 0 does mean the end.
        const qint64 want = std::min<qint64>(room > 0 ? room : CHUNK, max_size + 1 - data.size());
        const qsizetype before = data.size();
        data.resize(before + want);
        const qint64 got = device->read(data.data() + before, want);
        // Cuts off the part the read did not fill; on -1 nothing is added.
        data.resize(before + std::max<qint64>(got, 0));
        if (got < 0)
            return ReadFailure {false, device->errorString()};
        if (data.size() > max_size)
            return ReadFailure {true, {}};
        // Files and standard input block until data comes: nothing is the end.
        if (got == 0)
            return data;
    }
}

Status check_output_path(const QString &path)
{
    std::error_code ec;
    // symlink_status does not follow a link, so even a link to a regular file is seen as a link.
    const std::filesystem::file_status status
        = std::filesystem::symlink_status(std::filesystem::path(path.toStdU16String()), ec);
    if (ec || status.type() == std::filesystem::file_type::not_found
        || status.type() == std::filesystem::file_type::regular)
        return {};
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    QString what;
    switch (status.type()) {
    case std::filesystem::file_type::symlink:
        what = QStringLiteral("символьне посилання");
        break;
    case std::filesystem::file_type::directory:
        what = QStringLiteral("тека");
        break;
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
        what = QStringLiteral("пристрій");
        break;
    case std::filesystem::file_type::fifo:
        what = QStringLiteral("канал (FIFO)");
        break;
    case std::filesystem::file_type::socket:
        what = QStringLiteral("сокет");
        break;
    default:
        what = QStringLiteral("не звичайний файл");
        break;
    }
    return Failure {
        QStringLiteral("%1 — %2, а не звичайний файл; Kavenor записує лише у звичайні файли.")
            .arg(shown, what)};
}

Status save_to_output_file(const QString &path, const QByteArray &data)
{
    if (Status allowed = check_output_path(path); !allowed)
        return allowed;
    return save_to_file(path, data);
}

Status save_to_file(const QString &path, const QByteArray &data)
{
    const QString folder = QFileInfo(path).absolutePath();
    // QSaveFile makes its temporary file beside the target, so the folder must exist before
    // open().
    if (Status made = make_folder(folder); !made)
        return made;
    QSaveFile file(path);
    // Unbuffered: through Qt's write buffer a short write (disk full, file
    // size limit) goes unnoticed and commit() installs the torn file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failure {file.errorString()};
    if (Status written = write_all(&file, data); !written) {
        // The partly written temporary file is discarded and the old file stays.
        file.cancelWriting();
        return written;
    }
    if (!file.commit())
        return Failure {file.errorString()};
    return {};
}

} // namespace kavenor
