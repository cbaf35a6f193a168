// The working-window registry: each window library registers a factory under its working-window name ("main",
// "edit", "ring", ...), and the main form creates windows through it without linking the window libraries.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace latticor {

class TComponent;
class TForm;

// Creates the window with the given owner and returns it (the window may already be shown).
using TWindowFactory = std::function<TForm*(TComponent* owner)>;

// Registers (or replaces) the factory of a working-window name; the notebook window registers as "notebook".
void RegisterWorkingWindow(std::string_view name, TWindowFactory factory);
// True when a factory is registered for name.
bool WorkingWindowRegistered(std::string_view name);
// Creates the window of name; nullptr when none is registered.
TForm* CreateRegisteredWindow(std::string_view name, TComponent* owner);
// Removes every registration (tests).
void ClearWindowRegistry();

}  // namespace latticor
