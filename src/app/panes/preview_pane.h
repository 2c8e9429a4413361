// The pane "Перегляд": what the regimen module prints for the sample
// patient (day blocks with dates, doses and volumes, the prescription and
// drug lists, the comments), run with Kavenor's stand-in of the host a
// moment after each change while the pane is in view, never waiting for
// python; the sample patient's form, kept in the settings; the notice that
// the doses are approximate; and a failure of the module with the place it
// was typed, reached by activating it.
#pragma once

#include "check/finding.h"
#include "draft/regimen_draft.h"
#include "preview/module_run.h"
#include "preview/preview_runner.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QToolButton;

namespace kavenor {

class SamplePatientForm;
class Settings;

class PreviewPane : public QWidget
{
    Q_OBJECT
public:
    // Long enough for a burst of typing, short enough to feel live.
    static constexpr int DEFAULT_REFRESH_DELAY_MS = 500;

    // settings: where the sample patient is kept; outlives the pane.
    explicit PreviewPane(Settings &settings, QWidget *parent = nullptr);

    // Where the draft to preview comes from; called when a run is due.
    void set_draft_source(std::function<RegimenDraft()> source);
    void set_refresh_delay(int ms);

    // Runs the preview a moment from now (once the pane is in view); later
    // calls put it off again.
    void schedule_refresh();
    // Starts a run at once; a run still going is dropped.
    void refresh();

    // The text shown in the preview's view.
    QString text() const;
    SamplePatientForm *patient_form() const { return form_; }

signals:
    // A run's outcome is shown.
    void refreshed();
    void row_activated(kavenor::RowId row);
    void place_activated(kavenor::Box box, int line, int column);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void due();
    void show_outcome(const RunOutcome &outcome);
    void patient_edited();
    void store_patient();
    void activate_failure(QListWidgetItem *item);

    Settings &settings_;
    std::function<RegimenDraft()> source_;
    QTimer timer_;
    PreviewRunner runner_;
    bool stale_ = true; // the view does not show the draft as it stands
    bool patient_edited_ = false;
    Patient patient_;
    QStringList patient_notes_; // the patient's values against the drug reference
    // The rows of the draft of the run going or shown, for a failure in
    // the table.
    std::vector<RowId> rows_;
    LineOrigin failure_origin_;

    QLabel *notice_ = nullptr;
    QToolButton *patient_toggle_ = nullptr;
    SamplePatientForm *form_ = nullptr;
    QLabel *status_ = nullptr;
    QListWidget *failure_ = nullptr;
    QPlainTextEdit *view_ = nullptr;
};

} // namespace kavenor
