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

#include "app/library_rows.h"
#include "settings/json.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace kavenor {

class App;
class PickCombo;

// Asked before "Зберегти" replaces a library changed since the window opened.
inline const QString LIBRARY_CHANGED_QUESTION = QStringLiteral(
    "Бібліотеку препаратів змінено після відкриття цього вікна (збереження з форми або з "
    "іншого вікна).\nЗамінити її вмістом цього вікна?");

class LibraryEditor : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryEditor(App *app);

    // The table's rows in table order.
    std::vector<LibraryRow> rows() const;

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
    LibraryRow row_from_form() const;
    QString build_flag() const;
    bool refuse_without_name();

    QPointer<App> app_;
    Json library_at_opening_;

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
};

} // namespace kavenor
