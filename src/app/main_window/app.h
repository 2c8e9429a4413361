// The main window: owns the regimen draft for the whole run and routes the
// commands of its menus and of the form's buttons to the core's operations,
// the dialogs and the tool windows. The form shows the draft; every rule
// that is not about widgets lives in the core.
#pragma once

#include "app/main_window/about_dialog.h"
#include "draft/drug_form.h"
#include "draft/pick_lists.h"
#include "draft/regimen_draft.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <array>

class QAction;
class QDockWidget;
class QMenu;
class QScrollArea;
class QTimer;

namespace kavenor {

class CycleCalendarModel;
class DrugTableModel;
class MainForm;
struct Patient;
struct ReviewSheet;
class Settings;
enum class SettingsKey;

// Asked before the groups of the selected rows are undone.
inline const QString UNGROUP_QUESTION
    = QStringLiteral("Розгрупувати вибрані комбіновані введення?");
// Asked before unsaved changes of the draft would be dropped.
inline const QString SAVE_CHANGES_QUESTION = QStringLiteral("Зберегти зміни у чернетці?");
// Offered at start when a recovery file was left behind.
inline const QString RECOVER_QUESTION = QStringLiteral("Відновити незбережену роботу?");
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

    // The whole draft as it stands: the form's texts, the drug table and the
    // combined infusions.
    RegimenDraft current_draft() const;
    // Rows and combined infusions only.
    const RegimenDraft &table() const;

    DrugForm drug_form() const;
    void set_drug_form(const DrugForm &form);

    // Choices of the solvent drop-downs, derived from the settings.
    const SolventChoices &solvent_choices() const { return solvent_choices_; }

    // Texts and icons of the About dialog's buttons, loaded at construction.
    const AboutButtonLook &about_button(AboutButton button) const;
    void set_about_button(AboutButton button, const AboutButtonLook &look);

    QAction *action(const QString &object_name) const;

    // The draft's file ("" for a draft never saved nor opened) and whether
    // it changed since it was saved, opened or started.
    const QString &draft_path() const { return draft_path_; }
    bool is_modified() const { return modified_; }
    // Time from the first unsaved change to the recovery file (60 s).
    void set_autosave_interval(int milliseconds);
    // Offers the work of a run that did not end cleanly, when its recovery
    // file is there; called once the window is on screen.
    void offer_recovery();
    // Opens the draft file (after asking about unsaved changes).
    void open_draft_file(const QString &path);

    // Puts a pane beside the form: a dock on the right, tabbed with the
    // panes added before it, which the user may move, float or close; its
    // entry in "Вигляд" shows it again. The dock's accessible name is the
    // title.
    QDockWidget *add_pane(QWidget *pane, const QString &title, const char *object_name);

signals:
    // The draft changed in any way: a text, the cycle, day 0, a row or a
    // combined infusion. Panes that follow the draft listen to it.
    void draft_changed();

public slots:
    // "Файл"
    void reset_all();
    void open_draft();
    // Asks for a file name; true once the draft is written.
    bool save_draft();
    void export_py();
    void export_tarvo();
    // "Аркуш перевірки…": the review sheet saved as PDF; "Друк…": printed.
    void save_review_sheet();
    void print_review_sheet();
    void pick_tarvo_path();
    void exit_app();

    // Drug form and table.
    void add_drug();
    void clear_drug_form();
    void remove_selected();
    void clear_table();
    // Drug table history and order.
    void undo_table();
    void redo_table();
    void move_selected(int delta);
    // Puts the row into the drug form; "Оновити рядок" writes it back.
    void load_row_into_form(kavenor::RowId row);
    void update_row();
    void group_selected_combo();
    // "Розгрупувати": removes every group holding a selected row, after asking.
    void ungroup_selected_combo();

    // Drug library in the form.
    void save_current_to_library();
    void add_from_library();
    void refresh_library_combo();

    // Generators and comment tools.
    void generate_protocol_skeleton();
    void fill_standard_dosing_from_table();
    void insert_exam_snippet();
    void insert_comment_date_from_combos();
    void refresh_day_picker();

    // Editors and dialogs.
    void edit_simple_list(kavenor::SettingsKey key, const QString &title);
    void edit_exam_list();
    void edit_library_dialog();
    void open_custom_index_editor();
    void change_ui_scale();
    void show_about();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void make_menu();
    void connect_form();
    void on_close();
    // The form follows a member of the settings that was saved.
    void settings_changed(SettingsKey key);
    void refresh_exam_choices();
    // The drug form collected, or nothing after the error box.
    std::optional<DrugRow> collect_current_drug();
    // Replaces the draft (table, groups, texts) by the given one.
    void load_draft(const RegimenDraft &draft);
    // Reads the draft file and shows it; false (after telling why) when it
    // cannot be read.
    bool load_draft_file(const QString &path);
    // Unsaved changes: asks whether to save them first; false when the user
    // cancels (or the save did not happen), so the caller stops.
    bool maybe_save_changes();
    // The draft as it stands is the saved one, under this file ("" none).
    void mark_saved(const QString &path);
    void draft_edited();
    void update_title();
    void write_recovery_now();
    void refresh_recent_menu();
    // True when the box's text may be replaced: empty, written by the
    // generator last time, or the user agreed.
    bool may_replace(
        const QString &current, const QString &generated_last, const QString &question);
    // Keeps a tool window (not owned by the main window) so that it closes
    // with the application, and shows it.
    void open_tool_window(QWidget *window);
    // The sample patient the review sheet and the calendar are made for.
    Patient review_patient() const;
    // The review sheet of the draft as it stands: the module is run for the
    // sample and reference patients first (bounded in time).
    ReviewSheet compose_review_sheet() const;
    // The pane "Календар циклу".
    void make_calendar_pane();
    void refresh_calendar();
    // Puts the cursor on the day's block ("День n.") in the protocol box.
    void go_to_day_block(int day);

    Settings &settings_;
    DrugTableModel *table_ = nullptr;
    MainForm *form_ = nullptr;
    QScrollArea *canvas_ = nullptr;
    QMenu *view_menu_ = nullptr;
    QDockWidget *first_pane_ = nullptr;
    QDockWidget *last_pane_ = nullptr;
    CycleCalendarModel *calendar_ = nullptr;
    QTimer *calendar_refresh_ = nullptr;
    SolventChoices solvent_choices_;
    std::array<AboutButtonLook, ABOUT_BUTTON_COUNT> about_buttons_;
    QList<QPointer<QWidget>> tool_windows_;
    QString last_draft_folder_;

    QString draft_path_;
    RegimenDraft saved_draft_;
    bool modified_ = false;
    QTimer *autosave_timer_ = nullptr;
    QMenu *recent_menu_ = nullptr;
    // What the generators last wrote into their boxes.
    QString last_skeleton_;
    QString last_dosing_;
    // The row loaded into the drug form, for "Оновити рядок".
    RowId form_row_ = 0;
};

// The window title: APP_NAME followed by " (by <credit>)".
QString main_window_title();

// Start-up sequence; returns when the event loop has ended.
int main(int argc, char **argv);

// Loads Qt's own Ukrainian translation so standard buttons read "Так"/"Ні".
void install_translations();

} // namespace kavenor
