// The main window's editors of the settings: pick-lists, examination
// templates, the drug library, the interface scale, and the About box.
// The editors are tool windows of their own (not owned by the main window,
// so they never stay above it); the scale and About dialogs are modal.
#include "app/app.h"

#include "app/about_dialog.h"
#include "app/exam_list_editor.h"
#include "app/library_editor.h"
#include "app/list_editor.h"
#include "app/scale_dialog.h"

namespace kavenor {

namespace {

void open_tool_window(App *app, QWidget *window)
{
    app->track_tool_window(window);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void App::edit_simple_list(const QString &key, const QString &title)
{
    open_tool_window(this, new ListEditor(this, key, title));
}

void App::edit_exam_list()
{
    open_tool_window(this, new ExamListEditor(this));
}

void App::edit_library_dialog()
{
    open_tool_window(this, new LibraryEditor(this));
}

void App::change_ui_scale()
{
    ScaleDialog dialog(this);
    dialog.run();
}

void App::show_about()
{
    AboutDialog dialog(this);
    dialog.run();
}

} // namespace kavenor
