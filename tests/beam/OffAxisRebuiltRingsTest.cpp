// Rings rebuilt about an off-axis orbit: a skew quadrupole rebuilt as the rolled quadrupole it stands for, the
// rebuilt magnets' symplectic matrices, the chromaticity formulas against the neighbouring orbits' tunes, and
// a rebuilt lattice saved and opened again and edited.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "FringeRings.h"
#include "GradientBendRings.h"
#include "HardEdgeTracker.h"
#include "OffAxisRings.h"
#include "OffAxisRoad.h"
#include "OrbitFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitGeometry.h"
#include "beam/OrbitUnits.h"
#include "beam/Tracker.h"
#include "beam/UnitSteps.h"
#include "core/Accessors.h"
#include "core/FileTestSupport.h"
#include "core/LatticeFile.h"
#include "core/OrbitAxis.h"
#include "core/UnitRow.h"
#include "optics/Chromaticity.h"
#include "optics/ElementMatrices.h"
#include "optics/MatrixStore.h"
#include "optics/OpticsTestSupport.h"
#include "optics/OrbitPathPassage.h"
#include "optics/Survey.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {
namespace {

// The example FODO ring with a skew quadrupole of 0.3 m in place of its first drift: a SKEWQ, or the quadrupole
// it stands for, a QUADR rolled by pi/4.
void BuildRingWithSkewQuadrupole(bool asSkewUnit) {
    BuildFodoRing(8);
    UnitType[2] = asSkewUnit ? "SKEWQ" : "QUADR";
    UnitLength[2] = 0.3;
    (asSkewUnit ? SkewQuadK : QuadK)[2] = 0.08;
    RollAngle[2] = asSkewUnit ? 0.0 : std::numbers::pi / 4;
}
void BuildSkewUnitRing() { BuildRingWithSkewQuadrupole(true); }
void BuildRolledQuadrupoleRing() { BuildRingWithSkewQuadrupole(false); }

// A skew quadrupole of a length, off the axis, deflects the orbit through its length in both planes as the rolled
// quadrupole it stands for does, and is rebuilt as that magnet is: the rebuilt rings have one one-turn matrix. (It
// was rebuilt as a thin lens, its deflection a kink at its end, and the rolled quadrupole as a bend rolled with the
// magnet: the two matrices parted by 1.2e-8.)
TEST_F(OffAxisChromaticityTest, ASkewQuadrupoleOnTheOrbitIsTheRolledQuadrupoleItStandsFor) {
    for (double dp : {-3e-3, 3e-3}) {
        SCOPED_TRACE("dp/p " + std::to_string(dp));
        double qx = 0, qz = 0;
        ASSERT_NO_FATAL_FAILURE(OffAxisTunes(BuildSkewUnitRing, dp, qx, qz));
        ASSERT_GT(std::fabs(OrbitZ[5]), 1e-6) << "an orbit the skew quadrupole turns vertically";
        const std::array<double, 16> skew = OneTurnMatrix();
        ASSERT_NO_FATAL_FAILURE(OffAxisTunes(BuildRolledQuadrupoleRing, dp, qx, qz));
        const std::array<double, 16> rolled = OneTurnMatrix();
        // Rounding: 1e-14 is seen.
        for (std::size_t k = 0; k < 16; ++k)
            ExpectClose(skew[k], rolled[k], 0, 1e-12, "one-turn matrix entry " + std::to_string(k));
    }
}

// The matrix of a rebuilt magnet is symplectic, its path-length row with it: (M^T J M - J) of each rebuilt unit of
// the light source and of the example ring with a rolled quadrupole, about their orbits of dp/p -3e-3. (The row of
// a rebuilt magnet's path had been the bend's -R26, -R16, which a map through faces and gradients about an orbit
// does not have, and the passage's fringe kick of a bend's faces, without its share in the offset, was not
// symplectic off the mid-plane: 1.6e-3 off on the vertical orbit of the rolled quadrupole.)

TEST_F(OffAxisChromaticityTest, RebuiltMagnetsHaveSymplecticMatrices) {
    const TGradientBendRing r = LightSourceRing();
    BuiltRing = &r.ring;
    for (void (*build)() : {BuildTrackedRing, BuildExampleRingWithRolledQuadrupole}) {
        double qx = 0, qz = 0;
        ASSERT_NO_FATAL_FAILURE(OffAxisTunes(build, -3e-3, qx, qz));
        double worst = 0;
        int paths = 0;
        for (int i = 1; i <= UnitCount; ++i) {
            if (!AxisPathUsable(i)) continue;
            ++paths;
            // J of (x, x', z, z', l, dp/p): the pairs' 2x2 blocks [0 1; -1 0].
            auto J = [](int a, int b) { return a / 2 == b / 2 ? (a % 2 == 0 && b == a + 1 ? 1.0 : a % 2 == 1 && b == a - 1 ? -1.0 : 0.0) : 0.0; };
            for (int a = 0; a < 6; ++a)
                for (int b = 0; b < 6; ++b) {
                    double v = 0;
                    for (int c = 0; c < 6; ++c)
                        for (int d = 0; d < 6; ++d) v += RTable(c + 1, a + 1)[i] * J(c, d) * RTable(d + 1, b + 1)[i];
                    worst = std::max(worst, std::fabs(v - J(a, b)));
                }
        }
        ASSERT_GT(paths, 20);
        // The orbit's frames, each plane's to first order in the other plane's slope: 1.3e-8 is seen.
        EXPECT_LT(worst, 1e-7);
    }
}

// A lattice saved while it holds the magnets rebuilt about an off-axis orbit, and opened again, has the optics it
// had: each rebuilt magnet keeps its orbit's path through it in the file (without it the light source reopened
// 1e-3 away in Qz at dp/p -3e-3), and units given by their fields keep them at the orbit's momentum, which the
// file's beam energy carries.
void BuildTrackedRingByFields() {
    BuildTrackedRing();
    ToFieldForm();
}

TEST_F(OffAxisChromaticityTest, ALatticeSavedWhileRebuiltReopensWithItsOffAxisTunes) {
    const TGradientBendRing r = LightSourceRing();
    BuiltRing = &r.ring;
    struct Case {
        const char* name;
        void (*build)();
    };
    for (const Case& c : {Case{"normalised", BuildTrackedRing}, Case{"by fields", BuildTrackedRingByFields}})
        for (double dp : {-3e-3, 3e-3}) {
            SCOPED_TRACE(std::string(c.name) + ", dp/p " + std::to_string(dp));
            double qx = 0, qz = 0;
            ASSERT_NO_FATAL_FAILURE(OffAxisTunes(c.build, dp, qx, qz));
            SaveFormat = 4.0;
            int status = -1;
            WriteLatticeFile(Path("rebuilt.lat"), status, false, 0);
            ASSERT_EQ(status, 0);
            ResetKeepingTempFiles();
            ReadLatticeFile(Path("rebuilt.lat"), status, false);
            ASSERT_EQ(status, 0);
            // As the Open takes it: the beam's momentum from its energy, the nominal orbit.
            ParticleKinematics(KinEnergy[1], Momentum[1], true);
            ChargeSign = ChargeState < 0 ? -1 : 1;
            ASSERT_FALSE(OffAxisOrbitOn);
            ASSERT_NO_FATAL_FAILURE(AnalyseRing());
            // The file's reals carry 15 digits (1e-13 is left).
            ExpectClose(TuneX, qx, 0, 1e-10, "Qx");
            ExpectClose(TuneZ, qz, 0, 1e-10, "Qz");
        }
}

// An edit of a rebuilt magnet, as the editor's cells and the fits write it into the unit's row, changes the
// magnet by as much, and the tunes move continuously with it: a fit's step of 1e-9 moves them by 1e-6 of what an
// edit of 1e-3 does (it had made the magnet an ordinary unit of its row and jumped them by 6e-4 to 1e-3), an edit of
// the faces or the gradient by as much as the same edit of the ring's magnets before the rebuild does, an undo gives
// back the rebuilt tunes, and the edited lattice saved and opened again has the edited tunes; a bend written by its
// fields is the same magnet. Every rebuilt bend of the light source at dp/p -3e-3 is edited at once.
TEST_F(OffAxisChromaticityTest, AnEditOfARebuiltMagnetMovesTheTunesContinuously) {
    const TGradientBendRing r = LightSourceRing();
    constexpr double dp = -3e-3;
    struct Case {
        const char* name;
        void (*edit)(int i, double e);  // by e, relative or in radians
        // The same edit of the ring's own bends, where one gives the edited magnet (nullptr: none does, the
        // magnet's own angle or length moving with the rebuilt unit's by the orbit's share in it).
        void (*same)(TrackedElement& b, double e);
    };
    const Case cases[] = {
        {"angle", [](int i, double e) { BendAngleX[i] *= 1 + e; }, nullptr},
        {"faces", [](int i, double e) { EdgeAngle1[i] += e, EdgeAngle2[i] += e; },
         [](TrackedElement& b, double e) { b.e1 += e, b.e2 += e; }},
        {"entry face", [](int i, double e) { EdgeAngle1[i] += e; }, [](TrackedElement& b, double e) { b.e1 += e; }},
        {"length", [](int i, double e) { UnitLength[i] *= 1 + e; }, nullptr},
        {"gradient", [](int i, double e) { QuadK[i] *= 1 + e; }, [](TrackedElement& b, double e) { b.K *= 1 + e; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double qx0 = 0, qz0 = 0;
        BuiltRing = &r.ring;
        ASSERT_NO_FATAL_FAILURE(OffAxisTunes(BuildTrackedRing, dp, qx0, qz0));
        // The ring's bends, rebuilt (not its quadrupoles and sextupoles, which are rebuilt as bends too).
        std::vector<int> rebuilt;
        for (int i = 1; i <= UnitCount; ++i)
            if (AxisPathUsable(i) && AxisMagnet[2 * i - 1] != 0) rebuilt.push_back(i);
        ASSERT_EQ(rebuilt.size(), 24u);
        const int paths = AxisPathCount(UnitCount);
        TStateBackup kept;
        kept.KeepRowTables(UnitCount + 1);
        // The tunes' change after an edit of every rebuilt bend by e.
        auto change = [&](double e, double& dx, double& dz) {
            kept.Restore();
            for (int i : rebuilt) c.edit(i, e);
            double qx = 0, qz = 0;
            ASSERT_NO_FATAL_FAILURE(TunesAsItStands(qx, qz));
            EXPECT_EQ(AxisPathCount(UnitCount), paths) << "the paths follow the edit";
            dx = qx - qx0, dz = qz - qz0;
        };
        double sx = 0, sz = 0, dx = 0, dz = 0;
        ASSERT_NO_FATAL_FAILURE(change(1e-9, sx, sz));
        ASSERT_NO_FATAL_FAILURE(change(1e-3, dx, dz));
        ASSERT_GT(std::fabs(dx) + std::fabs(dz), 1e-4) << "an edit that moves the tunes";
        // The second order of the edit of 1e-3 (Qz is near a half integer): 3 % of its change is seen.
        ExpectClose(sx * 1e6, dx, 0, 0.1 * std::fabs(dx), "dQx of a step, times 1e6");
        ExpectClose(sz * 1e6, dz, 0, 0.1 * std::fabs(dz), "dQz of a step, times 1e6");
        const double qx1 = qx0 + dx, qz1 = qz0 + dz;
        // Saved and opened again, the edited lattice has the edited tunes: the file keeps the path made for the
        // edited row.
        SaveFormat = 4.0;
        int status = -1;
        WriteLatticeFile(Path("edited.lat"), status, false, 0);
        ASSERT_EQ(status, 0);
        // Undone, the edit leaves the rebuilt lattice as it was, with its path's tunes.
        kept.Restore();
        double qx2 = 0, qz2 = 0;
        ASSERT_NO_FATAL_FAILURE(TunesAsItStands(qx2, qz2));
        EXPECT_EQ(qx2, qx0);
        EXPECT_EQ(qz2, qz0);
        ResetKeepingTempFiles();
        ReadLatticeFile(Path("edited.lat"), status, false);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(AxisPathCount(UnitCount), paths);
        // As the Open takes it: the beam's momentum from its energy, the nominal orbit.
        ParticleKinematics(KinEnergy[1], Momentum[1], true);
        ChargeSign = ChargeState < 0 ? -1 : 1;
        ASSERT_NO_FATAL_FAILURE(AnalyseRing());
        // The file's reals carry 15 digits.
        ExpectClose(TuneX, qx1, 0, 1e-10, "Qx reopened");
        ExpectClose(TuneZ, qz1, 0, 1e-10, "Qz reopened");
        if (!c.same) continue;
        // The ring whose bends had the edit, rebuilt about its own orbit: the edited magnet's orbit has moved by
        // the change of their deflection, which the edited rebuilt lattice leaves out (3 % of the change is seen;
        // the lattice without its paths answered 21 % off).
        TGradientBendRing edited = r;
        for (TrackedElement& e : edited.ring.cell)
            if (e.type == "SBEND") c.same(e, 1e-3);
        BuiltRing = &edited.ring;
        double ex = 0, ez = 0;
        ASSERT_NO_FATAL_FAILURE(OffAxisTunes(BuildTrackedRing, dp, ex, ez));
        ExpectClose(dx, ex - qx0, 0, 5e-2 * std::fabs(ex - qx0), "dQx against the edited ring's");
        ExpectClose(dz, ez - qz0, 0, 5e-2 * std::fabs(ez - qz0), "dQz against the edited ring's");
    }
    // A rebuilt bend written by its fields in place of its normalised strengths, as the element dialog writes it,
    // is the same magnet.
    BuiltRing = &r.ring;
    double qx0 = 0, qz0 = 0;
    ASSERT_NO_FATAL_FAILURE(OffAxisTunes(BuildTrackedRing, dp, qx0, qz0));
    for (int i = 1; i <= UnitCount; ++i) {
        if (!AxisPathUsable(i)) continue;
        const double bend = BendFieldXOf(i), gradient = QuadGradientOf(i), sextupole = SextGradientOf(i);
        NormalisedDef[i] = false;
        BendAngleX[i] = bend, QuadK[i] = gradient, SextK[i] = sextupole;
    }
    double qx = 0, qz = 0;
    ASSERT_NO_FATAL_FAILURE(TunesAsItStands(qx, qz));
    EXPECT_GT(AxisPathCount(UnitCount), 24);
    // Values converted there and back: rounding.
    ExpectClose(qx, qx0, 0, 1e-12, "Qx by fields");
    ExpectClose(qz, qz0, 0, 1e-12, "Qz by fields");
}

// The chromaticity that the ring window shows for a ring rebuilt about an off-axis orbit: the formulas on the
// rebuilt lattice against the tunes of the rings rebuilt about the neighbouring orbits (dQ per dp/p of the rebuilt
// momentum, 1 + dp/p times that per dp/p of the nominal one). Its magnets take their own maps about the orbit:
// the formulas of magnets crossed on their axes left out the orbit's offsets in them (0.325 of -4.837 in Qz of
// ring_edges at dp/p 3e-3, 0.108 of -22.10 in the check ring). What is left, 8e-4 of either at most, grows with the
// orbit's offsets.
TEST_F(OffAxisChromaticityTest, TheFormulasOfARingRebuiltAboutAnOffAxisOrbitFollowItsNeighbours) {
    const double dp0 = 3e-3, e = 1e-6;
    for (const auto& [name, ring] : OffAxisRings()) {
        SCOPED_TRACE(name);
        BuiltRing = &ring;
        double qxp = 0, qzp = 0, qxm = 0, qzm = 0, qx = 0, qz = 0;
        ASSERT_NO_FATAL_FAILURE(OffAxisTunes(BuildTrackedRing, dp0 + e, qxp, qzp));
        ASSERT_NO_FATAL_FAILURE(OffAxisTunes(BuildTrackedRing, dp0 - e, qxm, qzm));
        ASSERT_NO_FATAL_FAILURE(OffAxisTunes(BuildTrackedRing, dp0, qx, qz));
        const double x = (qxp - qxm) / (2 * e) * (1 + dp0), z = (qzp - qzm) / (2 * e) * (1 + dp0);
        for (void (*form)() : {RingChromaticity, RingChromaticity2}) {
            form();
            ExpectClose(ChromX, x, 8e-4, 5e-4, "dQx/(dp/p) of the rebuilt ring");
            ExpectClose(ChromZ, z, 1.2e-3, 5e-4, "dQz/(dp/p) of the rebuilt ring");
        }
    }
}

}  // namespace
}  // namespace latticor::testing
