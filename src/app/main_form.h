// The regimen form inside the main window's scrollable work area: title and
// cycle rows, the drug form panel, the drug table with its buttons, the five
// text boxes and the comment tools. It only builds and lays out widgets;
// the main window connects them to its operations.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QGroupBox;

namespace kavenor {

class PickCombo;

class MainForm : public QWidget
{
    Q_OBJECT
public:
    explicit MainForm(QWidget *parent = nullptr);

    // Title and cycle rows.
    QLineEdit *title_entry = nullptr;
    QLineEdit *days_num_entry = nullptr;
    QCheckBox *add_day0_check = nullptr;

    // Drug form panel.
    QComboBox *lib_search = nullptr;
    QPushButton *lib_add_button = nullptr;
    QLineEdit *alias_entry = nullptr;
    QLineEdit *name_entry = nullptr;
    PickCombo *units_combo = nullptr;
    QLineEdit *default_entry = nullptr;
    PickCombo *route_combo = nullptr;
    QLineEdit *drug_days_entry = nullptr;
    PickCombo *freq_combo = nullptr;
    PickCombo *solvent_name_combo = nullptr;
    PickCombo *solvent_volume_combo = nullptr;
    QLineEdit *init_conc_entry = nullptr;
    QLineEdit *final_conc_entry = nullptr;
    QLineEdit *comment_entry = nullptr;
    QCheckBox *support_check = nullptr;
    QCheckBox *fixed_check = nullptr;
    QCheckBox *round_check = nullptr;
    PickCombo *round_combo = nullptr;
    QPushButton *save_to_library_button = nullptr;
    QPushButton *clear_form_button = nullptr;
    QPushButton *add_drug_button = nullptr;

    // Drug table section.
    QTreeWidget *tree = nullptr;
    QPushButton *group_button = nullptr;
    QPushButton *ungroup_button = nullptr;
    QPushButton *remove_button = nullptr;
    QPushButton *clear_table_button = nullptr;

    // Text boxes and their buttons.
    QPlainTextEdit *std_text = nullptr;
    QPushButton *autofill_button = nullptr;
    QPlainTextEdit *proto_text = nullptr;
    QPushButton *skeleton_button = nullptr;
    QPlainTextEdit *comments_text = nullptr;
    PickCombo *exam_combo = nullptr;
    QPushButton *insert_exam_button = nullptr;
    PickCombo *fmt_combo = nullptr;
    PickCombo *day_combo = nullptr;
    QPushButton *insert_token_button = nullptr;
    QPlainTextEdit *info_text = nullptr;
    QPlainTextEdit *info_items = nullptr;
    QPushButton *export_button = nullptr;

    // Colours of the add button, at rest and under the pointer.
    static constexpr const char *ADD_BUTTON_COLOUR = "#1EAE98";
    static constexpr const char *ADD_BUTTON_HOVER_COLOUR = "#159F8A";
    void on_enter();
    void on_leave();

signals:
    // The cycle length entry lost the keyboard focus.
    void days_num_focus_out();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *build_title_row();
    QWidget *build_cycle_row();
    QWidget *build_drug_panel();
    QWidget *build_table_section();
    QGroupBox *build_text_frame(
        const QString &title, QPlainTextEdit **box, const char *name, int lines);
    QWidget *build_comment_tools();
    QGroupBox *build_info_frame();
    void set_add_button_colour(const char *colour);
};

// Width of n average characters in the widget's font, with its frame.
int chars_width(const QWidget *widget, int chars);

// The text box height for the given number of lines.
int lines_height(const QPlainTextEdit *box, int lines);

} // namespace kavenor
