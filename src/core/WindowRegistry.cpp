// The name-to-factory table of the working windows.
#include "core/WindowRegistry.h"

#include <map>

namespace latticor {

namespace {
std::map<std::string, TWindowFactory, std::less<>>& Registry() {
    static std::map<std::string, TWindowFactory, std::less<>> r;
    return r;
}
std::map<std::string, TDialogLauncher, std::less<>>& Launchers() {
    static std::map<std::string, TDialogLauncher, std::less<>> r;
    return r;
}
std::map<std::string, TPositionLauncher, std::less<>>& PositionLaunchers() {
    static std::map<std::string, TPositionLauncher, std::less<>> r;
    return r;
}
}  // namespace

void RegisterWorkingWindow(std::string_view name, TWindowFactory factory) {
    Registry()[std::string(name)] = std::move(factory);
}

bool WorkingWindowRegistered(std::string_view name) { return Registry().find(name) != Registry().end(); }

TForm* CreateRegisteredWindow(std::string_view name, TComponent* owner) {
    const auto it = Registry().find(name);
    if (it == Registry().end() || !it->second) return nullptr;
    return it->second(owner);
}

void ClearWindowRegistry() {
    Registry().clear();
    Launchers().clear();
    PositionLaunchers().clear();
}

void RegisterLauncher(std::string_view name, TDialogLauncher launcher) {
    Launchers()[std::string(name)] = std::move(launcher);
}

bool LauncherRegistered(std::string_view name) {
    const auto it = Launchers().find(name);
    return it != Launchers().end() && it->second;
}

int RunLauncher(std::string_view name, TComponent* owner) {
    const auto it = Launchers().find(name);
    if (it == Launchers().end() || !it->second) return -1;
    return it->second(owner);
}

void RegisterPositionLauncher(std::string_view name, TPositionLauncher launcher) {
    PositionLaunchers()[std::string(name)] = std::move(launcher);
}

int RunPositionLauncher(std::string_view name, TComponent* owner, int position) {
    const auto it = PositionLaunchers().find(name);
    if (it == PositionLaunchers().end() || !it->second) return -1;
    return it->second(owner, position);
}

}  // namespace latticor
