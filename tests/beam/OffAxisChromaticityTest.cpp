// Chromaticity from off-axis closed orbits, as the ring window's off-axis orbit
// command builds them (thin units inserted, strengths scaled to the momentum,
// the orbit closed and the lattice rebuilt around it), against the chromaticity
// formulas and an independent hard-edge tracker.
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

using OffAxisChromaticityTest = FileTest;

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

// Builds the ring of tracked cells in the tables for 2.5 GeV total energy protons.
const TrackedRing* BuiltRing = nullptr;
void BuildTrackedRing() { AddRingUnits(*BuiltRing); }

// MAD-X's ring_edges (tests/data/madx/ring_edges.madx): 12 cells of QF, D1, SF, D2, B, D2, QD, D1, B, D2 with
// combined-function sector bends of unequal pole faces.
TrackedRing RingEdgesCells() {
    const TrackedElement b{"SBEND", 1.6, 0.04, 2 * Pi / 24, 0.17, 0.05};
    return {{{"QUADR", 0.4, -0.85}, {"DRIFT", 0.45}, {"SEXTU", 0.15, 0, 0, 0, 0, -1.2}, {"DRIFT", 0.7}, b,
             {"DRIFT", 0.7}, {"QUADR", 0.4, 0.8}, {"DRIFT", 0.45}, b, {"DRIFT", 0.7}},
            12};
}

// Rings of combined-function bends with pole faces, and a thick sextupole, whose off-momentum closed orbits
// pass off the magnets' axes, and the ring of rectangular bends with fringe fields.
std::vector<std::pair<std::string, TrackedRing>> OffAxisRings() {
    std::vector<std::pair<std::string, TrackedRing>> rings;
    rings.push_back({"ring_edges", RingEdgesCells()});
    auto variant = [&](const std::string& name, double K, double e1, double e2, double S, bool vertical) {
        TrackedRing r = RingEdgesCells();
        for (TrackedElement& e : r.cell)
            if (e.type == "SBEND") e.K = K, e.e1 = e1, e.e2 = e2, e.S = S, e.vertical = vertical;
        rings.push_back({name, r});
    };
    variant("sextupole field in the bends", 0.04, 0.17, 0.05, -0.4, false);
    variant("focusing bends, negative faces", -0.04, -0.12, 0.2, 0, false);
    // (Without the sextupole, whose feed-down on the vertical dispersion would couple the planes.)
    variant("vertical combined-function bends", 0.04, 0.17, 0.05, 0, true);
    rings.back().second.cell[2].S = 0;
    TrackedRing mixed = RingEdgesCells();
    mixed.cell[8].angle = -Pi / 24, mixed.cell[8].e1 = 0.1, mixed.cell[8].K = -0.02;
    mixed.cell[4].angle = 5 * Pi / 24;
    rings.push_back({"bends of both signs", mixed});
    for (const TGradientBendRing& r : {LightSourceRing(), CheckRing()}) rings.push_back({r.name, r.ring});
    rings.push_back({FringeRings()[0].name, FringeRings()[0].ring});
    return rings;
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

// The example ring (examples/fodo-ring.lat): 8 cells of QF, D, B, D, QD, D, B, D with quadrupoles of 0.2 m and
// k = -/+1.2 m-2, drifts of 0.5 m and sector bends of 1.5 m turning by pi/8 with the gradient k (built by
// BuildTrackedRing; its energy does not enter the tunes).
TrackedRing ExampleRingCells(double k) {
    const TrackedElement b{"SBEND", 1.5, k, Pi / 8};
    return {{{"QUADR", 0.2, -1.2}, {"DRIFT", 0.5}, b, {"DRIFT", 0.5}, {"QUADR", 0.2, 1.2}, {"DRIFT", 0.5}, b,
             {"DRIFT", 0.5}},
            8};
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

// The lattice in the tables with every unit given by its fields, as at its nominal energy profile.
void ToFieldForm() {
    int status = 0;
    EnergyProfile(status, true);
    ASSERT_EQ(status, ProfileDone);
    for (int i = 1; i <= UnitCount; ++i) {
        const double bend = BendFieldXOf(i), gradient = QuadGradientOf(i), thin = ThinQuadFieldOf(i);
        NormalisedDef[i] = false;
        BendAngleX[i] = bend;
        QuadK[i] = gradient;
        ThinQuadKL[i] = thin;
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

// The transverse one-turn matrix of the lattice in the tables, the product of its element matrices.
std::array<double, 16> OneTurnMatrix() {
    std::array<double, 16> M{};
    for (int k = 0; k < 4; ++k) M[static_cast<std::size_t>(5 * k)] = 1;
    for (int p = 1; p <= UnitCount; ++p) {
        std::array<double, 16> P{};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < 4; ++k)
                    P[static_cast<std::size_t>(4 * r + c)] += RTable(r + 1, k + 1)[p] * M[static_cast<std::size_t>(4 * k + c)];
        M = P;
    }
    return M;
}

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
void BuildExampleRingWithRolledQuadrupole() {
    BuildFodoRing(8);
    RollAngle[1] = 0.3;
}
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

// The fractional eigentunes of a symplectic transverse one-turn matrix (row-major, x, x', z, z'), folded into
// 0..1/2 and sorted: cos mu of both modes from the traces of M and M^2.
std::array<double, 2> Eigentunes(const std::array<double, 16>& M) {
    double t1 = 0, t2 = 0;
    for (int i = 0; i < 4; ++i) {
        t1 += M[static_cast<std::size_t>(5 * i)];
        for (int k = 0; k < 4; ++k) t2 += M[static_cast<std::size_t>(4 * i + k)] * M[static_cast<std::size_t>(4 * k + i)];
    }
    // t1 = 2 (c1 + c2), t2 = 4 (c1^2 + c2^2) - 4.
    const double a = t1 / 2, b = (a * a - (t2 + 4) / 4) / 2, r = std::sqrt(std::max(0.0, a * a / 4 - b));
    std::array<double, 2> q = {std::acos(std::clamp(a / 2 + r, -1.0, 1.0)) / (2 * Pi),
                               std::acos(std::clamp(a / 2 - r, -1.0, 1.0)) / (2 * Pi)};
    std::sort(q.begin(), q.end());
    return q;
}

// One turn of the tracker from unit 1 at dp/p, its magnets crossed for the particle's own momentum.
std::array<double, 4> TrackedTurn(const std::array<double, 4>& x, double dp) {
    const int e = UnitCount + 1;
    OrbitX[1] = x[0], OrbitX[2] = x[1], OrbitZ[1] = x[2], OrbitZ[2] = x[3];
    OrbitLong[1] = 0, OrbitLong[2] = dp;
    TrackElements(1, e, true, true, true, true, false, false, false, false, true);
    return {OrbitX[2 * e - 1], OrbitX[2 * e], OrbitZ[2 * e - 1], OrbitZ[2 * e]};
}

// The tracked turn's fixed point at dp/p by Newton's method and the Jacobian there, by central differences, of
// the lattice that build() makes, its strengths scaled to the momentum.
std::array<double, 16> TrackedTurnJacobian(void (*build)(), double dp) {
    ResetKeepingTempFiles();
    build();
    EXPECT_NO_FATAL_FAILURE(AnalyseRing());
    int status = 0;
    SaveNominalStrengths(status);
    EXPECT_EQ(status, OffMomentumDone);
    OffMomentumMatrices(status, 1, dp);
    const double h[4] = {1e-7, 1e-8, 1e-7, 1e-8};  // steps of the differences [m, rad]
    std::array<double, 4> x = {DispX[1] * dp, DispPrimeX[1] * dp, 0, 0};
    std::array<double, 16> J{};
    for (int it = 0; it < 10; ++it) {
        const std::array<double, 4> f = TrackedTurn(x, dp);
        for (int k = 0; k < 4; ++k) {
            std::array<double, 4> up = x, down = x;
            up[k] += h[k], down[k] -= h[k];
            const std::array<double, 4> a = TrackedTurn(up, dp), b = TrackedTurn(down, dp);
            for (int r = 0; r < 4; ++r) J[static_cast<std::size_t>(4 * r + k)] = (a[r] - b[r]) / (2 * h[k]);
        }
        // (J - 1) step = x - F(x), by Gaussian elimination with pivoting.
        double A[4][5];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) A[r][c] = J[static_cast<std::size_t>(4 * r + c)] - (r == c ? 1 : 0);
            A[r][4] = x[r] - f[r];
        }
        for (int c = 0; c < 4; ++c) {
            int p = c;
            for (int r = c + 1; r < 4; ++r)
                if (std::fabs(A[r][c]) > std::fabs(A[p][c])) p = r;
            std::swap(A[c], A[p]);
            for (int r = c + 1; r < 4; ++r) {
                const double m = A[r][c] / A[c][c];
                for (int k = c; k < 5; ++k) A[r][k] -= m * A[c][k];
            }
        }
        for (int r = 3; r >= 0; --r) {
            double v = A[r][4];
            for (int k = r + 1; k < 4; ++k) v -= A[r][k] * A[k][4];
            A[r][4] = v / A[r][r];
            x[r] += A[r][4];
        }
    }
    RestoreNominalMatrices(status, -1);
    return J;
}

// The example ring with combined-function bends, and the same with its bends rolled by +-20 mrad, which couples
// its planes.
void BuildCombinedFunctionRing() {
    static const TrackedRing ring = ExampleRingCells(0.05);
    BuiltRing = &ring;
    BuildTrackedRing();
}
void BuildRolledBendRing() {
    BuildCombinedFunctionRing();
    for (int i = 1, n = 0; i <= UnitCount; ++i)
        if (UnitType[i] == "SBEND") RollAngle[i] = ++n % 2 ? 0.02 : -0.015;
}
// The light source of offmom_gradient_bends.madx: rectangular bends of a defocusing gradient.
void BuildGradientLightSource() {
    static const TGradientBendRing r = LightSourceRing();
    BuiltRing = &r.ring;
    BuildTrackedRing();
}

// A particle tracked off momentum crosses every magnet by its passage for its own momentum, rolled ones in their
// own frames: the tracked turn has the tunes of the ring rebuilt about its off-axis orbit, whose magnets are the
// same passages linearised. (The quadrupoles had been crossed by their paraxial matrices and the rolled bends by
// their first-order matrices: 9e-6 and 4e-3 apart at dp/p 3e-3.)
TEST_F(OffAxisChromaticityTest, TrackedTurnsHaveTheTunesOfTheOffAxisRoad) {
    struct Case {
        const char* name;
        void (*build)();
        double tolerance;
        const char* why;
    };
    const char* const closure = "the differenced Jacobian and the orbit's closure (2e-9 is seen)";
    for (const Case& c :
         {Case{"combined-function bends", BuildCombinedFunctionRing, 1e-8, closure},
          Case{"rolled bends", BuildRolledBendRing, 1e-8, closure},
          Case{"rectangular gradient bends", BuildGradientLightSource, 2e-8,
               "the tracking's steps through the gradient bends, which the linearisation takes finer (7.8e-9 is "
               "seen)"}}) {
        for (double dp : {-3e-3, 3e-3}) {
            SCOPED_TRACE(std::string(c.name) + " dp/p " + std::to_string(dp));
            const std::array<double, 2> tracked = Eigentunes(TrackedTurnJacobian(c.build, dp));
            double qx = 0, qz = 0;
            ASSERT_NO_FATAL_FAILURE(OffAxisTunes(c.build, dp, qx, qz));
            const std::array<double, 2> road = Eigentunes(OneTurnMatrix());
            for (int m = 0; m < 2; ++m)
                ExpectClose(tracked[static_cast<std::size_t>(m)], road[static_cast<std::size_t>(m)], 0, c.tolerance,
                            "mode tune " + std::to_string(m + 1) + ": " + c.why);
        }
    }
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

// The rings of OffAxisRings(), the ring of sector and rectangular bends with fringe fields of their own at each
// face, and the example ring with rolled bends and with a rolled quadrupole, whose orbits cross their magnets off
// the bends' plane.
struct TRebuiltRingCase {
    std::string Name;
    void (*Build)();                    // builds the ring, or nullptr for Ring
    const TrackedRing* Ring = nullptr;  // built by BuildTrackedRing
    // The ring's builder, BuiltRing set for it where it is a tracked ring.
    void (*Selected() const)() {
        if (!Ring) return Build;
        BuiltRing = Ring;
        return BuildTrackedRing;
    }
};
std::vector<TRebuiltRingCase> RebuiltRingCases() {
    static const std::vector<std::pair<std::string, TrackedRing>> rings = OffAxisRings();
    static const TFringeRing faces = FringeRings()[1];
    std::vector<TRebuiltRingCase> cases;
    for (const auto& r : rings) cases.push_back({r.first, nullptr, &r.second});
    cases.push_back({faces.name, nullptr, &faces.ring});
    cases.push_back({"rolled bends", BuildRolledBendRing});
    cases.push_back({"rolled quadrupole", BuildExampleRingWithRolledQuadrupole});
    return cases;
}

// The largest |pu pv| of the orbit of position i's path at the ends of the magnet's straight frames, the
// product that the matrix's frames of the orbit leave out (each plane's taken to first order in the other
// plane's slope).
double PathSlopeProduct(int i) {
    const TOrbitPathMagnet m = OrbitPathMagnetOf(i);
    TMagnetState y = m.Entry;
    if (m.Solenoid) m.SolenoidPass.Move(y);
    else m.Magnet.Move(y);
    return std::max(std::fabs(m.Entry[1] * m.Entry[3]), std::fabs(y[1] * y[3]));
}

// A magnet rebuilt about an off-axis orbit crosses, for a particle off the rebuilt reference, by its own passage
// between the orbit's frames at its faces, the orbit's exit its own passage: a particle on the orbit comes out on
// it, the passage's Jacobian about the orbit (central differences) is the unit's element matrix and dispersion,
// and off the orbit and the momentum the passage is symplectic (its Jacobian in canonical coordinates). Within the
// bend plane 5.7e-10 of the matrix is seen, the steps of the tracking's integration against the matrix's finer ones.
TEST_F(OffAxisChromaticityTest, RebuiltMagnetsCrossByTheExactPassageTheirMatricesLinearise) {
    for (const TRebuiltRingCase& c : RebuiltRingCases()) {
        void (*build)() = c.Selected();
        for (double dp0 : {-3e-3, 3e-3}) {
            SCOPED_TRACE(c.Name + ", dp/p " + std::to_string(dp0));
            double qx = 0, qz = 0;
            ASSERT_NO_FATAL_FAILURE(OffAxisTunes(build, dp0, qx, qz));
            int paths = 0;
            double worstSymplectic = 0;
            for (int i = 1; i <= UnitCount; ++i) {
                if (!AxisPathUsable(i)) continue;
                SCOPED_TRACE("position " + std::to_string(i));
                ++paths;
                TBendOrbitStep step;
                ASSERT_TRUE(step.LoadPath(i));
                step.OwnMomentum = true;  // the tables hold the strengths of the reference
                double v[6] = {};
                step.Move(v);
                // The orbit's exit by its own passage: rounding.
                for (int k = 0; k < 4; ++k) EXPECT_LT(std::fabs(v[k]), 1e-15) << "the orbit comes out on it";
                // Differences of 1e-6: their rounding and third order leave some 1e-12.
                const double h = 1e-6;
                // Within each plane the matrix's frames are the orbit's; across the planes the matrix leaves out
                // |pu pv| at the ends (1.7 times it at most is seen, 7e-6 with the rolled quadrupole).
                const bool across = AxisPathAcross(i);
                const double tolerance = 1e-9 + (across ? 3 * PathSlopeProduct(i) : 0.0);
                for (int c : {0, 1, 2, 3, 5}) {
                    double a[6] = {}, b[6] = {};
                    a[c] = h, b[c] = -h;
                    step.Move(a);
                    step.Move(b);
                    for (int r = 0; r < 4; ++r) {
                        const double J = (a[r] - b[r]) / (2 * h);
                        EXPECT_LT(std::fabs(J - RTable(r + 1, c + 1)[i]), tolerance) << "R" << r + 1 << c + 1;
                    }
                }
                // Off the orbit and the momentum, in (x, px, z, pz), px = (1 + dp/p) x' / sqrt(1 + x'^2 + z'^2).
                const double dp = 1e-3, P = 1 + dp;
                const auto canonical = [&](const double (&q)[4]) {
                    double w[6] = {q[0], 0, q[2], 0, 0, dp};
                    const double ps = std::sqrt(P * P - q[1] * q[1] - q[3] * q[3]);
                    w[1] = q[1] / ps, w[3] = q[3] / ps;
                    step.Move(w);
                    const double n0 = std::sqrt(1 + w[1] * w[1] + w[3] * w[3]);
                    return std::array<double, 4>{w[0], P * w[1] / n0, w[2], P * w[3] / n0};
                };
                const double start[4] = {1.5e-3, 2e-4, -1e-3, -3e-4};
                TMatrix6 M = TMatrix6::Identity();
                for (int c = 0; c < 4; ++c) {
                    double a[4], b[4];
                    std::copy(start, start + 4, a);
                    std::copy(start, start + 4, b);
                    a[c] += h, b[c] -= h;
                    const std::array<double, 4> fa = canonical(a), fb = canonical(b);
                    for (int r = 0; r < 4; ++r)
                        M(r + 1, c + 1) = (fa[static_cast<std::size_t>(r)] - fb[static_cast<std::size_t>(r)]) / (2 * h);
                }
                worstSymplectic = std::max(worstSymplectic, SymplecticError(M, 4));
            }
            ASSERT_GT(paths, 10);
            // The integration's fourth-order steps and the differences: 3e-11 is seen.
            EXPECT_LT(worstSymplectic, 1e-10);
        }
    }
}

// The exact change of frame of a ray (x, x', z, z') at a plane into the frame of the orbit o that crosses the plane
// there, turned from the plane's by the rotation about the normal of both by the angle between them (Rodrigues'
// formula), the ray followed straight to the orbit's normal plane.
std::array<double, 4> IntoOrbitFrame(const std::array<double, 4>& o, const std::array<double, 4>& r) {
    using V = std::array<double, 3>;
    const auto unit = [](V a) {
        const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        return V{a[0] / n, a[1] / n, a[2] / n};
    };
    const auto dot = [](const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const V t = unit({o[1], o[3], 1});
    V k = {-t[1], t[0], 0};  // (0, 0, 1) x t
    const double sn = std::hypot(k[0], k[1]), th = std::atan2(sn, t[2]);
    if (sn > 0) k = {k[0] / sn, k[1] / sn, 0};
    const auto turned = [&](const V& v) {
        const V kv = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
        const double c = std::cos(th), s = std::sin(th), kd = dot(k, v) * (1 - c);
        return V{v[0] * c + kv[0] * s + k[0] * kd, v[1] * c + kv[1] * s + k[1] * kd, v[2] * c + kv[2] * s + k[2] * kd};
    };
    const V e1 = turned({1, 0, 0}), e2 = turned({0, 1, 0});
    const V p = {r[0] - o[0], r[2] - o[2], 0}, d = {r[1], r[3], 1};
    const double l = -dot(p, t) / dot(d, t);
    const V q = {p[0] + l * d[0], p[1] + l * d[1], p[2] + l * d[2]};
    return {dot(q, e1), dot(d, e1) / dot(d, t), dot(q, e2), dot(d, e2) / dot(d, t)};
}

// The fixed point x of the tracked turn at dp/p of the lattice as it stands, its strengths scaled to the momentum,
// by Newton's method from x, and the turn's Jacobian there.
void TrackedFixedPoint(double dp, std::array<double, 4>& x, std::array<double, 16>& J) {
    const double h[4] = {1e-7, 1e-8, 1e-7, 1e-8};  // steps of the differences [m, rad]
    for (int it = 0; it < 8; ++it) {
        const std::array<double, 4> f = TrackedTurn(x, dp);
        for (int k = 0; k < 4; ++k) {
            std::array<double, 4> up = x, down = x;
            up[static_cast<std::size_t>(k)] += h[k], down[static_cast<std::size_t>(k)] -= h[k];
            const std::array<double, 4> a = TrackedTurn(up, dp), b = TrackedTurn(down, dp);
            for (int r = 0; r < 4; ++r)
                J[static_cast<std::size_t>(4 * r + k)] =
                    (a[static_cast<std::size_t>(r)] - b[static_cast<std::size_t>(r)]) / (2 * h[k]);
        }
        double A[4][5];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) A[r][c] = J[static_cast<std::size_t>(4 * r + c)] - (r == c ? 1 : 0);
            A[r][4] = x[static_cast<std::size_t>(r)] - f[static_cast<std::size_t>(r)];
        }
        const std::array<double, 4> step = SolveLinear4(A);
        for (std::size_t r = 0; r < 4; ++r) x[r] += step[r];
    }
}

// The real check of the rebuilt magnets' passages: a particle of dp/p dp against the reference of the ring rebuilt
// about its orbit of dp/p dp0 is the original ring's particle of (1 + dp0)(1 + dp) - 1. The rebuilt ring tracked
// at dp has the fixed point, in the orbit's frame at the ring's start, and the eigentunes that the original ring
// tracked at the summed momentum has (its magnets crossed by their own passages). What is left is the tracking's
// steps through the original ring's magnets and the orbit's closure: 1e-9 m and 2.8e-9 of a tune are seen. (The
// rebuilt magnets had crossed by their first-order matrices scaled to the momentum: 0.8 to 24 um off in the fixed
// point, 4.3e-4 to 4.5e-3 in the tunes.)
TEST_F(OffAxisChromaticityTest, RebuiltRingsTrackedOffTheirMomentumAreTheOriginalRingsAtTheSummedMomentum) {
    for (const TRebuiltRingCase& c : RebuiltRingCases()) {
        void (*build)() = c.Selected();
        for (auto [dp0, dp] : {std::pair{-3e-3, 1e-3}, std::pair{3e-3, -1e-3}}) {
            SCOPED_TRACE(c.Name + ", dp/p " + std::to_string(dp0) + " and " + std::to_string(dp));
            const double sum = (1 + dp0) * (1 + dp) - 1;
            ASSERT_NO_FATAL_FAILURE(PrepareOrbitRing(build));
            // The tracked turn's fixed point at dp/p d of the ring in the tables, from the dispersion's start.
            const auto fixedPoint = [](double d, std::array<double, 4>& x, std::array<double, 16>& J) {
                int status = 0;
                SaveNominalStrengths(status);
                OffMomentumMatrices(status, 1, d);
                x = {DispX[1] * d, DispPrimeX[1] * d, DispZ[1] * d, DispPrimeZ[1] * d};
                TrackedFixedPoint(d, x, J);
                RestoreNominalMatrices(status, -1);
            };
            std::array<double, 4> original{};
            std::array<double, 16> J0{};
            fixedPoint(sum, original, J0);
            ASSERT_NO_FATAL_FAILURE(CloseOrbitOf(build, dp0));
            const std::array<double, 4> orbit = {OrbitX[1], OrbitX[2], OrbitZ[1], OrbitZ[2]};
            double qx = 0, qz = 0;
            ASSERT_NO_FATAL_FAILURE(TunesOnRebuiltOrbit(dp0, qx, qz));
            std::array<double, 4> rebuilt{};
            std::array<double, 16> J1{};
            fixedPoint(dp, rebuilt, J1);
            const std::array<double, 4> expected = IntoOrbitFrame(orbit, original);
            ASSERT_GT(std::max(std::fabs(rebuilt[0]), std::fabs(rebuilt[2])), 5e-4)
                << "a fixed point off the rebuilt ring's axis";
            for (std::size_t k = 0; k < 4; ++k) {
                ExpectClose(rebuilt[k], expected[k], 0, k % 2 == 0 ? 5e-9 : 2e-9, "fixed point " + std::to_string(k));
            }
            const std::array<double, 2> q0 = Eigentunes(J0), q1 = Eigentunes(J1);
            for (std::size_t m = 0; m < 2; ++m) {
                ExpectClose(q1[m], q0[m], 0, 5e-8, "eigentune " + std::to_string(m + 1));
            }
        }
    }
}
}  // namespace
}  // namespace latticor::testing
