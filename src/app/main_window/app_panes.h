// The panes beside the form and what ties them to the main window: the
// regimen check ("Перевірка") with its count in the status bar, the
// placeholder marks in the protocol and comments boxes, and the preview
// ("Перегляд"). The panes only take values and say what the user wants;
// this routes both ways.
#pragma once

#include <QObject>

#include <memory>

class QLabel;

namespace kavenor {

class App;
class CheckPane;
class MainForm;
class PlaceholderHighlighter;
class PreviewPane;
class Settings;

class AppPanes : public QObject
{
    Q_OBJECT
public:
    // Adds the panes to the app, which owns them all.
    AppPanes(App *app, MainForm *form, Settings &settings);

    CheckPane *check_pane() const { return check_; }
    PreviewPane *preview_pane() const { return preview_; }

private:
    App *app_;
    MainForm *form_;
    CheckPane *check_ = nullptr;
    PreviewPane *preview_ = nullptr;
    PlaceholderHighlighter *protocol_marks_ = nullptr;
    PlaceholderHighlighter *comments_marks_ = nullptr;
    QLabel *summary_ = nullptr;
};

} // namespace kavenor
