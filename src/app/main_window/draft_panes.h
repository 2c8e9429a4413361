// The panes beside the form, wired in one place to the session's snapshots:
// the regimen check ("Перевірка") with its count in the status bar, the
// placeholder marks of the protocol and comments boxes, the preview
// ("Перегляд") with the sample patient, and the cycle calendar ("Календар
// циклу"). Each snapshot goes to every pane; what the user activates in a
// pane leads to its place in the form.
#pragma once

#include "session/draft_session.h"

#include <QObject>

class QLabel;

namespace kavenor {

class App;
class CheckPane;
class CycleCalendarModel;
class DraftSession;
class MainForm;
class PlaceholderHighlighter;
class PreviewPane;

class DraftPanes : public QObject
{
    Q_OBJECT
public:
    // Adds the panes to the app, which owns them all, and shows the
    // session's first snapshot.
    DraftPanes(App *app, MainForm *form, DraftSession *session);

private:
    void show_snapshot(const DraftSnapshotPtr &snapshot);
    // Puts the cursor on the day's block ("День n.") in the protocol box.
    void go_to_day_block(int day);

    App *app_;
    MainForm *form_;
    DraftSession *session_;
    CheckPane *check_ = nullptr;
    PreviewPane *preview_ = nullptr;
    CycleCalendarModel *calendar_ = nullptr;
    PlaceholderHighlighter *protocol_marks_ = nullptr;
    PlaceholderHighlighter *comments_marks_ = nullptr;
    QLabel *summary_ = nullptr;
};

} // namespace kavenor
