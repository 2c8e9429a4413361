#include "preview/python_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef KAVENOR_DATA_DIR
#error "KAVENOR_DATA_DIR (the installed data folder) must be defined by the build"
#endif

namespace kavenor {

int module_run_timeout_ms()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(RUN_TIMEOUT_VARIABLE, &ok);
    return ok && seconds >= 1 && seconds <= 600 ? seconds * 1000 : MODULE_RUN_TIMEOUT_MS;
}

QString find_python3()
{
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

bool is_host_folder(const QString &folder)
{
    const QDir dir(folder);
    return !folder.isEmpty() && QFileInfo(dir.filePath(QLatin1String(RUNNER_SCRIPT))).isFile()
        && QFileInfo(dir.filePath(QStringLiteral("tarvo_tools/__init__.py"))).isFile();
}

QString find_host_folder()
{
    QStringList candidates;
    const QString named = qEnvironmentVariable(HOST_DIR_VARIABLE);
    if (!named.isEmpty())
        candidates.append(named);
    candidates.append(QDir::current().filePath(QStringLiteral("data/host")));
    if (QCoreApplication::instance())
        candidates.append(
            QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kavenor/host"));
    candidates.append(QStringLiteral(KAVENOR_DATA_DIR "/host"));
    for (const QString &folder : candidates) {
        if (is_host_folder(folder))
            return QDir(folder).absolutePath();
    }
    return QString();
}

} // namespace kavenor
