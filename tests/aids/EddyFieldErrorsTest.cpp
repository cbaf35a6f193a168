// Eddy-current field errors: the mode sums against hand-evaluated forms, the phases of the ramp, the sources,
// symmetries and refusals, and the thin-wall chamber against the textbook field of a ramped dipole.
#include <cmath>
#include <numbers>
#include <vector>

#include "AidsFixtures.h"
#include "aids/CalcLat6.h"
#include "aids/EddyMultipoles.h"
#include "aids/EddyTimeConstants.h"
#include "core/AuxSets.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

constexpr double kPi = std::numbers::pi;

class EddyFieldErrorsTest : public LatticorTest {};

// A set ramped from 0.5 T to 1.5 T in 2 s.
TEddySet RampedSet() {
    TEddySet s = ClearedEddySet();
    s.RampStartField = 0.5;
    s.RampEndField = 1.5;
    s.RampDuration = 2.0;
    return s;
}

TEddySamples Errors(const TEddySet& s, const TEddyErrorInput& in, int expectStatus = 0) {
    TEddySamples e;
    e.Fill(-999.0);
    int status = -1;
    EddyFieldErrors(s, in, EddySamplePositions(in.Width), e, status);
    EXPECT_EQ(status, expectStatus);
    return e;
}

TEST_F(EddyFieldErrorsTest, SamplesSpanThePoleFromEdgeToEdge) {
    const TEddySamples x = EddySamplePositions(0.4);
    EXPECT_DOUBLE_EQ(x[1], -0.2);
    EXPECT_DOUBLE_EQ(x[11], 0.0);
    EXPECT_DOUBLE_EQ(x[21], 0.2);
    ExpectClose(x[16] - x[15], 0.02, 1e-12, 0, "steps of W/20");
}

// One mode at a time against its term written out: the dipole modes (i, j) weigh +-(1/i) cos(i pi x/W)/j^2,
// the quadrupole modes 4x/W and -(2x/W)^3 with 1/j^2.
TEST_F(EddyFieldErrorsTest, EachModeGivesItsTermOfTheSum) {
    struct Case {
        bool dipole;
        int entry;
        int i, j;
    };
    const std::vector<Case> cases = {{true, 1, 1, 1}, {true, 2, 1, 3}, {true, 6, 3, 5}, {true, 7, 5, 1},
                                     {true, 9, 5, 5}, {false, 1, 2, 1}, {false, 3, 2, 5}, {false, 5, 4, 3}};
    const double L = 1.7, W = 0.3, tau = 0.05, t = 0.12;  // t within the ramp, t/tau below 5
    const double R = 0.5;                                // T/s
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        TEddySet s = RampedSet();
        s.ChamberTau[c.entry] = tau;
        const TEddySamples e = Errors(s, {L, W, t, c.dipole, true, false, false});
        const TEddySamples x = EddySamplePositions(W);
        const double f = tau * (1 - std::exp(-t / tau));
        // The model's decimal weights: 0.333333333 and 0.2 across, 0.111111111 and 0.04 along.
        const double wj = c.j == 1 ? 1.0 : (c.j == 3 ? 0.111111111 : 0.04);
        for (int k = 1; k <= 21; ++k) {
            double term;
            if (c.dipole) {
                const double wi = c.i == 1 ? 1.0 : (c.i == 3 ? -0.333333333 : 0.2);
                term = -(32 * L * R / std::pow(kPi, 3)) * wi * std::cos(c.i * kPi * x[k] / W) * wj * f;
            } else {
                const double shape = c.i == 2 ? 4 * x[k] / W : -0.25 * 4 * std::pow(2 * x[k] / W, 3);
                term = -(32 * L * R / (3 * kPi * kPi)) * shape * wj * f;
            }
            ExpectClose(e[k], term, 1e-12, 1e-18, "one mode: the sum is its term");
        }
    }
}

TEST_F(EddyFieldErrorsTest, NoTimeOrNoSourceGivesNoError) {
    TEddySet s = RampedSet();
    s.ChamberTau[1] = 0.1;
    s.YokeTau[1] = 0.2;
    s.LaminationTau = 0.3;
    struct Case {
        double t;
        bool chamber, yoke, solid;
    };
    const std::vector<Case> cases = {{0.0, true, true, true}, {-1.0, true, false, false},
                                     {0.5, false, false, true}, {0.5, false, false, false}};
    for (const Case& c : cases) {
        const TEddySamples e = Errors(s, {2.0, 0.2, c.t, true, c.chamber, c.yoke, c.solid});
        for (int k = 1; k <= 21; ++k) EXPECT_EQ(e[k], 0.0) << "t " << c.t << " sample " << k;
    }
}

TEST_F(EddyFieldErrorsTest, SourcesAddTheirTimeConstants) {
    TEddySet s = RampedSet();
    s.ChamberTau[1] = 0.1;
    s.YokeTau[1] = 0.25;
    const TEddyErrorInput both{2.0, 0.2, 0.5, true, true, true, true};
    TEddySet single = RampedSet();
    single.ChamberTau[1] = 0.35;
    const TEddySamples a = Errors(s, both), b = Errors(single, {2.0, 0.2, 0.5, true, true, false, false});
    for (int k = 1; k <= 21; ++k) ExpectClose(a[k], b[k], 1e-13, 1e-18, "one mode of tau 0.1 + 0.25");
}

TEST_F(EddyFieldErrorsTest, DownRampChangesTheSignOnly) {
    TEddySet up = RampedSet(), down = RampedSet();
    for (int k = 1; k <= 9; ++k) up.ChamberTau[k] = down.ChamberTau[k] = 0.01 * k;
    down.RampStartField = 1.5;
    down.RampEndField = 0.5;
    for (bool dipole : {true, false}) {
        for (double t : {0.3, 2.0, 2.2}) {
            const TEddyErrorInput in{1.0, 0.25, t, dipole, true, false, false};
            const TEddySamples a = Errors(up, in), b = Errors(down, in);
            for (int k = 1; k <= 21; ++k) ExpectClose(b[k], -a[k], 1e-14, 1e-20, "R changes sign");
        }
    }
    // A rising ramp gives a negative error at a bend's centre.
    EXPECT_LT(Errors(up, {1.0, 0.25, 0.3, true, true, false, false})[11], 0.0);
}

TEST_F(EddyFieldErrorsTest, DipoleIsEvenAndQuadrupoleOddAcrossThePole) {
    TEddySet s = RampedSet();
    for (int k = 1; k <= 9; ++k) s.ChamberTau[k] = 0.02 * (10 - k);
    const TEddySamples d = Errors(s, {1.0, 0.3, 0.4, true, true, false, false});
    const TEddySamples q = Errors(s, {1.0, 0.3, 0.4, false, true, false, false});
    EXPECT_EQ(q[11], 0.0);
    EXPECT_LT(q[21], 0.0) << "a rising ramp opposes the gradient's growth at positive x";
    for (int k = 1; k <= 21; ++k) {
        ExpectClose(d[k], d[22 - k], 1e-12, 1e-16, "even in x");
        ExpectClose(q[k], -q[22 - k], 1e-12, 1e-16, "odd in x");
    }
}

// Ramp and decay of a single mode, including the exponentials dropped beyond five time constants.
TEST_F(EddyFieldErrorsTest, ModeBuildsUpDuringAndDecaysAfterTheRamp) {
    const double tau = 0.1, T = 2.0;
    TEddySet s = RampedSet();
    s.ChamberTau[1] = tau;
    const TEddyErrorInput base{1.0, 0.2, 0, true, true, false, false};
    auto centre = [&](double t) {
        TEddyErrorInput in = base;
        in.Time = t;
        return Errors(s, in)[11];
    };
    const double full = centre(1.0);  // t/tau = 10: the exponential is dropped, f = tau
    ExpectClose(centre(0.499), full * (1 - std::exp(-4.99)), 1e-12, 0, "t/tau just below 5");
    EXPECT_EQ(centre(0.501), full) << "t/tau just above 5 contributes the full tau";
    // After the ramp the mode decays from the value it reached at T.
    const double atT = centre(T);
    EXPECT_EQ(atT, full);
    ExpectClose(centre(T + 0.2), atT * std::exp(-2.0), 1e-12, 0, "decay by exp(-(t - T)/tau)");
    EXPECT_EQ(centre(T + 0.51), 0.0) << "beyond five time constants of decay";

    // A mode slower than the ramp decays from what it built up, not from its full time constant.
    TEddySet slow = RampedSet();
    slow.ChamberTau[1] = 1.0;
    auto slowCentre = [&](double t) {
        TEddyErrorInput in = base;
        in.Time = t;
        return Errors(slow, in)[11];
    };
    const double built = slowCentre(T);
    ExpectClose(built, full / tau * (1 - std::exp(-2.0)), 1e-12, 0, "1 s (1 - exp(-T/1 s)) of the same ramp");
    ExpectClose(slowCentre(T + 0.5), built * std::exp(-0.5), 1e-12, 0, "decay of the built-up value");
}

TEST_F(EddyFieldErrorsTest, ErrorIsContinuousAtTheRampEnd) {
    TEddySet s = RampedSet();
    for (int k = 1; k <= 9; ++k) s.ChamberTau[k] = 0.3 / k;
    s.YokeTau[1] = 0.8;
    for (bool dipole : {true, false}) {
        const double T = s.RampDuration, dt = 1e-9;
        const TEddySamples before = Errors(s, {1.2, 0.2, T - dt, dipole, true, true, true});
        const TEddySamples at = Errors(s, {1.2, 0.2, T, dipole, true, true, true});
        const TEddySamples after = Errors(s, {1.2, 0.2, T + dt, dipole, true, true, true});
        for (int k = 1; k <= 21; ++k) {
            const double scale = std::abs(at[11]) + std::abs(at[21]);
            ExpectClose(before[k], at[k], 0, 1e-7 * scale, "no jump into the ramp's end");
            ExpectClose(after[k], at[k], 0, 1e-7 * scale, "no jump out of it");
        }
    }
}

// A laminated yoke weighs laminations and end plates by length in the principal mode.
TEST_F(EddyFieldErrorsTest, LaminatedYokeWeighsLaminationsAndEndPlates) {
    struct Case {
        double L, endPlate;
        double expectedTau;
    };
    const double tl = 0.02, te = 0.3;
    const std::vector<Case> cases = {{2.0, 0.0, tl}, {0.4, 0.2, te}, {2.0, 0.25, (1.5 * tl + 0.5 * te) / 2.0}};
    for (const Case& c : cases) {
        TEddySet lam = RampedSet();
        lam.LaminationTau = tl;
        lam.EndPlateTau = te;
        lam.EndPlateThickness = c.endPlate;
        lam.YokeTau[1] = 5.0;  // solid modes do not count for a laminated yoke
        TEddySet ref = RampedSet();
        ref.ChamberTau[1] = c.expectedTau;
        for (bool dipole : {true, false}) {
            const TEddySamples a = Errors(lam, {c.L, 0.2, 0.05, dipole, false, true, false});
            const TEddySamples b = Errors(ref, {c.L, 0.2, 0.05, dipole, true, false, false});
            for (int k = 1; k <= 21; ++k) ExpectClose(a[k], b[k], 1e-12, 1e-18, "the weighted principal mode");
        }
    }
}

TEST_F(EddyFieldErrorsTest, UndefinedShapeOrRampIsRefused) {
    TEddySet s = RampedSet();
    s.ChamberTau[1] = 0.1;
    TEddySet noRamp = s;
    noRamp.RampDuration = 0;
    struct Case {
        const TEddySet* set;
        TEddyErrorInput in;
    };
    const std::vector<Case> cases = {{&s, {1.0, 0.0, 0.5, true, true, false, false}},
                                     {&s, {1.0, -0.1, 0.5, false, true, false, false}},
                                     {&noRamp, {1.0, 0.2, 0.5, true, true, false, false}},
                                     {&s, {0.0, 0.2, 0.5, true, false, true, false}}};
    for (const Case& c : cases) {
        const TEddySamples e = Errors(*c.set, c.in, 1005);
        for (int k = 1; k <= 21; ++k) EXPECT_EQ(e[k], -999.0) << "the caller's array is left as it was";
    }
    // A magnet of no length without laminations has no error, which is not undefined.
    const TEddySamples zero = Errors(s, {0.0, 0.2, 0.5, true, true, false, false});
    EXPECT_EQ(zero[11], 0.0);
}

TEST_F(EddyFieldErrorsTest, LatticeFormReadsTheSetAndTheUnitLength) {
    AppendUnit("D1", "DRIFT", 1.0);
    const int p = AppendUnit("B1", "SBEND", 2.5);
    TEddySet s = RampedSet();
    s.Name = "B1";
    s.ChamberTau[1] = 0.07;
    s.ChamberTau[4] = 0.02;
    AuxEddySets[3] = s;
    TEddySamples viaLattice, direct;
    int status = -1;
    EddyFieldErrors(viaLattice, EddySamplePositions(0.2), p, 3, 0.2, 0.6, true, true, false, false, status);
    EXPECT_EQ(status, 0);
    direct = Errors(s, {2.5, 0.2, 0.6, true, true, false, false});
    for (int k = 1; k <= 21; ++k) EXPECT_EQ(viaLattice[k], direct[k]);
}

// The thin-wall chamber of a dipole, with the calculator's own time constants: a 1.5 mm stainless chamber of
// resistivity 7.2e-7 ohm m, half gap a, walls at +-W/2, pole width W and length 100 W, well into a long ramp.
// Summed to all orders the model is the textbook dB(x) = -(mu0 sigma d Bdot/g)(b^2 - x^2), g = 2a, b = W/2,
// integrated over L; stopping at i, j <= 5 gives (8/pi^2)(1 + 1/9 + 1/25)(32/pi^3)(1 - 1/27 + 1/125) of it at
// the centre.
TEST_F(EddyFieldErrorsTest, ThinWallChamberMatchesTheTextbookField) {
    const double a = 0.03, W = 0.12, L = 100 * W, d = 0.0015, rho = 7.2e-7, mu0 = 4e-7 * kPi;
    TEddyModes taus;
    ASSERT_FALSE(ChamberTimeConstants({true, -W / 2, W / 2, a, d, rho, L}, taus));
    TEddySet s = ClearedEddySet();
    s.RampStartField = 0.1;
    s.RampEndField = 1.3;
    s.RampDuration = 100.0;
    const double Bdot = 1.2 / 100.0;
    for (int k = 1; k <= 9; ++k) s.ChamberTau[k] = taus[k];
    const double t = 50.0;
    ASSERT_GT(t / taus[1], 5.0) << "well beyond the principal time constant";
    const TEddySamples e = Errors(s, {L, W, t, true, true, false, false});
    const TEddySamples x = EddySamplePositions(W);
    auto textbook = [&](double u) { return -(mu0 * d / rho) * Bdot * L * (W * W / 4 - u * u) / (2 * a); };
    const double truncation = (8 / (kPi * kPi)) * (1 + 1.0 / 9 + 1.0 / 25) * (32 / std::pow(kPi, 3)) *
                              (1 - 1.0 / 27 + 1.0 / 125);
    ExpectClose(truncation, 0.935, 0, 5e-4, "the truncation factor of five orders");
    ExpectClose(e[11], truncation * textbook(0), 1e-3, 0, "the centre: kz of L = 100 W shifts it by 3e-4");
    for (int k = 2; k <= 20; ++k)
        ExpectClose(e[k], textbook(x[k]), 0.10, 0, "five orders follow the parabola to 10% within 0.45 W");

    // The sextupole strength of the two "ecSX" units of a bend of positive angle.
    TEddyMultipoles m;
    int status = -1;
    const double brho = 10.0;
    ReduceEddyErrors(e, {TEddyMagnetKind::HorizontalBend, 1.0, W, brho, false}, m, status);
    ASSERT_EQ(status, 0);
    const double g = 2 * a;
    ExpectClose(2 * m.C2, -2 * mu0 * d * Bdot * L / (rho * g * brho), 0.10, 0, "the textbook sextupole to 10%");
}

}  // namespace
}  // namespace latticor::testing
