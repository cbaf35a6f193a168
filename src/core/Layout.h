// The screen layout units: pixel sizes scaled from the screen width, so that every window, panel and font of
// the program keeps its proportions. Set at start-up by ScaleToScreen and by working windows on resize.
#pragma once

namespace latticor {

// Reference width of the screen units, working-area height and reference width of the graph units [pixels].
inline int ScreenWidth = 1024, ScreenHeight = 768, GraphWidth = 1014;

// ScreenUnit<n> = round(ScreenWidth x n / 1024); ScreenUnit30 and ScreenUnit60 are sums of units.
inline int ScreenUnit2 = 2, ScreenUnit4 = 4, ScreenUnit10 = 10, ScreenUnit20 = 20, ScreenUnit25 = 25,
           ScreenUnit30 = 30, ScreenUnit40 = 40, ScreenUnit50 = 50, ScreenUnit60 = 60, ScreenUnit80 = 80,
           ScreenUnit100 = 100, ScreenUnit160 = 160, ScreenUnit200 = 200, ScreenUnit250 = 250,
           ScreenUnit500 = 500, ScreenUnit640 = 640, ScreenUnit800 = 800, ScreenUnit1000 = 1000;
// GraphUnit<n> = round(GraphWidth x n / 1024); GraphUnit30 and GraphUnit60 are sums of units.
inline int GraphUnit2 = 2, GraphUnit4 = 4, GraphUnit10 = 10, GraphUnit20 = 20, GraphUnit25 = 25, GraphUnit30 = 30,
           GraphUnit40 = 40, GraphUnit50 = 50, GraphUnit60 = 60, GraphUnit80 = 80, GraphUnit100 = 99,
           GraphUnit160 = 158, GraphUnit200 = 198, GraphUnit250 = 248, GraphUnit500 = 495, GraphUnit640 = 634,
           GraphUnit800 = 792, GraphUnit1000 = 990;

// round(width x n / 1024), halves to even.
int ScaledUnit(int width, int n);
// Recomputes the eighteen screen units from ScreenWidth.
void ComputeScreenUnits();
// Recomputes the eighteen graph units from GraphWidth.
void ComputeGraphUnits();
// Data-sheet rows that fit a client height: (height - U200 - U10) div U20, within 12..48.
int RowsForHeight(int clientHeight);

// Start-up scaling: ScreenWidth from the full-screen client width (at most 1024, and narrowed to height / 0.76
// on a screen too wide for its height), ScreenHeight, GraphWidth = ScreenWidth - 10, all units, VisibleRows 24,
// and the physical data tables through the filler installed with SetPhysicalTablesFiller.
void ScaleToScreen();
// The routine that fills the physical data tables (installed by the program, which links the beam kernel).
void SetPhysicalTablesFiller(void (*filler)());

}  // namespace latticor
