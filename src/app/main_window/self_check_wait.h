// The self-check of a built module, run without freezing the window: python
// runs on its own while a modal progress box keeps the form from being
// edited meanwhile, and "Скасувати" stops it.
#pragma once

#include "preview/self_check.h"

#include <optional>

class QWidget;

namespace kavenor {

struct BuiltModule;

// The self-check's outcome, or nothing when the user cancelled it. window:
// the progress box's owner.
std::optional<SelfCheckResult> wait_for_self_check(QWidget *window, const BuiltModule &module);

} // namespace kavenor
