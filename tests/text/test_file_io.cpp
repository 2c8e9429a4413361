/*
 * Checks saving, bounded reading and locking against real files, pipes and devices, because the
 * failures that matter come from the system: a size limit, a full device, a FIFO, a killed
 * process. Tests that need files make them in a temporary folder of their own, so no test depends
 * on another. Several go on to look at what is left on disk after a refusal. Two tests fork, and
 * their children leave through _exit so that they run neither destructors nor the remaining tests.
 */
#include "text/file_io.h"
#include "text/file_lock.h"

#include "support/test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenor;

namespace {

// A file that cannot be opened reads as empty, like an empty one. The callers expect some content,
// so an unreadable file still fails their comparison.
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
        // Neither "a" nor "a/b" exists yet, so saving has to make both folders.
        const QString path = dir.filePath(QStringLiteral("a/b/c.txt"));
        QVERIFY(save_to_file(path, "hello"));
        QCOMPARE(read_file(path), QByteArray("hello"));
    }

    // A write that fails part-way (the file may not grow past 4 bytes, as on
    // a full disk) reports the error and leaves the old file as it was, with
    // no temporary file beside it.
    void failed_write_keeps_old_file()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.txt"));
        QVERIFY(save_to_file(path, "old"));
        // The lambda turns the outcome into a number, 1 for saved and 0 for refused. The new text
        // has 14 bytes against a limit of 4, while "old" was written before the limit applied.
        const int outcome = test::in_child_with_file_limit(
            4, [&] { return save_to_file(path, "new and longer") ? 1 : 0; });
        QCOMPARE(outcome, 0);
        QCOMPARE(read_file(path), QByteArray("old"));
        // Hidden files are listed too, so a leftover temporary file whose name starts with a dot
        // would show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList {QStringLiteral("keep.txt")});
    }

    void a_full_device_is_reported()
    {
        QFile full(QStringLiteral("/dev/full"));
        // Without Unbuffered, QFile could take the 64 bytes into its own buffer and meet the error
        // only when flushing.
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QVERIFY(!write_all(&full, QByteArray(64, 'x')));
    }

    // Only regular files are written where the user names a file.
    void outputs_only_to_regular_files()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("sheet.pdf"));
        QVERIFY(check_output_path(file)); // not there yet
        QVERIFY(save_to_output_file(file, "one"));
        QVERIFY(check_output_path(file));
        // Opening a FIFO for writing blocks until somebody reads it, so the refusal has to come
        // before any open, or this test would hang.
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The link is refused although it leads to a regular file that may itself be written.
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(file, link));
        // Writing through this link would create "none"; the last check of the test makes sure
        // that it did not appear.
        const QString dangling = dir.filePath(QStringLiteral("dangling"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("none")), dangling));
        // Each path is paired with the words for its kind that the refusal must contain.
        const QList<std::pair<QString, QString>> refused {{fifo, QStringLiteral("канал (FIFO)")},
            {link, QStringLiteral("символьне посилання")},
            {dangling, QStringLiteral("символьне посилання")},
            {QStringLiteral("/dev/null"), QStringLiteral("пристрій")},
            {dir.path(), QStringLiteral("тека")}};
        for (const auto &[path, kind] : refused) {
            const Status allowed = check_output_path(path);
            QVERIFY2(!allowed && allowed.error().contains(kind), qPrintable(path));
            // Saving is tried even though the check has refused the path, so save_to_output_file
            // must refuse by itself.
            const Status saved = save_to_output_file(path, "two");
            QVERIFY(!saved && saved.error().contains(kind));
        }
        QCOMPARE(read_file(file), QByteArray("one"));
        // Putting a finished file in place by renaming would have turned the FIFO into a regular
        // file.
        QVERIFY(!QFileInfo(fifo).isFile());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
    }

    void folder_over_a_file_fails()
    {
        QTemporaryDir dir;
        // "plain" is a regular file, so no folder can be made beneath it, and the error must reach
        // the caller of both functions.
        const QString file_path = dir.filePath(QStringLiteral("plain"));
        QVERIFY(save_to_file(file_path, "x"));
        QVERIFY(!make_folder(file_path + QStringLiteral("/sub")));
        QVERIFY(!save_to_file(file_path + QStringLiteral("/sub/f.txt"), "y"));
    }

    // The bound holds for files by their size, and for devices without a
    // size (a pipe, /dev/zero) by what they give.
    void reads_are_bounded_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<bool>("too_large");
        QTest::newRow("empty") << QByteArray() << qint64(10) << false;
        QTest::newRow("at the bound") << QByteArray(10, 'x') << qint64(10) << false;
        // The bound itself is allowed: 10 bytes pass with a bound of 10, and 11 do not.
        QTest::newRow("one byte over") << QByteArray(11, 'x') << qint64(10) << true;
        QTest::newRow("several chunks")
            << QByteArray(3 * 1024 * 1024 + 5, 'y') << qint64(4 * 1024 * 1024) << false;
        // The content is 3145733 bytes and the bound 3145728, so it is over by five bytes only.
        QTest::newRow("several chunks over")
            << QByteArray(3 * 1024 * 1024 + 5, 'y') << qint64(3 * 1024 * 1024) << true;
    }

    void reads_are_bounded()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, bound);
        QFETCH(bool, too_large);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("input"));
        QVERIFY(save_to_file(path, content));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Result<QByteArray, ReadFailure> from_file = read_bounded(&file, bound);
        QCOMPARE(!from_file, too_large);
        if (too_large) {
            QVERIFY(from_file.error().too_large);
            // Too large is not a device failure, so no device error may be set with it.
            QVERIFY(from_file.error().device_error.isEmpty());
        } else {
            QCOMPARE(*from_file, content);
        }
        // Refused by its size: nothing was read.
        if (too_large)
            QCOMPARE(file.pos(), qint64(0));

        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        // A child does the writing because a pipe holds only a limited amount: one process writing
        // megabytes before reading would block. The child closes its reading end, so that its
        // writes fail once the parent stops reading, instead of waiting for ever.
        if (::fork() == 0) {
            ::close(fds[0]);
            qint64 done = 0;
            while (done < content.size()) {
                // A write to a pipe may take only part of the bytes, so the loop goes on from
                // where it stopped.
                const auto n = ::write(fds[1], content.constData() + done, content.size() - done);
                if (n <= 0)
                    break;
                done += n;
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        QFile pipe;
        // The handle is closed together with the QFile, which also ends a child still writing
        // after a refusal. The parent's writing end is closed by now; otherwise the read would
        // never see the end of the data.
        QVERIFY(pipe.open(fds[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        const Result<QByteArray, ReadFailure> from_pipe = read_bounded(&pipe, bound);
        QCOMPARE(!from_pipe, too_large);
        if (too_large)
            QVERIFY(from_pipe.error().too_large);
        else
            QCOMPARE(*from_pipe, content);
    }

    void endless_device_is_refused()
    {
        QFile zero(QStringLiteral("/dev/zero"));
        QVERIFY(zero.open(QIODevice::ReadOnly));
        // The device never ends, so the read returns only because it stops once it has more than 5
        // MiB.
        const Result<QByteArray, ReadFailure> read = read_bounded(&zero, 5 * 1024 * 1024);
        QVERIFY(!read);
        QVERIFY(read.error().too_large);
        QCOMPARE(read.error().message(), input_too_large_text());
        QCOMPARE(input_too_large_text(), QStringLiteral("Файл завеликий (понад 64 МБ)"));
        // The message above names this size in words, so the constant and the text have to change
        // together.
        QCOMPARE(MAX_INPUT_SIZE, qint64(64) * 1024 * 1024);
    }

    // A lock another program holds is waited for, then refused with the
    // given text; a lock file that cannot be made at all is left to the
    // write that follows to report.
    void locks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shared.index"));
        {
            // The inner block ends the life of both locks, and the lock file must be gone right
            // after it.
            FileLock first(path);
            QVERIFY(first.take(QStringLiteral("зайнято")));
            QVERIFY(QFileInfo::exists(path + QStringLiteral(".lock")));
            QElapsedTimer waited;
            waited.start();
            FileLock second(path);
            const Status taken
                = second.take(QStringLiteral("зайнято"), std::chrono::milliseconds(300));
            QVERIFY(!taken);
            QCOMPARE(taken.error(), QStringLiteral("зайнято"));
            // The wait was 300 ms; 250 leaves room for timer error and still shows that the
            // refusal was not immediate.
            QVERIFY(waited.elapsed() >= 250);
        }
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".lock")));
        FileLock again(path);
        QVERIFY(again.take(QStringLiteral("зайнято"), std::chrono::milliseconds(0)));

        FileLock nowhere(dir.filePath(QStringLiteral("no/such/folder/file")));
        QVERIFY(nowhere.take(QStringLiteral("зайнято"), std::chrono::milliseconds(0)));

        QCOMPARE(index_busy_text(), QStringLiteral("Файл індексу зайнятий іншою програмою"));
        QCOMPARE(FileLock::STALE_AFTER, std::chrono::milliseconds(30000));
        QCOMPARE(FileLock::WAIT, std::chrono::milliseconds(10000));
    }

    // The lock of a program that was killed is taken over at once.
    void lock_of_a_dead_program_is_taken_over()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shared.index"));
        const pid_t child = ::fork();
        if (child == 0) {
            // The lock is taken on the ".lock" name directly, the same name the first lock test
            // finds beside the file.
            QLockFile held(path + QStringLiteral(".lock"));
            held.tryLock(0);
            ::_exit(0); // no unlock: the lock file stays behind
        }
        // The child has to be reaped first: until then its process number still exists and its
        // lock could pass for a live one.
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".lock")));
        FileLock lock(path);
        // The wait of 2 seconds is far below the 30 seconds of STALE_AFTER, so the lock must be
        // taken over because its owner is dead, not because it is old.
        QVERIFY(lock.take(QStringLiteral("зайнято"), std::chrono::milliseconds(2000)));
    }
};

QTEST_GUILESS_MAIN(TestFileIo)
#include "test_file_io.moc"
