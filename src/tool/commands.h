// Subcommands of kavenor-tool. Each takes its arguments (after the command
// name) and returns one of the exit statuses of tool_options.h.
#pragma once

#include "check/finding.h"

#include <QStringList>

#include <vector>

namespace kavenor {
struct RegimenDraft;
}

namespace kavenor::tool {

// Tells on standard error when a drug of the draft is in several combined
// infusions (the draft is used as it is).
void warn_overlapping_groups(const QString &command, const RegimenDraft &draft);

// Tells each finding of the regimen check on standard error, one line each.
void print_findings(const QString &command, const std::vector<Finding> &findings);

int cmd_check(const QStringList &args);
int cmd_build(const QStringList &args);
int cmd_skeleton(const QStringList &args);
int cmd_dosing(const QStringList &args);
int cmd_export(const QStringList &args);
int cmd_inspect(const QStringList &args);
int cmd_keygen(const QStringList &args);
int cmd_preview(const QStringList &args);
int cmd_selfcheck(const QStringList &args);
int cmd_update_protocol(const QStringList &args);

// review runs in a QGuiApplication of its own, in the program kavenor-review,
// made from the program's arguments ("review" first): main() hands them over
// before any application exists.
int review_main(int &argc, char **argv);

} // namespace kavenor::tool
