// The one way files are written: folder created, QSaveFile, bytes checked,
// commit. A failed write never leaves a torn file nor destroys the old one.
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace kavenor {

// Writes data to path atomically. Returns "" on success, else the system's
// description of the error.
QString save_to_file(const QString &path, const QByteArray &data);

// Writes all of data to an open device; returns "" or the error description.
QString write_all(QIODevice *device, const QByteArray &data);

// Creates a folder with its parents; returns "" or the error description.
QString make_folder(const QString &path);

} // namespace kavenor
