// What in a protocol box laid out by days no longer follows the drug table:
// a drug under other days than its row gives (protocol-days-differ), a drug
// that is no longer in the table (protocol-drug-removed), a summary line
// that tells other units, route, days or frequency (protocol-summary-
// differs), and the lines an update from the table kept for review
// (protocol-merge-review).
#pragma once

#include "check/finding.h"
#include "draft/regimen_draft.h"
#include "text/protocol_document.h"

#include <QString>

#include <optional>
#include <vector>

namespace kavenor {

// protocol-days-differ and protocol-summary-differs for a box with day
// blocks (nothing for one without, or when the cycle gives no skeleton),
// then protocol-merge-review for the draft's review marks.
std::vector<Finding> protocol_staleness(
    const RegimenDraft &draft, const ProtocolDocument &document);

// The placeholder (its name between the braces) names a drug the table no
// longer has: a key of the form the skeleton writes (see generated_key_of)
// that no row has, and that is not a slip of a name the module knows (one
// within two edits of a live name is taken as a slip unless the remembered
// skeleton used it).
bool names_removed_drug(const RegimenDraft &draft, const QString &name, bool near_live_name);

// protocol-drug-removed for the placeholder at the place.
Finding removed_drug_finding(const QString &name, const DraftPlace &place);

} // namespace kavenor
