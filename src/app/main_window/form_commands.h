// What the form's buttons and keys ask for, carried out on the open draft's
// document: the drug form collected into the table or the library, rows
// added, updated, moved, removed and grouped, the generators and the comment
// tools. It keeps the form's drop-downs following the settings. The rules
// are the core's; this asks the user what it must and routes the rest.
#pragma once

#include "draft/draft_place.h"
#include "draft/drug_form.h"
#include "draft/pick_lists.h"
#include "draft/regimen_draft.h"

#include <QObject>

#include <optional>

class QWidget;

namespace kavenor {

class DraftDocument;
class DraftSession;
class MainForm;
class Settings;
enum class SettingsKey;

class FormCommands : public QObject
{
    Q_OBJECT
public:
    // window: where questions are asked; all outlive the commands.
    // session: the open draft's document and the drug reference the form
    // is filled in from.
    FormCommands(QWidget *window, MainForm *form, DraftSession *session, Settings &settings);

    const SolventChoices &solvent_choices() const { return solvent_choices_; }

public slots:
    // Drug form and table.
    void add_drug();
    void clear_drug_form();
    void remove_selected();
    void clear_table();
    void move_selected(int delta);
    // Puts the row into the drug form; "Оновити рядок" writes it back.
    void load_row_into_form(kavenor::RowId row);
    void update_row();
    void group_selected_combo();
    // "Розгрупувати": removes every group holding a selected row, after asking.
    void ungroup_selected_combo();
    // The drug form as given, then "Додати у список".
    void add_drug_form(const kavenor::DrugForm &form);

    // Drug library in the form.
    void save_current_to_library();
    void add_from_library();
    void refresh_library_combo();

    // Generators and comment tools.
    void generate_protocol_skeleton();
    // The units and largest single dose the drug reference gives for the
    // name in the drug form, where the doctor left them as the form starts.
    void fill_from_reference();
    // "Оновити за таблицею": the protocol merged with the skeleton of the
    // table as it stands; lines both changed are named afterwards.
    void update_protocol_from_table();
    void fill_standard_dosing_from_table();
    void insert_exam_snippet();
    void insert_comment_date_from_combos();
    void refresh_day_picker();

private:
    void settings_changed(SettingsKey key);
    void refresh_exam_choices();
    // The drug form collected, or nothing after the error box.
    std::optional<DrugRow> collect_current_drug();
    // True when the box's text may be replaced: empty, written by the
    // generator last time, or the user agreed.
    bool may_replace(Box box, const QString &question);

    QWidget *window_;
    MainForm *form_;
    DraftSession *session_;
    DraftDocument *document_;
    Settings &settings_;
    SolventChoices solvent_choices_;
    // The row loaded into the drug form, for "Оновити рядок".
    RowId form_row_ = 0;
};

} // namespace kavenor
