// The regimen module: the Python source with regimen_title, input_data,
// create and regimen_info that the host loads, built from the whole draft.
#pragma once

#include "draft/regimen_draft.h"
#include "generate/module_line_map.h"

#include <QString>

#include <optional>

namespace kavenor {

// The notice of line 1 (after "#" and two blanks), set when the program is
// built.
QString module_notice();

// The module text of the draft; lines end in "\n", the last one too. The
// draft is only read. The protocol and comments texts pass the placeholder
// sanitizer with the draft's allowed set; a protocol text that is not a
// protocol literal of data alone (read_protocol) is replaced by an empty
// protocol: the box is never written as code.
QString build_module_text(const RegimenDraft &draft);

// The default an input field gets from a dose text as typed: a Python number,
// or nothing when the text is no plain number ("75 мг", "", "1e3").
std::optional<QString> input_default_literal(const QString &typed);

// The cycle length the module is built with (daysNum): the whole number
// typed, bounded by the longest cycle either way; 1 for any other text.
qint64 module_cycle_length(const RegimenDraft &draft);

struct BuiltModule
{
    QString text; // as build_module_text gives it
    ModuleLineMap lines; // one element per line of the text
};

// The module text with the origin of each of its lines.
BuiltModule build_module(const RegimenDraft &draft);

} // namespace kavenor
