// The main window's export commands and the custom index editor.
#include "app/main_window/app.h"

#include "app/export_dialogs/custom_index_editor.h"
#include "app/main_window/main_form.h"
#include "app/widgets/message_box.h"
#include "export/custom_index.h"
#include "export/protocol_export.h"
#include "export/regimen_export.h"
#include "settings/settings.h"
#include "text/file_io.h"
#include "text/unicode_text.h"

#include <QDir>
#include <QFileInfo>

namespace kavenor {

namespace {

const QString WARNING_TITLE = QStringLiteral("Увага");
const QString ERROR_TITLE = QStringLiteral("Помилка");

} // namespace

// The module text is generated before the save dialog opens, so a draft that cannot become a
// module is reported at once and the user is not asked for a path in vain.
void App::export_py()
{
    const Result<QString> module_text = module_text_of(current_draft());
    if (!module_text) {
        MessageBox::error(
            this, ERROR_TITLE, QStringLiteral("Не вдалося зберегти файл:\n") + module_text.error());
        return;
    }
    const QString path
        = MessageBox::get_save_file_name(this, QStringLiteral("Зберегти Python-модуль"), QString(),
            QStringLiteral("Python (*.py)"), QStringLiteral("py"));
    if (path.isEmpty())
        return;
    // save_to_file() answers with the error text, and an empty string means the file was written;
    // a test the other way round would report success on failure.
    if (const QString write_error = save_to_file(path, plain_module_bytes(*module_text));
        !write_error.isEmpty()) {
        MessageBox::error(
            this, ERROR_TITLE, QStringLiteral("Не вдалося зберегти файл:\n") + write_error);
        return;
    }
    MessageBox::information(this, QStringLiteral("OK"), QStringLiteral("Збережено:\n") + path);
}

// Fills one request, lets export_regimen() do the work and turns its outcome into a message. The
// three callbacks are how the export asks or tells the user something while it has no widgets of
// its own.
void App::export_tarvo()
{
    ExportRequest request;
    request.host_root = settings_.tarvo_path();
    request.draft = current_draft();
    request.choose_stub = [this](const QString &proposed) {
        return MessageBox::get_text(this, QStringLiteral("Збереження .tarvo"),
            QStringLiteral("Введіть назву файлу (латинські літери, цифри, _; без розширення):"),
            proposed);
    };
    request.may_overwrite = [this](const QString &file_name) {
        return MessageBox::question(
            this, QStringLiteral("Підтвердження"), export_text::file_exists(file_name));
    };
    request.notify = [this](const QString &notice) {
        MessageBox::warning(this, QStringLiteral("Попередження"), notice);
    };

    const ExportOutcome outcome = export_regimen(request);
    // There is no default case, so a compiler that checks enum switches points here when
    // ExportProblem gains a value.
    switch (outcome.problem) {
    case ExportProblem::None: {
        // A trouble with the index does not undo the export: the warning comes first and the
        // success message still follows.
        if (!outcome.index_warning.isEmpty())
            MessageBox::warning(this, QStringLiteral("Попередження"), outcome.index_warning);
        // The fingerprint lets the reviewer match this file to the sheet they sign.
        QString text = export_text::saved(outcome.path);
        if (!outcome.fingerprint.isEmpty())
            text += u'\n' + export_text::fingerprint(outcome.fingerprint);
        MessageBox::information(this, QStringLiteral("OK"), text);
        return;
    }
    case ExportProblem::NoHostRoot:
    case ExportProblem::EmptyStub:
        MessageBox::warning(this, WARNING_TITLE, outcome.message);
        return;
    case ExportProblem::KeyUnusable:
        // The message names the file, never its content.
        MessageBox::error(this, ERROR_TITLE,
            QStringLiteral("Ключ експорту не налаштовано або його пошкоджено.\n"
                           "Очікується файл: ")
                + QDir::toNativeSeparators(outcome.key_path));
        return;
    // The findings can hold other severities too, and only errors are listed: two errors and one
    // milder finding give two lines.
    case ExportProblem::CheckErrors: {
        QStringList lines;
        for (const Finding &finding : outcome.findings)
            if (finding.severity == Severity::Error)
                lines.append(finding_line(finding));
        MessageBox::error(this, ERROR_TITLE,
            QStringLiteral("Перевірка схеми знайшла помилки:\n") + lines.join(u'\n'));
        return;
    }
    // These problems bring a complete message of their own, shown as it is.
    case ExportProblem::SelfCheckFailed:
    case ExportProblem::FolderNotCreated:
    case ExportProblem::LibraryNotRecovered:
    case ExportProblem::BadStub:
    case ExportProblem::Failed:
        MessageBox::error(this, ERROR_TITLE, outcome.message);
        return;
    case ExportProblem::Cancelled:
    case ExportProblem::FileExists:
        // The user said so; nothing to tell.
        return;
    }
}

// Each step depends on the one before: the folder must be known, the index must open, and only
// then does the editor get it.
void App::open_custom_index_editor()
{
    const QString folder = custom_lib_folder(settings_.tarvo_path());
    if (folder.isEmpty()) {
        MessageBox::warning(this, WARNING_TITLE,
            QStringLiteral("Спершу вкажіть шлях до Tarvodesk (Меню → Файл → "
                           "Вказати шлях до Tarvodesk…)."));
        return;
    }
    CustomIndex index(folder);
    // As with save_to_file(), an empty string from open() means success.
    if (const QString error = index.open(); !error.isEmpty()) {
        MessageBox::error(this, ERROR_TITLE, error);
        return;
    }
    // Read here because the next step moves the index into the editor, after which the local one
    // must not be used.
    if (!index.recovery_notice().isEmpty())
        MessageBox::warning(this, QStringLiteral("Попередження"), index.recovery_notice());
    CustomIndexEditor editor(this, std::move(index));
    // The editor lives on the stack with the index inside it, so both are gone when this method
    // returns.
    editor.run();
}

} // namespace kavenor
