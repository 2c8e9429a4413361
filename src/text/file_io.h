// The one way files are written: folder created, QSaveFile, bytes checked,
// commit. A failed write never leaves a torn file nor destroys the old one.
#pragma once

#include "text/result.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace kavenor {

// Writes data to path atomically; or the system's description of the error.
Status save_to_file(const QString &path, const QByteArray &data);

// Whether a file the user named may be written there: refused when
// something other than a regular file stands at the path (a device, a FIFO,
// a socket, a folder, a symbolic link), which a write would replace or write
// through. Done when the path is free or a regular file.
Status check_output_path(const QString &path);

// save_to_file for a file the user named (a draft, a sheet, a module):
// refused as check_output_path says.
Status save_to_output_file(const QString &path, const QByteArray &data);

// Writes all of data to an open device; or the error description.
Status write_all(QIODevice *device, const QByteArray &data);

// Anything at the path, a dangling symbolic link included.
bool path_taken(const QString &path);

// Creates a folder with its parents; or the error description.
Status make_folder(const QString &path);

// No draft or protocol file comes near this; more is not ours to read whole.
inline constexpr qint64 MAX_INPUT_SIZE = 64LL * 1024 * 1024;

// "Файл завеликий (понад 64 МБ)"
QString input_too_large_text();

// Why read_bounded gave nothing: callers word the two cases differently.
struct ReadFailure
{
    bool too_large = false; // more than the bound
    QString device_error; // else the device's error description
    // input_too_large_text(), or the device's error description.
    QString message() const;
};

// Reads an open device to its end, but never more than max_size + 1 bytes,
// so that a device without end (/dev/zero, a pipe that never closes before
// gigabytes) cannot exhaust memory. A file whose size is known is refused by
// its size before anything is read. The array keeps READ_SPARE_BYTES of
// capacity after what was read, for readers that read ahead in blocks.
inline constexpr qsizetype READ_SPARE_BYTES = 64;
Result<QByteArray, ReadFailure> read_bounded(QIODevice *device, qint64 max_size = MAX_INPUT_SIZE);

} // namespace kavenor
