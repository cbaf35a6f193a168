// The longitudinal trajectory plot window.
#include "graphs/PltTrck2.h"

#include <algorithm>
#include <cmath>

#include "core/EpsResults.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

namespace {
// The full scale of one member of OrbitLong over positions 1..n + 1.
double MemberScale(int n, int column) {
    // The axis is symmetric about zero, so the end further from zero counts: values from -0.03 to
    // 0.01 give NiceAxisStep(0.03). Position n + 1 is the exit of the last element and belongs to
    // the curve.
    return NiceAxisStep(std::max(std::fabs(PairArrayMax(OrbitLong, 1, n + 1, column)),
                                 std::fabs(PairArrayMin(OrbitLong, 1, n + 1, column))));
}
// The per-mille momentum code of the profile curves.
constexpr char PerMilleMomentum = '@';
}  // namespace

TTrackLongWnd::TTrackLongWnd(TComponent* owner) : TOrbitGraphWindow(owner) {
    SetHelpPage("plot-longtrajectory.html");
    OnCreate = [this](TObject*) { OnCreate_Track(); };
}

// Uses the same store base and graph count as the transverse trajectory window, so both show the
// same stored graphs.
void TTrackLongWnd::OnCreate_Track() {
    StoreBase = 200;
    GraphCount = TrackGraphCount;
    GraphWindowCreate();
    SetCaption("LONGITUDINAL  TRAJECTORY  PLOTS");
    SetTouch(TouchU(3), "Upper");
    ClearTouches({TouchU(11), TouchL(11), TouchU(12)});
    // Column 1 is the lead or lag for the upper frame, column 2 the momentum deviation for the
    // lower. They differ in unit, so unlike the two transverse planes they get separate scales.
    ScaleMemory[0] = MemberScale(PlotPositions, 1);
    ScaleMemory[1] = MemberScale(PlotPositions, 2);
    // Both scales must be known by now, since they are handed over as the vertical limits of the
    // two frames.
    OpenAlongS(StoredTurns * UnitLength[UnitCount + 1], TrajectoryStart(), ScaleMemory[0], ScaleMemory[1]);
    KeepPointerIn(TrackLongWnd);
}

void TTrackLongWnd::HandleTouch3U() { CyclePlanes(TouchU(3), {"Upper", "Lower", "Both"}); }

void TTrackLongWnd::HandleTouch14U() {
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

void TTrackLongWnd::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    // The wall flag is fixed at false because a longitudinal plot has no chamber wall.
    if (EpsChosen()) ReportEps(WriteEps(false, ShowDispersion));
}

// Draws the frames, titles and bars once, then the two curves of each graph, leaving out the frame
// the user has switched off.
bool TTrackLongWnd::DrawPage(const TPlotPage& p) {
    TCanvas& c = *p.Canvas;
    // The 1000 goes with the per-mille unit of the lower frame: a dp/p of 0.002 reads as 2.
    DrawRealSpaceFrame(p, "[m]", "[0/00]", 1000);
    DrawFrameTitles(p, false, {"Lead/lag wrt", "synchronous", "particle", "Lead/lag [m] wrt synchronous particle"},
                    {"dp/p wrt", "synchronous", "particle", "Relative momentum deviation wrt synchronous particle"});
    DrawPlaneBars(p, true);
    return ForEachShownGraph(p.Printer, [&](int, const TPenSpec& pen) {
        if (ShowUpper)
            DrawInFrame(c, p.UpperFrame(), [&] {
                DrawProfileCurve(c, pen, RangeFirst, RangeLast, ClipFirst, ClipLast, UpperHMin, 'Y', false, p.Left,
                                 p.UpperAxis, p.Width, p.HalfHeight, UpperHMin, UpperHMax, UpperVMax);
            });
        if (ShowLower)
            DrawInFrame(c, p.LowerFrame(), [&] {
                DrawProfileCurve(c, pen, RangeFirst, RangeLast, ClipFirst, ClipLast, LowerHMin, PerMilleMomentum,
                                 false, p.Left, p.LowerAxis, p.Width, p.HalfHeight, LowerHMin, LowerHMax, LowerVMax);
            });
    });
}

}  // namespace latticor
