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

class QTreeView;

namespace kavenor {

class DrugFormWidget;
class LibraryTableModel;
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
    QWidget *build_buttons();
    // The first selected row in table order, or -1.
    int first_selected() const;
    bool refuse_without_name();

    Settings &settings_;
    DrugLibrary library_at_opening_;

    LibraryTableModel *model_ = nullptr;
    QTreeView *table_ = nullptr;
    DrugFormWidget *form_ = nullptr;
};

} // namespace kavenor
