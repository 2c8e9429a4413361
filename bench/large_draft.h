// The large draft of the generation benchmarks: 60 drugs over a 365-day
// cycle, 10 combined infusions, 2,000 comment lines, its protocol box holding
// its skeleton.
#pragma once

#include "draft/regimen_draft.h"

namespace kavenor::bench {

RegimenDraft large_draft_with_skeleton();

} // namespace kavenor::bench
