// The tool window "Довідник препаратів": the drugs of the reference Kavenor
// ships with the clinic's own entries over them. The doctor picks a drug,
// changes its names, usual doses, largest single dose, lifetime limit or
// clearance threshold, or adds a drug the reference lacks; "Зберегти"
// stores the clinic's entries in the settings, where the check of the open
// draft takes them up at once. The shipped file itself is never written.
//
// A form left for another drug is taken into the window's working copy
// first, and refused with its reason when it cannot be read, so nothing
// typed is lost on the way.
#pragma once

#include "check/reference_editing.h"
#include "text/json.h"

#include <QWidget>

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kavenor {

class Settings;

inline const QString REFERENCE_EDITOR_TITLE = QStringLiteral("Довідник препаратів");

class ReferenceEditor : public QWidget
{
    Q_OBJECT
public:
    explicit ReferenceEditor(Settings &settings);

    // The clinic's entries as the window holds them (what "Зберегти" stores).
    const Json &clinic_entries() const { return clinic_; }

public slots:
    // Takes the form into the working copy; false, having said why, when
    // the form cannot be read (the form stays as typed).
    bool apply();
    // An empty form for a drug the reference lacks.
    void add_drug();
    // The drug in the form as Kavenor ships it: the clinic's entry goes.
    void restore_shipped();
    // The clinic's own drug in the form goes.
    void remove_drug();
    // Stores the clinic's entries in the settings; false, having said why,
    // when the form or the whole reference cannot be read.
    bool save();
    void save_and_close();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *build_form();
    void fill_list(const QString &select);
    void filter_list(const QString &typed);
    void current_changed(QTreeWidgetItem *item, QTreeWidgetItem *previous);
    void show_drug(const QString &name);
    ReferenceEntryFields form_fields() const;
    Json merged() const;
    qsizetype clinic_index(const QString &name) const;

    Settings &settings_;
    Json shipped_ = Json::array();
    Json clinic_ = Json::array();
    QString current_; // the drug in the form; "" for a new one
    bool form_edited_ = false;
    bool unsaved_ = false;
    bool showing_ = false; // the form is being filled, not typed into

    QLineEdit *filter_ = nullptr;
    QTreeWidget *list_ = nullptr;
    QLineEdit *name_entry_ = nullptr;
    QLineEdit *aliases_entry_ = nullptr;
    QLineEdit *unit_entry_ = nullptr;
    QLineEdit *route_entry_ = nullptr;
    std::array<QLineEdit *, REFERENCE_NUMBER_COUNT> number_entries_ {};
    QComboBox *lifetime_basis_combo_ = nullptr;
    QLineEdit *note_entry_ = nullptr;
    QLineEdit *source_entry_ = nullptr;
    QPushButton *restore_button_ = nullptr;
    QPushButton *remove_button_ = nullptr;
};

} // namespace kavenor
