// Where the preview and the self-check find what they run: python3 on the
// PATH, and the folder with Kavenor's stand-in of the host package and its
// runner.
#pragma once

#include <QString>

namespace kavenor {

// A run of a module is stopped after this long and reported.
inline constexpr int MODULE_RUN_TIMEOUT_MS = 5000;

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
