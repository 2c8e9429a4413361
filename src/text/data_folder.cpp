/*
 * Finds an installed data file or folder by trying candidate places in a fixed order and returning
 * the first that the caller's test accepts. The source tree's data joins the candidates only while
 * the program runs from its build folder.
 */
#include "text/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#ifndef KAVENOR_DATA_DIR
#error "KAVENOR_DATA_DIR (the installed data folder) must be defined by the build"
#endif
#if !defined(KAVENOR_BUILD_DIR) || !defined(KAVENOR_SOURCE_DATA_DIR)
#error "KAVENOR_BUILD_DIR and KAVENOR_SOURCE_DATA_DIR (the build tree) must be defined by the build"
#endif

namespace kavenor {

bool runs_from_build_tree()
{
    if (!QCoreApplication::instance())
        return false;
    // Canonical paths resolve symbolic links and are empty for a path that does not exist, hence
    // the emptiness tests below.
    const QString build = QFileInfo(QStringLiteral(KAVENOR_BUILD_DIR)).canonicalFilePath();
    const QString program = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    // The added slash keeps a sibling out: with build folder /x/build, /x/build2/bin is not inside
    // it.
    return !build.isEmpty() && !program.isEmpty()
        && (program == build || program.startsWith(build + QLatin1Char('/')));
}

QString find_data_path(const QString &relative, const char *variable,
    const std::function<bool(const QString &path)> &accept)
{
    QStringList candidates;
    const QString named = variable ? qEnvironmentVariable(variable) : QString();
    // The variable's value is a complete path, tried first and without relative appended.
    if (!named.isEmpty())
        candidates.append(named);
    if (QCoreApplication::instance()) {
        candidates.append(QCoreApplication::applicationDirPath()
            + QStringLiteral("/../share/kavenor/") + relative);
        if (runs_from_build_tree())
            candidates.append(QStringLiteral(KAVENOR_SOURCE_DATA_DIR "/") + relative);
    }
    candidates.append(QStringLiteral(KAVENOR_DATA_DIR "/") + relative);
    for (const QString &path : candidates) {
        // cleanPath folds the "/../" of the share candidate away.
        if (accept(path))
            return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    return QString();
}

} // namespace kavenor
