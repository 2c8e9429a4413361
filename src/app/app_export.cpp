// The main window's export commands and the custom index editor.
#include "app/app.h"

namespace kavenor {

void App::export_py() {}
void App::export_tarvo() {}
void App::open_custom_index_editor() {}

} // namespace kavenor
