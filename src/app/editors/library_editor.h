// The tool window that edits the whole drug library as a table: rows are
// read into a form, added, replaced and deleted, a row can go straight into
// the main window's drug form and table, and "Зберегти" stores the table as
// the new library.
//
// The table is a working copy taken when the window opens. Because the
// library can also change while the window is open (the drug form's "Зберегти
// в бібліотеку", another editor window), the window keeps the library as it
// was at opening and asks before its save would overwrite anything stored
// since.
#pragma once

#include "draft/drug_form.h"
#include "draft/drug_library.h"
#include "text/json.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace kavenor {

class PickCombo;
class Settings;

// Asked before "Зберегти" replaces a library changed since the window opened.
inline const QString LIBRARY_CHANGED_QUESTION = QStringLiteral(
    "Бібліотеку препаратів змінено після відкриття цього вікна (збереження з форми або з "
    "іншого вікна).\nЗамінити її вмістом цього вікна?");

class LibraryEditor : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryEditor(Settings &settings);

    // The table's rows in table order.
    std::vector<DrugRow> rows() const;

signals:
    // "Додати у форму": the drug form to put into the main window's form and
    // add to the drug table there.
    void add_to_table_requested(const kavenor::DrugForm &form);

public slots:
    void pull_from_selection();
    void add_row();
    void replace_row();
    void delete_row();
    void load_to_form();
    void save_and_close();

private:
    void build_table();
    QWidget *build_form();
    QWidget *build_buttons();
    QTreeWidgetItem *first_selected() const;
    // The form's fields as typed.
    DrugForm form_values() const;
    void show_in_form(const DrugRow &drug);
    bool refuse_without_name();

    Settings &settings_;
    DrugLibrary library_at_opening_;

    QTreeWidget *table_ = nullptr;
    QLineEdit *name_entry_ = nullptr;
    PickCombo *units_combo_ = nullptr;
    QLineEdit *default_entry_ = nullptr;
    QLineEdit *alias_entry_ = nullptr;
    PickCombo *route_combo_ = nullptr;
    QLineEdit *days_entry_ = nullptr;
    PickCombo *freq_combo_ = nullptr;
    PickCombo *solvent_name_combo_ = nullptr;
    PickCombo *solvent_volume_combo_ = nullptr;
    QLineEdit *comment_entry_ = nullptr;
    QCheckBox *support_check_ = nullptr;
    QCheckBox *fixed_check_ = nullptr;
    PickCombo *round_combo_ = nullptr;
    QLineEdit *init_conc_entry_ = nullptr;
    QLineEdit *final_conc_entry_ = nullptr;
    QLineEdit *max_dose_entry_ = nullptr;
    QLineEdit *infusion_hours_entry_ = nullptr;
};

} // namespace kavenor
