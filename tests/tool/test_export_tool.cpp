// kavenor-tool export, inspect and keygen, run as the user runs them.
#include "draft/draft_file.h"
#include "export/export_key.h"
#include "export/fernet.h"
#include "export/function_map.h"
#include "export/module_fingerprint.h"
#include "export/pickle_bytes.h"
#include "export/protocol_export.h"
#include "generate/module_builder.h"

#include "export/export_test_helpers.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/stat.h>

using namespace kavenor;
using kavenor::test::read_file;
using kavenor::test::write_file;

namespace {

const QByteArray DRAFT = R"({"kavenor_draft": 1, "title": "Етопозид + дексаметазон",
 "days_num": "3",
 "rows": [{"name": "Етопозид", "units": "мг/кв.м.", "default": "100", "route": "в/в",
           "days": "1-3", "freq": "1р/д"}],
 "comments_text": "Контроль ЗАК"})";

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Every file under a folder with its bytes, to see that a refusal wrote nothing.
QStringList tree(const QString &root)
{
    QStringList entries;
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries.append(QDir(root).relativeFilePath(info.filePath())
            + (info.isDir()
                    ? QStringLiteral("/")
                    : QStringLiteral("=") + QString::number(qHash(read_file(info.filePath())))));
    }
    entries.sort();
    return entries;
}

} // namespace

class TestExportTool : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir_;
    QString key_path_;
    QByteArray key_text_;
    QByteArray all_output_;

    Run tool(
        const QStringList &args, const QByteArray &input = {}, const QString &key_path = QString())
    {
        Run run;
        run.status = test::run_program(QStringLiteral(KAVENOR_TOOL_PATH), args, input, &run.out,
            &run.err, 120000,
            {QStringLiteral("KAVENOR_EXPORT_KEY_FILE=")
                + (key_path.isNull() ? key_path_ : key_path)});
        all_output_ += run.out + run.err;
        return run;
    }

    QString draft_path() const { return dir_.filePath(QStringLiteral("draft.json")); }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(QStringLiteral(KAVENOR_TOOL_PATH)).isExecutable());
        key_path_ = dir_.filePath(QStringLiteral("keys/export.key"));
        const Run keygen = tool({QStringLiteral("keygen"), QStringLiteral("--out"), key_path_});
        QCOMPARE(keygen.status, 0);
        QCOMPARE(keygen.out, key_path_.toUtf8() + '\n');
        QCOMPARE(keygen.err, QByteArray());
        key_text_ = read_file(key_path_).trimmed();
        QVERIFY(Fernet::from_key_text(key_text_));
        QVERIFY(write_file(draft_path(), DRAFT));
    }

    // No run, whatever it did, printed the key.
    void cleanupTestCase() { QVERIFY(!all_output_.contains(key_text_)); }

    void keygen_refuses_to_overwrite()
    {
        const QByteArray before = read_file(key_path_);
        const Run again = tool({QStringLiteral("keygen"), QStringLiteral("--out"), key_path_});
        QCOMPARE(again.status, 1);
        QCOMPARE(again.out, QByteArray());
        QVERIFY(again.err.contains(key_path_.toUtf8()));
        QCOMPARE(read_file(key_path_), before);
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(key_path_).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }

    void keygen_default_place_is_the_config_folder()
    {
        test::TempHome home;
        QStringList env_args {QStringLiteral("keygen")};
        Run run;
        run.status = test::run_program(QStringLiteral(KAVENOR_TOOL_PATH), env_args, {}, &run.out,
            &run.err, 120000, {QStringLiteral("KAVENOR_EXPORT_KEY_FILE=")});
        all_output_ += run.out + run.err;
        const QString expected = home.path() + QStringLiteral("/.config/kavenor/export.key");
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, expected.toUtf8() + '\n');
        QVERIFY(Fernet::from_key_text(read_file(expected).trimmed()));
        QVERIFY(!(run.out + run.err).contains(read_file(expected).trimmed()));
    }

    void export_then_inspect()
    {
        QTemporaryDir host;
        const Run run = tool(
            {QStringLiteral("export"), draft_path(), QStringLiteral("--host-root"), host.path()});
        QVERIFY2(run.status == 0, run.err.constData());
        const QString folder = custom_lib_folder(host.path());
        const QString path = protocol_file_path(folder, QStringLiteral("etopozyd__deksametazon"));
        QCOMPARE(run.out, path.toUtf8() + '\n');
        const QString module = build_module_text(*read_draft_json(DRAFT));
        const FunctionMap map = convert_to_func_dict_from_code(module);
        const QString fingerprint = *module_fingerprint(*function_map_json(map));
        // The findings of the check are told and do not stop the export; the
        // fingerprint of the module written follows.
        QCOMPARE(QString::fromUtf8(run.err),
            QString("kavenor-tool export: error protocol-empty protocol:1:1: Поле протоколу "
                    "порожнє: пацієнт отримає порожній протокол.\n"
                    "kavenor-tool export: Відбиток модуля: %1\n")
                .arg(fingerprint));
        QCOMPARE(read_file(custom_index_path(folder)),
            QByteArray("Етопозид + дексаметазон:etopozyd__deksametazon\n"));

        const Run json = tool({QStringLiteral("inspect"), path});
        QCOMPARE(json.status, 0);
        QCOMPARE(json.out, *function_map_json(map) + '\n');
        const Run printed
            = tool({QStringLiteral("inspect"), path, QStringLiteral("--fingerprint")});
        QCOMPARE(printed.status, 0);
        QCOMPARE(printed.out, fingerprint.toUtf8() + '\n');
        QCOMPARE(printed.err, QByteArray());
        const Run as_module = tool({QStringLiteral("inspect"), path, QStringLiteral("--module")});
        QCOMPARE(as_module.status, 0);
        QCOMPARE(QString::fromUtf8(as_module.out), module.mid(module.indexOf(u"def ")));

        // The same again with --force and a stub of one's own, from standard input.
        const Run forced
            = tool({QStringLiteral("export"), QStringLiteral("-"),
                       QStringLiteral("--host-root=") + host.path(), QStringLiteral("--stub"),
                       QStringLiteral(" EP_3 "), QStringLiteral("--force")},
                DRAFT);
        QVERIFY2(forced.status == 0, forced.err.constData());
        QCOMPARE(read_file(custom_index_path(folder)),
            QByteArray("Етопозид + дексаметазон:etopozyd__deksametazon\n"
                       "Етопозид + дексаметазон:EP_3\n"));
    }

    // Each refusal: status 1, one line on standard error, nothing written.
    void export_refusals_data()
    {
        QTest::addColumn<QStringList>("extra_args");
        QTest::addColumn<QByteArray>("draft");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        const QByteArray draft = DRAFT;
        QTest::newRow("file exists, no --force")
            << QStringList {"--stub", "old"} << draft << QString()
            << "Файл old.tarvo вже існує в custom_lib. Щоб перезаписати, додайте --force.";
        QTest::newRow("stub with a dot")
            << QStringList {"--stub", "a.tarvo"} << draft << QString()
            << "Назва файлу може містити ТІЛЬКИ: • латинські літери (A–Z, a–z) • цифри (0–9) • "
               "підкреслення (_) Будь ласка, виправте назву.";
        QTest::newRow("stub of blanks") << QStringList {"--stub", "  "} << draft << QString()
                                        << "Назва файлу не може бути порожньою.";
        QTest::newRow("stub leading out")
            << QStringList {"--stub", "../x"} << draft << QString()
            << "Назва файлу може містити ТІЛЬКИ: • латинські літери (A–Z, a–z) • цифри (0–9) • "
               "підкреслення (_) Будь ласка, виправте назву.";
        QTest::newRow("no key file") << QStringList {} << draft << "missing.key"
                                     << "Не знайдено ключ експорту.";
        QTest::newRow("malformed key file") << QStringList {} << draft << "bad.key"
                                            << "Файл ключа експорту";
        QTest::newRow("not a draft")
            << QStringList {} << QByteArray("{\"title\": 3}") << QString() << "";
    }

    void export_refusals()
    {
        QFETCH(QStringList, extra_args);
        QFETCH(QByteArray, draft);
        QFETCH(QString, key);
        QFETCH(QString, message);
        QTemporaryDir host;
        const QString folder = custom_lib_folder(host.path());
        QVERIFY(write_file(protocol_file_path(folder, QStringLiteral("old")), "old protocol"));
        QVERIFY(write_file(custom_index_path(folder), "Old:old"));
        QVERIFY(write_file(dir_.filePath(QStringLiteral("bad.key")), "not a key\n"));
        const QStringList before = tree(host.path());
        const QString key_path = key.isEmpty() ? QString() : dir_.filePath(key);
        const Run run = tool(QStringList {QStringLiteral("export"), QStringLiteral("-"),
                                 QStringLiteral("--host-root"), host.path()}
                + extra_args,
            draft, key_path);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(
            run.err.startsWith("kavenor-tool export: " + message.toUtf8()), run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(run.err.endsWith('\n'));
        QCOMPARE(tree(host.path()), before);
    }

    // Several exports at once into one library: each waits for the index
    // lock in turn, and every line is kept.
    void parallel_exports_keep_every_line()
    {
        QTemporaryDir host;
        constexpr int COUNT = 8;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KAVENOR_EXPORT_KEY_FILE"), key_path_);
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < COUNT; ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(env);
            process->start(QStringLiteral(KAVENOR_TOOL_PATH),
                {QStringLiteral("export"), draft_path(), QStringLiteral("--host-root"), host.path(),
                    QStringLiteral("--stub"), QStringLiteral("p%1").arg(i),
                    // Eight python3 runs at once on a small machine could
                    // outlast the self-check's time limit; the locks are
                    // what is tested here.
                    QStringLiteral("--no-self-check")});
            runs.push_back(std::move(process));
        }
        QStringList expected;
        for (int i = 0; i < COUNT; ++i) {
            QProcess &process = *runs[std::size_t(i)];
            QVERIFY(process.waitForFinished(120000));
            const QByteArray err = process.readAllStandardError();
            all_output_ += process.readAllStandardOutput() + err;
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QVERIFY2(process.exitCode() == 0, err.constData());
            expected.append(QStringLiteral("Етопозид + дексаметазон:p%1").arg(i));
            QVERIFY(QFileInfo::exists(
                protocol_file_path(custom_lib_folder(host.path()), QStringLiteral("p%1").arg(i))));
        }
        QStringList lines
            = QString::fromUtf8(read_file(custom_index_path(custom_lib_folder(host.path()))))
                  .split(u'\n', Qt::SkipEmptyParts);
        lines.sort();
        QCOMPARE(lines, expected);
        QVERIFY(!QFileInfo::exists(custom_index_path(custom_lib_folder(host.path())) + ".lock"));
    }

    // Another program holds the index: the export waits for it, then refuses
    // and writes nothing.
    void busy_index_is_waited_for_then_refused()
    {
        QTemporaryDir host;
        const QString folder = custom_lib_folder(host.path());
        QVERIFY(write_file(custom_index_path(folder), "Old:old\n"));
        QLockFile other(custom_index_path(folder) + QStringLiteral(".lock"));
        QVERIFY(other.tryLock(0));
        const QStringList before = tree(host.path());
        const Run run = tool({QStringLiteral("export"), draft_path(), QStringLiteral("--host-root"),
            host.path(), QStringLiteral("--stub"), QStringLiteral("waited")});
        QCOMPARE(run.status, 1);
        QCOMPARE(test::without_check_findings(run.err),
            QStringLiteral("kavenor-tool export: Експорт .tarvo не вдався: Файл індексу зайнятий "
                           "іншою програмою\n"));
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(tree(host.path()), before);
    }

    // A protocol file or an index that is a symbolic link is never written
    // through, also with --force: the file it points to stays as it was.
    void links_in_the_library_are_not_written_through()
    {
        QTemporaryDir host;
        QTemporaryDir outside;
        const QString folder = custom_lib_folder(host.path());
        QVERIFY(QDir().mkpath(folder));
        const QString target = outside.filePath(QStringLiteral("elsewhere"));
        QVERIFY(write_file(target, "mine"));
        const QString link = protocol_file_path(folder, QStringLiteral("linked"));
        QVERIFY(QFile::link(target, link));
        const Run linked_file = tool(
            {QStringLiteral("export"), draft_path(), QStringLiteral("--host-root"), host.path(),
                QStringLiteral("--stub"), QStringLiteral("linked"), QStringLiteral("--force")});
        QCOMPARE(linked_file.status, 1);
        QVERIFY2(linked_file.err.contains(link.toUtf8() + " є символьним посиланням"),
            linked_file.err.constData());
        QCOMPARE(read_file(target), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(custom_index_path(folder)));

        QVERIFY(QFile::link(target, custom_index_path(folder)));
        const Run linked_index
            = tool({QStringLiteral("export"), draft_path(), QStringLiteral("--host-root"),
                host.path(), QStringLiteral("--stub"), QStringLiteral("fresh")});
        QCOMPARE(linked_index.status, 1);
        QVERIFY2(linked_index.err.contains(
                     custom_index_path(folder).toUtf8() + " є символьним посиланням"),
            linked_index.err.constData());
        QCOMPARE(read_file(target), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(protocol_file_path(folder, QStringLiteral("fresh"))));
    }

    // Standard output that cannot take the result line fails the command:
    // whoever runs it would not learn what was made.
    void unwritable_standard_output()
    {
        QTemporaryDir host;
        const auto to_full = [&](const QStringList &args) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KAVENOR_EXPORT_KEY_FILE"), key_path_);
            process.setProcessEnvironment(env);
            process.setStandardOutputFile(QStringLiteral("/dev/full"));
            process.start(QStringLiteral(KAVENOR_TOOL_PATH), args);
            Run run;
            if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
                run.status = process.exitCode();
            run.err = process.readAllStandardError();
            all_output_ += run.err;
            return run;
        };
        const QString written = QStringLiteral("Не вдалося записати у стандартний вивід.");
        const QString new_key = host.filePath(QStringLiteral("new.key"));
        const Run keygen = to_full({QStringLiteral("keygen"), QStringLiteral("--out"), new_key});
        QCOMPARE(keygen.status, 1);
        QVERIFY2(QString::fromUtf8(keygen.err).contains(written), keygen.err.constData());
        const Run exported
            = to_full({QStringLiteral("export"), draft_path(), QStringLiteral("--host-root"),
                host.path(), QStringLiteral("--stub"), QStringLiteral("unseen")});
        QCOMPARE(exported.status, 1);
        QVERIFY2(QString::fromUtf8(exported.err).contains(written), exported.err.constData());
        const QString protocol
            = protocol_file_path(custom_lib_folder(host.path()), QStringLiteral("unseen"));
        const Run inspected = to_full({QStringLiteral("inspect"), protocol});
        QCOMPARE(inspected.status, 1);
        QVERIFY2(QString::fromUtf8(inspected.err).contains(written), inspected.err.constData());
    }

    void export_blank_host_root()
    {
        const Run run = tool({QStringLiteral("export"), draft_path(), QStringLiteral("--host-root"),
            QStringLiteral("  ")});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err,
            QByteArray("kavenor-tool export: Спершу вкажіть шлях до Tarvodesk (Меню → "
                       "Файл).\n"));
    }

    void usage_errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no host root") << QStringList {"export", "d.json"};
        QTest::newRow("host root without value") << QStringList {"export", "d.json", "--host-root"};
        QTest::newRow("two drafts") << QStringList {"export", "a", "b", "--host-root", "/tmp"};
        QTest::newRow("unknown option")
            << QStringList {"export", "a", "--host-root", "/x", "--fast"};
        QTest::newRow("inspect without file") << QStringList {"inspect"};
        QTest::newRow("inspect unknown option") << QStringList {"inspect", "a.tarvo", "--json"};
        QTest::newRow("inspect --module --fingerprint")
            << QStringList {"inspect", "a.tarvo", "--module", "--fingerprint"};
        QTest::newRow("keygen stray argument") << QStringList {"keygen", "file"};
        QTest::newRow("keygen --out without file") << QStringList {"keygen", "--out"};
    }

    void usage_errors()
    {
        QFETCH(QStringList, args);
        QCOMPARE(tool(args).status, 2);
    }

    // A file changed, cut short, made with another key or not a protocol
    // file at all is refused with a message.
    void inspect_refusals_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("byte of the token changed") << "flip"
                                                   << "Не вдалося перевірити";
        QTest::newRow("cut short") << "cut"
                                   << "не є файлом протоколу .tarvo";
        QTest::newRow("another key") << "key"
                                     << "Не вдалося перевірити";
        QTest::newRow("plain text") << "text"
                                    << "не є файлом протоколу .tarvo";
        QTest::newRow("missing file") << "missing"
                                      << "Не вдалося прочитати";
        // Sound files of the right key whose content no reader may trip on.
        QTest::newRow("map with a number beyond a double")
            << "overflow"
            << "розшифровано, але це не карта функцій: вміст не є текстом JSON";
        QTest::newRow("map nested 100000 levels")
            << "deep"
            << "розшифровано, але це не карта функцій: вміст не є текстом JSON";
        QTest::newRow("member name of a megabyte") << "long name"
                                                   << "розшифровано, але це не карта функцій: "
                                                      "член «"
                + QString(80, u'n') + QChar(0x2026) + "» не є текстом";
        QTest::newRow("endless file") << "endless"
                                      << "Файл завеликий (понад 64 МБ)";
    }

    void inspect_refusals()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("p.tarvo"));
        const Fernet key = *Fernet::from_key_text(key_text_);
        QByteArray bytes = protocol_file_bytes(test::sample_module(100), key)->bytes;
        QString key_path;
        if (damage == QLatin1String("flip"))
            bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'A' ? 'B' : 'A';
        else if (damage == QLatin1String("cut"))
            bytes.chop(5);
        else if (damage == QLatin1String("text"))
            bytes = "FOLFOX:folfox\n";
        else if (damage == QLatin1String("key")) {
            key_path = work.filePath(QStringLiteral("other.key"));
            QVERIFY(write_new_export_key(key_path));
        }
        QByteArray inner;
        if (damage == QLatin1String("overflow"))
            inner = R"({"a": "def a(): pass", "b": [1e400]})";
        else if (damage == QLatin1String("deep"))
            inner = "{\"a\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
        else if (damage == QLatin1String("long name"))
            inner = "{\"" + QByteArray(1'000'000, 'n') + "\": 1}";
        if (!inner.isEmpty())
            bytes = pickle_bytes(*key.encrypt(inner));
        if (damage != QLatin1String("missing") && damage != QLatin1String("endless"))
            QVERIFY(write_file(path, bytes));
        // Nothing to match a sheet against either.
        const QString target
            = damage == QLatin1String("endless") ? QStringLiteral("/dev/zero") : path;
        for (const QStringList &extra : {QStringList(), QStringList {"--fingerprint"}}) {
            const Run run
                = tool(QStringList {QStringLiteral("inspect"), target} + extra, {}, key_path);
            QCOMPARE(run.status, 1);
            QCOMPARE(run.out, QByteArray());
            QVERIFY2(run.err.contains(message.toUtf8()), run.err.left(600).constData());
            QCOMPARE(run.err.count('\n'), 1);
            QVERIFY(run.err.size() < 600);
        }
    }

    void inspect_reads_python_files()
    {
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("py.tarvo"));
        QByteArray err;
        const int status = test::run_python(
            QStringLiteral("import pickle, sys\n"
                           "from cryptography.fernet import Fernet\n"
                           "token = Fernet(sys.argv[1].encode()).encrypt("
                           "'{\"a\": \"def a():\\\\n    return \\'ї\\'\"}'.encode())\n"
                           "open(sys.argv[2], 'wb').write(pickle.dumps(token, protocol=4))\n"),
            {QString::fromLatin1(key_text_), path}, {}, nullptr, &err);
        QVERIFY2(status == 0, err.constData());
        const Run run = tool({QStringLiteral("inspect"), path, QStringLiteral("--module")});
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("def a():\n    return 'ї'\n"));

        // The fingerprint is Python's SHA-256 of the bytes it encrypted.
        QByteArray digest;
        QCOMPARE(test::run_python(QStringLiteral("import hashlib, sys\n"
                                                 "d = hashlib.sha256('{\"a\": \"def a():\\\\n    "
                                                 "return \\'ї\\'\"}'.encode()).hexdigest()[:16]\n"
                                                 "print(' '.join(d[i:i + 4] for i in range(0, "
                                                 "16, 4)))\n"),
                     {}, {}, &digest),
            0);
        const Run fingerprint
            = tool({QStringLiteral("inspect"), path, QStringLiteral("--fingerprint")});
        QCOMPARE(fingerprint.status, 0);
        QCOMPARE(fingerprint.out, digest);
        QCOMPARE(fingerprint.out.size(), FINGERPRINT_LENGTH + 1);
    }
};

QTEST_GUILESS_MAIN(TestExportTool)
#include "test_export_tool.moc"
