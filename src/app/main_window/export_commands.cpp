/*
 * Carries out the main window's export commands: saving the draft as a plain Python module or as a
 * .tarvo file, choosing the host folder and opening the custom index editor. The draft is read
 * through the session when an export runs, so no copy is kept here. The .tarvo path first makes
 * sure of a folder and a key, then hands export_regimen() a request whose callbacks bring its
 * questions back to this window, and finally turns the outcome into a message. An empty path from
 * a file or folder dialog means the user cancelled, and the command ends quietly.
 */
#include "app/main_window/export_commands.h"

#include "app/export_dialogs/custom_index_editor.h"
#include "app/main_window/self_check_wait.h"
#include "app/widgets/message_box.h"
#include "check/regimen_check.h"
#include "draft/draft_document.h"
#include "export/custom_index.h"
#include "export/export_key.h"
#include "export/protocol_export.h"
#include "export/regimen_export.h"
#include "preview/preview_texts.h"
#include "preview/self_check.h"
#include "session/draft_session.h"
#include "settings/settings.h"
#include "text/file_io.h"

#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>

namespace kavenor {

namespace {

const QString WARNING_TITLE = QStringLiteral("Увага");
const QString ERROR_TITLE = QStringLiteral("Помилка");

} // namespace

ExportCommands::ExportCommands(QMainWindow *window, Settings &settings, DraftSession *session)
    : QObject(window)
    , window_(window)
    , settings_(settings)
    , session_(session)
{
    setObjectName(QStringLiteral("exportCommands"));
}

// Goes through the session on each call instead of storing a reference, so a document that now
// holds another draft is read as it stands.
const RegimenDraft &ExportCommands::draft() const
{
    return session_->document()->draft();
}

void ExportCommands::pick_tarvo_path()
{
    const QString folder = MessageBox::get_existing_directory(
        window_, QStringLiteral("Оберіть корінь папки Tarvodesk"));
    if (folder.isEmpty())
        return;
    settings_.set_tarvo_path(folder);
    MessageBox::information(
        window_, QStringLiteral("OK"), QStringLiteral("Шлях збережено:\n") + folder);
}

// Both ways the draft can be refused are tried before the file dialog opens, so the user is not
// asked to name a module that cannot be made. Unlike the .tarvo export, this needs neither the
// host folder nor the export key.
void ExportCommands::export_py()
{
    if (const std::optional<Finding> refusal = protocol_refusal(draft())) {
        MessageBox::error(window_, ERROR_TITLE,
            QStringLiteral("Модуль не збережено.\n") + refusal->message + u'\n'
                + refusal->suggestion);
        return;
    }
    const Result<QString> module_text = module_text_of(draft());
    if (!module_text) {
        MessageBox::error(window_, ERROR_TITLE,
            QStringLiteral("Не вдалося зберегти файл:\n") + module_text.error());
        return;
    }
    const QString path
        = MessageBox::get_save_file_name(window_, QStringLiteral("Зберегти Python-модуль"),
            QString(), QStringLiteral("Python (*.py)"), QStringLiteral("py"));
    if (path.isEmpty())
        return;
    if (const Status saved = save_to_output_file(path, plain_module_bytes(*module_text)); !saved) {
        MessageBox::error(
            window_, ERROR_TITLE, QStringLiteral("Не вдалося зберегти файл:\n") + saved.error());
        return;
    }
    MessageBox::information(window_, QStringLiteral("OK"), QStringLiteral("Збережено:\n") + path);
}

// The two steps are saved separately: a folder chosen here stays in the settings even if the user
// then declines the key, so the next try starts at the key question.
bool ExportCommands::ready_for_first_export()
{
    // No host folder yet: it is chosen here, and the export goes on.
    if (settings_.tarvo_path().isEmpty()) {
        const QString folder = MessageBox::get_existing_directory(
            window_, QStringLiteral("Оберіть корінь папки Tarvodesk"));
        if (folder.isEmpty())
            return false;
        settings_.set_tarvo_path(folder);
    }
    // No key yet: one is made here, as "kavenor-tool keygen" makes it. A key
    // file that is there but unusable is the export's to refuse, with why.
    const QString key_path = export_key_path();
    // QFileInfo::exists() follows links, so it is false for a link whose target is gone. The
    // isSymLink() test keeps such a link from counting as a missing key, and no new key is offered
    // in its place. An empty path skips this step as well.
    if (!key_path.isEmpty() && !QFileInfo::exists(key_path) && !QFileInfo(key_path).isSymLink()) {
        if (!MessageBox::offer(window_, QStringLiteral("Ключ експорту"),
                QStringLiteral("Ключа експорту ще немає. Ним шифруються файли .tarvo; той самий "
                               "ключ треба вказати Tarvodesk.\nФайл ключа: %1")
                    .arg(QDir::toNativeSeparators(key_path)),
                QStringLiteral("Створити ключ експорту")))
            return false;
        if (const Status written = write_new_export_key(key_path); !written) {
            MessageBox::error(window_, ERROR_TITLE, written.error());
            return false;
        }
        // The export goes on, so this is a passing note and not a box; the timeout is in
        // milliseconds, and 10000 shows it for 10 seconds.
        window_->statusBar()->showMessage(
            QStringLiteral("Ключ експорту створено: ") + QDir::toNativeSeparators(key_path), 10000);
    }
    return true;
}

void ExportCommands::export_tarvo()
{
    if (!ready_for_first_export())
        return;
    // The callbacks set below capture this and, for the self-check, a local by reference. They are
    // valid only while this function runs, so export_regimen() must not keep them for later.
    ExportRequest request;
    request.host_root = settings_.tarvo_path();
    request.draft = draft();
    request.choose_stub = [this](const QString &proposed) {
        return MessageBox::get_text(window_, QStringLiteral("Збереження .tarvo"),
            QStringLiteral("Введіть назву файлу (латинські літери, цифри, _; без розширення):"),
            proposed);
    };
    // export_text::file_exists() supplies the wording of the question here; the user's answer
    // decides whether the file may be replaced.
    request.may_overwrite = [this](const QString &file_name) {
        return MessageBox::question(
            window_, QStringLiteral("Підтвердження"), export_text::file_exists(file_name));
    };
    request.notify = [this](const QString &notice) {
        MessageBox::warning(window_, QStringLiteral("Попередження"), notice);
    };
    // What would print wrong is asked about; the doctor decides.
    request.regimen_check = [this](const RegimenDraft &checked) {
        return check_regimen(checked, session_->drug_reference());
    };
    request.export_despite_errors = [this](const std::vector<Finding> &findings) {
        return MessageBox::question(window_, QStringLiteral("Підтвердження"),
            QStringLiteral("Модуль містить помилки (%1). Експортувати все одно?")
                .arg(error_count(findings)));
    };
    // The module runs for the reference patients before anything is
    // written; a failure is asked about, a missing python3 only told.
    QString self_check_note;
    // An empty Status lets the export go on and a Failure stops it, so Passed, Skipped and a
    // Failed that the user accepted all reach the last return. Skipped leaves its text in
    // self_check_note, which is declared outside the callback so that the success branch can still
    // read it.
    request.self_check = [this, &self_check_note](const BuiltModule &module) -> Status {
        const std::optional<SelfCheckResult> checked = wait_for_self_check(window_, module);
        if (!checked) // cancelled: the export stops without a word
            return Failure {QString()};
        switch (checked->verdict) {
        case SelfCheckResult::Verdict::Passed:
            break;
        case SelfCheckResult::Verdict::Skipped:
            self_check_note = checked->text;
            break;
        case SelfCheckResult::Verdict::Failed:
            if (!MessageBox::question(window_, QStringLiteral("Підтвердження"),
                    preview_text::self_check_failed(checked->text)
                        + QStringLiteral("\n\nЕкспортувати все одно?")))
                return Failure {checked->text};
            break;
        }
        return {};
    };

    const ExportOutcome outcome = export_regimen(request);
    // There is no default branch: a new ExportProblem needs its own case, or the command would end
    // without a message.
    switch (outcome.problem) {
    case ExportProblem::None: {
        if (!outcome.index_warning.isEmpty())
            MessageBox::warning(window_, QStringLiteral("Попередження"), outcome.index_warning);
        // The fingerprint lets the reviewer match this file to the sheet they
        // sign; a skipped self-check is told with the success, not as one
        // more box to click away.
        QString text = export_text::saved(outcome.path);
        // The fingerprint goes on the line after the saved text, the self-check note after a blank
        // line; either is left out when empty.
        if (!outcome.fingerprint.isEmpty())
            text += u'\n' + export_text::fingerprint(outcome.fingerprint);
        if (!self_check_note.isEmpty())
            text += QStringLiteral("\n\n") + self_check_note;
        MessageBox::information(window_, QStringLiteral("OK"), text);
        return;
    }
    case ExportProblem::NoHostRoot:
    case ExportProblem::EmptyStub:
        MessageBox::warning(window_, WARNING_TITLE, outcome.message);
        return;
    case ExportProblem::KeyUnusable:
        // As kavenor-tool says it: the file expected (never its content) and
        // how to make one.
        MessageBox::error(window_, ERROR_TITLE, outcome.message);
        return;
    // front() needs a non-empty list, so this outcome has to come with at least one finding.
    case ExportProblem::ProtocolRefused:
        // No question: a box of code is never exported.
        MessageBox::error(window_, ERROR_TITLE,
            QStringLiteral("Експорт неможливий.\n") + outcome.message + u'\n'
                + outcome.findings.front().suggestion);
        return;
    case ExportProblem::CheckErrors:
    case ExportProblem::SelfCheckFailed:
        // The user answered "Ні" to the question, or cancelled the
        // self-check: nothing more to tell.
        return;
    case ExportProblem::FolderNotCreated:
    case ExportProblem::LibraryNotRecovered:
    case ExportProblem::BadStub:
    case ExportProblem::Failed:
        MessageBox::error(window_, ERROR_TITLE, outcome.message);
        return;
    case ExportProblem::Cancelled:
    case ExportProblem::FileExists:
        // The user said so; nothing to tell.
        return;
    }
}

void ExportCommands::open_custom_index_editor()
{
    // Unlike the first .tarvo export, an unset folder is not asked for here: the user is sent to
    // the menu command and the editor stays closed.
    const QString folder = custom_lib_folder(settings_.tarvo_path());
    if (folder.isEmpty()) {
        MessageBox::warning(window_, WARNING_TITLE,
            QStringLiteral("Спершу вкажіть шлях до Tarvodesk (Меню → Файл → "
                           "Вказати шлях до Tarvodesk…)."));
        return;
    }
    // open() has to succeed before the editor gets the index, and the recovery notice is read
    // before std::move hands the index over. The local index must not be used after that.
    CustomIndex index(folder);
    if (const Status opened = index.open(); !opened) {
        MessageBox::error(window_, ERROR_TITLE, opened.error());
        return;
    }
    if (!index.recovery_notice().isEmpty())
        MessageBox::warning(window_, QStringLiteral("Попередження"), index.recovery_notice());
    CustomIndexEditor editor(window_, std::move(index));
    editor.run();
}

} // namespace kavenor
