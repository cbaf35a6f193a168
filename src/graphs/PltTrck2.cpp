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
    return NiceAxisStep(std::max(std::fabs(PairArrayMax(OrbitLong, 1, n + 1, column)),
                                 std::fabs(PairArrayMin(OrbitLong, 1, n + 1, column))));
}
// The per-mille momentum code of the profile curves.
constexpr char PerMilleMomentum = '@';
}  // namespace

TTrackLongWnd::TTrackLongWnd(TComponent* owner) : TOrbitGraphWindow(owner) {
    OnCreate = [this](TObject*) { OnCreate_Track(); };
}

void TTrackLongWnd::OnCreate_Track() {
    StoreBase = 200;
    GraphCount = TrackGraphCount;
    GraphWindowCreate();
    SetCaption("LONGITUDINAL  TRAJECTORY  PLOTS");
    SetTouch(TouchU(3), "Upper");
    SetTouch(TouchU(11), "");
    SetTouch(TouchL(11), "");
    SetTouch(TouchU(12), "");
    ScaleMemory[0] = MemberScale(PlotPositions, 1);
    ScaleMemory[1] = MemberScale(PlotPositions, 2);
    const double length = StoredTurns * UnitLength[UnitCount + 1];
    RealSpaceHRange = {0, length > 0 ? length : 1.0};
    RealSpaceGrid = {10, 4};
    ScaleLayout = 2;
    ClipFirst = TrajectoryStart();
    ClipLast = PlotPositions;
    UpperHMin = LowerHMin = RealSpaceHRange[0];
    UpperHMax = LowerHMax = RealSpaceHRange[1];
    UpperVMax = ScaleMemory[0];
    LowerVMax = ScaleMemory[1];
    HorzGridIntervals = 10;
    VertGridIntervals = 4;
    LayoutGraphWindow();
    TrackLongWnd = this;
}

void TTrackLongWnd::HandleTouch3U() { CyclePlanes(TouchU(3), {"Upper", "Lower", "Both"}); }

void TTrackLongWnd::HandleTouch14U() {
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

void TTrackLongWnd::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (!OutputConfirmed || ImageOption == 2) return;
    const int result = WriteEps(false);
    if (result == 1) return;
    MessageBox(EpsResultText(result), "ERROR", MB_OK | MB_ICONERROR);
}

bool TTrackLongWnd::DrawPage(const TPage& p) {
    TCanvas& c = *p.Canvas;
    DrawRealSpaceFrame(p, "[m]", "[0/00]", 1000);
    if (!p.Printer) {
        if (ShowUpper)
            DrawTitleBox(c, GraphFontBold, "Lead/lag wrt", "synchronous", "particle", PlotLeft,
                         UpperAxisY - HalfFrameHeight, 1);
        if (ShowLower)
            DrawTitleBox(c, GraphFontBold, "dp/p wrt", "synchronous", "particle", PlotLeft,
                         LowerAxisY - HalfFrameHeight, 1);
    } else {
        DrawPrinterTitles(*this, c, PrintFont30, ShowUpper ? "Lead/lag [m] wrt synchronous particle" : "",
                          ShowLower ? "Relative momentum deviation wrt synchronous particle" : "", p.Left,
                          p.UpperAxis, p.HalfHeight, p.Left, p.LowerAxis, p.HalfHeight);
    }
    DrawPlaneBars(p);
    return ForEachShownGraph(p.Printer, [&](int, const TPenSpec& pen) {
        if (ShowUpper)
            DrawProfileCurve(c, pen, RangeFirst, RangeLast, ClipFirst, ClipLast, UpperHMin, 'Y', false, p.Left,
                             p.UpperAxis, p.Width, p.HalfHeight, UpperHMin, UpperHMax, UpperVMax);
        if (ShowLower)
            DrawProfileCurve(c, pen, RangeFirst, RangeLast, ClipFirst, ClipLast, LowerHMin, PerMilleMomentum, false,
                             p.Left, p.LowerAxis, p.Width, p.HalfHeight, LowerHMin, LowerHMax, LowerVMax);
    });
}

}  // namespace latticor
