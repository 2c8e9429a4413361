/*
 * Wraps QLockFile so that a wait that runs out gives the caller's own error text.
 */
#include "text/file_lock.h"

namespace kavenor {

FileLock::FileLock(const QString &file_path)
    : lock_(file_path + QStringLiteral(".lock"))
{
    lock_.setStaleLockTime(STALE_AFTER);
}

Status FileLock::take(const QString &busy_text, std::chrono::milliseconds wait)
{
    // LockFailedError means another holder kept the lock; after other errors the caller goes on
    // without it.
    if (lock_.tryLock(wait) || lock_.error() != QLockFile::LockFailedError)
        return {};
    return Failure {busy_text};
}

QString index_busy_text()
{
    return QStringLiteral("Файл індексу зайнятий іншою програмою");
}

QString settings_busy_text()
{
    return QStringLiteral("Файл налаштувань зайнятий іншою програмою");
}

} // namespace kavenor
