// Registration of the frame's windows (the main working window and the notebook) with the window registry.
#pragma once

namespace latticor {

void RegisterFrameWindows();

}  // namespace latticor
