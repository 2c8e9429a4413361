/*
 * Works out how long a module run may last and where python3 and the runner are found, reading the
 * environment again at each call, so a changed variable takes effect at the next run.
 */
#include "preview/python_host.h"

#include "text/data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace kavenor {

int module_run_timeout_ms()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(RUN_TIMEOUT_VARIABLE, &ok);
    // "12" gives 12000; "0", "601" or "abc" gives the default of 5000.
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
        // cleanPath() drops a trailing slash, so "/usr/bin/" matches too.
        if ((clean == u"/usr/bin" || clean == u"/bin") && QFileInfo(debian).isExecutable())
            return debian;
    }
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

bool is_host_folder(const QString &folder)
{
    const QDir dir(folder);
    // An empty name is refused first, since QDir would take it for the working folder.
    return !folder.isEmpty() && QFileInfo(dir.filePath(QLatin1String(RUNNER_SCRIPT))).isFile()
        && QFileInfo(dir.filePath(QStringLiteral("tarvo_tools/__init__.py"))).isFile();
}

QString find_host_folder()
{
    return find_data_path(QStringLiteral("host"), HOST_DIR_VARIABLE, is_host_folder);
}

} // namespace kavenor
