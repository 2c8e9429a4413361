/*
 * Runs the module of a draft snapshot for the sample patient and shows its printout, its failure
 * or why it could not run. run() takes a snapshot, refreshes what depends on it (drug fields,
 * patient notes, row identities) and starts the runner; the outcome comes back through a signal to
 * show_result(), which fills the widgets and emits refreshed(). run_snapshot_ holds the snapshot
 * meanwhile, so the result is read against the draft it came from. While the pane is hidden,
 * stale_ records that a run is owed.
 */
#include "app/panes/preview_pane.h"

#include "app/panes/sample_patient_form.h"
#include "check/reference_doses.h"
#include "generate/dose_calc.h"
#include "preview/failure_text.h"
#include "preview/patient.h"
#include "preview/patient_notes.h"
#include "preview/placeholder_chips.h"
#include "preview/preview_texts.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavenor {

namespace {

QString patient_toggle_text(bool open)
{
    return (open ? QStringLiteral("▾ ") : QStringLiteral("▸ "))
        + QStringLiteral("Пацієнт для перегляду");
}

// The drugs that get an input field: the non-support rows, named as every
// list of rows names them.
QList<DrugInput> drug_inputs(const RegimenDraft &draft)
{
    QList<DrugInput> drugs;
    // Labels are built for all rows before support rows are skipped, so index i means the same row
    // in both lists.
    const QStringList labels = row_labels(draft.rows);
    for (std::size_t i = 0; i < draft.rows.size(); ++i) {
        const TableRow &row = draft.rows[i];
        if (is_non_support_row(row))
            drugs.append({row_key(row), labels[qsizetype(i)], row.drug.default_dose});
    }
    return drugs;
}

} // namespace

PreviewPane::PreviewPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("previewPane"));
    connect(&runner_, &PreviewRunner::finished, this, &PreviewPane::show_outcome);

    notice_ = new QLabel(preview_text::approximate(), this);
    notice_->setObjectName(QStringLiteral("previewNotice"));
    notice_->setWordWrap(true);
    notice_->setStyleSheet(QStringLiteral("background: #FFF8E1; padding: 4px;"));
    // The notice wraps to the pane's width: a long note about the patient
    // must not widen the pane at the form's expense.
    QSizePolicy notice_policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A new policy has no height-for-width, and without it the layout would not give the wrapped
    // label the height its lines need.
    notice_policy.setHeightForWidth(true);
    notice_->setSizePolicy(notice_policy);

    patient_toggle_ = new QToolButton(this);
    patient_toggle_->setObjectName(QStringLiteral("patientToggle"));
    patient_toggle_->setCheckable(true);
    patient_toggle_->setText(patient_toggle_text(false));
    patient_toggle_->setAccessibleName(QStringLiteral("Пацієнт для перегляду"));
    patient_toggle_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    patient_toggle_->setAutoRaise(true);

    // Created without a parent: setWidget() below hands it to the scroll area, which then owns it.
    form_ = new SamplePatientForm;
    auto *form_scroll = new QScrollArea(this);
    form_scroll->setObjectName(QStringLiteral("patientFormArea"));
    form_scroll->setWidget(form_);
    form_scroll->setWidgetResizable(true);
    form_scroll->setFrameShape(QFrame::NoFrame);
    form_scroll->setMinimumHeight(120);
    form_scroll->hide();
    connect(patient_toggle_, &QToolButton::toggled, this, [this, form_scroll](bool open) {
        patient_toggle_->setText(patient_toggle_text(open));
        form_scroll->setVisible(open);
    });
    connect(form_, &SamplePatientForm::edited, this, &PreviewPane::patient_edited);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("previewStatus"));
    status_->setWordWrap(true);
    status_->hide();

    failure_ = new QListWidget(this);
    failure_->setObjectName(QStringLiteral("previewFailure"));
    failure_->setAccessibleName(QStringLiteral("Помилка модуля"));
    failure_->setWordWrap(true);
    failure_->setMaximumHeight(110);
    failure_->hide();
    connect(failure_, &QListWidget::itemActivated, this, &PreviewPane::activate_failure);

    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("previewText"));
    view_->setAccessibleName(QStringLiteral("Перегляд протоколу"));
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view_->setMinimumSize(120, 100);
    // Tab moves on: the view only shows text.
    view_->setTabChangesFocus(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(notice_);
    layout->addWidget(patient_toggle_);
    layout->addWidget(form_scroll);
    layout->addWidget(status_);
    layout->addWidget(failure_);
    layout->addWidget(view_, 1);
    setMinimumWidth(160);
}

void PreviewPane::set_snapshot_source(std::function<DraftSnapshotPtr()> source)
{
    source_ = std::move(source);
}

void PreviewPane::set_patient(const Patient &patient)
{
    form_->set_patient(patient);
}

void PreviewPane::show_snapshot(const DraftSnapshotPtr &snapshot)
{
    // Hidden, the pane starts no python; in view again, it catches up.
    stale_ = true;
    if (isVisible())
        run(snapshot);
}

void PreviewPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Queued so that the show event is finished first. refresh() asks the source for the snapshot
    // as it stands then, so several changes made while hidden cost one run.
    if (stale_)
        QMetaObject::invokeMethod(this, &PreviewPane::refresh, Qt::QueuedConnection);
}

void PreviewPane::patient_edited()
{
    // An unusable entry emits nothing; the form itself shows what is wrong with it.
    if (const std::optional<Patient> entered = form_->patient())
        emit patient_entered(*entered);
}

void PreviewPane::refresh()
{
    if (source_)
        run(source_());
}

// The snapshot must not be null, since it is dereferenced at once. run_snapshot_ is set before the
// runner starts because show_result() reads it when the outcome arrives.
void PreviewPane::run(const DraftSnapshotPtr &shared)
{
    const DraftSnapshot &snapshot = *shared;
    run_snapshot_ = shared;
    failure_finding_.reset();
    stale_ = false;
    // This does not emit edited, so a run does not set off another through patient_edited().
    form_->set_drugs(drug_inputs(snapshot.draft));
    patient_notes_ = patient_dose_notes(snapshot.draft, snapshot.patient,
        snapshot.reference ? *snapshot.reference : shipped_drug_reference());
    // Kept as identities, so a failure still names its row after rows were moved in the draft.
    rows_.clear();
    for (const TableRow &row : snapshot.draft.rows)
        rows_.push_back(row.iid);
    const PreviewInput input = preview_input(snapshot);
    // A protocol box that holds code is never run: the pane names the
    // finding instead.
    if (input.refusal) {
        // A run for an earlier snapshot may still be going, and its outcome would replace the
        // refusal.
        runner_.cancel();
        // Shaped as a failed module so that one path shows both; ran is false, so neither a
        // finding nor an isolation note is made.
        RunOutcome refused;
        refused.status = RunStatus::ModuleFailed;
        refused.failure.message = input.refusal->message;
        refused.failure.origin = {Box::Protocol, input.refusal->place.line};
        show_result(refused, false);
        return;
    }
    if (!input.request) {
        runner_.cancel();
        status_->setText(
            QStringLiteral("Попередній перегляд недоступний: модуль не вдалося побудувати"));
        status_->show();
        return;
    }
    runner_.start(*input.request);
}

QString PreviewPane::text() const
{
    return view_->toPlainText();
}

void PreviewPane::show_outcome(const RunOutcome &outcome)
{
    show_result(outcome, true);
}

void PreviewPane::show_result(const RunOutcome &outcome, bool ran)
{
    failure_->clear();
    failure_origin_ = {};
    failure_finding_.reset();
    values_.clear();
    if (ran && run_snapshot_)
        failure_finding_ = module_failed_finding(outcome, run_snapshot_->draft);
    // A module run without bubblewrap's walls is said beside the notice.
    const QString note = ran ? preview_text::isolation_note(outcome) : QString();
    // Built from the fixed text each time, so notes of an earlier run do not pile up.
    QStringList notice {preview_text::approximate()};
    if (!note.isEmpty())
        notice.append(note);
    notice += patient_notes_;
    notice_->setText(notice.join(QLatin1Char('\n')));
    switch (outcome.status) {
    case RunStatus::Done: {
        status_->hide();
        failure_->hide();
        // results[0] is read only when it exists; an empty list or another type is printed as an
        // empty object.
        const Json result = outcome.results.is_array() && !outcome.results.empty()
            ? outcome.results[0]
            : Json::object();
        if (run_snapshot_)
            values_
                = kavenor::placeholder_values(run_snapshot_->draft, run_snapshot_->patient, result);
        // The reader keeps their place in a text that changed a little.
        QScrollBar *bar = view_->verticalScrollBar();
        // setPlainText() puts the view back at the top, so the position is read before it and set
        // after it. If the text became shorter, the bar clamps the value to its new maximum.
        const int scrolled = bar->value();
        view_->setPlainText(preview_text::printed(result));
        bar->setValue(scrolled);
        break;
    }
    case RunStatus::ModuleFailed: {
        status_->setText(
            QStringLiteral("Модуль не виконався; двічі клацніть помилку, щоб перейти до "
                           "її місця:"));
        status_->show();
        auto *item = new QListWidgetItem(outcome.failure.describe(), failure_);
        item->setToolTip(outcome.failure.describe());
        failure_origin_ = outcome.failure.origin;
        // Made current so that the keyboard can activate the item without selecting it first.
        failure_->setCurrentItem(item);
        failure_->show();
        // A printout of the draft before the change would mislead.
        view_->clear();
        break;
    }
    case RunStatus::NoPython:
    case RunStatus::NoHost:
        status_->setText(preview_text::unavailable(outcome));
        status_->show();
        failure_->hide();
        view_->setPlainText(preview_text::unavailable(outcome));
        break;
    }
    // Sent last, when values_ and failure_finding_ belong to this outcome and a listener can read
    // them.
    emit refreshed();
}

void PreviewPane::activate_failure(QListWidgetItem *)
{
    const DraftPlace origin = failure_origin_;
    if (origin.box == Box::Rows) {
        if (origin.line >= 1 && std::size_t(origin.line) <= rows_.size())
            emit row_activated(rows_[std::size_t(origin.line - 1)]);
        return;
    }
    // An origin without a box, or in the groups, emits nothing. A line below 1 becomes 1, and the
    // column is the first one.
    if (origin.box && origin.box != Box::Groups)
        emit place_activated(*origin.box, std::max(origin.line, 1), 1);
}

} // namespace kavenor
