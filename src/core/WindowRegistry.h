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
// Removes every registration of windows and launchers (tests).
void ClearWindowRegistry();

// Dialog launchers of libraries above the one that opens them (the main window opens the exchange, aid and
// plot dialogs this way): a launcher is registered under its Exec name ("ExecMadXLoadDlg", ...), creates its
// dialog with the given owner, runs it and returns its modal result.
using TDialogLauncher = std::function<int(TComponent* owner)>;
void RegisterLauncher(std::string_view name, TDialogLauncher launcher);
bool LauncherRegistered(std::string_view name);
// Runs the launcher of name; -1 when none is registered.
int RunLauncher(std::string_view name, TComponent* owner);
// Launchers of dialogs about one lattice position ("ExecElementDlg1", "ExecTrMat", ...).
using TPositionLauncher = std::function<int(TComponent* owner, int position)>;
void RegisterPositionLauncher(std::string_view name, TPositionLauncher launcher);
// Runs the launcher of name for position; -1 when none is registered.
int RunPositionLauncher(std::string_view name, TComponent* owner, int position);

}  // namespace latticor
