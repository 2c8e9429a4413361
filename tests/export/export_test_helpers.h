// Helpers shared by the export tests.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <signal.h>
#include <sys/resource.h>

namespace kavenor::test {

// A regimen module of the shape the generator writes, with filler_size
// characters of comments so that tests can pick the size class of the token.
inline QString sample_module(
    qsizetype filler_size = 0, const QString &title = QStringLiteral("Тест"))
{
    QString filler;
    const QString piece = QStringLiteral("Коментар «лікаря» \"цитата\" \\ таб\tкінець.\n");
    while (filler.size() < filler_size)
        filler += piece;
    filler.truncate(filler_size);
    return QStringLiteral("#  Kavenor regimen module\n"
                          "import math\n"
                          "from tarvo_tools import *\n"
                          "\n"
                          "def regimen_title():\n"
                          "    regimen_title = '%1'\n"
                          "    return regimen_title\n"
                          "\n"
                          "def input_data():\n"
                          "    return []\n"
                          "\n"
                          "def create(inputs):\n"
                          "    comments = '''%2'''\n"
                          "    return comments\n"
                          "\n"
                          "def regimen_info():\n"
                          "    text_widget_text = ''\n"
                          "    items = []\n"
                          "    return text_widget_text, items\n")
        .arg(title, filler);
}

inline QByteArray read_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return file.readAll();
}

inline bool write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// While it lives, no file of the process can grow past `bytes`: a write
// beyond fails part-way (EFBIG), as on a full disk. Works for root too, unlike
// a read-only folder.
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

} // namespace kavenor::test
