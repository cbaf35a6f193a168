// The analysis library's entries in the window registry: the ring and line windows, and the dialogs that the
// main window opens for them.
#pragma once

namespace latticor {

void RegisterAnalysisWindows();

}  // namespace latticor
