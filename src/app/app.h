// The main window object: owns the regimen draft for the whole run and
// offers every command of the menus and buttons as an operation. Dialogs
// and tool windows are classes of their own; the text logic is in the core.
#pragma once

#include "draft/drug_form.h"
#include "draft/regimen_draft.h"

#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <optional>
#include <utility>

class QAction;
class QScrollArea;
class QTreeWidgetItem;

namespace kavenor {

class MainForm;

class App : public QMainWindow
{
    Q_OBJECT
public:
    explicit App(QWidget *parent = nullptr);
    ~App() override;

    MainForm *form() const { return form_; }

    // The whole draft as it stands: the form's texts, the drug table and the
    // combined infusions.
    RegimenDraft current_draft() const;
    // Rows and combined infusions only (texts are in the widgets).
    const RegimenDraft &table() const { return table_; }

    DrugForm drug_form() const;
    void set_drug_form(const DrugForm &form);

    // Choices of the solvent drop-downs, derived from the settings.
    QStringList solvent_name_values;
    QStringList solvent_volume_values;

    // Texts and icons of the About dialog's buttons.
    QString inst_text, fb_text, bmc_text, tg_text, site_text;
    std::optional<QPixmap> inst_btn_icon, fb_btn_icon, bmc_btn_icon, tg_btn_icon, website_icon;

    QAction *action(const QString &object_name) const;

public slots:
    // "Файл"
    void reset_all();
    void open_draft();
    void save_draft();
    void export_py();
    void export_tarvo();
    void pick_tarvo_path();
    void exit_app();

    // Drug form and table.
    std::optional<DrugRow> collect_current_drug();
    void add_drug();
    void clear_drug_form();
    void remove_selected();
    void clear_table();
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
    void edit_simple_list(const QString &key, const QString &title);
    void edit_exam_list();
    void edit_library_dialog();
    void open_custom_index_editor();
    void change_ui_scale();
    void show_about();

    // Applies a changed pick-list of the settings to the form's drop-downs.
    void refresh_pick_lists(const QString &key);
    // The examination drop-down after the templates changed: their titles,
    // the first one chosen (an empty list keeps the chosen text).
    void refresh_exam_choices();

    // Keeps a tool window (not owned by the main window) so that it closes
    // with the application.
    void track_tool_window(QWidget *window);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void make_menu();
    void on_close();
    void build_work_area();
    void connect_form();
    QTreeWidgetItem *item_of(RowId iid) const;
    void append_row_item(const TableRow &row);
    std::vector<TableRow> selected_rows() const;
    void restore_texts(const RegimenDraft &draft);
    // Replaces the draft (table, groups, texts) by the given one.
    void load_draft(const RegimenDraft &draft);
    // Tints the rows of each combined infusion and names the group in their
    // tooltips.
    void refresh_group_marks();

    MainForm *form_ = nullptr;
    QScrollArea *canvas_ = nullptr;
    RegimenDraft table_;
    QList<QPointer<QWidget>> tool_windows_;
    QString last_draft_folder_;
};

// The window title: APP_NAME followed by " (by <credit>)".
QString main_window_title();

// Gives the window the size w×h and places it centred horizontally with a
// third of the free height above it.
void center_on_screen(QWidget *win, int w, int h);

// An image from a file of the working folder (then of the installed data
// folder), or nothing when it is missing or unreadable.
std::optional<QPixmap> try_load_icon(const QString &path);

// Choices of the solvent drop-downs: each starts with the empty text, then
// the configured entries trimmed, without blanks and repeats.
std::pair<QStringList, QStringList> derive_solvent_lists();

// Start-up sequence; returns when the event loop has ended.
int main(int argc, char **argv);

// Loads Qt's own Ukrainian translation so standard buttons read "Так"/"Ні".
void install_translations();

} // namespace kavenor
