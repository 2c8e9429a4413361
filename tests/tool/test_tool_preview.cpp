// kavenor-tool preview and selfcheck, and the self-check inside export, run
// as the user runs them: the etoposide draft, the same draft with a broken
// bracket in its protocol, a patient file, and a PATH without python3; and
// malicious modules, and a runner planted where the tool is started.
#include "preview/module_process.h"
#include "preview/payloads.h"
#include "support/test_support.h"
#include "text/json.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenor;
using namespace kavenor::test;

namespace {

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

QString text(const Json &value)
{
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

QString draft_path(const char *name)
{
    return QStringLiteral(KAVENOR_TESTS_DIR "/tool/drafts/") + QLatin1String(name);
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestToolPreview : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    QString key_path_;
    QString broken_;
    QString no_python_; // a PATH with no python3 on it
    QString module_; // the etoposide draft's module, as "build" writes it

    // Debian's python3 first on the PATH, as on a user's machine.
    Run tool(const QStringList &args, const QString &path = QStringLiteral("/usr/bin:/bin"))
    {
        Run run;
        run.status
            = run_program(QStringLiteral(KAVENOR_TOOL_PATH), args, {}, &run.out, &run.err, 120000,
                {QStringLiteral("PATH=") + path,
                    QStringLiteral("KAVENOR_EXPORT_KEY_FILE=") + key_path_});
        return run;
    }

    // Started in the folder, with no KAVENOR_HOST_DIR: the tool finds the
    // stand-in by itself.
    Run tool_in(const QString &folder, const QStringList &args)
    {
        Run run;
        run.status
            = run_program(QStringLiteral(KAVENOR_TOOL_PATH), args, {}, &run.out, &run.err, 120000,
                {QStringLiteral("PATH=/usr/bin:/bin"),
                    QStringLiteral("KAVENOR_EXPORT_KEY_FILE=") + key_path_,
                    QStringLiteral("KAVENOR_HOST_DIR=")},
                folder);
        return run;
    }

    // Writes the etoposide module with the payload and runs selfcheck on it.
    Run selfcheck_payload(const QString &payload)
    {
        const QString path = dir_.filePath(QStringLiteral("payload.py"));
        const QByteArray module = with_payload(module_, payload).toUtf8();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(module) != module.size())
            return {};
        file.close();
        return tool({QStringLiteral("selfcheck"), path});
    }

    QStringList files_under(const QString &folder)
    {
        QStringList files;
        QDir root(folder);
        for (const QString &name :
            root.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            files.append(name);
        return files;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        key_path_ = dir_.filePath(QStringLiteral("export.key"));
        QCOMPARE(tool({QStringLiteral("keygen"), QStringLiteral("--out"), key_path_}).status, 0);
        // The etoposide draft with "[str(f\"День 1." made "[str([f\"День 1.".
        QByteArray draft = read_test_file(QStringLiteral("tool/drafts/etoposide.json"));
        const QByteArray from = R"([str(f\"День 1.)";
        QCOMPARE(draft.count(from), 1);
        draft.replace(from, R"([str([f\"День 1.)");
        broken_ = dir_.filePath(QStringLiteral("broken.json"));
        write(broken_, draft);
        no_python_ = dir_.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(no_python_));
        const Run built = tool({QStringLiteral("build"), draft_path("etoposide.json")});
        QCOMPARE(built.status, 0);
        module_ = QString::fromUtf8(built.out);
    }

    void preview_prints_the_protocol()
    {
        const Run run = tool({QStringLiteral("preview"), draft_path("etoposide.json")});
        QCOMPARE(run.status, 0);
        // Without bubblewrap's walls the tool says so, and only that.
        QCOMPARE(QString::fromUtf8(run.err),
            bubblewrap_usable() ? QString()
                                : QStringLiteral("kavenor-tool preview: Модуль виконано без "
                                                 "ізоляції: bubblewrap недоступний\n"));
        const QString out = QString::fromUtf8(run.out);
        QVERIFY(out.startsWith(QStringLiteral("Етопозид + дексаметазон\n")));
        QVERIFY(out.contains(QStringLiteral(
            "(Дози пораховано стандартними формулами; Tarvodesk може рахувати інакше)")));
        // The sample patient: 1.82 m², etoposide 100 mg/m² → 182 → 180 mg.
        QVERIFY2(out.contains(QStringLiteral("Площа тіла - 1.82 кв.м.")), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral(
            " 1. Етопозид 180.0 мг + 441.0 мл 0.9% розчину натрію хлориду в/в 1р/д\n")));
        QVERIFY(out.contains(QStringLiteral("Лист призначень:\n")));
        // The standard dosing on lines of its own, as the host prints it.
        QVERIFY2(out.contains(QStringLiteral("\nстандартне дозування:\n- Дексаметазон: 8 мг в/в "
                                             "1р/д д1\n- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3\n(")),
            qPrintable(out));
        QVERIFY(!out.contains(QStringLiteral("\\n")));
    }

    void preview_json_for_a_patient_file()
    {
        const QString patient = dir_.filePath(QStringLiteral("patient.json"));
        write(patient,
            R"({"patient_name": "Петренко Петро", "patient_weight": 80, "patient_height": 180,)"
            R"( "date": "2025-12-31", "doses": {"etopozyd1": 85}})");
        const Run run = tool({QStringLiteral("preview"), draft_path("etoposide.json"),
            QStringLiteral("--patient"), patient, QStringLiteral("--json")});
        QCOMPARE(run.status, 0);
        const Json result = Json::parse(run.out.toStdString());
        QStringList members;
        for (const auto &[member, value] : result.items())
            members.append(qstr(member));
        QCOMPARE(members,
            (QStringList {"title", "std_dosing", "inputs", "protocol", "prescriptions", "drugs",
                "dates", "comments", "info", "notice"}));
        // 2.0 m² × 85 mg/m² = 170 mg, step 10; a cycle across the year's end.
        QCOMPARE(text(result["comments"]),
            QStringLiteral("Контроль аналізу крові: 31.12.2025, 02.01.2026.\n"
                           "Доза етопозиду 170.0 мг; {примітка}"));
        QCOMPARE(
            text(result["dates"]), QStringLiteral(R"(["2025-12-31","2026-01-01","2026-01-02"])"));
        QCOMPARE(text(result["inputs"][0]), QStringLiteral(R"(["patient_name","Петренко Петро"])"));
        // The values as the module returns them: the standard dosing lines
        // end in backslash and "n", which only the printout makes breaks.
        QCOMPARE(text(result["std_dosing"]),
            QStringLiteral("стандартне дозування:\n- Дексаметазон: 8 мг в/в 1р/д д1\\n"
                           "- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3\\n"));
    }

    void patient_file_of_the_wrong_type_refused()
    {
        const QString patient = dir_.filePath(QStringLiteral("wrong.json"));
        write(patient, R"({"patient_weight": "80"})");
        const Run run = tool({QStringLiteral("preview"), draft_path("etoposide.json"),
            QStringLiteral("--patient"), patient});
        QCOMPARE(run.status, 1);
        QVERIFY(QString::fromUtf8(run.err).contains(
            QStringLiteral("«patient_weight» має бути числом")));
        QCOMPARE(tool({QStringLiteral("preview"), draft_path("etoposide.json"),
                          QStringLiteral("--patient"), dir_.filePath(QStringLiteral("none.json"))})
                     .status,
            1);
        // A value the host's run cannot take is the file's fault, not the module's.
        const QString far = dir_.filePath(QStringLiteral("far.json"));
        write(far, R"({"date": "9999-12-31", "patient_height": 1e308})");
        const Run refused = tool({QStringLiteral("preview"), draft_path("etoposide.json"),
            QStringLiteral("--patient"), far});
        QCOMPARE(refused.status, 1);
        QVERIFY2(QString::fromUtf8(refused.err).contains(QStringLiteral("має бути")),
            refused.err.constData());
        QCOMPARE(tool({QStringLiteral("preview"), draft_path("etoposide.json"),
                          QStringLiteral("--patient")})
                     .status,
            2);
    }

    // The box is read before anything runs: the fault is named in the box.
    void broken_bracket_fails_the_preview()
    {
        const Run run = tool({QStringLiteral("preview"), broken_, QStringLiteral("--json")});
        QCOMPARE(run.status, 3);
        const Json answer = Json::parse(run.out.toStdString());
        QCOMPARE(answer.size(), 1u);
        const Json &error = answer["error"];
        QVERIFY(error["function"].is_null());
        QCOMPARE(text(error["type"]), QStringLiteral("protocol-syntax"));
        QCOMPARE(text(error["box"]), QStringLiteral("proto_text"));
        QCOMPARE(error["line"].get<int>(), 12);
        QVERIFY(error["module_line"].is_null());
        QVERIFY2(text(error["message"]).contains(QStringLiteral("неочікуваний символ «[»")),
            qPrintable(text(error["message"])));
        QVERIFY(QString::fromUtf8(run.err).contains(QStringLiteral("error protocol-syntax")));
    }

    void selfcheck_of_drafts_and_modules()
    {
        Run run = tool({QStringLiteral("selfcheck"), draft_path("etoposide.json")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("Самоперевірку пройдено\n"));
        run = tool({QStringLiteral("selfcheck"), broken_});
        QCOMPARE(run.status, 3);
        QVERIFY2(QString::fromUtf8(run.err).contains(
                     QStringLiteral("Самоперевірка модуля не пройдена:\nПоле протоколу не "
                                    "прочитати (рядок 12, позиція 14)")),
            run.err.constData());
        // "build" writes no module of such a box.
        run = tool({QStringLiteral("build"), broken_});
        QCOMPARE(run.status, 3);
        QCOMPARE(run.out, QByteArray());
        QVERIFY(QString::fromUtf8(run.err).contains(QStringLiteral("error protocol-syntax")));
        // A module file broken by hand runs and fails where Python says.
        const QString module = dir_.filePath(QStringLiteral("broken.py"));
        run = tool({QStringLiteral("build"), draft_path("etoposide.json")});
        QCOMPARE(run.status, 0);
        const QByteArray from = "[str(f\"День 1.";
        QCOMPARE(run.out.count(from), 1);
        write(module, run.out.replace(from, "[str([f\"День 1."));
        run = tool({QStringLiteral("selfcheck"), module});
        QCOMPARE(run.status, 3);
        QVERIFY(QString::fromUtf8(run.err).contains(QStringLiteral("SyntaxError")));
    }

    // What a module prints or how it ends is no verdict.
    void selfcheck_refuses_forged_verdicts_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::newRow("answer printed, then exit 0") << QString::fromLatin1(PRINTS_AN_ANSWER);
        QTest::newRow("os._exit before the answer") << QStringLiteral("import os\nos._exit(0)");
        QTest::newRow("sys.exit before the answer") << QStringLiteral("import sys\nsys.exit(0)");
        QTest::newRow("killed by its own signal")
            << QStringLiteral("import os, signal\nos.kill(os.getpid(), signal.SIGKILL)");
    }

    void selfcheck_refuses_forged_verdicts()
    {
        QFETCH(QString, payload);
        const Run run = selfcheck_payload(payload);
        QCOMPARE(run.status, 3);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(QString::fromUtf8(run.err).contains(
                     QStringLiteral("Самоперевірка модуля не пройдена:\nregimen_title(): ")),
            run.err.constData());
    }

    // A module that passes leaves nothing running and reaches no one.
    void selfcheck_leaves_nothing_behind_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("walls_only");
        QTest::newRow("connects to a local port") << QString::fromLatin1(CONNECTS_TO_PORT) << true;
        QTest::newRow("double fork and setsid") << QString::fromLatin1(DETACHES_A_CHILD) << false;
    }

    void selfcheck_leaves_nothing_behind()
    {
        QFETCH(QString, payload);
        QFETCH(bool, walls_only);
        if (walls_only && !bubblewrap_usable())
            QSKIP("bubblewrap cannot run here: the module runs with the machine's network");
        LocalListener listener;
        QVERIFY(listener.port() > 0);
        const QString marker = dir_.filePath(QStringLiteral("marker"));
        const QString token = unique_token();
        payload.replace(QStringLiteral("@PORT@"), QString::number(listener.port()))
            .replace(QStringLiteral("@SECONDS@"), QStringLiteral("1"))
            .replace(QStringLiteral("@TOKEN@"), token)
            .replace(QStringLiteral("@MARKER@"), marker);
        const Run run = selfcheck_payload(payload);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("Самоперевірку пройдено\n"));
        QVERIFY(!listener.connection_arrived());
        QTRY_COMPARE_WITH_TIMEOUT(processes_with(token), QStringList(), 1000);
        QTest::qWait(1500); // the sleep would be over
        QVERIFY(!QFileInfo::exists(marker));
    }

    // Started anywhere, the tool finds its own stand-in of the host, and
    // never one in the folder it was started in, as a folder received with
    // a draft could hold.
    void stand_in_found_wherever_started()
    {
        QTemporaryDir folder;
        const QString planted = folder.filePath(QStringLiteral("data/host"));
        QVERIFY(QDir().mkpath(planted + QStringLiteral("/tarvo_tools")));
        write(planted + QStringLiteral("/kavenor_runner.py"), "print('{\"ok\": true}')\n");
        write(planted + QStringLiteral("/tarvo_tools/__init__.py"), "");
        // A module that fails: the planted runner would pass it.
        Run run = tool({QStringLiteral("build"), draft_path("etoposide.json")});
        QCOMPARE(run.status, 0);
        const QString module = folder.filePath(QStringLiteral("broken.py"));
        write(module, run.out.replace("[str(f\"День 1.", "[str([f\"День 1."));
        run = tool_in(folder.path(), {QStringLiteral("selfcheck"), module});
        QCOMPARE(run.status, 3);
        QVERIFY2(QString::fromUtf8(run.err).contains(QStringLiteral("SyntaxError")),
            run.err.constData());
        run = tool_in(folder.path(), {QStringLiteral("preview"), draft_path("etoposide.json")});
        QCOMPARE(run.status, 0);
        QVERIFY(QString::fromUtf8(run.out).startsWith(QStringLiteral("Етопозид + дексаметазон\n")));
    }

    // Without the self-check too: a module that cannot be read is never
    // exported.
    void export_refuses_the_broken_bracket()
    {
        const QString host = dir_.filePath(QStringLiteral("host"));
        for (const QStringList &extra : {QStringList(), QStringList {"--no-self-check"}}) {
            const Run run = tool(
                QStringList {QStringLiteral("export"), broken_, QStringLiteral("--host-root"), host}
                + extra);
            QCOMPARE(run.status, 3);
            QCOMPARE(run.out, QByteArray());
            QVERIFY2(QString::fromUtf8(run.err).contains(QStringLiteral("error protocol-syntax")),
                run.err.constData());
            QVERIFY(!QFileInfo::exists(host)); // nothing written, not even the folder
        }
        const Run run = tool({QStringLiteral("export"), draft_path("etoposide.json"),
            QStringLiteral("--host-root"), host, QStringLiteral("--no-self-check")});
        QCOMPARE(run.status, 0);
        QCOMPARE(files_under(host + QStringLiteral("/data/custom_lib")),
            (QStringList {"custom_index.index", "etopozyd__deksametazon.tarvo"}));
    }

    void without_python3()
    {
        Run run = tool({QStringLiteral("preview"), draft_path("etoposide.json")}, no_python_);
        QCOMPARE(run.status, 4);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(QString::fromUtf8(run.err),
            QStringLiteral("kavenor-tool preview: Попередній перегляд недоступний: не знайдено "
                           "python3\n"));
        run = tool({QStringLiteral("selfcheck"), draft_path("etoposide.json")}, no_python_);
        QCOMPARE(run.status, 4);
        QVERIFY(QString::fromUtf8(run.err).contains(
            QStringLiteral("Самоперевірку пропущено: не знайдено python3")));
        // The export says so and goes on.
        const QString host = dir_.filePath(QStringLiteral("host-no-python"));
        run = tool({QStringLiteral("export"), draft_path("etoposide.json"),
                       QStringLiteral("--host-root"), host},
            no_python_);
        QCOMPARE(run.status, 0);
        // Then the fingerprint, as after every export.
        const QString told = test::without_check_findings(run.err);
        QVERIFY2(told.startsWith(QStringLiteral(
                     "kavenor-tool export: Самоперевірку пропущено: не знайдено python3\n"
                     "kavenor-tool export: Відбиток модуля: ")),
            qPrintable(told));
        QCOMPARE(told.count(u'\n'), 2);
        QVERIFY(QFileInfo::exists(
            host + QStringLiteral("/data/custom_lib/etopozyd__deksametazon.tarvo")));
    }
};

QTEST_GUILESS_MAIN(TestToolPreview)
#include "test_tool_preview.moc"
