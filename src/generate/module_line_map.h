// Where each line of a regimen module came from: the box of the draft whose
// text the user typed it in, and the line there. A failure of the module
// then points at the place to mend.
#pragma once

#include "draft/draft_place.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace kavenor {

// Element k: where module line k + 1 came from.
// The place is a line of a text part (0: the part as a whole), a row of the
// table, or none for text the builder writes itself.
using ModuleLineMap = QList<DraftPlace>;

// For a user text that the builder writes as consecutive module lines: the
// line of the text that each of those module lines begins on. A module line
// begins after every LF and CR LF of the text, and, when the text is Python
// source (the protocol literal), after a lone CR outside string literals or
// after a backslash; the other line breaks are written as escapes. Breaks that
// the builder drops do not begin module lines: white space around the text
// when trimmed, and white space around the name inside a placeholder.
QList<int> block_source_lines(QStringView text, bool trimmed, bool python_source);

} // namespace kavenor
