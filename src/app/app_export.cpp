// The main window's export commands and the custom index editor.
#include "app/app.h"

#include "app/custom_index_editor.h"
#include "app/main_form.h"
#include "app/message_box.h"
#include "export/custom_index.h"
#include "export/export_key.h"
#include "export/protocol_export.h"
#include "export/rename_journal.h"
#include "generate/module_builder.h"
#include "settings/settings_store.h"
#include "text/file_io.h"
#include "text/unicode_text.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <exception>
#include <new>

namespace kavenor {

namespace {

const QString WARNING_TITLE = QStringLiteral("Увага");
const QString ERROR_TITLE = QStringLiteral("Помилка");

// Builds the module text of the draft; a failure (the builder should have
// none, but a huge draft can run out of memory) becomes its description.
std::optional<QString> module_text_of(const RegimenDraft &draft, QString *error)
{
    // On success the text goes straight out and *error stays untouched, so callers test the
    // optional and read the error only when it is empty. The bad_alloc handler has to stand before
    // the std::exception one, its base class, or running out of memory would be reported with the
    // library's what() text. Nothing thrown by the builder gets past this function into the event
    // loop.
    try {
        return build_module_text(draft);
    } catch (const std::bad_alloc &) {
        *error = QStringLiteral("недостатньо пам'яті для тексту модуля");
    } catch (const std::exception &e) {
        *error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        *error = QStringLiteral("невідома помилка під час побудови модуля");
    }
    return std::nullopt;
}

// Anything of that name, a dangling symbolic link too: the write would
// replace it.
bool name_taken(const QString &path)
{
    // exists() follows a symbolic link and is false when its target is gone, so the link itself
    // needs the second test.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The module as a plain file: the platform's line ending, as a text file.
QByteArray plain_module_bytes(const QString &module_text)
{
#ifdef Q_OS_WIN
    QString text = module_text;
    // Each "\n" grows to "\r\n", so "a\nb" becomes "a\r\nb". The module text must come with bare
    // "\n" endings: an existing "\r\n" would turn into "\r\r\n".
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toUtf8();
#else
    return module_text.toUtf8();
#endif
}

} // namespace

void App::export_py()
{
    QString error;
    // The module is built before a path is asked for, so a builder failure is reported without
    // sending the user through the file dialog.
    const std::optional<QString> module_text = module_text_of(current_draft(), &error);
    if (!module_text) {
        MessageBox::error(this, ERROR_TITLE, QStringLiteral("Не вдалося зберегти файл:\n") + error);
        return;
    }
    const QString path
        = MessageBox::get_save_file_name(this, QStringLiteral("Зберегти Python-модуль"), QString(),
            QStringLiteral("Python (*.py)"), QStringLiteral("py"));
    // An empty path means the dialog was cancelled, which ends the command without a message.
    if (path.isEmpty())
        return;
    // save_to_file answers with an error description, and an empty one stands for success.
    if (const QString write_error = save_to_file(path, plain_module_bytes(*module_text));
        !write_error.isEmpty()) {
        MessageBox::error(
            this, ERROR_TITLE, QStringLiteral("Не вдалося зберегти файл:\n") + write_error);
        return;
    }
    MessageBox::information(this, QStringLiteral("OK"), QStringLiteral("Збережено:\n") + path);
}

// Runs from checks to writing: the host path, the key, the folder, recovery, the file name, the
// module text, then the export. Each failing step shows its own message and returns, so a later
// step may rely on all the earlier ones.
void App::export_tarvo()
{
    const QString folder = custom_lib_folder(tarvo_path(SETTINGS));
    if (folder.isEmpty()) {
        MessageBox::warning(this, WARNING_TITLE, export_text::no_host_root());
        return;
    }

    // Without the key nothing could be written; say so before anything is
    // created or asked. The message names the file, never its content.
    const std::optional<Fernet> key = load_export_key();
    if (!key) {
        MessageBox::error(this, ERROR_TITLE,
            QStringLiteral("Ключ експорту не налаштовано або його пошкоджено.\n"
                           "Очікується файл: ")
                + QDir::toNativeSeparators(export_key_path()));
        return;
    }

    if (const QString folder_error = make_custom_lib_folder(folder); !folder_error.isEmpty()) {
        MessageBox::error(this, ERROR_TITLE, folder_error);
        return;
    }
    // Before any name is proposed or checked: an index save that stopped
    // half-way may still hold files under temporary names.
    const RenameRecovery recovery = recover_interrupted_rename(folder);
    // A failed recovery stops the export, because the name check further down would look at a
    // folder whose files may not have their real names. A recovery that found something and
    // succeeded only warns, and the export goes on.
    if (!recovery.error.isEmpty()) {
        MessageBox::error(this, ERROR_TITLE, recovery.error);
        return;
    }
    if (recovery.found)
        MessageBox::warning(this, QStringLiteral("Попередження"), recovery.notice());

    // The title and the stub travel separately: the title comes from the form and is passed to the
    // export as it is, while it merely suggests the stub, which the user may change.
    const QString title = export_title(form_->title_entry->text());
    const std::optional<QString> answer
        = MessageBox::get_text(this, QStringLiteral("Збереження .tarvo"),
            QStringLiteral("Введіть назву файлу (латинські літери, цифри, _; без розширення):"),
            default_stub(title));
    // No value means the prompt was cancelled and ends silently; an empty answer that was
    // confirmed is a value and gets the warning below.
    if (!answer)
        return;
    switch (stub_problem(*answer)) {
    case StubProblem::None:
        break;
    case StubProblem::Empty:
        MessageBox::warning(this, WARNING_TITLE, export_text::empty_stub());
        return;
    case StubProblem::BadCharacters:
        MessageBox::error(this, ERROR_TITLE, export_text::bad_stub());
        return;
    }
    const QString stub = strip_ws(*answer);

    const QString path = protocol_file_path(folder, stub);
    // The question is asked only when the name is taken. Declining it ends the export before the
    // module is built or a protocol file written.
    if (name_taken(path)
        && !MessageBox::question(this, QStringLiteral("Підтвердження"),
            export_text::file_exists(QFileInfo(path).fileName())))
        return;

    QString error;
    // The draft is read only after the last question, so a cancelled export costs no build.
    const std::optional<QString> module_text = module_text_of(current_draft(), &error);
    if (!module_text) {
        MessageBox::error(this, ERROR_TITLE, export_text::failed(error));
        return;
    }

    const ProtocolExportResult result = export_protocol({folder, title, stub, *module_text}, *key);
    // The recovery notice comes before the ok() test because it matters even when the export
    // itself failed.
    if (!result.recovery_notice.isEmpty())
        MessageBox::warning(this, QStringLiteral("Попередження"), result.recovery_notice);
    if (!result.ok()) {
        MessageBox::error(this, ERROR_TITLE, result.error);
        return;
    }
    // An index warning does not undo the export: the protocol counts as saved, so the success
    // message still follows.
    if (!result.index_warning.isEmpty())
        MessageBox::warning(this, QStringLiteral("Попередження"), result.index_warning);
    MessageBox::information(this, QStringLiteral("OK"), export_text::saved(result.path));
}

void App::open_custom_index_editor()
{
    const QString folder = custom_lib_folder(tarvo_path(SETTINGS));
    if (folder.isEmpty()) {
        MessageBox::warning(this, WARNING_TITLE,
            QStringLiteral("Спершу вкажіть шлях до Tarvodesk (Меню → Файл → "
                           "Вказати шлях до Tarvodesk…)."));
        return;
    }
    // The index must be opened before the editor receives it; on an error no editor appears.
    CustomIndex index(folder);
    if (const QString error = index.open(); !error.isEmpty()) {
        MessageBox::error(this, ERROR_TITLE, error);
        return;
    }
    if (!index.recovery_notice().isEmpty())
        MessageBox::warning(this, QStringLiteral("Попередження"), index.recovery_notice());
    // The editor takes the index over by move, so the local object must not be read after this
    // line. That is why its recovery notice is shown first.
    CustomIndexEditor editor(this, std::move(index));
    editor.run();
}

} // namespace kavenor
