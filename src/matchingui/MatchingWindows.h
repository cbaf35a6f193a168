// Registers the numerical and analytic matching windows under their working-window names.
#pragma once

namespace latticor {

// "mtch" the numerical matching window, "anal" the analytic matching window.
void RegisterMatchingWindows();

}  // namespace latticor
