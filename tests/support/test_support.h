// Small helpers shared by the test executables.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <signal.h>
#include <sys/resource.h>

namespace kavenor::test {

// Debian's CPython (with python3-cryptography); another python3 earlier on
// PATH may lack the modules the tests need.
QString python3_path();

// Runs python3 with the script text and arguments; stdin is fed from input.
// Returns exit code; stdout/stderr are stored when the pointers are given.
int run_python(const QString &script, const QStringList &args = {}, const QByteArray &input = {},
    QByteArray *out = nullptr, QByteArray *err = nullptr, int timeout_ms = 120000);

// Runs a program; returns its exit code (-1 when it could not start).
// extra_env holds "NAME=VALUE" pairs; working_dir, when given, is where it
// starts.
int run_program(const QString &program, const QStringList &args, const QByteArray &input,
    QByteArray *out, QByteArray *err, int timeout_ms = 120000, const QStringList &extra_env = {},
    const QString &working_dir = {});

// While it lives, no file of this process can grow past `bytes`: a write
// beyond fails part-way (EFBIG), as on a full disk. Works for root too, unlike
// a read-only folder. For a sequence whose later steps need the state of this
// process (a retry after the failure); otherwise prefer in_child_with_file_limit.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit old_ {};
    sighandler_t old_handler_ = SIG_DFL;
};

// While it lives, permissions bind the calling thread even when it runs as
// root: root's power to read and write past a file's mode bits (the
// capabilities DAC_OVERRIDE and DAC_READ_SEARCH) is set aside, and given back
// when the object ends. A file without read permission is then unreadable
// for root as for anyone, with no other change to the process. Nothing
// changes for other users. held() is false when the powers could not be set
// aside (root in a sandbox that forbids it).
class PermissionsBindRoot
{
public:
    PermissionsBindRoot();
    ~PermissionsBindRoot();
    bool held() const { return held_; }
    PermissionsBindRoot(const PermissionsBindRoot &) = delete;
    PermissionsBindRoot &operator=(const PermissionsBindRoot &) = delete;

private:
    bool held_ = true;
    bool restore_ = false;
    unsigned effective_[2] = {0, 0};
};

// Runs body in a child process (fork) in which no file may grow past `bytes`
// bytes and SIGXFSZ is ignored, so a write beyond the limit fails part-way
// (EFBIG) as on a full disk, for root too. Returns body's result (0..255) as
// the child's exit status, or -1 when the child did not end by itself. The
// child runs no event loop and shows nothing; body reports through its result.
int in_child_with_file_limit(qint64 bytes, const std::function<int()> &body);

// Compares actual with the golden file tests/<relative_path>. On a mismatch
// writes <file>.actual beside it, prints `diff -u` and returns false.
bool matches_golden(const QString &relative_path, const QByteArray &actual);

// Reads a file of the tests folder.
QByteArray read_test_file(const QString &relative_path);

// Points HOME and the XDG folders at a fresh temporary folder for the life
// of the object, so no test ever touches the real home folder.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray old_home_, old_config_, old_data_;
};

// What kavenor-tool export said on standard error apart from the regimen
// check's findings, which it tells before exporting ("… export: error CODE …",
// "… export: warning CODE …"); tests of other messages compare the rest.
QString without_check_findings(const QByteArray &err);

} // namespace kavenor::test
