#include "preview/python_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#ifndef KAVENOR_DATA_DIR
#error "KAVENOR_DATA_DIR (the installed data folder) must be defined by the build"
#endif
#if !defined(KAVENOR_BUILD_DIR) || !defined(KAVENOR_BUILD_HOST_DIR)
#error "KAVENOR_BUILD_DIR and KAVENOR_BUILD_HOST_DIR (the build tree) must be defined by the build"
#endif

namespace kavenor {

namespace {

// The program runs from the build tree it was built in, not installed.
bool runs_from_build_tree()
{
    const QString build = QFileInfo(QStringLiteral(KAVENOR_BUILD_DIR)).canonicalFilePath();
    const QString program = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    return !build.isEmpty() && !program.isEmpty()
        && (program == build || program.startsWith(build + QLatin1Char('/')));
}

} // namespace

int module_run_timeout_ms()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(RUN_TIMEOUT_VARIABLE, &ok);
    return ok && seconds >= 1 && seconds <= 600 ? seconds * 1000 : MODULE_RUN_TIMEOUT_MS;
}

int module_wall_limit_ms()
{
    return std::max(MODULE_WALL_LIMIT_MS, 2 * module_run_timeout_ms());
}

QString find_python3()
{
    const QString debian = QStringLiteral("/usr/bin/python3");
    for (const QString &folder : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts)) {
        const QString clean = QDir::cleanPath(folder);
        if ((clean == u"/usr/bin" || clean == u"/bin") && QFileInfo(debian).isExecutable())
            return debian;
    }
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
    if (QCoreApplication::instance()) {
        candidates.append(
            QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kavenor/host"));
        if (runs_from_build_tree())
            candidates.append(QStringLiteral(KAVENOR_BUILD_HOST_DIR));
    }
    candidates.append(QStringLiteral(KAVENOR_DATA_DIR "/host"));
    for (const QString &folder : candidates) {
        if (is_host_folder(folder))
            return QDir(folder).absolutePath();
    }
    return QString();
}

} // namespace kavenor
