// Helpers shared by the export tests.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace kavenor::test {

// A regimen module of the shape the generator writes, with filler_size
// characters of comments so that tests can pick the size class of the token.
inline QString sample_module(
    qsizetype filler_size = 0, const QString &title = QStringLiteral("Тест"))
{
    QString filler;
    // The text holds Cyrillic letters, guillemets, double quotes, a backslash, a tab and a line
    // break, but no single quote, which could close the ''' literal early.
    const QString piece = QStringLiteral("Коментар «лікаря» \"цитата\" \\ таб\tкінець.\n");
    while (filler.size() < filler_size)
        filler += piece;
    // The size counts UTF-16 units, not bytes: a Cyrillic letter counts once here and takes two
    // bytes in UTF-8, so the encoded module is larger than filler_size suggests.
    filler.truncate(filler_size);
    // Both placeholders are filled by one arg() call, so a %2 inside the title is left as it
    // stands.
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
    // The marker keeps a file that cannot be opened apart from an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return file.readAll();
}

inline bool write_file(const QString &path, const QByteArray &bytes)
{
    // Parent folders come first, since opening a file for writing does not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

} // namespace kavenor::test
