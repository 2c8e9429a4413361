#include "text/file_io.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenor;

namespace {

QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFileIo : public QObject
{
    Q_OBJECT
private slots:
    void writes_and_creates_folders()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a/b/c.txt"));
        QCOMPARE(save_to_file(path, "hello"), QString());
        QCOMPARE(read_file(path), QByteArray("hello"));
    }

    // A write that fails part-way (the file may not grow past 4 bytes, as on
    // a full disk) reports the error and leaves the old file as it was, with
    // no temporary file beside it.
    void failed_write_keeps_old_file()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.txt"));
        QCOMPARE(save_to_file(path, "old"), QString());
        const int outcome = test::in_child_with_file_limit(4, [&] {
            const QString error = save_to_file(path, "new and longer");
            return error.isEmpty() ? 1 : 0;
        });
        QCOMPARE(outcome, 0);
        QCOMPARE(read_file(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList {QStringLiteral("keep.txt")});
    }

    void a_full_device_is_reported()
    {
        QFile full(QStringLiteral("/dev/full"));
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QVERIFY(!write_all(&full, QByteArray(64, 'x')).isEmpty());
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
