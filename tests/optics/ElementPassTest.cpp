// The element-matrix pass: series members reused only when alike, the quadrupole kicks of each plane and at the
// lattice exit, and the products behind the last unit.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "ElementMatricesFixture.h"
#include "OpticsTestSupport.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/OrbitAxis.h"
#include "optics/ElementMatrices.h"
#include "optics/HelicalMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/MagnetPassage.h"
#include "optics/MagneticMatrices.h"
#include "optics/OrbitPathPassage.h"
#include "optics/RFMatrices.h"

namespace latticor::testing {
namespace {

// ---- The element-matrix pass ---------------------------------------------------------------------------------

class ElementPassTest : public ElementMatricesTest {
protected:
    // Two quadrupoles of one name, alike unless a case changes the second, at one energy throughout.
    void TwoQuads(double roll2) {
        AddUnit(1, "QUADR", "Q", 0.5);
        AddUnit(2, "QUADR", "Q", 0.5);
        QuadK[1] = QuadK[2] = -1.0;
        RollAngle[2] = roll2;
        for (int k = 1; k <= 4; ++k) AxisOffset[k] = AxisSlope[k] = 0;
        for (int i = 2; i <= 3; ++i) KinEnergy[i] = KinEnergy[1];
    }
};

// A series member takes the first member's matrix only when it is that unit at that energy: whatever differs
// (its strength, length, the orbit's path through it, its entry energy) gives it its own matrix. The switches
// that keep the pass from reusing at all (an orbit, an energy that changes along the lattice) leave the
// members alike, each built.
TEST_F(ElementPassTest, SeriesMembersShareAMatrixOnlyWhenTheyAreAlike) {
    const struct {
        const char* what;
        void (*edit)();
        bool alike;         // ReuseEarlierMatrix copies
        bool shared;        // the pass copies
        double k2, roll2, T2;  // what the second member's own matrix is built from (T2 its kinetic energy)
    } cases[] = {
        {"alike", [] {}, true, true, -1.0, 0.0, 0.5},
        {"own strength", [] { QuadK[2] = 2.0; }, false, false, 2.0, 0.0, 0.5},
        {"own length", [] { UnitLength[2] = 0.5 + 1e-12; }, false, false, -1.0, 0.0, 0.5},
        {"own axis path", [] { AxisOffset[3] = 1e-3; }, false, false, -1.0, 0.0, 0.5},
        {"own entry energy", [] { KinEnergy[2] = 0.6; }, false, false, -1.0, 0.0, 0.6},
        {"other roll", [] { RollAngle[2] = 0.1; }, false, false, -1.0, 0.1, 0.5},
        {"off-axis orbit", [] { OffAxisOrbitOn = true; }, true, false, -1.0, 0.0, 0.5},
        {"changing energy", [] { KinEnergy[3] = 0.6; }, true, false, -1.0, 0.0, 0.5},
        {"blank names", [] { UnitName[1] = UnitName[2] = BlankName; }, false, false, -1.0, 0.0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TwoQuads(0.0);
        c.edit();
        ElemMatrices(false);
        if (c.shared) {
            EXPECT_EQ(MatrixAt(2).m, MatrixAt(1).m);
        } else {
            TMatrix6 own = QuadClosedForm(c.k2, UnitLength[2], 1.0 + MassNumber / RestMass * c.T2);
            if (c.roll2 != 0) own = Rolled(own, c.roll2);
            ExpectMatrixClose(MatrixAt(2), own, 1e-14, 1e-15, "the member's own data");
        }
        EXPECT_EQ(ReuseEarlierMatrix(2), c.alike);
        OffAxisOrbitOn = false;
    }
}

// User matrices and helical quadrupoles share whatever the energy does along the lattice, but only between
// members alike at one energy: a unit of another type under the same name keeps its own matrix.
TEST_F(ElementPassTest, UserMatricesAndHelicalQuadrupolesAreReusedWhateverTheEnergyProfile) {
    AddUnit(1, "MATRX", "M", 1.0);
    AddUnit(2, "DRIFT", "D", 1.0);
    AddUnit(3, "MATRX", "M", 1.0);
    KinEnergy[4] = 0.9;  // the energy at the exit differs: no reuse at constant energy
    AuxMatrixSets[1].Name = "M";
    AuxMatrixSets[1].Matrix[2] = 0.7;
    ElemMatrices(false);
    EXPECT_EQ(MatrixAt(3).m, MatrixAt(1).m);
    AuxMatrixSets[1].Matrix[2] = 0.3;
    EXPECT_TRUE(ReuseEarlierMatrix(3));
    EXPECT_EQ(MatrixAt(3)(1, 2), 0.7) << "a copy of the first member";
    KinEnergy[3] = 0.9;
    EXPECT_FALSE(ReuseEarlierMatrix(3)) << "another entry energy";

    AddUnit(1, "DRIFT", "H", 2.0);
    AddUnit(2, "MHELQ", "H", 0.3);
    QuadK[2] = 1.0;
    ElemMatrices(false);
    EXPECT_FALSE(ReuseEarlierMatrix(2)) << "another type under the same name";
    EXPECT_NE(MatrixAt(2)(1, 2), MatrixAt(1)(1, 2));
}

TEST_F(ElementPassTest, EachPlaneGetsItsOwnQuadrupoleKick) {
    struct Case { double kx, kz; };
    for (const Case& c : {Case{0.0, 0.01}, Case{0.02, 0.0}, Case{0.02, -0.01}, Case{0.0, 0.0}}) {
        AddUnit(1, "SBEND", "B", 1.0);
        BendAngleX[1] = 0.1;
        AddUnit(2, "SBEND", "B", 1.0);
        BendAngleX[2] = 0.1;
        HoldKicksAs(TKickKind::Quad);
        KickMemory[1] = KickMemory[2] = 0.0;
        KickMemory[3] = c.kx;
        KickMemory[4] = c.kz;
        ElemMatrices(true);
        const TMatrix6 plain = MatrixAt(1);
        TMatrix6 K = TMatrix6::Identity();
        K(2, 1) = c.kx;
        K(4, 3) = c.kz;
        ExpectMatrixClose(MatrixAt(2), Mul(plain, K), 1e-15, 1e-16, "R x K: the kick at the entrance, reused unit");
        ElemMatrix(2, true);
        ExpectMatrixClose(MatrixAt(2), Mul(plain, K), 1e-15, 1e-16, "the single-unit routine kicks alike");
        ElemMatrix(2, false);
        EXPECT_EQ(MatrixAt(2).m, plain.m);
        HoldKicksAs(TKickKind::Dipole);
        ElemMatrices(true);
        EXPECT_EQ(MatrixAt(2).m, plain.m) << "no kicks while another kind holds the memory";
    }
}

TEST_F(ElementPassTest, LatticeExitKicksFollowTheLastUnit) {
    AddUnit(1, "QUADR", "Q", 0.5);
    QuadK[1] = -1.0;
    AddUnit(2, "SBEND", "B", 1.0);
    BendAngleX[2] = 0.1;
    ElemMatrices(false);
    const TMatrix6 first = MatrixAt(1), last = MatrixAt(2);
    HoldKicksAs(TKickKind::Quad);
    KickMemory[5] = 0.02;
    KickMemory[6] = -0.01;
    TMatrix6 K = TMatrix6::Identity();
    K(2, 1) = 0.02;
    K(4, 3) = -0.01;
    ElemMatrices(true);
    // Tolerances: one rounding per entry of each product.
    ExpectMatrixClose(MatrixAt(2), Mul(K, last), 1e-15, 1e-16, "K x R: the kick after the last unit");
    EXPECT_EQ(MatrixAt(1).m, first.m);
    ExpectMatrixClose(MatrixAt(3), Mul(K, Mul(last, first)), 1e-14, 1e-15, "the product holds the exit kick");
    ElemMatrix(2, true);
    ExpectMatrixClose(MatrixAt(2), Mul(K, last), 1e-15, 1e-16, "the single-unit routine kicks alike");
    ElemMatrix(1, true);
    EXPECT_EQ(MatrixAt(1).m, first.m);
}

TEST_F(ElementPassTest, ProductsBehindTheLastUnit) {
    AddUnit(1, "QUADR", "QF", 0.5);
    QuadK[1] = -1.2;
    AddUnit(2, "SOLEN", "S", 1.0);
    SolenoidK[2] = 0.8;
    AddUnit(3, "SBEND", "B", 2.0);
    BendAngleX[3] = 0.2;
    AddUnit(4, "QUADR", "QD", 0.5);
    QuadK[4] = 1.2;
    AddUnit(5, "FOO", "U", 1.0);  // an unknown key keeps its slots
    StoreElemMatrix(TMatrix6::Identity(), 5);
    CouplingElementsPresent = true;
    ElemMatrices(false);
    TMatrix6 full = MatrixAt(1);
    for (int k = 2; k <= 5; ++k) full = Mul(MatrixAt(k), full);
    EXPECT_EQ(MatrixAt(5).m, TMatrix6::Identity().m);
    ExpectMatrixClose(MatrixAt(6), full, 1e-14, 1e-15, "slot N+1: the whole-lattice product");
    EXPECT_NE(R13[6], 0.0);
    const TMatrix6 dec = MatrixAt(7);
    for (auto [r, c] : {std::pair{1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 1}, {3, 2}, {4, 1}, {4, 2}})
        EXPECT_EQ(dec(r, c), 0.0) << r << c;
    // The solenoid counts as a drift of its length in the decoupled product.
    TMatrix6 drift = TMatrix6::Identity();
    drift(1, 2) = drift(3, 4) = 1.0;
    TMatrix6 h = MatrixAt(1);
    h = Mul(drift, h);
    h = Mul(MatrixAt(3), h);
    h = Mul(MatrixAt(4), h);
    h = Mul(MatrixAt(5), h);
    ExpectClose(dec(1, 1), h(1, 1), 1e-14, 1e-15, "horizontal decoupled block");
    ExpectClose(dec(1, 6), h(1, 6), 1e-14, 1e-15, "horizontal dispersion");
    ExpectClose(dec(3, 4), h(3, 4), 1e-14, 1e-15, "vertical decoupled block");
}

}  // namespace
}  // namespace latticor::testing
