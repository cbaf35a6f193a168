// Registration of the frame's windows (the main working window and the notebook) with the window registry.
#pragma once

namespace latticor {

// Also installs the notebook appender.
void RegisterFrameWindows();
// Text blocks of the dialogs below the frame go to the notebook window (its caret follows when it is visible).
void InstallNotebookAppender();

}  // namespace latticor
