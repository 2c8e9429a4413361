/*
 * Lets the user edit the sample patient and turns the fields into a Patient. set_patient() fills
 * the fixed fields; the dose fields depend on the drugs and are rebuilt by build_dose_rows() when
 * the patient or the drug list is replaced. typed_ carries dose texts by key across rebuilds, so a
 * drug that leaves the list and comes back has its value again. User changes emit edited, and
 * patient() reads, checks and reports on the whole form.
 */
#include "app/panes/sample_patient_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace kavenor {

namespace {

// Used both to parse and to write the patient's birth date text, so the two directions agree; the
// date fields display another format.
const QString BIRTH_DATE_FORMAT = QStringLiteral("dd-MM-yyyy");

QDoubleSpinBox *measure(QWidget *parent, const char *name, double top, const QString &suffix)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // The box rounds to one decimal and clamps to the range below, so 72.46 is stored as 72.5.
    box->setDecimals(1);
    box->setRange(MIN_PATIENT_MEASURE, top);
    box->setSuffix(suffix);
    box->setMinimumWidth(60);
    return box;
}

QDateEdit *date_edit(QWidget *parent, const char *name)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    edit->setDateRange(QDate(FIRST_PATIENT_YEAR, 1, 1), QDate(LAST_PATIENT_YEAR, 12, 31));
    return edit;
}

// The number as the user would type it: "85", "85.5".
QString dose_text(double value)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3", and 85.0 gives "85".
    return QString::number(value, 'g', 15);
}

} // namespace

SamplePatientForm::SamplePatientForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("samplePatientForm"));
    layout_ = new QFormLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setRowWrapPolicy(QFormLayout::WrapLongRows);
    layout_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("patientName"));
    weight_ = measure(this, "patientWeight", MAX_PATIENT_WEIGHT, QStringLiteral(" кг"));
    height_ = measure(this, "patientHeight", MAX_PATIENT_HEIGHT, QStringLiteral(" см"));
    birth_date_ = date_edit(this, "patientBirthDate");
    creatinine_
        = measure(this, "patientCreatinine", MAX_PATIENT_CREATININE, QStringLiteral(" мкмоль/л"));
    gender_ = new QComboBox(this);
    gender_->setObjectName(QStringLiteral("patientGender"));
    // The order matters: set_patient() picks index 1 for male and 0 otherwise.
    gender_->addItems({GENDER_FEMALE, GENDER_MALE});
    start_ = date_edit(this, "patientStart");
    bsa_capping_ = new QCheckBox(QStringLiteral("Обмеження ППТ"), this);
    bsa_capping_->setObjectName(QStringLiteral("patientBsaCapping"));
    bsa_capping_->setToolTip(QStringLiteral("Площа поверхні тіла не більше 2.0 м²"));

    const auto add_row = [this](const QString &label, QWidget *field) {
        layout_->addRow(label, field);
        field->setAccessibleName(label);
    };
    add_row(QStringLiteral("ПІБ:"), name_);
    add_row(QStringLiteral("Вага:"), weight_);
    add_row(QStringLiteral("Зріст:"), height_);
    add_row(QStringLiteral("Дата народження:"), birth_date_);
    add_row(QStringLiteral("Креатинін:"), creatinine_);
    add_row(QStringLiteral("Стать:"), gender_);
    add_row(QStringLiteral("Дата початку:"), start_);
    layout_->addRow(bsa_capping_);

    doses_title_
        = new QLabel(QStringLiteral("Введені значення (порожньо — за замовчуванням):"), this);
    doses_title_->setWordWrap(true);
    layout_->addRow(doses_title_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("patientError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #B71C1C"));
    error_->hide();
    layout_->addRow(error_);

    // textEdited reports typing and stays silent on setText(), unlike the value, date, index and
    // toggle signals below.
    connect(name_, &QLineEdit::textEdited, this, &SamplePatientForm::edited);
    for (QDoubleSpinBox *box : {weight_, height_, creatinine_})
        connect(box, &QDoubleSpinBox::valueChanged, this, &SamplePatientForm::edited);
    for (QDateEdit *edit : {birth_date_, start_})
        connect(edit, &QDateEdit::dateChanged, this, &SamplePatientForm::edited);
    connect(gender_, &QComboBox::currentIndexChanged, this, &SamplePatientForm::edited);
    connect(bsa_capping_, &QCheckBox::toggled, this, &SamplePatientForm::edited);

    // Needs all the widgets above to exist; its signal blockers keep construction from emitting
    // edited.
    set_patient(sample_patient());
}

void SamplePatientForm::set_patient(const Patient &patient)
{
    // Without these, one call could emit edited several times from a half-filled form, mixing the
    // new patient with the old. They hold until the function returns.
    const QSignalBlocker blocks[] = {QSignalBlocker(name_), QSignalBlocker(weight_),
        QSignalBlocker(height_), QSignalBlocker(birth_date_), QSignalBlocker(creatinine_),
        QSignalBlocker(gender_), QSignalBlocker(start_), QSignalBlocker(bsa_capping_)};
    name_->setText(patient.name);
    weight_->setValue(patient.weight);
    height_->setValue(patient.height);
    birth_date_->setDate(QDate::fromString(patient.birth_date, BIRTH_DATE_FORMAT));
    creatinine_->setValue(patient.creatinine);
    gender_->setCurrentIndex(patient.gender == GENDER_MALE ? 1 : 0);
    start_->setDate(patient.start);
    bsa_capping_->setChecked(patient.bsa_capping);
    // The patient's doses replace what was typed, also for drugs not shown now; build_dose_rows()
    // fills the fields from this list.
    typed_.clear();
    for (const auto &[key, dose] : patient.doses)
        typed_.append({key, dose_text(dose)});
    build_dose_rows();
}

void SamplePatientForm::set_drugs(const QList<DrugInput> &drugs)
{
    // An unchanged list leaves the fields alone; rebuilding would delete the one being typed in,
    // with its focus and cursor.
    if (drugs == drugs_)
        return;
    // What was typed for the drugs shown so far is kept by key.
    for (qsizetype i = 0; i < dose_edits_.size() && i < drugs_.size(); ++i) {
        // drugs_ and dose_edits_ run parallel, so this must happen before drugs_ is replaced.
        // Going from A, B to B, C stores both texts: B is filled again and A waits in typed_.
        const QString &key = drugs_[i].key;
        auto it = std::find_if(
            typed_.begin(), typed_.end(), [&key](const auto &typed) { return typed.first == key; });
        if (it != typed_.end())
            it->second = dose_edits_[i]->text();
        else
            typed_.append({key, dose_edits_[i]->text()});
    }
    drugs_ = drugs;
    build_dose_rows();
}

void SamplePatientForm::build_dose_rows()
{
    // removeRow() deletes the field along with its label, so the pointers in both lists are dead
    // after this and are cleared.
    for (QWidget *label : std::as_const(dose_labels_))
        layout_->removeRow(label);
    dose_labels_.clear();
    dose_edits_.clear();
    // The constructor makes ten rows with the error line last, so without dose rows this is 9: the
    // first drug goes in at 9, the second at 10, and the error line moves down.
    const int first_row = layout_->rowCount() - 1; // before the error line
    for (qsizetype i = 0; i < drugs_.size(); ++i) {
        const DrugInput &drug = drugs_[i];
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("patientDose_") + drug.key);
        edit->setPlaceholderText(drug.default_text.trimmed().isEmpty()
                ? QStringLiteral("1")
                : drug.default_text.trimmed());
        for (const auto &[key, text] : std::as_const(typed_)) {
            if (key == drug.key)
                edit->setText(text);
        }
        auto *label = new QLabel(drug.name + QStringLiteral(":"), this);
        label->setBuddy(edit);
        label->setWordWrap(true);
        edit->setAccessibleName(label->text());
        edit->setToolTip(
            QStringLiteral("Ключ %1; порожньо — значення за замовчуванням").arg(drug.key));
        connect(edit, &QLineEdit::textEdited, this, &SamplePatientForm::edited);
        layout_->insertRow(first_row + int(i), label, edit);
        dose_labels_.append(label);
        dose_edits_.append(edit);
    }
    doses_title_->setVisible(!drugs_.isEmpty());
}

// Also updates the error label, so a call changes what the user sees. One problem anywhere gives
// nothing back, and the problems found are listed together.
std::optional<Patient> SamplePatientForm::patient()
{
    QList<std::pair<QString, double>> doses;
    QStringList problems;
    // Values typed earlier for drugs no longer shown are kept.
    for (const auto &[key, text] : std::as_const(typed_)) {
        const bool shown = std::any_of(drugs_.begin(), drugs_.end(),
            [&key](const DrugInput &drug) { return drug.key == key; });
        if (shown)
            continue;
        // A hidden drug's text that is no dose is dropped without a message, since the user has no
        // field to correct it in.
        if (const Result<std::optional<double>> dose = typed_dose(text); dose && *dose)
            doses.append({key, **dose});
    }
    for (qsizetype i = 0; i < drugs_.size(); ++i) {
        // An error is reported under the drug's name, an empty field leaves the key out so the
        // default applies, and a number is stored. The field is read rather than typed_, which
        // does not follow typing.
        const Result<std::optional<double>> dose = typed_dose(dose_edits_[i]->text());
        if (!dose)
            problems.append(QStringLiteral("%1: %2").arg(drugs_[i].name, dose.error()));
        else if (*dose)
            doses.append({drugs_[i].key, **dose});
    }
    Json doses_json = Json::object();
    for (const auto &[key, dose] : doses)
        doses_json[ustr(key)] = dose;
    const Json entered = {
        {"patient_name", ustr(name_->text())},
        {"patient_weight", weight_->value()},
        {"patient_height", height_->value()},
        {"patient_creat", creatinine_->value()},
        {"patient_dob", ustr(birth_date_->date().toString(BIRTH_DATE_FORMAT))},
        {"patient_gender", ustr(gender_->currentText())},
        {"date", ustr(start_->date().toString(QStringLiteral("yyyy-MM-dd")))},
        {"bsa_capping", bsa_capping_->isChecked()},
        {"doses", doses_json},
    };
    Result<Patient> patient = patient_from_json(entered, sample_patient());
    // Joins the dose problems instead of returning early, so both kinds show at once.
    if (!patient)
        problems.append(patient.error());
    error_->setText(problems.join(u'\n'));
    error_->setVisible(!problems.isEmpty());
    if (!problems.isEmpty())
        return std::nullopt;
    return std::move(patient).value();
}

} // namespace kavenor
