// Subcommands of kavenor-tool. Each takes its arguments (after the command
// name) and returns the exit status: 0 done, 1 bad input or failure, 2 usage.
#pragma once

#include <QStringList>

namespace kavenor::tool {

int cmd_build(const QStringList &args);
int cmd_skeleton(const QStringList &args);
int cmd_dosing(const QStringList &args);
int cmd_export(const QStringList &args);
int cmd_inspect(const QStringList &args);
int cmd_keygen(const QStringList &args);

} // namespace kavenor::tool
