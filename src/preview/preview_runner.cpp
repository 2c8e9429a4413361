#include "preview/preview_runner.h"

#include "preview/module_process.h"

namespace kavenor {

PreviewRunner::PreviewRunner(QObject *parent)
    : QObject(parent)
{
}

PreviewRunner::~PreviewRunner()
{
    // The runs still going are children: each ends its runner as it goes.
    if (process_)
        process_->disconnect(this);
}

bool PreviewRunner::running() const
{
    return process_ != nullptr;
}

void PreviewRunner::cancel()
{
    ModuleProcess *process = process_;
    process_ = nullptr;
    if (!process)
        return;
    // The old run is stopped and left to end in its own time; it reports
    // nothing, and nothing waits for it.
    process->disconnect(this);
    process->abandon();
}

void PreviewRunner::start(const RunRequest &request)
{
    cancel();
    auto *process = new ModuleProcess(this);
    process_ = process;
    connect(process, &ModuleProcess::finished, this,
        [this, process](const RunOutcome &outcome) { report(process, outcome); });
    process->start(request, python_, host_folder_);
}

void PreviewRunner::report(ModuleProcess *process, const RunOutcome &outcome)
{
    if (process != process_)
        return;
    process_ = nullptr;
    process->disconnect(this);
    process->deleteLater();
    emit finished(outcome);
}

} // namespace kavenor
