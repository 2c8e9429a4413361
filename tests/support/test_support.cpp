/*
 * Support code for tests that need controlled surroundings: child processes with captured output,
 * a cap on file size, file permissions that bind root, a throwaway home folder and golden-file
 * comparison. run_program is the common path for starting programs; run_python and the diff
 * printed by matches_golden both go through it. PermissionsBindRoot and TempHome save state in
 * their constructors and put it back in their destructors, so scope decides how long a change
 * lasts. The first touches only the calling thread, so it must end on the thread that created it,
 * while the second changes the environment of the whole process.
 */
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kavenor::test {

namespace {

// The calling thread's capabilities (glibc has no wrapper for these calls).
bool capabilities(__user_cap_data_struct (&data)[2])
{
    // Pid 0 means the calling thread. Version 3 splits 64 capability bits over two 32-bit words,
    // hence the array of two.
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool set_capabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

PermissionsBindRoot::PermissionsBindRoot()
{
    // Other users are already bound by permissions: held_ stays true and restore_ false, so the
    // destructor does nothing.
    if (::geteuid() != 0)
        return;
    __user_cap_data_struct data[2] {};
    if (!capabilities(data)) {
        held_ = false;
        return;
    }
    effective_[0] = data[0].effective;
    effective_[1] = data[1].effective;
    // The two capabilities are numbers 1 and 2, so the mask clears 0x6 in the first word. The
    // permitted set is left alone, which is what lets the destructor raise them again.
    data[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
    held_ = set_capabilities(data);
    restore_ = held_;
}

PermissionsBindRoot::~PermissionsBindRoot()
{
    if (!restore_)
        return;
    __user_cap_data_struct data[2] {};
    if (!capabilities(data))
        qFatal("cannot read this thread's capabilities back");
    data[0].effective = effective_[0];
    data[1].effective = effective_[1];
    if (!set_capabilities(data))
        qFatal("cannot give this thread its capabilities back");
}

QString python3_path()
{
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return QStringLiteral("python3");
}

int run_program(const QString &program, const QStringList &args, const QByteArray &input,
    QByteArray *out, QByteArray *err, int timeout_ms, const QStringList &extra_env,
    const QString &working_dir)
{
    QProcess process;
    if (!working_dir.isEmpty())
        process.setWorkingDirectory(working_dir);
    if (!extra_env.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &pair : extra_env) {
            // Splits at the first '=' only: "A=b=c" sets A to "b=c".
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            env.insert(pair.left(eq), pair.mid(eq + 1));
        }
        process.setProcessEnvironment(env);
    }
    process.start(program, args);
    if (!process.waitForStarted(30000))
        return -1;
    if (!input.isEmpty())
        process.write(input);
    // Without end of file on its input, a child that reads to the end would wait until the
    // timeout.
    process.closeWriteChannel();
    // On a timeout the child is killed and reaped, and out and err stay untouched; after a crash
    // (-3) they are already filled.
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished();
        return -2;
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit)
        return -3;
    return process.exitCode();
}

int run_python(const QString &script, const QStringList &args, const QByteArray &input,
    QByteArray *out, QByteArray *err, int timeout_ms)
{
    QStringList all {QStringLiteral("-I"), QStringLiteral("-c"), script};
    all += args;
    return run_program(python3_path(), all, input, out, err, timeout_ms,
        {QStringLiteral("PYTHONIOENCODING=utf-8")});
}

int in_child_with_file_limit(qint64 bytes, const std::function<int()> &body)
{
    // Text still buffered here would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit drops, and only in the child, so nothing needs restoring. The exit
        // status keeps eight bits: a body result of 256 arrives as 0.
        limit.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    // A signal handled by the parent can interrupt the wait, which is then repeated.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QByteArray read_test_file(const QString &relative_path)
{
    QFile file(QStringLiteral(KAVENOR_TESTS_DIR "/") + relative_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool matches_golden(const QString &relative_path, const QByteArray &actual)
{
    const QString path = QStringLiteral(KAVENOR_TESTS_DIR "/") + relative_path;
    QFile file(path);
    QByteArray expected;
    if (file.open(QIODevice::ReadOnly))
        expected = file.readAll();
    const QString actual_path = path + QStringLiteral(".actual");
    if (expected == actual) {
        // Removes what an earlier mismatch left behind.
        QFile::remove(actual_path);
        return true;
    }
    QFile out(actual_path);
    if (out.open(QIODevice::WriteOnly))
        out.write(actual);
    // Closing flushes the data, so diff reads the complete file.
    out.close();
    QByteArray diff;
    run_program(
        QStringLiteral("diff"), {QStringLiteral("-u"), path, actual_path}, {}, &diff, nullptr);
    std::fprintf(stderr, "golden mismatch: %s\n%s\n", qPrintable(path), diff.constData());
    return false;
}

TempHome::TempHome()
{
    old_home_ = qgetenv("HOME");
    old_config_ = qgetenv("XDG_CONFIG_HOME");
    old_data_ = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", dir_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (dir_.path() + QStringLiteral("/.local/share")).toUtf8());
    QStandardPaths::setTestModeEnabled(false);
}

TempHome::~TempHome()
{
    qputenv("HOME", old_home_);
    // A null value means the variable was unset before, so it is removed rather than set to empty.
    if (old_config_.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old_config_);
    if (old_data_.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old_data_);
}

QString without_check_findings(const QByteArray &err)
{
    QString rest;
    // Blank lines are dropped and each kept line ends in a newline: "a\n\nb" becomes "a\nb\n".
    for (const QString &line : QString::fromUtf8(err).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"kavenor-tool export: error ")
            || line.startsWith(u"kavenor-tool export: warning "))
            continue;
        rest += line + u'\n';
    }
    return rest;
}

} // namespace kavenor::test
