// Off-axis closed orbits as the ring window's off-axis orbit command builds them, and their tunes: against the
// chromaticity formulas, the hard-edge tracker's exact orbits and PTC's tunes, on rings of plain, gradient and
// rectangular bends with pole faces, lattices given by their fields, and units beside the faces of bends.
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

void BuildSectorRing() { BuildFodoRing(8); }
void BuildRectRing() {
    BuildFodoRing(8);
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "SBEND") EdgeAngle1[i] = EdgeAngle2[i] = BendAngleX[i] / 2;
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

// The off-axis route against the tracker and the first-order theory. MAD-X's dq1, dq2 of ring_edges (12.583 and
// -4.501 per dp/p against 13.183 and -4.892 here, which are PTC's) differ mostly because its off-momentum Twiss
// keeps the faces' lenses h tan(e) at the reference momentum, leaving out their share of the natural
// chromaticity; the rest is its gradient's wedge at the faces (see the optics tests).
TEST_F(OffAxisChromaticityTest, OffAxisOrbitsAgreeWithHardEdgeTracking) {
    for (const auto& [name, ring] : OffAxisRings()) {
        SCOPED_TRACE(name);
        BuiltRing = &ring;
        double tx = 0, tz = 0;
        TrackedChromaticity(ring, 1e-6, tx, tz);
        double x = 0, z = 0;
        ASSERT_NO_FATAL_FAILURE(OffAxisChromaticity(BuildTrackedRing, x, z));
        ResetKeepingTempFiles();
        BuildTrackedRing();
        ASSERT_NO_FATAL_FAILURE(AnalyseRing());
        if (name == "ring_edges") {
            ExpectClose(TuneX, 1.686302546, 1e-9, 0, "MAD-X q1");
            ExpectClose(TuneZ, 3.338396924, 1e-9, 0, "MAD-X q2");
        }
        RingChromaticity2();
        // The tracker's faces are planes that the particle crosses, its bodies integrated: what is left of the
        // first-order theory is its integration and difference quotients, below 1e-7.
        ExpectClose(ChromX, tx, 1e-7, 0, "tracker against formula 2, x");
        ExpectClose(ChromZ, tz, 1e-7, 0, "tracker against formula 2, z");
        // The rebuilt magnets are their own passages linearised about the orbit: what is left is the closure of
        // the orbit in the difference quotients (5e-8 relative at most).
        ExpectClose(x, tx, 2e-7, 1e-7, "off-axis orbits against the tracker, x");
        ExpectClose(z, tz, 2e-7, 1e-7, "off-axis orbits against the tracker, z");
    }
}

// PTC's tunes of the example ring, with combined-function bends (k = 0.05) and with plain ones, on the closed
// orbits of dp/p = -2e-3, 0, 2e-3 (tests/data/madx/offmom_fodo.madx: ptc_twiss, icase=5, closed_orbit on the
// exact model with time=false, so that its deltap is dp/p; MAD-X's fractional tunes, the integers added).
struct PtcTunes {
    double k;
    double qx[3], qz[3];  // at dp/p = -2e-3, 0, 2e-3
};
constexpr double PtcDp = 2e-3;
constexpr PtcTunes PtcExampleRings[] = {
    {0.05, {1.0847164174, 1.0818149448, 1.0789006193}, {1.4214522572, 1.4229476973, 1.4244710494}},
    {0.0, {1.5919140962, 1.5910826803, 1.5902557403}, {0.8193072383, 0.8184376314, 0.8175738168}},
};

// The second-order term c of Q(dp) = Q0 + Q' dp + c dp^2 from tunes at -dp, 0, dp.
double SecondOrder(const double q[3], double dp) { return (q[0] + q[2] - 2 * q[1]) / (2 * dp * dp); }

// The closed orbit of dp/p = dp of the ring's cells as the independent tracker finds it (exact kinematics), at
// positions 1 .. N + 1 of the lattice in the tables (BuiltRing with its thin orbit units): x, x', z, z', the
// slopes those of the straight frames between the magnets.
std::vector<std::array<double, 4>> TrackedOrbitAtPositions(const TrackedRing& ring, double dp) {
    const TrackedState start = TrackedClosedOrbit(ring, dp);
    const std::size_t n = ring.cell.size();
    std::vector<std::array<double, 4>> orbit;
    std::size_t element = 0;  // the elements of the cells passed, the inserted thin units not counted
    for (int p = 1; p <= UnitCount + 1; ++p) {
        const TrackedRing before{{ring.cell.begin(), ring.cell.begin() + static_cast<long>(element % n)}, 1};
        const TrackedState s = TrackCell(start, before, dp);
        const double P = 1 + dp, ps = std::sqrt(P * P - s[1] * s[1] - s[3] * s[3]);
        orbit.push_back({s[0], s[1] / ps, s[2], s[3] / ps});
        if (p <= UnitCount && UnitLength[p] > 0) ++element;
    }
    EXPECT_EQ(element, n * static_cast<std::size_t>(ring.cells));
    return orbit;
}

// The largest differences of the positions and slopes in the orbit tables from the tracker's closed orbit of
// dp/p = dp.
void OrbitDeviation(const TrackedRing& ring, double dp, double& worst, double& worstSlope) {
    const std::vector<std::array<double, 4>> exact = TrackedOrbitAtPositions(ring, dp);
    worst = worstSlope = 0;
    for (int p = 1; p <= UnitCount + 1; ++p) {
        const std::array<double, 4>& o = exact[static_cast<std::size_t>(p - 1)];
        worst = std::max({worst, std::fabs(OrbitX[2 * p - 1] - o[0]), std::fabs(OrbitZ[2 * p - 1] - o[2])});
        worstSlope = std::max({worstSlope, std::fabs(OrbitX[2 * p] - o[1]), std::fabs(OrbitZ[2 * p] - o[3])});
    }
}

// Tunes of the ring's cells rebuilt about their closed orbit of dp/p = dp as the independent tracker finds it, so
// that the rebuild is checked apart from the program's own orbit.
void TunesAboutTrackedOrbit(const TrackedRing& ring, double dp, double& qx, double& qz) {
    BuiltRing = &ring;
    ASSERT_NO_FATAL_FAILURE(PrepareOrbitRing(BuildTrackedRing));
    const std::vector<std::array<double, 4>> orbit = TrackedOrbitAtPositions(ring, dp);
    for (int p = 1; p <= UnitCount + 1; ++p) {
        const std::array<double, 4>& o = orbit[static_cast<std::size_t>(p - 1)];
        OrbitX[2 * p - 1] = o[0], OrbitX[2 * p] = o[1];
        OrbitZ[2 * p - 1] = o[2], OrbitZ[2 * p] = o[3];
    }
    TunesOnRebuiltOrbit(dp, qx, qz);
}

// Quadrupoles that the orbit crosses off their axes become bends that follow it, with the orbit's slopes for
// pole faces: their gradient has no dipole fringe, so the faces act in the bend plane only, and a gradient
// focuses alike wherever the orbit crosses it. Rebuilt about the exact orbit, the ring has PTC's tunes and
// their second-order term.
TEST_F(OffAxisChromaticityTest, TheExampleRingRebuiltAboutItsExactOrbitHasPtcsTunes) {
    for (const PtcTunes& ptc : PtcExampleRings) {
        SCOPED_TRACE("bend gradient " + std::to_string(ptc.k));
        double qx[3] = {0, ptc.qx[1], 0}, qz[3] = {0, ptc.qz[1], 0};
        for (int j : {0, 2}) {
            ASSERT_NO_FATAL_FAILURE(TunesAboutTrackedOrbit(ExampleRingCells(ptc.k), (j - 1) * PtcDp, qx[j], qz[j]));
            // The rest is the integration of PTC and of the tracker (1e-10).
            ExpectClose(qx[j], ptc.qx[j], 0, 1e-9, "Qx");
            ExpectClose(qz[j], ptc.qz[j], 0, 1e-9, "Qz");
        }
        // 2e-5 relative, the tunes' 1e-10 over dp^2 = 4e-6.
        ExpectClose(SecondOrder(qx, PtcDp), SecondOrder(ptc.qx, PtcDp), 1e-3, 0, "second order of Qx");
        ExpectClose(SecondOrder(qz, PtcDp), SecondOrder(ptc.qz, PtcDp), 1e-3, 0, "second order of Qz");
    }
}

// The off-axis orbit command's own road, with the program's first-order orbit, against PTC at dp/p = +-2e-3.
TEST_F(OffAxisChromaticityTest, OffAxisOrbitsOfTheExampleRingHavePtcsTunes) {
    for (const PtcTunes& ptc : PtcExampleRings) {
        SCOPED_TRACE("bend gradient " + std::to_string(ptc.k));
        const TrackedRing ring = ExampleRingCells(ptc.k);
        BuiltRing = &ring;
        for (int j : {0, 2}) {
            double qx = 0, qz = 0;
            ASSERT_NO_FATAL_FAILURE(OffAxisTunes(BuildTrackedRing, (j - 1) * PtcDp, qx, qz));
            // The orbit's bends are integrated for its momentum and the rebuilt magnets are their passages
            // linearised about it: the closure's 2e-9 m leave 1.1e-8.
            ExpectClose(qx, ptc.qx[j], 0, 1e-7, "Qx");
            ExpectClose(qz, ptc.qz[j], 0, 1e-7, "Qz");
        }
    }
}

// The off-axis orbit command's closed orbit is the exact one: its bends, integrated for the orbit's momentum,
// carry the curvature's second-order terms that the first-order bend matrices lack (3e-5 m on the gradient
// bends), and the tunes rebuilt about it have PTC's second-order term.
TEST_F(OffAxisChromaticityTest, OffAxisOrbitsOfTheExampleRingAreExactAndHavePtcsSecondOrder) {
    for (const PtcTunes& ptc : PtcExampleRings) {
        SCOPED_TRACE("bend gradient " + std::to_string(ptc.k));
        const TrackedRing ring = ExampleRingCells(ptc.k);
        BuiltRing = &ring;
        ResetKeepingTempFiles();
        BuildTrackedRing();
        ASSERT_NO_FATAL_FAILURE(AnalyseRing());
        double qx[3] = {0, TuneX, 0}, qz[3] = {0, TuneZ, 0};
        for (int j : {0, 2}) {
            const double dp = (j - 1) * PtcDp;
            ASSERT_NO_FATAL_FAILURE(CloseOrbitOf(BuildTrackedRing, dp));
            double worst = 0, worstSlope = 0;
            OrbitDeviation(ring, dp, worst, worstSlope);
            // The closure's tolerance: 5e-10 m2 on x^2 + 10 x'^2.
            EXPECT_LT(worst, 1e-6) << "orbit [m] at dp/p " << dp;
            EXPECT_LT(worstSlope, 1e-6) << "orbit slope [rad] at dp/p " << dp;
            ASSERT_NO_FATAL_FAILURE(TunesOnRebuiltOrbit(dp, qx[j], qz[j]));
            ExpectClose(qx[j], ptc.qx[j], 0, 2e-5, "Qx");
            ExpectClose(qz[j], ptc.qz[j], 0, 2e-5, "Qz");
        }
        ExpectClose(SecondOrder(qx, PtcDp), SecondOrder(ptc.qx, PtcDp), 0.2, 0, "second order of Qx");
        ExpectClose(SecondOrder(qz, PtcDp), SecondOrder(ptc.qz, PtcDp), 0.2, 0, "second order of Qz");
    }
}

// The same on the rings of combined-function bends with pole faces, bends of both signs, vertical bends and
// sextupole fields, at dp/p = -+2e-3: the faces are planes the orbit crosses, and the closure ends on the orbit
// where the first-order bends left up to 1.3e-4 m (and the sextupole ring at +2e-3 unclosed).
TEST_F(OffAxisChromaticityTest, OffAxisOrbitsOfRingsWithPoleFacesAreExact) {
    for (const auto& [name, ring] : OffAxisRings()) {
        SCOPED_TRACE(name);
        BuiltRing = &ring;
        for (double dp : {-2e-3, 2e-3}) {
            ASSERT_NO_FATAL_FAILURE(CloseOrbitOf(BuildTrackedRing, dp));
            double worst = 0, worstSlope = 0;
            OrbitDeviation(ring, dp, worst, worstSlope);
            // 2.2e-7 m and 3.4e-8 rad at most are left.
            EXPECT_LT(worst, 1e-6) << "orbit [m] at dp/p " << dp;
            EXPECT_LT(worstSlope, 2e-7) << "orbit slope [rad] at dp/p " << dp;
        }
    }
}

void BuildExampleRing() { BuildTrackedRing(); }
void BuildExampleRingByFields() {
    BuildTrackedRing();
    ToFieldForm();
}
void BuildThinLensRing() { BuildThinQuadRing(8); }
void BuildThinLensRingByFields() {
    BuildThinQuadRing(8);
    ToFieldForm();
}
// The example ring for 3 GeV electrons radiating in its bends: the energy profile offsets their momentum from the
// magnets' reference momenta by up to 4.7e-4 a turn.
void BuildRadiatingExampleRing() {
    BuildTrackedRing();
    SetNamedBeam(2, 3.0);
    SynchrotronRadiationOn = true;
}
void BuildRadiatingExampleRingByFields() {
    BuildRadiatingExampleRing();
    ToFieldForm();
}

// A unit given by its fields keeps them on the orbit, divided by the orbit's momentum at the unit over its momentum
// at position 1: the rebuilt lattice's reference momentum, the orbit's at position 1, converts them, so that the
// bends follow the orbit and the optics are those of the lattice given by normalised strengths, also where the
// energy profile's offsets take the orbit's momentum along the ring away from that at position 1. (On the
// radiating ring the fields had been converted at the momentum of position 1 everywhere: the tunes 3.3e-5 and
// 3.2e-4 apart, the bend angles up to 5.9e-4.)
TEST_F(OffAxisChromaticityTest, OffAxisOrbitsOfLatticesGivenByTheirFieldsAreThoseOfNormalisedOnes) {
    const TrackedRing ring = ExampleRingCells(0.05);
    BuiltRing = &ring;
    struct Case {
        const char* name;
        void (*normalised)();
        void (*fields)();
        double angles;  // the largest difference of a bend angle allowed, relative to the angle
    };
    // On the radiating ring the two orbits close 1e-13 m apart, which the small deflections of the quadrupoles
    // rebuilt as bends take as 2e-11 of themselves.
    for (const Case& c :
         {Case{"thick quadrupoles, gradient bends", BuildExampleRing, BuildExampleRingByFields, 1e-12},
          Case{"thin quadrupoles", BuildThinLensRing, BuildThinLensRingByFields, 1e-12},
          Case{"radiating electrons", BuildRadiatingExampleRing, BuildRadiatingExampleRingByFields, 1e-10}}) {
        SCOPED_TRACE(c.name);
        double qx = 0, qz = 0, fx = 0, fz = 0;
        ASSERT_NO_FATAL_FAILURE(OffAxisTunes(c.normalised, 2e-3, qx, qz));
        if (SynchrotronRadiationOn) {
            ASSERT_LT(MomentumOffset[UnitCount + 1], -4e-4) << "the ring radiates";
        }
        std::vector<double> angles;
        for (int i = 1; i <= UnitCount; ++i) angles.push_back(BendAngleXOf(i));
        ASSERT_NO_FATAL_FAILURE(OffAxisTunes(c.fields, 2e-3, fx, fz));
        ASSERT_EQ(static_cast<std::size_t>(UnitCount), angles.size());
        double worst = 0;  // the largest difference of a bend angle, relative to the angle
        for (int i = 1; i <= UnitCount; ++i) {
            const double a = angles[static_cast<std::size_t>(i - 1)];
            if (a != 0) worst = std::max(worst, std::fabs(BendAngleXOf(i) / a - 1));
        }
        // Field values converted there and back: rounding.
        EXPECT_LT(worst, c.angles) << "bend angles";
        ExpectClose(fx, qx, 1e-12, 0, "Qx");
        ExpectClose(fz, qz, 1e-12, 0, "Qz");
    }
}

// Rings of bends that carry a gradient (a light source of rectangular bends; a check ring of sector bends with
// unequal faces and a sextupole field beside rectangular ones), rebuilt about the tracker's closed orbit: each
// magnet is its passage linearised about the orbit, so the ring has the tracker's tunes.
TEST_F(OffAxisChromaticityTest, RingsOfGradientBendsRebuiltAboutTheTrackedOrbitHaveItsTunes) {
    for (const TGradientBendRing& r : {LightSourceRing(), CheckRing()}) {
        SCOPED_TRACE(r.name);
        for (const TPtcOffAxisTunes& p : r.ptc) {
            SCOPED_TRACE("dp/p " + std::to_string(p.dp));
            double tx = 0, tz = 0, qx = 0, qz = 0;
            TrackedTunes(r.ring, p.dp, tx, tz);
            ASSERT_NO_FATAL_FAILURE(TunesAboutTrackedOrbit(r.ring, p.dp, qx, qz));
            // The Runge-Kutta steps of the tracker and of the passages: 1.5e-8.
            ExpectClose(qx, tx, 0, 1e-7, "Qx");
            ExpectClose(qz, tz, 0, 1e-7, "Qz");
        }
    }
}

// The off-axis orbit command's road on the same rings and on the light sources of the tracking tests against
// PTC at dp/p = -+1e-3 and -+3e-3.
TEST_F(OffAxisChromaticityTest, OffAxisOrbitsOfRingsOfGradientBendsHavePtcsTunes) {
    for (const TGradientBendRing& r : {LightSourceRing(), CheckRing(), TrackedLightSource1(), TrackedLightSource2()}) {
        SCOPED_TRACE(r.name);
        BuiltRing = &r.ring;
        for (const TPtcOffAxisTunes& p : r.ptc) {
            SCOPED_TRACE("dp/p " + std::to_string(p.dp));
            double qx = 0, qz = 0;
            ASSERT_NO_FATAL_FAILURE(OffAxisTunes(BuildTrackedRing, p.dp, qx, qz));
            // What is left grows faster than dp/p: 2.9e-6 at most, at dp/p -3e-3 on the first light source.
            const double tolerance = 2e-3 * std::fabs(p.dp);
            ExpectClose(qx, p.qx, 0, tolerance, "Qx");
            ExpectClose(qz, p.qz, 0, tolerance, "Qz");
        }
    }
}

// The light source with what a lattice flattened by MAD-X's SAVE holds beside its bends: markers and drifts far
// shorter than the distance along the beam at which the orbit crosses a face (some 1e-4 m at dp/p 3e-3, on
// either side of the plane of the bend's end as the orbit's offset changes sign), and a ring that starts with a
// bend. The orbit and its tunes are those of the ring whose drifts beside the bends hold those lengths.
TEST_F(OffAxisChromaticityTest, UnitsBesideTheFacesOfBendsChangeNothingOnTheOrbit) {
    const TrackedElement marker{"MARK", 0}, d7{"DRIFT", 1e-7}, d14{"DRIFT", 1e-14};
    const TGradientBendRing r = LightSourceRing();
    // The cell with `before` and `after` put beside each bend, or with their lengths added to the drifts beside
    // it (absorbed); started at its first bend when asked.
    auto beside = [&r](const std::vector<TrackedElement>& before, const std::vector<TrackedElement>& after,
                       bool bendFirst, bool absorbed) {
        TrackedRing ring = r.ring;
        std::vector<TrackedElement>& c = ring.cell;
        if (bendFirst) std::rotate(c.begin(), std::find_if(c.begin(), c.end(), [](auto& e) { return e.type == "SBEND"; }), c.end());
        auto length = [](const std::vector<TrackedElement>& v) {
            double L = 0;
            for (const TrackedElement& e : v) L += e.L;
            return L;
        };
        std::vector<TrackedElement> cell;
        const std::size_t n = c.size();
        for (std::size_t k = 0; k < n; ++k) {
            TrackedElement e = c[k];
            if (absorbed && e.type == "DRIFT") {
                if (c[(k + 1) % n].type == "SBEND") e.L += length(before);
                if (c[(k + n - 1) % n].type == "SBEND") e.L += length(after);
            }
            if (!absorbed && e.type == "SBEND") cell.insert(cell.end(), before.begin(), before.end());
            cell.push_back(e);
            if (!absorbed && e.type == "SBEND") cell.insert(cell.end(), after.begin(), after.end());
        }
        c = cell;
        return ring;
    };
    struct Case {
        const char* name;
        std::vector<TrackedElement> before, after;
        bool bendFirst;
    };
    const Case cases[] = {
        {"markers", {marker}, {marker}, false},
        {"markers and round-off drifts", {d7, marker, d14}, {marker, d7, marker}, false},
        {"a bend at the ring's start, markers at its end", {marker, d7}, {d14, marker}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackedRing ring = beside(c.before, c.after, c.bendFirst, false);
        const TrackedRing plain = beside(c.before, c.after, c.bendFirst, true);
        for (double dp : {-3e-3, 3e-3}) {
            SCOPED_TRACE("dp/p " + std::to_string(dp));
            double qx = 0, qz = 0, px = 0, pz = 0;
            BuiltRing = &ring;
            ASSERT_NO_FATAL_FAILURE(OffAxisTunes(BuildTrackedRing, dp, qx, qz));
            BuiltRing = &plain;
            ASSERT_NO_FATAL_FAILURE(OffAxisTunes(BuildTrackedRing, dp, px, pz));
            // The two orbits close apart by some 1e-9 m, which leaves 1e-9 in the tunes; the faces' lengths were
            // 1e-4 m, 1e-6 of a tune.
            ExpectClose(qx, px, 0, 5e-9, "Qx");
            ExpectClose(qz, pz, 0, 5e-9, "Qz");
        }
    }
}

}  // namespace
}  // namespace latticor::testing
