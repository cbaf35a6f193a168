// A bend whose faces have fringe integrals of their own: its tracking step near the axis moves a particle as its
// element matrix does, and its matrix about the orbit of a lattice rebuilt about one that crosses it just off its
// axis is its own matrix, each face with its own fringe field.
#include <string>

#include "BeamFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/UnitSteps.h"
#include "core/FaceFringe.h"
#include "core/OrbitAxis.h"
#include "optics/ElementMatrices.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

using BendFaceStepTest = LatticorTest;

TEST_F(BendFaceStepTest, TheStepTakesEachFacesOwnFringeField) {
    struct Case {
        double entry, exit;
    };
    // The last slice of a cut bend, the first, and a bend with two values.
    const Case cases[] = {{0.0, 0.5}, {0.5, 0.0}, {0.2, 0.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entry) + " " + std::to_string(c.exit));
        ResetAllTables();
        SetNamedBeam(1, 2.0);
        const int i = AddUnit("B", "SBEND", 1.2);
        BendAngleX[i] = 0.2, EdgeAngle1[i] = 0.1, EdgeAngle2[i] = -0.05, QuadK[i] = -0.3, HalfGap[i] = 0.04;
        SetFaceFringeInts(i, c.entry, c.exit);
        int status = 0;
        EnergyProfile(status, true);
        ASSERT_EQ(status, ProfileDone);
        ElemMatrices(false);
        TBendOrbitStep step;
        ASSERT_TRUE(step.Load(i));
        // The step's linear map by central differences of offsets of 1e-7, against the matrix: the integration's
        // steps and the differences leave some 1e-8; a fringe field at the wrong face is some 1e-3 off.
        constexpr double d = 1e-7;
        for (int col = 0; col < 4; ++col) {
            double plus[6] = {}, minus[6] = {};
            plus[col] = d, minus[col] = -d;
            step.Move(plus);
            step.Move(minus);
            for (int row = 0; row < 4; ++row)
                ExpectClose((plus[row] - minus[row]) / (2 * d), RTable(row + 1, col + 1)[i], 0, 1e-7,
                            "R" + std::to_string(row + 1) + std::to_string(col + 1));
        }
    }
}

TEST_F(BendFaceStepTest, ABendRebuiltAboutAnOrbitKeepsEachFacesOwnFringeField) {
    for (const double exit : {0.0, 0.7}) {
        SCOPED_TRACE(exit);
        ResetAllTables();
        SetNamedBeam(1, 2.0);
        const int i = AddUnit("B", "SBEND", 1.2);
        BendAngleX[i] = 0.2, EdgeAngle1[i] = 0.1, EdgeAngle2[i] = -0.05, QuadK[i] = -0.3, HalfGap[i] = 0.04;
        SetFaceFringeInts(i, 0.5, exit);
        int status = 0;
        EnergyProfile(status, true);
        ASSERT_EQ(status, ProfileDone);
        ElemMatrices(false);
        double own[4][4];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) own[r][c] = RTable(r + 1, c + 1)[i];
        // The path of an orbit 1 nm off the magnet's axis at both ends, along it, of the magnet's own momentum.
        AxisOffset[2 * i - 1] = AxisOffset[2 * i] = 1e-9;
        AxisMagnet[2 * i - 1] = 0.2, AxisMagnet[2 * i] = 1.2;
        AxisFaces[2 * i - 1] = 0.1, AxisFaces[2 * i] = -0.05;
        AxisMomentum[i] = 1;
        TieAxisPathToRow(i);
        ASSERT_TRUE(AxisPathUsable(i));
        ElemMatrices(false);
        // The map about the orbit differs from the one about the axis by the orbit's offset times the magnet's
        // second-order terms: some 1e-9.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                ExpectClose(RTable(r + 1, c + 1)[i], own[r][c], 0, 1e-8,
                            "R" + std::to_string(r + 1) + std::to_string(c + 1));
    }
}

}  // namespace
}  // namespace latticor::testing
