// "Оновити за таблицею": the protocol box brought in line with the drug
// table without losing what the user wrote in it. The new skeleton is
// merged line by line, block by block, with the box, taking as the common
// ancestor the skeleton the generator last wrote (the draft's
// proto_generated): lines the generator wrote follow the table, the user's
// own lines and edits stay, and where both changed the same line the user's
// line is kept and marked for review.
#pragma once

#include "draft/regimen_draft.h"
#include "text/result.h"

#include <QString>

#include <vector>

namespace kavenor {

// A line both the user and the table changed.
struct ProtocolConflict
{
    QString block; // the marked text of the block's first line
    int day = -1; // of a day block
    // The user's line, kept (its marked text); "" when the user had
    // removed the line the generator changed.
    QString kept;
    // The generator's lines for the same place that were not taken, one
    // marked text each.
    QStringList generated;
};

struct ProtocolUpdate
{
    QString box; // the new text of the protocol box
    QString generated; // the new skeleton: the draft's next proto_generated
    std::vector<ProtocolConflict> conflicts;
    // The draft's next proto_review: the marks of this update and those of
    // earlier ones whose lines are still there unchanged.
    std::vector<ProtocolReviewMark> review;
    // The ancestor was the skeleton the draft remembers; false when it was
    // guessed from the box (a draft without proto_generated).
    bool from_memory = false;
    bool changed = false; // box differs from the draft's protocol text
};

// The merge for the draft. Fails (with the message to show) when the cycle
// gives no skeleton, or the box holds text that cannot be read as a protocol
// of data alone. An empty box gets the skeleton.
Result<ProtocolUpdate> update_protocol_from_table(const RegimenDraft &draft);

// What became of a line both changed, in one line for the user: "День 8.
// ({d[8]}) рядок залишено як є й позначено для перегляду: «…»".
QString conflict_text(const ProtocolConflict &conflict);

// Puts the update into the draft: its box, proto_generated and proto_review.
void apply_protocol_update(RegimenDraft &draft, const ProtocolUpdate &update);

// The line as the table changes it, for comparing lines across days and
// updates: its marked text with a leading line number " 12. " made " #. ".
QString unnumbered(const QString &marked);

// A placeholder of a drug key in the form the skeleton writes keys (the
// transliterated name and a counter: "oksaliplatyn1", with "_dose",
// "_total" or "_solvent_vol" after it): the key, or "" when the name is
// not of that form.
QString generated_key_of(QStringView placeholder);

} // namespace kavenor
