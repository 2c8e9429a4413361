// A draft received from someone else runs nothing: protocol boxes that carry
// code go through every command that builds or runs the module, and each
// command names the finding, while the code's mark never appears.
#include "draft/draft_file.h"
#include "generate/draft_fixtures.h"
#include "generate/protocol_skeleton.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// The status starts at -1, which is none of the exit codes expected here, so a Run that was never
// filled cannot pass for a result.
struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class TestProtocolPayloads : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Set in initTestCase() and passed by tool() to each run, so no call of tool() may come before
    // it is set.
    QString key_path_;

    // Each run gets the same PATH and key file. The key file is named for keygen too, when it does
    // not exist yet.
    Run tool(const QStringList &args)
    {
        Run run;
        run.status
            = run_program(QStringLiteral(KAVENOR_TOOL_PATH), args, {}, &run.out, &run.err, 120000,
                {QStringLiteral("PATH=/usr/bin:/bin"),
                    QStringLiteral("KAVENOR_EXPORT_KEY_FILE=") + key_path_});
        return run;
    }

private slots:
    // Runs once before the data rows. With a key in place, the export commands cannot be refused
    // for want of one, so their refusal has to come from the protocol box.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        key_path_ = dir_.filePath(QStringLiteral("export.key"));
        QCOMPARE(tool({QStringLiteral("keygen"), QStringLiteral("--out"), key_path_}).status, 0);
    }

    void nothing_runs_data()
    {
        QTest::addColumn<QString>("payload"); // MARK stands for the mark's path
        QTest::addColumn<bool>("appended"); // after the list, else in place of its end

        QTest::newRow("statement after the list")
            << QStringLiteral("\n    _k = __import__('os').system('touch MARK')") << true;
        QTest::newRow("statement on the last line")
            << QStringLiteral("; __import__('os').system('touch MARK')") << true;
        QTest::newRow("conditional after the list")
            << QStringLiteral(" if __import__('os').system('touch MARK') else 0") << true;
        // Prints a line shaped like a successful result and ends the process at once, so a command
        // that ran the module and went by its output could be misled.
        QTest::newRow("forged answer")
            << QStringLiteral("\nopen('MARK', 'w'); print('{\"ok\": true}'); "
                              "__import__('os')._exit(0)")
            << true;
        QTest::newRow("key sent to a port") << QStringLiteral(
            "\n__import__('socket').create_connection(('127.0.0.1', 9)); "
            "open('MARK', 'w')") << true;
        // Repeating the string's own quote inside a placeholder is valid in newer Python only. The
        // next row uses the other quote, which older ones accept as well.
        QTest::newRow("placeholder expression")
            << QStringLiteral("[str(f\"{__import__(\"os\").system(\"touch MARK\")}\")]") << false;
        QTest::newRow("placeholder expression, other quote")
            << QStringLiteral("[str(f\"{__import__('os').system('touch MARK')}\")]") << false;
        // The placeholder begins with BSA, a name that is allowed; the call sits in its format
        // spec, where a look at the name alone would not find it.
        QTest::newRow("nested in a format spec")
            << QStringLiteral("[str(f\"{BSA:{__import__('os').system('touch MARK')}}\")]") << false;
        QTest::newRow("call as an item")
            << QStringLiteral("[__import__('os').system('touch MARK')]") << false;
        QTest::newRow("call as the argument")
            << QStringLiteral("[str(__import__('os').system('touch MARK'))]") << false;
        QTest::newRow("attribute of an item")
            << QStringLiteral("[str(\"a\").join(str(__import__('os').system('touch MARK')))]")
            << false;
    }

    void nothing_runs()
    {
        QFETCH(QString, payload);
        QFETCH(bool, appended);
        // The rows share this path, and nothing removes the file between them. Once one payload
        // has run, the rows after it fail as well, so the first failure is the one to look at.
        const QString mark = dir_.filePath(QStringLiteral("mark"));
        payload.replace(QStringLiteral("MARK"), mark);

        RegimenDraft draft = worked_draft();
        QString box = *generate_protocol_skeleton(draft);
        if (appended) {
            box += payload;
        } else {
            QVERIFY(box.endsWith(QStringLiteral("\n]")));
            // The box ends in a line break and "]", so size - 2 is the place just before that
            // break. In a box of 100 characters the break is at 98 and the bracket at 99; the
            // payload goes in at 98, on a line of its own after the last item.
            box.insert(box.size() - 2, QStringLiteral("\n        ") + payload + u',');
        }
        draft.proto_text = box;
        const QString path = dir_.filePath(QStringLiteral("received.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(draft_to_json(draft));
        // Closed before the tool starts, as the bytes may sit in the file's buffer until then.
        file.close();

        const QString host = dir_.filePath(QStringLiteral("host"));
        const QString sheet = dir_.filePath(QStringLiteral("sheet.pdf"));
        // The second export skips the self-check, which shows that the refusal does not depend on
        // that step.
        const QList<QStringList> commands {
            {QStringLiteral("check"), path},
            {QStringLiteral("build"), path},
            {QStringLiteral("preview"), path},
            {QStringLiteral("preview"), path, QStringLiteral("--json")},
            {QStringLiteral("selfcheck"), path},
            {QStringLiteral("review"), path, QStringLiteral("--out"), sheet},
            {QStringLiteral("export"), path, QStringLiteral("--host-root"), host},
            {QStringLiteral("export"), path, QStringLiteral("--host-root"), host,
                QStringLiteral("--no-self-check")},
        };
        for (const QStringList &command : commands) {
            const Run run = tool(command);
            const QString said = QString::fromUtf8(run.out + run.err);
            const QByteArray what = command.join(u' ').toUtf8();
            QVERIFY2(run.status == 3, what + "\n" + said.toUtf8());
            // Commands word the finding differently, some by its code and some by its message, and
            // on either stream. Hence the joined output and the two accepted texts.
            QVERIFY2(said.contains(QStringLiteral("protocol-code"))
                    || said.contains(QStringLiteral("Поле протоколу містить код")),
                what + "\n" + said.toUtf8());
            // Looked at after each command and not once at the end, so a failure names the command
            // that ran the payload.
            QVERIFY2(!QFileInfo::exists(mark), what.constData());
            // A refused build must leave standard output empty, so that a redirected result holds
            // no part of a module.
            if (command.first() == u"build")
                QCOMPARE(run.out, QByteArray());
        }
        // Neither export may leave anything behind, not even the folder it was told to write to.
        QVERIFY(!QFileInfo::exists(host));
    }
};

QTEST_GUILESS_MAIN(TestProtocolPayloads)
#include "test_protocol_payloads.moc"
