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

#include <memory>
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

// Why the box is not data (read_protocol's verdict), remembered for the last
// two boxes judged: a draft's box is judged again after every change (its
// module, an export's refusal) and mostly is the box it was, the same shared
// text, found without comparing it.
std::optional<ProtocolError> protocol_verdict(const QString &box);

// The box as a document: its blocks and, in each, its lines (one line per
// item), with what each line prints and which placeholders it fills. The
// writer turns a document back into the literal, so a program can change
// the protocol line by line and keep every line it did not touch as typed.

enum class ProtocolBlockKind {
    Header, // the first block, with the patient's name and measures
    Summary, // "Протокол ХТ:"
    Administration, // "Введення препаратів:"
    Day, // "День n. ({d[n]})"
    Free, // any other block
};

struct ProtocolLine
{
    std::vector<ProtocolPiece> pieces; // what the line prints
    // Written as an f-string even without placeholders (as read).
    bool formatted = false;
    // The item as it stands in the box it was read from, written back as
    // it is; empty for a line the writer spells itself.
    QString source;
    qsizetype offset = -1; // the item in the box read; -1 for a new line
    qsizetype length = 0;

    // A line that prints `marked`, where "{name}" is a placeholder and
    // "{{", "}}" stand for the braces themselves (the body of an f-string,
    // escapes resolved).
    static ProtocolLine from_marked(QStringView marked);

    // What the line prints, placeholders written "{name}".
    QString text() const;
    // The line's identity: what it prints with placeholders "{name}" and
    // its own braces doubled. Two lines that print the same thing have the
    // same marked text, however they are spelled.
    QString marked() const;
    bool has_placeholders() const;
    bool uses(QStringView name) const;
};

struct ProtocolSection
{
    ProtocolBlockKind kind = ProtocolBlockKind::Free;
    int day = -1; // for a day block
    std::vector<ProtocolLine> lines; // the block's first item is its header
    qsizetype offset = -1; // the block in the box read; -1 for a new block
    qsizetype length = 0;
};

struct ProtocolDocument
{
    std::vector<ProtocolSection> blocks;

    bool has_day_blocks() const;
    // The first block of the kind (and day), or nullptr.
    const ProtocolSection *find(ProtocolBlockKind kind, int day = -1) const;
};

// The document of a box that reads as data; nothing for one that does not
// (read_protocol tells why).
std::optional<ProtocolDocument> read_protocol_document(QStringView box);

// The same document, shared: the last few texts read on this thread are kept
// with their documents, so a text read again (the skeleton a check, an
// update and a view of one draft all read, the skeleton the draft remembers)
// costs a comparison. Null for a text that does not read as data.
std::shared_ptr<const ProtocolDocument> shared_protocol_document(const QString &box);

// The document of a reading in ProtocolDetail::Document of the box.
ProtocolDocument protocol_document(const ProtocolReading &reading, QStringView box);
// The same, taking the reading's pieces rather than copying them.
ProtocolDocument protocol_document(ProtocolReading &&reading, QStringView box);

// What kind of block the lines make, at the block's place in the document;
// *day gets the day of a day block.
ProtocolBlockKind block_kind(const std::vector<ProtocolLine> &lines, std::size_t index, int *day);

// The literal, laid out as the skeleton lays it out: "protocol_source = [",
// each block from "        [" with its further items at 9 blanks, "],"
// after its last item, and "]" at the end without a line break. A line
// read from a box is written as it was typed; any other as the skeleton
// writes its items: str(f"…") when it has placeholders (or is formatted),
// else str("…"), between double quotes, braces doubled in f-strings.
QString write_protocol(const ProtocolDocument &document);

// Adds the block of the day, headed as the skeleton heads a day block
// ("День 8. ({d[8]})"), after the day blocks of earlier days and before
// those of later ones (at the end when there are none); returns its index.
// A document that has the day's block already keeps it and gets nothing
// new: its index is returned.
std::size_t add_day_block(ProtocolDocument &document, int day);

// One item as the writer spells a line without source.
QString write_protocol_item(const ProtocolLine &line);

} // namespace kavenor
