/*
 * Asks the user and reports results around a draft document that does the actual loading, saving
 * and restoring. The open commands first pass through maybe_save_changes(), then through
 * load_draft_file(), while saving goes through save_draft(). Both of those finish by recording the
 * folder for the next file chooser and noting the path in the settings. The settings' change
 * signal then rebuilds the recent menu, so no command has to touch the menu itself.
 */
#include "app/main_window/draft_file_commands.h"

#include "app/widgets/message_box.h"
#include "draft/combo_membership.h"
#include "draft/draft_document.h"
#include "draft/draft_recovery.h"
#include "export/protocol_export.h"
#include "settings/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>

namespace kavenor {

namespace {

const QString DRAFT_FILTER = QStringLiteral("Чернетка Kavenor (*.kavenor.json)");

// How long the status bar says that a draft was saved.
constexpr int SAVED_MESSAGE_MS = 10000;

} // namespace

// The multi-argument arg() fills %1, %2 and %3 in one pass, so a draft name that itself contains
// "%2" is shown as it is. Without a valid time the question leaves the date and hour out.
QString recover_question(const QString &draft_file, const QDateTime &written)
{
    const QString name = draft_display_name(draft_file);
    if (!written.isValid())
        return QStringLiteral("Знайдено незбережену роботу над «%1». Відновити її?").arg(name);
    return QStringLiteral("Знайдено незбережену роботу над «%1», записану %2 о %3. Відновити її?")
        .arg(name, written.toString(QStringLiteral("dd.MM.yyyy")),
            written.toString(QStringLiteral("HH:mm")));
}

DraftFileCommands::DraftFileCommands(
    QMainWindow *window, Settings &settings, DraftDocument *document)
    : QObject(window)
    , window_(window)
    , settings_(settings)
    , document_(document)
{
    // Edits of the recent list, whoever makes them, reach the menu by this route; changes of other
    // settings keys leave it alone.
    connect(&settings_, &Settings::changed, this, [this](SettingsKey key) {
        if (key == SettingsKey::RecentDrafts)
            refresh_recent_menu();
    });
}

void DraftFileCommands::reset_all()
{
    if (!MessageBox::question(
            window_, QStringLiteral("Підтвердження"), QStringLiteral("Очистити форму?")))
        return;
    // Title "test", 14 days, no day 0, the five texts empty, no rows.
    document_->load(RegimenDraft {});
}

QString DraftFileCommands::draft_folder() const
{
    return last_draft_folder_.isEmpty() ? QDir::homePath() : last_draft_folder_;
}

void DraftFileCommands::keep_recent_menu(QMenu *menu)
{
    // The menu is borrowed and used again on each change of the list, so it must stay alive while
    // those changes can arrive. It is filled at once rather than at the next change.
    recent_menu_ = menu;
    refresh_recent_menu();
}

bool DraftFileCommands::save_draft()
{
    // A draft that already has a file is offered that same file. Otherwise the suggestion is built
    // from the title, in the folder last used.
    QString suggested = document_->path();
    if (suggested.isEmpty())
        suggested = QDir(draft_folder())
                        .filePath(default_stub(export_title(document_->draft().title))
                            + DRAFT_FILE_SUFFIX);
    QString path = MessageBox::get_save_file_name(window_, QStringLiteral("Зберегти чернетку"),
        suggested, DRAFT_FILTER, DRAFT_FILE_SUFFIX.mid(1));
    // No name chosen counts as not saved, which also stops a command that came here through
    // maybe_save_changes().
    if (path.isEmpty())
        return false;
    // A name such as "plan.JSON" is kept, since the case is ignored; "plan" gets the full draft
    // suffix.
    if (!path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        path += DRAFT_FILE_SUFFIX;
    if (const Status saved = document_->save_as(path); !saved) {
        MessageBox::error(window_, QStringLiteral("Помилка"), saved.error());
        return false;
    }
    // Reached only after a successful write, so a failed save changes neither the chooser's folder
    // nor the recent list.
    last_draft_folder_ = QFileInfo(path).absolutePath();
    settings_.note_recent_draft(document_->path());
    // Told without stopping the work: the title lost its "*" as well.
    window_->statusBar()->showMessage(
        QStringLiteral("Чернетку збережено: ") + QDir::toNativeSeparators(path), SAVED_MESSAGE_MS);
    return true;
}

void DraftFileCommands::open_draft()
{
    if (!maybe_save_changes())
        return;
    const QString path = MessageBox::get_open_file_name(
        window_, QStringLiteral("Відкрити чернетку"), DRAFT_FILTER);
    if (!path.isEmpty())
        (void)load_draft_file(path);
}

void DraftFileCommands::open_draft_file(const QString &path)
{
    if (!maybe_save_changes())
        return;
    if (!QFileInfo::exists(path)) {
        // A draft moved or deleted since: it leaves the list.
        QStringList recent = settings_.recent_drafts();
        // The settings are written only when the path was really listed; a missing file named on
        // the command line may not be.
        if (recent.removeAll(path) > 0)
            settings_.set_recent_drafts(recent);
        MessageBox::warning(window_, QStringLiteral("Увага"),
            QStringLiteral("Чернетку не знайдено:\n") + QDir::toNativeSeparators(path));
        return;
    }
    (void)load_draft_file(path);
}

void DraftFileCommands::open_command_line(const QStringList &files)
{
    if (files.isEmpty())
        return;
    // A relative name is resolved against the current directory here, so the folder and the recent
    // list derived from it don't depend on where the program was started.
    open_draft_file(QFileInfo(files.constFirst()).absoluteFilePath());
    if (files.size() == 1)
        return;
    QStringList others;
    for (qsizetype i = 1; i < files.size(); ++i)
        others.append(QDir::toNativeSeparators(files[i]));
    MessageBox::warning(window_, QStringLiteral("Увага"),
        QStringLiteral("Kavenor відкриває одну чернетку за раз. Не відкрито:\n")
            + others.join(u'\n'));
}

bool DraftFileCommands::load_draft_file(const QString &path)
{
    if (const Status opened = document_->open(path); !opened) {
        MessageBox::error(window_, QStringLiteral("Помилка"), opened.error());
        return false;
    }
    last_draft_folder_ = QFileInfo(path).absolutePath();
    settings_.note_recent_draft(document_->path());
    // Overlapping groups only warn: the draft is already open and the load still counts as done.
    if (has_overlapping_groups(document_->draft()))
        MessageBox::warning(window_, QStringLiteral("Попередження"), OVERLAPPING_GROUPS_WARNING);
    return true;
}

bool DraftFileCommands::maybe_save_changes()
{
    if (!document_->is_modified())
        return true;
    // "Yes" passes on the result of save_draft(), so closing the file chooser or a failed write
    // stops the caller just as "Cancel" does. "No" drops nothing by itself: if the user then picks
    // no file in open_draft(), the unsaved draft stays open.
    switch (MessageBox::question_yes_no_cancel(
        window_, QStringLiteral("Підтвердження"), SAVE_CHANGES_QUESTION)) {
    case MessageBox::Answer::Yes:
        return save_draft();
    case MessageBox::Answer::No:
        return true;
    case MessageBox::Answer::Cancel:
        break;
    }
    return false;
}

void DraftFileCommands::offer_recovery()
{
    // There are three outcomes: an error while reading, a successful read that found nothing, and
    // work to offer. The result and the optional inside it are therefore tested separately before
    // the double dereference.
    const Result<std::optional<RecoveredWork>> found = read_recovery();
    if (!found) {
        MessageBox::warning(window_, QStringLiteral("Попередження"), found.error());
        return;
    }
    if (!*found)
        return;
    const RecoveredWork &work = **found;
    if (!MessageBox::question(window_, QStringLiteral("Підтвердження"),
            recover_question(work.draft_file, work.written))) {
        // Only a refused question discards the recovery; a read error has returned earlier without
        // doing so.
        document_->discard_recovery();
        return;
    }
    // The restored work is still unsaved: it keeps its recovery file and the
    // title says so; "Зберегти" writes the file it belongs to.
    document_->restore_unsaved(work.draft, work.draft_file);
}

void DraftFileCommands::refresh_recent_menu()
{
    // The settings can change before keep_recent_menu() has supplied a menu.
    if (!recent_menu_)
        return;
    if (!recent_menu_)
        return;
    recent_menu_->clear();
    const QStringList recent = settings_.recent_drafts();
    for (int i = 0; i < recent.size(); ++i) {
        const QString &path = recent[i];
        // Numbers 1..9 and 0 are the mnemonics of the first ten entries.
        QAction *entry
            = recent_menu_->addAction(QStringLiteral("&%1 %2").arg(QString::number((i + 1) % 10),
                QDir::toNativeSeparators(path).replace(QStringLiteral("&"), QStringLiteral("&&"))));
        entry->setData(path);
        // The lambda holds its own copy of the path, because the list it comes from is gone when
        // this function returns.
        connect(entry, &QAction::triggered, this, [this, path] { open_draft_file(path); });
    }
    recent_menu_->setEnabled(!recent.isEmpty());
}

} // namespace kavenor
