// Where Kavenor finds the files it ships beside the program: the stand-in of
// the host, the drug reference. One order of places for all of them.
#pragma once

#include <QString>

#include <functional>

namespace kavenor {

// The first place that `accept` takes for the shipped data at `relative`
// (a file or a folder under data/ in the sources, under share/kavenor once
// installed): the path named by the environment variable `variable` when it
// is set (for tests, or a copy kept elsewhere), ../share/kavenor/<relative>
// beside the program, the sources' data/<relative> for a program run from the
// build tree it was built in, then the installed data folder. Never the
// working folder: what lies there could be anyone's. The path made absolute
// and clean, or "" when no place is taken.
QString find_data_path(const QString &relative, const char *variable,
    const std::function<bool(const QString &path)> &accept);

// The program runs from the build tree it was built in, not installed.
bool runs_from_build_tree();

} // namespace kavenor
