// Where the plot windows of this library make themselves known: the factories that the working windows'
// graph commands open by class name, and the EPS writer behind the plots' Write touch.
#pragma once

#include "graphs/Wnd_Grph.h"

namespace latticor {

// Registers the plot windows with the graph choice of the working windows.
void RegisterGraphWindows();

}  // namespace latticor
