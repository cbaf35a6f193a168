// Unit steps against their closed forms: the RF blocks, the radiation loss, the straight path through a
// scatterer without angles, the units that change nothing, and the scatterer drawing angles left to the tracker.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BeamFixtures.h"
#include "UnitStepsFixture.h"
#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "beam/OffMomentum.h"
#include "beam/ParticleColumns.h"
#include "beam/PhysicalTables.h"
#include "beam/ScatterPhysics.h"
#include "beam/Scatterers.h"
#include "beam/Tracker.h"
#include "beam/UnitSteps.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Random.h"
#include "optics/ElementMatrices.h"
#include "optics/OpticsTestSupport.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// The first unit of the given type.
int FirstOf(const char* type) {
    int p = 1;
    while (p <= UnitCount && !(UnitType[p] == type)) ++p;
    return p;
}

TEST_F(UnitStepsTest, RfBlocksMoveByTheUnitsMatrixAboutItsMomentumOffsets) {
    ExactLongTracking = false;
    ElemMatrices(false);
    for (const char* type : {"RFCAV", "RFQC1"}) {
        const int p = FirstOf(type);
        TUnitStep step;
        step.Load(p, TTrackSwitches{});
        ASSERT_EQ(step.Kind, TStepKind::RfBlocks) << type;
        // The blocks focus and bunch.
        EXPECT_NE(R21[p], 0.0) << type;
        EXPECT_NE(R65[p], 0.0) << type;
        const double in = MomentumOffset[p], out = MomentumOffset[p + 1];
        for (bool baseline : {true, false})
            for (int rows : {4, 6}) {
                SCOPED_TRACE(std::string(type) + (baseline ? " SSE2" : "") + " rows " + std::to_string(rows));
                UseBaselineColumns(baseline);
                const std::array<std::vector<double>, 6> a = Block();
                std::array<std::vector<double>, 6> v = a;
                double* const c[6] = {v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data()};
                step.Move(c, rows, BlockSize);
                for (int j = 0; j < BlockSize; ++j) {
                    const double x = a[0][j], xp = a[1][j], z = a[2][j], zp = a[3][j], l = a[4][j], d = a[5][j] - in;
                    // Rounding of two-term sums of mm and mrad: 1e-15 relative, 1e-18 absolute.
                    ExpectClose(v[0][j], R11[p] * x + R12[p] * xp, 1e-15, 1e-18, "x");
                    ExpectClose(v[1][j], R21[p] * x + R22[p] * xp, 1e-15, 1e-18, "x'");
                    ExpectClose(v[2][j], R33[p] * z + R34[p] * zp, 1e-15, 1e-18, "z");
                    ExpectClose(v[3][j], R43[p] * z + R44[p] * zp, 1e-15, 1e-18, "z'");
                    if (rows == 4) continue;
                    ExpectClose(v[4][j], R55[p] * l + R56[p] * d, 1e-15, 1e-18, "l");
                    ExpectClose(v[5][j], R65[p] * l + R66[p] * d + out, 1e-15, 1e-18, "dp/p");
                }
            }
    }
}

TEST_F(UnitStepsTest, RadiatingUnitsLoseTheMomentumOffsetsDifference) {
    ElemMatrices(false);
    struct Case {
        const char* Type;
        bool Radiates;
    };
    for (const Case& k : {Case{"SBEND", true}, Case{"RBEND", true}, Case{"EPOLE", true}, Case{"QUADR", false}}) {
        const int p = FirstOf(k.Type);
        const double gain = k.Radiates ? MomentumOffset[p + 1] - MomentumOffset[p] : 0.0;
        ASSERT_NE(MomentumOffset[p + 1] - MomentumOffset[p], 0.0);
        std::array<std::array<std::vector<double>, 6>, 2> moved;
        for (bool radiation : {false, true}) {
            SynchrotronRadiationOn = radiation;
            TUnitStep step;
            step.Load(p, TTrackSwitches{});
            std::array<std::vector<double>, 6>& v = moved[radiation ? 1 : 0];
            v = Block();
            double* const c[6] = {v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data()};
            step.Move(c, 6, BlockSize);
        }
        for (int j = 0; j < BlockSize; ++j) {
            for (int a = 0; a < 5; ++a) EXPECT_EQ(moved[1][a][j], moved[0][a][j]) << k.Type << " row " << a;
            // dp/p of 1e-3 and a loss of 1e-5 added: rounding of 1e-18.
            ExpectClose(moved[1][5][j] - moved[0][5][j], gain, 0, 1e-18, std::string(k.Type) + " dp/p");
        }
    }
}

TEST_F(UnitStepsTest, AScattererWithoutAnglesMovesParticlesOnStraightPaths) {
    const int p = FirstOf("SCATR");
    ASSERT_EQ(UnitName[p], "FOIL");
    const int set = ScatterSetOfUnit(p);
    double X0, Lcoll, Linel, Lel;
    ScatterLengths(set, X0, Lcoll, Linel, Lel);
    ASSERT_GT(Linel, 0);
    ElemMatrices(false);
    TUnitStep step;
    step.Load(p, TTrackSwitches{true, true, true, true, false});
    ASSERT_EQ(step.Kind, TStepKind::Scatter);
    const double L = UnitLength[p];
    const std::array<std::vector<double>, 6> a = Block();
    std::array<std::vector<double>, 6> v = a;
    double* const c[6] = {v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data()};
    int status[BlockSize];
    double through[BlockSize];
    step.Move(c, 6, BlockSize, status, through);
    for (int j = 0; j < BlockSize; ++j) {
        ASSERT_EQ(status[j], ScatterDone);
        // The straight line through the foil, the slopes kept. The step follows a path of length L (its
        // projection on the axis shorter by the angles' second order, L x' (x'^2 + z'^2) / 2 < 1e-13 m here).
        ExpectClose(v[0][j], a[0][j] + L * a[1][j], 0, 1e-13, "x");
        ExpectClose(v[1][j], a[1][j], 1e-15, 0, "x'");
        ExpectClose(v[2][j], a[2][j] + L * a[3][j], 0, 1e-13, "z");
        ExpectClose(v[3][j], a[3][j], 1e-15, 0, "z'");
        ExpectClose(v[4][j], a[4][j] + R56[p] * a[5][j], 1e-15, 1e-19, "l");
        // The beam's mean loss: the same for one dp/p, less momentum behind.
        EXPECT_LT(v[5][j], a[5][j]);
        for (int k = 0; k < j; ++k) {
            if (a[5][k] == a[5][j]) {
                EXPECT_EQ(v[5][k], v[5][j]);
            }
        }
        // The inelastic losses through the foil, to the angles' second order (1e-9).
        ExpectClose(through[j], Transmission[p] * std::exp(-L / Linel), 1e-9, 0, "transmission");
    }
}

TEST_F(UnitStepsTest, UnitsThatChangeNothingTakeNoStep) {
    // A thin multipole whose order has no expansion, or a skew one without coupling, is the identity.
    struct Pole {
        int Order;
        bool Coupling;
        TStepKind Kind;
    };
    for (const Pole& c : {Pole{6, true, TStepKind::Identity}, Pole{-4, false, TStepKind::Identity},
                          Pole{-4, true, TStepKind::ThinKick}, Pole{4, false, TStepKind::ThinKick}}) {
        int p = 1;
        while (!(UnitType[p] == "MPOLE" && MultipoleOrder[p] == c.Order)) ++p;
        TUnitStep step;
        step.Load(p, TTrackSwitches{true, c.Coupling, true, true, false});
        EXPECT_EQ(step.Kind, c.Kind) << "order " << c.Order << (c.Coupling ? " with coupling" : "");
    }
    // With misalignments on, a unit enters its frame only when one of its shifts, angles or its tilt is set.
    PosTable* const tables[] = {&MisalignX, &MisalignXAngle, &MisalignZ, &MisalignZAngle, &MisalignTilt};
    const int q = 1;
    ASSERT_EQ(UnitType[q], "QUADR");
    for (PosTable* t : tables) (*t)[q] = 0;
    TUnitStep step;
    step.Load(q, TTrackSwitches{true, true, true, true, true});
    EXPECT_FALSE(step.Misaligned) << "no misalignment values";
    for (PosTable* t : tables) {
        (*t)[q] = 1e-4;
        step.Load(q, TTrackSwitches{true, true, true, true, true});
        EXPECT_TRUE(step.Misaligned) << "one value set";
        (*t)[q] = 0;
    }
}

TEST_F(UnitStepsTest, OnlyAScattererDrawingAnglesIsLeftToTheTracker) {
    for (bool noScattering : {true, false}) {
        const TTrackSwitches s{true, true, noScattering, false, true};
        for (int p = 1; p <= UnitCount; ++p) {
            TUnitStep step;
            step.Load(p, s);
            EXPECT_EQ(step.Columns(), noScattering || UnitType[p] != "SCATR") << UnitType[p].view() << " at " << p;
        }
    }
}

}  // namespace
}  // namespace latticor::testing
