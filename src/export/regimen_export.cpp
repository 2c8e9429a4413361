/*
 * Takes a regimen draft through to a written protocol file, turning to the request's callbacks for
 * checks and for the user's choices. The steps run from cheap refusals to the write, and the first
 * that fails ends the export with its own ExportProblem. The library folder is not created until
 * the module has been built and has passed its self-check. Once the regimen check has run, its
 * findings go with the outcome, whether the export succeeds or not.
 */
#include "export/regimen_export.h"

#include "check/regimen_check.h"
#include "export/export_key.h"
#include "export/protocol_export.h"
#include "export/rename_journal.h"
#include "text/unicode_text.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <new>

namespace kavenor {

namespace {

// The message stays empty where the outcome speaks through other fields, such as findings for
// CheckErrors or file_name for FileExists.
ExportOutcome stopped(ExportProblem problem, const QString &message = QString())
{
    ExportOutcome outcome;
    outcome.problem = problem;
    outcome.message = message;
    return outcome;
}

// Anything of that name, a dangling symbolic link too: the write would
// replace it.
bool name_taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool has_error(const std::vector<Finding> &findings)
{
    return std::any_of(findings.begin(), findings.end(),
        [](const Finding &finding) { return finding.severity == Severity::Error; });
}

} // namespace

namespace {

// Turns exceptions from build_module into failures, so callers have just a Result to test.
// bad_alloc derives from std::exception and must be caught first, or its own message would never
// be used.
Result<BuiltModule> built_module_of(const RegimenDraft &draft)
{
    try {
        return build_module(draft);
    } catch (const std::bad_alloc &) {
        return Failure {QStringLiteral("недостатньо пам'яті для тексту модуля")};
    } catch (const std::exception &e) {
        return Failure {QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return Failure {QStringLiteral("невідома помилка під час побудови модуля")};
    }
}

} // namespace

Result<QString> module_text_of(const RegimenDraft &draft)
{
    Result<BuiltModule> module = built_module_of(draft);
    if (!module)
        return Failure {module.error()};
    return std::move(module).value().text;
}

// Expects bare "\n" line ends: on Windows a "\r\n" already in the text would come out as "\r\r\n".
QByteArray plain_module_bytes(const QString &module_text)
{
#ifdef Q_OS_WIN
    QString text = module_text;
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toUtf8();
#else
    return module_text.toUtf8();
#endif
}

ExportOutcome export_regimen(const ExportRequest &request)
{
    const QString folder = custom_lib_folder(request.host_root);
    if (folder.isEmpty())
        return stopped(ExportProblem::NoHostRoot, export_text::no_host_root());

    // Without the key nothing could be written: say so before anything is
    // created or asked.
    const Result<Fernet> key = load_export_key();
    if (!key) {
        ExportOutcome outcome = stopped(ExportProblem::KeyUnusable, key.error());
        outcome.key_path = export_key_path();
        return outcome;
    }

    // A box of code is never built into a module, whatever is answered.
    if (const std::optional<Finding> refusal = protocol_refusal(request.draft)) {
        ExportOutcome outcome = stopped(ExportProblem::ProtocolRefused, refusal->message);
        outcome.findings = {*refusal};
        return outcome;
    }

    std::vector<Finding> findings;
    if (request.regimen_check) {
        findings = request.regimen_check(request.draft);
        // stop_on_check_errors is tested first, so no question is asked when errors stop the
        // export anyway. With neither it nor export_despite_errors set, errors are only recorded
        // and the export goes on.
        const bool stop = has_error(findings)
            && (request.stop_on_check_errors
                || (request.export_despite_errors && !request.export_despite_errors(findings)));
        if (stop) {
            ExportOutcome outcome = stopped(ExportProblem::CheckErrors);
            outcome.findings = std::move(findings);
            return outcome;
        }
    }
    // Copies the findings instead of moving them, because they are needed again by whichever later
    // step ends the export.
    auto with_findings = [&findings](ExportOutcome outcome) {
        outcome.findings = findings;
        return outcome;
    };

    const Result<BuiltModule> module = built_module_of(request.draft);
    if (!module)
        return with_findings(stopped(ExportProblem::Failed, export_text::failed(module.error())));
    if (request.self_check) {
        if (const Status checked = request.self_check(*module); !checked)
            return with_findings(stopped(ExportProblem::SelfCheckFailed, checked.error()));
    }
    const QString &module_text = module->text;
    // Drops empty notices, so the recovery's notice can be passed on below without first asking
    // whether anything was found.
    auto notify = [&request](const QString &notice) {
        if (!notice.isEmpty() && request.notify)
            request.notify(notice);
    };

    if (const Status made = make_custom_lib_folder(folder); !made)
        return with_findings(stopped(ExportProblem::FolderNotCreated, made.error()));
    // Before any name is proposed or checked: an index save that stopped
    // half-way may still hold files under temporary names.
    const Result<RenameRecovery> recovery = recover_interrupted_rename(folder);
    if (!recovery)
        return with_findings(stopped(ExportProblem::LibraryNotRecovered, recovery.error()));
    notify(recovery->notice());

    const QString title = export_title(request.draft.title);
    // No callback means the proposed stub is used; a callback that returns nothing means the user
    // cancelled. An empty string is neither and is reported as EmptyStub.
    const std::optional<QString> answer
        = request.choose_stub ? request.choose_stub(default_stub(title)) : default_stub(title);
    if (!answer)
        return with_findings(stopped(ExportProblem::Cancelled));
    switch (stub_problem(*answer)) {
    case StubProblem::None:
        break;
    case StubProblem::Empty:
        return with_findings(stopped(ExportProblem::EmptyStub, export_text::empty_stub()));
    case StubProblem::BadCharacters:
        return with_findings(stopped(ExportProblem::BadStub, export_text::bad_stub()));
    }
    // Trimmed just as stub_problem trims it, so the stub used is the one that was judged;
    // export_protocol refuses a stub with blanks around it.
    const QString stub = strip_ws(*answer);

    const QString path = protocol_file_path(folder, stub);
    const QString file_name = QFileInfo(path).fileName();
    // A missing may_overwrite counts as a no, so an existing file is replaced only after an
    // explicit yes.
    if (name_taken(path) && !(request.may_overwrite && request.may_overwrite(file_name))) {
        ExportOutcome outcome = with_findings(stopped(ExportProblem::FileExists));
        outcome.file_name = file_name;
        return outcome;
    }

    // Looks for an interrupted rename once more, now under the index lock it keeps until the index
    // line is added; hence notify is handed on.
    const Result<ProtocolExported> written
        = export_protocol({folder, title, stub, module_text}, *key, notify);
    if (!written)
        return with_findings(stopped(ExportProblem::Failed, written.error()));
    ExportOutcome outcome = with_findings(stopped(ExportProblem::None));
    outcome.path = written->path;
    // Can be filled although problem is None, so a caller has to look at it after a successful
    // export too.
    outcome.index_warning = written->index_warning;
    outcome.fingerprint = written->fingerprint;
    return outcome;
}

} // namespace kavenor
