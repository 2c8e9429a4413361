// Where each line of a regimen module came from: the box of the draft whose
// text the user typed it in, and the line there. A failure of the module
// then points at the place to mend.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace kavenor {

enum class SourceBox {
    None, // text the builder writes itself
    Title, // the field "Назва протоколу:"
    StdText, // standard dosing
    Rows, // the drug table; the line is the row's number
    ProtoText, // the protocol
    CommentsText, // the comments
    InfoText, // regimen_info's text
    InfoItems, // regimen_info's items
};

// The name of a box as the draft file and the form's widgets name it
// ("title", "std_text", "rows", "proto_text", "comments_text", "info_text",
// "info_items"); "" for None.
QString source_box_name(SourceBox box);
std::optional<SourceBox> source_box_from_name(QStringView name);

// The box as the user knows it, for messages ("протокол", ...).
QString source_box_label(SourceBox box);

struct LineOrigin
{
    SourceBox box = SourceBox::None;
    // 1-based: the line of the box's text, its lines split as split_lines
    // splits them, or the row of the drug table; 0: the box as a whole.
    int line = 0;

    friend bool operator==(const LineOrigin &, const LineOrigin &) = default;
};

// Element k: where module line k + 1 came from.
using ModuleLineMap = QList<LineOrigin>;

// For a user text that the builder writes as consecutive module lines: the
// line of the text that each of those module lines begins on. A module line
// begins after every LF and CR LF of the text, and, when the text is Python
// source (the protocol literal), after a lone CR outside string literals or
// after a backslash; the other line breaks are written as escapes. Breaks that
// the builder drops do not begin module lines: white space around the text
// when trimmed, and white space around the name inside a placeholder.
QList<int> block_source_lines(QStringView text, bool trimmed, bool python_source);

} // namespace kavenor
