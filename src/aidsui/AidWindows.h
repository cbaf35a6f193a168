// The design-aid dialogs registered as launchers under their Exec names, for the main and ring windows.
#pragma once

namespace latticor {

void RegisterAidWindows();

}  // namespace latticor
