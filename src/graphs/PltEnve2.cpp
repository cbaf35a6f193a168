// The longitudinal envelope plot window.
#include "graphs/PltEnve2.h"

#include <algorithm>
#include <cmath>

#include "core/EpsResults.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "core/ShellServices.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

namespace latticor {

namespace {
// Curve codes (upper edge, centre, lower edge) of views 5..9.
constexpr char ViewCodes[5][3] = {{'K', 'U', 'L'}, {'M', 'V', 'N'}, {'O', 'W', 'P'}, {'Q', '\xA7', 'R'},
                                  {'S', '&', 'T'}};
}  // namespace

// The clamp keeps the index within 0..4 for whatever view comes in: view 7 gives titles[2], "phi
// [deg]", and a view below 5 falls back to the ds title.
const char* TEnvelopeLongWnd::ViewTitle(int view) {
    static const char* titles[5] = {"ds [m]", "dt [ns]", "phi [deg]", "dp/p", "dE [keV]"};
    return titles[std::clamp(view, 5, 9) - 5];
}

// The set-up hangs on the OnCreate event instead of running here, so the graph count, the profile
// values and the scales are read when that event fires.
TEnvelopeLongWnd::TEnvelopeLongWnd(TComponent* owner) : TOrbitGraphWindow(owner) {
    SetHelpPage("plot-longenvelope.html");
    OnCreate = [this](TObject*) { OnCreate_Envelope(); };
}

void TEnvelopeLongWnd::OnCreate_Envelope() {
    StoreBase = 500;
    GraphCount = EnvelopeGraphCount;
    GraphWindowCreate();
    SetCaption("LONGITUDINAL  BEAM  ENVELOPES");
    SetTouch(TouchU(12), "");
    SetTouch(TouchU(9), "s-dt");
    SetTouch(TouchU(11), "");
    SetTouch(TouchL(11), "");
    // UnitLength[UnitCount + 1] serves as the length of one turn, so the axis covers the stored
    // turns end to end. A length of zero falls back to 1 m, because the axis range must not be
    // empty.
    const double length = StoredTurns * UnitLength[UnitCount + 1];
    RealSpaceHRange = {0, length > 0 ? length : 1.0};
    // Each view's full scale: the larger of |largest upper edge| and |smallest lower edge|; values that are not
    // numbers (a time or phase at beta 0) are left out.
    for (int v = 0; v < 5; ++v) {
        // Both extremes start at 0, so the scale is measured from the axis: edges reaching 0.02
        // and -0.03 give NiceAxisStep(0.03).
        double top = 0, bottom = 0;
        for (int i = 1; i <= PlotPositions + 1; ++i) {
            const int k = i - TurnOffset(i);
            const double u = ProfileValue(ViewCodes[v][0], i, k, false), l = ProfileValue(ViewCodes[v][2], i, k, false);
            if (std::isfinite(u)) top = std::max(top, u);
            if (std::isfinite(l)) bottom = std::min(bottom, l);
        }
        // View v + 5 keeps its scale in ScaleMemory[v + 1]; HandleTouch9U relies on this when it
        // reads ScaleMemory[next - 4].
        ScaleMemory[v + 1] = NiceAxisStep(std::max(std::fabs(top), std::fabs(bottom)));
    }
    HorzGridIntervals = 10;
    VertGridIntervals = 4;
    ScaleLayout = 5;
    UpperHMin = LowerHMin = RealSpaceHRange[0];
    UpperHMax = RealSpaceHRange[1];
    UpperVMax = ScaleMemory[1];
    LowerHMax = ScaleMemory[2];
    LowerVMax = ScaleMemory[3];
    ShowLower = false;
    LayoutGraphWindow();
    KeepPointerIn(EnvelopeLongWnd);
}

// Steps through the views 5, 6, 7, 8, 9 and back to 5. The caption names the view that the
// following press is due to show, not the one now drawn: going from 5 (ds) to 6 (dt) writes
// "s-Deg.", which is view 7.
void TEnvelopeLongWnd::HandleTouch9U() {
    int next = 5;
    std::string caption = "s-dt";
    switch (ScaleLayout) {
        case 5: next = 6, caption = "s-Deg."; break;
        case 6:
            // A negative CommonRFFrequency means that there is no single frequency to turn a time
            // into a phase, so view 7 is passed over: the user is told, and 6 leads straight to 8.
            if (CommonRFFrequency >= 0) {
                next = 7, caption = "s-dp/p";
            } else {
                MessageBox("RF is multi-frequency. Cannot show RF phase graph.", "", MB_OK);
                next = 8, caption = "s-dE";
            }
            break;
        case 7: next = 8, caption = "s-dE"; break;
        case 8: next = 9, caption = "s-ds"; break;
        default: break;
    }
    ScaleLayout = next;
    UpperVMax = ScaleMemory[next - 4];
    SetTouch(TouchU(9), caption);
    RepaintPlot();
}

void TEnvelopeLongWnd::OnDblClick_Graph() {
    TOrbitGraphWindow::OnDblClick_Graph();
    RepaintPlot();
}

void TEnvelopeLongWnd::HandleTouch14U() {
    TGraphWindow::HandleTouch14U();
    if (OutputConfirmed) PrintGraph();
}

// The window keeps the display code "EL" for its five views, but the writer is called under a code
// of its own for each, "E5" to "E9". The code is therefore switched just for the call.
void TEnvelopeLongWnd::HandleTouch14L() {
    TGraphWindow::HandleTouch14L();
    if (!OutputConfirmed || ImageOption == 2) return;
    static const char* codes[5] = {"E5", "E6", "E7", "E8", "E9"};
    SetDisplayCode(codes[std::clamp(ScaleLayout, 5, 9) - 5]);
    // 1 means written. Starting from 3 lets the call end in an error text when no writer is
    // installed and nothing sets the result.
    int result = 3;
    if (const TGraphEpsWriter& write = GraphEpsWriter())
        write(result, RangeFirst, RangeLast, UpperVMax, LowerVMax, 0, 0, UpperHMax, LowerHMax, UpperHMin, LowerHMin,
              AllGraphs ? GraphCount : CurrentGraph, PlotPositions, AllGraphs, ShowWall, Settings.EpsPath, false,
              ShowUpper, false, ShowDispersion, HorzGridIntervals, VertGridIntervals);
    // Restored before the result is looked at, so that a failed output also leaves the window with
    // its own code.
    SetDisplayCode("EL");
    if (result == 1) return;
    MessageBox(EpsResultText(result), "ERROR", MB_OK | MB_ICONERROR);
}

// Draws the single upper frame with its titles and lattice bar, then the three curves of the view
// for each graph shown. The result is that of ForEachShownGraph.
bool TEnvelopeLongWnd::DrawPage(const TPlotPage& p) {
    TCanvas& c = *p.Canvas;
    const bool upper = ShowUpper, lower = ShowLower;
    // The frame and bar helpers are shared with windows that have two frames. The flags are forced
    // to "upper only" while they run and put back afterwards, so the user's own choice survives
    // the drawing.
    ShowUpper = true;
    ShowLower = false;
    DrawRealSpaceFrame(p, ViewTitle(ScaleLayout), "", 1);
    if (!p.Printer)
        DrawTitleBox(c, GraphFontBold, "Longitudinal", "bunch", "envelope", PlotLeft, UpperAxisY - HalfFrameHeight,
                     1);
    else
        DrawPrinterTitles(*this, c, PrintFont30, "Longitudinal bunch envelope", "", p.Left, p.UpperAxis,
                          p.HalfHeight, p.Left, p.LowerAxis, p.HalfHeight);
    DrawPlaneBars(p, true);
    ShowUpper = upper;
    ShowLower = lower;
    c.Font().Assign(DataFontItalic);
    c.Font().SetColor(p.Printer ? PrinterColourTitles : ScreenColourText);
    if (!p.Printer)
        DrawLabel(c, EnvelopeOnTrack ? "Note: Track nonlinear. Envelope linear" : "Note: Linear optics",
                  {CentrePanelX, MainAxisY, CentrePanelX + 2 * GraphUnit200, MainAxisY + GraphUnit20}, DT_CENTER,
                  clNone);
    const int view = std::clamp(ScaleLayout, 5, 9) - 5;
    return ForEachShownGraph(p.Printer, [&](int, const TPenSpec& pen) {
        DrawInFrame(c, p.UpperFrame(), [&] {
            // Upper edge, centre and lower edge share one pen, so that the three lines of a graph
            // read as one envelope.
            for (const char code : ViewCodes[view])
                DrawProfileCurve(c, pen, RangeFirst, RangeLast, ClipFirst, ClipLast, UpperHMin, code, false, p.Left,
                                 p.UpperAxis, p.Width, p.HalfHeight, UpperHMin, UpperHMax, UpperVMax);
        });
    });
}

}  // namespace latticor
