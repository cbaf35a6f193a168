// The name-to-factory table of the working windows.
#include "core/WindowRegistry.h"

#include <map>

namespace latticor {

namespace {
std::map<std::string, TWindowFactory, std::less<>>& Registry() {
    static std::map<std::string, TWindowFactory, std::less<>> r;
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

void ClearWindowRegistry() { Registry().clear(); }

}  // namespace latticor
