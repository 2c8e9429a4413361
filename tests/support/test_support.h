// Small helpers shared by the test executables.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kavenor::test {

// Debian's CPython (with python3-cryptography); another python3 earlier on
// PATH may lack the modules the tests need.
QString python3_path();

// Runs python3 with the script text and arguments; stdin is fed from input.
// Returns exit code; stdout/stderr are stored when the pointers are given.
int run_python(const QString &script, const QStringList &args = {}, const QByteArray &input = {},
    QByteArray *out = nullptr, QByteArray *err = nullptr, int timeout_ms = 120000);

// Runs a program; returns its exit code (-1 when it could not start).
int run_program(const QString &program, const QStringList &args, const QByteArray &input,
    QByteArray *out, QByteArray *err, int timeout_ms = 120000, const QStringList &extra_env = {});

// Folder with the shared test vectors, or "" when it is not present.
QString shared_testdata_dir();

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
