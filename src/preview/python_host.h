// Where the preview and the self-check find what they run: python3 on the
// PATH, and the folder with Kavenor's stand-in of the host package and its
// runner.
#pragma once

#include <QString>

namespace kavenor {

// A run of a module is stopped after this long and reported.
inline constexpr int MODULE_RUN_TIMEOUT_MS = 5000;

// The environment variable that sets that limit in whole seconds (1 to
// 600), for machines much slower than a clinic's desktop: the test suite
// sets it, so that only the test of the limit waits for a run to be
// stopped.
inline constexpr char RUN_TIMEOUT_VARIABLE[] = "KAVENOR_RUN_TIMEOUT_S";

// The limit in force: MODULE_RUN_TIMEOUT_MS, or what KAVENOR_RUN_TIMEOUT_S
// sets when it holds a whole number of seconds in range.
int module_run_timeout_ms();

// The environment variable that names the host folder before every other
// place (for tests, or a stand-in kept elsewhere).
inline constexpr char HOST_DIR_VARIABLE[] = "KAVENOR_HOST_DIR";

// The runner script inside the host folder.
inline constexpr char RUNNER_SCRIPT[] = "kavenor_runner.py";

// The absolute path of python3 on the PATH; "" when there is none.
QString find_python3();

// The first folder that holds the runner and the package tarvo_tools: the
// one named by KAVENOR_HOST_DIR, data/host in the working folder,
// ../share/kavenor/host beside the program, then the installed data
// folder. "" when none does.
QString find_host_folder();

// A folder holds the runner and the package.
bool is_host_folder(const QString &folder);

} // namespace kavenor
