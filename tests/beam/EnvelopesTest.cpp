// Effective Twiss functions of a bunched beam against their closed form, and the beam envelopes: centre
// cases, coupled and uncoupled half-widths, bunched beams and multi-turn positions.
#include <cmath>
#include <string>
#include <vector>

#include "OrbitFixtures.h"
#include "beam/Envelopes.h"
#include "beam/Tracker.h"
#include "core/MathHelpers.h"
#include "optics/ArrayStatistics.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Checks EffectiveTwiss, EffectiveTwissFromSigma and BeamEnvelopes against values worked out
// beside the tests. ClosedForm folds dispersion and momentum spread into one plane's emittance,
// beta and alpha; the first test compares both Twiss calls with it, and BunchedWidths reuses it
// for the half-widths of bunched beams. The envelope tests run on global arrays that SetUp fills
// by hand: a test sets mode flags, calls BeamEnvelopes over a range of positions, then reads the
// centres and result pairs back. The globals keep their values between calls, so the loops over
// cases set their flags again on each pass.
struct PlaneValues {
    double emit, beta, alpha, d, dp;
};

// emit_eff = sqrt(emit^2 + emit s2 H), H = gamma D^2 + 2 alpha D D' + beta D'^2,
// beta_eff = (emit beta + D^2 s2) / emit_eff, alpha_eff = (emit alpha - s2 D D') / emit_eff.
void ClosedForm(const PlaneValues& v, double s2, double& emit, double& beta, double& alpha) {
    const double gamma = (1 + v.alpha * v.alpha) / v.beta;
    const double H = gamma * v.d * v.d + 2 * v.alpha * v.d * v.dp + v.beta * v.dp * v.dp;
    // Comes first because beta and alpha divide by it; v.emit must be positive, as the root
    // vanishes with it. First case below, x plane: H = 2.0776, emit = sqrt(4e-12 + 4.155e-12) =
    // 2.856e-6, beta = 28.41e-6 / 2.856e-6 = 9.95, alpha = 2.285e-6 / 2.856e-6 = 0.80.
    emit = std::sqrt(v.emit * v.emit + v.emit * s2 * H);
    beta = (v.emit * v.beta + v.d * v.d * s2) / emit;
    alpha = (v.emit * v.alpha - s2 * v.d * v.dp) / emit;
}

class EffectiveTwissTest : public LatticorTest {};

TEST_F(EffectiveTwissTest, MatchesTheClosedFormFromTwissAndFromSigma) {
    struct Case {
        PlaneValues x, z;
        double s2;
    };
    // The third case has s2 = 0 with a z dispersion of 1, so the effective values must equal the
    // betatron ones that went in: without momentum spread dispersion adds nothing.
    const Case cases[] = {
        {{2e-6, 12.0, 1.3, 2.1, 0.15}, {1e-6, 7.5, -0.8, 0.0, 0.0}, 1e-6},
        {{5e-7, 3.0, -2.2, -0.4, 0.3}, {8e-7, 21.0, 0.4, 0.25, -0.05}, 4e-6},
        {{1e-6, 10.0, 0.0, 0.0, 0.0}, {1e-6, 10.0, 0.0, 1.0, 0.0}, 0.0},
        {{3e-6, 0.7, 0.05, 5.0, -1.2}, {2e-6, 40.0, 3.0, -2.0, 0.4}, 2.5e-5},
    };
    for (const Case& c : cases) {
        double ex, bx, ax, ez, bz, az;
        ClosedForm(c.x, c.s2, ex, bx, ax);
        ClosedForm(c.z, c.s2, ez, bz, az);

        // Copies, because EffectiveTwiss returns its results in the variables that bring the
        // betatron values in.
        double emitX = c.x.emit, betaX = c.x.beta, alphaX = c.x.alpha;
        double emitZ = c.z.emit, betaZ = c.z.beta, alphaZ = c.z.alpha;
        // Mind the order: z dispersion precedes x, D' precedes D, and the z trio runs alpha, beta,
        // emittance, the reverse of the x trio. With doubles throughout, a swap would compile
        // silently.
        EffectiveTwiss(emitX, betaX, alphaX, c.s2, c.z.dp, c.z.d, c.x.dp, c.x.d, alphaZ, betaZ, emitZ);
        const std::string why = "closed form of the same sigma matrix: rounding only";
        ExpectClose(emitX, ex, 1e-12, 0, why);
        ExpectClose(betaX, bx, 1e-12, 0, why);
        // Alpha also gets an absolute tolerance, since the third case expects exactly 0, where a
        // relative one leaves no room.
        ExpectClose(alphaX, ax, 1e-12, 1e-15, why);
        ExpectClose(emitZ, ez, 1e-12, 0, why);
        ExpectClose(betaZ, bz, 1e-12, 0, why);
        ExpectClose(alphaZ, az, 1e-12, 1e-15, why);

        // The betatron sigma entries of the same beams in mm mrad units.
        auto s11 = [](const PlaneValues& v) { return 1e6 * v.emit * v.beta; };
        auto s12 = [](const PlaneValues& v) { return -1e6 * v.emit * v.alpha; };
        auto s22 = [](const PlaneValues& v) { return 1e6 * v.emit * (1 + v.alpha * v.alpha) / v.beta; };
        double e1, b1, a1, e2, b2, a2;
        // The sigma entries go in from 22 down to 11, z before x, while the results come out in
        // the same mirrored order as above. The 1e6 in the lambdas must be undone inside the call
        // for the same closed form to hold.
        EffectiveTwissFromSigma(e1, b1, a1, s22(c.z), s12(c.z), s11(c.z), s22(c.x), s12(c.x), s11(c.x), c.s2, c.z.dp,
                                c.z.d, c.x.dp, c.x.d, a2, b2, e2);
        ExpectClose(e1, ex, 1e-12, 0, why);
        ExpectClose(b1, bx, 1e-12, 0, why);
        ExpectClose(a1, ax, 1e-12, 1e-15, why);
        ExpectClose(e2, ez, 1e-12, 0, why);
        ExpectClose(b2, bz, 1e-12, 0, why);
        ExpectClose(a2, az, 1e-12, 1e-15, why);
    }
}

// In both calls z is an ordinary beam with beta 5 and emittance 1e-6, so x alone has to cause the
// throw.
TEST_F(EffectiveTwissTest, UndefinedBeamsAreRefused) {
    double e = 1e-6, b = 0, a = 0, ez = 1e-6, bz = 5, az = 0;
    EXPECT_THROW(EffectiveTwiss(e, b, a, 1e-6, 0, 0, 0, 1, az, bz, ez), UndefinedValue) << "zero beta";
    e = 0, b = 5, ez = 1e-6;
    EXPECT_THROW(EffectiveTwiss(e, b, a, 1e-6, 0, 0, 0, 0, az, bz, ez), UndefinedValue)
        << "no emittance and no dispersion: no phase-space area";
}

// Hand-filled lattice functions of three units and their exit, distinct at every position.
class EnvelopesTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        SetNamedBeam(1, 1.0);
        AddUnit("D1", "DRIFT", 1.0);
        // AddUnit's return value indexes the unit's strength; the units are complete before
        // PrepareMatrices runs.
        QuadK[AddUnit("Q", "QUADR", 0.5)] = -0.6;
        AddUnit("D2", "DRIFT", 1.5);
        PrepareMatrices();
        for (int p = 1; p <= 4; ++p) {
            BetaX[p] = 4.0 + p;
            AlphaX[p] = 0.3 * p - 0.5;
            BetaZ[p] = 9.0 - p;
            AlphaZ[p] = -0.2 * p;
            DispX[p] = 1.0 + 0.5 * p;
            DispPrimeX[p] = 0.1 * p;
            DispZ[p] = 0.05 * p;
            DispPrimeZ[p] = -0.02 * p;
            EmittanceX[p] = 1.0 + 0.1 * p;
            EmittanceZ[p] = 0.5 + 0.05 * p;
            BetaLong[p] = 20.0 + p;
            AlphaLong[p] = 0.1 * p;
            EmittanceLong[p] = 50.0 + p;
            MomentumSpread[p] = 1e-3 * p;
            EnvelopeMomentumOffset[p] = 2e-3 * p;
            // The factors 1.1, 1.2, 0.9 and 1.3 keep the sigma entries apart from beta times
            // emittance, so a width taken from the wrong source shows: 1.1 alone shifts it by
            // about 5 %. Their products 1.32 and 1.17 exceed 1, which keeps s11 s22 - s12^2
            // positive for the square root in BunchedWidths.
            Sigma11[p] = BetaX[p] * EmittanceX[p] * 1.1;
            Sigma12[p] = -AlphaX[p] * EmittanceX[p];
            Sigma22[p] = (1 + AlphaX[p] * AlphaX[p]) / BetaX[p] * EmittanceX[p] * 1.2;
            Sigma33[p] = BetaZ[p] * EmittanceZ[p] * 0.9;
            Sigma34[p] = -AlphaZ[p] * EmittanceZ[p];
            Sigma44[p] = (1 + AlphaZ[p] * AlphaZ[p]) / BetaZ[p] * EmittanceZ[p] * 1.3;
        }
        SigmasX = 2.0;
        SigmasZ = 3.0;
        SigmasLong = 1.5;
    }
    // A held trajectory that no computation would give.
    static void HoldTrack() {
        for (int i = 1; i <= 4; ++i) {
            // Position i sits at the odd index 2i - 1, so OrbitX[5], checked further down, is
            // position 3.
            OrbitX[2 * i - 1] = 0.01 * i;
            OrbitZ[2 * i - 1] = -0.02 * i;
            OrbitLong[2 * i - 1] = 0.003 * i;
        }
    }
    // Effective half-widths of lattice position p of a bunched beam, from the closed form.
    static void BunchedWidths(int p, bool coupled, double& hx, double& hz) {
        // The squared relative momentum spread, gamma times emittance of the longitudinal plane.
        // At p = 1: 1.01 * 51e-6 / 21 = 2.453e-6, a spread of 1.57e-3.
        const double s2 = (1 + AlphaLong[p] * AlphaLong[p]) * EmittanceLong[p] * 1e-6 / BetaLong[p];
        PlaneValues x{EmittanceX[p] * 1e-6, BetaX[p], AlphaX[p], DispX[p], DispPrimeX[p]};
        PlaneValues z{EmittanceZ[p] * 1e-6, BetaZ[p], AlphaZ[p], DispZ[p], DispPrimeZ[p]};
        if (coupled) {  // the betatron beam of the sigma entries
            auto fromSigma = [](double s11, double s12, double s22, double d, double dp) {
                // The emittance is the root of the determinant and already carries the 1e-6, hence
                // the 1e-6 again in beta and alpha, where it cancels.
                const double e = 1e-6 * std::sqrt(s11 * s22 - s12 * s12);
                return PlaneValues{e, 1e-6 * s11 / e, -1e-6 * s12 / e, d, dp};
            };
            x = fromSigma(Sigma11[p], Sigma12[p], Sigma22[p], DispX[p], DispPrimeX[p]);
            z = fromSigma(Sigma33[p], Sigma34[p], Sigma44[p], DispZ[p], DispPrimeZ[p]);
        }
        double e, b, a;
        ClosedForm(x, s2, e, b, a);
        // b * e is emit beta + D^2 s2, so the dispersive part is inside this width. Uncoupled at p
        // = 1: sqrt(5.5e-6 + 2.25 * 2.453e-6) * 2 = 6.64e-3.
        hx = std::sqrt(b * e) * SigmasX;
        ClosedForm(z, s2, e, b, a);
        hz = std::sqrt(b * e) * SigmasZ;
    }
};

TEST_F(EnvelopesTest, CentreCases) {
    enum Kind { TrackedFromZero, Dispersion, DispersionPlusTrack, Track };
    struct Case {
        const char* what;
        const char* window;
        bool bunched, scatterers, onTrack, linear;
        Kind kind;
    };
    const Case cases[] = {
        {"bunched beam in a line", "line", true, false, true, true, TrackedFromZero},
        {"scatterers in a line", "line", false, true, false, false, TrackedFromZero},
        {"scatterers in a line with the envelope on the track", "line", false, true, true, false, Track},
        {"bunched beam in a ring", "ring", true, false, false, false, Dispersion},
        {"unbunched line", "line", false, false, false, true, Dispersion},
        {"on a linear track", "ring", false, false, true, true, DispersionPlusTrack},
        {"on a non-linear track", "line", false, false, true, false, Track},
    };
    for (const Case& c : cases) {
        WorkingWindow = c.window;
        BunchedBeam = c.bunched;
        ScatterersOn = c.scatterers;
        EnvelopeOnTrack = c.onTrack;
        LinearTrajectory = c.linear;
        // Refilled on each pass because the TrackedFromZero cases overwrite the orbit; without it
        // the Track case after them would read zeros.
        HoldTrack();
        BeamEnvelopes(1, 4);
        for (int i = 1; i <= 4; ++i) {
            // Zeros are the whole expectation for TrackedFromZero: a particle started on the axis
            // stays there.
            double x = 0, z = 0, l = 0;
            if (c.kind == Dispersion || c.kind == DispersionPlusTrack) {
                x = EnvelopeMomentumOffset[i] * DispX[i];
                z = EnvelopeMomentumOffset[i] * DispZ[i];
            }
            // A non-linear track counts alone, a linear one on top of the dispersive shift. For
            // the latter at i = 2: x = 4e-3 * 2.0 + 0.02 = 0.028.
            if (c.kind == Track || c.kind == DispersionPlusTrack) {
                x += 0.01 * i;
                z += -0.02 * i;
                l = 0.003 * i;
            }
            ExpectClose(EnvelopeCentreX[i], x, 1e-15, 1e-18, std::string(c.what) + " x at " + std::to_string(i));
            ExpectClose(EnvelopeCentreZ[i], z, 1e-15, 1e-18, std::string(c.what) + " z at " + std::to_string(i));
            ExpectClose(EnvelopeCentreLong[i], l, 1e-15, 1e-18, std::string(c.what) + " l at " + std::to_string(i));
        }
        if (c.kind == TrackedFromZero) {
            EXPECT_EQ(OrbitX[5], 0.0) << c.what << ": the held track was replaced";
        }
    }
}

TEST_F(EnvelopesTest, LostParticleCentresAtZero) {
    WorkingWindow = "line";
    ScatterersOn = true;
    UnitType[2] = "SCATR";  // no scatterer set: the tracked particle cannot be followed through it
    OrbitX[1] = 0.5;        // overwritten by the zero start
    BeamEnvelopes(1, 4);
    EXPECT_EQ(OrbitX[5], LostMarker);
    // Positions from 3 on lie behind unit 2, where the loss happens; the marker in the orbit must
    // not reach the centres.
    for (int i = 3; i <= 4; ++i) {
        EXPECT_EQ(EnvelopeCentreX[i], 0.0) << i;
        EXPECT_EQ(EnvelopeCentreZ[i], 0.0) << i;
    }
}

TEST_F(EnvelopesTest, HalfWidthsByCouplingAndBunching) {
    struct Case {
        const char* what;
        const char* window;
        bool couplingElements, coupledAnalysis, bunched;
    };
    const Case cases[] = {
        {"uncoupled ring", "ring", false, false, false},
        {"coupled ring", "ring", false, true, false},
        {"coupled line", "line", true, false, false},
        {"bunched uncoupled line", "line", false, true, true},
        {"bunched coupled line", "line", true, false, true},
        {"bunched coupled ring", "ring", false, true, true},
    };
    for (const Case& c : cases) {
        WorkingWindow = c.window;
        CouplingElementsPresent = c.couplingElements;
        CoupledAnalysis = c.coupledAnalysis;
        BunchedBeam = c.bunched;
        // Each window heeds its own flag. The bunched uncoupled line sets coupledAnalysis as well,
        // which must have no effect there.
        const bool coupled = (WorkingWindow == "line" && c.couplingElements) ||
                             (WorkingWindow == "ring" && c.coupledAnalysis);
        BeamEnvelopes(1, 4);
        for (int p = 1; p <= 4; ++p) {
            const std::string at = std::string(c.what) + " at " + std::to_string(p);
            // The zeros are expectations too: a bunched beam has no separate dispersive part, as
            // its betatron width includes it, and an unbunched beam has no longitudinal widths.
            double hx, hz, dx = 0, dz = 0, hl = 0, hd = 0;
            if (c.bunched) {
                BunchedWidths(p, coupled, hx, hz);
                hl = std::sqrt(BetaLong[p] * EmittanceLong[p]) * 1e-3 * SigmasLong;
                hd = std::sqrt((1 + AlphaLong[p] * AlphaLong[p]) / BetaLong[p] * EmittanceLong[p]) * 1e-3 * SigmasLong;
            } else {
                // The 1e-3 is the root of the 1e-6 in the emittance unit. At p = 1: 2e-3 *
                // sqrt(5.5) = 4.69e-3 uncoupled, 2e-3 * sqrt(6.05) = 4.92e-3 coupled.
                hx = 1e-3 * SigmasX * std::sqrt(coupled ? Sigma11[p] : BetaX[p] * EmittanceX[p]);
                hz = 1e-3 * SigmasZ * std::sqrt(coupled ? Sigma33[p] : BetaZ[p] * EmittanceZ[p]);
                // Half of MomentumSpread times the size of the dispersion: 1.5 * 0.5 * 1e-3 =
                // 7.5e-4 at p = 1.
                dx = std::fabs(DispX[p]) * 0.5 * MomentumSpread[p];
                dz = std::fabs(DispZ[p]) * 0.5 * MomentumSpread[p];
            }
            const char* why = "the same expressions: rounding only";
            ExpectClose(ResultPairsX[2 * p - 1], hx, 1e-12, 0, at + " x betatron: " + why);
            ExpectClose(ResultPairsX[2 * p], dx, 1e-12, 0, at + " x dispersive");
            ExpectClose(ResultPairsZ[2 * p - 1], hz, 1e-12, 0, at + " z betatron");
            ExpectClose(ResultPairsZ[2 * p], dz, 1e-12, 0, at + " z dispersive");
            ExpectClose(ResultPairsLong[2 * p - 1], hl, 1e-12, 0, at + " bunch length");
            ExpectClose(ResultPairsLong[2 * p], hd, 1e-12, 0, at + " momentum spread");
        }
    }
}

TEST_F(EnvelopesTest, LaterTurnsReadTheirLatticePositions) {
    WorkingWindow = "ring";
    MultiTurn = true;
    for (bool bunched : {false, true}) {
        BunchedBeam = bunched;
        BeamEnvelopes(1, 10);  // three turns and the exit
        for (int i = 4; i <= 10; ++i) {
            // Maps i = 4 to 10 onto 1, 2, 3, 1, 2, 3, 1. Position 4 must thus read entry 1, not
            // the differing values SetUp put in entry 4.
            const int p = (i - 1) % 3 + 1;
            EXPECT_EQ(ResultPairsX[2 * i - 1], ResultPairsX[2 * p - 1]) << i;
            EXPECT_EQ(ResultPairsX[2 * i], ResultPairsX[2 * p]) << i;
            EXPECT_EQ(ResultPairsZ[2 * i - 1], ResultPairsZ[2 * p - 1]) << i;
            EXPECT_EQ(ResultPairsLong[2 * i], ResultPairsLong[2 * p]) << i;
            EXPECT_EQ(EnvelopeCentreX[i], EnvelopeMomentumOffset[p] * DispX[p]) << i;
        }
        // Guards the equalities above, which would hold trivially if all positions gave one width.
        EXPECT_NE(ResultPairsX[1], ResultPairsX[3]) << "the positions differ";
    }
    // Index 9 belongs to position 5, the start of the empty range 5 to 4; no half-width can be -1,
    // so a write would show.
    ResultPairsX[9] = -1;
    BeamEnvelopes(5, 4);
    EXPECT_EQ(ResultPairsX[9], -1.0) << "an empty range writes nothing";
}

}  // namespace
}  // namespace latticor::testing
