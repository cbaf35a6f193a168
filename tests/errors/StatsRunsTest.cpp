// The random-machine statistics drivers on small rings and lines with seeded draws: the closed-orbit spread
// against its analytic rms, the fast closed-orbit sums against the direct sums, each driver's record against
// the orbit or optics it leaves behind, the rejected, lost and unstable machines, the stop, and the refusals.
#include "errors/StatsRuns.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "ErrorsFixtures.h"
#include "beam/OrbitBumps.h"
#include "beam/OrbitFixtures.h"
#include "beam/Tracker.h"
#include "core/DrawingDefaults.h"
#include "core/Random.h"
#include "errors/Misalignments.h"
#include "errors/PickupsCorrectors.h"

namespace latticor::testing {
namespace {

// Runs the random-machine drivers on a small ring or line and compares what they store with
// formulas or with the tables they leave behind. A typical test builds the lattice, analyses it as
// a ring or a line, sets random errors, gives the wanted number of machines and the position
// through Record, and calls a driver, which replaces that number by the count it kept. Position 0
// asks for figures over the whole lattice, another value for that position alone. Because the
// drivers work in the global orbit tables, only the last machine can be recomputed after a run.
// This cut, in units of the rms, limits the Gaussian draws.
constexpr double Cut = 2.236;

// Variance of a Gaussian of unit rms truncated at +-c: 1 - 2 c phi(c) / (2 Phi(c) - 1).
double TruncatedVariance(double c) {
    // For c = 2.236 the density phi is about 0.0328 and the erf below about 0.975, so the variance
    // is near 0.85 and the rms of the cut draws about 0.92 of the nominal one.
    const double phi = std::exp(-0.5 * c * c) / std::sqrt(2 * Pi);
    return 1 - 2 * c * phi / std::erf(c / std::sqrt(2.0));
}

// Gives each test a scratch directory, a fixed seed and recorded message boxes, and holds the
// lattice and error builders. The seed makes the draws repeatable, which the statistical bounds
// and the expected mix of kept and rejected machines rely on.
class StatsRunsTest : public ErrorsTest {
protected:
    void SetUp() override {
        ErrorsTest::SetUp();
        // The beta modulation parks the strengths in the temporary store.
        std::string tmpl = (std::filesystem::temp_directory_path() / "latticor-stats-XXXXXX").string();
        // mkdtemp replaces the X characters in the string's own buffer, so tmpl holds the real
        // directory name afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        Settings.TempFileStem = dir_ + "/QN123";
        SetFixedClockSeed(4242);
        // Without a recorder a refusal would go to whatever handler is installed; here it is
        // answered with OK and kept for the checks.
        RecordBoxes();
        StatSetCount = 0;
        LostMachineCount = 0;
    }
    void TearDown() override {
        ClearFixedClockSeed();
        // The error_code overload keeps a failed removal from throwing out of the teardown, so the
        // base class still gets its turn.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        ErrorsTest::TearDown();
    }
    std::string dir_;

    // cells x (QF/2, D, B, D, QD, D, B, D, QF/2, CH): thin quadrupoles of strength scale x (-1/6, 1/3, -1/6) m-1,
    // 1 m drifts, 2 m bends turning the ring once, and a zero-length horizontal corrector closing each cell.
    static void BuildCorrectorRing(int cells, double scale) {
        // Units are appended to what is already there, so a caller that wants a fresh ring sets
        // UnitCount to 0 first.
        SetNamedBeam(1, 1.0);
        // Two bends per cell share the full turn: 20 cells have 40 bends of 2 Pi / 40, about 0.157
        // rad each.
        const double angle = 2 * Pi / (2 * cells);
        for (int c = 0; c < cells; ++c) {
            // Each cell adds ten units and 8 m. In cell c, counted from 0, the QD is at 10c + 5
            // and the corrector at 10c + 10, and several tests address units by these offsets.
            ThinQuadKL[AddUnit("QF", "THINQ", 0)] = -scale / 6.0;
            AddUnit("D", "DRIFT", 1.0);
            BendAngleX[AddUnit("B", "SBEND", 2.0)] = angle;
            AddUnit("D", "DRIFT", 1.0);
            ThinQuadKL[AddUnit("QD", "THINQ", 0)] = scale / 3.0;
            AddUnit("D", "DRIFT", 1.0);
            BendAngleX[AddUnit("B", "SBEND", 2.0)] = angle;
            AddUnit("D", "DRIFT", 1.0);
            ThinQuadKL[AddUnit("QF", "THINQ", 0)] = -scale / 6.0;
            AddUnit("CH", "HCORR", 0);
        }
    }
    // The quadrupole scale that puts the horizontal tune at q, by bisection; the ring analysed at it.
    static double TuneRing(int cells, double q) {
        // The search relies on the horizontal tune rising with the scale and on the wanted tune
        // lying between these ends. Fifty halvings shrink the interval of 0.7 to less than 1e-15.
        double lo = 0.5, hi = 1.2;
        for (int it = 0; it < 50; ++it) {
            const double mid = 0.5 * (lo + hi);
            UnitCount = 0;
            BuildCorrectorRing(cells, mid);
            PrepareMatrices();
            WorkingWindow = "ring";
            ClosedRing = true;
            double cx = 0, cz = 0;
            PeriodicTwiss(cx, cz);
            int status = 0;
            // Optics are propagated only from a periodic solution. Without one MuX would be stale,
            // and the short-circuit in the comparison below keeps it from being read.
            if (PeriodicSolution) PropagateTwiss(1, UnitCount, status);
            // Too strong (unstable) counts as above the tune.
            (PeriodicSolution && MuX[UnitCount + 1] / (2 * Pi) < q ? lo : hi) = mid;
        }
        // The last trial may have been an unstable one, so the ring is built again at the final
        // scale and fully analysed before it is handed to the test.
        UnitCount = 0;
        BuildCorrectorRing(cells, 0.5 * (lo + hi));
        AnalyseRing();
        return 0.5 * (lo + hi);
    }
    static void Record(int machines, int position) {
        // StatSetCount is input and output of a driver: the number of machines asked for going in,
        // the number stored coming out. It must be set again before every run.
        StatSetCount = machines;
        StatPosition = position;
    }
    // Random corrector kicks of rms a in both planes.
    static void CorrectorKickErrors(double a) {
        // Starting from a default record drops any excitation or series left by an earlier case,
        // so the correctors are the only source of dipole errors.
        Settings.RandomDipoleErrors = TRandomDipoleErrors{};
        Settings.RandomDipoleErrors.Cut = Cut;
        Settings.RandomDipoleErrors.SeriesName1 = "CH";
        Settings.RandomDipoleErrors.SeriesKickX1 = a;
        Settings.RandomDipoleErrors.SeriesKickZ1 = a;
        HoldKicksAs(TKickKind::Dipole);
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> c;
        for (const RecordedBox& b : boxes_) c.push_back(b.caption);
        return c;
    }
};

// Span and largest magnitude of a member over positions 1..N+1, scanned here.
double Span(const PosPairTable& t, int member) {
    double lo = 1e300, hi = -1e300;
    // Position N+1 is the end of the last unit and belongs to the range. Member 1 or 2 of pair i
    // is at 2i - 2 + member, so member 2 of pair 3 is entry 6.
    for (int i = 1; i <= UnitCount + 1; ++i) {
        lo = std::min(lo, t[2 * i - 2 + member]);
        hi = std::max(hi, t[2 * i - 2 + member]);
    }
    return hi - lo;
}
double AbsMax(const PosPairTable& t, int member) {
    double m = 0;
    for (int i = 1; i <= UnitCount + 1; ++i) m = std::max(m, std::fabs(t[2 * i - 2 + member]));
    return m;
}

TEST_F(StatsRunsTest, FastClosedOrbitSumsEqualTheDirectSums) {
    BuildCorrectorRing(20, 1.0);
    AnalyseRing();
    SeedRandom(7);
    // Odd entries are filled at every position and even ones at every third, so the two sums work
    // on different patterns and a mix-up between them would show.
    for (int i = 1; i <= UnitCount + 1; ++i) {
        KickMemory[2 * i - 1] = 1e-4 * (2 * UniformRandom() - 1);
        KickMemory[2 * i] = (i % 3 == 0) ? 1e-4 * (2 * UniformRandom() - 1) : 0;
    }
    int status = 0;
    // The direct sums write their result into the same orbit tables as the fast ones, so it is
    // copied out and the first members are cleared. A fast sum that wrote nothing would then fail.
    ClosedOrbitFromKicks(status);
    ASSERT_EQ(status, OrbitDone);
    std::vector<double> x, z;
    for (int i = 1; i <= UnitCount + 1; ++i) {
        x.push_back(OrbitX[2 * i - 1]);
        z.push_back(OrbitZ[2 * i - 1]);
        OrbitX[2 * i - 1] = OrbitZ[2 * i - 1] = 0;
    }
    TClosedOrbitSums sums;
    // Prepare comes once before Compute and may refuse, so its answer is checked before the sums
    // are used.
    ASSERT_TRUE(sums.Prepare());
    sums.Compute();
    const double scale = AbsMax(OrbitX, 1);
    // Guards against an empty comparison: two orbits that are both near zero would agree whatever
    // the sums did.
    ASSERT_GT(scale, 1e-5);
    for (int i = 1; i <= UnitCount + 1; ++i) {
        ExpectClose(OrbitX[2 * i - 1], x[i - 1], 1e-9, 1e-12 * scale, "x at " + std::to_string(i) + ": summation order");
        ExpectClose(OrbitZ[2 * i - 1], z[i - 1], 1e-9, 1e-12 * scale, "z at " + std::to_string(i) + ": summation order");
    }
}

TEST_F(StatsRunsTest, ClosedOrbitSpreadAgreesWithTheRmsOfRandomKicks) {
    const double scale = TuneRing(20, 4.45);
    ASSERT_EQ(UnitCount, 200);
    ASSERT_GT(scale, 0);
    const double Q = MuX[UnitCount + 1] / (2 * Pi), Qz = MuZ[UnitCount + 1] / (2 * Pi);
    ASSERT_NEAR(Q, 4.45, 1e-6);
    const double a = 1e-4;
    CorrectorKickErrors(a);
    // The kicks are cut at 2.236 rms, so their true variance is about 0.85 a squared; with a
    // squared itself the prediction would be some 8 % too large in rms.
    const double s2 = a * a * TruncatedVariance(Cut);
    const int n = 1000;
    // The start, two positions inside and the end of the ring: 201 is N+1 for the 200 units.
    for (int p : {1, 37, 100, 201}) {
        SCOPED_TRACE(p);
        Record(n, p);
        MakeCOStatsSets({});
        ASSERT_EQ(StatSetCount, n);
        for (int plane = 0; plane < 2; ++plane) {
            const PosTable& beta = plane == 0 ? BetaX : BetaZ;
            const PosTable& mu = plane == 0 ? MuX : MuZ;
            const double piQ = Pi * (plane == 0 ? Q : Qz);
            double exact = 0, approx = 0;
            for (int i = 1; i <= UnitCount; ++i) {
                if (UnitType[i] != "HCORR") continue;
                // A kick at i moves the closed orbit at p by sqrt(beta_p beta_i) cos(|mu_p - mu_i|
                // - pi Q) / (2 sin(pi Q)). Independent kicks add in squares, hence the sum of
                // beta_i times cos squared.
                const double c = std::cos(std::fabs(mu[p] - mu[i]) - piQ);
                exact += beta[i] * s2 * c * c;
                approx += beta[i] * s2 * 0.5;
            }
            const double sigma = std::sqrt(beta[p] * exact) / (2 * std::fabs(std::sin(piQ)));
            const double sigmaApprox = std::sqrt(beta[p] * approx) / (2 * std::fabs(std::sin(piQ)));
            double sum2 = 0;
            // For a single position fields 1 and 2 hold the signed x and z. The expected mean is
            // zero, so the plain root mean square is compared without subtracting an average.
            for (int m = 1; m <= n; ++m) sum2 += OrbitStatSets[m][plane + 1] * OrbitStatSets[m][plane + 1];
            const double rms = std::sqrt(sum2 / n);
            // Three standard errors of an rms estimated from n near-Gaussian samples.
            EXPECT_NEAR(rms, sigma, 3 * sigma / std::sqrt(2.0 * n)) << "plane " << plane;
            // The usual estimate with cos^2 averaged to 1/2 is a few per cent off here, within 3 % + 3 standard
            // errors.
            EXPECT_NEAR(rms, sigmaApprox, 0.03 * sigmaApprox + 3 * sigma / std::sqrt(2.0 * n)) << "plane " << plane;
        }
    }
}

// Each driver's last record against the tables the last machine left.
TEST_F(StatsRunsTest, EachRecordHoldsTheFourNumbersOfItsMachine) {
    struct Case {
        const char* name;
        bool ring;
        int position;
    };
    // Each driver runs once for the whole lattice and once for a single position. TS and ES work
    // on the lattice as an open line, the others on the closed ring.
    const Case cases[] = {{"TS", false, 0}, {"TS", false, 17}, {"CS", true, 0},  {"CS", true, 91},
                          {"ES", false, 0}, {"ES", false, 45}, {"BS", true, 0},  {"BS", true, 201},
                          {"JS", true, 0},  {"JS", true, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.position));
        UnitCount = 0;
        BuildCorrectorRing(20, 1.0);
        if (c.ring) AnalyseRing(); else AnalyseLine();
        const int N = UnitCount, p = c.position;
        const std::string k = c.name;
        // All three error kinds are reset and then set for every case, so each driver finds random
        // errors of the kind it uses and nothing is carried over from the case before.
        Settings.RandomDipoleErrors = TRandomDipoleErrors{};
        Settings.RandomQuadErrors = TRandomQuadErrors{};
        Settings.RandomSkewErrors = TRandomSkewErrors{};
        CorrectorKickErrors(2e-4);
        Settings.RandomQuadErrors.SeriesName1 = "QD";
        Settings.RandomQuadErrors.SeriesKick1 = 2e-3;
        Settings.RandomSkewErrors.SeriesName1 = "QD";
        Settings.RandomSkewErrors.SeriesKick1 = 2e-3;
        Record(5, p);
        int rejected = 0;
        if (k == "TS") MakeTrackStatsSets({});
        if (k == "CS") MakeCOStatsSets({});
        if (k == "ES") MakeLineBetaModStatsSets({});
        if (k == "BS") MakeRingBetaModStatsSets({}, rejected);
        if (k == "JS") MakeLinCoupStatsSets({});
        ASSERT_EQ(StatSetCount, 5) << (boxes_.empty() ? "" : boxes_[0].text);
        EXPECT_TRUE(boxes_.empty()) << boxes_[0].caption << ": " << boxes_[0].text;
        EXPECT_EQ(rejected, 0);
        // Drivers share record tables: ES and BS write the beta modulation sets, JS the coupling
        // sets, and TS and CS the orbit sets.
        const TStatRecord& r = (k == "ES" || k == "BS") ? BetaModStatSets[5] : k == "JS" ? CouplingStatSets[5] : OrbitStatSets[5];
        double want[4];
        if (k == "TS" || k == "CS") {
            if (p == 0)
                want[0] = Span(OrbitX, 1), want[1] = Span(OrbitZ, 1), want[2] = AbsMax(OrbitX, 1), want[3] = AbsMax(OrbitZ, 1);
            else
                want[0] = OrbitX[2 * p - 1], want[1] = OrbitZ[2 * p - 1], want[2] = std::fabs(want[0]), want[3] = std::fabs(want[1]);
        } else if (k == "ES" || k == "BS") {
            // After ES and BS the orbit tables hold modulation figures instead of orbits: the
            // second members are the values along the lattice, taken here by magnitude.
            want[0] = p == 0 ? AbsMax(OrbitX, 2) : std::fabs(OrbitX[2 * p]);
            want[1] = p == 0 ? AbsMax(OrbitZ, 2) : std::fabs(OrbitZ[2 * p]);
            // The last two fields come from the first member of pair N+2, one past the positions
            // that the scans cover; for 200 units that is entry 403.
            want[2] = OrbitX[2 * (N + 2) - 1];
            want[3] = OrbitZ[2 * (N + 2) - 1];
        } else {
            // Coupling leaves two complex numbers as pairs, one in each table. A run for the whole
            // lattice reads them at position 1 and stores their moduli with zeros between; a run
            // for one position stores real and imaginary parts.
            const int q = p == 0 ? 1 : p;
            const double rc = OrbitX[2 * q - 1], ic = OrbitX[2 * q], rk = OrbitZ[2 * q - 1], ik = OrbitZ[2 * q];
            if (p == 0)
                want[0] = std::hypot(rc, ic), want[1] = 0, want[2] = std::hypot(rk, ik), want[3] = 0;
            else
                want[0] = rc, want[1] = ic, want[2] = rk, want[3] = ik;
        }
        for (int f = 1; f <= 4; ++f) EXPECT_DOUBLE_EQ(r[f], want[f - 1]) << "field " << f;
        // Without this a driver that applied no errors would pass, as zeros would agree with
        // zeros.
        EXPECT_NE(r[1], 0.0) << "errors were applied";
        // Fresh draws per machine.
        EXPECT_NE(((k == "ES" || k == "BS") ? BetaModStatSets : k == "JS" ? CouplingStatSets : OrbitStatSets)[4][1], r[1]);
    }
}

TEST_F(StatsRunsTest, CorrectedOrbitsKeepOnlyImprovedMachinesAndChooseAfreshEachMachine) {
    BuildCorrectorRing(20, 1.0);
    // A monitor in place of the first drift of every cell; the next drift takes its length.
    for (int c = 0; c < 20; ++c) {
        // Moving the drift's metre to the one behind the bend keeps the cell at 8 m, and the
        // zero-length monitor leaves the numbering of the units unchanged.
        UnitType[10 * c + 2] = "HPU";
        UnitName[10 * c + 2] = "PH";
        UnitLength[10 * c + 2] = 0;
        UnitLength[10 * c + 4] = 2.0;
    }
    AnalyseRing();
    TPickupCorrectorLists lists;
    InitPickupCorrectorLists(lists);
    FindMonitorsAndCorrectors('H', lists);
    ASSERT_EQ(MonitorCount, 20);
    ASSERT_EQ(CorrectorCount, 20);
    // Set after FindMonitorsAndCorrectors, which would overwrite it. It is not set again between
    // the runs, so the check on corrector 3 at the end of each run also shows that the drivers
    // preserve it.
    CorrectorStatus[3] = -2;  // Dis-Use: discounted, usable
    Settings.RandomDipoleErrors = TRandomDipoleErrors{};
    Settings.RandomDipoleErrors.Cut = Cut;
    Settings.RandomDipoleErrors.ExcitationX = 1e-3;
    StatsPlane = 'H';
    for (int steps : {1, 3}) {
        for (int method : {1, 2, 3}) {
            SCOPED_TRACE("steps " + std::to_string(steps) + " method " + std::to_string(method));
            // For this driver EndPosition is the number of correctors to choose, as the count of
            // fitted ones below confirms.
            EndPosition = steps;
            CorrectionMethod = method;
            Record(60, 0);
            int rejected = -1;
            MakeCOCOStatsSets({}, rejected);
            EXPECT_GE(rejected, 0);
            // Rejected machines take no slot: the kept records close up to 1..StatSetCount, and
            // kept and rejected together make the 60 asked for.
            EXPECT_EQ(StatSetCount, 60 - rejected);
            EXPECT_GT(StatSetCount, 30);
            for (int m = 1; m <= StatSetCount; ++m) {
                // Field 2 is the span of the corrected orbit and must be strictly below field 1.
                // The largest magnitude, field 4 against field 3, may grow by up to half, since a
                // smaller span does not force a smaller peak.
                EXPECT_LT(OrbitStatSets[m][2], OrbitStatSets[m][1]) << m;
                EXPECT_LE(OrbitStatSets[m][4], OrbitStatSets[m][3] * 1.5) << m;
            }
            // The last machine's corrected orbit is in the tables.
            EXPECT_DOUBLE_EQ(OrbitStatSets[StatSetCount][2], Span(OrbitX, 1)) << "when the last machine was kept";
            int picked = 0;
            for (int k = 1; k <= CorrectorCount; ++k) picked += CorrectorFitted(CorrectorStatus[k]);
            // If the marks were not taken back between machines, 60 machines choosing different
            // correctors would leave more than the number of steps fitted.
            EXPECT_EQ(picked, steps) << "one machine's choice, not the marks of all machines";
            EXPECT_TRUE(CorrectorStatus[3] == -2 || CorrectorStatus[3] == -3);
        }
    }
    // Local statistics: no span.
    EndPosition = 2;
    Record(10, 55);
    int rejected = 0;
    MakeCOCOStatsSets({}, rejected);
    EXPECT_EQ(rejected, 0);
    ASSERT_EQ(StatSetCount, 10);
    for (int m = 1; m <= 10; ++m) {
        // A span has no meaning at one position, so both span fields carry the filler 999. With no
        // span to compare no machine is turned down, and all 10 are kept.
        EXPECT_EQ(OrbitStatSets[m][1], 999.0);
        EXPECT_EQ(OrbitStatSets[m][2], 999.0);
    }
    EXPECT_DOUBLE_EQ(OrbitStatSets[10][4], std::fabs(OrbitX[2 * 55 - 1]));
}

TEST_F(StatsRunsTest, RingBetaModulationNearAHalfIntegerDropsUnstableMachines) {
    // At 4.49 the ring is just below the half integer 4.5, where gradient errors can push a
    // machine out of stability; the spread is chosen so that some of the 50 fail and others
    // survive.
    TuneRing(20, 4.49);
    Settings.RandomQuadErrors = TRandomQuadErrors{};
    Settings.RandomQuadErrors.Cut = Cut;
    Settings.RandomQuadErrors.SeriesName1 = "QD";
    Settings.RandomQuadErrors.SeriesKick1 = 0.01;
    Record(50, 0);
    int rejected = 0;
    MakeRingBetaModStatsSets({}, rejected);
    ASSERT_GT(rejected, 0);
    ASSERT_LT(rejected, 50);
    EXPECT_EQ(StatSetCount, 50 - rejected);
    ASSERT_EQ(boxes_.size(), 1u);
    std::string count = std::to_string(rejected);
    // The caption pads the count to three places, so 7 becomes two blanks and 7. The bound checked
    // above keeps the count below 50, so the subtraction cannot wrap round.
    count.insert(0, 3 - count.size(), ' ');
    EXPECT_EQ(boxes_[0].caption, count + " machines unstable");
    EXPECT_EQ(boxes_[0].text,
              "The working point may be too close to an unstable region.\r\nYou may wish to change tune values.");
    // Unstable machines must leave no trace: neither the filler 999 nor a huge modulation may
    // appear among the kept records.
    for (int m = 1; m <= StatSetCount; ++m) EXPECT_NE(BetaModStatSets[m][1], 999.0) << m;
    for (int m = 1; m <= StatSetCount; ++m) EXPECT_LT(std::fabs(BetaModStatSets[m][1]), 100.0) << m;
}

TEST_F(StatsRunsTest, RunsWithoutRandomErrorsAbort) {
    BuildCorrectorRing(10, 1.0);
    AnalyseRing();
    Settings.SystemDipoleErrors.ExcitationX = 1e-3;  // systematic errors alone make no statistics
    const std::string kicks = "There are no RANDOM errors in the kick memory for creating data sets.\r\nPlease try "
                              "again and edit kicks in Kick Window.";
    const std::string track = "There are no RANDOM errors in the kick memory or scatterers for creating data "
                              "sets.\r\nPlease try again and edit kicks in Kick Window.";
    const std::string misalign = "There are no RANDOM errors in the misalignment memory  for creating data "
                                 "sets.\r\nPlease try again after editing.";
    struct Case {
        const char* name;
        const std::string* text;
    };
    // The refusal text depends on what a driver can draw from: tracking also mentions scatterers,
    // misalignment runs name their own memory, and the rest share the kick text.
    const Case cases[] = {{"TS", &track}, {"CS", &kicks}, {"CC", &kicks}, {"ES", &kicks},
                          {"BS", &kicks}, {"JS", &kicks}, {"MS", &misalign}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.clear();
        Record(10, 0);
        // A marker in the first record shows whether a refused run wrote to the orbit sets before
        // it gave up.
        OrbitStatSets[1][1] = 123;
        int rejected = 0;
        const std::string k = c.name;
        if (k == "TS") MakeTrackStatsSets({});
        if (k == "CS") MakeCOStatsSets({});
        if (k == "CC") MakeCOCOStatsSets({}, rejected);
        if (k == "ES") MakeLineBetaModStatsSets({});
        if (k == "BS") MakeRingBetaModStatsSets({}, rejected);
        if (k == "JS") MakeLinCoupStatsSets({});
        if (k == "MS") MakeMisAlignTrackStatsSets({});
        // The ten machines asked for must be reset to none, or a later reader would take old
        // records for results.
        EXPECT_EQ(StatSetCount, 0);
        EXPECT_EQ(OrbitStatSets[1][1], 123) << "nothing stored";
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].caption, "ABORT");
        EXPECT_EQ(boxes_[0].text, *c.text);
        EXPECT_EQ(boxes_[0].flags, unsigned(MB_OK | MB_ICONERROR));
    }
}

TEST_F(StatsRunsTest, AnIntegerTuneRefusesTheClosedOrbitRuns) {
    BuildCorrectorRing(10, 1.0);
    AnalyseRing();
    // Random errors are present, so the abort can only come from the tune and not from an empty
    // error record.
    CorrectorKickErrors(1e-4);
    // The closed orbit is divided by sin(pi Q), which has no usable value at Q = 1. In double
    // arithmetic sin(Pi) is about 1.2e-16 instead of 0.
    MuX[UnitCount + 1] = 2 * Pi * 1;  // sin(pi Q) = 0
    for (bool corrected : {false, true}) {
        boxes_.clear();
        Record(5, 0);
        int rejected = 0;
        if (corrected) MakeCOCOStatsSets({}, rejected); else MakeCOStatsSets({});
        EXPECT_EQ(StatSetCount, 0);
        EXPECT_EQ(Captions(), std::vector<std::string>{"ABORT"});
    }
}

TEST_F(StatsRunsTest, LostParticlesAreCountedNotStored) {
    BuildCorrectorRing(10, 1.0);
    AnalyseLine();
    CorrectorKickErrors(0.012);  // large enough to throw some particles beyond the 0.5 m aperture
    Record(200, 0);
    MakeTrackStatsSets({});
    EXPECT_GT(LostMachineCount, 0);
    // The kick is chosen so that both outcomes occur; if all or none were lost, one side of the
    // bookkeeping would go untested.
    EXPECT_LT(LostMachineCount, 200);
    EXPECT_EQ(StatSetCount + LostMachineCount, 200);
    // Field 3 is the largest horizontal excursion, so a lost trajectory stored by mistake would
    // show up as a value beyond the aperture.
    for (int m = 1; m <= StatSetCount; ++m) EXPECT_LE(OrbitStatSets[m][3], TrackingAperture) << m;
}

TEST_F(StatsRunsTest, AStopEndsTheRunWithTheMachinesDone) {
    BuildCorrectorRing(10, 1.0);
    AnalyseRing();
    CorrectorKickErrors(1e-4);
    struct Case {
        int stopAt, count;
    };
    // The driver asks once before each machine, so a yes to question 38 leaves 37 machines done
    // and a yes to the first leaves none.
    for (const Case c : {Case{38, 37}, Case{2, 1}, Case{1, 0}}) {
        SCOPED_TRACE(c.stopAt);
        int asked = 0, busy = 0, last = 0;
        std::vector<int> progress;
        TStatsRunHooks h;
        // The answer is yes only once, at that question. A driver that asked again and went by the
        // later answer would run on and fail the count.
        h.StopRequested = [&] { return ++asked == c.stopAt; };
        h.Progress = [&](int m, int n) { progress.push_back(m), last = n; };
        h.Busy = [&](bool on) { busy += on ? 1 : -1; };
        Record(100, 0);
        MakeCOStatsSets(h);
        EXPECT_EQ(StatSetCount, c.count);
        EXPECT_EQ(int(progress.size()), c.count);
        // With no machine done Progress is never called and last keeps its 0; otherwise it holds
        // the number asked for, 100, and not the number reached.
        if (c.count > 0) {
            EXPECT_EQ(last, 100);
        }
        // Each switch to busy needs its switch back, also when the run is stopped early or before
        // the first machine.
        EXPECT_EQ(busy, 0) << "the cursor is back";
    }
}

TEST_F(StatsRunsTest, MisalignmentsGoToTheSeriesWithinTheirCut) {
    BuildCorrectorRing(10, 1.0);
    const int N = UnitCount;
    struct Case {
        const char* series;
        int selected;
    };
    int nonDrift = 0, named = 0;
    // The comma joins two sums in one loop body. Six of the ten units in a cell are not drifts, so
    // ten cells give 60, and there are 10 units named QD.
    for (int i = 1; i <= N; ++i) nonDrift += UnitType[i] != "DRIFT", named += UnitName[i] == "QD";
    // An empty name, ALL and all select everything except drifts. The mixed form All is taken as
    // an ordinary series name, and no unit bears it.
    for (const Case c : {Case{"", nonDrift}, Case{"ALL", nonDrift}, Case{"all", nonDrift}, Case{"QD", named},
                         Case{"All", 0}}) {
        SCOPED_TRACE(c.series);
        boxes_.clear();
        ClearMisalignments();
        for (double cut : {0.0, 2.0}) {
            ClearMisalignments();
            EXPECT_EQ(AddRandomMisalignments(c.series, cut, 1e-3, 2e-3, 3e-3, 4e-3, 5e-3), c.selected);
            for (int i = 1; i <= N; ++i) {
                const bool sel = std::string(c.series) == "QD" ? UnitName[i] == "QD"
                                                               : (c.selected > 0 && UnitType[i] != "DRIFT");
                // A cut of 0 does not switch the errors off: the values are then bounded by the
                // given amplitude itself, whereas a cut of 2 allows twice the amplitude.
                const double lim = cut == 0 ? 1 : cut;
                EXPECT_EQ(MisalignX[i] != 0, sel) << i;
                EXPECT_LE(std::fabs(MisalignX[i]), lim * 1e-3);
                EXPECT_LE(std::fabs(MisalignTilt[i]), lim * 5e-3);
                EXPECT_EQ(MisalignTilt[i] != 0, sel) << i;
            }
        }
        // The boxes are cleared once per series and each of the two cuts reports the missing
        // series, hence two boxes.
        EXPECT_EQ(boxes_.size(), c.selected == 0 ? 2u : 0u);
        if (c.selected == 0) {
            EXPECT_EQ(boxes_[0].text, "No members of series were found in the lattice");
        }
    }
    ClearMisalignments();
    AddSystematicMisalignments("QD", 1e-3, 0, 0, 0, 2e-3);
    // The second identical call shows that misalignments add to what is stored: the first QD, unit
    // 5, ends with twice the shift and twice the tilt.
    AddSystematicMisalignments("QD", 1e-3, 0, 0, 0, 2e-3);
    EXPECT_DOUBLE_EQ(MisalignX[5], 2e-3);
    EXPECT_DOUBLE_EQ(MisalignTilt[5], 4e-3);
}

TEST_F(StatsRunsTest, MisalignedTrajectoriesRecordTheLastMachine) {
    BuildCorrectorRing(10, 1.0);
    AnalyseLine();
    Settings.RandomMisalignErrors.SeriesName = "ALL";
    Settings.RandomMisalignErrors.Cut = Cut;
    Settings.RandomMisalignErrors.ShiftX = 1e-4;
    Settings.RandomMisalignErrors.AngleZ = 1e-4;
    // The blanks are deliberate: if the name were matched as written, no unit would be found and
    // the message would break the check for empty boxes.
    Settings.SystemMisalignErrors.SeriesName = "  QD  ";
    Settings.SystemMisalignErrors.ShiftZ = 2e-4;
    for (int p : {0, 23}) {
        Record(8, p);
        MakeMisAlignTrackStatsSets({});
        ASSERT_EQ(StatSetCount, 8);
        EXPECT_TRUE(boxes_.empty()) << "the systematic series name is trimmed";
        // Only record 8 can be recomputed, since the orbit tables hold the trajectory of the last
        // machine. Its fields follow the pattern of the other orbit runs: span or value in x
        // first, largest or local magnitude in z last.
        const TStatRecord& r = OrbitStatSets[8];
        if (p == 0) {
            EXPECT_DOUBLE_EQ(r[1], Span(OrbitX, 1));
            EXPECT_DOUBLE_EQ(r[4], AbsMax(OrbitZ, 1));
        } else {
            EXPECT_DOUBLE_EQ(r[1], OrbitX[2 * p - 1]);
            EXPECT_DOUBLE_EQ(r[4], std::fabs(OrbitZ[2 * p - 1]));
        }
        EXPECT_NE(r[1], 0.0);
        // Two machines with equal first fields would mean that the misalignments were not drawn
        // anew.
        EXPECT_NE(OrbitStatSets[7][1], r[1]);
    }
    // The memory holds the last machine's misalignments: the systematic part on every QD.
    int qd = 0;
    // The vertical shift was given to QD only, so a value there shows that the systematic part is
    // still applied in the last machine. The count of 10, one per cell, keeps the loop from
    // passing without finding a QD.
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitName[i] == "QD") {
            ++qd;
            EXPECT_NE(MisalignZ[i], 0.0);
        }
    EXPECT_EQ(qd, 10);
}

TEST_F(StatsRunsTest, PreparingClearsTheKindsNumbersButNotNamesAndCuts) {
    BuildCorrectorRing(10, 1.0);
    TSettings& s = Settings;
    // Numbers, names and cuts are set for several kinds at once, so each clearing can be checked
    // both for what it removes and for what it must leave.
    s.RandomDipoleErrors.Cut = 1.5;
    s.RandomDipoleErrors.SeriesName2 = "CH";
    s.RandomDipoleErrors.SeriesKickX2 = 1e-3;
    s.SystemDipoleErrors.AxialShift = 1e-3;
    s.SystemDipoleErrors.SeriesName1 = "B";
    s.RandomQuadErrors.Excitation = 0.01;
    s.RandomMisalignErrors.Cut = 1.7;
    s.RandomMisalignErrors.SeriesName = "QF";
    s.RandomMisalignErrors.Tilt = 1e-3;
    s.SystemMisalignErrors.ShiftX = 1e-3;
    KickMemory[3] = 1;
    MisalignX[4] = 1;
    // A corrected closed-orbit run uses dipole kicks: the kick memory and the random and
    // systematic dipole numbers go to zero, while quadrupole errors and stored misalignments stay.
    ClearStatsErrors("CC");
    EXPECT_EQ(KickMemory[3], 0);
    EXPECT_EQ(s.RandomDipoleErrors.SeriesKickX2, 0);
    EXPECT_EQ(s.SystemDipoleErrors.AxialShift, 0);
    EXPECT_EQ(s.RandomDipoleErrors.Cut, 1.5);
    EXPECT_EQ(s.RandomDipoleErrors.SeriesName2, "CH");
    EXPECT_EQ(s.SystemDipoleErrors.SeriesName1, "B");
    EXPECT_EQ(s.RandomQuadErrors.Excitation, 0.01) << "another kind";
    EXPECT_EQ(MisalignX[4], 1);
    // The calls go from kind to kind on the same settings, so the misalignments that survived the
    // first call are cleared only here, again without their cut and series name.
    ClearStatsErrors("MS");
    EXPECT_EQ(MisalignX[4], 0);
    EXPECT_EQ(s.RandomMisalignErrors.Tilt, 0);
    EXPECT_EQ(s.SystemMisalignErrors.ShiftX, 0);
    EXPECT_EQ(s.RandomMisalignErrors.Cut, 1.7);
    EXPECT_EQ(s.RandomMisalignErrors.SeriesName, "QF");
    // The quadrupole excitation has outlived both earlier calls and goes only with the kind that
    // uses it.
    ClearStatsErrors("BS");
    EXPECT_EQ(s.RandomQuadErrors.Excitation, 0);
}

}  // namespace
}  // namespace latticor::testing
