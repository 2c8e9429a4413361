// The main window's cycle calendar pane: the model follows the draft a
// moment after each change, and a cell leads to its day's block in the
// protocol box.
#include "app/main_window/app.h"

#include "settings/settings.h"

#include "app/main_window/main_form.h"
#include "app/panes/calendar_pane.h"
#include "calendar/cycle_calendar_model.h"
#include "calendar/day_block.h"
#include "preview/patient.h"

#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>

namespace kavenor {

namespace {

// Long enough that typing a word lays the grid out once.
constexpr int CALENDAR_DELAY_MS = 400;

} // namespace

void App::make_calendar_pane()
{
    calendar_ = new CycleCalendarModel(this);
    calendar_refresh_ = new QTimer(this);
    calendar_refresh_->setSingleShot(true);
    calendar_refresh_->setInterval(CALENDAR_DELAY_MS);
    connect(calendar_refresh_, &QTimer::timeout, this, &App::refresh_calendar);
    connect(this, &App::draft_changed, calendar_refresh_, qOverload<>(&QTimer::start));
    // The dates follow the sample patient's start date.
    connect(&settings_, &Settings::changed, calendar_refresh_, [this](SettingsKey key) {
        if (key == SettingsKey::SamplePatient)
            calendar_refresh_->start();
    });

    auto *pane = new CalendarPane(calendar_);
    connect(pane, &CalendarPane::day_activated, this, &App::go_to_day_block);
    connect(pane, &CalendarPane::row_activated, form_, &MainForm::select_row);
    add_pane(pane, QStringLiteral("Календар циклу"), "calendarDock");
    refresh_calendar();
}

void App::refresh_calendar()
{
    calendar_refresh_->stop();
    calendar_->set_start_date(review_patient().start);
    calendar_->set_draft(current_draft());
}

void App::go_to_day_block(int day)
{
    const QString protocol = form_->box_document(Box::Protocol)->toPlainText();
    if (const auto place = day_block_place(protocol, day)) {
        form_->go_to_place(Box::Protocol, place->line, place->column);
        return;
    }
    statusBar()->showMessage(
        QStringLiteral("У полі протоколу немає блоку «День %1.»").arg(day), 5000);
}

} // namespace kavenor
