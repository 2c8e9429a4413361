# Precompiled headers: the Qt, JSON and standard headers that nearly every
# source pulls in are parsed once for a family of targets instead of once per
# source. Targets whose flags agree share one header (REUSE_FROM): the core's
# serves the print library, the tool, the benchmarks and the core tests; the
# windows' serves the app and the window tests. Sources still include what
# they use, so -DKAVENOR_PCH=OFF builds the same (and checks that they do);
# clang-tidy reads the compile commands without them (scripts/tidy.sh).

option(KAVENOR_PCH "Precompile the Qt, JSON and standard headers" ON)

set(KAVENOR_PCH_CORE
    <nlohmann/json.hpp>
    <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QSet> <QString>
    <QStringList>
    <algorithm> <functional> <memory> <optional> <string> <utility> <vector>)
set(KAVENOR_PCH_WIDGETS
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QHBoxLayout>
    <QHeaderView> <QLabel> <QLineEdit> <QListWidget> <QMenu> <QPlainTextEdit> <QPushButton>
    <QScrollArea> <QTimer> <QTreeView> <QTreeWidget> <QVBoxLayout> <QWidget>)

# kavenor_precompile(<target> <header lists...>): the target compiles the
# named headers once for itself and for the targets that reuse them.
function(kavenor_precompile target)
  if(KAVENOR_PCH)
    set(headers "")
    foreach(list IN LISTS ARGN)
      list(APPEND headers ${${list}})
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# kavenor_reuse_precompiled(<target> <owner>): the target's sources take the
# owner's precompiled header. The flags that shape it must be the owner's
# (language level, optimisation, debug information, sanitizers), and every
# macro the owner's sources are compiled with must be defined alike: GCC
# refuses the header otherwise, and -Winvalid-pch (an error under
# KAVENOR_WERROR) says so. A definition only one source needs belongs to
# that source.
function(kavenor_reuse_precompiled target owner)
  if(KAVENOR_PCH)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()
