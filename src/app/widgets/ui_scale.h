// The interface scale: a multiple of the toolkit's normal size (1.0 normal,
// 1.25 a quarter larger), applied to the application font so that text and
// every widget sized by it grow together.
#pragma once

namespace kavenor {

// Scales the application font to factor times the font the process started
// with. Returns false (and changes nothing) for a factor that is not a
// finite number between 0.5 and 4.
bool apply_ui_scale(double factor);
double current_ui_scale();

} // namespace kavenor
