// The main window's commands that keep work: a new protocol, the draft saved
// to and opened from a draft file, the question before unsaved changes are
// dropped, the recovery file of unsaved work, and the recent drafts. The
// document does the work; these ask and tell.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class QMainWindow;
class QMenu;

namespace kavenor {

class DraftDocument;
class Settings;

// Asked before unsaved changes of the draft would be dropped.
inline const QString SAVE_CHANGES_QUESTION = QStringLiteral("Зберегти зміни у чернетці?");
// The question before work of a recovery file comes back: which draft
// ("Новий протокол" for one never saved) and when it was written.
QString recover_question(const QString &draft_file, const QDateTime &written);

class DraftFileCommands : public QObject
{
    Q_OBJECT
public:
    // The window, the settings and the document outlive the commands.
    DraftFileCommands(QMainWindow *window, Settings &settings, DraftDocument *document);

    // Offers the work of a run that did not end cleanly, when its recovery
    // file is there; called once the window is on screen.
    void offer_recovery();
    // Opens the draft file (after asking about unsaved changes).
    void open_draft_file(const QString &path);
    // The drafts named on the command line: the first is opened, more are
    // refused with a message (one draft is open at a time).
    void open_command_line(const QStringList &files);
    // Unsaved changes: asks whether to save them first; false when the user
    // cancels (or the save did not happen), so the caller stops.
    bool maybe_save_changes();
    // The folder a file chooser starts in: the last draft's, else home.
    QString draft_folder() const;
    // The recent drafts fill this menu from now on.
    void keep_recent_menu(QMenu *menu);

public slots:
    // "Новий протокол", after a question.
    void reset_all();
    void open_draft();
    // Asks for a file name; true once the draft is written.
    bool save_draft();

private:
    // Reads the draft file and shows it; false (after telling why) when it
    // cannot be read.
    bool load_draft_file(const QString &path);
    void refresh_recent_menu();

    QMainWindow *window_;
    Settings &settings_;
    DraftDocument *document_;
    QMenu *recent_menu_ = nullptr;
    QString last_draft_folder_;
};

} // namespace kavenor
