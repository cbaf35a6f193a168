// The geometry plot: the tracks of the example ring in the plan, elevation and side views against the survey,
// the closing of the ring on one pixel, the view cycle, zoom, move, measure and identification by the mouse.
#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>

#include "core/DrawingDefaults.h"
#include "core/Layout.h"
#include "core/ShellServices.h"
#include "graphs/GraphTestSupport.h"
#include "graphs/Plt_Geom.h"
#include "optics/Survey.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

int Round(double x) { return static_cast<int>(std::nearbyint(x)); }
double At(const PosPairTable& t, int i) { return t[2 * i - 1]; }

class GeometryPlotTest : public GraphWindowTest {
protected:
    void SetUp() override {
        GraphWindowTest::SetUp();
        AnalyseExampleRing();
        int status = 0;
        LatticeGeometry(status, 0, 0, 0, 0, 0, 0);
        StatusFlags[GeometryValid] = true;
        // Tracks only: every unit is drawn as the line from its entrance to its exit.
        for (double* h : {&ElemHalfWidthDipole, &ElemHalfWidthQuad, &ElemHalfWidthSext, &ElemHalfWidthRF,
                          &ElemHalfWidthSolenoid, &ElemHalfWidthThinLens, &ElemHalfWidthMonitor, &ElemHalfWidthEBend,
                          &ElemHalfWidthEQuad})
            *h = 0;
    }
    TGeomWnd* Open() {
        TGeomWnd* w = OpenThrough(&TQuarn_Window::ShowGeometry2DGraph, GeomWnd);
        EXPECT_NE(w, nullptr);
        if (w) Repaint(*w);
        return w;
    }
    // The pixel of survey slot i in a view, computed here from the projection with the centre of turning kept
    // at the middle of the panel.
    static TPoint Expected(const TGeomWnd& w, const std::string& view, int i) {
        const double s = w.ViewScale, half = w.UpperHMax / 2;
        const double X = At(SurveyX, i), Y = At(SurveyY, i), Z = At(SurveyZ, i);
        const int left = CentrePanelX - CentrePanelHalfSide, bottom = MainAxisY + CentrePanelHalfSide + GraphUnit20;
        if (view == "G1") return {left + Round((w.OffsetX + X) * s), bottom - Round((w.OffsetY + Y) * s)};
        if (view == "G2") return {left + Round((w.OffsetX + X) * s), bottom - Round((Z - w.CentreZ + half) * s)};
        // Side view: u = -Y seen from the direction 3 pi / 2, shifted so that the centre stays in the middle.
        const double yc = half - w.OffsetY, xc = half - w.OffsetX;
        return {left + Round((w.OffsetX - Y + yc + xc) * s), bottom - Round((Z - w.CentreZ + half) * s)};
    }
    static std::vector<TDrawLogEntry> Tracks(const TGeomWnd& w) {
        return Calls(w.Graph->Canvas(), dkLine, ScreenPenLine1.Color);
    }
};

TEST_F(GeometryPlotTest, PlanViewTracksFollowTheSurveyAndTheRingClosesOnOnePixel) {
    TGeomWnd* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), "GEOMETRY PLOTS");
    EXPECT_EQ(DisplayCode.view(), "G1");
    EXPECT_NE(FindText(w->Graph->Canvas(), "PLAN VIEW X-Y"), nullptr);
    EXPECT_NE(FindText(w->Graph->Canvas(), "Parallel projection"), nullptr);
    const auto tracks = Tracks(*w);
    ASSERT_EQ(static_cast<int>(tracks.size()), UnitCount);
    for (int i = 1; i <= UnitCount; ++i) {
        const TDrawLogEntry& t = tracks[i - 1];
        ASSERT_EQ(t.Points.size(), 2u);
        EXPECT_EQ(t.Points[0], Expected(*w, "G1", i)) << "entrance of " << i;
        EXPECT_EQ(t.Points[1], Expected(*w, "G1", i + 1)) << "exit of " << i;
    }
    // The survey of a closed ring returns to its start, and so does the drawing.
    EXPECT_EQ(tracks.front().Points[0], tracks.back().Points[1]);
    // The ring fills the field: both ends of its widest extent lie inside the panel.
    for (const auto& t : tracks)
        for (const TPoint& p : t.Points) {
            EXPECT_GE(p.X, w->PanelLeft);
            EXPECT_LE(p.X, w->PanelLeft + 2 * CentrePanelHalfSide);
            EXPECT_LE(p.Y, w->PanelBottom);
            EXPECT_GE(p.Y, w->PanelBottom - 2 * CentrePanelHalfSide);
        }
    EXPECT_NE(FindText(w->GraphFooter->Canvas(), "Plan  1"), nullptr);
}

TEST_F(GeometryPlotTest, MainWindowItemOpensThePlanViewWhenTheGeometryIsValid) {
    StatusFlags[GeometryValid] = false;
    Owner().UpdateMenus();
    EXPECT_FALSE(Owner().Geom2D->Enabled());
    StatusFlags[GeometryValid] = true;
    Owner().UpdateMenus();
    ASSERT_TRUE(Owner().Geom2D->Enabled());
    EXPECT_TRUE(Owner().Geom3D->Enabled());
    GeomWnd = nullptr;
    SetDisplayCode("GT");
    EXPECT_TRUE(ClickMenu(*Owner().Geom2D));
    ProcessEvents();
    ASSERT_NE(GeomWnd, nullptr);
    EXPECT_EQ(DisplayCode.view(), "G1");
    EXPECT_EQ(GeomWnd->GraphCount, 1);  // the opening is stored as the newest graph
}

TEST_F(GeometryPlotTest, ViewTouchCyclesPlanElevationSideWithTheirTitles) {
    TGeomWnd* w = Open();
    ASSERT_NE(w, nullptr);
    struct Step { const char* code; const char* title; const char* next; };
    const Step steps[] = {{"G2", "ELEVATION X-Z", "Plan X-Y"}, {"G3", "SIDE ELEV.Y-Z", "Elev X-Z"},
                          {"G1", "PLAN VIEW X-Y", "Side Y-Z"}};
    EXPECT_EQ(w->Touch[TouchU(3)]->Caption(), "Elev X-Z");
    for (const Step& s : steps) {
        PressTouch(*w, TouchU(3));
        Repaint(*w);
        EXPECT_EQ(DisplayCode.view(), s.code);
        EXPECT_NE(FindText(w->Graph->Canvas(), s.title), nullptr) << s.title;
        if (std::string(s.code) != "G1") {
            // The example ring is flat: every track lies on one screen row in the elevation and side views.
            const auto tracks = Tracks(*w);
            ASSERT_FALSE(tracks.empty());
            for (const auto& t : tracks)
                for (const TPoint& p : t.Points) EXPECT_EQ(p.Y, Expected(*w, s.code, 1).Y);
            if (std::string(s.code) == "G2") {
                // Units come far to near (the far side of the ring first), so compare the sets of entrances.
                std::multiset<int> drawn, expected;
                for (const auto& t : tracks) drawn.insert(t.Points[0].X);
                for (int i = 1; i <= UnitCount; ++i) expected.insert(Expected(*w, "G2", i).X);
                EXPECT_EQ(drawn, expected);
            }
        }
    }
}

TEST_F(GeometryPlotTest, SideViewTracksRunAlongMinusY) {
    TGeomWnd* w = Open();
    ASSERT_NE(w, nullptr);
    PressTouch(*w, TouchU(3));
    PressTouch(*w, TouchU(3));
    Repaint(*w);
    ASSERT_EQ(DisplayCode.view(), "G3");
    const auto tracks = Tracks(*w);
    ASSERT_EQ(static_cast<int>(tracks.size()), UnitCount);
    // Seen from 3 pi / 2 the screen's right is -Y: pixel differences follow -dY times the scale. The units
    // come far to near, so each is looked up by its entrance pixel.
    for (int i = 1; i <= UnitCount; ++i) {
        const double dy = At(SurveyY, i + 1) - At(SurveyY, i);
        const TPoint entrance = Expected(*w, "G3", i);
        bool found = false;
        for (const auto& t : tracks) {
            if (std::abs(t.Points[0].X - entrance.X) > 1) continue;
            const int dx = t.Points[1].X - t.Points[0].X;
            if (std::abs(dx + dy * w->ViewScale) <= 1.0) found = true;  // each end rounds to a pixel
        }
        EXPECT_TRUE(found) << "unit " << i;
    }
}

TEST_F(GeometryPlotTest, ZoomBoxAnswersAndTheSmallestField) {
    TGeomWnd* w = Open();
    ASSERT_NE(w, nullptr);
    const double field = w->UpperHMax, ox = w->OffsetX, oy = w->OffsetY, scale = w->ViewScale;
    PressTouch(*w, TouchL(5));
    EXPECT_TRUE(w->ZoomMode);
    EXPECT_FALSE(w->IdentifyMode);
    // A box under 10 pixels asks nothing and changes nothing.
    MouseDown(*w->Graph, 300, 300);
    MouseMove(*w->Graph, 305, 308);
    MouseUp(*w->Graph, 305, 308);
    ProcessEvents();
    EXPECT_TRUE(session_->Messages().empty());
    EXPECT_EQ(w->UpperHMax, field);
    // Cancel keeps the view.
    session_->AnswerMessageBox(IDCANCEL);
    MouseDown(*w->Graph, 300, 300);
    MouseMove(*w->Graph, 400, 350);
    MouseUp(*w->Graph, 400, 350);
    ProcessEvents();
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE CONFIRM");
    EXPECT_EQ(w->UpperHMax, field);
    EXPECT_EQ(w->OffsetX, ox);
    // Yes: the larger side of the box becomes the field, its lower-left corner the panel's.
    session_->AnswerMessageBox(IDYES);
    MouseDown(*w->Graph, 300, 300);
    MouseMove(*w->Graph, 400, 350);
    MouseUp(*w->Graph, 400, 350);
    ProcessEvents();
    EXPECT_DOUBLE_EQ(w->UpperHMax, 100 / scale);
    EXPECT_DOUBLE_EQ(w->OffsetX, ox - (300 - w->PanelLeft) / scale);
    EXPECT_DOUBLE_EQ(w->OffsetY, oy - (w->PanelBottom - 350) / scale);
    EXPECT_DOUBLE_EQ(w->ViewScale, 2.0 * CentrePanelHalfSide / (100 / scale));
    // No restores the default view.
    session_->AnswerMessageBox(IDNO);
    MouseDown(*w->Graph, 300, 300);
    MouseUp(*w->Graph, 200, 250);
    ProcessEvents();
    EXPECT_EQ(w->UpperHMax, field);
    // The survey is read back from the graph store, so the default offsets agree to its written digits.
    EXPECT_NEAR(w->OffsetX, ox, 1e-9);
    EXPECT_NEAR(w->OffsetY, oy, 1e-9);
    // A box of a few centimetres gives the 20 cm field with the message.
    session_->AnswerMessageBoxes({IDYES, IDOK});
    const int px = static_cast<int>(std::ceil(0.05 * w->ViewScale));
    session_->ClearMessages();
    MouseDown(*w->Graph, 300, 300);
    MouseUp(*w->Graph, 300 + std::max(px, 10), 310);
    ProcessEvents();
    if (std::max(px, 10) / scale < 0.2) {
        EXPECT_DOUBLE_EQ(w->UpperHMax, 0.2);
        ASSERT_EQ(session_->Messages().size(), 2u);
        EXPECT_EQ(session_->Messages()[1].Caption, "MAXIMUM MAGNIFICATION");
    }
}

TEST_F(GeometryPlotTest, MoveShiftsTheOffsetsAndMeasureWritesTheDistance) {
    TGeomWnd* w = Open();
    ASSERT_NE(w, nullptr);
    const double ox = w->OffsetX, oy = w->OffsetY, s = w->ViewScale;
    PressTouch(*w, TouchU(5));
    EXPECT_TRUE(w->MoveMode);
    MouseDown(*w->Graph, 300, 300);
    MouseMove(*w->Graph, 340, 270);
    MouseUp(*w->Graph, 340, 270);
    ProcessEvents();
    EXPECT_DOUBLE_EQ(w->OffsetX, ox + 40 / s);
    EXPECT_DOUBLE_EQ(w->OffsetY, oy + 30 / s);
    PressTouch(*w, TouchL(11));
    EXPECT_TRUE(w->MeasureMode);
    EXPECT_FALSE(w->MoveMode);
    MouseDown(*w->Graph, 100, 100);
    MouseMove(*w->Graph, 130, 140);
    MouseUp(*w->Graph, 130, 140);
    ProcessEvents();
    char text[40];
    std::snprintf(text, sizeof text, "%.4f [m]", 50 / s);
    EXPECT_NE(FindText(w->Graph->Canvas(), text), nullptr) << text;
}

TEST_F(GeometryPlotTest, DoubleClickOnATrackIdentifiesItsUnit) {
    TGeomWnd* w = Open();
    ASSERT_NE(w, nullptr);
    int q = 0;
    for (int i = 1; i <= UnitCount && !q; ++i)
        if (UnitType[i].view() == "QUADR") q = i;
    ASSERT_GT(q, 0);
    const TPoint a = Expected(*w, "G1", q), b = Expected(*w, "G1", q + 1);
    DoubleClick(*w->Graph, (a.X + b.X) / 2, (a.Y + b.Y) / 2);
    ProcessEvents();
    ASSERT_TRUE(w->IdentBox->Visible());
    EXPECT_EQ(w->Label7->Caption(), "QUADR");
    EXPECT_EQ(w->Label5->Caption(), std::string(UnitName[q].view()));
}

TEST_F(GeometryPlotTest, TouchesThatNeedAGraphSayNoActionWithoutOne) {
    TGeomWnd* w = Open();
    ASSERT_NE(w, nullptr);
    session_->AnswerMessageBox(IDOK);
    PressTouch(*w, TouchL(8));  // Erase the only graph
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK});
    PressTouch(*w, TouchU(3));
    PressTouch(*w, TouchL(5));
    PressTouch(*w, TouchL(11));
    ASSERT_GE(session_->Messages().size(), 3u);
    const auto& m = session_->Messages();
    EXPECT_EQ(m[m.size() - 3].Text, "There is no graph left in the memory to adjust.");
    EXPECT_EQ(m[m.size() - 1].Text, "There is no graph left in the memory to measure.");
    EXPECT_EQ(m.back().Caption, "NO ACTION");
    EXPECT_FALSE(w->ZoomMode);
    EXPECT_EQ(DisplayCode.view(), "G1");
}

TEST_F(GeometryPlotTest, ScreenshotsOfThePlanElevationAndSideViews) {
    TGeomWnd* w = Open();
    ASSERT_NE(w, nullptr);
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    for (const char* name : {"geometry_plan.png", "geometry_elevation.png", "geometry_side.png"}) {
        Repaint(*w);
        SaveWindowPng(*w, std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name);
        EXPECT_TRUE(fs::exists(std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name));
        PressTouch(*w, TouchU(3));
    }
}

}  // namespace
}  // namespace latticor::testing
