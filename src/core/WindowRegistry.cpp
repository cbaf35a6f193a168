// The name-to-factory table of the working windows.
#include "core/WindowRegistry.h"

#include <map>

namespace latticor {

namespace {
// Keeps process-wide tables from a name to a callable, so that a caller can open a window or
// dialog, or start a statistics run, knowing only its name. The Register functions fill the
// tables; the others look a name up and call what they find, and a missing or empty entry gives a
// fallback such as nullptr, -1 or false. Each table is a static inside its accessor, built at
// first use, so registering from static initialisers of other source files works in whatever order
// they run.
std::map<std::string, TWindowFactory, std::less<>>& Registry() {
    static std::map<std::string, TWindowFactory, std::less<>> r;
    return r;
}
std::map<std::string, TDialogLauncher, std::less<>>& Launchers() {
    static std::map<std::string, TDialogLauncher, std::less<>> r;
    return r;
}
// One value shared by the launchers, so it must be read before the next RunLauncher.
int SecondResult = 0;
std::map<std::string, TPositionLauncher, std::less<>>& PositionLaunchers() {
    static std::map<std::string, TPositionLauncher, std::less<>> r;
    return r;
}
std::map<std::string, TStatisticsRun, std::less<>>& StatisticsRuns() {
    static std::map<std::string, TStatisticsRun, std::less<>> runs;
    return runs;
}

TStatisticsWindowLauncher& StatisticsWindow() {
    static TStatisticsWindowLauncher launcher;
    return launcher;
}
std::function<int()>& StatisticsCount() {
    static std::function<int()> count;
    return count;
}

std::map<std::string, TCaptionLauncher, std::less<>>& CaptionLaunchers() {
    static std::map<std::string, TCaptionLauncher, std::less<>> r;
    return r;
}
}  // namespace

void RegisterWorkingWindow(std::string_view name, TWindowFactory factory) {
    Registry()[std::string(name)] = std::move(factory);
}

bool WorkingWindowRegistered(std::string_view name) { return Registry().find(name) != Registry().end(); }

TForm* CreateRegisteredWindow(std::string_view name, TComponent* owner) {
    // The std::less<> of the map lets find compare the string_view directly; only registering
    // builds a std::string, for the key.
    const auto it = Registry().find(name);
    // Calling an empty std::function throws std::bad_function_call, so an empty factory is treated
    // like an unknown name.
    if (it == Registry().end() || !it->second) return nullptr;
    return it->second(owner);
}

// Must not be called from inside a registered function, which would be destroyed while it runs.
void ClearWindowRegistry() {
    Registry().clear();
    Launchers().clear();
    PositionLaunchers().clear();
    CaptionLaunchers().clear();
    StatisticsRuns().clear();
    StatisticsWindow() = nullptr;
    StatisticsCount() = nullptr;
}

void RegisterLauncher(std::string_view name, TDialogLauncher launcher) {
    Launchers()[std::string(name)] = std::move(launcher);
}

bool LauncherRegistered(std::string_view name) {
    const auto it = Launchers().find(name);
    return it != Launchers().end() && it->second;
}

int RunLauncher(std::string_view name, TComponent* owner) {
    // Reset before the lookup, so a call that ends in -1 also leaves 0. A launcher that calls
    // RunLauncher itself must set its second result after that inner call.
    SecondResult = 0;
    const auto it = Launchers().find(name);
    if (it == Launchers().end() || !it->second) return -1;
    return it->second(owner);
}

void SetLauncherSecondResult(int value) { SecondResult = value; }
int LauncherSecondResult() { return SecondResult; }
void RegisterPositionLauncher(std::string_view name, TPositionLauncher launcher) {
    PositionLaunchers()[std::string(name)] = std::move(launcher);
}

bool PositionLauncherRegistered(std::string_view name) {
    const auto it = PositionLaunchers().find(name);
    return it != PositionLaunchers().end() && it->second;
}

// Unlike RunLauncher, this leaves SecondResult as it was.
int RunPositionLauncher(std::string_view name, TComponent* owner, int position) {
    const auto it = PositionLaunchers().find(name);
    if (it == PositionLaunchers().end() || !it->second) return -1;
    return it->second(owner, position);
}

void RegisterCaptionLauncher(std::string_view name, TCaptionLauncher launcher) {
    CaptionLaunchers()[std::string(name)] = std::move(launcher);
}

int RunCaptionLauncher(std::string_view name, TComponent* owner, std::string_view caption, int mode) {
    const auto it = CaptionLaunchers().find(name);
    if (it == CaptionLaunchers().end() || !it->second) return -1;
    return it->second(owner, caption, mode);
}

}  // namespace latticor

namespace latticor {

bool CaptionLauncherRegistered(std::string_view name) {
    const auto it = CaptionLaunchers().find(name);
    return it != CaptionLaunchers().end() && it->second;
}

void RegisterStatisticsRun(std::string_view code, TStatisticsRun run) {
    StatisticsRuns()[std::string(code)] = std::move(run);
}

bool StatisticsRunRegistered(std::string_view code) {
    const auto it = StatisticsRuns().find(code);
    return it != StatisticsRuns().end() && it->second;
}

// True means that the run was called, not that it reported a position; on false, observation keeps
// the caller's value.
bool RunStatistics(std::string_view code, TComponent* window, TProgressBar* bar, int& observation) {
    const auto it = StatisticsRuns().find(code);
    if (it == StatisticsRuns().end() || !it->second) return false;
    it->second(window, bar, observation);
    return true;
}

void RegisterStatisticsWindow(TStatisticsWindowLauncher launcher, std::function<int()> setCount) {
    StatisticsWindow() = std::move(launcher);
    StatisticsCount() = std::move(setCount);
}

// The first parentheses fetch the stored function, the second call it.
int StatisticsSetCount() { return StatisticsCount() ? StatisticsCount()() : 0; }

// Needs both functions, while ShowStatisticsWindow needs the launcher alone.
bool StatisticsWindowRegistered() { return StatisticsWindow() && StatisticsCount(); }

bool ShowStatisticsWindow(TComponent* owner, int observation, char plane) {
    if (!StatisticsWindow()) return false;
    StatisticsWindow()(owner, observation, plane);
    return true;
}

}  // namespace latticor
