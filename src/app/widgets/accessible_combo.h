// Screen readers on Linux are told a drop-down's current value as its name
// (Qt's own accessible drop-down does so there), so "Одиниці:" was read as
// "мг/кв.м.". Our drop-downs are named by their label or purpose instead,
// with the value as their accessible value and description.
#pragma once

namespace kavenor {

// Makes every QComboBox of the process use that naming; safe to call more
// than once.
void install_accessible_combos();

} // namespace kavenor
