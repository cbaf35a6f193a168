// Screen metrics and the busy cursor of the form framework. Qt-free; the widget layer supplies the real
// screen size, a test may set its own.
#pragma once

#include <functional>

namespace latticor {

enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17 };

// The screen size (SM_CXSCREEN, SM_CYSCREEN) and the client size of a full-screen window (SM_CXFULLSCREEN,
// SM_CYFULLSCREEN) in pixels; 0 for any other index. Without a provider and without a set size the screen is
// 1024 x 768.
int GetSystemMetrics(int index);
// A test's screen: both the screen and the full-screen client area become width x height until cleared.
void SetScreenSizeOverride(int width, int height);
void ClearScreenSizeOverride();
// Installed by the widget layer: returns the metric of the real display.
void SetScreenMetricsProvider(std::function<int(int index)> provider);

// The wait cursor of a long calculation: shown while busy, the arrow again afterwards. The widget layer installs
// what shows it; without a handler nothing is shown.
void ShowBusyCursor(bool busy);
void SetBusyCursorHandler(std::function<void(bool busy)> handler);

}  // namespace latticor
