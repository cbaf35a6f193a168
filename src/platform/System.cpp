// Screen metrics and the busy cursor.
#include "platform/System.h"

namespace latticor {

namespace {
struct Metrics {
    bool overridden = false;
    int width = 0, height = 0;
    std::function<int(int)> provider;
};
// The static is built at the first call, so setters called during program start find it ready.
Metrics& State() {
    static Metrics m;
    return m;
}
}  // namespace

int GetSystemMetrics(int index) {
    Metrics& m = State();
    // Asked of the provider even under an overridden size, which has no title bar height of its
    // own.
    if (index == SM_CYCAPTION) return m.provider ? m.provider(index) : 0;
    if (index != SM_CXSCREEN && index != SM_CYSCREEN && index != SM_CXFULLSCREEN && index != SM_CYFULLSCREEN)
        return 0;
    bool horizontal = index == SM_CXSCREEN || index == SM_CXFULLSCREEN;
    if (m.overridden) {
        // With an override of 1024 x 768 and a title bar of 20, the full-screen client height is
        // 748.
        if (index == SM_CYFULLSCREEN) return m.height - GetSystemMetrics(SM_CYCAPTION);
        return horizontal ? m.width : m.height;
    }
    if (m.provider) return m.provider(index);
    return horizontal ? 1024 : 768;
}

void SetScreenSizeOverride(int width, int height) {
    State().overridden = true;
    State().width = width;
    State().height = height;
}

// Only the flag is reset: the stored size stays but is no longer read, and the provider or the
// default answers again.
void ClearScreenSizeOverride() { State().overridden = false; }

void SetScreenMetricsProvider(std::function<int(int)> provider) { State().provider = std::move(provider); }

namespace {
std::function<void(bool)>& BusyHandler() {
    static std::function<void(bool)> h;
    return h;
}
}  // namespace

void ShowBusyCursor(bool busy) {
    if (BusyHandler()) BusyHandler()(busy);
}

void SetBusyCursorHandler(std::function<void(bool)> handler) { BusyHandler() = std::move(handler); }

}  // namespace latticor
