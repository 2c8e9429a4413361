// Where the preview and the self-check find what they run: python3, and the
// folder with Kavenor's stand-in of the host package and its runner; and
// how long a run may take.
#pragma once

#include <QString>

namespace kavenor {

// A run of a module may use this much processor time; then it is stopped
// and reported. Time spent waiting for a busy machine does not count.
inline constexpr int MODULE_RUN_TIMEOUT_MS = 5000;

// The environment variable that sets that limit in whole seconds (1 to
// 600), for machines much slower than a clinic's desktop: the test suite
// sets it, so that only the tests of the limit wait for a run to be
// stopped.
inline constexpr char RUN_TIMEOUT_VARIABLE[] = "KAVENOR_RUN_TIMEOUT_S";

// The limit in force: MODULE_RUN_TIMEOUT_MS, or what KAVENOR_RUN_TIMEOUT_S
// sets when it holds a whole number of seconds in range.
int module_run_timeout_ms();

// However little processor time it uses, a run is stopped after this long
// by the clock: MODULE_WALL_LIMIT_MS, or twice the processor-time limit
// when that is longer.
inline constexpr int MODULE_WALL_LIMIT_MS = 60000;
int module_wall_limit_ms();

// The environment variable that names the host folder before every other
// place (for tests, or a stand-in kept elsewhere).
inline constexpr char HOST_DIR_VARIABLE[] = "KAVENOR_HOST_DIR";

// The runner script inside the host folder.
inline constexpr char RUNNER_SCRIPT[] = "kavenor_runner.py";

// The python3 to run modules with: Debian's /usr/bin/python3 when the PATH
// reaches it (holds /usr/bin or /bin), else the first python3 on the PATH
// (another one earlier on the PATH, such as a version manager's shim, may
// lack packages and lives outside /usr). "" when there is none.
QString find_python3();

// The first folder that holds the runner and the package tarvo_tools: the
// one named by KAVENOR_HOST_DIR, ../share/kavenor/host beside the program,
// the sources' data/host for a program run from the build tree it was
// built in, then the installed data folder. Never the working folder: a
// runner there could be anyone's. "" when none does.
QString find_host_folder();

// A folder holds the runner and the package.
bool is_host_folder(const QString &folder);

} // namespace kavenor
