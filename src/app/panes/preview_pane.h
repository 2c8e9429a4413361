// The pane "Перегляд": what the regimen module prints for the sample
// patient (day blocks with dates, doses and volumes, the prescription and
// drug lists, the comments), run with Kavenor's stand-in of the host for
// each snapshot of the session while the pane is in view, never waiting for
// python; the sample patient's form, whose patient goes to the session; the
// notice that the doses are approximate; and a failure of the module with
// the place it was typed, reached by activating it.
#pragma once

#include "check/finding.h"
#include "preview/module_run.h"
#include "preview/preview_runner.h"
#include "session/draft_session.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QToolButton;

namespace kavenor {

class SamplePatientForm;

class PreviewPane : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewPane(QWidget *parent = nullptr);

    // Where the snapshot as it stands comes from, for refresh().
    void set_snapshot_source(std::function<DraftSnapshotPtr()> source);
    // Shows the patient in the sample patient's form.
    void set_patient(const Patient &patient);

    // Runs the snapshot's module now when the pane is in view, else once it
    // comes into view.
    void show_snapshot(const kavenor::DraftSnapshotPtr &snapshot);
    // The module's failure in the run shown, as a finding of the check
    // ("module-failed", placed where the failing text was typed); nothing
    // when it ran, or did not run at all.
    const std::optional<Finding> &failure_finding() const { return failure_finding_; }
    // Runs the module of the snapshot as it stands at once; a run still
    // going is dropped.
    void refresh();

    // The text shown in the preview's view.
    QString text() const;
    // What the placeholders printed in the run shown (empty when it did not
    // run).
    const QHash<QString, QString> &placeholder_values() const { return values_; }
    SamplePatientForm *patient_form() const { return form_; }

signals:
    // A run's outcome is shown.
    void refreshed();
    void row_activated(kavenor::RowId row);
    void place_activated(kavenor::Box box, int line, int column);
    // The user entered a usable sample patient.
    void patient_entered(const kavenor::Patient &patient);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void run(const DraftSnapshotPtr &snapshot);
    void show_outcome(const RunOutcome &outcome);
    // A run, or (ran false) a module that was not run because the check
    // forbids it: nothing ran, so no note about the sandbox and no finding.
    void show_result(const RunOutcome &outcome, bool ran);
    void patient_edited();
    void activate_failure(QListWidgetItem *item);

    std::function<DraftSnapshotPtr()> source_;
    PreviewRunner runner_;
    bool stale_ = true; // the view does not show the draft as it stands
    QHash<QString, QString> values_;
    QStringList patient_notes_; // the patient's values against the drug reference
    // The rows of the draft of the run going or shown, for a failure in
    // the table.
    std::vector<RowId> rows_;
    DraftPlace failure_origin_;
    // The snapshot of the run going or shown.
    DraftSnapshotPtr run_snapshot_;
    std::optional<Finding> failure_finding_;

    QLabel *notice_ = nullptr;
    QToolButton *patient_toggle_ = nullptr;
    SamplePatientForm *form_ = nullptr;
    QLabel *status_ = nullptr;
    QListWidget *failure_ = nullptr;
    QPlainTextEdit *view_ = nullptr;
};

} // namespace kavenor
