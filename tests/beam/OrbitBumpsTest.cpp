// Closed orbit of dipole kicks against its closed form and the one-turn fixed point, orbit bumps and steering
// in rings and lines, and the refusal of degenerate geometries.
#include <ostream>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "OrbitFixtures.h"
#include "beam/OrbitBumps.h"
#include "beam/Tracker.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Checks orbit commands by running them on a small FODO lattice held in global tables and
// comparing the result with independent calculations. A test builds the lattice, analyses it as a
// ring or as a line, sets kicks or markers, calls the command and then reads KickMemory and the
// orbit tables. The tables pair their members by position: at position i the odd index 2i - 1
// holds x, z or the horizontal kick, the even index 2i the slope or the vertical kick. Analysis
// has to come before any change to a phase table, because the tests overwrite single Twiss values
// to force a degenerate case.
constexpr double pi = std::numbers::pi;

// FillMarkers and Snapshot work as a pair: fill, set the kicks wanted, take a snapshot, run the
// command, then compare. Kicks set after the snapshot would count as changes made by the command.
class OrbitBumpsTest : public LatticorTest {
protected:
    // Every kick, orbit and OrbitLong member set to a marker value, so that untouched members can be told.
    static void FillMarkers() {
        // Indices start at 1 and run to the end of the tables, past the lattice exit. At one index
        // the four tables differ, for example 7.5, 8.5, 9.5 and 10.5 at k = 7, and these values
        // are exact in binary, so they can be compared without a tolerance.
        for (int k = 1; k <= 2 * MaxPositions; ++k) {
            KickMemory[k] = 0.5 + k;
            OrbitX[k] = 1.5 + k;
            OrbitZ[k] = 2.5 + k;
            OrbitLong[k] = 3.5 + k;
        }
    }
    // Copies the four tables one after another into a single vector, so that one comparison covers
    // them in full, including entries beyond position N + 1.
    static std::vector<double> Snapshot() {
        std::vector<double> v;
        for (const PosPairTable* t : {&KickMemory, &OrbitX, &OrbitZ, &OrbitLong})
            for (int k = 1; k <= 2 * MaxPositions; ++k) v.push_back((*t)[k]);
        return v;
    }
};

// The closed orbit of one horizontal and one vertical kick of 1e-4 rad in a FODO ring.
TEST_F(OrbitBumpsTest, ClosedOrbitOfSingleKicksMatchesClosedFormAndFixedPoint) {
    BuildFodoRing(8);
    AnalyseRing();
    const int N = UnitCount;
    const double theta = 1e-4;
    // Different positions for the two planes, so that a mix-up of kick positions or planes shows
    // in the orbit. The kicks land in KickMemory[7] and KickMemory[44].
    const int mh = 4, mv = 22;
    KickMemory[2 * mh - 1] = theta;
    KickMemory[2 * mv] = theta;
    // A slope no orbit here would have; finding it again after the call shows that only positions
    // were written.
    for (int i = 1; i <= N + 1; ++i) OrbitX[2 * i] = OrbitZ[2 * i] = 7.0;
    int status = 0;
    ClosedOrbitFromKicks(status);
    ASSERT_EQ(status, OrbitDone);

    // The table members are references, so each check below reads the live global tables and not a
    // copy taken when the struct was built.
    struct Plane {
        bool horizontal;
        int m;
        const PosTable &beta, &mu;
        const PosPairTable& orbit;
    };
    for (const Plane& p : {Plane{true, mh, BetaX, MuX, OrbitX}, Plane{false, mv, BetaZ, MuZ, OrbitZ}}) {
        const std::string plane = p.horizontal ? "horizontal" : "vertical";
        // The phase at the lattice exit is 2 pi Q, so half of it is the pi Q of the closed-orbit
        // formula.
        const double piQ = p.mu[N + 1] / 2;
        // Post-kick coordinates at the kick from the element matrices alone, carried round the ring.
        V2 v = FixedPoint(OneTurn(p.m, p.horizontal), {0, theta});
        std::vector<double> fromMatrices(N + 2);
        // The walk starts at the kick and wraps at the exit: with m = 22 and N = 64, k = 42 gives
        // position 64 and k = 43 gives position 1. The kick is already contained in v and is not
        // added again.
        for (int k = 0; k < N; ++k) {
            const int pos = (p.m - 1 + k) % N + 1;
            // At the kick itself the post-kick value serves as well as the pre-kick one, since a
            // thin kick changes the slope and leaves the position.
            fromMatrices[pos] = v[0];
            v = Apply(Block(pos, p.horizontal), v);
        }
        fromMatrices[N + 1] = fromMatrices[1];
        // The largest excursion sets the absolute tolerance; near a zero crossing of the orbit a
        // relative tolerance alone would ask for more digits than rounding leaves.
        double scale = 0;
        for (int i = 1; i <= N + 1; ++i) scale = std::fmax(scale, std::fabs(fromMatrices[i]));
        for (int i = 1; i <= N + 1; ++i) {
            // At the kick the phase difference is 0 and the expression reduces to theta * beta / 2
            // * cot(pi Q).
            const double closedForm = theta * std::sqrt(p.beta[i] * p.beta[p.m]) *
                                      std::cos(std::fabs(p.mu[i] - p.mu[p.m]) - piQ) / (2 * std::sin(piQ));
            const double x = p.orbit[2 * i - 1];
            ExpectClose(x, closedForm, 1e-12, 1e-14 * scale, plane + " closed form at " + std::to_string(i));
            ExpectClose(x, fromMatrices[i], 1e-10, 1e-10 * scale,
                        plane + " fixed point at " + std::to_string(i) + ": Twiss from the same matrices");
            EXPECT_EQ(p.orbit[2 * i], 7.0) << "slopes are not written";
        }
    }
    EXPECT_EQ(OrbitX[2 * N + 1], OrbitX[1]);
    EXPECT_EQ(OrbitZ[2 * N + 1], OrbitZ[1]);

    // One linear turn tracked from the orbit at position 1 (slopes from the fixed points) closes on itself.
    std::vector<double> x(N + 2), z(N + 2);
    // Tracking overwrites OrbitX and OrbitZ, so the positions from the kick sums are set aside for
    // the comparison after the turn.
    for (int i = 1; i <= N + 1; ++i) {
        x[i] = OrbitX[2 * i - 1];
        z[i] = OrbitZ[2 * i - 1];
    }
    V2 hx = FixedPoint(OneTurn(mh, true), {0, theta}), hz = FixedPoint(OneTurn(mv, false), {0, theta});
    // Takes the post-kick fixed point from the kick through the remaining units to the exit, which
    // in a ring is position 1. No further kick of that plane lies on this stretch, so the unit
    // matrices suffice.
    for (int pos = mh; pos <= N; ++pos) hx = Apply(Block(pos, true), hx);
    for (int pos = mv; pos <= N; ++pos) hz = Apply(Block(pos, false), hz);
    OrbitX[1] = hx[0];
    OrbitX[2] = hx[1];
    OrbitZ[1] = hz[0];
    OrbitZ[2] = hz[1];
    // Lag and momentum deviation start at zero, so the tracked particle is on momentum like the
    // matrices behind the fixed point.
    OrbitLong[1] = OrbitLong[2] = 0;
    const double x1p = OrbitX[2], z1p = OrbitZ[2];
    TrackElements(1, N + 1, false, false, true, true, true, false, false);
    ExpectClose(OrbitX[2 * N + 1], OrbitX[1], 1e-10, 1e-17, "x closes after one turn");
    ExpectClose(OrbitX[2 * N + 2], x1p, 1e-10, 1e-17, "x' closes after one turn");
    ExpectClose(OrbitZ[2 * N + 1], OrbitZ[1], 1e-10, 1e-17, "z closes after one turn");
    ExpectClose(OrbitZ[2 * N + 2], z1p, 1e-10, 1e-17, "z' closes after one turn");
    // Closing after a turn only ties the two ends together; this also holds the tracked orbit to
    // the kick sums at the positions in between.
    for (int i = 1; i <= N + 1; ++i) {
        ExpectClose(OrbitX[2 * i - 1], x[i], 1e-9, 1e-15, "tracked x at " + std::to_string(i));
        ExpectClose(OrbitZ[2 * i - 1], z[i], 1e-9, 1e-15, "tracked z at " + std::to_string(i));
    }

    // The start, both kick positions, one position beyond them and the last unit. The outputs
    // begin at 1, so a value that was not assigned would not pass.
    for (int i : {1, mh, mv, 37, N}) {
        double cx = 1, cz = 1;
        EXPECT_TRUE(ClosedOrbitAt(i, cx, cz));
        ExpectClose(cx, x[i], 1e-14, 1e-20, "ClosedOrbitAt x: the same sums");
        ExpectClose(cz, z[i], 1e-14, 1e-20, "ClosedOrbitAt z: the same sums");
    }
    // Without valid Twiss values the call has to return false and still set both outputs to zero.
    StatusFlags[TwissValid] = false;
    double cx = 1, cz = 1;
    EXPECT_FALSE(ClosedOrbitAt(mh + 3, cx, cz));
    EXPECT_EQ(cx, 0.0);
    EXPECT_EQ(cz, 0.0);
}

TEST_F(OrbitBumpsTest, IntegerTuneIsRefusedWithoutWriting) {
    BuildFodoRing(8);
    AnalyseRing();
    const int N = UnitCount;
    // Each pass gives one plane an integer tune while the other keeps its own, and one bad plane
    // must refuse both. A phase of 8 pi means Q = 4; in floating point sin(4 pi) comes out near
    // 5e-16 and not 0, so a test for exact zero would miss it.
    for (PosTable* mu : {&MuX, &MuZ}) {
        // The markers also fill KickMemory, so the kicks within the lattice are cleared before the
        // two wanted ones are set. The orbit tables keep their markers and would show a partial
        // write.
        FillMarkers();
        for (int i = 1; i <= N + 1; ++i) KickMemory[2 * i - 1] = KickMemory[2 * i] = 0;
        KickMemory[7] = 1e-4;   // horizontal kick at 4
        KickMemory[44] = 1e-4;  // vertical kick at 22
        // Restored at the end of the pass; otherwise the second pass would have both planes at an
        // integer tune.
        const double saved = (*mu)[N + 1];
        (*mu)[N + 1] = 8 * pi;
        const std::vector<double> before = Snapshot();
        int status = 0;
        ClosedOrbitFromKicks(status);
        EXPECT_EQ(status, OrbitRefused);
        EXPECT_EQ(Snapshot(), before) << "nothing written";
        double x = 1, z = 1;
        EXPECT_FALSE(ClosedOrbitAt(3, x, z));
        EXPECT_EQ(x, 0.0);
        EXPECT_EQ(z, 0.0);
        (*mu)[N + 1] = saved;
    }
    // A plane without kicks needs no division by its tune.
    for (int i = 1; i <= N + 1; ++i) KickMemory[2 * i - 1] = KickMemory[2 * i] = 0;
    KickMemory[7] = 1e-4;
    // Now the integer tune is in the vertical plane, which has no kick: the call succeeds and that
    // plane's orbit is exactly zero.
    MuZ[N + 1] = 8 * pi;
    int status = 0;
    ClosedOrbitFromKicks(status);
    EXPECT_EQ(status, OrbitDone);
    for (int i = 1; i <= N + 1; ++i) EXPECT_EQ(OrbitZ[2 * i - 1], 0.0);
}

// The exit half of the last unit's error kick sits at the lattice exit N + 1, which in a ring is the entrance:
// it must give the orbit of the same kick at position 1, and alone it is a kick (an integer tune refuses).
TEST_F(OrbitBumpsTest, KickAtLatticeExitCountsAsKickAtEntrance) {
    BuildFodoRing(8);
    AnalyseRing();
    const int N = UnitCount;
    const double theta = 2e-4;
    std::vector<double> atEntrance;
    // The first pass stores the orbit of the entrance kick, the second compares the exit kick with
    // it. Opposite signs in the two planes test both in one run.
    for (int pos : {1, N + 1}) {
        for (int i = 1; i <= N + 1; ++i) KickMemory[2 * i - 1] = KickMemory[2 * i] = 0;
        KickMemory[2 * pos - 1] = theta;
        KickMemory[2 * pos] = -theta;
        int status = 0;
        ClosedOrbitFromKicks(status);
        ASSERT_EQ(status, OrbitDone);
        std::vector<double> orbit;
        for (int i = 1; i <= N + 1; ++i) {
            orbit.push_back(OrbitX[2 * i - 1]);
            orbit.push_back(OrbitZ[2 * i - 1]);
        }
        if (pos == 1) {
            atEntrance = orbit;
            // Guards the comparison below, which two all-zero orbits would pass.
            EXPECT_NE(OrbitX[1], 0.0);
            continue;
        }
        for (std::size_t k = 0; k < orbit.size(); ++k)
            ExpectClose(orbit[k], atEntrance[k], 1e-12, 1e-18, "same phase and beta: rounding only");
    }
    // The last pass left only the exit kicks in memory. Were they overlooked, the horizontal plane
    // would count as free of kicks and the call would succeed.
    MuX[N + 1] = 8 * pi;
    int status = 0;
    ClosedOrbitFromKicks(status);
    EXPECT_EQ(status, OrbitRefused) << "the exit kick alone is a kick in an integer-tune plane";
}

// One bump to be made. The kicks are listed in beam order, so a first number above the last means
// that the bump runs across the end of the ring; size has to equal the number of kicks. Three
// kicks use amp1 alone, four add slope1, and five add ref2 and amp2.
struct BumpCase {
    const char* name;
    bool ring;
    char plane;
    int size;             // 3, 4 or 5 kicks
    std::vector<int> kicks;
    int ref1, ref2;       // ref2 only for five kicks
    double amp1, slope1, amp2;
};
// Printed by its name: its bytes would show where its name and kicks lie, and the test's listed name would change.
inline void PrintTo(const BumpCase& c, std::ostream* os) { *os << c.name; }

// Position p lies strictly between the first and the last kick, going forward (round the ring when the kicks
// straddle its end).
bool InsideBump(int p, int first, int last) { return first < last ? (p > first && p < last) : (p > first || p < last); }

class BumpTableTest : public OrbitBumpsTest, public ::testing::WithParamInterface<BumpCase> {};

TEST_P(BumpTableTest, GivesAmplitudeAndSlopeAndVanishesOutside) {
    const BumpCase& c = GetParam();
    BuildFodoRing(8);
    if (c.ring)
        AnalyseRing();
    else
        AnalyseLine();
    const int N = UnitCount;
    const bool h = c.plane == 'H';
    // The bump starts from nonzero kicks and orbits throughout, so the zeros expected below prove
    // that it cleared the tables.
    FillMarkers();
    int status = 0;
    const auto& k = c.kicks;
    if (c.size == 3) Bump3Magnets(status, k[0], k[1], k[2], c.ref1, c.amp1, c.plane);
    if (c.size == 4) Bump4Magnets(status, k[0], k[1], k[2], k[3], c.ref1, c.amp1, c.slope1, c.plane);
    if (c.size == 5) Bump5Magnets(status, k[0], k[1], k[2], k[3], k[4], c.ref1, c.ref2, c.amp1, c.slope1, c.amp2, c.plane);
    ASSERT_EQ(status, OrbitDone);
    // The bump is expected to leave the window spanning the whole lattice.
    EXPECT_EQ(StartPosition, 1);
    EXPECT_EQ(EndPosition, N + 1);

    const PosPairTable& orbit = h ? OrbitX : OrbitZ;
    // Slope at a reference in a drift of 0.5 m, from the positions at its two ends.
    auto slopeAt = [&](int r) { return (orbit[2 * r + 1] - orbit[2 * r - 1]) / UnitLength[r]; };
    ExpectClose(orbit[2 * c.ref1 - 1], c.amp1, 1e-9, 1e-15, "amplitude at the reference");
    if (c.size >= 4) {
        ExpectClose(slopeAt(c.ref1), c.slope1, 1e-8, 1e-13, "slope at the reference");
    }
    if (c.size == 5) {
        ExpectClose(orbit[2 * c.ref2 - 1], c.amp2, 1e-9, 1e-15, "amplitude at the second reference");
    }
    // For kicks 58, 2, 10 first is 58 and last is 10, so positions above 58 or below 10 are inside
    // and 10 to 58 are held to zero. The end kicks count as outside, because a thin kick there
    // does not move the position.
    const int first = k.front(), last = k.back();
    for (int p = 1; p <= N + 1; ++p) {
        if (InsideBump(p, first, last)) continue;
        EXPECT_LT(std::fabs(orbit[2 * p - 1]), 1e-12) << "orbit outside the bump at " << p;
        // The slope check leaves out the two end positions, where the kicks change the slope.
        if (!c.ring && (p < first || p > last)) {
            EXPECT_LT(std::fabs(orbit[2 * p]), 1e-12) << "slope at " << p;
        }
    }
    const PosPairTable& other = h ? OrbitZ : OrbitX;
    if (!c.ring) {
        for (int p = 1; p <= N + 1; ++p) EXPECT_EQ(other[2 * p - 1], 0.0) << "other plane at " << p;
    }

    for (int p = 1; p <= N; ++p) {
        bool isKick = false;
        for (int m : k) isKick = isKick || m == p;
        // Horizontal kicks sit at odd indices and vertical ones at even: for plane V at p = 10,
        // mine is KickMemory[20] and theirs is KickMemory[19].
        const double mine = KickMemory[2 * p - (h ? 1 : 0)], theirs = KickMemory[2 * p - (h ? 0 : 1)];
        if (isKick) {
            EXPECT_NE(mine, 0.0) << "kick at " << p;
        } else {
            EXPECT_EQ(mine, 0.0) << "no kick at " << p;
        }
        EXPECT_EQ(theirs, 0.0) << "other plane's kick at " << p;
        // Cleared; a tracked line then carries the path lengthening of the orbit in the bends.
        if (c.ring || p == 1) {
            EXPECT_EQ(OrbitLong[2 * p - 1], 0.0) << "lag at " << p;
        }
        EXPECT_EQ(OrbitLong[2 * p], 0.0) << "dp/p at " << p;
    }
}

// FODO cells of 8 units: QF 1, D 2, B 3, D 4, QD 5, D 6, B 7, D 8; drifts are 0.5 m.
INSTANTIATE_TEST_SUITE_P(
    Bumps, BumpTableTest,
    ::testing::Values(
        BumpCase{"Ring3H", true, 'H', 3, {2, 10, 18}, 12, 0, 2e-3, 0, 0},
        BumpCase{"Ring3VStraddling", true, 'V', 3, {58, 2, 10}, 4, 0, -1.5e-3, 0, 0},
        BumpCase{"Line3H", false, 'H', 3, {2, 10, 18}, 12, 0, 2e-3, 0, 0},
        BumpCase{"Ring4HStraddling", true, 'H', 4, {50, 58, 10, 18}, 4, 0, 1e-3, 2e-4, 0},
        BumpCase{"Line4V", false, 'V', 4, {2, 10, 26, 34}, 20, 0, 1e-3, -3e-4, 0},
        BumpCase{"Ring5V", true, 'V', 5, {2, 10, 18, 34, 42}, 12, 28, 1e-3, -1e-4, -5e-4},
        BumpCase{"Line5H", false, 'H', 5, {2, 10, 18, 34, 42}, 12, 28, 1e-3, -1e-4, -5e-4},
        BumpCase{"Ring5HStraddling", true, 'H', 5, {42, 50, 58, 10, 18}, 52, 4, 8e-4, 1e-4, 6e-4}),
    [](const ::testing::TestParamInfo<BumpCase>& info) { return std::string(info.param.name); });

// Two kicks meet two conditions, position and slope at the reference, and leave the orbit beyond
// it free. The result is therefore a trajectory from a zero start, not a closed orbit, in the ring
// as well.
TEST_F(OrbitBumpsTest, SteeringReachesPositionAndSlopeInEitherWindow) {
    BuildFodoRing(8);
    for (bool ring : {false, true}) {
        if (ring)
            AnalyseRing();
        else
            AnalyseLine();
        for (char plane : {'H', 'V'}) {
            FillMarkers();
            int status = 0;
            Bump2Magnets(status, 2, 10, 20, 1.2e-3, -2e-4, plane);
            ASSERT_EQ(status, OrbitDone);
            const PosPairTable& orbit = plane == 'H' ? OrbitX : OrbitZ;
            // Position 20 is stored as the pair 39 and 40.
            ExpectClose(orbit[39], 1.2e-3, 1e-9, 1e-15, "position at the reference");
            ExpectClose(orbit[40], -2e-4, 1e-9, 1e-15, "slope at the reference");
            EXPECT_EQ(orbit[1], 0.0) << "tracked from a zero start, also in the ring window";
            EXPECT_EQ(orbit[3], 0.0);
            // Counts both planes. FillMarkers made every kick nonzero, so a count of 2 also shows
            // that the others were cleared.
            int kicks = 0;
            for (int p = 1; p <= UnitCount; ++p) kicks += (KickMemory[2 * p - 1] != 0) + (KickMemory[2 * p] != 0);
            EXPECT_EQ(kicks, 2);
        }
    }
}

TEST_F(OrbitBumpsTest, ZeroOrbitAtTheReferenceKeepsTheUnscaledKicks) {
    BuildFodoRing(8);
    AnalyseLine();
    int status = 0;
    // The reference, position 1, lies before the first kick at 2. The orbit there is zero, and no
    // factor can scale it to 2e-3.
    Bump3Magnets(status, 2, 10, 18, 1, 2e-3, 'H');
    EXPECT_EQ(status, OrbitDone);
    // Index 3 is the horizontal kick at position 2, the first of the bump.
    EXPECT_EQ(KickMemory[3], 0.01) << "a reference before the first kick sees no orbit";
}

TEST_F(OrbitBumpsTest, DegenerateBumpsChangeNothing) {
    BuildFodoRing(8);
    struct Case {
        const char* what;
        bool ring;
        // A plain function pointer, which accepts only lambdas without captures; the cases reach
        // the lattice through the global tables.
        void (*run)(int& status);
    };
    const Case cases[] = {
        {"three kicks with mu23 = pi", true,
         [](int& s) {
             // The second and third kicks are then half a betatron oscillation apart, so the sine
             // of their phase difference, by which the kick ratios are divided, vanishes. Set
             // inside run, after the analysis, which would otherwise overwrite it.
             MuX[10] = MuX[2] + pi;
             Bump3Magnets(s, 1, 2, 10, 5, 1e-3, 'H');
         }},
        {"four kicks, first two at one place", false, [](int& s) { Bump4Magnets(s, 2, 2, 10, 18, 5, 1e-3, 0, 'H'); }},
        {"four kicks, last two at one place", false, [](int& s) { Bump4Magnets(s, 2, 10, 26, 26, 20, 1e-3, 0, 'V'); }},
        {"five kicks, third at the second reference", false,
         [](int& s) { Bump5Magnets(s, 2, 10, 28, 34, 42, 12, 28, 1e-3, 0, 1e-3, 'H'); }},
        {"steering from one place", false, [](int& s) { Bump2Magnets(s, 10, 10, 20, 1e-3, 0, 'V'); }},
        {"four kicks in a ring of integer tune", true,
         [](int& s) {
             // One turn of 8 pi is an integer tune of 4, at which the ring has no unique closed
             // orbit for a kick.
             MuX[UnitCount + 1] = 8 * pi;
             Bump4Magnets(s, 50, 58, 10, 18, 4, 1e-3, 0, 'H');
         }},
    };
    for (const Case& c : cases) {
        // Runs for each case, line cases included, so that phases altered by an earlier case are
        // calculated afresh.
        AnalyseRing();
        if (!c.ring) AnalyseLine();
        FillMarkers();
        // The phase tables are not part of the snapshot, so a case may change MuX without failing
        // the comparison.
        const std::vector<double> before = Snapshot();
        int status = 0;
        c.run(status);
        EXPECT_EQ(status, OrbitRefused) << c.what;
        EXPECT_TRUE(Snapshot() == before) << c.what << ": kicks and orbits unchanged";
    }
}

}  // namespace
}  // namespace latticor::testing
