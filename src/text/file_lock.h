// A lock beside a file that more than one program reads, changes and writes
// back whole (the host's index, the settings file): without it two writers
// that overlap each write their own version and one's change is lost.
#pragma once

#include "text/result.h"

#include <QLockFile>
#include <QString>

#include <chrono>

namespace kavenor {

class FileLock
{
public:
    // A lock whose holder has not refreshed it for this long is taken over
    // (a lock of a process that is gone is taken over at once).
    static constexpr std::chrono::milliseconds STALE_AFTER {30000};
    // How long a writer waits for another to finish.
    static constexpr std::chrono::milliseconds WAIT {10000};

    // The lock <file_path>.lock, not yet taken; it is released when the
    // object goes.
    explicit FileLock(const QString &file_path);
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock, waiting up to `wait`; busy_text is the error when
    // another program holds it all that time. When the lock file cannot be
    // made at all (no folder, no permission), the write that follows fails
    // the same way and tells why with the system's own words, so that is not
    // refused here.
    Status take(const QString &busy_text, std::chrono::milliseconds wait = WAIT);

private:
    QLockFile lock_;
};

// The lock texts of the two shared files.
QString index_busy_text(); // "Файл індексу зайнятий іншою програмою"
QString settings_busy_text(); // "Файл налаштувань зайнятий іншою програмою"

} // namespace kavenor
