// The draft file: a regimen draft as UTF-8 JSON, read by kavenor-tool and
// by "open/save draft".
//
//   {"kavenor_draft": 1, "title": "...", "days_num": "14", "add_day0": false,
//    "rows": [{"name": "", "key": "", "units": "", ... , "c_final": ""}],
//    "combo_groups": [{"items": [0, 1], "route": "", "days": "", "freq": "",
//                      "solvent": "", "auto_solvent": false,
//                      "auto_solvent_base": null}],
//    "std_text": "", "proto_text": "", "comments_text": "", "info_text": "",
//    "info_items": "",
//    "proto_generated": "protocol_source = [...]",
//    "proto_review": [{"block": "День 8. ({d[8]})\n", "line": " 1. ..."}]}
//
// "proto_generated" (the skeleton last written into the protocol box) and
// "proto_review" (lines an update from the table kept for review) are
// written only when there are any; drafts of older builds have neither.
//
// Group members are zero-based positions in "rows" in the file and row
// identities in memory; a position outside "rows" stands for a removed row.
#pragma once

#include "draft/regimen_draft.h"
#include "text/result.h"

#include <QByteArray>
#include <QSet>
#include <QString>

namespace kavenor {

inline constexpr int DRAFT_FILE_VERSION = 1;

// What the reader does with given keys that could not name the drug's
// variables in the regimen module (see check_drug_key), that repeat
// another key or that are another key's derived name.
enum class DraftKeys {
    Refuse, // the draft is refused: every generator relies on its keys
    Keep, // kept as given, for the regimen check to report them
};

// Why the reader refused a draft file.
struct DraftRefusal
{
    // In Ukrainian, shown as it stands: one line, or for a text that is not
    // JSON a line and a second line of detail ("Рядок 2, позиція 5: …").
    QString message;
    // The file is a draft of a newer Kavenor, not a damaged one.
    bool newer_version = false;
};

// Reads a draft file. Missing members take their empty/false defaults,
// unknown members are ignored, rows with an empty key get one by the key
// rule (in row order, avoiding every key of the file and those made before).
// A file that is not valid JSON, has members of the wrong kind, another
// version, or (unless keys is Keep) keys that could not name the drug's
// variables is refused, and the refusal says why.
Result<RegimenDraft, DraftRefusal> read_draft_json(
    const QByteArray &data, DraftKeys keys = DraftKeys::Refuse);

// Writes the draft in the form above (indented, UTF-8, ending in a line
// feed). A group member whose row is gone is written as position -1.
QByteArray draft_to_json(const RegimenDraft &draft);

// Names the regimen module binds itself; a drug key must not be one of them.
const QSet<QString> &module_own_names();

// Python's reserved words (soft keywords such as "match" are not reserved).
bool is_python_keyword(const QString &word);

// Whether a key given in a draft can be used on its own; refused, with the
// reason as a phrase ("є ключовим словом Python"), when it is not an
// identifier of [A-Za-z_][A-Za-z0-9_]*, is a Python keyword, one of the
// module's own names, or "num" (the skeleton's line-number marker).
Status check_drug_key(const QString &key);

} // namespace kavenor
