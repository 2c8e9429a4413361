/*
 * Builds the check and preview panes, the status bar count and the placeholder marks, and wires
 * them to the main window and the form. A change of the draft schedules a refresh of both panes; a
 * finished check then updates the count and the names used by the marks. In the other direction, a
 * row or place activated in a pane is passed to the form, which moves there.
 */
#include "app/main_window/app_panes.h"

#include "app/main_window/app.h"
#include "app/main_window/main_form.h"
#include "app/panes/check_pane.h"
#include "app/panes/placeholder_highlighter.h"
#include "app/panes/preview_pane.h"
#include "check/placeholder_names.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>

namespace kavenor {

AppPanes::AppPanes(App *app, MainForm *form, Settings &settings)
    : QObject(app)
    , app_(app)
    , form_(form)
{
    setObjectName(QStringLiteral("appPanes"));
    // The panes get a function, not a copy, so each call reads the draft as it is at that moment.
    const auto draft_source = [app] { return app->current_draft(); };

    check_ = new CheckPane;
    check_->set_draft_source(draft_source);
    app->add_pane(check_, QStringLiteral("Перевірка"), "checkDock");

    preview_ = new PreviewPane(settings);
    preview_->set_draft_source(draft_source);
    app->add_pane(preview_, QStringLiteral("Перегляд"), "previewDock");

    // The counts stay in view whichever pane is open.
    summary_ = new QLabel(app);
    summary_->setObjectName(QStringLiteral("checkSummaryLabel"));
    app->statusBar()->addPermanentWidget(summary_);

    for (auto [box, name] :
        {std::pair(Box::Protocol, "proto_text"), std::pair(Box::Comments, "comments_text")}) {
        // One highlighter per box document, kept in its own member so that a finished check can
        // hand names to both.
        auto *marks = new PlaceholderHighlighter(form->box_document(box), box);
        marks->setObjectName(box == Box::Protocol ? QStringLiteral("protocolMarks")
                                                  : QStringLiteral("commentsMarks"));
        // The editor is looked up by its object name; if the name changes in the form, the marks
        // stay but their tooltips silently go.
        if (auto *edit = form->findChild<QPlainTextEdit *>(QLatin1String(name)))
            marks->show_tooltips_in(edit);
        (box == Box::Protocol ? protocol_marks_ : comments_marks_) = marks;
    }

    connect(app, &App::draft_changed, check_, &CheckPane::schedule_refresh);
    connect(app, &App::draft_changed, preview_, &PreviewPane::schedule_refresh);
    // Connected before the closing refresh(), so that a result it emits reaches the label and the
    // marks.
    connect(check_, &CheckPane::checked, this,
        [this](const RegimenDraft &draft, const std::vector<Finding> &) {
            summary_->setText(check_->summary());
            // One set of names for both boxes, made once per check.
            const auto names = std::make_shared<const PlaceholderNames>(draft);
            protocol_marks_->set_names(names);
            comments_marks_->set_names(names);
        });

    const auto go_to_row = [this](RowId row) { form_->select_row(row); };
    const auto go_to_place
        = [this](Box box, int line, int column) { form_->go_to_place(box, line, column); };
    connect(check_, &CheckPane::row_activated, this, go_to_row);
    connect(check_, &CheckPane::place_activated, this, go_to_place);
    connect(preview_, &PreviewPane::row_activated, this, go_to_row);
    connect(preview_, &PreviewPane::place_activated, this, go_to_place);

    // The counts of the draft the window starts with.
    check_->refresh();
}

} // namespace kavenor
