// The working-window registry: each window library registers a factory under its working-window name ("main",
// "edit", "ring", ...), and the main form creates windows through it without linking the window libraries.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace latticor {

class TComponent;
class TForm;
class TProgressBar;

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
// A launcher whose dialog has a second result (the beam items of ExecLoadMADXDlg) sets it while it runs; it is 0
// at the start of every RunLauncher.
void SetLauncherSecondResult(int value);
int LauncherSecondResult();
// Launchers of dialogs about one lattice position ("ExecElementDlg1", "ExecTrMat", ...).
using TPositionLauncher = std::function<int(TComponent* owner, int position)>;
void RegisterPositionLauncher(std::string_view name, TPositionLauncher launcher);
// Runs the launcher of name for position; -1 when none is registered.
int RunPositionLauncher(std::string_view name, TComponent* owner, int position);
bool PositionLauncherRegistered(std::string_view name);
// Launchers of dialogs given a caption and a mode ("ExecKickEnvironDlg").
using TCaptionLauncher = std::function<int(TComponent* owner, std::string_view caption, int mode)>;
void RegisterCaptionLauncher(std::string_view name, TCaptionLauncher launcher);
// Runs the launcher of name with caption and mode; -1 when none is registered.
int RunCaptionLauncher(std::string_view name, TComponent* owner, std::string_view caption, int mode);
bool CaptionLauncherRegistered(std::string_view name);

// The random-machine statistics of the ring and line windows, registered by the statistics library: a run per
// command code ("CS", "BS", "ES", "TS", "MS", "CC", "JS") generates the machines with the window's progress bar
// and sets observation where the run reports one; the statistics window is opened modally with the window as
// owner, the observation position and the plane; setCount gives the number of machines in the statistics memory.
using TStatisticsRun = std::function<void(TComponent* window, TProgressBar* bar, int& observation)>;
using TStatisticsWindowLauncher = std::function<void(TComponent* owner, int observation, char plane)>;
void RegisterStatisticsRun(std::string_view code, TStatisticsRun run);
bool StatisticsRunRegistered(std::string_view code);
// Runs the code's run; false when none is registered.
bool RunStatistics(std::string_view code, TComponent* window, TProgressBar* bar, int& observation);
void RegisterStatisticsWindow(TStatisticsWindowLauncher launcher, std::function<int()> setCount);
// The machines held; 0 while no statistics window is registered.
int StatisticsSetCount();
bool StatisticsWindowRegistered();
// Opens the statistics window; false when none is registered.
bool ShowStatisticsWindow(TComponent* owner, int observation, char plane);

}  // namespace latticor
