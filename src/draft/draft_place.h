// Where in a draft something is: one of its parts (an entry, a text box,
// the table's rows or its combined infusions) and the place inside it. A
// finding of the check, a line of the regimen module and a change of the
// open document all name their place with these.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace kavenor {

// The parts of a draft, as the form shows them.
enum class Box {
    Title, // the field "Назва протоколу:"
    Cycle, // the cycle length and day 0
    Cycles, // the field "Кількість циклів:", the cycles of a course
    StdText, // standard dosing
    Rows, // the drug table's rows
    Groups, // the combined infusions
    Protocol, // the protocol
    Comments, // the comments
    InfoText, // regimen_info's text
    InfoItems, // regimen_info's items
};

// Every part, in the order above.
inline constexpr Box ALL_BOXES[] = {Box::Title, Box::Cycle, Box::Cycles, Box::StdText, Box::Rows,
    Box::Groups, Box::Protocol, Box::Comments, Box::InfoText, Box::InfoItems};

// The five multi-line boxes of texts.
inline constexpr Box TEXT_BOXES[]
    = {Box::StdText, Box::Protocol, Box::Comments, Box::InfoText, Box::InfoItems};

// Whether the part is text the user types (an entry or a box), not the table.
bool is_text_part(Box box);

// The check's name of a part: "title", "cycle", "cycles", "std_text", "rows",
// "groups", "protocol", "comments", "info_text", "info_items".
QString box_id(Box box);

// The name the draft file and the regimen module's line map give a part:
// "title", "days_num", "cycles", "std_text", "rows", "combo_groups", "proto_text",
// "comments_text", "info_text", "info_items"; and back.
QString box_name(Box box);
std::optional<Box> box_from_name(QStringView name);

// The part as the user knows it, for messages ("протокол ХТ", ...).
QString box_label(Box box);

struct DraftPlace
{
    // Nothing: the draft as a whole (a finding about the whole table) or text
    // the module builder writes itself (a module line).
    std::optional<Box> box;
    // In a text part: the line from 1, its lines split as split_lines splits
    // them (0: the part as a whole). In Rows the row, in Groups the combined
    // infusion in creation order, each from 1.
    int line = 0;
    // In a text part: the column from 1, in characters (0: not told).
    int column = 0;
    // The text concerned in the part, in UTF-16 units, for a cursor or a mark.
    qsizetype offset = 0;
    qsizetype length = 0;

    // The table row (from 1) or combined infusion (from 1) of the place.
    std::optional<int> row() const;
    std::optional<int> group() const;
    static DraftPlace of_row(int row) { return {Box::Rows, row}; }
    static DraftPlace of_group(int group) { return {Box::Groups, group}; }

    bool operator==(const DraftPlace &other) const = default;
};

} // namespace kavenor
