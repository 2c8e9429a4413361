// The main window's editors of the settings: pick-lists, examination
// templates, the drug library, the interface scale, and the About box.
#include "app/app.h"

namespace kavenor {

void App::edit_simple_list(const QString &, const QString &) {}
void App::edit_exam_list() {}
void App::edit_library_dialog() {}
void App::change_ui_scale() {}
void App::show_about() {}

} // namespace kavenor
