// The screen layout units and the start-up scaling from the screen size.
#include "core/Layout.h"

#include "core/Globals.h"
#include "core/NumberText.h"
#include "platform/System.h"

namespace latticor {

namespace {
// Derives the global layout units from the full-screen client area that Windows reports.
// ScaleToScreen settles ScreenWidth and ScreenHeight, takes GraphWidth from the final width, and
// then has the two Compute functions rewrite the units through ScaledUnit. The widths must be set
// first, since the units do not follow them by themselves. RowsForHeight reads whatever screen
// units are current.
void (*physicalTablesFiller)() = nullptr;
}

int ScaledUnit(int width, int n) { return int(Round(double(width) * n / 1024.0)); }

void ComputeScreenUnits() {
    const int w = ScreenWidth;
    ScreenUnit2 = ScaledUnit(w, 2);
    ScreenUnit4 = ScaledUnit(w, 4);
    ScreenUnit10 = ScaledUnit(w, 10);
    ScreenUnit20 = ScaledUnit(w, 20);
    ScreenUnit25 = ScaledUnit(w, 25);
    ScreenUnit40 = ScaledUnit(w, 40);
    ScreenUnit50 = ScaledUnit(w, 50);
    ScreenUnit80 = ScaledUnit(w, 80);
    ScreenUnit100 = ScaledUnit(w, 100);
    ScreenUnit160 = ScaledUnit(w, 160);
    ScreenUnit200 = ScaledUnit(w, 200);
    ScreenUnit250 = ScaledUnit(w, 250);
    ScreenUnit500 = ScaledUnit(w, 500);
    ScreenUnit640 = ScaledUnit(w, 640);
    ScreenUnit800 = ScaledUnit(w, 800);
    ScreenUnit1000 = ScaledUnit(w, 1000);
    // Adding rounded units can differ from scaling 30 directly: at width 800 this gives 16 + 8 =
    // 24, not 23.
    ScreenUnit30 = ScreenUnit20 + ScreenUnit10;
    ScreenUnit60 = ScreenUnit40 + ScreenUnit20;
}

void ComputeGraphUnits() {
    const int w = GraphWidth;
    GraphUnit2 = ScaledUnit(w, 2);
    GraphUnit4 = ScaledUnit(w, 4);
    GraphUnit10 = ScaledUnit(w, 10);
    GraphUnit20 = ScaledUnit(w, 20);
    GraphUnit25 = ScaledUnit(w, 25);
    GraphUnit40 = ScaledUnit(w, 40);
    GraphUnit50 = ScaledUnit(w, 50);
    GraphUnit80 = ScaledUnit(w, 80);
    GraphUnit100 = ScaledUnit(w, 100);
    GraphUnit160 = ScaledUnit(w, 160);
    GraphUnit200 = ScaledUnit(w, 200);
    GraphUnit250 = ScaledUnit(w, 250);
    GraphUnit500 = ScaledUnit(w, 500);
    GraphUnit640 = ScaledUnit(w, 640);
    GraphUnit800 = ScaledUnit(w, 800);
    GraphUnit1000 = ScaledUnit(w, 1000);
    GraphUnit30 = GraphUnit20 + GraphUnit10;
    GraphUnit60 = GraphUnit40 + GraphUnit20;
}

int RowsForHeight(int clientHeight) {
    // With units 200, 10 and 20, a height of 768 gives 558 / 20 = 27 rows; a zero unit falls back
    // to 12 instead of dividing by zero.
    const int rows = ScreenUnit20 > 0 ? (clientHeight - ScreenUnit200 - ScreenUnit10) / ScreenUnit20 : 12;
    return rows < 12 ? 12 : rows > 48 ? 48 : rows;
}

void ScaleToScreen() {
    ScreenWidth = GetSystemMetrics(SM_CXFULLSCREEN);
    if (ScreenWidth > 1024) ScreenWidth = 1024;
    ScreenHeight = GetSystemMetrics(SM_CYFULLSCREEN);
    // For 1024 x 700, 778 exceeds 700, so the width becomes 921; this must precede GraphWidth and
    // the units.
    if (Round(0.76 * ScreenWidth) > ScreenHeight) ScreenWidth = int(Round(ScreenHeight * 1.3157894736842106));
    GraphWidth = ScreenWidth - 10;
    ComputeScreenUnits();
    VisibleRows = 24;
    ComputeGraphUnits();
    if (physicalTablesFiller) physicalTablesFiller();
}

// Install before ScaleToScreen, which skips a null filler; a later call replaces the earlier one.
void SetPhysicalTablesFiller(void (*filler)()) { physicalTablesFiller = filler; }

}  // namespace latticor
