// The envelope plots: edges through the envelope tables, the scales at creation and with the wall, the
// cross-section mode with its touches, stepping and animation, the beam shapes in real and in phase space,
// the longitudinal views and screenshots of each.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "beam/EnergyProfile.h"
#include "beam/Envelopes.h"
#include "core/DrawingDefaults.h"
#include "core/Layout.h"
#include "frame/Dlg_GoTo.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphTestSupport.h"
#include "graphs/Inpt_Bm1.h"
#include "graphs/PltEnve1.h"
#include "graphs/PltEnve2.h"
#include "optics/ArrayStatistics.h"
#include "optics/PhaseEllipses.h"
#include "optics/SigmaMatrices.h"
#include "optics/TwissPropagation.h"
#include "platform/Printer.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// Checks the beam-envelope windows against values worked out from the same global tables the
// windows plot. ComputeEnvelopes fills the lattice, beam and envelope tables, and it has to run
// before a window opens because the scales are taken at opening. Touches, timers and dialogs are
// then driven by hand, with the answer to a dialog or message box queued before the touch that
// raises it. Results are read from the window's fields, its touch captions and the canvas's logs
// of text and lines, where an expected point formed with GraphToPixel is looked for among the line
// ends of one pen colour.
std::string ScreenshotPath(const std::string& name) {
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    return std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name;
}

class EnvelopePlotTest : public GraphWindowTest {
protected:
    // The example ring with a coasting beam of 2 and 1 pi mm mrad, 2 and 3 sigma and a spread of 0.002.
    void ComputeEnvelopes(double spread = 0.002) {
        // The ring comes first because the propagation and envelope calls below run over its
        // UnitCount.
        AnalyseExampleRing();
        WorkingWindow = "ring";
        MultiTurn = false;
        StoredTurns = 1;
        BunchedBeam = false;
        // These are starting values at position 1. The tests read the same tables at later
        // positions by index and do not assume that the values stay constant round the ring.
        EmittanceX[1] = 2;
        EmittanceZ[1] = 1;
        MomentumSpread[1] = spread;
        // Several tests repeat these multiples as the literals 2 and 3 in their own formulas, so a
        // change here has to be made there as well.
        SigmasX = 2;
        SigmasZ = 3;
        int status = 1;
        PropagateTwiss(1, UnitCount, status);
        // A fatal assertion can stand here because the helper returns void. Any status but 1 ends
        // the helper before the envelope tables are formed.
        ASSERT_EQ(status, 1);
        PeriodicSigma4(status);
        EnvelopeMomentumProfile();
        BeamEnvelopes(1, UnitCount + 1);
        StatusFlags[EnvelopesValid] = true;
        LinearTrajectory = true;
    }
    // Returns a window that has already been painted, so the canvas logs can be read at once. A
    // function with a result cannot use ASSERT, which is why a null pointer is only reported here
    // and each caller asserts on it again.
    TEnvelopeTranWnd* OpenTransverse() {
        TEnvelopeTranWnd* w = OpenThrough(&TQuarn_Window::ShowEnvelopeGraph, EnvelopeTranWnd);
        EXPECT_NE(w, nullptr);
        if (w) Repaint(*w);
        return w;
    }
    static std::string Caption(const TGraphWindow& w, int index) { return w.Touch[index]->Caption(); }
    // The match is exact to the pixel. That works because the expected point goes through
    // GraphToPixel too and so gets the same rounding as long as value and scale agree.
    static bool Reaches(const std::vector<TPoint>& ends, TPoint p) {
        return std::any_of(ends.begin(), ends.end(), [&](const TPoint& e) { return e.X == p.X && e.Y == p.Y; });
    }
    // Sums the lengths of units 1 to k, which gives the distance at the exit of unit k. The value
    // v must therefore be the one at table position k + 1; with k = 0 the point lies at the start
    // of the lattice.
    static TPoint At(const TGraphWindow& w, int k, double v, int axis, double vMax) {
        double s = 0;
        for (int j = 1; j <= k; ++j) s += UnitLength[j];
        int x = 0, y = 0;
        GraphToPixel(PlotLeft, PlotWidth, s, v, axis, HalfFrameHeight, w.UpperHMin, w.UpperHMax, vMax, x, y);
        return {x, y};
    }
};

TEST_F(EnvelopePlotTest, EdgesRunThroughTheEnvelopeTablesAndScalesFollowThem) {
    ComputeEnvelopes();
    TEnvelopeTranWnd* w = OpenTransverse();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "TRANSVERSE  BEAM  ENVELOPES");
    EXPECT_EQ(DisplayCode.view(), "GE");
    double edge = 0, divergence = 0;
    for (int i = 1; i <= UnitCount + 1; ++i) {
        // Each position owns two neighbouring entries, 2i - 1 and 2i, and the half-width is their
        // sum. Position 3, for example, uses entries 5 and 6.
        edge = std::max({edge, std::fabs(EnvelopeCentreX[i] + ResultPairsX[2 * i - 1] + ResultPairsX[2 * i]),
                         std::fabs(EnvelopeCentreZ[i] + ResultPairsZ[2 * i - 1] + ResultPairsZ[2 * i])});
        // This is n sqrt(eps gamma) with gamma = (1 + alpha^2) / beta. The factor 1e-6 turns mm
        // mrad into m rad, and 2 and 3 are the sigma multiples of the two planes.
        divergence = std::max({divergence,
                               2 * std::sqrt((1 + AlphaX[i] * AlphaX[i]) * 1e-6 * EmittanceX[i] / BetaX[i]),
                               3 * std::sqrt((1 + AlphaZ[i] * AlphaZ[i]) * 1e-6 * EmittanceZ[i] / BetaZ[i])});
    }
    EXPECT_EQ(w->UpperVMax, NiceAxisStep(edge));
    EXPECT_EQ(w->LowerVMax, w->UpperVMax);
    // The divergence scales are already in memory while the real-space view is showing. The
    // phase-space view picks them up later without working them out again.
    EXPECT_EQ(w->ScaleMemory[1], NiceAxisStep(divergence));
    EXPECT_EQ(w->ScaleMemory[3], w->ScaleMemory[1]);
    const TCanvas& c = w->Graph->Canvas();
    for (const char* t : {"Note: Linear optics", "Horizontal", "Vertical", "envelopes", "Dist. [m]"})
        EXPECT_NE(FindText(c, t), nullptr) << t;
    // Upper edge: centre + n sqrt(1e-6 eps beta) + |D| dp/2, formed here from the optics.
    const auto ends = LineEnds(c, ScreenPenLine1.Color);
    // k counts units and i positions: the exit of unit 2 is position 3. The largest k is
    // UnitCount, so i never passes UnitCount + 1, the last position filled.
    for (int k = 2; k <= UnitCount; k += 3) {
        const int i = k + 1;
        const double upperX = EnvelopeCentreX[i] + 2 * std::sqrt(1e-6 * EmittanceX[i] * BetaX[i]) +
                              std::fabs(DispX[i]) * MomentumSpread[i] / 2;
        const double lowerZ = EnvelopeCentreZ[i] - 3 * std::sqrt(1e-6 * EmittanceZ[i] * BetaZ[i]) -
                              std::fabs(DispZ[i]) * MomentumSpread[i] / 2;
        // One plane is tested on its upper edge and the other on its lower edge, so a wrong sign
        // of the half-width or a swap of the two panels would show.
        EXPECT_TRUE(Reaches(ends, At(*w, k, upperX, UpperAxisY, w->UpperVMax))) << k;
        EXPECT_TRUE(Reaches(ends, At(*w, k, lowerZ, LowerAxisY, w->LowerVMax))) << k;
    }
    SaveWindowPng(*w, ScreenshotPath("envelope-transverse.png"));

    // The wall grows both real-space scales to the larger chamber half-aperture.
    for (int i = 1; i <= UnitCount; ++i) {
        // Entry 2i - 1 holds the negative side of the chamber in unit i and entry 2i the positive
        // side. The horizontal 0.07 is the larger half-aperture, so the vertical panel must take
        // it too, although its own wall lies at 0.03.
        WallsX[2 * i - 1] = -0.07, WallsX[2 * i] = 0.07;
        WallsZ[2 * i - 1] = -0.03, WallsZ[2 * i] = 0.03;
    }
    PressTouch(*w, TouchU(12));
    EXPECT_TRUE(w->ShowWall);
    // The wall can only raise the scale. If the beam alone already needs more than 0.07, the scale
    // stays at the beam's value.
    EXPECT_DOUBLE_EQ(w->UpperVMax, std::max(0.07, NiceAxisStep(edge)));
    EXPECT_EQ(w->LowerVMax, w->UpperVMax);
    PressTouch(*w, TouchU(12));
    EXPECT_DOUBLE_EQ(w->UpperVMax, std::max(0.07, NiceAxisStep(edge))) << "switching the wall off keeps the scale";
}

TEST_F(EnvelopePlotTest, ScalesOfGivenHalfWidths) {
    ComputeEnvelopes();
    // The half-widths grow linearly and peak at the last position with 0.0123 and 0.0201. A scan
    // for the maximum that stopped at UnitCount would miss both peaks.
    for (int i = 1; i <= UnitCount + 1; ++i) {
        EnvelopeCentreX[i] = EnvelopeCentreZ[i] = 0;
        ResultPairsX[2 * i - 1] = 0.0123 * i / (UnitCount + 1), ResultPairsX[2 * i] = 0;
        ResultPairsZ[2 * i - 1] = 0.0201 * i / (UnitCount + 1), ResultPairsZ[2 * i] = 0;
    }
    TEnvelopeTranWnd* w = OpenTransverse();
    ASSERT_NE(w, nullptr);
    // The larger plane decides for both panels: 0.0201 is raised to the step 0.025, and the
    // horizontal panel takes 0.025 as well although its own maximum is 0.0123.
    EXPECT_DOUBLE_EQ(w->UpperVMax, 0.025);
    EXPECT_DOUBLE_EQ(w->LowerVMax, 0.025);
}

TEST_F(EnvelopePlotTest, CrossSectionModeTouchesStepsAndAnimation) {
    ComputeEnvelopes();
    TEnvelopeTranWnd* w = OpenTransverse();
    ASSERT_NE(w, nullptr);
    // Refused with all graphs shown.
    PressTouch(*w, TouchU(6));
    ASSERT_TRUE(w->AllGraphs);
    session_->AnswerMessageBox(IDOK);
    PressTouch(*w, TouchU(10));
    EXPECT_FALSE(w->CrossSectionMode);
    ASSERT_EQ(session_->MessageCaptions().back(), "INFORMATION");
    EXPECT_EQ(session_->MessageTexts().back(),
              "The\"X-section\" mode only works with single graphs.\r\nPlease select the \"Single\" graph to be used.");
    PressTouch(*w, TouchU(6));

    PressTouch(*w, TouchU(10));
    ASSERT_TRUE(w->CrossSectionMode);
    const struct {
        int touch;
        const char* caption;
    } captions[] = {{TouchU(2), ""},       {TouchL(2), ""},       {TouchU(3), ""},         {TouchU(4), "Beam"},
                    {TouchU(6), "Run"},    {TouchL(6), "GoTo"},   {TouchU(7), "Step +"},   {TouchL(7), "Step -"},
                    {TouchU(10), "Envel."}, {TouchU(11), "Phase Sp."}};
    for (const auto& c : captions) EXPECT_EQ(Caption(*w, c.touch), c.caption) << c.touch;
    // ScaleLayout tells the modes of this window apart: 3 is the cross-section in real space, 1
    // the one in phase space and 2 the envelopes along s.
    EXPECT_EQ(w->ScaleLayout, 3);
    EXPECT_TRUE(w->PanelC->Visible());
    EXPECT_NE(FindText(w->Graph->Canvas(), "X-Section of aperture"), nullptr);

    // Steps move through 1..N, the animation through 1..PlotPositions, and both wrap.
    w->CurrentElement = 1;
    // Stepping back from 1 lands on UnitCount and stepping forward from there returns to 1, so
    // both ends of the range are crossed.
    PressTouch(*w, TouchL(7));
    EXPECT_EQ(w->CurrentElement, UnitCount);
    PressTouch(*w, TouchU(7));
    EXPECT_EQ(w->CurrentElement, 1);
    PressTouch(*w, TouchU(6));
    EXPECT_TRUE(w->Busy);
    EXPECT_EQ(Caption(*w, TouchU(6)), "Stop");
    // The timer is fired by hand. Each call is one animation step, so the test does not depend on
    // real time.
    FireTimer(*w->QNTimer2);
    EXPECT_EQ(w->CurrentElement, 2);
    w->CurrentElement = w->PlotPositions;
    FireTimer(*w->QNTimer2);
    EXPECT_EQ(w->CurrentElement, 1);
    // GoTo stops the animation; beyond PlotPositions + 1 it refuses with 1003 and keeps the position.
    w->CurrentElement = 4;
    session_->AnswerModal([&](TForm& d) {
        auto* g = dynamic_cast<TLineDialog*>(&d);
        ASSERT_NE(g, nullptr);
        // The count is lowered while the dialog is open. With 40 positions it drops to 38 and 40
        // is typed: the plot takes up to 39, so this is the first number it refuses.
        w->PlotPositions -= 2;  // a position the dialog accepts but the plot does not hold
        TypeText(*g->Edit1, std::to_string(w->PlotPositions + 2));
        Click(*g->OKButton);
    });
    // Clears the refusal of the cross-section mode, so that the last message read below can only
    // come from GoTo.
    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    PressTouch(*w, TouchL(6));
    EXPECT_FALSE(w->Busy);
    EXPECT_EQ(w->CurrentElement, 4);
    ASSERT_FALSE(session_->MessageTexts().empty());
    EXPECT_EQ(session_->MessageTexts().back(), "Index out of range of lattice.");
    // Undoes the reduction made inside the dialog, as the rest of the test uses the same window.
    w->PlotPositions += 2;

    // The beam-shape dialog answered with the rectangle.
    session_->AnswerModal<TInptBeamDlg1>([](TInptBeamDlg1& d) {
        // Item 0 is the ellipse, the state at opening, and item 1 the rectangle, which clears
        // EllipticalBeam.
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
        d.RadioGroup1->SetItemIndex(1);
        Click(*d.OKBtn);
    });
    PressTouch(*w, TouchU(4));
    EXPECT_FALSE(w->EllipticalBeam);
    w->CurrentElement = 3;
    Repaint(*w);
    SaveWindowPng(*w, ScreenshotPath("envelope-cross-section-real.png"));

    PressTouch(*w, TouchU(11));
    EXPECT_FALSE(w->RealSpaceView);
    EXPECT_EQ(Caption(*w, TouchU(11)), "Real Sp.");
    EXPECT_EQ(Caption(*w, TouchU(3)), "Horiz.");
    EXPECT_EQ(w->ScaleLayout, 1);
    EXPECT_EQ(w->UpperVMax, w->ScaleMemory[1]);
    EXPECT_TRUE(w->Panel3->Visible());
    Repaint(*w);
    SaveWindowPng(*w, ScreenshotPath("envelope-cross-section-phase.png"));

    PressTouch(*w, TouchU(10));
    EXPECT_FALSE(w->CrossSectionMode);
    EXPECT_EQ(Caption(*w, TouchU(10)), "Xsect.");
    EXPECT_EQ(Caption(*w, TouchU(7)), "Graph +");
    EXPECT_EQ(w->ScaleLayout, 2);
    EXPECT_EQ(w->CurrentElement, 3) << "kept across the modes";
}

TEST_F(EnvelopePlotTest, PhaseSpaceEllipseAxesFollowEmittanceBetaAndAlpha) {
    // Without momentum spread the dispersion adds nothing to the widths, so the ellipse depends on
    // emittance, beta and alpha alone.
    ComputeEnvelopes(0);
    TEnvelopeTranWnd* w = OpenTransverse();
    ASSERT_NE(w, nullptr);
    TBitmap bitmap;
    bitmap.SetSize(1000, 700);
    TCanvas& c = bitmap.Canvas();
    const int e = 3, half = 200;
    const TPenSpec pen{0x123456, 1, PenSolid};
    // With the centres at zero the ellipse lies round the panel centre at (300, 350), and the
    // reach can be measured from there.
    for (int i = 1; i <= UnitCount + 1; ++i) EnvelopeCentreX[i] = EnvelopeCentreZ[i] = 0;
    const double xMax = 0.01, xpMax = 0.002;
    c.ClearDrawLog();
    w->ShowUpper = true;
    w->ShowLower = false;
    w->DrawPhaseSpaceEllipses(c, pen, xMax, xpMax, xMax, xpMax, half, 300, 700, 350, e);
    // The n-sigma ellipse reaches x = n sqrt(eps beta) and x' = n sqrt(eps gamma).
    int xReach = 0, yReach = 0;
    for (const TPoint& p : LineEnds(c, pen.Color)) {
        xReach = std::max(xReach, std::abs(p.X - 300));
        yReach = std::max(yReach, std::abs(p.Y - 350));
    }
    const double xWidth = 2 * std::sqrt(1e-6 * EmittanceX[e] * BetaX[e]);
    const double xpWidth = 2 * std::sqrt(1e-6 * EmittanceX[e] * (1 + AlphaX[e] * AlphaX[e]) / BetaX[e]);
    // The ellipse is drawn with straight pieces, whose ends may fall just short of the true
    // extreme, hence 3 percent and one pixel for rounding. A half-width of 0.005 on a scale of
    // 0.01 gives 100 pixels, with 4 allowed.
    EXPECT_NEAR(xReach, half * xWidth / xMax, 0.03 * half * xWidth / xMax + 1);
    EXPECT_NEAR(yReach, half * xpWidth / xpMax, 0.03 * half * xpWidth / xpMax + 1);
}

TEST_F(EnvelopePlotTest, CoupledBeamShapesAgreeAndBadSigmaDrawsNothing) {
    ComputeEnvelopes(0);
    TEnvelopeTranWnd* w = OpenTransverse();
    ASSERT_NE(w, nullptr);
    w->CoupledEnvelope = true;
    const int e = 2, half = 200, cx = 400, cy = 300;
    // With half = 200, one millimetre is 10 pixels across and 40 pixels up. A tilt worked out in
    // pixels instead of lengths would therefore give a visibly different shape.
    const double xMax = 0.02, zMax = 0.005;  // different full scales
    // The determinant is 4 * 1 - 1.5^2 = 1.75. It has to be positive for these values to describe
    // an ellipse.
    Sigma11[e] = 4, Sigma13[e] = 1.5, Sigma33[e] = 1;
    TBitmap bitmap;
    bitmap.SetSize(800, 600);
    TCanvas& c = bitmap.Canvas();
    const TPenSpec pen{0x345678, 1, PenSolid};
    // The rectangle's side midpoints are the ellipse's vertices, in both scales.
    w->EllipticalBeam = false;
    w->DrawBeamCrossSection(c, pen, xMax, zMax, e, cx, cy, half);
    const auto corners = LineEnds(c, pen.Color);
    ASSERT_GE(corners.size(), 4u);
    double eps = 0, beta = 0, alpha = 0, a1 = 0, a2 = 0, t = 0;
    ASSERT_EQ(TwissFromSigma2(eps, beta, alpha, Sigma11[e], Sigma13[e], Sigma33[e]), TwissFromSigmaDone);
    // The sigma multiples are not part of a1 and a2. They are multiplied in below as 2 a1 and 3
    // a2, matching SigmasX and SigmasZ.
    EllipseAxesFromTwiss(a1, a2, t, beta, alpha, eps * 1e6, 1.0);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The two points lie opposite each other about the beam centre, so the half-widths cancel in
    // their mean and leave the centre's pixel.
    GraphToPixel(cx, half, EnvelopeCentreX[e] - ResultPairsX[2 * e - 1], EnvelopeCentreZ[e] + ResultPairsZ[2 * e - 1],
                 cy, half, 0, xMax, zMax, x1, y1);
    GraphToPixel(cx, half, EnvelopeCentreX[e] + ResultPairsX[2 * e - 1], EnvelopeCentreZ[e] - ResultPairsZ[2 * e - 1],
                 cy, half, 0, xMax, zMax, x2, y2);
    const int mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    int vx = 0, vy = 0, wx = 0, wy = 0;
    PhaseEllipsePoint(0, mx, my, 2 * a1, 3 * a2, t, xMax, zMax, half, half, vx, vy);   // end of the major axis
    PhaseEllipsePoint(8, mx, my, 2 * a1, 3 * a2, t, xMax, zMax, half, half, wx, wy);   // end of the minor axis
    // The last four line ends are the corners c - u + v, c - u - v, c + u - v and c + u + v.
    const size_t n = corners.size();
    // With u along the major and v along the minor half-axis, the mean of c + u + v and c + u - v
    // is c + u, the major vertex. The mean of c + u + v and c - u + v is c + v, the minor one. The
    // corner at n - 3 is not needed.
    const TPoint m1 = corners[n - 4], m3 = corners[n - 2], p0 = corners[n - 1];
    EXPECT_NEAR((p0.X + m3.X) / 2.0, vx, 1.0) << "major vertex";
    EXPECT_NEAR((p0.Y + m3.Y) / 2.0, vy, 1.0) << "major vertex";
    EXPECT_NEAR((p0.X + m1.X) / 2.0, wx, 1.0) << "minor vertex";
    EXPECT_NEAR((p0.Y + m1.Y) / 2.0, wy, 1.0) << "minor vertex";

    // A sub-matrix without a positive determinant gives no shape at all.
    Sigma11[e] = 1, Sigma13[e] = 2, Sigma33[e] = 1;
    for (bool elliptical : {true, false}) {
        c.ClearDrawLog();
        w->EllipticalBeam = elliptical;
        w->DrawBeamCrossSection(c, pen, xMax, zMax, e, cx, cy, half);
        EXPECT_TRUE(c.DrawLog().empty()) << elliptical;
    }
}

TEST_F(EnvelopePlotTest, LongitudinalViewsCycleAndMatchTheClosedForms) {
    ComputeEnvelopes();
    CommonRFFrequency = 2.5;
    for (int i = 1; i <= UnitCount + 1; ++i) {
        // The centre differs from position to position, so an edge taken from the wrong position
        // would miss the expected pixel.
        EnvelopeCentreLong[i] = 0.001 * std::sin(0.4 * i);
        // Unlike the transverse pairs, these two entries are not added: the first is the
        // half-length used for ds, dt and phase, the second the momentum half-width used for dp/p
        // and dE.
        ResultPairsLong[2 * i - 1] = 0.003;
        ResultPairsLong[2 * i] = 0.001;
        EnvelopeMomentumOffset[i] = 0;
    }
    TEnvelopeLongWnd* w = OpenThrough(&TQuarn_Window::ShowLongEnvelopeGraph, EnvelopeLongWnd);
    ASSERT_NE(w, nullptr);
    Repaint(*w);
    EXPECT_EQ(w->Caption(), "LONGITUDINAL  BEAM  ENVELOPES");
    EXPECT_EQ(w->ScaleLayout, 5);
    EXPECT_EQ(Caption(*w, TouchU(9)), "s-dt");
    double largest = 0;
    for (int i = 1; i <= UnitCount + 1; ++i)
        largest = std::max({largest, std::fabs(EnvelopeCentreLong[i] + 0.003), std::fabs(EnvelopeCentreLong[i] - 0.003)});
    EXPECT_EQ(w->UpperVMax, NiceAxisStep(largest));
    // Kinetic energy is taken per unit of mass number, so the rest energy per unit is RestMass /
    // MassNumber, and gamma is their ratio plus one.
    const double gamma = MassNumber * KinEnergy[1] / RestMass + 1, beta = std::sqrt(1 - 1 / (gamma * gamma));
    const double total = KinEnergy[1] + RestMass / MassNumber, c0 = 299792458.0;
    const int k = 4;
    const double ds = EnvelopeCentreLong[k + 1] + 0.003;
    const struct {
        int view;
        const char *caption, *title;
        double upper;
    } views[] = {{6, "s-Deg.", "dt [ns]", ds * 1e9 / (beta * c0)},
                 {7, "s-dp/p", "phi [deg]", 360 * 2.5e6 * ds / (beta * c0)},
                 {8, "s-dE", "dp/p", 0.001},
                 {9, "s-ds", "dE [keV]", 1e6 * beta * beta * total * 0.001},
                 {5, "s-dt", "ds [m]", ds}};
    for (const auto& v : views) {
        PressTouch(*w, TouchU(9));
        EXPECT_EQ(w->ScaleLayout, v.view);
        EXPECT_EQ(Caption(*w, TouchU(9)), v.caption) << v.view;
        // Views 5 to 9 keep their scales in slots 1 to 5, so view 9 reads slot 5.
        EXPECT_EQ(w->UpperVMax, w->ScaleMemory[v.view - 4]) << v.view;
        Repaint(*w);
        EXPECT_NE(FindText(w->Graph->Canvas(), v.title), nullptr) << v.view;
        EXPECT_TRUE(Reaches(LineEnds(w->Graph->Canvas(), ScreenPenLine1.Color),
                            At(*w, k, v.upper, UpperAxisY, w->UpperVMax)))
            << v.view;
        if (v.view == 9) SaveWindowPng(*w, ScreenshotPath("envelope-longitudinal-dE.png"));
    }
    // Several RF frequencies: the phase view is skipped after the message.
    CommonRFFrequency = -1;
    // The loop ended in view 5, so this touch leads to view 6. The next one would be the phase
    // view 7, which needs a single frequency.
    PressTouch(*w, TouchU(9));
    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    PressTouch(*w, TouchU(9));
    EXPECT_EQ(w->ScaleLayout, 8);
    ASSERT_EQ(session_->MessageTexts().size(), 1u);
    EXPECT_EQ(session_->MessageTexts()[0], "RF is multi-frequency. Cannot show RF phase graph.");
}

TEST_F(EnvelopePlotTest, PrintedPagesCarryTheirTitles) {
    SKIP_WITHOUT_PDFTOTEXT();
    ComputeEnvelopes();
    auto print = [&](TGraphWindow& w, const std::string& file) {
        const std::string pdf = Path(file);
        session_->AnswerModal<TGrphPrntDlg>([](TGrphPrntDlg& d) { d.Print->Click(); });
        Printer()->OutputFileName = pdf;
        PressTouch(w, TouchU(14));
        const auto pages = PdfPages(pdf);
        // Any page count but one gives an empty string, so the title checks that follow fail
        // instead of reading a wrong page.
        return pages.size() == 1 ? pages[0] : std::string();
    };
    TEnvelopeTranWnd* w = OpenTransverse();
    ASSERT_NE(w, nullptr);
    std::string page = print(*w, "envelope.pdf");
    for (const char* t : {"Horizontal beam envelopes", "Vertical beam envelopes"})
        EXPECT_NE(page.find(t), std::string::npos) << t;
    PressTouch(*w, TouchU(10));
    page = print(*w, "xsection.pdf");
    EXPECT_NE(page.find("X-Section of aperture"), std::string::npos);
    PressTouch(*w, TouchU(11));
    page = print(*w, "phase.pdf");
    for (const char* t : {"Horizontal phase-space aperture", "Vertical phase-space aperture"})
        EXPECT_NE(page.find(t), std::string::npos) << t;
    w->Close();
    ProcessEvents();

    // A bunched beam changes the printed title to the bunch envelope. One touch then leads from ds
    // to dt, the axis looked for on the page.
    BunchedBeam = true;
    TEnvelopeLongWnd* l = OpenThrough(&TQuarn_Window::ShowLongEnvelopeGraph, EnvelopeLongWnd);
    ASSERT_NE(l, nullptr);
    PressTouch(*l, TouchU(9));
    page = print(*l, "long.pdf");
    EXPECT_NE(page.find("Longitudinal bunch envelope"), std::string::npos);
    EXPECT_NE(page.find("dt [ns]"), std::string::npos);
}

}  // namespace
}  // namespace latticor::testing
