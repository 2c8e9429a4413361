// The export procedure that the application and kavenor-tool share: its
// order (host root, key, the check and self-check, then folder, name,
// overwrite and writing) and the outcome each stop gives.
#include "export/export_key.h"
#include "export/protocol_export.h"
#include "export/regimen_export.h"
#include "generate/module_builder.h"

#include "export/export_test_helpers.h"
#include "generate/draft_fixtures.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenor;
using kavenor::test::read_file;
using kavenor::test::write_file;

namespace {

// A host folder and an export key of the test's own; records what the
// procedure asked and ran, in order.
struct Export
{
    // Sets up a request that would succeed with a good name, so a test changes only what it is
    // about. The key file is really written, since the procedure looks it up through the
    // environment variable and stops without a usable one.
    Export()
    {
        qputenv(EXPORT_KEY_ENV, key_path().toUtf8());
        if (!write_new_export_key(key_path()))
            qFatal("cannot write the test's export key");
        // Only the path is set; the folder is not created. Tests of early stops rely on this when
        // they check that the host folder still does not exist.
        request.host_root = dir.filePath(QStringLiteral("host"));
        request.draft = kavenor::test::worked_draft();
        // The lambda reads answer when it is called, so a test may change it after construction.
        // The captured this ties the request to this object, which must outlive each export.
        request.choose_stub = [this](const QString &proposed) -> std::optional<QString> {
            steps.append(QStringLiteral("stub ") + proposed);
            return answer;
        };
        request.may_overwrite = [this](const QString &file_name) {
            steps.append(QStringLiteral("overwrite ") + file_name);
            return overwrite;
        };
    }
    // The variable belongs to the whole process. Unsetting it here also covers a test that returns
    // early from a failed QVERIFY or QCOMPARE.
    ~Export() { qunsetenv(EXPORT_KEY_ENV); }

    // Optional: an Export without this call runs with neither hook set, as file_names does. The
    // findings and the status are copied into the hooks, and a default Status lets the export go
    // on.
    void plug_checks(std::vector<Finding> findings, Status self_check = {})
    {
        request.regimen_check = [this, findings](const RegimenDraft &) {
            steps.append(QStringLiteral("check"));
            return findings;
        };
        request.self_check = [this, self_check](const BuiltModule &module) {
            steps.append(QStringLiteral("self-check"));
            module_checked = module.text;
            return self_check;
        };
    }

    QString key_path() const { return dir.filePath(QStringLiteral("keys/export.key")); }
    // Worked out from the request at each call, so it follows a later change of host_root.
    QString lib() const { return custom_lib_folder(request.host_root); }

    // Declared first, so it exists before the constructor body builds paths in it; its destructor
    // removes the folder with all the test wrote.
    QTemporaryDir dir;
    ExportRequest request;
    // What the name question returns; nullopt stands for a cancelled question.
    std::optional<QString> answer = QStringLiteral("etoposide");
    bool overwrite = false;
    QStringList steps;
    // Stays empty until the self-check hook has run.
    QString module_checked;
};

Finding finding(Severity severity)
{
    Finding found;
    found.severity = severity;
    found.code = QStringLiteral("test");
    found.message = QStringLiteral("повідомлення");
    return found;
}

} // namespace

class TestRegimenExport : public QObject
{
    Q_OBJECT

private slots:
    // A warning does not stop the export but is still handed back in the outcome. The proposed
    // name is etopozyd__deksametazon, while the answer is etoposide, and both the file and the
    // index line must use the answer.
    void written_with_its_index_line()
    {
        Export x;
        x.plug_checks({finding(Severity::Warning)});
        const ExportOutcome outcome = export_regimen(x.request);
        QVERIFY2(outcome.written(), qPrintable(outcome.message));
        QCOMPARE(x.steps, QStringList({"check", "self-check", "stub etopozyd__deksametazon"}));
        QCOMPARE(x.module_checked, build_module_text(x.request.draft));
        QCOMPARE(
            outcome.path, QDir::toNativeSeparators(x.lib() + QStringLiteral("/etoposide.tarvo")));
        QCOMPARE(outcome.findings.size(), size_t(1));
        QCOMPARE(outcome.index_warning, QString());
        // An index line is the title, a colon and the file name without its extension, in UTF-8
        // and ended by a newline.
        QCOMPARE(read_file(custom_index_path(x.lib())),
            QByteArray("Етопозид + дексаметазон:etoposide\n"));
    }

    // A root of blanks alone counts as no root. The key is made unusable too, so getting
    // NoHostRoot rather than KeyUnusable proves which is looked at first.
    void no_host_root_stops_first()
    {
        Export x;
        x.plug_checks({});
        x.request.host_root = QStringLiteral("  ");
        qputenv(EXPORT_KEY_ENV, x.dir.filePath(QStringLiteral("missing.key")).toUtf8());
        const ExportOutcome outcome = export_regimen(x.request);
        QCOMPARE(outcome.problem, ExportProblem::NoHostRoot);
        QCOMPARE(
            outcome.message, QStringLiteral("Спершу вкажіть шлях до Tarvodesk (Меню → Файл)."));
        QCOMPARE(x.steps, QStringList());
    }

    void an_unusable_key_stops_before_anything_is_made_or_asked()
    {
        Export x;
        x.plug_checks({});
        const QString missing = x.dir.filePath(QStringLiteral("missing.key"));
        qputenv(EXPORT_KEY_ENV, missing.toUtf8());
        const ExportOutcome outcome = export_regimen(x.request);
        QCOMPARE(outcome.problem, ExportProblem::KeyUnusable);
        QCOMPARE(outcome.key_path, missing);
        QVERIFY(!outcome.message.isEmpty());
        QCOMPARE(x.steps, QStringList());
        QVERIFY(!QFileInfo::exists(x.request.host_root));
    }

    // Each block builds its own Export, so the steps and the disk start empty for every case.
    void check_errors_and_a_failed_self_check_stop_before_asking()
    {
        {
            Export x;
            x.plug_checks({finding(Severity::Warning), finding(Severity::Error)});
            x.request.stop_on_check_errors = true;
            const ExportOutcome outcome = export_regimen(x.request);
            QCOMPARE(outcome.problem, ExportProblem::CheckErrors);
            QCOMPARE(outcome.findings.size(), size_t(2));
            QCOMPARE(x.steps, QStringList {"check"});
            QVERIFY(!QFileInfo::exists(x.request.host_root));
        }
        {
            // Errors are told, not refused, unless the front end asks so.
            Export x;
            x.plug_checks({finding(Severity::Error)});
            QVERIFY(export_regimen(x.request).written());
        }
        for (const bool go_on : {false, true}) {
            // The front end's question about the errors: "no" stops before
            // anything is built, made or asked; "yes" goes on.
            Export x;
            x.plug_checks({finding(Severity::Warning), finding(Severity::Error)});
            // Asked once with the full list, warnings included: one warning and one error give
            // "asked 2".
            x.request.export_despite_errors = [&x, go_on](const std::vector<Finding> &findings) {
                x.steps.append(QStringLiteral("asked %1").arg(findings.size()));
                return go_on;
            };
            const ExportOutcome outcome = export_regimen(x.request);
            if (go_on) {
                QVERIFY(outcome.written());
                QCOMPARE(x.steps,
                    QStringList({"check", "asked 2", "self-check", "stub etopozyd__deksametazon"}));
            } else {
                QCOMPARE(outcome.problem, ExportProblem::CheckErrors);
                QCOMPARE(outcome.findings.size(), size_t(2));
                QCOMPARE(x.steps, QStringList({"check", "asked 2"}));
                QVERIFY(!QFileInfo::exists(x.request.host_root));
            }
        }
        {
            // Warnings alone are not asked about.
            Export x;
            x.plug_checks({finding(Severity::Warning)});
            // This would refuse if it were called, so a written file proves that it was not.
            x.request.export_despite_errors = [](const std::vector<Finding> &) { return false; };
            QVERIFY(export_regimen(x.request).written());
        }
        {
            Export x;
            x.plug_checks({}, Failure {QStringLiteral("модуль не імпортується")});
            const ExportOutcome outcome = export_regimen(x.request);
            QCOMPARE(outcome.problem, ExportProblem::SelfCheckFailed);
            QCOMPARE(outcome.message, QStringLiteral("модуль не імпортується"));
            QCOMPARE(x.steps, QStringList({"check", "self-check"}));
            QVERIFY(!QFileInfo::exists(x.request.host_root));
        }
    }

    // The problem travels as an int, so the enum needs no metatype registration for the test
    // table. A null answer and one of blanks are different rows: the first gives Cancelled with no
    // message, the second EmptyStub.
    void file_names_data()
    {
        QTest::addColumn<QString>("answer"); // null: cancelled
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled") << QString() << int(ExportProblem::Cancelled) << QString();
        QTest::newRow("blanks") << QStringLiteral("  ") << int(ExportProblem::EmptyStub)
                                << export_text::empty_stub();
        // A typed extension is refused, not stripped.
        QTest::newRow("dot") << QStringLiteral("a.tarvo") << int(ExportProblem::BadStub)
                             << export_text::bad_stub();
        QTest::newRow("parent folder")
            << QStringLiteral("../x") << int(ExportProblem::BadStub) << export_text::bad_stub();
        QTest::newRow("trimmed") << QStringLiteral(" EP_3 ") << int(ExportProblem::None)
                                 << QString();
    }

    // Runs once per row of file_names_data. Only a null string becomes nullopt; blanks reach the
    // procedure as an answer.
    void file_names()
    {
        QFETCH(QString, answer);
        QFETCH(int, problem);
        QFETCH(QString, message);
        Export x;
        x.answer = answer.isNull() ? std::nullopt : std::optional<QString>(answer);
        const ExportOutcome outcome = export_regimen(x.request);
        QCOMPARE(int(outcome.problem), problem);
        QCOMPARE(outcome.message, message);
        // The folder is made before the name is asked, and stays.
        QVERIFY(QFileInfo(x.lib()).isDir());
        const QStringList written = QDir(x.lib()).entryList(QDir::Files);
        // A refused name must leave neither a module nor an index behind.
        QCOMPARE(written.isEmpty(), problem != int(ExportProblem::None));
        if (problem == int(ExportProblem::None))
            QCOMPARE(written, QStringList({"custom_index.index", "EP_3.tarvo"}));
    }

    // Three exports run against one folder. The refused one keeps the old bytes and makes no
    // index; the two allowed ones replace the file.
    void an_existing_file_is_replaced_only_when_allowed()
    {
        Export x;
        QVERIFY(write_file(protocol_file_path(x.lib(), QStringLiteral("etoposide")), "old"));
        ExportOutcome outcome = export_regimen(x.request);
        QCOMPARE(outcome.problem, ExportProblem::FileExists);
        QCOMPARE(outcome.file_name, QStringLiteral("etoposide.tarvo"));
        QCOMPARE(
            read_file(protocol_file_path(x.lib(), QStringLiteral("etoposide"))), QByteArray("old"));
        QVERIFY(!QFileInfo::exists(custom_index_path(x.lib())));

        x.overwrite = true;
        outcome = export_regimen(x.request);
        QVERIFY(outcome.written());
        outcome = export_regimen(x.request);
        QVERIFY(outcome.written());
        // The question is put each time the file exists: once refused, twice allowed.
        QCOMPARE(x.steps.count(QStringLiteral("overwrite etoposide.tarvo")), 3);
        // Each written export appends its line even when an equal one is there, so two exports
        // leave two lines.
        QCOMPARE(read_file(custom_index_path(x.lib())),
            QByteArray("Етопозид + дексаметазон:etoposide\n"
                       "Етопозид + дексаметазон:etoposide\n"));
    }

    void plain_module_file()
    {
        const QString module = build_module_text(kavenor::test::worked_draft());
        QCOMPARE(module_text_of(kavenor::test::worked_draft()).value(), module);
#ifdef Q_OS_WIN
        // Line ends follow the platform, and the Cyrillic letter becomes the two UTF-8 bytes D0 B1
        // on both.
        QCOMPARE(plain_module_bytes(QStringLiteral("a\nб\n")), QByteArray("a\r\n\xd0\xb1\r\n"));
#else
        QCOMPARE(plain_module_bytes(QStringLiteral("a\nб\n")), QByteArray("a\n\xd0\xb1\n"));
#endif
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestRegimenExport)
#include "test_regimen_export.moc"
