// The trajectory and closed-orbit plots: curves through the orbit tables at the element boundaries from the
// trajectory's start, the views and their scales, the plane cycles, walls, multi-turn bars, the monitor and
// corrector marks, the bars of a measured orbit, the orbit correction with its graph store, printing and
// screenshots.
#include <cmath>
#include <filesystem>

#include "beam/OrbitBumps.h"
#include "beam/OrbitFixtures.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "core/Random.h"
#include "errorsui/Dlg_COCO.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphTestSupport.h"
#include "graphs/PltCOrbt.h"
#include "graphs/PltTrck1.h"
#include "graphs/PltTrck2.h"
#include "optics/ArrayStatistics.h"
#include "platform/Printer.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

std::string ScreenshotPath(const std::string& name) {
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    return std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name;
}

// Builds a small ring and fills the orbit tables by hand, so that a test can work out the pixel of
// a table entry and look for it among the logged line ends. Position i is the entrance of unit i
// and thus the exit of unit i-1; the pair tables hold its coordinate at 2i-1 and its slope at 2i.
class OrbitPlotTest : public GraphWindowTest {
protected:
    // cells x (QF, HPU, D, B, HCORR, D, QD, VPU, D, B, VCORR, D), analysed as a ring.
    void BuildRing(int cells = 6) {
        SetNamedBeam(1, 1.0);
        // Two bends per cell share the full circle: 6 cells give 12 bends of pi/6 each.
        const double angle = 2 * std::acos(-1.0) / (2 * cells);
        for (int c = 0; c < cells; ++c) {
            // AddUnit returns the index of the new unit, which places the strength. A cell has 12
            // units and is 7 m long, so the default ring has 72 units; the tests rely on this
            // numbering, for example unit 5 is the first HCORR and unit 14 the second HPU.
            QuadK[AddUnit("QF", "QUADR", 0.5)] = -0.8;
            AddUnit("PH", "HPU", 0);
            AddUnit("D", "DRIFT", 0.5);
            BendAngleX[AddUnit("B", "SBEND", 2.0)] = angle;
            AddUnit("CH", "HCORR", 0);
            AddUnit("D", "DRIFT", 0.5);
            QuadK[AddUnit("QD", "QUADR", 0.5)] = 0.8;
            AddUnit("PV", "VPU", 0);
            AddUnit("D", "DRIFT", 0.5);
            BendAngleX[AddUnit("B", "SBEND", 2.0)] = angle;
            AddUnit("CV", "VCORR", 0);
            AddUnit("D", "DRIFT", 0.5);
        }
        ScanLatticeContents();
        AnalyseRing();
    }
    // A trajectory as the bump and steering commands leave it, zero before position start.
    static void SetTrajectory(int start, int positions) {
        // One position more than units, since the exit of the last unit is a point of the curve
        // too.
        for (int i = 1; i <= positions + 1; ++i) {
            const double on = i >= start ? 1 : 0;
            OrbitX[2 * i - 1] = on * 2e-3 * std::sin(0.3 * i);
            OrbitX[2 * i] = on * 1e-4 * std::cos(0.3 * i);
            OrbitZ[2 * i - 1] = on * 1e-3 * std::cos(0.2 * i);
            OrbitZ[2 * i] = on * -2e-4 * std::sin(0.2 * i);
        }
        // The start position travels in the orbit table itself, in a slot far beyond the positions
        // filled above. The transverse plot takes its ClipFirst from it.
        OrbitX[2 * 5003 - 1] = start;
        StatusFlags[TrajectoryValid] = true;
        LinearTrajectory = true;
    }
    template <class T>
    T* Open(void (TQuarn_Window::*opener)(), T*& newest) {
        // A missing window is reported here but the null pointer is still returned, so callers
        // need their own ASSERT before using it. The repaint leaves the logs with the calls of a
        // single paint.
        T* w = OpenThrough(opener, newest);
        EXPECT_NE(w, nullptr);
        if (w) Repaint(*w);
        return w;
    }
    // The pixel of a value at the end of position k (s summed over units 1..k) in a frame along s.
    static TPoint At(const TGraphWindow& w, int k, double v, int axis, double vMax) {
        // TurnOffset leads a unit of a later turn back to the first: with 72 units, j = 73 reads
        // the length of unit 1. k = 0 gives the start of the lattice.
        double s = 0;
        for (int j = 1; j <= k; ++j) s += UnitLength[j - TGraphWindow::TurnOffset(j)];
        int x = 0, y = 0;
        // The horizontal scale is that of the upper frame even for points on the lower axis, as
        // both frames run along the same s.
        GraphToPixel(PlotLeft, PlotWidth, s, v, axis, HalfFrameHeight, w.UpperHMin, w.UpperHMax, vMax, x, y);
        return {x, y};
    }
    static bool Reaches(const std::vector<TPoint>& ends, TPoint p) {
        // The match is exact, without a pixel of tolerance, so the plot has to round as
        // GraphToPixel does.
        for (const TPoint& e : ends)
            if (e.X == p.X && e.Y == p.Y) return true;
        return false;
    }
    static std::string Caption(const TGraphWindow& w, int index) { return w.Touch[index]->Caption(); }
};

// Walks one window through the view along s, the normalised view and phase space, and back. Each
// touch is pressed again before the next view is checked, since the views can be combined and the
// expected values hold for one of them.
TEST_F(OrbitPlotTest, TransverseTrajectoryRunsThroughTheOrbitFromItsStartInEveryView) {
    BuildRing();
    SetTrajectory(20, UnitCount);
    TTrackTranWnd* w = Open(&TQuarn_Window::ShowTrackingGraph, TrackTranWnd);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "TRANSVERSE  TRAJECTORY  PLOTS");
    EXPECT_EQ(DisplayCode.view(), "GH");
    EXPECT_EQ(w->ClipFirst, 20);
    double limit = 0;
    // The limit is taken over both planes together. The argument 1 selects the coordinates; 2,
    // used further down, selects the slopes.
    OrbitPlotLimit(limit, OrbitX, OrbitZ, 1, UnitCount, 1, false);
    EXPECT_EQ(w->UpperVMax, limit);
    EXPECT_EQ(w->UpperHMax, UnitLength[UnitCount + 1]);
    const TCanvas& c = w->Graph->Canvas();
    for (const char* t : {"Note: Linear optics", "Horizontal", "Vertical", "beam", "track", "Dist. [m]", "[m]"})
        EXPECT_NE(FindText(c, t), nullptr) << t;
    const TColor pen = ScreenPenLine1.Color;
    const auto ends = LineEnds(c, pen);
    // Here k counts units, so the value at the end of unit k is that of position k + 1: k = 20
    // reads position 21, the first one a line from the start can reach.
    for (int k = 20; k <= UnitCount; k += 3) {
        EXPECT_TRUE(Reaches(ends, At(*w, k, OrbitX[2 * (k + 1) - 1], UpperAxisY, w->UpperVMax))) << k;
        EXPECT_TRUE(Reaches(ends, At(*w, k, OrbitZ[2 * (k + 1) - 1], LowerAxisY, w->LowerVMax))) << k;
    }
    // Nothing is joined before the start: every curve line begins at or after the end of position 19.
    const int xStart = At(*w, 19, 0, UpperAxisY, 1).X;
    // The front point is tested, not the end: a line from a zeroed position into the start would
    // end correctly but begin too far left.
    for (const auto& e : Calls(c, dkLine, pen)) EXPECT_GE(e.Points.front().X, xStart);
    SaveWindowPng(*w, ScreenshotPath("trajectory-transverse.png"));

    // Normalised: the values divided by the square root of beta, in their own scale.
    PressTouch(*w, TouchL(11));
    EXPECT_EQ(Caption(*w, TouchL(11)), "Unnorm.");
    OrbitPlotLimit(limit, OrbitX, OrbitZ, 1, UnitCount, 1, true);
    double slopeLimit = 0;
    OrbitPlotLimit(slopeLimit, OrbitX, OrbitZ, 1, UnitCount, 2, true);
    // Normalised coordinate and slope have the same unit, and the larger of their two limits sets
    // the scale.
    EXPECT_EQ(w->UpperVMax, std::max(limit, slopeLimit));
    Repaint(*w);
    const auto normEnds = LineEnds(c, pen);
    // Now k counts positions, so its pixel lies at the end of unit k - 1 and its beta is BetaX[k].
    for (int k = 21; k <= UnitCount; k += 4)
        EXPECT_TRUE(Reaches(normEnds, At(*w, k - 1, OrbitX[2 * k - 1] / std::sqrt(BetaX[k]), UpperAxisY, w->UpperVMax)))
            << k;
    EXPECT_NE(FindText(c, "[m1/2]"), nullptr);
    PressTouch(*w, TouchL(11));

    // Phase space: the (x, x') points from the start on, code "GI", and back to s with its grid and code.
    PressTouch(*w, TouchU(11));
    EXPECT_FALSE(w->RealSpaceView);
    EXPECT_EQ(DisplayCode.view(), "GI");
    EXPECT_EQ(w->VertGridIntervals, 10);
    EXPECT_EQ(Caption(*w, TouchL(3)), "");
    EXPECT_EQ(Caption(*w, TouchU(12)), "");
    Repaint(*w);
    EXPECT_NE(FindText(c, "x' [rad]"), nullptr);
    const auto phase = LineEnds(c, pen);
    int xOrigin = 0, yOrigin = 0;
    // The panel centre is passed as the left edge and the half side as the width, with a minimum
    // of 0. A negative x therefore falls to the left of the centre, and (0, 0) is the pixel where
    // the zeroed positions would land.
    GraphToPixel(LeftPanelX, PanelHalfSide, 0, 0, MainAxisY, PanelHalfSide, 0, w->UpperHMax, w->UpperVMax, xOrigin,
                 yOrigin);
    EXPECT_FALSE(Reaches(phase, {xOrigin, yOrigin})) << "the zeros before the start are not joined";
    // In this view UpperHMax is the full scale of x and no longer a length along s.
    for (int k = 22; k <= UnitCount + 1; k += 5) {
        int x = 0, y = 0;
        GraphToPixel(LeftPanelX, PanelHalfSide, OrbitX[2 * k - 1], OrbitX[2 * k], MainAxisY, PanelHalfSide, 0,
                     w->UpperHMax, w->UpperVMax, x, y);
        EXPECT_TRUE(Reaches(phase, {x, y})) << k;
    }
    SaveWindowPng(*w, ScreenshotPath("trajectory-phase-space.png"));
    PressTouch(*w, TouchU(11));
    EXPECT_EQ(DisplayCode.view(), "GH");
    EXPECT_EQ(w->HorzGridIntervals, 10);
    EXPECT_EQ(w->VertGridIntervals, 4);
    // Phase space had replaced the horizontal scale, so leaving it must bring the length of the
    // lattice back.
    EXPECT_EQ(w->UpperHMax, UnitLength[UnitCount + 1]);
    EXPECT_EQ(Caption(*w, TouchL(3)), "Show");
}

// The normalised values divide by the square root of beta, which has no result at zero. Such a
// position must break the curve instead of being joined through some substitute value.
TEST_F(OrbitPlotTest, PositionWithoutBetaLeavesAGapInTheNormalisedViews) {
    BuildRing();
    SetTrajectory(1, UnitCount);
    TTrackTranWnd* w = Open(&TQuarn_Window::ShowTrackingGraph, TrackTranWnd);
    ASSERT_NE(w, nullptr);
    PressTouch(*w, TouchL(11));
    // Unit 28 is the first bend of the third cell. With a zero-length neighbour a second position
    // would share this x, and its lines would be mistaken for lines to the gap.
    const int hole = 28;  // the entrance of a bend, between units of non-zero length
    BetaX[hole] = 0;
    Repaint(*w);
    const TCanvas& c = w->Graph->Canvas();
    const int xHole = At(*w, hole - 1, 0, UpperAxisY, 1).X;
    int upperLines = 0;
    for (const auto& e : Calls(c, dkLine, ScreenPenLine1.Color)) {
        // Pixel y grows downwards, so a larger y than the main axis belongs to the lower frame,
        // whose beta is untouched.
        if (e.Points.back().Y > MainAxisY) continue;  // the vertical frame
        ++upperLines;
        EXPECT_NE(e.Points.back().X, xHole) << "no line to the position without beta";
        EXPECT_NE(e.Points.front().X, xHole) << "no line from it";
    }
    // A curve from position 1 has one segment per unit, zero-length units included. Losing the
    // segment into position 28 and the one out of it leaves 72 - 2 = 70.
    EXPECT_EQ(upperLines, UnitCount - 2) << "the two segments at the position are left out";
    PressTouch(*w, TouchU(11));
    Repaint(*w);
    int panelLines = 0;
    // The comparison adds 1 for a line ending left of the centre panel, which counts the lines of
    // the horizontal panel.
    for (const auto& e : Calls(c, dkLine, ScreenPenLine1.Color)) panelLines += e.Points.back().X < CentrePanelX;
    EXPECT_EQ(panelLines, UnitCount - 2);
}

// The caption names what the next press will show, not what is on view: with both frames visible
// it reads "Horiz.", and after that press the upper frame stands alone and it reads "Vert.". The
// third press returns to the start.
TEST_F(OrbitPlotTest, PlaneTouchesCycleTheirCaptionsAndFrames) {
    BuildRing();
    SetTrajectory(1, UnitCount);
    // The transverse trajectory and the closed orbit are read from the same tables, so with this
    // flag the one set of values serves both plots.
    StatusFlags[ClosedOrbitValid] = true;
    struct Case {
        const char* name;
        std::function<TGraphWindow*()> open;
        std::vector<std::string> captions;  // after 0, 1, 2 and 3 presses
    };
    // The openers belong to windows of different classes; the lambdas return them as the common
    // base so that one loop can test the three.
    const std::vector<Case> cases = {
        {"transverse", [&] { return Open(&TQuarn_Window::ShowTrackingGraph, TrackTranWnd); },
         {"Horiz.", "Vert.", "Hor+Vert", "Horiz."}},
        {"longitudinal", [&] { return Open(&TQuarn_Window::ShowLongTrackingGraph, TrackLongWnd); },
         {"Upper", "Lower", "Both", "Upper"}},
        {"closed orbit", [&] { return Open(&TQuarn_Window::ShowClosedOrbitGraph, CO_Wnd); },
         {"Horiz.", "Vert.", "Hor+Vert", "Horiz."}},
    };
    // Indexed by the number of presses: both frames, upper alone, lower alone, both again.
    const bool upper[4] = {true, true, false, true}, lower[4] = {true, false, true, true};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TGraphWindow* w = t.open();
        ASSERT_NE(w, nullptr);
        for (int press = 0; press < 4; ++press) {
            if (press > 0) PressTouch(*w, TouchU(3));
            EXPECT_EQ(Caption(*w, TouchU(3)), t.captions[press]) << press;
            EXPECT_EQ(w->ShowUpper, upper[press]) << press;
            EXPECT_EQ(w->ShowLower, lower[press]) << press;
        }
        // A hidden frame draws no curve.
        PressTouch(*w, TouchU(3));
        Repaint(*w);
        // The fourth press leaves the upper frame alone, so no curve line may end at or below the
        // top edge of the lower frame.
        for (const auto& e : Calls(w->Graph->Canvas(), dkLine, ScreenPenLine1.Color))
            EXPECT_LT(e.Points.back().Y, LowerAxisY - HalfFrameHeight);
        w->Close();
        ProcessEvents();
    }
}

TEST_F(OrbitPlotTest, WallGrowsTheScalesAndMultiTurnBarsAlternateTheirColour) {
    BuildRing();
    for (int i = 1; i <= UnitCount + 1; ++i) {
        // The odd slot holds the negative side of the chamber and the even slot the positive one.
        // The largest distance from the axis, 0.041, is on the negative side, so a scale taken
        // from the positive sides alone would fail.
        WallsX[2 * i - 1] = -0.041;
        WallsX[2 * i] = 0.035;
        WallsZ[2 * i - 1] = -0.02;
        WallsZ[2 * i] = 0.023;
    }
    // Opening a plot creates the owner if there is none yet, which would undo the multi-turn
    // setting made below.
    Owner();  // the main window starts single-turn
    MultiTurn = true;
    StoredTurns = 2;
    // Two turns of 72 units need 145 positions: the orbit goes on through the second turn while
    // the lattice tables hold one.
    SetTrajectory(1, 2 * UnitCount);
    TTrackTranWnd* w = Open(&TQuarn_Window::ShowTrackingGraph, TrackTranWnd);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->PlotPositions, 2 * UnitCount);
    EXPECT_DOUBLE_EQ(w->UpperHMax, 2 * UnitLength[UnitCount + 1]);
    // Bars of the first turn in the first bar colour, of the second turn in the second.
    const TCanvas& c = w->Graph->Canvas();
    // The end of the first turn; the value and scale passed do not matter, since just the X is
    // used.
    const int xTurn = At(*w, UnitCount, 0, UpperAxisY, 1).X;
    int first = 0, second = 0;
    for (const auto& e : c.DrawLog()) {
        // Bar symbols: short drawings about the upper axis (grid lines span the frame).
        bool bar = !e.Points.empty();
        // A drawing counts as a bar when its points stay near the axis and within a quarter of the
        // plot width of the first one. This leaves out grid and axis lines, which are longer or
        // higher.
        for (const TPoint& p : e.Points)
            bar = bar && std::abs(p.Y - UpperAxisY) <= GraphUnit20 &&
                  std::abs(p.X - e.Points.front().X) < PlotWidth / 4;
        if (!bar) continue;
        if (e.PenColor == ScreenColourBar1 && e.Points.front().X < xTurn) ++first;
        if (e.PenColor == ScreenColourBar2) {
            EXPECT_GE(e.Points.front().X, xTurn);
            ++second;
        }
    }
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    // Second-turn positions take the lengths of the first turn's units: the curve reaches the end of the plot.
    EXPECT_TRUE(Reaches(LineEnds(c, ScreenPenLine1.Color),
                        At(*w, 2 * UnitCount, OrbitX[2 * (2 * UnitCount + 1) - 1], UpperAxisY, w->UpperVMax)));

    const double before = w->UpperVMax;
    // The wall must lie outside the present scale, or the check that it enlarges the scale would
    // prove nothing.
    ASSERT_LT(before, 0.041);
    PressTouch(*w, TouchU(12));
    EXPECT_EQ(Caption(*w, TouchU(12)), "NoWall");
    // The wall value is used as it stands, whereas an orbit scale is rounded to an axis step.
    EXPECT_EQ(w->UpperVMax, 0.041) << "the larger half-aperture of both planes, unrounded";
    EXPECT_EQ(w->LowerVMax, 0.041);
    Repaint(*w);
    EXPECT_FALSE(Calls(c, dkLine, ScreenPenWall.Color).empty());
    SaveWindowPng(*w, ScreenshotPath("trajectory-multi-turn-wall.png"));
    PressTouch(*w, TouchU(12));
    EXPECT_EQ(w->UpperVMax, 0.041) << "hiding the wall keeps the scales";
}

// The scale is kept as a plain ratio but drawn and labelled per mille. A dp/p of 0.0017 gives a
// full scale of 0.002, so the curve is looked for at 1.7 on an axis of 2.0.
TEST_F(OrbitPlotTest, LongitudinalTrajectoryShowsLeadLagAndPerMilleMomentum) {
    BuildRing();
    SetTrajectory(1, UnitCount);
    for (int i = 1; i <= UnitCount + 1; ++i) {
        OrbitLong[2 * i - 1] = 0.004 * std::sin(0.1 * i);
        OrbitLong[2 * i] = 0.0017;
    }
    TTrackLongWnd* w = Open(&TQuarn_Window::ShowLongTrackingGraph, TrackLongWnd);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "LONGITUDINAL  TRAJECTORY  PLOTS");
    EXPECT_EQ(w->LowerVMax, NiceAxisStep(0.0017));
    EXPECT_DOUBLE_EQ(w->LowerVMax, 0.002);
    const TCanvas& c = w->Graph->Canvas();
    for (const char* t : {"[0/00]", "  2.0000", " -2.0000", "Lead/lag wrt", "dp/p wrt", "synchronous"})
        EXPECT_NE(FindText(c, t), nullptr) << t;
    // SetTrajectory did set LinearTrajectory, yet this plot leaves the note out.
    EXPECT_EQ(FindText(c, "Note: Linear optics"), nullptr);
    const auto ends = LineEnds(c, ScreenPenLine1.Color);
    for (int k = 5; k <= UnitCount; k += 7) {
        EXPECT_TRUE(Reaches(ends, At(*w, k, 1.7, LowerAxisY, 2.0))) << k;
        EXPECT_TRUE(Reaches(ends, At(*w, k - 1, OrbitLong[2 * k - 1], UpperAxisY, w->UpperVMax))) << k;
    }
    // These touches have no caption here, and pressing them must not switch to a view that the
    // longitudinal plot does not offer.
    for (int t : {TouchU(11), TouchL(11), TouchU(12)}) {
        EXPECT_EQ(Caption(*w, t), "");
        PressTouch(*w, t);
    }
    EXPECT_TRUE(w->RealSpaceView);
    EXPECT_FALSE(w->NormalisedView);
    EXPECT_FALSE(w->ShowWall);
    SaveWindowPng(*w, ScreenshotPath("trajectory-longitudinal.png"));
}

// Adds an orbit with real distortion, computed from kicks, and a way to find the vertical strokes
// drawn at a monitor or corrector.
class ClosedOrbitPlotTest : public OrbitPlotTest {
protected:
    // The closed orbit of seeded kicks in the magnets.
    void SeededOrbit() {
        BuildRing();
        // The fixed seed makes the orbit the same in every run, so a failure can be repeated.
        SeedRandom(23);
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "QUADR" || UnitType[i] == "SBEND") {
                // A random number between 0 and 1 becomes a kick between -1e-4 and 1e-4,
                // horizontal in the odd slot and vertical in the even one.
                KickMemory[2 * i - 1] = 1e-4 * (2 * UniformRandom() - 1);
                KickMemory[2 * i] = 1e-4 * (2 * UniformRandom() - 1);
            }
        HoldKicksAs(TKickKind::Dipole);
        int status = 0;
        ClosedOrbitFromKicks(status);
        // A failure leaves this helper before the orbit is marked valid, but the calling test
        // continues.
        ASSERT_EQ(status, OrbitDone);
        StatusFlags[ClosedOrbitValid] = true;
    }
    TCO_Wnd* OpenCO() { return Open(&TQuarn_Window::ShowClosedOrbitGraph, CO_Wnd); }
    // The lines of the canvas from (x, y0) straight up or down.
    static std::vector<TDrawLogEntry> Stems(const TCanvas& c, int x, int y0) {
        // A stem has two points, starts exactly on the axis and has some height; a zero-length
        // stroke is left out. The result keeps the drawing order, so its last entry is the one
        // drawn on top.
        std::vector<TDrawLogEntry> out;
        for (const auto& e : c.DrawLog())
            if (e.Kind == dkLine && e.Points.size() == 2 && e.Points[0].X == x && e.Points[1].X == x &&
                e.Points[0].Y == y0 && e.Points[1].Y != y0)
                out.push_back(e);
        return out;
    }
    // A mark stands at the entrance of its unit, which is the end of the unit before it.
    static int XOf(const TGraphWindow& w, int pos) { return At(w, pos - 1, 0, UpperAxisY, 1).X; }
};

TEST_F(ClosedOrbitPlotTest, MarksShowMonitorStatusAndKickedCorrectors) {
    SeededOrbit();
    // The first horizontal corrector is kicked; the second monitor of the horizontal plane is set to zero.
    const int hc1 = 5, hc2 = 17, hm1 = 2, hm2 = 14;
    ASSERT_EQ(UnitType[hc1], "HCORR");
    ASSERT_EQ(UnitType[hm2], "HPU");
    // The kicks are changed after the orbit was computed. They affect the colour of the corrector
    // marks, not the curve.
    KickMemory[2 * hc1 - 1] = 2e-4;
    KickMemory[2 * hc2 - 1] = 0;
    TCO_Wnd* w = OpenCO();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "CLOSED-ORBIT  PLOTS");
    EXPECT_EQ(Caption(*w, TouchU(4)), "COCorr.");
    EXPECT_EQ(MonitorCount, 6) << "the horizontal monitors of the lattice";
    EXPECT_EQ(CorrectorCount, 6);
    EXPECT_EQ(CorrectionMethod, 1);
    const TCanvas& c = w->Graph->Canvas();
    for (const char* t : {"closed", "orbit", "Note: Linear optics"}) EXPECT_NE(FindText(c, t), nullptr) << t;
    const auto ends = LineEnds(c, ScreenPenLine1.Color);
    for (int k = 1; k <= UnitCount; k += 5)
        EXPECT_TRUE(Reaches(ends, At(*w, k, OrbitX[2 * (k + 1) - 1], UpperAxisY, w->UpperVMax))) << k;
    // The status lists belong to the window, so a monitor can be switched off once it is open.
    // Entry 2 is the second horizontal monitor, unit 14, and not a unit number.
    w->Lists.Status('H', PuRole::Monitor, true)[2] = 0;
    PressTouch(*w, TouchL(12));
    EXPECT_EQ(Caption(*w, TouchL(12)), "NoPu-Cr");
    Repaint(*w);
    EXPECT_NE(FindText(c, "Pickups"), nullptr);
    EXPECT_NE(FindText(c, "(Active=yellow)"), nullptr);
    struct Mark {
        int pos, axis;
        TColor colour;
    };
    // The colours hold blue, green and red from the high byte down, so 0x00FFFF is the yellow of
    // the legend: a kicked corrector. The corrector without a kick is red, a working monitor green
    // and the one set to zero grey.
    const Mark marks[] = {{hm1, UpperAxisY, 0x00FF00}, {hm2, UpperAxisY, 0xC0C0C0}, {hc1, UpperAxisY, 0x00FFFF},
                          {hc2, UpperAxisY, RedPen.Color()},  {8, LowerAxisY, 0x00FF00}};
    for (const Mark& m : marks) {
        const auto stems = Stems(c, XOf(*w, m.pos), m.axis);
        ASSERT_FALSE(stems.empty()) << m.pos;
        EXPECT_EQ(stems.back().PenColor, m.colour) << m.pos;
    }
    SaveWindowPng(*w, ScreenshotPath("closed-orbit-marks.png"));
}

// An EPS file that cannot be made names the file and the system's reason; a plot of a zero full scale is refused
// with its reason; neither leaves a file.
TEST_F(ClosedOrbitPlotTest, RefusedEpsFilesSayWhy) {
    SeededOrbit();
    TCO_Wnd* w = OpenCO();
    ASSERT_NE(w, nullptr);
    // The answers are queued before the touch is pressed, because the press runs through the
    // dialogs before it returns. Old messages are cleared so that each call sees its own.
    auto writeEps = [&](const std::string& path) {
        session_->ClearMessages();
        session_->AnswerModal<TWriteGrphDlg>([](TWriteGrphDlg& d) {
            d.RadioGroup1->SetItemIndex(1);
            d.OKBtn->Click();
        });
        session_->AnswerFileDialog(path);
        session_->AnswerMessageBox(IDOK);
        PressTouch(*w, TouchL(14));
        EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"ABORTING"}) << path;
        EXPECT_FALSE(fs::exists(path)) << path;
        // The EXPECT above does not stop the test, so an empty list has to be caught before its
        // first entry is read.
        return session_->MessageTexts().empty() ? std::string() : session_->MessageTexts()[0];
    };
    const std::string missing = Path("no-folder/orbit.eps");
    EXPECT_EQ(writeEps(missing), "No such file or directory.\r\nFile: " + missing);
    // Set after the first case, which needs a valid scale to get as far as opening the file.
    w->UpperVMax = 0;
    EXPECT_EQ(writeEps(Path("orbit.eps")), "A graph of this plot has a full scale of zero. Please rescale it first.");
}

TEST_F(ClosedOrbitPlotTest, MeasuredVerticalOrbitShowsBarsInTheLowerFrameOnly) {
    BuildRing();
    for (int i = 1; i <= UnitCount + 1; ++i) OrbitX[2 * i - 1] = OrbitZ[2 * i - 1] = 0;
    // Unit 8, the first VPU, gets 1e-3 * (2 - 1.2) = 0.8 mm. The 1.2 keeps the value off zero for
    // any remainder, and a zero would give no bar to find.
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "VPU") OrbitZ[2 * i - 1] = 1e-3 * (i % 3 - 1.2);
    StatusFlags[MonitorOrbitValid] = true;
    TCO_Wnd* w = OpenCO();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->ShowUpper);
    EXPECT_TRUE(w->ShowLower);
    EXPECT_EQ(Caption(*w, TouchU(3)), "");
    EXPECT_EQ(Caption(*w, TouchL(12)), "");
    // Both touches have lost their captions; pressing them must change neither the visible frame
    // nor the marks.
    PressTouch(*w, TouchU(3));
    PressTouch(*w, TouchL(12));
    EXPECT_FALSE(w->ShowUpper);
    EXPECT_FALSE(w->ShowPickupsCorrectors);
    Repaint(*w);
    const TCanvas& c = w->Graph->Canvas();
    int bars = 0;
    for (int i = 1; i <= UnitCount; ++i) {
        if (UnitType[i] != "VPU") continue;
        const auto stems = Stems(c, XOf(*w, i), LowerAxisY);
        // Exactly one stroke per monitor is allowed, so a lattice symbol or a mark starting at the
        // same point would fail here.
        ASSERT_EQ(stems.size(), 1u) << i;
        EXPECT_EQ(stems[0].Points[1].Y, At(*w, i - 1, OrbitZ[2 * i - 1], LowerAxisY, w->LowerVMax).Y) << i;
        EXPECT_EQ(stems[0].PenWidth, 3 * ScreenPenLine1.Width);
        ++bars;
    }
    EXPECT_EQ(bars, 6);
    for (const auto& e : Calls(c, dkLine, ScreenPenLine1.Color))
        EXPECT_GE(e.Points.front().Y, LowerAxisY - HalfFrameHeight) << "nothing in the hidden upper frame";
    // The correction opens on the measured plane.
    session_->AnswerModal<TCor_CO_Dlg>([](TCor_CO_Dlg& d) {
        EXPECT_TRUE(d.RadioButton2->Checked());
        Click(*d.CancelBtn);
    });
    PressTouch(*w, TouchU(4));
    // The dialog was cancelled, yet a second graph is stored: the touch adds one whatever the
    // answer.
    EXPECT_EQ(w->GraphCount, 2);
    SaveWindowPng(*w, ScreenshotPath("closed-orbit-measured.png"));
}

TEST_F(ClosedOrbitPlotTest, CorrectionStoresTheCorrectedOrbitAsANewGraph) {
    SeededOrbit();
    TCO_Wnd* w = OpenCO();
    ASSERT_NE(w, nullptr);
    // Taken before the correction, which overwrites the orbit tables in place.
    const double before = PairArraySpan(OrbitX, 1, UnitCount, 1);
    session_->AnswerModal<TCor_CO_Dlg>([](TCor_CO_Dlg& d) {
        EXPECT_TRUE(d.RadioButton1->Checked());
        // Compute works out the correction and OK then accepts it, so the order of the two clicks
        // matters.
        Click(*d.ComputeBtn);
        Click(*d.OKBtn);
    });
    PressTouch(*w, TouchU(4));
    EXPECT_TRUE(session_->Messages().empty());
    EXPECT_EQ(w->GraphCount, 2);
    EXPECT_EQ(w->CurrentGraph, 2);
    EXPECT_LT(PairArraySpan(OrbitX, 1, UnitCount, 1), before / 2) << "the corrected orbit is drawn";
    // The stored graph holds the corrected orbit: reading graph 1 and then 2 back gives it again.
    const double corrected = PairArraySpan(OrbitX, 1, UnitCount, 1);
    ASSERT_TRUE(w->LoadShownGraph(1));
    EXPECT_DOUBLE_EQ(PairArraySpan(OrbitX, 1, UnitCount, 1), before);
    ASSERT_TRUE(w->LoadShownGraph(2));
    EXPECT_NEAR(PairArraySpan(OrbitX, 1, UnitCount, 1), corrected, 1e-14);  // the store keeps 15 digits
    SaveWindowPng(*w, ScreenshotPath("closed-orbit-corrected.png"));

    // Refusals: more than one graph shown, and an orbit with no distortion.
    w->AllGraphs = true;
    session_->AnswerMessageBox(IDOK);
    PressTouch(*w, TouchU(4));
    // Reset so that the next press gets past the first refusal and meets the second one.
    w->AllGraphs = false;
    for (int i = 1; i <= UnitCount + 1; ++i) OrbitX[2 * i - 1] = OrbitZ[2 * i - 1] = 0;
    session_->AnswerMessageBox(IDOK);
    PressTouch(*w, TouchU(4));
    // Messages add up over the two presses, and neither refused press may have stored a graph.
    ASSERT_EQ(session_->MessageTexts().size(), 2u);
    EXPECT_EQ(session_->MessageTexts()[0], "Multiple graphs are selected:\r\nPlease select a single orbit for correction.");
    EXPECT_EQ(session_->MessageTexts()[1], "There is no orbit distortion to correct.");
    EXPECT_EQ(w->GraphCount, 2);
}

TEST_F(ClosedOrbitPlotTest, FullStoreMakesRoomByErasingTheOldestGraph) {
    SeededOrbit();
    TCO_Wnd* w = OpenCO();
    ASSERT_NE(w, nullptr);
    // 25 stored graphs, graph g with its orbit scaled by g.
    std::vector<double> x1;
    // x1 counts from 0, so x1[i - 1] belongs to position i.
    for (int i = 1; i <= UnitCount + 1; ++i) x1.push_back(OrbitX[2 * i - 1]);
    for (int g = 2; g <= 25; ++g) {
        // Scaled from the saved copy and not from the table, which already holds the previous
        // graph; otherwise the factors would multiply up.
        for (int i = 1; i <= UnitCount + 1; ++i) OrbitX[2 * i - 1] = g * x1[i - 1];
        w->SaveGraph(g);
    }
    // Set by hand so that the window takes its store as full and graph 25 as the one shown.
    w->GraphCount = 25;
    w->CurrentGraph = 25;
    session_->AnswerModal<TCor_CO_Dlg>([](TCor_CO_Dlg& d) { Click(*d.CancelBtn); });
    session_->AnswerMessageBox(IDOK);
    PressTouch(*w, TouchU(4));
    ASSERT_EQ(session_->MessageTexts().size(), 1u);
    EXPECT_EQ(session_->MessageTexts()[0],
              "The graph storage memory is full (25 graphs).\r\nThe oldest graph will be erased to make space.");
    EXPECT_EQ(w->GraphCount, 25);
    EXPECT_EQ(w->CurrentGraph, 25);
    ASSERT_TRUE(w->LoadShownGraph(1));
    // Erasing the oldest moves the others down by one: graph 2 becomes 1 and graph 25 becomes 24,
    // which frees 25 for the new one. The factor in the orbit tells which graph was read.
    EXPECT_NEAR(OrbitX[2 * 3 - 1], 2 * x1[2], 1e-15) << "the former graph 2 is now the oldest";
    ASSERT_TRUE(w->LoadShownGraph(25));
    EXPECT_NEAR(OrbitX[2 * 3 - 1], 25 * x1[2], 1e-15) << "Cancel stored the uncorrected orbit in the tables";
}

TEST_F(OrbitPlotTest, PrintedPagesCarryTheirTitles) {
    // Comes first, so that a machine without the tool skips the test before any window is opened.
    SKIP_WITHOUT_PDFTOTEXT();
    BuildRing();
    SetTrajectory(1, UnitCount);
    StatusFlags[ClosedOrbitValid] = true;
    struct Case {
        const char* file;
        std::function<TGraphWindow*()> open;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {"track.pdf", [&] { return Open(&TQuarn_Window::ShowTrackingGraph, TrackTranWnd); },
         {"Horizontal trajectory", "Vertical trajectory"}},
        {"long.pdf", [&] { return Open(&TQuarn_Window::ShowLongTrackingGraph, TrackLongWnd); },
         {"Lead/lag [m] wrt synchronous particle", "Relative momentum deviation wrt synchronous particle"}},
        {"co.pdf", [&] { return Open(&TQuarn_Window::ShowClosedOrbitGraph, CO_Wnd); },
         {"Horizontal closed orbit", "Vertical closed orbit"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.file);
        TGraphWindow* w = t.open();
        ASSERT_NE(w, nullptr);
        const std::string pdf = Path(t.file);
        // The handler must be waiting before the print touch is pressed, since the dialog opens
        // within that press.
        session_->AnswerModal<TGrphPrntDlg>([](TGrphPrntDlg& d) { d.Print->Click(); });
        Printer()->OutputFileName = pdf;  // the printer prints into the PDF file chosen before
        PressTouch(*w, TouchU(14));
        const auto pages = PdfPages(pdf);
        // Both frames share one sheet, so the two titles are looked for on the same page.
        ASSERT_EQ(pages.size(), 1u);
        for (const std::string& title : t.titles) EXPECT_NE(pages[0].find(title), std::string::npos) << title;
        w->Close();
        ProcessEvents();
    }
}

}  // namespace
}  // namespace latticor::testing
