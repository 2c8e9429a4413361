// The main window's editors of the settings: pick-lists, examination
// templates, the drug library, the drug reference, the interface scale, and the About box.
// The editors are tool windows of their own (not owned by the main window,
// so they never stay above it) that write through the settings; the main
// window follows the settings' changes. The scale and About dialogs are
// modal.
#include "app/main_window/app.h"

#include "app/editors/exam_list_editor.h"
#include "app/editors/library_editor.h"
#include "app/editors/list_editor.h"
#include "app/editors/reference_editor.h"
#include "app/editors/scale_dialog.h"
#include "app/main_window/about_dialog.h"
#include "app/main_window/form_commands.h"

namespace kavenor {

void App::edit_simple_list(SettingsKey key, const QString &title)
{
    open_tool_window(new ListEditor(settings_, key, title));
}

void App::edit_exam_list()
{
    open_tool_window(new ExamListEditor(settings_));
}

void App::edit_library_dialog()
{
    auto *editor = new LibraryEditor(settings_);
    // "Додати у форму": the editor's drug goes into the drug form and on
    // into the table, as "Додати у список" would take it.
    connect(
        editor, &LibraryEditor::add_to_table_requested, commands_, &FormCommands::add_drug_form);
    open_tool_window(editor);
}

void App::edit_drug_reference()
{
    open_tool_window(new ReferenceEditor(settings_));
}

void App::change_ui_scale()
{
    ScaleDialog dialog(this, settings_);
    dialog.run();
}

void App::show_about()
{
    AboutDialog dialog(this);
    // The application's own title: the draft's name is not the program's.
    dialog.set_main_title(main_window_title());
    for (int i = 0; i < ABOUT_BUTTON_COUNT; ++i)
        dialog.set_button(AboutButton(i), about_buttons_[size_t(i)]);
    dialog.run();
}

} // namespace kavenor
