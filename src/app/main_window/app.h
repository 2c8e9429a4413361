// The main window: its menus and docks, and the routing of what the user
// asks for to the open draft's session, the form's commands, the dialogs and
// the tool windows. The draft is the session's document; every rule that is
// not about widgets lives in the core.
#pragma once

#include "app/main_window/about_dialog.h"
#include "draft/regimen_draft.h"

#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <array>

class QAction;
class QDockWidget;
class QMenu;

namespace kavenor {

class DraftDocument;
class DraftSession;
class FormCommands;
class MainForm;
class ExportCommands;
class PaneDocks;
class ReviewSheetCommands;
class Settings;
enum class SettingsKey;

// Asked before the groups of the selected rows are undone.
inline const QString UNGROUP_QUESTION
    = QStringLiteral("Розгрупувати вибрані комбіновані введення?");
// Asked before unsaved changes of the draft would be dropped.
inline const QString SAVE_CHANGES_QUESTION = QStringLiteral("Зберегти зміни у чернетці?");
// Offered at start when a recovery file was left behind.
// The question before work of a recovery file comes back: which draft
// ("Новий протокол" for one never saved) and when it was written.
QString recover_question(const QString &draft_file, const QDateTime &written);
// Asked before a generator replaces text that it did not write.
inline const QString REPLACE_PROTOCOL_QUESTION
    = QStringLiteral("У полі протоколу є текст, написаний не генератором.\nЗамінити його?");
inline const QString REPLACE_DOSING_QUESTION = QStringLiteral(
    "У полі стандартного дозування є текст, написаний не генератором.\nЗамінити його?");
// Shown once a combined infusion is made.
inline const QString COMBO_SAVED_TEXT
    = QStringLiteral("Комбіноване введення збережено.\nУ блоці 'Введення препаратів' ці препарати "
                     "будуть виведені одним рядком.");

class App : public QMainWindow
{
    Q_OBJECT
public:
    // settings: loaded, and outliving the window.
    explicit App(Settings &settings, QWidget *parent = nullptr);
    ~App() override;

    DraftSession *session() const { return session_; }
    DraftDocument *document() const;
    const RegimenDraft &draft() const;

    // Texts and icons of the About dialog's buttons, loaded at construction.
    const AboutButtonLook &about_button(AboutButton button) const;
    void set_about_button(AboutButton button, const AboutButtonLook &look);

    QAction *action(const QString &object_name) const;

    // Offers the work of a run that did not end cleanly, when its recovery
    // file is there; called once the window is on screen.
    void offer_recovery();
    // Opens the draft file (after asking about unsaved changes).
    void open_draft_file(const QString &path);
    // The drafts named on the command line: the first is opened, more are
    // refused with a message (one draft is open at a time).
    void open_command_line(const QStringList &files);

    // Puts a pane beside the form: a dock on the right, tabbed with the
    // panes added before it, which the user may move, float or close; its
    // entry in "Вигляд" shows it again. The dock's accessible name is the
    // title.
    QDockWidget *add_pane(QWidget *pane, const QString &title, const char *object_name);

public slots:
    // "Файл"
    void reset_all();
    void open_draft();
    // Asks for a file name; true once the draft is written.
    bool save_draft();
    void exit_app();

    // Editors and dialogs.
    void edit_simple_list(kavenor::SettingsKey key, const QString &title);
    void edit_exam_list();
    void edit_library_dialog();
    void edit_drug_reference();
    void change_ui_scale();
    void show_about();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void make_menu();
    // Reads the draft file and shows it; false (after telling why) when it
    // cannot be read.
    bool load_draft_file(const QString &path);
    // Unsaved changes: asks whether to save them first; false when the user
    // cancels (or the save did not happen), so the caller stops.
    bool maybe_save_changes();
    void update_title();
    void refresh_recent_menu();
    // The folder a file chooser starts in: the last draft's, else home.
    QString draft_folder() const;
    // Keeps a tool window (not owned by the main window) so that it closes
    // with the application, and shows it.
    void open_tool_window(QWidget *window);

    Settings &settings_;
    DraftSession *session_ = nullptr;
    MainForm *form_ = nullptr;
    FormCommands *commands_ = nullptr;
    ReviewSheetCommands *review_ = nullptr;
    ExportCommands *exports_ = nullptr;
    PaneDocks *panes_ = nullptr;
    QMenu *recent_menu_ = nullptr;
    std::array<AboutButtonLook, ABOUT_BUTTON_COUNT> about_buttons_;
    QList<QPointer<QWidget>> tool_windows_;
    QString last_draft_folder_;
};

// The window title: APP_NAME followed by " (by <credit>)".
QString main_window_title();

} // namespace kavenor
