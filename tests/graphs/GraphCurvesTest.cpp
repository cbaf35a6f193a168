// Curves of beam quantities: clipping of profile curves, multi-turn positions, the energy and RF-phase codes
// from the physics relations, chamber cross-sections by their shape letters, walls outside a panel.
#include <cmath>

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphTestSupport.h"

namespace latticor::testing {
namespace {

class GraphCurvesTest : public GraphWindowTest {
protected:
    void SetUp() override {
        GraphWindowTest::SetUp();
        for (int i = 1; i <= 4; ++i) {
            UnitType[i] = "DRIFT";
            UnitLength[i] = 1;
        }
        UnitCount = 4;
        for (int i = 1; i <= 2 * 4 + 1; ++i) {
            OrbitX[2 * i - 1] = 0.001 * i;
            BetaX[i] = 4;
        }
        window_ = MakeForm<TGraphWindow>(nullptr);
    }
    void TearDown() override {
        window_.reset();
        GraphWindowTest::TearDown();
    }
    std::vector<TDrawLogEntry> Lines() const { return Calls(bitmap_.Canvas(), dkLine, ScreenPenLine1.Color); }
    void Profile(char code, int start, int end, int clipFirst, int clipLast) {
        bitmap_.Canvas().ClearDrawLog();
        window_->DrawProfileCurve(bitmap_.Canvas(), ScreenPenLine1, start, end, clipFirst, clipLast, 0, code, false, 0,
                                  200, 400, 100, 0, 8, 0.01);
    }
    std::unique_ptr<TGraphWindow> window_;
    TBitmap bitmap_{500, 400};
};

TEST_F(GraphCurvesTest, ClipRangeDrawsOnlyItsSegmentsAndTheTurnsRestartTheLattice) {
    Profile('X', 1, 4, 5, 9);
    EXPECT_TRUE(Lines().empty());  // clip beyond the end: the pen only moves
    Profile('X', 1, 4, 2, 2);
    ASSERT_EQ(Lines().size(), 1u);
    int x = 0, y = 0;
    GraphToPixel(0, 400, 2, 0.003, 200, 100, 0, 8, 0.01, x, y);
    EXPECT_EQ(Lines()[0].Points.back(), (TPoint{x, y}));  // ends at position 3, the exit of unit 2
    // Two stored turns: step 4 reads the exit slot of the lattice, step 5 adds the first unit again.
    MultiTurn = true;
    StoredTurns = 2;
    Profile('X', 1, 5, 1, 5);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    GraphToPixel(0, 400, 5, 0.006, 200, 100, 0, 8, 0.01, x, y);
    EXPECT_EQ(lines[4].Points.back(), (TPoint{x, y}));
    EXPECT_EQ(TGraphWindow::TurnOffset(5), 4);
    EXPECT_EQ(TGraphWindow::TurnOffset(4), 0);
}

TEST_F(GraphCurvesTest, EnergyAndRfPhaseCodesFollowThePhysicsRelations) {
    RestMass = 0.9382720882;
    MassNumber = 1;
    CommonRFFrequency = 5;
    for (int i = 1; i <= 5; ++i) {
        KinEnergy[i] = 0.2;
        EnvelopeMomentumOffset[i] = 0;
        ResultPairsLong[2 * i - 1] = 0.01;  // lead/lag half width [m]
        ResultPairsLong[2 * i] = 1e-3;      // dp/p half width
        EnvelopeCentreLong[i] = 0;
    }
    const double gamma = 1 + 0.2 / RestMass, beta = std::sqrt(1 - 1 / (gamma * gamma));
    // dE = beta^2 E_total dp/p [keV]; phase = 360 f ds / v [deg].
    ExpectClose(window_->ProfileValue('S', 2, 2, false), 1e-3 * beta * beta * (0.2 + RestMass) * 1e6, 1e-12, 0,
                "closed form");
    ExpectClose(window_->ProfileValue('T', 2, 2, false), -1e-3 * beta * beta * (0.2 + RestMass) * 1e6, 1e-12, 0,
                "closed form");
    ExpectClose(window_->ProfileValue('O', 2, 2, false), 360 * 5e6 * 0.01 / (beta * 299792458.0), 1e-12, 0,
                "closed form");
    ExpectClose(window_->ProfileValue('M', 2, 2, false), 0.01 * 1e9 / (beta * 299792458.0), 1e-12, 0, "closed form");
    EXPECT_EQ(window_->ProfileValue('\xA7', 2, 2, false), 0);
    EXPECT_EQ(window_->ProfileValue('U', 2, 2, false), 0);  // no envelope added to a track: the centre line
}

TEST_F(GraphCurvesTest, ChamberShapesDrawRectangleEllipseAndDiamond) {
    WallsX[1] = -0.1;
    WallsX[2] = 0.1;
    WallsZ[1] = -0.05;
    WallsZ[2] = 0.05;
    auto draw = [&](char shape) {
        ChamberShape1[1] = ChamberShape2[1] = ChamberShape3[1] = ChamberShape4[1] = shape;
        bitmap_.Canvas().ClearDrawLog();
        window_->DrawChamberCrossSection(bitmap_.Canvas(), ScreenPenLine1, 250, 100, 200, 100, 1, 0.2, 0.1);
        std::vector<TPoint> ends;
        for (const auto& e : Lines()) ends.push_back(e.Points.back());
        return ends;
    };
    // Walls at +-0.1 m of a 0.2 m half range on 100 pixels: x 200..300; +-0.05 m of 0.1 m: y 150..250.
    EXPECT_EQ(draw('R'), (std::vector<TPoint>{{300, 150}, {300, 200}, {300, 250}, {250, 250}, {200, 250}, {200, 200},
                                              {200, 150}, {250, 150}}));
    EXPECT_EQ(draw('D'), (std::vector<TPoint>{{300, 200}, {250, 250}, {200, 200}, {250, 150}}));
    const auto ellipse = draw('E');
    ASSERT_EQ(ellipse.size(), 33u);  // 9 + 8 + 8 + 8 points of the four quadrants
    for (const TPoint& p : ellipse) {
        const double u = (p.X - 250) / 50.0, v = (p.Y - 200) / 50.0;
        ExpectClose(u * u + v * v, 1.0, 0.05, 0, "points rounded to whole pixels");
    }
}

TEST_F(GraphCurvesTest, PhaseSpaceWallOutsideTheFullScaleIsNotDrawn) {
    WallsX[1] = -0.3;
    WallsX[2] = 0.1;
    WallsZ[1] = -0.05;
    WallsZ[2] = 0.05;
    window_->ShowLower = false;
    window_->DrawPhaseSpaceWalls(bitmap_.Canvas(), ScreenPenLine1, 1, 250, 200, 250, 200, 100, 100, 0.2, 0.2);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Points, (std::vector<TPoint>{{300, 100}, {300, 300}}));
}

}  // namespace
}  // namespace latticor::testing
