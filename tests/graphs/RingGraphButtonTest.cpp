// The road from the ring window to the plots: the ring analysis of the example ring, then the ring window's
// Graph button opens the transverse Twiss plot of its Twiss table, which draws the table's values.
#include <filesystem>

#include "AnalysisFixture.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "frame/Wnd_Main.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphWindows.h"
#include "graphs/PltTwis1.h"
#include "graphs/Plt_Tune.h"
#include "graphs/Plt_Geom.h"

namespace latticor::testing {
namespace {

// Takes the example ring from its lattice file through the ring calculation to the plots that can
// be opened from the ring window. The answers to the two dialogs are queued first, then the menu
// click runs the calculation and leaves the results in global tables such as BetaX, MuX and
// UnitLength. The tests click a button or menu item of Ring_Window and compare the plot window
// that appears with those tables. The global window pointers are cleared before such a click, so a
// pointer that is set afterwards belongs to that click.
class RingGraphButtonTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        RegisterGraphWindows();
    }
};

TEST_F(RingGraphButtonTest, GraphButtonOfTheRingWindowOpensTheTwissPlotOfItsTable) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"));
    ASSERT_NE(Main_Window, nullptr);
    // Both answers have to be queued before the menu click, because the dialogs come up while the
    // click is being handled.
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    ASSERT_EQ(TableId, 3);
    ASSERT_TRUE(Ring_Window->CurrentGraph->Enabled());
    TwissTranWnd = nullptr;
    Click(*Ring_Window->CurrentGraph);
    ProcessEvents();
    ASSERT_NE(TwissTranWnd, nullptr);
    TTwissTranWnd& w = *TwissTranWnd;
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(w.Owner(), Ring_Window);
    EXPECT_EQ(DisplayCode.view(), "GT");
    EXPECT_EQ(w.Caption(), "TRANSVERSE  TWISS PLOTS");
    // The log is emptied so that it holds the lines of the one paint that follows and nothing from
    // the paints made while the window opened.
    w.Graph->Canvas().ClearDrawLog();
    w.PaintPlot();
    // Keeps the end point of each line drawn with the first curve pen; a table value counts as
    // drawn when one of those lines ends on its pixel.
    std::vector<TPoint> ends;
    for (const auto& e : w.Graph->Canvas().DrawLog())
        if (e.Kind == dkLine && e.PenColor == ScreenPenLine1.Color) ends.push_back(e.Points.back());
    double s = 0;
    // Samples units 1, 8, 15 and so on. The path length is summed afresh up to unit k, and the
    // table is read at k + 1, the index that holds the value at that unit's exit.
    for (int k = 1; k <= UnitCount; k += 7) {
        s = 0;
        for (int j = 1; j <= k; ++j) s += UnitLength[j];
        int x = 0, y = 0;
        // The window's own axis maxima go into the conversion, and the pixel must then match
        // exactly, without a tolerance.
        GraphToPixel(PlotLeft, PlotWidth, s, BetaX[k + 1], MainAxisY, 2 * HalfFrameHeight, 0, w.UpperHMax, w.UpperVMax,
                     x, y);
        EXPECT_NE(std::find(ends.begin(), ends.end(), TPoint{x, y}), ends.end()) << "beta x at the exit of " << k;
    }
    std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
    SaveWindowPng(w, std::string(LATTICOR_SCREENSHOT_DIR) + "/ring_twiss_plot.png");
    w.Close();
    ProcessEvents();
    // The count is read after the events are processed, so that the closing of the window has been
    // carried through.
    EXPECT_EQ(TwissGraphCount, 0);
}

TEST_F(RingGraphButtonTest, RingWindowTuneDiagramShowsTheRingTunesAndTheOtherPlotsWaitForTheirResults) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"));
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    // Coupling and chromatic results are not there yet; the tune diagram needs the Twiss functions only.
    EXPECT_FALSE(Ring_Window->Item("LinCoupGrph")->Enabled());
    EXPECT_FALSE(Ring_Window->Item("ChromVarGrph")->Enabled());
    ASSERT_TRUE(Ring_Window->Item("TuneDiag")->Enabled());
    TuneWindow = nullptr;
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("TuneDiag")));
    ProcessEvents();
    ASSERT_NE(TuneWindow, nullptr);
    TTuneWindow& w = *TuneWindow;
    EXPECT_EQ(w.Caption(), "TUNE DIAGRAM");
    EXPECT_EQ(w.Owner(), Ring_Window);
    const int n = UnitCount;
    // The phase table is in radians and index n + 1 is the end of the ring, so half the phase over
    // pi is the tune: a phase of 4 pi gives 2.
    const double qx = 0.5 * MuX[n + 1] / 3.141592653589793, qz = 0.5 * MuZ[n + 1] / 3.141592653589793;
    EXPECT_LE(w.QxMin, qx);
    EXPECT_GE(w.QxMax, qx);
    EXPECT_DOUBLE_EQ(w.QxMax - w.QxMin, 1.0);  // two half-integer bands
    EXPECT_LE(w.QzMin, qz);
    EXPECT_GE(w.QzMax, qz);
    std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
    SaveWindowPng(w, std::string(LATTICOR_SCREENSHOT_DIR) + "/ring_tune_diagram.png");
    w.Close();
    ProcessEvents();
}

TEST_F(RingGraphButtonTest, RingWindowGeometryItemsOpenThePlanThreeDimensionalAndTrackViews) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"));
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    // The trajectory item waits for a tracked trajectory.
    EXPECT_FALSE(Ring_Window->Item("TrackXYZGrph")->Enabled());
    // No trajectory is tracked here; setting the flag by hand and refreshing the menus is enough
    // to enable the third item.
    StatusFlags[TrajectoryValid] = true;
    Ring_Window->UpdateWindowMenus();
    struct Case { const char* item; const char* code; bool track; };
    // The plan and the track view share the display code G1, so only TrackMode tells these two
    // apart.
    for (const Case& c : {Case{"Geom2D", "G1", false}, Case{"Geom3D", "G4", false}, Case{"TrackXYZGrph", "G1", true}}) {
        TMenuItem* item = Ring_Window->Item(c.item);
        ASSERT_NE(item, nullptr) << c.item;
        GeomWnd = nullptr;
        ASSERT_TRUE(ClickMenu(*item)) << c.item << " is live";
        ProcessEvents();
        ASSERT_NE(GeomWnd, nullptr) << c.item;
        EXPECT_EQ(DisplayCode.view(), c.code);
        EXPECT_EQ(GeomWnd->TrackMode, c.track);
        GeomWnd->Close();
        ProcessEvents();
    }
    // The flag is global and would otherwise stay set after this test.
    StatusFlags[TrajectoryValid] = false;
}

}  // namespace
}  // namespace latticor::testing
