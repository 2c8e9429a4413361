// The protocol box read as what it is meant to be: data. The box holds one
// assignment `protocol_source = [ … ]` of a list of blocks, each a list of
// items `str("…")` or `str(f"…")` (either quote), with white space and
// comments between them; an f-string item may use names ({BSA},
// {oksaliplatyn1_dose}) and day dates ({d[8]}). Anything else — a statement
// after the list, a call, an attribute, an expression inside braces — is
// code, which the module writer never writes and nothing ever runs.
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace kavenor {

// One piece of what an item prints: text, or a placeholder filled when the
// module runs.
struct ProtocolPiece
{
    bool placeholder = false;
    // The text as printed (escapes and doubled braces resolved), or the
    // placeholder's name between the braces, trimmed ("BSA", "d[8]").
    QString text;
    qsizetype offset = 0; // in the box, UTF-16 units
    qsizetype length = 0;
};

struct ProtocolItem
{
    qsizetype offset = 0; // the whole item `str(…)` in the box
    qsizetype length = 0;
    qsizetype body_offset = 0; // between the quotes
    qsizetype body_length = 0;
    QString prefix; // "" or "f" as typed (also "F", "r", "rf", …)
    QChar quote; // '"' or '\''
    bool triple = false; // three quotes, across lines
    std::vector<ProtocolPiece> pieces; // filled when the document is asked for

    bool formatted() const;
    bool raw() const;
    // What the item prints with its placeholders written "{name}".
    QString text() const;
};

struct ProtocolBlock
{
    qsizetype offset = 0; // from "[" to "]" in the box
    qsizetype length = 0;
    std::vector<ProtocolItem> items;
};

enum class ProtocolProblem {
    NotLiteral, // empty, or does not begin with "protocol_source"
    Syntax, // cannot be read: a bracket or quote not closed, a comma missing, …
    Code, // holds code, not only text
};

struct ProtocolError
{
    ProtocolProblem problem = ProtocolProblem::Syntax;
    qsizetype offset = 0; // in the box, UTF-16 units
    qsizetype length = 0;
    int line = 1; // of offset, from 1 (LF, CR LF and CR break lines)
    int column = 1; // in characters, from 1
    QString reason; // Ukrainian: "не закрито дужку «[», відкриту в рядку 14"
};

struct ProtocolReading
{
    std::vector<ProtocolBlock> blocks;
    std::optional<ProtocolError> error;

    bool ok() const { return !error.has_value(); }
};

enum class ProtocolDetail {
    Verdict, // only whether the box is data, and why not
    Document, // also the blocks, items and their pieces
};

// Reads the box as typed (white space around it ignored).
ProtocolReading read_protocol(QStringView box, ProtocolDetail detail = ProtocolDetail::Document);

// The box is a protocol literal that holds only data.
bool is_protocol_data(QStringView box);

} // namespace kavenor
