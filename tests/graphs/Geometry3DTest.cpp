// The geometry window's solids and its three-dimensional view: the projection of a solid's corners, turning,
// the observer block, the presentation cycles with their shading and legend, hidden surfaces, tracks for
// solids without size, the dipole question after the paint, the joined view of stored lattices, track mode
// and the menu items that open these views.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "beam/OrbitGeometry.h"
#include "core/DrawingDefaults.h"
#include "core/GraphStore.h"
#include "core/Layout.h"
#include "core/SettingRanges.h"
#include "core/TempStore.h"
#include "graphs/GeomDialogs.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphTestSupport.h"
#include "graphs/Plt_Geom.h"
#include "optics/Survey.h"
#include "graphs/GraphDialogs.h"
#include "platform/Printer.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// Checks the geometry windows by comparing what they draw with positions, colours and counts
// worked out separately. The fixture surveys the example ring; tests that need a simpler shape
// overwrite the lattice tables with HandLattice before they open the window, because opening puts
// the lattice into a stored graph that later repaints read. Touches change the view, a repaint
// renews the canvas logs, and the faces, tracks and texts are then picked out by kind and colour.
// Answers to dialogs and message boxes must be queued before the step that raises them, and
// questions put off by a paint appear when events are processed.
int Round(double x) { return static_cast<int>(std::nearbyint(x)); }

TEST(ShadeColourTest, BandsAndFamilyColours) {
    struct Case { char letter; double f; bool mono; TColor colour; };
    const Case cases[] = {
        {'Q', 0.995, false, RGB(0xF0, 0, 0)},  {'Q', -0.995, false, RGB(0xF0, 0, 0)},
        {'T', 0.29, false, RGB(0x60, 0, 0)},   {'D', 0.3, false, RGB(0, 0x70, 0x70)},
        {'X', 0.55, false, RGB(0x80, 0x80, 0)}, {'K', 0.65, false, RGB(0, 0xA0, 0)},
        {'S', 0.75, false, RGB(0, 0xB0, 0)},   {'C', 0.85, false, RGB(0xC0, 0, 0xC0)},
        {'P', 0.92, false, RGB(0xD0, 0, 0xD0)}, {'M', 0.985, false, RGB(0xE0, 0xE0, 0xE0)},
        {'R', 0.1, false, RGB(0x66, 0x11, 0)}, {'R', 0.985, false, RGB(0xEE, 0x88, 0)},
        {'R', 1.0, false, RGB(0xFF, 0xAF, 0x0A)}, {'Q', 0.995, true, RGB(0xF0, 0xF0, 0xF0)},
        {'R', 0.4, true, RGB(0x70, 0x70, 0x70)},
    };
    // MonochromeOutput is global and also steers the window tests, so its old value is put back
    // after the loop.
    const bool keep = MonochromeOutput;
    for (const Case& c : cases) {
        MonochromeOutput = c.mono;
        EXPECT_EQ(ShadeColour(c.letter, c.f), c.colour) << c.letter << " " << c.f << " mono " << c.mono;
    }
    MonochromeOutput = keep;
}

class Geometry3DTest : public GraphWindowTest {
protected:
    // The base class prepares the session first, then the ring is analysed, and only then can the
    // survey be formed from it. Tests that open a window without HandLattice rely on this survey.
    void SetUp() override {
        GraphWindowTest::SetUp();
        AnalyseExampleRing();
        int status = 0;
        LatticeGeometry(status, 0, 0, 0, 0, 0, 0);
        StatusFlags[GeometryValid] = true;
        // A fixed starting value is needed because the presentation cycle of the solid view
        // changes this global flag.
        MonochromeOutput = true;
    }
    // A lattice written into the tables by hand: unit k from slot k to slot k + 1 along the horizontal
    // direction dir[k], the slots at the given points.
    struct Unit { const char* type; double length, direction; };
    // points needs one entry more than units, since slot N + 1 is the exit of the last unit.
    // Vectors count from 0 and tables from 1, hence the k - 1. Slot k stores its coordinate in
    // entry 2k - 1 and its direction in entry 2k, so one unit fills entries 1 to 4.
    static void HandLattice(const std::vector<Unit>& units, const std::vector<std::array<double, 3>>& points) {
        UnitCount = static_cast<int>(units.size());
        for (int k = 1; k <= UnitCount + 1; ++k) {
            const auto& p = points[static_cast<std::size_t>(k - 1)];
            SurveyX[2 * k - 1] = p[0];
            SurveyY[2 * k - 1] = p[1];
            SurveyZ[2 * k - 1] = p[2];
            // The last slot is an exit with no unit behind it, so it has no direction to take from
            // units and gets 0.
            SurveyX[2 * k] = k <= UnitCount ? units[static_cast<std::size_t>(k - 1)].direction : 0;
            SurveyY[2 * k] = SurveyZ[2 * k] = 0;
        }
        for (int k = 1; k <= UnitCount; ++k) {
            const Unit& u = units[static_cast<std::size_t>(k - 1)];
            UnitType[k] = u.type;
            UnitLength[k] = u.length;
            UnitName[k] = std::string("U") + std::to_string(k);
            // The tables still hold the ring's bends from SetUp. Left in place, they would bend
            // units that are meant to be straight.
            BendAngleX[k] = BendAngleZ[k] = 0;
        }
    }
    TGeomWnd* Open3D() {
        TGeomWnd* w = OpenThrough(&TQuarn_Window::ShowGeometry3DGraph, GeomWnd);
        EXPECT_NE(w, nullptr);
        if (w) Repaint(*w);
        return w;
    }
    // The screen pixel of a survey point in the window's present view, from the projection formulas with
    // the centre of turning kept in the middle of the panel.
    static TPoint Pixel(const TGeomWnd& w, double X, double Y, double Z) {
        const double phi = w.Azimuth, theta = w.PolarAngle;
        // u runs to the right on the screen and v upwards. At phi = 0 and theta = 0 they reduce to
        // x and y, the plan seen from above; at theta = pi/2 v is simply z, a view from the side.
        auto u = [&](double x, double y) { return std::cos(phi) * x + std::sin(phi) * y; };
        auto v = [&](double x, double y, double z) {
            return std::cos(theta) * (-std::sin(phi) * x + std::cos(phi) * y) + std::sin(theta) * z;
        };
        const double half = w.UpperHMax / 2, xc = half - w.OffsetX, yc = half - w.OffsetY, zc = w.CentreZ;
        // su and sv are the distances by which the projection moves the centre of turning. Taking
        // them off pins that centre: for the point (xc, yc, zc) the horizontal sum is OffsetX + u
        // - (u - xc) = OffsetX + xc = half, the middle of the field, whatever the angles are.
        const double su = u(xc, yc) - xc, sv = v(xc, yc, zc) - yc;
        return {w.PanelLeft + Round((w.OffsetX + u(X, Y) - su) * w.ViewScale),
                w.PanelBottom - Round((w.OffsetY + v(X, Y, Z) - sv) * w.ViewScale)};
    }
    static std::vector<const TTextLogEntry*> TextsStarting(const TCanvas& c, const std::string& start) {
        std::vector<const TTextLogEntry*> out;
        for (const auto& t : c.TextLog())
            if (t.Text.rfind(start, 0) == 0) out.push_back(&t);
        return out;
    }
};

TEST_F(Geometry3DTest, WireQuadrupoleCornersFollowTheProjectionForEveryDirection) {
    // One quadrupole 1 m long along +X from the origin.
    HandLattice({{"QUADR", 1.0, 0}}, {{0, 0, 0}, {1, 0, 0}});
    ElemHalfWidthQuad = 0.2;
    TGeomWnd* w = Open3D();
    ASSERT_NE(w, nullptr);
    EXPECT_NE(FindText(w->Graph->Canvas(), "3-D VIEW"), nullptr);
    const double h = ElemHalfWidthQuad;
    // The diamond's corners: left, below, right, above the axis; entrance at X = 0, exit at X = 1.
    const double corner[4][2] = {{h, 0}, {0, -h}, {-h, 0}, {0, h}};
    // The first pair is the view at opening. In the last one u is y and v is z, so the unit is
    // seen end on and both faces fall on the same pixels.
    const double directions[][2] = {{0, 0.4 * Pi}, {1.0, 0.5}, {3.0, 2.0}, {5.5, 3.0}, {Pi / 2, Pi / 2}};
    for (const auto& d : directions) {
        w->Azimuth = d[0];
        w->PolarAngle = d[1];
        Repaint(*w);
        // In the wire view each end face is one closed polyline, so the two faces can be told from
        // the four long edges, which are logged as single lines.
        const auto faces = Calls(w->Graph->Canvas(), dkPolyline, ScreenPenLine1.Color);
        ASSERT_EQ(faces.size(), 2u) << "entrance and exit face";
        for (int f = 0; f < 2; ++f) {
            ASSERT_EQ(faces[f].Points.size(), 5u);
            EXPECT_EQ(faces[f].Points[4], faces[f].Points[0]);  // closed
            for (int k = 0; k < 4; ++k) {
                // The face number doubles as the X coordinate, 0 at the entrance and 1 at the
                // exit. This holds only because the unit is 1 m long and starts at the origin.
                const TPoint p = Pixel(*w, f, corner[k][0], corner[k][1]);
                EXPECT_NEAR(faces[f].Points[k].X, p.X, 1) << "phi " << d[0] << " theta " << d[1] << " corner " << k;
                EXPECT_NEAR(faces[f].Points[k].Y, p.Y, 1) << "phi " << d[0] << " theta " << d[1] << " corner " << k;
            }
        }
        // The four long edges join partner corners.
        EXPECT_EQ(Calls(w->Graph->Canvas(), dkLine, ScreenPenLine1.Color).size(), 4u);
    }
}

TEST_F(Geometry3DTest, TurningTouchesStepClampAndWrapAndTheObserverBlockFollows) {
    TGeomWnd* w = Open3D();
    ASSERT_NE(w, nullptr);
    EXPECT_DOUBLE_EQ(w->Azimuth, 0);
    EXPECT_DOUBLE_EQ(w->PolarAngle, 0.4 * Pi);
    EXPECT_EQ(w->Touch[TouchU(9)]->Caption(), "Up");
    EXPECT_EQ(w->Touch[TouchL(10)]->Caption(), "Right");
    EXPECT_EQ(w->Touch[TouchU(1)]->Caption(), "");  // no scale in this view
    EXPECT_NE(FindText(w->Graph->Canvas(), "Position of Observer:"), nullptr);
    EXPECT_NE(FindText(w->Graph->Canvas(), "Azimuthal angle= 0.00 deg"), nullptr);
    EXPECT_NE(FindText(w->Graph->Canvas(), "Elevation angle= 18.00 deg"), nullptr);
    PressTouch(*w, TouchU(9));  // Up
    // One touch turns by 0.1047, which is 6 degrees. The elevation shown is 90 degrees less the
    // polar angle: 72 degrees gives 18, and 66 after the touch gives 24.
    EXPECT_NEAR(w->PolarAngle, 0.4 * Pi - 0.1047, 1e-12);
    Repaint(*w);
    EXPECT_NE(FindText(w->Graph->Canvas(), "Elevation angle= 24.00 deg"), nullptr);
    // Twenty steps ask for 120 degrees where only 66 are left, so the angle must stop at exactly
    // 0. The 40 steps down ask for 240 of 180 degrees and must stop at pi.
    for (int k = 0; k < 20; ++k) PressTouch(*w, TouchU(9));
    EXPECT_DOUBLE_EQ(w->PolarAngle, 0);
    for (int k = 0; k < 40; ++k) PressTouch(*w, TouchL(9));  // Down
    EXPECT_DOUBLE_EQ(w->PolarAngle, Pi);
    Repaint(*w);
    EXPECT_NE(FindText(w->Graph->Canvas(), "Elevation angle= -90.00 deg"), nullptr);
    PressTouch(*w, TouchU(10));  // Left from 0 wraps to 2 pi
    // The wrap lands on the limit itself and not on 2 pi less one step. The next touch to the
    // right goes past 2 pi and lands on exactly 0 in the same way.
    EXPECT_DOUBLE_EQ(w->Azimuth, 2 * Pi);
    Repaint(*w);
    EXPECT_NE(FindText(w->Graph->Canvas(), "Azimuthal angle= 360.00 deg"), nullptr);
    PressTouch(*w, TouchL(10));  // Right past 2 pi gives 0
    EXPECT_DOUBLE_EQ(w->Azimuth, 0);
    PressTouch(*w, TouchL(10));
    EXPECT_NEAR(w->Azimuth, 0.1047, 1e-12);
    Repaint(*w);
    EXPECT_NE(FindText(w->Graph->Canvas(), "Azimuthal angle= 6.00 deg"), nullptr);
    // The two-dimensional touches do nothing here, and drags are ignored.
    const double field = w->UpperHMax;
    // In the two-dimensional views these touches change the projection and switch the move mode.
    // Here the view code and MoveMode must stay as they are, and the drag below must not change
    // the field.
    PressTouch(*w, TouchU(3));
    PressTouch(*w, TouchU(5));
    EXPECT_EQ(DisplayCode.view(), "G4");
    EXPECT_FALSE(w->MoveMode);
    MouseDown(*w->Graph, 300, 300);
    MouseUp(*w->Graph, 400, 350);
    ProcessEvents();
    EXPECT_TRUE(session_->Messages().empty());
    EXPECT_EQ(w->UpperHMax, field);
}

TEST_F(Geometry3DTest, PresentationCyclesInBothViewKinds) {
    struct Step { const char* caption; bool store, wire, mono; };
    // Each row is the state after one touch, and the caption names the presentation the next touch
    // will give. After the first touch the graph is in hidden mode and the touch offers Fill or,
    // for solids, Shade.
    const Step plan[] = {{"Fill", false, false, true}, {"Wire", true, true, true}, {"Hidden", false, true, true}};
    // Solids have one step more than the plan. Shade and colour fill share the same StoreFlag and
    // WireMode and differ only in MonochromeOutput, which stays false when the cycle returns to
    // wire.
    const Step solid[] = {{"Shade", false, false, true}, {"Fill", true, true, true}, {"Wire", true, true, false},
                          {"Hidden", false, true, false}};
    for (int view = 0; view < 2; ++view) {
        // Set again for each window so that both cycles begin from the monochrome state the tables
        // assume.
        MonochromeOutput = true;
        TGeomWnd* w = view == 0 ? OpenThrough(&TQuarn_Window::ShowGeometry2DGraph, GeomWnd) : Open3D();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Touch[TouchU(4)]->Caption(), "Hidden");
        const Step* steps = view == 0 ? plan : solid;
        const int n = view == 0 ? 3 : 4;
        for (int k = 0; k < n; ++k) {
            PressTouch(*w, TouchU(4));
            EXPECT_EQ(w->Touch[TouchU(4)]->Caption(), steps[k].caption) << "view " << view << " step " << k;
            EXPECT_EQ(w->StoreFlag, steps[k].store);
            EXPECT_EQ(w->WireMode, steps[k].wire);
            EXPECT_EQ(MonochromeOutput, steps[k].mono);
            // The flag is written into the stored graph: a repaint reads it back.
            Repaint(*w);
            // The filled presentation is mode 3 in the plan and 4 for solids; wire is 1 and hidden
            // 2 in both. StoreFlag is asked first because WireMode is also true while filling.
            EXPECT_EQ(w->DrawMode, steps[k].store ? (view == 0 ? 3 : 4) : steps[k].wire ? 1 : 2);
        }
        // The window has to be gone before the next pass opens its own through the same GeomWnd
        // pointer.
        w->Close();
        ProcessEvents();
    }
}

TEST_F(Geometry3DTest, ShadeIsGreyColourFillIsRedForQuadrupolesAndOnlyColourFillHasTheLegend) {
    TGeomWnd* w = Open3D();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(FindText(w->Graph->Canvas(), "Quadrupoles"), nullptr);
    PressTouch(*w, TouchU(4));
    PressTouch(*w, TouchU(4));  // shade
    Repaint(*w);
    EXPECT_EQ(FindText(w->Graph->Canvas(), "Quadrupoles"), nullptr);
    int faces = 0;
    for (const auto& e : w->Graph->Canvas().DrawLog()) {
        if (e.Kind != dkPolygon) continue;
        ++faces;
        const TColor c = e.BrushColor;
        // A colour is grey when its red, green and blue bytes are equal. Red is the lowest byte,
        // so the other two are shifted down to compare them.
        EXPECT_EQ(c & 0xFF, (c >> 8) & 0xFF);
        EXPECT_EQ(c & 0xFF, (c >> 16) & 0xFF);
        EXPECT_EQ(e.PenColor, clBlack);
    }
    // Without this count the loop would also pass if no face had been drawn at all.
    EXPECT_GT(faces, 0);
    PressTouch(*w, TouchU(4));  // colour fill
    Repaint(*w);
    EXPECT_NE(FindText(w->Graph->Canvas(), "Quadrupoles"), nullptr);
    EXPECT_NE(FindText(w->Graph->Canvas(), "Multipoles"), nullptr);
    bool redFace = false;
    for (const auto& e : w->Graph->Canvas().DrawLog())
        if (e.Kind == dkPolygon && GetRValue(e.BrushColor) > 0 && GetGValue(e.BrushColor) == 0 &&
            GetBValue(e.BrushColor) == 0)
            redFace = true;
    EXPECT_TRUE(redFace);
    // The legend's swatch of the quadrupoles.
    EXPECT_FALSE(Calls(w->Graph->Canvas(), dkFillRect, RGB(0xF0, 0, 0)).empty());
}

TEST_F(Geometry3DTest, HiddenModeTheNearerOfTwoCrossingUnitsCoversTheFarther) {
    // A quadrupole along X at height 0, a drift up and back, a quadrupole along Y at height 1 crossing above
    // the first; seen from straight above the upper one is nearer.
    HandLattice({{"QUADR", 2, 0}, {"DRIFT", 1.7, 0}, {"QUADR", 2, Pi / 2}},
                {{0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}});
    ElemHalfWidthQuad = 0.2;
    ElemHalfWidthDipole = 0;
    TGeomWnd* w = Open3D();
    ASSERT_NE(w, nullptr);
    for (int k = 0; k < 20; ++k) PressTouch(*w, TouchU(9));  // Up to theta 0: from above
    ASSERT_DOUBLE_EQ(w->PolarAngle, 0);
    // Just beside the upper unit's axis, on the lower unit's top edge.
    const TPoint p = Pixel(*w, 1 + 0.1, 0, 0);
    Repaint(*w);
    EXPECT_EQ(w->Graph->Canvas().Pixel(p.X, p.Y), ScreenPenLine1.Color) << "wire: the lower edge shows";
    PressTouch(*w, TouchU(4));  // hidden
    Repaint(*w);
    EXPECT_EQ(w->Graph->Canvas().Pixel(p.X, p.Y), ScreenColourBackground) << "hidden: the upper unit covers it";
    // The upper unit comes last in the drawing order.
    const auto polys = Calls(w->Graph->Canvas(), dkPolygon, ScreenPenLine1.Color);
    ASSERT_FALSE(polys.empty());
    // Faces are painted from far to near, so the last polygon must belong to the upper unit. Its
    // corners lie within 0.2 m of X = 1 and within 1 + 0.2 m of Y = 0, while the end faces of the
    // lower unit are at X = 0 and 2.
    EXPECT_NEAR(polys.back().Points[0].X, Pixel(*w, 1, 0, 0).X, ElemHalfWidthQuad * w->ViewScale + 1);
    EXPECT_NEAR(polys.back().Points[0].Y, Pixel(*w, 1, 0, 0).Y, 1.2 * w->ViewScale);
}

TEST_F(Geometry3DTest, SolidsWithoutSizeAreTheirTracksInEveryMode) {
    // Quadrupoles of no half-width and an RF unit of no length: tracks, never a division by zero.
    HandLattice({{"DRIFT", 1, 0}, {"QUADR", 1, 0}, {"RFCAV", 0, 0}, {"QUADR", 1, 0}}, {{0, 0, 0}, {1, 0, 0},
                                                                                    {2, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    ElemHalfWidthQuad = 0;
    // The RF unit has a half-width but no length, the quadrupoles have a length but no half-width.
    // Either lack is enough to reduce a solid to its track.
    ElemHalfWidthRF = 0.3;
    TGeomWnd* w = Open3D();
    ASSERT_NE(w, nullptr);
    // The touch at the end of each pass moves on to the next presentation, so four passes cover
    // wire, hidden, shade and colour fill.
    for (int mode = 1; mode <= 4; ++mode) {
        Repaint(*w);
        EXPECT_TRUE(Calls(w->Graph->Canvas(), dkPolygon, ScreenPenLine1.Color).empty()) << "mode " << w->DrawMode;
        EXPECT_TRUE(Calls(w->Graph->Canvas(), dkPolygon, clBlack).empty()) << "mode " << w->DrawMode;
        const auto tracks = Calls(w->Graph->Canvas(), dkLine, ScreenPenLine1.Color);
        // One line for each unit, including the RF unit of zero length, whose track is still
        // logged.
        ASSERT_EQ(tracks.size(), 4u) << "mode " << w->DrawMode;
        for (const auto& t : tracks) EXPECT_EQ(t.Points[0].Y, t.Points[1].Y);  // along X: one screen row
        PressTouch(*w, TouchU(4));
    }
}

TEST_F(Geometry3DTest, ADipoleTooWideAsksAfterThePaint) {
    ElemHalfWidthDipole = 50;  // end faces of the ring's bends cross
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK, IDOK});
    // One Widths dialog is answered for the paint at opening and one for the repaint below. The
    // check that no answer is left over proves that both were shown.
    for (int k = 0; k < 2; ++k)
        session_->AnswerModal<TWidth_Dlg>([](TWidth_Dlg& d) { d.CancelBtn->Click(); });
    TGeomWnd* w = OpenThrough(&TQuarn_Window::ShowGeometry2DGraph, GeomWnd);
    ASSERT_NE(w, nullptr);
    // Lets the question raised by the opening paint come up and be answered now, so the messages
    // after the clearing belong to the second paint alone.
    ProcessEvents();
    session_->ClearMessages();
    Repaint(*w);
    EXPECT_TRUE(session_->Messages().empty()) << "nothing is asked inside the paint";
    // The question is only put off by the paint and appears once events are processed. A message
    // box opened during painting could itself cause another paint.
    ProcessEvents();
    ASSERT_FALSE(session_->Messages().empty());
    EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE REDUCE DIPOLE HALFWIDTH");
    EXPECT_EQ(session_->Messages()[0].Text.rfind("A dipole is too wide", 0), 0u);
    // The Widths dialog follows the message.
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
    EXPECT_EQ(session_->ModalCaptions().back(), "ELEMENT  HALF  WIDTHS");
}

TEST_F(Geometry3DTest, JoinedAllViewShowsOnlyTheLatticesThatFitAndSaysSoOnce) {
    // A line of 2000 drifts: two copies fit in the tables, the third does not.
    std::vector<Unit> units(2000, Unit{"DRIFT", 1, 0});
    std::vector<std::array<double, 3>> points;
    for (int k = 0; k <= 2000; ++k) points.push_back({double(k), 0, 0});
    HandLattice(units, points);
    ElemHalfWidthDipole = 0;
    // Files 601 and 602 hold the two stored copies. The count is set before the window opens, so
    // the lattice opened there becomes the third graph.
    for (int g = 1; g <= 2; ++g) {
        int status = 0;
        SaveTempGraph(status, 600, 600 + g, UnitCount + 1, 1, UnitCount, 0, 0, 0, 0, 0, 0, 0, 0, 0, false);
        ASSERT_EQ(status, 1);
    }
    GeometryGraphCount = 2;
    TGeomWnd* w = Open3D();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GraphCount, 3);
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDOK, IDOK});
    PressTouch(*w, TouchU(6));  // All
    ASSERT_TRUE(w->AllGraphs);
    Repaint(*w);
    ProcessEvents();
    EXPECT_EQ(w->JoinedShown, 2);
    // The joins are running totals of slots, 2001 and then 4002, so each marks the last slot of
    // its lattice in the joined tables.
    EXPECT_EQ(w->GraphJoins[1], 2001);
    EXPECT_EQ(w->GraphJoins[2], 4002);
    // A drift is drawn as a single line, so the number of lines equals the number of units in the
    // two lattices shown.
    EXPECT_EQ(static_cast<int>(Calls(w->Graph->Canvas(), dkLine, ScreenPenLine1.Color).size()), 2 * 2000);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_NE(session_->Messages()[0].Text.find("2 of the 3"), std::string::npos);
    Repaint(*w);
    ProcessEvents();
    EXPECT_EQ(session_->Messages().size(), 1u) << "said once";
}

TEST_F(Geometry3DTest, TrackModeDrawsTheTrajectoryUnderTheFilledLatticeAndRestoresItsCode) {
    for (int i = 1; i <= UnitCount + 1; ++i) {
        // A constant horizontal offset keeps the trajectory apart from the reference line, so
        // drawing the lattice's own axis in its place would not match.
        OrbitX[2 * i - 1] = 0.02;
        OrbitX[2 * i] = 0;
        OrbitZ[2 * i - 1] = OrbitZ[2 * i] = 0;
    }
    MultiTurn = false;
    TGeomWnd* w = OpenThrough(&TQuarn_Window::ShowTrackGeometryGraph, GeomWnd);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->TrackMode);
    // Track graphs use store base 200, apart from the geometry graphs, which the other tests here
    // store from base 600.
    EXPECT_EQ(w->StoreBase, 200);
    EXPECT_EQ(w->GraphCount, 1);
    EXPECT_EQ(DisplayCode.view(), "G1");
    EXPECT_EQ(w->Touch[TouchU(4)]->Caption(), "");
    Repaint(*w);
    const auto orbit = Calls(w->Graph->Canvas(), dkLine, ScreenPenLine1.Color);
    ASSERT_EQ(static_cast<int>(orbit.size()), UnitCount);
    for (const auto& seg : orbit) {
        // A segment counts as matched when both of its ends are the exact pixels of positions i
        // and i + 1 of one unit. The number of segments was tested above, so what remains is that
        // none of them lies elsewhere.
        bool matched = false;
        for (int i = 1; i <= UnitCount && !matched; ++i) {
            double X, Y, Z, a, e, d1, d2, d3;
            OrbitPoint(X, Y, Z, a, e, d1, d2, d3, i, 0);
            const TPoint p = w->ScreenPoint(X, Y, Z);
            OrbitPoint(X, Y, Z, a, e, d1, d2, d3, i + 1, 0);
            const TPoint q = w->ScreenPoint(X, Y, Z);
            matched = seg.Points[0] == p && seg.Points[1] == q;
        }
        EXPECT_TRUE(matched) << seg.Points[0].X << "," << seg.Points[0].Y;
    }
    // The lattice follows, filled in its own pen.
    const auto& log = w->Graph->Canvas().DrawLog();
    // The log keeps the order of drawing. The last line of the trajectory must come before the
    // first filled face, otherwise the trajectory would lie on top of the lattice.
    int lastOrbit = -1, firstFill = -1;
    for (int k = 0; k < static_cast<int>(log.size()); ++k) {
        if (log[k].Kind == dkLine && log[k].PenColor == ScreenPenLine1.Color) lastOrbit = k;
        if (firstFill < 0 && log[k].Kind == dkPolygon && log[k].BrushColor == ScreenPenLine4.Color) firstFill = k;
    }
    ASSERT_GE(firstFill, 0);
    EXPECT_GT(firstFill, lastOrbit);
    PressTouch(*w, TouchU(4));  // does nothing in track mode
    EXPECT_TRUE(session_->Messages().empty());
    w->Close();
    ProcessEvents();
    // Closing has to give back the view code that was current before and empty the count of track
    // graphs.
    EXPECT_EQ(DisplayCode.view(), "GR");
    EXPECT_EQ(TrackGraphCount, 0);
}

TEST_F(Geometry3DTest, MainWindowThreeDimensionalItemOpensTheView) {
    StatusFlags[GeometryValid] = true;
    Owner().UpdateMenus();
    ASSERT_TRUE(Owner().Geom3D->Enabled());
    // Cleared first, so that a pointer found afterwards can only have been set by the menu item.
    GeomWnd = nullptr;
    EXPECT_TRUE(ClickMenu(*Owner().Geom3D));
    ProcessEvents();
    ASSERT_NE(GeomWnd, nullptr);
    EXPECT_EQ(DisplayCode.view(), "G4");
    Repaint(*GeomWnd);
    EXPECT_NE(FindText(GeomWnd->Graph->Canvas(), "3-D VIEW"), nullptr);
    EXPECT_NE(FindText(GeomWnd->GraphFooter->Canvas(), "Line  1"), nullptr);
}

TEST_F(Geometry3DTest, ScreenshotsOfEveryPresentation) {
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    const std::string dir = std::string(LATTICOR_SCREENSHOT_DIR) + "/";
    TGeomWnd* w = OpenThrough(&TQuarn_Window::ShowGeometry2DGraph, GeomWnd);
    ASSERT_NE(w, nullptr);
    // Each pass saves the present state and then touches on to the next. The third touch closes
    // the cycle, so the elevation below starts again from wire and needs two touches to be filled.
    for (const char* name : {"geometry_plan_wire.png", "geometry_plan_hidden.png", "geometry_plan_fill.png"}) {
        Repaint(*w);
        SaveWindowPng(*w, dir + name);
        EXPECT_TRUE(fs::exists(dir + name));
        PressTouch(*w, TouchU(4));
    }
    PressTouch(*w, TouchU(3));
    PressTouch(*w, TouchU(4));
    PressTouch(*w, TouchU(4));  // elevation, filled
    Repaint(*w);
    SaveWindowPng(*w, dir + "geometry_elevation_fill.png");
    w->Close();
    ProcessEvents();
    w = Open3D();
    ASSERT_NE(w, nullptr);
    for (const char* name : {"geometry_3d_wire.png", "geometry_3d_hidden.png", "geometry_3d_shade.png",
                             "geometry_3d_colour.png"}) {
        Repaint(*w);
        SaveWindowPng(*w, dir + name);
        EXPECT_TRUE(fs::exists(dir + name));
        PressTouch(*w, TouchU(4));
    }
}


TEST_F(Geometry3DTest, ZoomDialogRefusesTheFirstFaultyBoxWithFocusThenSetsTheView) {
    TGeomWnd* w = OpenThrough(&TQuarn_Window::ShowGeometry2DGraph, GeomWnd);
    ASSERT_NE(w, nullptr);
    const double field = w->UpperHMax, dx = w->DefaultOffsetX;
    // Code 1004 stands for text that is no number, 1006 for a negative value, 610 for a value
    // outside 1 to 10 and 611 for one outside 1 to 5. The expected texts below are chosen from
    // these codes.
    struct Bad { int edit; const char* text; int code; };
    // Each row spoils one box of an otherwise good dialog.
    const Bad bad[] = {{1, "x", 1004}, {1, "-1", 1006}, {2, "?", 1004}, {3, "", 1004},  {5, "a", 1004},
                       {5, "11", 610}, {5, "0", 610},   {7, "6", 611},  {7, "b", 1004}, {8, "-2", 1006}};
    std::vector<std::string> texts;
    session_->AnswerModal<TZoomDlg>([&](TZoomDlg& d) {
        EXPECT_EQ(d.Caption(), "ZOOM,  SCALE  AND  POSITION  GRAPH");
        EXPECT_EQ(d.Edit8->Text(), "10");
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/geometry_zoom_dialog.png");
        // The index is the number in the box's name. Places 0, 4 and 6 stay null, and no row of
        // bad refers to them.
        TEdit* edits[9] = {nullptr, d.Edit1, d.Edit2, d.Edit3, nullptr, d.Edit5, nullptr, d.Edit7, d.Edit8};
        for (const Bad& b : bad) {
            // The good text is put back after each row, so exactly one box is at fault at a time
            // and the focus has to land on it.
            const std::string keep = edits[b.edit]->Text();
            edits[b.edit]->SetText(b.text);
            d.OKBtn->Click();
            EXPECT_EQ(d.ModalResult(), 0) << b.edit << " " << b.text;
            EXPECT_EQ(d.ActiveControl(), edits[b.edit]) << b.edit << " " << b.text;
            edits[b.edit]->SetText(keep);
        }
        // A faulty spacing is not looked at when the reset box is ticked; the zoom boxes are disabled.
        d.CheckBox1->SetChecked(true);
        // The handler is called by hand after the tick is set, because it is what enables and
        // disables the zoom boxes.
        d.CheckBox1_Click(nullptr);
        EXPECT_FALSE(d.Edit1->Enabled());
        d.CheckBox1->SetChecked(false);
        d.CheckBox1_Click(nullptr);
        EXPECT_TRUE(d.Edit1->Enabled());
        // The field asked for is 10 * 0.01 = 0.1 m. It is raised to the smallest field of 0.2 m,
        // and the magnification message says so.
        d.Edit1->SetText("0.01");  // 10 intervals of 1 cm: below the 20 cm field
        d.Edit2->SetText("1.5");
        d.Edit5->SetText("3");
        d.OKBtn->Click();
    });
    // Eleven answers are needed: one for each of the ten refusals and one for the magnification
    // message.
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK, IDOK, IDOK, IDOK, IDOK, IDOK, IDOK, IDOK, IDOK});
    PressTouch(*w, TouchU(1));
    const auto& m = session_->Messages();
    ASSERT_EQ(m.size(), std::size(bad) + 1);
    for (std::size_t k = 0; k < std::size(bad); ++k) {
        EXPECT_EQ(m[k].Caption, "PLEASE RE-EDIT");
        // A box that holds no number is named by its label.
        const char* names[9] = {"", "Grid spacing upon which lattice to be drawn [m]", "Shift grid in X-direction by [m]",
                                "Shift grid in Y-direction by [m]", "", "Set 1 to 10 pixels for graph line(s) [dflt = 1]",
                                "", "Set 1 to 5 pixels for grid line thickness [dflt = 1]", ""};
        EXPECT_EQ(m[k].Text, bad[k].code == 1004   ? "Cannot decipher parameter value.\r\nField: " +
                                                         std::string(names[bad[k].edit])
                             : bad[k].code == 1006 ? "Parameter cannot be negative."
                             : bad[k].code == 610  ? "Parameter must be in range 1 to 10."
                                                   : "Parameter must be in range 1 to 5.")
            << k;
    }
    EXPECT_EQ(m.back().Caption, "MAXIMUM MAGNIFICATION");
    EXPECT_DOUBLE_EQ(w->UpperHMax, 0.2);
    // The shift is taken from the default offset, so 1.5 in the box moves OffsetX 1.5 below it.
    EXPECT_DOUBLE_EQ(w->OffsetX, dx - 1.5);
    EXPECT_EQ(ScreenPenLine1.Width, 3);
    EXPECT_EQ(GraphLineWidth, 3);
    // Reset restores the default view and widths.
    session_->AnswerModal<TZoomDlg>([](TZoomDlg& d) {
        d.CheckBox1->SetChecked(true);
        d.CheckBox1_Click(nullptr);
        d.OKBtn->Click();
    });
    PressTouch(*w, TouchU(1));
    // The field recorded at opening must come back exactly, although the zoom above had replaced
    // it.
    EXPECT_EQ(w->UpperHMax, field);
    EXPECT_EQ(ScreenPenLine1.Width, 1);
}

TEST_F(Geometry3DTest, WidthDialogStoresNothingOnABadBoxAndRedrawsWithTheNewWidths) {
    TGeomWnd* w = OpenThrough(&TQuarn_Window::ShowGeometry2DGraph, GeomWnd);
    ASSERT_NE(w, nullptr);
    const double quad = ElemHalfWidthQuad;
    session_->AnswerModal<TWidth_Dlg>([&](TWidth_Dlg& d) {
        EXPECT_EQ(d.Caption(), "ELEMENT  HALF  WIDTHS");
        EXPECT_EQ(d.Edit[1]->Text(), FixedText(quad, 8, 4));
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/geometry_width_dialog.png");
        // Zero is a valid half-width. It is entered together with a bad box to show that a good
        // value is not stored while another box is refused.
        d.Edit[1]->SetText("0");
        d.Edit[6]->SetText("-0.1");
        d.OKBtn->Click();
        EXPECT_EQ(d.ModalResult(), 0);
        EXPECT_EQ(d.ActiveControl(), d.Edit[6]);
        d.Edit[6]->SetText("zz");
        d.OKBtn->Click();
        EXPECT_EQ(d.ModalResult(), 0);
        // Beyond what the settings file keeps as a default half-width.
        d.Edit[6]->SetText("10.5");
        d.OKBtn->Click();
        EXPECT_EQ(d.ModalResult(), 0);
        // Box 1 still reads 0 at this point, so the old value here proves that the boxes are all
        // tested before any is stored.
        EXPECT_EQ(d.HalfWidthValues[1], quad) << "nothing stored";
        d.CancelBtn->Click();
    });
    // Three answers for the three refusals: negative, unreadable and beyond the range. The texts
    // are compared below in the same order.
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK});
    PressTouch(*w, TouchL(2));
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{"Parameter cannot be negative.",
                                        "Cannot decipher parameter value.\r\nField: Beam position monitors [m]",
                                        HalfWidthRange.Refusal()}));
    EXPECT_EQ(ElemHalfWidthQuad, quad);
    // A zero quadrupole half-width leaves the quadrupoles as tracks.
    session_->AnswerModal<TWidth_Dlg>([](TWidth_Dlg& d) {
        d.Edit[1]->SetText("0");
        d.OKBtn->Click();
    });
    PressTouch(*w, TouchL(2));
    EXPECT_EQ(ElemHalfWidthQuad, 0);
    // OK also writes the new value into the settings as the default half-width, besides the one in
    // use.
    EXPECT_EQ(Settings.DefHalfWidthQuad, 0);
    Repaint(*w);
    int quads = 0;
    for (int i = 1; i <= UnitCount; ++i) quads += UnitType[i].view() == "QUADR";
    // Each quadrupole without width gives at least one line. Other units may add lines in the same
    // pen, so this is a lower limit and not an exact count.
    EXPECT_GE(static_cast<int>(Calls(w->Graph->Canvas(), dkLine, ScreenPenLine1.Color).size()), quads);
    EXPECT_EQ(ElemHalfWidthQuad, 0) << "the stored graph holds the new width";
}

TEST_F(Geometry3DTest, PrintingBothViewKindsGivesTheirTitlesOnAPdfPage) {
    SKIP_WITHOUT_PDFTOTEXT();
    struct Case { void (TQuarn_Window::*open)(); const char* file; const char* title; };
    const Case cases[] = {{&TQuarn_Window::ShowGeometry2DGraph, "plan.pdf", "PLAN VIEW X-Y"},
                          {&TQuarn_Window::ShowGeometry3DGraph, "solid.pdf", "3-D VIEW PARALLEL PROJECTION"}};
    for (const Case& c : cases) {
        TGeomWnd* w = OpenThrough(c.open, GeomWnd);
        ASSERT_NE(w, nullptr);
        const std::string pdf = Path(c.file);
        // With no output file set beforehand, the name has to come from the print dialog, whose
        // answer is queued after that of the graph's own dialog.
        Printer()->OutputFileName.clear();
        session_->AnswerModal<TGrphPrntDlg>([](TGrphPrntDlg& d) { d.Print->Click(); });
        session_->AnswerPrintDialog(pdf);
        PressTouch(*w, TouchU(14));
        ASSERT_TRUE(fs::exists(pdf)) << c.file;
        const auto pages = PdfPages(pdf);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NE(pages[0].find(c.title), std::string::npos) << pages[0];
        w->Close();
        ProcessEvents();
    }
}

TEST_F(Geometry3DTest, ThePrintedSolidViewCarriesTheColourLegendOnlyInColourFill) {
    SKIP_WITHOUT_PDFTOTEXT();
    TGeomWnd* w = OpenThrough(&TQuarn_Window::ShowGeometry3DGraph, GeomWnd);
    ASSERT_NE(w, nullptr);
    const bool monochrome = MonochromeOutput;
    struct Case { bool fill; bool monochrome; bool legend; };
    int k = 0;
    // Of the three cases only the first has the legend: the second is not filled and the third is
    // filled but monochrome. The two flags are set directly, without cycling through the touch.
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        w->StoreFlag = c.fill;
        MonochromeOutput = c.monochrome;
        const std::string pdf = Path("legend" + std::to_string(++k) + ".pdf");
        Printer()->OutputFileName.clear();
        session_->AnswerModal<TGrphPrntDlg>([](TGrphPrntDlg& d) { d.Print->Click(); });
        session_->AnswerPrintDialog(pdf);
        PressTouch(*w, TouchU(14));
        ASSERT_TRUE(fs::exists(pdf)) << pdf;
        const auto pages = PdfPages(pdf);
        ASSERT_EQ(pages.size(), 1u);
        for (const char* entry : {"Quadrupoles", "Dipoles and bends", "Multipoles"})
            EXPECT_EQ(pages[0].find(entry) != std::string::npos, c.legend) << entry << " in case " << k;
    }
    // Gives the global flag back the value it had before the three cases.
    MonochromeOutput = monochrome;
    w->Close();
    ProcessEvents();
}

TEST_F(Geometry3DTest, WriteTouchWritesTheViewAsAnEpsFile) {
    TGeomWnd* w = OpenThrough(&TQuarn_Window::ShowGeometry2DGraph, GeomWnd);
    ASSERT_NE(w, nullptr);
    PressTouch(*w, TouchU(3));  // elevation
    const std::string eps = Path("elevation.eps");
    session_->AnswerModal<TWriteGrphDlg>([](TWriteGrphDlg& d) {
        d.RadioGroup1->SetItemIndex(0);
        d.OKBtn->Click();
    });
    // The file dialog follows the format dialog, so its answer is queued second, and both must be
    // in place before the touch.
    session_->AnswerFileDialog(eps);
    PressTouch(*w, TouchL(14));
    EXPECT_TRUE(session_->Messages().empty());
    ASSERT_TRUE(fs::exists(eps));
    std::ifstream in(eps);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // In PostScript a text is written as a string in brackets followed by show, and a line ends
    // with lineto stroke. The two searches thus prove that both the title of the elevation and
    // some lines reached the file.
    EXPECT_NE(text.find("(Side elevation view [X-Z plane]) show"), std::string::npos);
    EXPECT_NE(text.find("lineto stroke"), std::string::npos);
}

TEST_F(Geometry3DTest, AnUnreadableGraphOfTheJoinedViewIsTheOneRemoved) {
    int status = 0;
    // Stores the ring as graph 1 in file 601. The window opened below adds its own graph as number
    // 2, which is then the current one.
    SaveTempGraph(status, 600, 601, UnitCount + 1, 1, UnitCount, 0, 0, 0, 0, 0, 0, 0, 0, 0, false);
    ASSERT_EQ(status, 1);
    GeometryGraphCount = 1;
    TGeomWnd* w = Open3D();  // graph 2 is the opening
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GraphCount, 2);
    ASSERT_EQ(w->CurrentGraph, 2);
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK, IDOK});
    PressTouch(*w, TouchU(6));  // All
    // Takes away the file of graph 1 while graph 2 is current. The fault must be charged to the
    // graph that could not be read, not to the current one.
    fs::remove(TempFileName(601));
    Repaint(*w);
    ProcessEvents();
    EXPECT_EQ(w->GraphCount, 1);
    EXPECT_EQ(w->CurrentGraph, 1);
    EXPECT_FALSE(session_->MessageCaptions().empty());
    EXPECT_EQ(session_->MessageCaptions().back(), "UNEXPECTED FAULT CONDITION");
    // The graph left is the opening: it still reads.
    EXPECT_EQ(StoredGraphSlotCount(601), UnitCount + 1);
}

TEST_F(Geometry3DTest, RangeTouchDrawsOnlyTheChosenUnitsAndKeepsThemWithTheGraph) {
    // Without half-widths the units are drawn as tracks of one line each, so counting lines counts
    // units.
    for (double* h : {&ElemHalfWidthDipole, &ElemHalfWidthQuad, &ElemHalfWidthSext, &ElemHalfWidthThinLens})
        *h = 0;
    TGeomWnd* w = OpenThrough(&TQuarn_Window::ShowGeometry2DGraph, GeomWnd);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Touch[TouchU(2)]->Caption(), "Range");
    session_->AnswerModal<TLatRangeDlg>([](TLatRangeDlg& d) {
        d.Edit1->SetText("3");
        d.Edit2->SetText("7");
        d.OKBtn->Click();
    });
    PressTouch(*w, TouchU(2));
    Repaint(*w);
    const auto tracks = Calls(w->Graph->Canvas(), dkLine, ScreenPenLine1.Color);
    // Both ends of the range are drawn: units 3, 4, 5, 6 and 7 make five tracks.
    EXPECT_EQ(tracks.size(), 5u);
    EXPECT_EQ(w->RangeFirst, 3);
    EXPECT_EQ(w->RangeLast, 7);
    // All mode refuses.
    PressTouch(*w, TouchU(6));
    session_->AnswerMessageBox(IDOK);
    PressTouch(*w, TouchU(2));
    ASSERT_FALSE(session_->Messages().empty());
    EXPECT_EQ(session_->Messages().back().Caption, "NO ACTION");
}

}  // namespace
}  // namespace latticor::testing
