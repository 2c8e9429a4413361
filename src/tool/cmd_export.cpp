// export, inspect and keygen: protocol files and the export key.
#include "tool/commands.h"

#include <cstdio>

namespace kavenor::tool {

static int not_yet(const char *name)
{
    std::fprintf(stderr, "kavenor-tool %s: not available in this build\n", name);
    return 1;
}

int cmd_export(const QStringList &) { return not_yet("export"); }
int cmd_inspect(const QStringList &) { return not_yet("inspect"); }
int cmd_keygen(const QStringList &) { return not_yet("keygen"); }

} // namespace kavenor::tool
