// The main window: its menus and docks, and the routing of what the user
// asks for to the open draft's session, the form's commands, the dialogs and
// the tool windows. The draft is the session's document; every rule that is
// not about widgets lives in the core.
#pragma once

#include "app/main_window/about_dialog.h"
#include "draft/regimen_draft.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <array>

class QAction;
class QDockWidget;
class QMenu;

namespace kavenor {

class DraftDocument;
class DraftFileCommands;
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

    // New, open, save, the recovery file and the recent drafts.
    DraftFileCommands *drafts() const { return drafts_; }

    // Puts a pane beside the form: a dock on the right, tabbed with the
    // panes added before it, which the user may move, float or close; its
    // entry in "Вигляд" shows it again. The dock's accessible name is the
    // title.
    QDockWidget *add_pane(QWidget *pane, const QString &title, const char *object_name);

public slots:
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
    void update_title();
    // Keeps a tool window (not owned by the main window) so that it closes
    // with the application, and shows it.
    void open_tool_window(QWidget *window);

    Settings &settings_;
    DraftSession *session_ = nullptr;
    MainForm *form_ = nullptr;
    FormCommands *commands_ = nullptr;
    DraftFileCommands *drafts_ = nullptr;
    ReviewSheetCommands *review_ = nullptr;
    ExportCommands *exports_ = nullptr;
    PaneDocks *panes_ = nullptr;
    std::array<AboutButtonLook, ABOUT_BUTTON_COUNT> about_buttons_;
    QList<QPointer<QWidget>> tool_windows_;
};

// The window title: APP_NAME followed by " (by <credit>)".
QString main_window_title();

} // namespace kavenor
