// Keeping work: the regimen draft saved to and opened from a draft file,
// the question before unsaved changes are dropped, the recovery file of
// unsaved work, and the recent drafts.
#include "app/main_window/app.h"

#include "app/main_window/main_form.h"
#include "app/widgets/message_box.h"
#include "draft/combo_membership.h"
#include "draft/draft_file.h"
#include "draft/draft_recovery.h"
#include "draft/drug_table_model.h"
#include "export/protocol_export.h"
#include "settings/settings.h"
#include "text/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

namespace kavenor {

namespace {

const QString DRAFT_FILTER = QStringLiteral("Чернетка Kavenor (*.kavenor.json)");
const QString &DRAFT_SUFFIX = DRAFT_FILE_SUFFIX;

// What to tell the user about a file that is not a draft we can read: the
// reader's reason, after a first line for a damaged file. A newer draft is
// not damaged.
QString refusal_text(const DraftRefusal &refusal)
{
    if (refusal.newer_version)
        return refusal.message;
    return QStringLiteral("Файл не є чернеткою Kavenor або пошкоджений.\n") + refusal.message;
}

} // namespace

bool App::save_draft()
{
    QString suggested = draft_path_;
    if (suggested.isEmpty()) {
        const QString folder = last_draft_folder_.isEmpty() ? QDir::homePath() : last_draft_folder_;
        suggested
            = QDir(folder).filePath(default_stub(export_title(form_->title())) + DRAFT_SUFFIX);
    }
    QString path = MessageBox::get_save_file_name(
        this, QStringLiteral("Зберегти чернетку"), suggested, DRAFT_FILTER, DRAFT_SUFFIX.mid(1));
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        path += DRAFT_SUFFIX;
    const Status saved = save_to_output_file(path, draft_to_json(current_draft()));
    if (!saved) {
        MessageBox::error(this, QStringLiteral("Помилка"),
            QStringLiteral("Не вдалося зберегти чернетку:\n") + saved.error());
        return false;
    }
    last_draft_folder_ = QFileInfo(path).absolutePath();
    mark_saved(QFileInfo(path).absoluteFilePath());
    settings_.note_recent_draft(draft_path_);
    MessageBox::information(this, QStringLiteral("OK"),
        QStringLiteral("Чернетку збережено:\n") + QDir::toNativeSeparators(path));
    return true;
}

void App::open_draft()
{
    if (!maybe_save_changes())
        return;
    const QString path
        = MessageBox::get_open_file_name(this, QStringLiteral("Відкрити чернетку"), DRAFT_FILTER);
    if (path.isEmpty())
        return;
    (void)load_draft_file(path);
}

void App::open_draft_file(const QString &path)
{
    if (!maybe_save_changes())
        return;
    if (!QFileInfo::exists(path)) {
        // A draft moved or deleted since: it leaves the list.
        QStringList recent = settings_.recent_drafts();
        if (recent.removeAll(path) > 0)
            settings_.set_recent_drafts(recent);
        MessageBox::warning(this, QStringLiteral("Увага"),
            QStringLiteral("Чернетку не знайдено:\n") + QDir::toNativeSeparators(path));
        return;
    }
    (void)load_draft_file(path);
}

bool App::load_draft_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBox::error(this, QStringLiteral("Помилка"),
            QStringLiteral("Не вдалося відкрити чернетку:\n") + file.errorString());
        return false;
    }
    const Result<QByteArray, ReadFailure> read = read_bounded(&file);
    if (!read) {
        MessageBox::error(this, QStringLiteral("Помилка"),
            read.error().too_large
                ? input_too_large_text()
                : QStringLiteral("Не вдалося відкрити чернетку:\n") + read.error().device_error);
        return false;
    }
    const QByteArray &data = *read;
    const Result<RegimenDraft, DraftRefusal> draft = read_draft_json(data);
    if (!draft) {
        MessageBox::error(this, QStringLiteral("Помилка"), refusal_text(draft.error()));
        return false;
    }
    last_draft_folder_ = QFileInfo(path).absolutePath();
    load_draft(*draft);
    last_skeleton_.clear();
    last_dosing_.clear();
    form_row_ = 0;
    mark_saved(QFileInfo(path).absoluteFilePath());
    settings_.note_recent_draft(draft_path_);
    if (has_overlapping_groups(table()))
        MessageBox::warning(this, QStringLiteral("Попередження"), OVERLAPPING_GROUPS_WARNING);
    return true;
}

void App::load_draft(const RegimenDraft &draft)
{
    table_->set_table(draft);
    form_->set_draft_texts(draft);
    refresh_day_picker();
}

// ------------------------------------------------------- unsaved changes

bool App::maybe_save_changes()
{
    if (!modified_)
        return true;
    switch (MessageBox::question_yes_no_cancel(
        this, QStringLiteral("Підтвердження"), SAVE_CHANGES_QUESTION)) {
    case MessageBox::Answer::Yes:
        return save_draft();
    case MessageBox::Answer::No:
        return true;
    case MessageBox::Answer::Cancel:
        break;
    }
    return false;
}

void App::mark_saved(const QString &path)
{
    draft_path_ = path;
    saved_draft_ = current_draft();
    modified_ = false;
    autosave_timer_->stop();
    // The work is in its file (or was dropped on purpose): nothing to recover.
    (void)remove_recovery();
    update_title();
}

void App::draft_edited()
{
    const bool modified = !(current_draft() == saved_draft_);
    if (modified && !autosave_timer_->isActive())
        autosave_timer_->start();
    if (!modified && modified_) {
        autosave_timer_->stop();
        (void)remove_recovery();
    }
    if (modified != modified_) {
        modified_ = modified;
        update_title();
    }
}

void App::update_title()
{
    setWindowTitle(draft_display_name(draft_path_) + (modified_ ? QStringLiteral("*") : QString())
        + QStringLiteral(" — ") + main_window_title());
}

void App::set_autosave_interval(int milliseconds)
{
    autosave_timer_->setInterval(milliseconds);
}

void App::write_recovery_now()
{
    if (!modified_)
        return;
    if (const Status written = write_recovery(current_draft()); !written) {
        // Told once a run: the user should know that work is not being kept,
        // but not be stopped every minute while typing.
        static bool told = false;
        if (!told) {
            told = true;
            MessageBox::warning(this, QStringLiteral("Попередження"), written.error());
        }
    }
}

void App::offer_recovery()
{
    const Result<std::optional<RegimenDraft>> found = read_recovery();
    if (!found) {
        MessageBox::warning(this, QStringLiteral("Попередження"), found.error());
        return;
    }
    if (!*found)
        return;
    if (!MessageBox::question(this, QStringLiteral("Підтвердження"), RECOVER_QUESTION)) {
        (void)remove_recovery();
        return;
    }
    load_draft(**found);
    // The restored work is still unsaved: it keeps its recovery file and
    // the title says so.
    draft_edited();
}

void App::refresh_recent_menu()
{
    recent_menu_->clear();
    const QStringList recent = settings_.recent_drafts();
    for (int i = 0; i < recent.size(); ++i) {
        const QString &path = recent[i];
        // Numbers 1..9 and 0 are the mnemonics of the first ten entries.
        QAction *entry
            = recent_menu_->addAction(QStringLiteral("&%1 %2").arg(QString::number((i + 1) % 10),
                QDir::toNativeSeparators(path).replace(QStringLiteral("&"), QStringLiteral("&&"))));
        entry->setData(path);
        connect(entry, &QAction::triggered, this, [this, path] { open_draft_file(path); });
    }
    recent_menu_->setEnabled(!recent.isEmpty());
}

} // namespace kavenor
