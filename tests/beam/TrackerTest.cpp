// The trajectory tracker against the element matrices: linear transport, losses, multi-turn tracking, the
// path length through a thin dipole and the non-linear and coupling switches.
#include <cmath>
#include <string>
#include <vector>

#include "BeamFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/PhysicalTables.h"
#include "beam/Tracker.h"
#include "optics/ElementMatrices.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Builds small lattices, runs TrackElements over them and compares the stored orbit with products
// of the RTable matrices or with values worked out by hand. A test adds units and strengths, calls
// Prepare, writes the start coordinates, tracks, then reads pairs back. The state is global: the
// unit tables, the orbit arrays, KickMemory and switches such as MultiTurn, so strengths must be
// set before the matrices are built and the start before tracking. Position p is the entrance of
// unit p, and UnitCount + 1 is the lattice exit.
class TrackerTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        FillPhysicalTables();
        InstallRFStepRoutines();
        SetNamedBeam(1, 0.5);
    }
    // Call after the units and strengths are in place. The energy profile has to finish before the
    // matrices are built; a failed assertion returns from this helper alone, so the calling test
    // still runs on without matrices.
    void Prepare() {
        int status = 0;
        EnergyProfile(status, true);
        ASSERT_EQ(status, ProfileDone);
        ElemMatrices(false);
    }
    // Fills position 1 only, with six values in the order x, x slope, z, z slope, l, momentum
    // deviation. The arrays count from 1, the vector from 0.
    static void Start(const std::vector<double>& v) {
        OrbitX[1] = v[0]; OrbitX[2] = v[1]; OrbitZ[1] = v[2]; OrbitZ[2] = v[3]; OrbitLong[1] = v[4]; OrbitLong[2] = v[5];
    }
    // Position k sits in elements 2k - 1 (coordinate) and 2k (slope or momentum), so position 3 is
    // read from elements 5 and 6 of the three arrays.
    static std::vector<double> Pair(int k) {
        return {OrbitX[2 * k - 1], OrbitX[2 * k], OrbitZ[2 * k - 1], OrbitZ[2 * k], OrbitLong[2 * k - 1], OrbitLong[2 * k]};
    }
    // The matrices of positions a .. b-1 applied to v.
    static std::vector<double> Through(int a, int b, std::vector<double> v) {
        // The range is half open: Through(1, k, v) gives the coordinates at position k, and a == b
        // returns v unchanged.
        for (int p = a; p < b; ++p) {
            std::vector<double> o(6, 0.0);
            // The product goes into a separate vector because each row needs all six old
            // coordinates.
            for (int r = 1; r <= 6; ++r)
                for (int cc = 1; cc <= 6; ++cc) o[r - 1] += RTable(r, cc)[p] * v[cc - 1];
            v = o;
        }
        return v;
    }
};

void ExpectPairs(const std::vector<double>& a, const std::vector<double>& b, const std::string& what) {
    for (int k = 0; k < 6; ++k) ExpectClose(a[k], b[k], 1e-10, 1e-15, what + " coordinate " + std::to_string(k + 1));
}

TEST_F(TrackerTest, LinearModeReproducesTheElementMatrices) {
    const char* types[] = {"DRIFT", "QUADR", "SBEND", "RBEND", "SEXTU", "THINQ", "SKEWQ", "SOLEN", "MARK",
                           "HPU",   "VPU",   "HCORR", "VCORR", "HVPU",  "HVCOR", "RFCAV", "ROTPL", "MPOLE"};
    int n = 0;
    for (const char* t : types) {
        // The three thin types get length 0 and the rest 0.7. The returned index addresses the
        // strength tables, and types without a line below keep whatever strength AddUnit leaves.
        const int i = AddUnit(std::string("U") + std::to_string(++n), t, std::string(t) == "THINQ" || std::string(t) == "ROTPL" || std::string(t) == "MPOLE" ? 0.0 : 0.7);
        if (std::string(t) == "QUADR") QuadK[i] = -1.2;
        if (std::string(t) == "SBEND" || std::string(t) == "RBEND") BendAngleX[i] = 0.1;
        if (std::string(t) == "SEXTU") SextK[i] = 3.0;
        if (std::string(t) == "THINQ") ThinQuadKL[i] = 0.3;
        if (std::string(t) == "SKEWQ") SkewQuadK[i] = 0.4;
        if (std::string(t) == "SOLEN") SolenoidK[i] = 0.5;
        if (std::string(t) == "ROTPL") RollAngle[i] = 0.2;
        if (std::string(t) == "MPOLE") { MultipoleOrder[i] = 2; MultipoleKnL[i] = -0.2; }
    }
    Prepare();
    const std::vector<double> v0 = {0.002, -0.001, 0.001, 0.0005, 0.003, 0.001};
    Start(v0);
    // The third argument switches the non-linear kicks and the fourth the coupling. Coupling is on
    // here because the skew quadrupole, solenoid and roll mix the planes in their matrices.
    TrackElements(1, UnitCount + 1, false, true, true, true, false, false, false);
    for (int k = 2; k <= UnitCount + 1; ++k) ExpectPairs(Pair(k), Through(1, k, v0), "pair " + std::to_string(k));
    // The last coordinate slot of OrbitX carries the start position of the track instead of an
    // orbit value.
    EXPECT_EQ(OrbitX[2 * MaxPositions - 1], StartPosition);
}

TEST_F(TrackerTest, ParticleBeyondTheApertureIsLost) {
    for (int k = 0; k < 5; ++k) AddUnit("D", "DRIFT", 1.0);
    Prepare();
    TrackingAperture = 0.5;
    // With slope 0.25 and drifts of length 1, x runs 0, 0.25, 0.5, 0.75 at positions 1 to 4, so
    // position 4 is the first one beyond the aperture of 0.5. These values are exact in binary,
    // which allows the strict comparisons.
    Start({0.0, 0.25, 0.01, 0.0, 0.0, 0.0});
    TrackElements(1, 6, false, false, true, true, false, false, false);
    EXPECT_DOUBLE_EQ(OrbitX[5], 0.5) << "exactly at the aperture is not lost";
    EXPECT_DOUBLE_EQ(OrbitX[7], 0.75);
    OrbitX[8] = 123;  // slopes of lost pairs are not written
    TrackElements(1, 6, false, false, true, true, false, false, false);
    // Without the loss x would go on to 1.0 and 1.25; the tracker repeats the last position
    // instead.
    for (int k = 5; k <= 6; ++k) {
        EXPECT_DOUBLE_EQ(OrbitX[2 * k - 1], 0.75) << "x repeats after the loss";
        EXPECT_DOUBLE_EQ(OrbitZ[2 * k - 1], 0.01) << "z repeats after the loss";
    }
}

TEST_F(TrackerTest, ScattererWithoutDataMarksTheParticleLost) {
    AddUnit("D", "DRIFT", 1.0);
    AddUnit("S", "SCATR", 0.01);
    AddUnit("D", "DRIFT", 1.0);
    Prepare();
    Start({0.001, 0, 0, 0, 0, 0});
    TrackElements(1, 4, false, false, true, true, false, false, false);
    // The scatterer is unit 2, so its exit, position 3, is the first marked pair, and the marker
    // carries on through the drift behind it.
    for (int k = 3; k <= 4; ++k) {
        EXPECT_EQ(OrbitX[2 * k - 1], LostMarker);
        EXPECT_EQ(OrbitZ[2 * k - 1], LostMarker);
    }
    EXPECT_EQ(OrbitLong[5], LostMarker);
}

TEST_F(TrackerTest, MultiTurnRepeatsTheOneTurnMatrix) {
    // Eight bends of this angle close the ring.
    const double angle = 2 * 3.141592653589793 / 8;
    for (int c = 0; c < 8; ++c) {
        QuadK[AddUnit("QF", "QUADR", 0.3)] = -1.5;
        AddUnit("D", "DRIFT", 1.0);
        BendAngleX[AddUnit("B", "SBEND", 2.0)] = angle;
        QuadK[AddUnit("QD", "QUADR", 0.3)] = 1.5;
        AddUnit("D", "DRIFT", 1.0);
    }
    Prepare();
    // Lets positions run past N + 1, with the units used again from the first. With N = 40 the
    // turns end at positions 41, 81 and 121.
    MultiTurn = true;
    const int N = UnitCount;
    const std::vector<double> v0 = {0.001, 0.0002, -0.0005, 0.0001, 0.0, 0.0};
    Start(v0);
    TrackElements(1, 3 * N + 1, false, false, true, true, false, false, false);
    std::vector<double> v = v0;
    for (int turn = 1; turn <= 3; ++turn) {
        std::vector<double> o(6, 0.0);
        // Slot N + 1 of RTable holds the matrix of the whole turn, one past the last unit's own
        // matrix.
        for (int r = 1; r <= 6; ++r)
            for (int cc = 1; cc <= 6; ++cc) o[r - 1] += RTable(r, cc)[N + 1] * v[cc - 1];
        v = o;
        ExpectPairs(Pair(turn * N + 1), v, "turn " + std::to_string(turn));
    }
}

TEST_F(TrackerTest, NonlinearAndCouplingSwitches) {
    const int s = AddUnit("SX", "SEXTU", 0.2);
    SextK[s] = 10.0;
    const int m = AddUnit("M3", "MPOLE", 0.0);
    MultipoleOrder[m] = 3;
    MultipoleKnL[m] = 2.0;
    const int sol = AddUnit("SO", "SOLEN", 0.5);
    SolenoidK[sol] = 0.8;
    Prepare();
    const std::vector<double> v0 = {0.01, 0.0, 0.005, 0.0, 0.0, 0.0};
    Start(v0);
    TrackElements(1, 4, false, false, true, true, false, false, false);
    ExpectPairs(Pair(2), Through(1, 2, v0), "a sextupole without non-linear kicks acts by its matrix");
    ExpectPairs(Pair(3), Pair(2), "an MPOLE of order 3 does nothing");
    const auto p3 = Pair(3);
    EXPECT_DOUBLE_EQ(OrbitX[7], p3[0] + 0.5 * p3[1]) << "without coupling a solenoid is a drift";
    Start(v0);
    // The range stops at position 3, before the solenoid. The sextupole now kicks non-linearly
    // too, so the multipole's input is read from pair 2 and not from the matrices.
    TrackElements(1, 3, true, false, true, true, false, false, false);
    // The thin sextupole-like multipole at (x, z): kx = g/2 (x^2 - z^2), kz = -g x z.
    const auto a = Pair(2), b = Pair(3);
    // The strength is 2, so g/2 = 1. With x near 0.01 and z near 0.005 the kicks are about 7.5e-5
    // horizontally and -1e-4 vertically.
    ExpectClose(b[1] - a[1], 1.0 * (a[0] * a[0] - a[2] * a[2]), 1e-12, 0, "horizontal kick");
    ExpectClose(b[3] - a[3], -2.0 * a[0] * a[2], 1e-12, 0, "vertical kick");
}

TEST_F(TrackerTest, ThinDipoleShortensThePathOnTheInsideOfItsTurn) {
    // A thin dipole of knL turns the reference by knL towards +x (order 1) or +z (order -1) of its rolled frame;
    // a particle displaced by r towards that side travels knL r less and arrives ahead, l growing by knL r.
    const double knl = 0.02, x = 0.003, z = -0.002;
    struct Case { int order; double roll; };
    for (const Case c : {Case{1, 0}, Case{-1, 0}, Case{1, 0.4}, Case{-1, 0.4}}) {
        // The reset clears the previous case, so the physical tables and the beam must be set
        // again before a unit is added.
        ResetAllTables();
        FillPhysicalTables();
        SetNamedBeam(1, 0.5);
        const int m = AddUnit("K", "MPOLE", 0.0);
        MultipoleOrder[m] = c.order;
        MultipoleKnL[m] = knl;
        RollAngle[m] = c.roll;
        Prepare();
        Start({x, 0, z, 0, 0, 0});
        TrackElements(1, 2, false, true, true, true, false, false, false);
        const double cs = std::cos(c.roll), sn = std::sin(c.roll);
        // Projects the displacement on the bending axis of the rolled frame. Without roll, order 1
        // gives r = 0.003 and l = 6e-5, while order -1 gives r = -0.002 and l = -4e-5.
        const double r = c.order == 1 ? cs * x + sn * z : -sn * x + cs * z;
        ExpectClose(Pair(2)[4], knl * r, 1e-14, 0, "order " + std::to_string(c.order) + " roll " + std::to_string(c.roll));
    }
}

TEST_F(TrackerTest, MisalignedQuadrupoleAndDrift) {
    const int d = AddUnit("D", "DRIFT", 1.0);
    const int q = AddUnit("Q", "QUADR", 0.5);
    MisalignX[d] = 0.01;
    MisalignX[q] = 0.002;
    QuadK[q] = 0;
    Prepare();
    Start({0.001, 0.001, 0, 0, 0, 0});
    // The last argument turns misalignments on. The drift's own offset of 0.01 must leave no
    // trace: x ends at 0.001 + 1.5 * 0.001 = 0.0025.
    TrackElements(1, 3, false, false, true, true, false, false, true);
    ExpectClose(OrbitX[5], 0.001 + 1.5 * 0.001, 1e-12, 0, "a shifted quadrupole of zero strength is a drift");
    QuadK[q] = -2.0;
    // The matrices hold the old strength until they are rebuilt.
    ElemMatrices(false);
    Start({0.001, 0.001, 0, 0, 0, 0});
    TrackElements(1, 3, false, false, true, true, false, false, true);
    // The drift brings x to 0.002, exactly the quadrupole's offset, so the particle enters on the
    // magnet axis with slope 0.001.
    const std::vector<double> in = {0.001 + 0.001 - 0.002, 0.001, 0, 0, 0, 0};
    auto out = Through(2, 3, in);
    ExpectClose(OrbitX[5], out[0] + 0.002, 1e-12, 0, "shift into the element frame and back");
    // Guards against a tracker that ignores the offset, which would give the plain matrix result.
    EXPECT_NE(OrbitX[5], Through(1, 3, {0.001, 0.001, 0, 0, 0, 0})[0]);
}

TEST_F(TrackerTest, ExitKicksActAfterTheLastUnitOfEveryTurn) {
    // A ring whose last unit is a quadrupole: the exit half of its error kicks sits at the lattice exit N + 1.
    const double angle = 2 * 3.141592653589793 / 4;
    for (int c = 0; c < 4; ++c) {
        AddUnit("D", "DRIFT", 1.0);
        BendAngleX[AddUnit("B", "SBEND", 2.0)] = angle;
        QuadK[AddUnit("QD", "QUADR", 0.3)] = 1.5;
        AddUnit("D", "DRIFT", 1.0);
        QuadK[AddUnit("QF", "QUADR", 0.3)] = -1.5;
    }
    Prepare();
    const int N = UnitCount;
    const double entryX = 2e-4, entryZ = -1e-4, exitX = 1e-4, exitZ = 3e-4;
    // Kicks are stored by position like the orbit: element 2p - 1 for the horizontal slope, 2p for
    // the vertical. The exit kicks therefore use the slots of position N + 1.
    KickMemory[1] = entryX;
    KickMemory[2] = entryZ;
    KickMemory[2 * N + 1] = exitX;
    KickMemory[2 * N + 2] = exitZ;
    const std::vector<double> v0 = {0.001, 0.0002, -0.0005, 0.0001, 0.0, 0.0};
    for (const int turns : {1, 3}) {
        MultiTurn = turns > 1;
        Start(v0);
        // The final pair includes the exit kicks but not the entrance kicks of a following turn.
        // Between turns both act at the same place.
        TrackElements(1, turns * N + 1, false, false, true, true, true, false, false);
        // Each turn: the entrance kicks, the units, then the exit kicks.
        std::vector<double> v = v0;
        for (int t = 1; t <= turns; ++t) {
            v[1] += entryX;
            v[3] += entryZ;
            v = Through(1, N + 1, v);
            v[1] += exitX;
            v[3] += exitZ;
        }
        ExpectPairs(Pair(turns * N + 1), v, std::to_string(turns) + " turns");
    }
}

TEST_F(TrackerTest, TrackingTwiceFromTheSameStartGivesTheSameEnd) {
    // Dipole and momentum kicks at the start position act once on the particle and leave the caller's start as
    // it was, from position 1 and from a start inside the lattice.
    for (int c = 0; c < 3; ++c) {
        AddUnit("D", "DRIFT", 1.0);
        QuadK[AddUnit("QF", "QUADR", 0.3)] = -1.5;
        AddUnit("D", "DRIFT", 1.0);
        QuadK[AddUnit("QD", "QUADR", 0.3)] = 1.5;
    }
    Prepare();
    for (int p = 1; p <= UnitCount; ++p) {
        KickMemory[2 * p - 1] = 2e-4;
        KickMemory[2 * p] = -1e-4;
        MomentumKickMemory[p] = 1e-4;
    }
    const std::vector<double> v0 = {0.001, 0.0002, -0.0005, 0.0001, 0.0, 0.0};
    for (const int start : {1, 3}) {
        SCOPED_TRACE("start " + std::to_string(start));
        // Written by hand because Start reaches position 1 only.
        OrbitX[2 * start - 1] = v0[0], OrbitX[2 * start] = v0[1], OrbitZ[2 * start - 1] = v0[2];
        OrbitZ[2 * start] = v0[3], OrbitLong[2 * start - 1] = v0[4], OrbitLong[2 * start] = v0[5];
        TrackElements(start, UnitCount + 1, false, false, true, true, true, true, false);
        const std::vector<double> first = Pair(UnitCount + 1);
        // If the kicked values were stored back at the start, the second track would apply the
        // same kicks again.
        ExpectPairs(Pair(start), v0, "start kept");
        TrackElements(start, UnitCount + 1, false, false, true, true, true, true, false);
        ExpectPairs(Pair(UnitCount + 1), first, "second track");
        // The first unit's kicks, then its matrix.
        std::vector<double> v = v0;
        v[1] += 2e-4;
        v[3] -= 1e-4;
        v[5] += 1e-4;
        // The next pair holds its own unit's kicks as well, which act before that unit's step.
        std::vector<double> after = Through(start, start + 1, v);
        after[1] += 2e-4;
        after[3] -= 1e-4;
        after[5] += 1e-4;
        ExpectPairs(Pair(start + 1), after, "after the first unit");
    }
}

TEST_F(TrackerTest, EmptyRangeWritesOnlyTheStartMarker) {
    AddUnit("D", "DRIFT", 1.0);
    Prepare();
    // A value unlike the tracked position 2 shows that the marker is copied from StartPosition and
    // not from the first argument.
    StartPosition = 7;
    // This is x at position 2, the start of the empty range; no unit is stepped, so it must
    // survive.
    OrbitX[3] = 42;
    TrackElements(2, 2, false, false, true, true, false, false, false);
    EXPECT_EQ(OrbitX[3], 42);
    EXPECT_EQ(OrbitX[2 * MaxPositions - 1], 7.0);
}

}  // namespace
}  // namespace latticor::testing
