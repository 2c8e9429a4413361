// The sample patient of the preview as a small form: ПІБ, вага, зріст, дата
// народження, креатинін, стать, дата початку, обмеження ППТ, and the value
// entered for each drug (empty: the row's default). What a usable patient
// is stays the core's (src/preview/patient.h); the form shows its verdict.
#pragma once

#include "preview/patient.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace kavenor {

// A drug that takes a value in the module's input fields.
struct DrugInput
{
    QString key; // the drug key, as the patient's doses name it
    QString name; // the row's name as row_labels() gives it, for the label
    QString default_text; // the row's default, as typed

    friend bool operator==(const DrugInput &, const DrugInput &) = default;
};

class SamplePatientForm : public QWidget
{
    Q_OBJECT
public:
    explicit SamplePatientForm(QWidget *parent = nullptr);

    // Shows the patient; its values for drugs not shown are kept.
    void set_patient(const Patient &patient);
    // The drugs that take a value, in table order; the values typed stay
    // for the keys that remain.
    void set_drugs(const QList<DrugInput> &drugs);
    const QList<DrugInput> &drugs() const { return drugs_; }

    // The patient as entered, or nothing when a value is unusable; the
    // form then says why.
    std::optional<Patient> patient();

signals:
    // The user changed a value.
    void edited();

private:
    void build_dose_rows();

    QFormLayout *layout_ = nullptr;
    QLineEdit *name_ = nullptr;
    QDoubleSpinBox *weight_ = nullptr;
    QDoubleSpinBox *height_ = nullptr;
    QDateEdit *birth_date_ = nullptr;
    QDoubleSpinBox *creatinine_ = nullptr;
    QComboBox *gender_ = nullptr;
    QDateEdit *start_ = nullptr;
    QCheckBox *bsa_capping_ = nullptr;
    QLabel *doses_title_ = nullptr;
    QLabel *error_ = nullptr;

    QList<DrugInput> drugs_;
    QList<QLineEdit *> dose_edits_;
    QList<QWidget *> dose_labels_;
    // Values for drugs of other drafts, kept as they were.
    QList<std::pair<QString, double>> other_doses_;
    QList<std::pair<QString, QString>> typed_; // key -> text typed, for every key seen
};

} // namespace kavenor
