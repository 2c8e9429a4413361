// build, skeleton and dosing: generators on a draft file.
#include "tool/commands.h"

#include <cstdio>

namespace kavenor::tool {

static int not_yet(const char *name)
{
    std::fprintf(stderr, "kavenor-tool %s: not available in this build\n", name);
    return 1;
}

int cmd_build(const QStringList &) { return not_yet("build"); }
int cmd_skeleton(const QStringList &) { return not_yet("skeleton"); }
int cmd_dosing(const QStringList &) { return not_yet("dosing"); }

} // namespace kavenor::tool
