// What the tracking plots show a user: a tracked distribution leaves the grid and axes whole behind it, and the
// screenshots of the map window with a beam and of the distribution window while it tracks.
#include <algorithm>
#include <cmath>
#include <string>

#include "TrackingWindowFixture.h"
#include "analysis/Wnd_Ring.h"
#include "core/DrawingDefaults.h"
#include "core/Layout.h"
#include "frame/Wnd_Main.h"
#include "graphs/GraphDialogs.h"
#include "support/TestSupport.h"
#include "trackingui/DlgBmlet.h"
#include "trackingui/Dlg_NofT.h"
#include "trackingui/Inpt_Map.h"
#include "trackingui/Plt_Maps.h"

namespace latticor::testing {
namespace {

// Pixels of the graph along the horizontal axis near the panel centred at x0 that show the bare background between
// the axis line's ends: where a point was erased by painting over the axis line.
int BareAxisPixels(TPaintBox& graph, int x0, int half, int axisY) {
    const auto bare = [&](int x) { return graph.Canvas().Pixel(x, axisY) == TColor(ScreenColourBackground); };
    int first = x0 - half, last = x0 + half;
    while (first < last && bare(first)) ++first;
    while (last > first && bare(last)) --last;
    int n = 0;
    for (int x = first; x <= last; ++x) n += bare(x);
    return n;
}

TEST_F(TrackingWindowTest, TrackingKeepsTheGridAndAxesWholeAndScreenshotWhileItTracks) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 10, 1, 2.0, 2.0, 0.0, 3.0);
    ASSERT_EQ(w->StoredParticles, 100);
    ASSERT_TRUE(w->Tracker.SimulationShown);
    const int h = PanelHalfSide;
    ASSERT_EQ(BareAxisPixels(*w->Graph, LeftPanelX, h / 2, MainAxisY), 0) << "the axis is drawn whole";
    bool shot = false;
    int bareWhileTracking = -1;
    QueueUserAction(
        [&] {
            bareWhileTracking = BareAxisPixels(*w->Graph, LeftPanelX, h / 2, MainAxisY);
            SaveWindowPng(*w, Screenshot("desktop-tracking"));
            shot = true;
        },
        20);
    session_->AnswerModal<TNumOfTurn_Dlg>([](TNumOfTurn_Dlg& d) {
        TypeText(*d.Edit1, "2");
        Click(*d.OKBtn);
    });
    Press(*w, TouchL(6));
    EXPECT_TRUE(shot);
    EXPECT_EQ(bareWhileTracking, 0) << "erased points put the grid and axes back";
    EXPECT_EQ(BareAxisPixels(*w->Graph, LeftPanelX, h / 2, MainAxisY), 0);
}

class MapPlotTest : public TrackingWindowTest {
protected:
    TTranMapWnd* OpenMap() {
        if (!StartInRingWindow()) return nullptr;
        session_->AnswerModal<TMapInpt_Dlg>([](TMapInpt_Dlg& d) { Click(*d.OKBtn); });
        TranMapWnd = nullptr;
        if (!ClickMenu(*Ring_Window->Item("MapTrans"))) return nullptr;
        ProcessEvents();
        return TranMapWnd;
    }
    void TearDown() override {
        TranMapWnd = nullptr;
        TrackingWindowTest::TearDown();
    }
};

TEST_F(MapPlotTest, ScreenshotOfTheMapWindowWithABeam) {
    TTranMapWnd* w = OpenMap();
    ASSERT_NE(w, nullptr);
    session_->AnswerModal<TBeam_Dlg>([](TBeam_Dlg& d) {
        Click(*d.RadioButton10);
        TypeText(*d.Edit[12], "1");
        TypeText(*d.Edit[13], "1");
        TypeText(*d.Edit[15], "2");
        Click(*d.OKBtn);
    });
    session_->AnswerModal<TBeamletPosn_Dlg>([](TBeamletPosn_Dlg& d) { Click(*d.OKBtn); });
    Click(*w->Touch[TouchU(2)]);
    ProcessEvents();
    ASSERT_EQ(w->StoredParticles, 200);
    // The view's scales come from the beam: it fills each frame in both planes and stays inside it.
    const double scale[4] = {w->UpperHMax, w->UpperVMax, w->LowerHMax, w->LowerVMax};
    double extent[4] = {0, 0, 0, 0};
    for (int i = 1; i <= w->StoredParticles; ++i) {
        const double v[4] = {ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i]};
        for (int k = 0; k < 4; ++k) extent[k] = std::max(extent[k], std::fabs(v[k]));
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_LE(extent[k], scale[k]) << "coordinate " << k;
        EXPECT_GT(extent[k], 0.4 * scale[k]) << "coordinate " << k << ": the beam fills its frame";
    }
    SaveWindowPng(*w, Screenshot("desktop-map"));
}

}  // namespace
}  // namespace latticor::testing
