// One run of the module runner, the only place that starts it: for the
// preview pane and the export (which do not wait) and for kavenor-tool and
// the review sheet (which do).
//
// A regimen module may come from someone else's draft, so the runner runs
// walled in. It starts in a fresh empty temporary folder (removed after),
// with PATH and LANG alone for environment, in a session and process group
// of its own that is killed as a whole when the run ends, however it ends.
// Before python starts, Kavenor sets limits that the module cannot lift
// (soft = hard): address space, processes, file size, processor time, no
// core files. Where bubblewrap works, the runner also runs in namespaces of
// its own (no network, no other processes, no IPC, uid 65534, no
// capabilities), as their first process so that nothing it leaves outlives
// it, and sees only /usr, the host folder (read-only), its working folder,
// a fresh /proc and /dev and a small /tmp. Where it does not, the run goes
// on without those walls and the outcome says so.
//
// What the runner says is read up to a bound: its answer up to
// ANSWER_LIMIT (more stops the run), the last STDERR_KEPT bytes of its
// standard error.
#pragma once

#include "preview/module_run.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

class QProcess;
class QTemporaryDir;

namespace kavenor {

inline constexpr qint64 ANSWER_LIMIT = qint64(64) << 20;
inline constexpr qint64 STDERR_KEPT = qint64(64) << 10;

// Debian's bubblewrap.
inline constexpr char BUBBLEWRAP_PATH[] = "/usr/bin/bwrap";

// bubblewrap is installed and can set up the walls here (tried once per
// process: a container may forbid the namespaces it needs).
bool bubblewrap_usable();

class ModuleProcess : public QObject
{
    Q_OBJECT

public:
    explicit ModuleProcess(QObject *parent = nullptr);
    ~ModuleProcess() override;

    // Starts the runner for the request. python and host_folder default to
    // find_python3() and find_host_folder(). The outcome comes through
    // finished(); when python3 or the host folder is missing, once control
    // is back in the event loop.
    void start(
        const RunRequest &request, QString python = QString(), QString host_folder = QString());

    // Waits for the outcome of the run started (for callers without an
    // event loop; finished() is emitted meanwhile).
    RunOutcome wait();

    // Ends the run without an outcome; the object deletes itself once the
    // runner has ended.
    void abandon();

    // bubblewrap to run in: by default BUBBLEWRAP_PATH when
    // bubblewrap_usable(), "" for a run without its walls. Before start().
    void set_bubblewrap(const QString &path)
    {
        bubblewrap_ = path;
        bubblewrap_chosen_ = true;
    }

signals:
    void finished(const kavenor::RunOutcome &outcome);

private:
    enum class Stop { None, WallClock, TooMuchOutput };

    void read_output();
    void read_errors();
    void stop(Stop reason);
    void kill_group();
    void ended();
    void failed_to_start();
    void finish(const RunOutcome &outcome);
    void finish_later(const RunOutcome &outcome);

    QProcess *process_ = nullptr;
    std::unique_ptr<QTemporaryDir> work_;
    QString bubblewrap_;
    bool bubblewrap_chosen_ = false;
    qint64 pid_ = 0;
    QByteArray out_;
    QByteArray err_;
    Stop stopped_ = Stop::None;
    QDeadlineTimer deadline_;
    QTimer timer_;
    std::optional<RunOutcome> outcome_;
    bool abandoned_ = false;
    bool sandboxed_ = false;
};

} // namespace kavenor
