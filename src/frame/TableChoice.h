// Where the graph windows make themselves known to the table and graph choice of the working windows.
#pragma once

#include <string_view>

#include "core/WindowRegistry.h"

namespace latticor {

// Registers the factory of a plot window class ("TTwissTranWnd", "TGeomWnd", ...). The factory creates the
// window with the working window as owner, stores it in the class's instance reference and returns it; the
// graph commands of the working windows open nothing for a class that has not been registered.
void RegisterGraphWindow(std::string_view windowClass, TWindowFactory factory);
bool GraphWindowRegistered(std::string_view windowClass);
// True when table id has a plot and a window for it has been registered (the Graph button is then live).
bool TableGraphAvailable(int id);

}  // namespace latticor
