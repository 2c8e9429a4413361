#include "text/file_io.h"
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenor;

class TestFileIo : public QObject
{
    Q_OBJECT
private slots:
    void writes_and_creates_folders()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a/b/c.txt"));
        QCOMPARE(save_to_file(path, "hello"), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("hello"));
    }

    void failed_write_keeps_old_file()
    {
        if (geteuid() == 0)
            QSKIP("permissions do not bind root");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.txt"));
        QCOMPARE(save_to_file(path, "old"), QString());
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY(!save_to_file(path, "new").isEmpty());
        QFile::setPermissions(
            dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old"));
    }

    void folder_over_a_file_fails()
    {
        QTemporaryDir dir;
        const QString file_path = dir.filePath(QStringLiteral("plain"));
        QCOMPARE(save_to_file(file_path, "x"), QString());
        QVERIFY(!make_folder(file_path + QStringLiteral("/sub")).isEmpty());
        QVERIFY(!save_to_file(file_path + QStringLiteral("/sub/f.txt"), "y").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFileIo)
#include "test_file_io.moc"
