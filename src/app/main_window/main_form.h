// The regimen form inside the main window's scrollable work area: title and
// cycle rows, the drug form panel, the drug table with its buttons, the five
// text boxes and the comment tools. It shows the open draft's document and
// types into it: the entries, boxes and table follow the document whatever
// changed it (typing, undo, a generator, another draft). Its other widgets
// are its own: the main window reads and sets the drug form through typed
// values, offers the choices of the drop-downs, and listens to the signals
// that say what the user asked for.
#pragma once

#include "check/finding.h"
#include "draft/drug_form.h"
#include "draft/pick_lists.h"
#include "draft/regimen_draft.h"

#include <QHash>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;
class QGroupBox;
class QTextDocument;

namespace kavenor {

class DocumentModeBox;
class DraftDocument;
class DrugFormWidget;
class PickCombo;

class MainForm : public QWidget
{
    Q_OBJECT
public:
    // Shows the document, which outlives the form.
    explicit MainForm(DraftDocument *document, QWidget *parent = nullptr);

    DrugForm drug_form() const;
    void set_drug_form(const DrugForm &form);

    // Choices of the drop-downs; the value shown stays as it is.
    void set_units_choices(const QStringList &choices);
    void set_route_choices(const QStringList &choices);
    void set_freq_choices(const QStringList &choices);
    void set_solvent_choices(const SolventChoices &choices);

    // The library search drop-down: its entries become the labels; its text
    // stays when it equals one of them exactly, else is emptied (and stays
    // when there are no labels at all).
    void set_library_labels(const QStringList &labels);
    QString library_search() const;

    // The examination titles; the first becomes the choice (an empty list
    // keeps the chosen text).
    void set_exam_titles(const QStringList &titles);
    QString exam_choice() const;

    // The day picker's entries and the day chosen among them.
    void set_day_choices(const QStringList &entries, const QString &chosen);
    QString day_choice() const;
    QString token_format() const;

    // Identities of the selected table rows, in table order.
    std::vector<RowId> selected_rows() const;

    // Inserts at the comments box's cursor (as chips in its document).
    void insert_into_comments(const QString &text);
    // The protocol or comments box shown as a document (or as code).
    DocumentModeBox *mode_box(Box box) const;
    // What the placeholders print for the sample patient, for the chips.
    void set_placeholder_values(const QHash<QString, QString> &values);

    // The text of a multi-line box, for highlighters; null for the title and
    // the cycle length, which are one-line entries.
    QTextDocument *box_document(Box box) const;
    // Focuses the box and puts the cursor on the line and column (both from
    // 1, clamped to the text); the one-line entries take the column only.
    void go_to_place(Box box, int line, int column);
    // Selects the table row with this identity alone, scrolls to it and
    // focuses the table.
    void select_row(RowId row);

    // Colours of the add button, at rest and under the pointer.
    static constexpr const char *ADD_BUTTON_COLOUR = "#1EAE98";
    static constexpr const char *ADD_BUTTON_HOVER_COLOUR = "#159F8A";

signals:
    void add_from_library_requested();
    void save_to_library_requested();
    void clear_drug_form_requested();
    void add_drug_requested();
    void group_requested();
    void ungroup_requested();
    void remove_selected_requested();
    void clear_table_requested();
    void standard_dosing_requested();
    void skeleton_requested();
    // The doctor finished typing the drug's name.
    void drug_name_entered();
    void protocol_update_requested();
    void insert_exam_requested();
    void insert_token_requested();
    void export_requested();
    // Drug table: order, and a row loaded into the drug form and written
    // back.
    // -1 up, +1 down.
    void move_rows_requested(int delta);
    void load_row_requested(kavenor::RowId row);
    void update_row_requested();
    // The cycle length entry lost the keyboard focus, or "Додати День 0" was
    // toggled: the day picker should follow.
    void cycle_changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *build_title_row();
    QWidget *build_cycle_row();
    QWidget *build_drug_panel();
    QWidget *build_table_section();
    // Typing goes to the document; what the document changes, the form shows.
    void bind_document();
    void typed(Box box, const QString &text);
    void show_part(Box part);
    QPlainTextEdit *text_edit(Box box) const;
    // A frame with the box; the protocol and the comments (document) also
    // shown as a document.
    QGroupBox *build_text_frame(const QString &title, QPlainTextEdit **box, const char *name,
        int lines, std::optional<Box> document = {});
    QWidget *build_comment_tools();
    QGroupBox *build_info_frame();
    void set_add_button_colour(const char *colour);
    // Scrolls the window's work area so that the point of the widget shows.
    void bring_into_view(QWidget *widget, QPoint point);
    // The pointer entered or left the add button.
    void on_enter();
    void on_leave();
    QPushButton *intent_button(
        const QString &text, const char *name, QWidget *parent, void (MainForm::*intent)());

    DraftDocument *document_ = nullptr;
    // The part whose typing the document is taking, and whether the form is
    // showing the document (its widgets' signals then are not typing).
    std::optional<Box> typing_;
    bool showing_ = false;

    // Title and cycle rows.
    QLineEdit *title_entry_ = nullptr;
    QLineEdit *days_num_entry_ = nullptr;
    QLineEdit *cycles_entry_ = nullptr;
    QCheckBox *add_day0_check_ = nullptr;

    // Drug form panel.
    QComboBox *lib_search_ = nullptr;
    DrugFormWidget *drug_form_ = nullptr;
    QPushButton *add_drug_button_ = nullptr;

    // Drug table.
    QTreeView *tree_ = nullptr;

    // Text boxes and comment tools.
    QPlainTextEdit *std_text_ = nullptr;
    QPlainTextEdit *proto_text_ = nullptr;
    QPlainTextEdit *comments_text_ = nullptr;
    DocumentModeBox *proto_mode_ = nullptr;
    DocumentModeBox *comments_mode_ = nullptr;
    PickCombo *exam_combo_ = nullptr;
    PickCombo *fmt_combo_ = nullptr;
    PickCombo *day_combo_ = nullptr;
    QPlainTextEdit *info_text_ = nullptr;
    QPlainTextEdit *info_items_ = nullptr;
};

} // namespace kavenor
