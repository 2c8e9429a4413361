// The function map: a regimen module cut into its functions, the inner layer
// of a protocol file, and its JSON text.
#pragma once

#include "text/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace kavenor {

// Function name and source text, in the order the functions first appear.
using FunctionMap = QList<std::pair<QString, QString>>;

// Cuts a module text into its functions. The text is trimmed and split into
// lines (every Unicode line boundary); a line starting with "def " opens a
// function named by the rest of the line up to its first "(", trimmed, and the
// lines that follow belong to it. Lines before the first such line, and after
// a "def " line with an empty name, are dropped. A repeated name keeps its
// first place and takes the later text. Texts are the lines joined with LF.
FunctionMap convert_to_func_dict_from_code(const QString &code);

// The map as one JSON object in UTF-8, exactly as CPython's
// json.dumps(map, ensure_ascii=False) writes it: ", " and ": " separators,
// non-ASCII characters as themselves. A text holding a lone surrogate cannot
// be written as UTF-8: refused then, with the reason.
Result<QByteArray> function_map_json(const FunctionMap &map);

// Reads such a JSON object back (members in their order); refused, with the
// reason, unless it is an object whose members are all texts.
Result<FunctionMap> function_map_from_json(const QByteArray &json);

// The functions' texts joined back into a module: each text followed by a
// line break. The cut drops nothing else between functions, so for a module
// made of functions separated by empty lines this is the module again.
QString function_map_module_text(const FunctionMap &map);

} // namespace kavenor
