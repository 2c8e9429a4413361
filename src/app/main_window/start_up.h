// The start of the desktop application: Qt's Ukrainian translation, the
// settings (loaded before any window), the interface scale, the main window
// maximized, and the offer of unsaved work left by a run that did not end
// cleanly.
#pragma once

namespace kavenor {

// Start-up sequence; returns when the event loop has ended.
int run_application(int argc, char **argv);

// Loads Qt's own Ukrainian translation so standard buttons read "Так"/"Ні".
void install_translations();

} // namespace kavenor
