/*
 * Starts the self-check in a PreviewRunner and spins a local event loop until it finishes or the
 * user cancels, so the window keeps repainting. The two handlers share the outcome: a finished run
 * stores it, and an empty one at the end means no result.
 */
#include "app/main_window/self_check_wait.h"

#include "generate/module_builder.h"
#include "preview/preview_runner.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>

namespace kavenor {

std::optional<SelfCheckResult> wait_for_self_check(QWidget *window, const BuiltModule &module)
{
    PreviewRunner runner;
    QEventLoop loop;
    std::optional<RunOutcome> outcome;
    QObject::connect(&runner, &PreviewRunner::finished, &loop, [&](const RunOutcome &done) {
        outcome = done;
        loop.quit();
    });
    QProgressDialog progress(
        QStringLiteral("Самоперевірка модуля…"), QStringLiteral("Скасувати"), 0, 0, window);
    progress.setObjectName(QStringLiteral("selfCheckProgress"));
    progress.setWindowTitle(QStringLiteral("Експорт у .tarvo"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        runner.cancel();
        loop.quit();
    });
    QApplication::setOverrideCursor(Qt::BusyCursor);
    runner.start(self_check_request(module.text, module.lines));
    progress.show();
    // A run that finishes inside start() has already called quit(), which does nothing to a loop
    // not yet running; entering exec() then would wait with nothing left to end it.
    if (!outcome)
        loop.exec();
    QApplication::restoreOverrideCursor();
    if (!outcome)
        return std::nullopt;
    return self_check_result(module.text, *outcome);
}

} // namespace kavenor
