#include "preview/module_process.h"

#include "preview/python_host.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kavenor {

namespace {

// Where the runner finds its folders inside bubblewrap.
constexpr char HOST_INSIDE[] = "/kavenor/host";
constexpr char WORK_INSIDE[] = "/kavenor/work";

constexpr rlim_t MEMORY_LIMIT = rlim_t(2) << 30;
constexpr rlim_t FILE_SIZE_LIMIT = rlim_t(64) << 20;
// Processes (threads count too) the run may start besides those the user
// has running: bubblewrap's two, the runner, the module's child, and room
// for the user's other programs, which may start threads while a run is
// going (a browser starts dozens); a run that could not fork would fail a
// sound module.
constexpr rlim_t PROCESS_MARGIN = 256;
constexpr char TMP_SIZE[] = "67108864"; // 64 MiB

// The limits, worked out before the fork: the child only sets them.
struct Limits
{
    rlim_t cpu_seconds = 0;
    rlim_t processes = 0;
};

// In the child between fork and exec: system calls only. Soft = hard, so
// that nothing started later can lift it; never above a hard limit already
// set.
template <typename Resource> void set_limit(Resource resource, rlim_t value)
{
    rlimit limit {};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_max != RLIM_INFINITY)
        value = std::min(value, limit.rlim_max);
    limit.rlim_cur = value;
    limit.rlim_max = value;
    ::setrlimit(resource, &limit);
}

void enter_limits(const Limits &limits)
{
    // Its own session and process group, which the run's end kills whole.
    ::setsid();
    set_limit(RLIMIT_AS, MEMORY_LIMIT);
    set_limit(RLIMIT_CPU, limits.cpu_seconds);
    set_limit(RLIMIT_FSIZE, FILE_SIZE_LIMIT);
    set_limit(RLIMIT_CORE, 0);
    set_limit(RLIMIT_NPROC, limits.processes);
}

// The tasks (processes and their threads) of this user: what the limit on
// processes counts, for every program the user runs.
rlim_t tasks_of_user()
{
    const uid_t uid = ::getuid();
    rlim_t tasks = 0;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return tasks;
    while (const dirent *entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const QByteArray path = QByteArray("/proc/") + entry->d_name + "/status";
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buffer[8192];
        const ssize_t size = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (size <= 0)
            continue;
        // "Uid:\t<real>\t<effective>…" and "Threads:\t<count>".
        const QByteArray status(buffer, size);
        const qsizetype uid_at = status.indexOf("\nUid:\t");
        const qsizetype threads_at = status.indexOf("\nThreads:\t");
        if (uid_at < 0 || threads_at < 0)
            continue;
        bool ok = false;
        const uint owner
            = status.mid(uid_at + 6, status.indexOf('\t', uid_at + 6) - uid_at - 6).toUInt(&ok);
        if (!ok || owner != uid)
            continue;
        const qsizetype end = status.indexOf('\n', threads_at + 10);
        tasks += std::max(status.mid(threads_at + 10, end - threads_at - 10).toULongLong(), 1ULL);
    }
    ::closedir(proc);
    return tasks;
}

Limits run_limits()
{
    Limits limits;
    limits.cpu_seconds = rlim_t(module_run_timeout_ms() / 1000);
    limits.processes = tasks_of_user() + PROCESS_MARGIN;
    return limits;
}

QProcessEnvironment minimal_environment()
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return environment;
}

// What every run in bubblewrap starts with: the namespaces and the little
// it sees of the system.
QStringList bubblewrap_walls()
{
    QStringList args {QStringLiteral("--unshare-all"), QStringLiteral("--unshare-user"),
        QStringLiteral("--disable-userns"), QStringLiteral("--uid"), QStringLiteral("65534"),
        QStringLiteral("--gid"), QStringLiteral("65534"), QStringLiteral("--cap-drop"),
        QStringLiteral("ALL"), QStringLiteral("--die-with-parent"), QStringLiteral("--new-session"),
        // The runner is the namespace's first process: what the module
        // leaves is its to end, nothing there can kill it, and no process
        // of bubblewrap's own that holds the answer's channel is visible.
        QStringLiteral("--as-pid-1"), QStringLiteral("--ro-bind"), QStringLiteral("/usr"),
        QStringLiteral("/usr")};
    // Debian's merged /usr: /bin, /lib and /lib64 are links into it.
    for (const QString &top :
        {QStringLiteral("/bin"), QStringLiteral("/lib"), QStringLiteral("/lib64")}) {
        const QFileInfo info(top);
        if (info.isSymLink())
            args << QStringLiteral("--symlink") << info.symLinkTarget() << top;
        else if (info.isDir())
            args << QStringLiteral("--ro-bind") << top << top;
    }
    args << QStringLiteral("--proc") << QStringLiteral("/proc") << QStringLiteral("--dev")
         << QStringLiteral("/dev") << QStringLiteral("--size") << QLatin1String(TMP_SIZE)
         << QStringLiteral("--tmpfs") << QStringLiteral("/tmp") << QStringLiteral("--clearenv")
         << QStringLiteral("--setenv") << QStringLiteral("PATH") << QStringLiteral("/usr/bin:/bin")
         << QStringLiteral("--setenv") << QStringLiteral("LANG") << QStringLiteral("C.UTF-8");
    return args;
}

bool probe_bubblewrap()
{
    if (!QFileInfo(QLatin1String(BUBBLEWRAP_PATH)).isExecutable())
        return false;
    QProcess probe;
    probe.setProcessEnvironment(minimal_environment());
    const Limits limits = run_limits();
    probe.setChildProcessModifier([limits] { enter_limits(limits); });
    probe.start(QLatin1String(BUBBLEWRAP_PATH),
        bubblewrap_walls() << QStringLiteral("--") << QStringLiteral("/usr/bin/true"));
    if (!probe.waitForFinished(10000)) {
        probe.kill();
        probe.waitForFinished(1000);
        return false;
    }
    return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// python3 as bubblewrap runs it: Debian's lies under /usr; another one is
// run by its real path, with its installation's folder bound read-only.
struct PythonInside
{
    QString program;
    QString prefix; // "" when nothing is bound for it
};

PythonInside python_inside(const QString &python)
{
    const QString real = QFileInfo(python).canonicalFilePath();
    if (real.isEmpty() || real.startsWith(QLatin1String("/usr/")))
        return {python, QString()};
    // …/bin/python3.x: the installation is the folder above bin.
    const QString prefix = QFileInfo(QFileInfo(real).path()).path();
    return {real, prefix == u"/" ? QString() : prefix};
}

QString text_of(const Json &object, const char *name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? qstr(it->get<std::string>()) : QString();
}

int number_of(const Json &object, const char *name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_number_integer() ? it->get<int>() : 0;
}

ModuleFailure failure_of(const Json &error)
{
    ModuleFailure failure;
    failure.function = text_of(error, "function");
    failure.type = text_of(error, "type");
    failure.message = text_of(error, "message");
    failure.module_line = number_of(error, "module_line");
    failure.origin.box = box_from_name(text_of(error, "box"));
    failure.origin.line = failure.origin.box ? number_of(error, "line") : 0;
    failure.patient = text_of(error, "patient");
    return failure;
}

RunOutcome failed(const QString &type, const QString &message, const QString &function = {})
{
    RunOutcome outcome;
    outcome.status = RunStatus::ModuleFailed;
    outcome.failure.type = type;
    outcome.failure.message = message;
    outcome.failure.function = function;
    return outcome;
}

// The last progress line of the runner: "kavenor-runner: PATIENT: FUNCTION".
std::pair<QString, QString> last_step(const QByteArray &err)
{
    const QString marker = QStringLiteral("kavenor-runner: ");
    const QStringList lines = QString::fromUtf8(err).split(u'\n');
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lines[i].startsWith(marker))
            continue;
        const QString step = lines[i].mid(marker.size());
        const qsizetype colon = step.lastIndexOf(QStringLiteral(": "));
        if (colon < 0)
            return {QString(), step};
        return {step.left(colon), step.mid(colon + 2)};
    }
    return {};
}

QString last_error_line(const QByteArray &err)
{
    const QStringList lines = QString::fromUtf8(err).split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

RunOutcome timed_out(const QString &message, const QByteArray &err)
{
    const auto [patient, function] = last_step(err);
    RunOutcome outcome = failed(QStringLiteral("Timeout"), message, function);
    outcome.failure.patient = patient;
    return outcome;
}

// What the runner's answer says.
RunOutcome answered(const QByteArray &out)
{
    Json answer;
    try {
        answer = Json::parse(out.constBegin(), out.constEnd());
    } catch (const Json::exception &) {
        return failed(QStringLiteral("RunnerError"),
            QStringLiteral("незрозуміла відповідь виконавця модуля"));
    }
    RunOutcome outcome;
    if (answer.is_object() && answer.contains("error") && answer["error"].is_object()) {
        outcome.status = RunStatus::ModuleFailed;
        outcome.failure = failure_of(answer["error"]);
        return outcome;
    }
    if (answer.is_object() && answer.contains("results") && answer["results"].is_array()) {
        outcome.results = std::move(answer["results"]);
        return outcome;
    }
    if (answer.is_object() && answer.value("ok", false) == true)
        return outcome;
    return failed(
        QStringLiteral("RunnerError"), QStringLiteral("незрозуміла відповідь виконавця модуля"));
}

} // namespace

bool bubblewrap_usable()
{
    // Once it started, it is kept; a failure is tried again at the next
    // run, so that a passing hitch (the machine briefly out of processes)
    // does not leave every later run without the walls.
    static bool usable = false;
    if (!usable)
        usable = probe_bubblewrap();
    return usable;
}

ModuleProcess::ModuleProcess(QObject *parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { stop(Stop::WallClock); });
}

ModuleProcess::~ModuleProcess()
{
    timer_.stop();
    if (process_) {
        process_->disconnect(this);
        kill_group();
        if (process_->state() != QProcess::NotRunning)
            process_->waitForFinished(1000);
    }
}

void ModuleProcess::start(const RunRequest &request, QString python, QString host_folder)
{
    if (python.isEmpty())
        python = find_python3();
    else if (!QFileInfo(python).isAbsolute())
        python = QStandardPaths::findExecutable(python);
    if (python.isEmpty() || !QFileInfo(python).isExecutable()) {
        RunOutcome outcome;
        outcome.status = RunStatus::NoPython;
        finish_later(outcome);
        return;
    }
    if (host_folder.isEmpty())
        host_folder = find_host_folder();
    host_folder = QFileInfo(host_folder).canonicalFilePath();
    if (host_folder.isEmpty()) {
        RunOutcome outcome;
        outcome.status = RunStatus::NoHost;
        finish_later(outcome);
        return;
    }
    work_ = std::make_unique<QTemporaryDir>();
    if (!work_->isValid()) {
        finish_later(failed(QStringLiteral("RunnerError"),
            QStringLiteral("не вдалося створити тимчасову теку для модуля: ")
                + work_->errorString()));
        return;
    }
    if (!bubblewrap_chosen_)
        bubblewrap_ = bubblewrap_usable() ? QString::fromLatin1(BUBBLEWRAP_PATH) : QString();
    sandboxed_ = !bubblewrap_.isEmpty();

    QString program;
    QStringList args;
    if (sandboxed_) {
        const PythonInside inside = python_inside(python);
        program = bubblewrap_;
        args = bubblewrap_walls();
        if (!inside.prefix.isEmpty())
            args << QStringLiteral("--ro-bind") << inside.prefix << inside.prefix;
        args << QStringLiteral("--ro-bind") << host_folder << QLatin1String(HOST_INSIDE)
             << QStringLiteral("--bind") << work_->path() << QLatin1String(WORK_INSIDE)
             << QStringLiteral("--chdir") << QLatin1String(WORK_INSIDE) << QStringLiteral("--")
             << inside.program << QStringLiteral("-I") << QStringLiteral("-B")
             << QLatin1String(HOST_INSIDE) + QLatin1Char('/') + QLatin1String(RUNNER_SCRIPT);
    } else {
        program = python;
        args = {QStringLiteral("-I"), QStringLiteral("-B"),
            QDir(host_folder).filePath(QLatin1String(RUNNER_SCRIPT))};
    }

    process_ = new QProcess(this);
    process_->setProcessEnvironment(minimal_environment());
    process_->setWorkingDirectory(work_->path());
    const Limits limits = run_limits();
    process_->setChildProcessModifier([limits] { enter_limits(limits); });
    connect(process_, &QProcess::readyReadStandardOutput, this, &ModuleProcess::read_output);
    connect(process_, &QProcess::readyReadStandardError, this, &ModuleProcess::read_errors);
    connect(process_, &QProcess::finished, this, &ModuleProcess::ended);
    connect(process_, &QProcess::started, this, [this] { pid_ = process_->processId(); });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            failed_to_start();
    });
    const int wall_ms = module_wall_limit_ms();
    deadline_ = QDeadlineTimer(wall_ms);
    timer_.start(wall_ms);
    process_->start(program, args);
    if (outcome_ || process_->state() == QProcess::NotRunning)
        return;
    pid_ = process_->processId();
    process_->write(request_json(request));
    process_->closeWriteChannel();
}

RunOutcome ModuleProcess::wait()
{
    if (!outcome_ && !process_)
        return failed(QStringLiteral("RunnerError"), QStringLiteral("модуль не запущено"));
    while (!outcome_) {
        if (deadline_.hasExpired())
            stop(Stop::WallClock);
        const int slice = int(std::clamp<qint64>(deadline_.remainingTime(), 100, 1000));
        if (!process_->waitForFinished(slice) && !outcome_
            && process_->state() == QProcess::NotRunning)
            ended();
    }
    return *outcome_;
}

void ModuleProcess::abandon()
{
    abandoned_ = true;
    timer_.stop();
    if (process_ && process_->state() != QProcess::NotRunning)
        kill_group(); // ended() deletes it
    else
        deleteLater();
}

void ModuleProcess::read_output()
{
    const QByteArray chunk = process_->readAllStandardOutput();
    if (stopped_ == Stop::TooMuchOutput)
        return;
    if (out_.size() + chunk.size() > ANSWER_LIMIT) {
        out_.clear();
        stop(Stop::TooMuchOutput);
        return;
    }
    out_ += chunk;
}

void ModuleProcess::read_errors()
{
    // Only the end matters: the last progress line, the last error.
    err_ += process_->readAllStandardError();
    if (err_.size() > 2 * STDERR_KEPT)
        err_ = err_.right(STDERR_KEPT);
}

void ModuleProcess::stop(Stop reason)
{
    if (stopped_ == Stop::None)
        stopped_ = reason;
    kill_group();
}

void ModuleProcess::kill_group()
{
    if (pid_ > 0)
        ::kill(-pid_t(pid_), SIGKILL);
    if (process_ && process_->state() != QProcess::NotRunning)
        process_->kill();
}

void ModuleProcess::failed_to_start()
{
    if (outcome_)
        return;
    if (sandboxed_) {
        finish_later(failed(QStringLiteral("RunnerError"),
            QStringLiteral("не вдалося запустити bubblewrap: ") + process_->errorString()));
        return;
    }
    RunOutcome outcome;
    outcome.status = RunStatus::NoPython;
    finish_later(outcome);
}

void ModuleProcess::ended()
{
    // Whatever the runner left in its group goes with it, also after a
    // normal end; then its number may be used again.
    kill_group();
    pid_ = 0;
    timer_.stop();
    if (outcome_)
        return;
    if (abandoned_) {
        work_.reset();
        deleteLater();
        return;
    }
    read_output();
    read_errors();
    const QByteArray err = err_.right(STDERR_KEPT);
    const QProcess::ExitStatus status = process_->exitStatus();
    const int code = process_->exitCode();
    // The signal that ended the runner: a crash's exit code in Qt, and 128 +
    // the signal from bubblewrap.
    int signal_number = 0;
    if (status == QProcess::CrashExit)
        signal_number = code;
    else if (sandboxed_ && code > 128 && code < 128 + 65)
        signal_number = code - 128;

    RunOutcome outcome;
    if (stopped_ == Stop::WallClock) {
        outcome = timed_out(QStringLiteral("модуль виконувався довше %1 с, його зупинено")
                                .arg(module_wall_limit_ms() / 1000),
            err);
    } else if (stopped_ == Stop::TooMuchOutput) {
        outcome = failed(QStringLiteral("RunnerError"),
            QStringLiteral("відповідь виконавця модуля завелика (понад %1 МіБ), його зупинено")
                .arg(ANSWER_LIMIT >> 20));
    } else if (signal_number == SIGKILL || signal_number == SIGXCPU) {
        // Nothing here killed it: the limit on processor time did.
        outcome = timed_out(QStringLiteral("модуль рахував довше %1 с процесорного часу, його "
                                           "зупинено")
                                .arg(module_run_timeout_ms() / 1000),
            err);
    } else if (signal_number != 0) {
        outcome = failed(QStringLiteral("RunnerError"),
            QStringLiteral("не вдалося виконати модуль (сигнал %1)").arg(signal_number));
    } else if (code != 0) {
        outcome = failed(QStringLiteral("RunnerError"),
            QStringLiteral("не вдалося виконати модуль (%1)")
                .arg(last_error_line(err).isEmpty() ? QStringLiteral("код %1").arg(code)
                                                    : last_error_line(err)));
    } else {
        outcome = answered(out_);
    }
    outcome.sandboxed = sandboxed_;
    finish(outcome);
}

void ModuleProcess::finish(const RunOutcome &outcome)
{
    outcome_ = outcome;
    timer_.stop();
    work_.reset();
    out_.clear();
    err_.clear();
    emit finished(outcome);
}

void ModuleProcess::finish_later(const RunOutcome &outcome)
{
    outcome_ = outcome;
    timer_.stop();
    work_.reset();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (abandoned_)
                deleteLater();
            else
                emit finished(*outcome_);
        },
        Qt::QueuedConnection);
}

} // namespace kavenor
