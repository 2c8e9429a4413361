/*
 * Looks up how each part of a draft is named in findings, in the draft file and in messages. One
 * table holds the three names, and both directions of lookup scan it, so a new Box value needs a
 * row there. The two accessors of DraftPlace then read its line number as a table row or combined
 * infusion, depending on the part.
 */
#include "draft/draft_place.h"

namespace kavenor {

namespace {

struct BoxNames
{
    Box box;
    QStringView id;
    QStringView name;
    QStringView label;
};

constexpr BoxNames BOXES[] = {
    {Box::Title, u"title", u"title", u"назва протоколу"},
    {Box::Cycle, u"cycle", u"days_num", u"кількість днів у циклі"},
    {Box::Cycles, u"cycles", u"cycles", u"кількість циклів"},
    {Box::StdText, u"std_text", u"std_text", u"стандартне дозування"},
    {Box::Rows, u"rows", u"rows", u"таблиця препаратів"},
    {Box::Groups, u"groups", u"combo_groups", u"комбіновані введення"},
    {Box::Protocol, u"protocol", u"proto_text", u"протокол ХТ"},
    {Box::Comments, u"comments", u"comments_text", u"коментарі (comments_source)"},
    {Box::InfoText, u"info_text", u"info_text", u"текст regimen_info (text_widget_text)"},
    {Box::InfoItems, u"info_items", u"info_items", u"посилання regimen_info (items)"},
};

// A Box without a table row would get the names of BOXES[0], the title.
const BoxNames &names_of(Box box)
{
    for (const BoxNames &names : BOXES) {
        if (names.box == box)
            return names;
    }
    return BOXES[0];
}

} // namespace

bool is_text_part(Box box)
{
    return box != Box::Rows && box != Box::Groups;
}

QString box_id(Box box)
{
    return names_of(box).id.toString();
}

QString box_name(Box box)
{
    return names_of(box).name.toString();
}

// Matches name, not id: "combo_groups" finds Box::Groups, "groups" finds nothing.
std::optional<Box> box_from_name(QStringView name)
{
    for (const BoxNames &names : BOXES) {
        if (names.name == name)
            return names.box;
    }
    return std::nullopt;
}

QString box_label(Box box)
{
    return names_of(box).label.toString();
}

std::optional<int> DraftPlace::row() const
{
    return box == Box::Rows ? std::optional<int>(line) : std::nullopt;
}

std::optional<int> DraftPlace::group() const
{
    return box == Box::Groups ? std::optional<int>(line) : std::nullopt;
}

} // namespace kavenor
