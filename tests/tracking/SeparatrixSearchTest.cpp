// The third-order separatrix search on a ring with one thin sextupole where the dispersion is zero: the fixed
// point, the waiting beam's triangle against the resonance theory, the septum results, and the refusals.
#include <cmath>
#include <numbers>

#include "TrackingFixture.h"
#include "beam/OffMomentum.h"
#include "core/FileTestSupport.h"
#include "optics/LatticeProducts.h"
#include "tracking/ReducedLattice.h"
#include "tracking/SeparatrixSearch.h"

namespace latticor::testing {
namespace {

class SeparatrixSearchTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        ScreenColourBackground = 0x800000;
    }
    // Twelve FODO cells of quadrupoles kq, a thin sextupole of integrated strength k2l (m-2) in the first drift;
    // the map at the sextupole.
    void BuildRing(double kq, double k2l) {
        ResetAllTables();
        Settings.TempFileStem = Path("QN123");
        SetTrackingProtons();
        for (int c = 0; c < 12; ++c) {
            QuadK[AddTrackingUnit("QF", "QUADR", 0.4)] = -kq;
            if (c == 0) {
                SextK[sx = AddTrackingUnit("SX", "SEXTU", 0.01)] = k2l / 0.01;
                AddTrackingUnit("D", "DRIFT", 0.99);
            } else {
                AddTrackingUnit("D", "DRIFT", 1.0);
            }
            QuadK[AddTrackingUnit("QD", "QUADR", 0.4)] = kq;
            AddTrackingUnit("D", "DRIFT", 1.0);
        }
        for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
        ElemMatrices(false);
        WorkingWindow = "ring";
        ClosedRing = true;
        double cx = 0, cz = 0;
        PeriodicTwiss(cx, cz);
        ASSERT_TRUE(PeriodicSolution);
        int status = 0;
        PropagateTwiss(1, UnitCount, status);
        SaveNominalStrengths(status);
        ASSERT_EQ(status, OffMomentumDone);
        TuneX = MuX[UnitCount + 1] / (2 * std::numbers::pi);
        ChromX = (TuneAt(1e-4) - TuneAt(-1e-4)) / 2e-4;
        s = {};
        s.MapElement = sx;
        int m = sx;
        BuildReducedLattice(m);
        ASSERT_EQ(m, sx);
    }
    // The horizontal tune at dp/p from the trace of the one-turn matrix, on the branch of TuneX.
    static double TuneAt(double dpp) {
        int status = 0;
        OffMomentumMatrices(status, 1, dpp);
        TMatrix6 M;
        MatrixProductRange(1, UnitCount, M);
        RestoreNominalMatrices(status, 1);
        const double f = std::acos(0.5 * (M(1, 1) + M(2, 2))) / (2 * std::numbers::pi);
        const double n = std::floor(TuneX), frac = TuneX - n;
        return n + (frac <= 0.5 ? f : 1 - f);
    }
    // The ring with its tune 0.006 above 4/3 (quadrupoles found by bisection).
    void BuildTunedRing(double k2l) {
        double lo = 0.3, hi = 1.6;
        for (int it = 0; it < 40; ++it) {
            const double kq = 0.5 * (lo + hi);
            ASSERT_NO_FATAL_FAILURE(BuildRing(kq, k2l));
            (TuneX < 4.0 / 3 + 0.006 ? lo : hi) = kq;
        }
        ASSERT_NO_FATAL_FAILURE(BuildRing(lo, k2l));
        ASSERT_NEAR(TuneX, 4.0 / 3 + 0.006, 1e-6) << "kq " << lo;
    }
    TMapTurnState s;
    TSeparatrixSearch r;
    int sx = 0;
};

TEST_F(SeparatrixSearchTest, ResonantTuneAndRefusals) {
    struct TTune {
        double Q, Resonant;
    };
    for (const TTune t : {TTune{1.5, 1 + 1.0 / 3}, TTune{1.5001, 1 + 2.0 / 3}, TTune{2.2, 2 + 1.0 / 3},
                          TTune{0.9, 2.0 / 3}, TTune{-0.2, 2.0 / 3}})
        ExpectClose(ThirdOrderResonantTune(t.Q), t.Resonant, 1e-15, 0, "the nearer third-integer resonance");
    ASSERT_NO_FATAL_FAILURE(BuildRing(1.2, 1.0));
    struct TCase {
        double Chrom, Tune;
        int Code;
    };
    const double third = 4.0 / 3;
    for (const TCase c : {TCase{0.0099, third + 1e-5, SearchChromTooSmall},
                          TCase{-0.0099, third + 1e-5, SearchChromTooSmall},
                          TCase{-1.0, third + 0.0071, SearchResonanceTooFar},
                          TCase{1.0, third + 0.0071, SearchResonanceTooFar}}) {
        ChromX = c.Chrom, TuneX = c.Tune;
        TrackingAperture = 0.5001;
        EXPECT_EQ(RunSeparatrixSearch(s, r), c.Code) << c.Chrom << " " << c.Tune;
        EXPECT_EQ(TrackingAperture, 0.5001) << "the loss limit is given back";
        EXPECT_FALSE(s.SeparatrixMode);
        EXPECT_EQ(s.TurnCount, 0) << "nothing tracked";
    }
}

TEST_F(SeparatrixSearchTest, StopBetweenTestParticlesEndsTheSearch) {
    ASSERT_NO_FATAL_FAILURE(BuildTunedRing(0.6));
    int polls = 0;
    s.SeparatrixMode = true;
    EXPECT_EQ(RunSeparatrixSearch(s, r, [&] { return ++polls < 2; }), SearchStopped);
    EXPECT_EQ(polls, 2);
    EXPECT_FALSE(s.Busy);
    EXPECT_FALSE(s.SeparatrixMode);
}

TEST_F(SeparatrixSearchTest, WaitingBeamIsTheResonanceTriangle) {
    // (At 0.4 the off-resonance separatrix meets the septum in its last stored triple, an edge that the
    // passage's last digits decide.)
    const double k2l = 0.5;
    ASSERT_NO_FATAL_FAILURE(BuildTunedRing(k2l));
    WallsX[2 * sx - 1] = -0.07, WallsX[2 * sx] = 0.03;  // the septum is the right wall
    ASSERT_GT(std::fabs(ChromX), 0.01);
    s.SeparatrixMode = true;
    const int code = RunSeparatrixSearch(s, r);
    ASSERT_EQ(code, SearchDone);
    EXPECT_TRUE(s.SeparatrixMode) << "the result is pending";
    EXPECT_EQ(r.SeptumX, 0.03);
    EXPECT_TRUE(r.SeparatricesFound);
    // the fixed point: the dispersion (zero) times ResonanceDpP, to the search's 0.1 mm
    ExpectClose(ResultPairsX[1], DispX[sx] * r.ResonanceDpP, 0, 1e-4, "fixed point");
    // theory of the third-integer resonance for the off-resonance particle
    const double beta = BetaX[sx];
    const double S = 0.5 * std::pow(beta, 1.5) * k2l;
    const double dQ = TuneAt(r.ResonanceDpP + r.ExtractDpP) - 4.0 / 3;
    const double pi = std::numbers::pi;
    const double area = 48 * std::sqrt(3.0) * pi * pi * dQ * dQ / (S * S);
    const double corner = 8 * pi * std::fabs(dQ) / S;
    ASSERT_GT(corner * std::sqrt(beta), 0.01) << "a triangle of at least 10 mm";
    double reach = 0;
    for (int k = 1001; k <= 2000; ++k) {
        const double x = ResultPairsLong[2 * k - 1], xp = ResultPairsLong[2 * k];
        if (x == 0 && xp == 0) break;
        const double xn = x / std::sqrt(beta), xnp = xp * std::sqrt(beta) + AlphaX[sx] * x / std::sqrt(beta);
        reach = std::max(reach, std::hypot(xn, xnp));
    }
    // the scan's 0.1 mm and the 0.2 mm offset of the waiting beam on a corner distance above 10 mm: 3% in
    // length, twice that in area; the theory's first-order terms add about as much (4.5% and 8.9% are seen)
    const double lengthTol = 0.03 + 0.03;
    ExpectClose(reach, corner, lengthTol, 0, "waiting beam reaches the triangle's corners");
    ExpectClose(r.WaitingEmittance * 1e-6 * pi, area, 2 * lengthTol, 0, "waiting beam emittance is the triangle");
    // the septum results: a positive spiral step and the corners of the extracted segment behind the septum
    EXPECT_GT(r.SpiralStepOn, 0);
    EXPECT_GT(r.SpiralStepOff, 0);
    const int c = 3 * (r.OnResSeptumTriple + 1);
    EXPECT_EQ(ResultPairsX[2 * c - 1], r.SeptumX + 0.001);
    EXPECT_EQ(ResultPairsX[2 * (c + 1) - 1], r.SeptumX + r.SpiralStepOn);
    EXPECT_EQ(ResultPairsX[2 * (3 * r.OnResSeptumTriple - r.OnResArm) - 1], r.SeptumX);
    EXPECT_EQ(ResultPairsLong[2 * (3 * r.OffResSeptumTriple - r.OffResArm) - 1], r.SeptumX);
    EXPECT_EQ(ResultPairsLong[2 * (r.OffResPoints + 1) - 1], 9999.0);
    EXPECT_EQ(TrackingAperture, 0.5001);
}

}  // namespace
}  // namespace latticor::testing
