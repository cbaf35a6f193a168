// The longitudinal Twiss plot: scales from the physics relations (energy spread dE = beta^2 E_total dp/p, RF
// phase at 360 degrees per period), the ellipses of the panels, the kind and position touches.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/DrawingDefaults.h"
#include "core/Layout.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphTestSupport.h"
#include "graphs/PltTwis2.h"
#include "optics/ArrayStatistics.h"

namespace latticor::testing {
namespace {

class LongTwissPlotTest : public GraphWindowTest {
protected:
    // A bunched beam with the same longitudinal Twiss values everywhere: beta 8 m, alpha 0.5, 100 pi mm mrad, 1 GeV
    // protons, RF at 10 MHz.
    void FillLongitudinal() {
        for (int i = 1; i <= UnitCount + 1; ++i) {
            BetaLong[i] = 8;
            AlphaLong[i] = 0.5;
            EmittanceLong[i] = 100;
            KinEnergy[i] = 1.0;
        }
        CommonRFFrequency = 10;
        SigmasLong = 2;
    }
    TTwissLongWnd* Open() {
        TTwissLongWnd* w = OpenThrough(&TQuarn_Window::ShowLongTwissGraph, TwissLongWnd);
        EXPECT_NE(w, nullptr);
        if (w) Repaint(*w);
        return w;
    }
};

TEST_F(LongTwissPlotTest, EnergyAndPhaseScalesFollowThePhysicsRelations) {
    AnalyseExampleRing();
    FillLongitudinal();
    TTwissLongWnd* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "LONGITUDINAL  TWISS  PLOT");
    EXPECT_EQ(DisplayCode.view(), "GL");
    // Independent closed forms.
    const double m = RestMass / MassNumber, gamma = 1 + 1.0 / m, beta2 = 1 - 1 / (gamma * gamma);
    const double eps = 100e-6, dpp = 2 * std::sqrt((1 + 0.25) * eps / 8), ds = 2 * std::sqrt(eps * 8);
    const double dE = beta2 * (1.0 + m) * dpp * 1e6;                          // keV
    const double deg = 360 * 10e6 * ds / (std::sqrt(beta2) * 299792458.0);   // 360 degrees per RF period
    ExpectClose(TTwissLongWnd::EnergyFromMomentum(dpp, 1), dE, 1e-12, 0, "same formula, other rounding");
    ExpectClose(TTwissLongWnd::DegreesFromLength(ds, 1), deg, 1e-12, 0, "same formula, other rounding");
    EXPECT_EQ(w->DppScale, NiceAxisStep(dpp));
    EXPECT_EQ(w->DsScale, NiceAxisStep(ds));
    EXPECT_EQ(w->DEScaleDt, NiceAxisStep(dE));
    EXPECT_EQ(w->PhaseDegScale, NiceAxisStep(deg));
    EXPECT_EQ(w->DEScaleDeg, w->DEScaleDt);
    EXPECT_EQ(w->UpperVMax, NiceAxisStep(8.0));
}

TEST_F(LongTwissPlotTest, EllipseOfEachPanelIsTheNSigmaContourOfTheTwissValues) {
    AnalyseExampleRing();
    FillLongitudinal();
    TTwissLongWnd* w = Open();
    ASSERT_NE(w, nullptr);
    const auto polylines = Calls(w->Graph->Canvas(), dkPolyline, ScreenPenLine1.Color);
    ASSERT_EQ(polylines.size(), 3u);
    const int xc = PlotLeft + GraphUnit100, yc = LowerAxisY - GraphUnit20, half = GraphUnit100;
    const double b = 8, a = 0.5, g = (1 + a * a) / b, ne = 4 * 100e-6;  // N^2 eps
    for (const TPoint& p : polylines[0].Points) {
        const double s = (p.X - xc) * w->DsScale / half, d = -(p.Y - yc) * w->DppScale / half;
        // One pixel of rounding on a panel of 100 pixels half side.
        ExpectClose(g * s * s + 2 * a * s * d + b * d * d, ne, 0.06, 0, "pixel rounding of the contour points");
    }
    EXPECT_NE(FindText(w->Graph->Canvas(), "Entry"), nullptr);
    EXPECT_NE(FindText(w->Graph->Canvas(), "Position index=2"), nullptr);
    EXPECT_NE(FindText(w->Graph->Canvas(), "Exit"), nullptr);
    EXPECT_NE(FindText(w->Graph->Canvas(), "dp/p"), nullptr);
    std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
    SaveWindowPng(*w, std::string(LATTICOR_SCREENSHOT_DIR) + "/long_twiss_plot.png");
}

TEST_F(LongTwissPlotTest, KindAndPositionTouchesCycleAndWrap) {
    AnalyseExampleRing();
    FillLongitudinal();
    TTwissLongWnd* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Touch[TouchU(9)]->Caption(), "dE-dt");
    PressTouch(*w, TouchU(9));
    EXPECT_EQ(w->PhaseSpaceKind, 2);
    EXPECT_EQ(w->Touch[TouchU(9)]->Caption(), "dE-deg");
    Repaint(*w);
    EXPECT_NE(FindText(w->Graph->Canvas(), "dt[ns]"), nullptr);
    PressTouch(*w, TouchU(9));
    EXPECT_EQ(w->PhaseSpaceKind, 3);
    // Several RF frequencies: the degree view falls back to dp/p against ds.
    CommonRFFrequency = -1;
    Repaint(*w);
    EXPECT_EQ(w->PhaseSpaceKind, -1);
    EXPECT_NE(FindText(w->Graph->Canvas(), "ds[m]"), nullptr);
    PressTouch(*w, TouchU(9));
    EXPECT_EQ(w->PhaseSpaceKind, 1);
    EXPECT_EQ(w->Touch[TouchU(9)]->Caption(), "dE-dt");
    // Step - from the first position wraps to the lattice exit; Step + from there back to the first.
    w->CurrentElement = 1;
    PressTouch(*w, TouchL(5));
    EXPECT_EQ(w->CurrentElement, UnitCount + 1);
    PressTouch(*w, TouchU(5));
    EXPECT_EQ(w->CurrentElement, 1);
}

TEST_F(LongTwissPlotTest, WriteTouchWritesTheLongitudinalEpsFile) {
    AnalyseExampleRing();
    FillLongitudinal();
    TTwissLongWnd* w = Open();
    ASSERT_NE(w, nullptr);
    const std::string eps = Path("long.eps");
    session_->AnswerModal<TWriteGrphDlg>([](TWriteGrphDlg& d) {
        d.RadioGroup1->SetItemIndex(0);
        d.OKBtn->Click();
    });
    session_->AnswerFileDialog(eps);
    PressTouch(*w, TouchL(14));
    EXPECT_TRUE(session_->Messages().empty()) << "no \"Routine not found\" any more";
    ASSERT_TRUE(std::filesystem::exists(eps));
    std::ifstream in(eps);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("(Longitudinal betatron amplitude function [m] versus distance [m]) show"), std::string::npos);
    EXPECT_NE(text.find(" closepath stroke"), std::string::npos) << "the ellipses";
}

}  // namespace
}  // namespace latticor::testing
