// Chromaticity from off-axis closed orbits, as the ring window's off-axis orbit
// command builds them (thin units inserted, strengths scaled to the momentum,
// the orbit closed and the lattice rebuilt around it), against the chromaticity
// formulas and MAD-X.
#include <cmath>
#include <numbers>
#include <string>

#include "OrbitFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitGeometry.h"
#include "beam/OrbitUnits.h"
#include "beam/Tracker.h"
#include "core/Accessors.h"
#include "core/FileTestSupport.h"
#include "optics/Chromaticity.h"
#include "optics/ElementMatrices.h"
#include "optics/Survey.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {
namespace {

constexpr double Pi = std::numbers::pi;

// MAD-X's ring_edges (tests/data/madx/ring_edges.madx): 12 cells of QF, D1, SF,
// D2, B, D2, QD, D1, B, D2 with combined-function sector bends of unequal pole
// faces, 2.5 GeV total energy protons.
void BuildRingEdges() {
    SetNamedBeam(1, 1.0);
    KinEnergy[1] = 2.5 - RestMass;
    for (int c = 0; c < 12; ++c) {
        auto bend = [] {
            const int b = AddUnit("B", "SBEND", 1.6);
            BendAngleX[b] = 2 * Pi / 24;
            QuadK[b] = 0.04;
            EdgeAngle1[b] = 0.17;
            EdgeAngle2[b] = 0.05;
        };
        QuadK[AddUnit("QF", "QUADR", 0.4)] = -0.85;
        AddUnit("D1", "DRIFT", 0.45);
        SextK[AddUnit("SF", "SEXTU", 0.15)] = -1.2;
        AddUnit("D2", "DRIFT", 0.7);
        bend();
        AddUnit("D2", "DRIFT", 0.7);
        QuadK[AddUnit("QD", "QUADR", 0.4)] = 0.8;
        AddUnit("D1", "DRIFT", 0.45);
        bend();
        AddUnit("D2", "DRIFT", 0.7);
    }
}

void BuildSectorRing() { BuildFodoRing(8); }
void BuildRectRing() {
    BuildFodoRing(8);
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "SBEND") EdgeAngle1[i] = EdgeAngle2[i] = BendAngleX[i] / 2;
}

// Reset tables that keep the test's own directory for the temporary files.
void ResetKeepingTempFiles() {
    const std::string stem = Settings.TempFileStem;
    ResetAllTables();
    Settings.TempFileStem = stem;
}

// Tunes of the lattice that build() makes, rebuilt around its closed orbit of
// momentum deviation dp.
void OffAxisTunes(void (*build)(), double dp, double& qx, double& qz) {
    ResetKeepingTempFiles();
    build();
    int status = 0;
    InsertOrbitUnits(status, false);
    ASSERT_EQ(status, OrbitUnitsInserted);
    ASSERT_NO_FATAL_FAILURE(AnalyseRing());
    LatticeGeometry(status, 0, 0, 0, 0, 0, 0);
    SaveNominalStrengths(status);
    ASSERT_EQ(status, OffMomentumDone);
    OffMomentumMatrices(status, 1, dp);
    ASSERT_EQ(status, OffMomentumDone);
    StartOnDispersion(dp);
    TrackElements(1, UnitCount + 1, true, false, true, true, false, false, false);
    bool cx = false, cz = false;
    CloseOffAxisOrbit(cx, cz);
    ASSERT_TRUE(cx && cz);
    RestoreNominalMatrices(status, -1);
    ASSERT_EQ(status, OffMomentumDone);
    OrbitGeometry(false, dp);
    OffAxisOrbitOn = true;
    Momentum[1] *= 1 + dp;
    EnergyProfile(status, false);
    ElemMatrices(false);
    double trX = 0, trZ = 0;
    PeriodicTwiss(trX, trZ);
    ASSERT_TRUE(PeriodicSolution);
    PropagateTwiss(1, UnitCount, status);
    ASSERT_EQ(status, 1);
    qx = TuneX;
    qz = TuneZ;
}

using OffAxisChromaticityTest = FileTest;

// dQ/(dp/p) from the off-axis closed orbits of dp/p = +-1e-6 of the lattice
// that build() makes.
void OffAxisChromaticity(void (*build)(), double& x, double& z) {
    const double dp = 1e-6;
    double qxp = 0, qzp = 0, qxm = 0, qzm = 0;
    ASSERT_NO_FATAL_FAILURE(OffAxisTunes(build, dp, qxp, qzp));
    ASSERT_NO_FATAL_FAILURE(OffAxisTunes(build, -dp, qxm, qzm));
    x = (qxp - qxm) / (2 * dp);
    z = (qzp - qzm) / (2 * dp);
}

TEST_F(OffAxisChromaticityTest, OffAxisOrbitsOfSectorAndRectangularBendRingsGiveTheFormulas) {
    struct Case {
        void (*build)();
        const char* name;
    };
    for (const Case& c : {Case{BuildSectorRing, "sector bends"}, Case{BuildRectRing, "rectangular bends"}}) {
        double x = 0, z = 0;
        ASSERT_NO_FATAL_FAILURE(OffAxisChromaticity(c.build, x, z));
        ResetKeepingTempFiles();
        c.build();
        ASSERT_NO_FATAL_FAILURE(AnalyseRing());
        for (void (*form)() : {RingChromaticity, RingChromaticity2}) {
            form();
            // The rebuilt lattice follows the orbit through the pole faces
            // geometrically; the two agree to the difference quotient's rounding
            // (tunes to 1e-13 over steps of 1e-6).
            ExpectClose(ChromX, x, 1e-6, 0, std::string("dQx/(dp/p), ") + c.name);
            ExpectClose(ChromZ, z, 1e-6, 0, std::string("dQz/(dp/p), ") + c.name);
        }
    }
}

TEST_F(OffAxisChromaticityTest, OffAxisOrbitsOfTheMadxRingWithPoleFaces) {
    double x = 0, z = 0;
    ASSERT_NO_FATAL_FAILURE(OffAxisChromaticity(BuildRingEdges, x, z));
    ResetKeepingTempFiles();
    BuildRingEdges();
    ASSERT_NO_FATAL_FAILURE(AnalyseRing());
    ExpectClose(TuneX, 1.686302546, 1e-9, 0, "MAD-X q1");
    ExpectClose(TuneZ, 3.338396924, 1e-9, 0, "MAD-X q2");
    // The rebuilt lattice keeps the bends' gradient as it is about the new orbit;
    // the gradient's share of the curved frame's sextupole-like field (h k u^3 /
    // 3, h k u v^2 / 2) and of the faces' field at the orbit are not in it, which
    // leaves it 2e-4 (x) and 5e-3 (z) from the first-order value here. MAD-X's
    // dq1, dq2 with the faces' share of the natural chromaticity added (see the
    // optics tests) give that value too.
    RingChromaticity2();
    ExpectClose(x, ChromX, 1e-3, 0, "off-axis orbits against formula 2, x");
    ExpectClose(z, ChromZ, 1e-2, 0, "off-axis orbits against formula 2, z");
}

}  // namespace
}  // namespace latticor::testing
