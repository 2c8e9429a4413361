#include "preview/preview_runner.h"

#include "preview/python_host.h"

#include <QDir>
#include <QProcess>

namespace kavenor {

PreviewRunner::PreviewRunner(QObject *parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(module_run_timeout_ms());
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (process_)
            report(process_, true);
    });
}

PreviewRunner::~PreviewRunner()
{
    timer_.stop();
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
}

bool PreviewRunner::running() const
{
    return process_ != nullptr;
}

void PreviewRunner::cancel()
{
    timer_.stop();
    QProcess *process = process_;
    process_ = nullptr;
    if (!process)
        return;
    // The old process is killed and left to end in its own time, then
    // deleted; it reports nothing, and nothing waits for it.
    process->disconnect(this);
    retire(process);
}

void PreviewRunner::retire(QProcess *process)
{
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    process->setParent(nullptr);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

void PreviewRunner::start(const RunRequest &request)
{
    cancel();
    const QString python = python_.isEmpty() ? find_python3() : python_;
    const QString folder = host_folder_.isEmpty() ? find_host_folder() : host_folder_;
    if (python.isEmpty() || folder.isEmpty()) {
        RunOutcome outcome;
        outcome.status = python.isEmpty() ? RunStatus::NoPython : RunStatus::NoHost;
        QMetaObject::invokeMethod(
            this, [this, outcome] { emit finished(outcome); }, Qt::QueuedConnection);
        return;
    }
    auto *process = new QProcess(this);
    process_ = process;
    connect(process, &QProcess::finished, this, [this, process] { report(process, false); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            RunOutcome outcome;
            outcome.status = RunStatus::NoPython;
            cancel();
            emit finished(outcome);
        } else if (process->state() == QProcess::NotRunning) {
            report(process, false);
        }
    });
    process->start(python,
        {QStringLiteral("-I"), QStringLiteral("-B"),
            QDir(folder).filePath(QLatin1String(RUNNER_SCRIPT))});
    process->write(request_json(request));
    process->closeWriteChannel();
    timer_.start();
}

void PreviewRunner::report(QProcess *process, bool timed_out)
{
    if (process != process_)
        return;
    timer_.stop();
    process_ = nullptr;
    process->disconnect(this);
    const bool finished_normally = !timed_out && process->state() == QProcess::NotRunning
        && process->exitStatus() == QProcess::NormalExit;
    const RunOutcome outcome = runner_outcome(finished_normally, process->exitCode(),
        process->readAllStandardOutput(), process->readAllStandardError(), timed_out);
    retire(process);
    emit finished(outcome);
}

} // namespace kavenor
