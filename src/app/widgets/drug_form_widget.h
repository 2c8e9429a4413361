// The drug form: the fields of one drug (names, units, dose, largest single
// dose, route, days, frequency, infusion hours, solvent, concentrations,
// comment, flags, rounding), read and set as a DrugForm. The main window's
// drug panel and the library editor both show it; each look names the fields
// in its own words and lays them out for its room: the main window's as a
// grid of three label-and-field pairs a row with a rounding switch, the
// library editor's as rows of pairs in which a rounding step chosen is
// rounding wanted.
#pragma once

#include "draft/drug_form.h"
#include "draft/pick_lists.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace kavenor {

class PickCombo;

class DrugFormWidget : public QWidget
{
    Q_OBJECT
public:
    enum class Look { MainWindow, LibraryEditor };

    explicit DrugFormWidget(Look look, QWidget *parent = nullptr);

    DrugForm value() const;
    void set_value(const DrugForm &form);
    QString drug_name() const;

    // Choices of the drop-downs; the value shown stays as it is.
    void set_units_choices(const QStringList &choices);
    void set_route_choices(const QStringList &choices);
    void set_freq_choices(const QStringList &choices);
    void set_solvent_choices(const SolventChoices &choices);

    // The main window's look only: a row above the fields (a label and a
    // field across two pairs) and a row below them (one widget under the
    // first label, one across the rest).
    void set_row_above(QLabel *label, QWidget *field);
    void set_row_below(QWidget *first, QWidget *rest);

signals:
    // The doctor finished typing the drug's name.
    void name_entered();

private:
    // The text fields and drop-downs, in the order of DrugForm.
    enum Field {
        Alias,
        Name,
        Units,
        Default,
        MaxDose,
        Route,
        Days,
        Freq,
        InfusionHours,
        SolventName,
        SolventVolume,
        InitConc,
        FinalConc,
        Comment,
        FieldCount
    };
    void make_fields();
    void lay_out_main_window();
    void lay_out_library_editor();
    QLineEdit *entry(Field field) const;
    PickCombo *pick(Field field) const;
    QLabel *label(Field field);

    Look look_;
    std::array<QWidget *, FieldCount> fields_ {};
    QCheckBox *support_check_ = nullptr;
    QCheckBox *fixed_check_ = nullptr;
    // The main window's look only.
    QCheckBox *round_check_ = nullptr;
    PickCombo *round_combo_ = nullptr;
    QGridLayout *grid_ = nullptr;
    int below_row_ = 0;
};

} // namespace kavenor
