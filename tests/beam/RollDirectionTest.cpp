// A horizontal bend rolled by +-pi/2 and a vertical bend of the matching sign (angle -+theta, positive turning
// upwards) are the same magnet: their matrices, tracked trajectories and survey layouts agree.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "BeamFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/PhysicalTables.h"
#include "beam/Tracker.h"
#include "optics/ElementMatrices.h"
#include "optics/Survey.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

struct Layout {
    std::vector<double> matrix, track, survey;
};

// SBEND of 1.5 m and 0.1 rad with a gradient and pole faces, rolled by roll, or bent vertically by vertical.
Layout Build(double roll, double vertical, bool nonlinear) {
    ResetAllTables();
    FillPhysicalTables();
    InstallRFStepRoutines();
    SetNamedBeam(1, 0.5);
    AddUnit("D", "DRIFT", 0.5);
    const int b = AddUnit("B", "SBEND", 1.5);
    const bool rolled = vertical == 0;
    // The bend-plane gradient and faces of the rolled magnet appear in the other plane of the vertical one.
    if (rolled) {
        BendAngleX[b] = 0.1;
        RollAngle[b] = roll;
        QuadK[b] = -0.2;
    } else {
        BendAngleZ[b] = vertical;
        QuadK[b] = 0.2;
    }
    EdgeAngle1[b] = 0.03;
    EdgeAngle2[b] = 0.05;
    AddUnit("D", "DRIFT", 2.0);
    int status = 0;
    EnergyProfile(status, true);
    ElemMatrices(false);
    Layout out;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c) out.matrix.push_back(RTable(r, c)[UnitCount + 1]);
    OrbitX[1] = 0.002;
    OrbitX[2] = -0.001;
    OrbitZ[1] = 0.001;
    OrbitZ[2] = 0.0004;
    OrbitLong[1] = 0;
    OrbitLong[2] = 0.003;
    TrackElements(1, UnitCount + 1, nonlinear, true, true, true, false, false, false);
    const int e = UnitCount + 1;
    out.track = {OrbitX[2 * e - 1], OrbitX[2 * e], OrbitZ[2 * e - 1], OrbitZ[2 * e], OrbitLong[2 * e - 1],
                 OrbitLong[2 * e]};
    LatticeGeometry(status, 0, 0, 0, 0, 0, 0);
    out.survey = {SurveyX[2 * e - 1], SurveyY[2 * e - 1], SurveyZ[2 * e - 1], SurveyX[2 * e], SurveyZ[2 * e]};
    return out;
}

using RollDirectionTest = LatticorTest;

TEST_F(RollDirectionTest, RolledBendEqualsTheVerticalBendOfTheMatchingSign) {
    for (double sign : {1.0, -1.0}) {
        for (bool nonlinear : {false, true}) {
            const Layout rolled = Build(sign * Pi / 2, 0, nonlinear);
            const Layout vertical = Build(0, -sign * 0.1, nonlinear);
            const std::string what = std::string(sign > 0 ? "+pi/2" : "-pi/2") + (nonlinear ? " nonlinear" : "");
            // cos(pi/2) is 6e-17, not 0: the rolled matrix keeps cross-plane terms of that size.
            for (std::size_t k = 0; k < 36; ++k)
                ExpectClose(rolled.matrix[k], vertical.matrix[k], 1e-13, 1e-15, what + " matrix entry " +
                                                                                     std::to_string(k));
            for (std::size_t k = 0; k < 6; ++k)
                ExpectClose(rolled.track[k], vertical.track[k], 1e-12, 1e-16, what + " tracked coordinate " +
                                                                                  std::to_string(k));
            for (std::size_t k = 0; k < 5; ++k)
                ExpectClose(rolled.survey[k], vertical.survey[k], 1e-13, 1e-15, what + " survey " + std::to_string(k));
        }
        // The direction of the deflection: +pi/2 turns downwards, so dp/p > 0 moves up (R36 > 0).
        const Layout rolled = Build(sign * Pi / 2, 0, false);
        EXPECT_EQ(rolled.matrix[2 * 6 + 5] > 0, sign > 0);
        EXPECT_EQ(rolled.survey[4] < 0, sign > 0);
    }
}

}  // namespace
}  // namespace latticor::testing
