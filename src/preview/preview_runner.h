// Runs regimen modules for the app without ever waiting for them: a run
// reports when it ends, a newer run stops and replaces an older one, and a
// run stopped by its limits is reported as such (module_process.h).
#pragma once

#include "preview/module_run.h"

#include <QObject>
#include <QPointer>

namespace kavenor {

class ModuleProcess;

class PreviewRunner : public QObject
{
    Q_OBJECT

public:
    explicit PreviewRunner(QObject *parent = nullptr);
    ~PreviewRunner() override;

    // Starts a run of the request; a run still going is stopped and never
    // reported. The outcome comes through finished(), also when python3 or
    // the stand-in of the host is missing (then once control is back in the
    // event loop).
    void start(const RunRequest &request);

    // Stops the run going, if any, without a report.
    void cancel();

    bool running() const;

    // python3 and the host folder to use; by default those that
    // find_python3() and find_host_folder() give at each start.
    void set_python(const QString &python) { python_ = python; }
    void set_host_folder(const QString &folder) { host_folder_ = folder; }

signals:
    void finished(const kavenor::RunOutcome &outcome);

private:
    void report(ModuleProcess *process, const RunOutcome &outcome);

    QPointer<ModuleProcess> process_;
    QString python_;
    QString host_folder_;
};

} // namespace kavenor
