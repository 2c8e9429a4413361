/*
 * Creates the check, preview and calendar panes and the placeholder marks of two text boxes, and
 * connects them to the session and the form. Each snapshot of the session goes through
 * show_snapshot() to all of them; the preview later reports back its failure and the placeholder
 * values it found. In the other direction, rows, places and days activated in the panes move the
 * form to the matching spot. The constructor asks the session for a refresh last, once the
 * connections that carry the snapshot exist.
 */
#include "app/main_window/draft_panes.h"

#include "app/main_window/app.h"
#include "app/main_window/main_form.h"
#include "app/panes/calendar_pane.h"
#include "app/panes/check_pane.h"
#include "app/panes/placeholder_highlighter.h"
#include "app/panes/preview_pane.h"
#include "calendar/cycle_calendar_model.h"
#include "calendar/day_block.h"
#include "draft/draft_document.h"
#include "preview/placeholder_chips.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>

namespace kavenor {

DraftPanes::DraftPanes(App *app, MainForm *form, DraftSession *session)
    : QObject(app)
    , app_(app)
    , form_(form)
    , session_(session)
{
    setObjectName(QStringLiteral("draftPanes"));

    check_ = new CheckPane;
    app->add_pane(check_, QStringLiteral("Перевірка"), "checkDock");

    preview_ = new PreviewPane;
    preview_->set_snapshot_source([session] { return session->snapshot(); });
    // Set before patient_entered is connected below, so filling in the starting patient cannot be
    // written back to the session as an entry by the user.
    preview_->set_patient(session->sample_patient());
    app->add_pane(preview_, QStringLiteral("Перегляд"), "previewDock");

    calendar_ = new CycleCalendarModel(this);
    auto *calendar = new CalendarPane(calendar_);
    app->add_pane(calendar, QStringLiteral("Календар циклу"), "calendarDock");

    // The counts stay in view whichever pane is open.
    summary_ = new QLabel(app);
    summary_->setObjectName(QStringLiteral("checkSummaryLabel"));
    app->statusBar()->addPermanentWidget(summary_);

    for (auto [box, name] :
        {std::pair(Box::Protocol, "proto_text"), std::pair(Box::Comments, "comments_text")}) {
        auto *marks = new PlaceholderHighlighter(form->box_document(box), box);
        marks->setObjectName(box == Box::Protocol ? QStringLiteral("protocolMarks")
                                                  : QStringLiteral("commentsMarks"));
        // When the form has no text edit of this name only the tooltips are left out; the marks
        // work on the box's document and are kept either way, since show_snapshot() uses both.
        if (auto *edit = form->findChild<QPlainTextEdit *>(QLatin1String(name)))
            marks->show_tooltips_in(edit);
        (box == Box::Protocol ? protocol_marks_ : comments_marks_) = marks;
    }

    connect(session, &DraftSession::snapshot_ready, this, &DraftPanes::show_snapshot);
    connect(preview_, &PreviewPane::patient_entered, session, &DraftSession::set_sample_patient);
    // One verdict: a module that fails in the preview is an error of the
    // check pane and of the counts in the status bar.
    connect(preview_, &PreviewPane::refreshed, this, [this] {
        // The finding goes in first because the summary is read from the check pane and has to
        // count it.
        check_->set_run_finding(preview_->failure_finding());
        summary_->setText(check_->summary());
        // An empty result is skipped, so the dates and name already set by show_snapshot() stay in
        // the form.
        if (!preview_->placeholder_values().isEmpty())
            form_->set_placeholder_values(preview_->placeholder_values());
    });

    const auto go_to_row = [this](RowId row) { form_->select_row(row); };
    const auto go_to_place
        = [this](Box box, int line, int column) { form_->go_to_place(box, line, column); };
    connect(check_, &CheckPane::row_activated, this, go_to_row);
    connect(check_, &CheckPane::place_activated, this, go_to_place);
    connect(preview_, &PreviewPane::row_activated, this, go_to_row);
    connect(preview_, &PreviewPane::place_activated, this, go_to_place);
    connect(calendar, &CalendarPane::row_activated, this, go_to_row);
    connect(calendar, &CalendarPane::day_activated, this, &DraftPanes::go_to_day_block);

    // The draft the window starts with.
    session->refresh();
}

void DraftPanes::show_snapshot(const DraftSnapshotPtr &snapshot)
{
    // The check pane gets the snapshot before its summary is read, otherwise the status bar would
    // show the counts of the previous one.
    check_->show_snapshot(snapshot);
    summary_->setText(check_->summary());
    protocol_marks_->set_names(snapshot->names);
    comments_marks_->set_names(snapshot->names);
    // The dates follow the sample patient's start date.
    calendar_->set_start_date(snapshot->patient.start);
    calendar_->set_draft(snapshot->draft, snapshot->findings);
    // The dates and the patient's name at once; the doses once the preview ran.
    form_->set_placeholder_values(
        placeholder_values(snapshot->draft, snapshot->patient, Json::object()));
    // The preview comes last: its values replace the ones set just above, and in the opposite
    // order the set without doses could overwrite a finished run.
    preview_->show_snapshot(snapshot);
}

void DraftPanes::go_to_day_block(int day)
{
    // The block is looked up in the document's present text rather than in the last snapshot, so
    // the line and column fit the text as it is now. A day without a block leaves the cursor alone
    // and is reported in the status bar for five seconds.
    const QString &protocol = session_->document()->text(Box::Protocol);
    if (const auto place = day_block_place(protocol, day)) {
        form_->go_to_place(Box::Protocol, place->line, place->column);
        return;
    }
    app_->statusBar()->showMessage(
        QStringLiteral("У полі протоколу немає блоку «День %1.»").arg(day), 5000);
}

} // namespace kavenor
