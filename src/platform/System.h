// Screen metrics and the busy cursor of the form framework. Qt-free; the widget layer supplies the real
// screen size, a test may set its own.
#pragma once

#include <functional>

namespace latticor {

enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CYCAPTION = 4, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17 };

// The screen size (SM_CXSCREEN, SM_CYSCREEN), the height of a window's title bar (SM_CYCAPTION) and the client
// size of a full-screen window (SM_CXFULLSCREEN, SM_CYFULLSCREEN: the work area less a title bar) in pixels; 0
// for any other index. Without a provider and without a set size the screen is 1024 x 768.
int GetSystemMetrics(int index);
// A test's screen of width x height until cleared: a screen without task bar, its full-screen client area the
// screen less the title bar the provider gives, as a real display of that size has it.
void SetScreenSizeOverride(int width, int height);
void ClearScreenSizeOverride();
// Installed by the widget layer: returns the metric of the real display.
void SetScreenMetricsProvider(std::function<int(int index)> provider);

// The wait cursor of a long calculation: shown while busy, the arrow again afterwards. The widget layer installs
// what shows it; without a handler nothing is shown.
void ShowBusyCursor(bool busy);
void SetBusyCursorHandler(std::function<void(bool busy)> handler);

}  // namespace latticor
