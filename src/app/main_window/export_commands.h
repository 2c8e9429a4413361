// The main window's export commands: "Зберегти .py", "Зберегти .tarvo" (the
// first export chooses the host's folder and makes the export key on the
// way), "Вказати шлях до Tarvodesk…" and the editor of the host's custom
// index. Every question goes through the message boxes of the window.
#pragma once

#include "draft/regimen_draft.h"

#include <QObject>

class QMainWindow;

namespace kavenor {

class DraftSession;
class Settings;

class ExportCommands : public QObject
{
    Q_OBJECT
public:
    // The window, the settings and the session outlive the commands.
    ExportCommands(QMainWindow *window, Settings &settings, DraftSession *session);

public slots:
    void export_py();
    void export_tarvo();
    void pick_tarvo_path();
    void open_custom_index_editor();

private:
    // Before an export: a host folder and an export key, each offered to
    // the user when there is none yet; false when the user declined.
    bool ready_for_first_export();
    const RegimenDraft &draft() const;

    QMainWindow *window_;
    Settings &settings_;
    DraftSession *session_;
};

} // namespace kavenor
