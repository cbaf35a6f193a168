// RF cavity aid: transit time factor and optimum phase of a one-harmonic gap against the closed forms, the
// charge-to-mass scaling, the field-integral rules on polynomials, the golden-section search, the transit-time
// refusal and the input checks, and the loading of a cavity from the lattice.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "AidsFixtures.h"
#include "aids/CavityPerformance.h"
#include "core/AuxSets.h"
#include "core/GroupCodes.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

constexpr double kPi = std::numbers::pi;
// Speed of light in m/s; divided by 1e8 Hz it gives the wavelength of 2.998 m at the 100 MHz used
// below.
constexpr double kC = 299792458.0;

class CavityPerformanceTest : public LatticorTest {};

// Harmonics are counted from 1. The closed forms below hold only while the other entries of a
// fresh TCavityHarmonics are zero.
TCavityHarmonics FirstHarmonicOnly() {
    TCavityHarmonics h;
    h[1] = 1.0;
    return h;
}

// A gap of field cos(pi s/L) of transit angle theta for an ion of momentum p [GeV/c/n]; the frequency 100 MHz.
TCavityInput OneHarmonicGap(const TRFIon& ion, double p, double theta, double V, int steps) {
    TCavityInput in;
    in.Ion = ion;
    in.Harmonics = FirstHarmonicOnly();
    in.Frequency = 100.0;
    const double gamma = RFGammaOfMomentum(ion, p);
    const double beta = std::sqrt(1 - 1 / (gamma * gamma));
    // Solves theta = 2 pi f L/v for the length, with v the speed at entry. For theta = 2 pi and
    // beta near 1 the gap is one wavelength, 2.998 m. An ion that gains much speed in the gap
    // would see a smaller angle than theta.
    in.GapLength = theta * beta * (kC / 1e8) / (2 * kPi);
    in.PeakVoltage = V;
    in.Steps = steps;
    in.EntryMomentum = p;
    in.EntryPhase = 0.3;
    return in;
}

const TRFIon kProton{1, 1, ProtonMassGeV};
// The members are mass number, charge state and rest mass in GeV. The mass is that of the whole
// ion, while momenta and energies are per nucleon, hence the divisions by 12 below.
const TRFIon kCarbon6{12, 6, Carbon12MassGeV};

// For an ion so fast that its speed stays constant (gamma about 1000, the gain a hundredth of its energy, so
// that rounding of the energies stays below 1e-13 of the gain), T = cos(theta/2)/(1 - (theta/pi)^2) and the
// best entry phase is pi/2 - theta/2.
TEST_F(CavityPerformanceTest, TransitFactorAndOptimumPhaseOfOneHarmonic) {
    struct Case {
        double theta;
        int steps;
    };
    // The angles lie on both sides of pi, where the closed form becomes 0/0, and none may be set
    // to pi itself. Above pi both its numerator and denominator are negative, so T stays positive:
    // at 4.4 it is -0.589/-0.962 = 0.61. The step counts differ widely because the transit factor
    // must not depend on them.
    const std::vector<Case> cases = {{0.4, 1}, {1.3, 12}, {2.5, 7}, {3.0, 30}, {4.4, 12}, {6.0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theta);
        // The voltage is in kV: 1e7 kV gives a proton at most 1e4 MeV times T, a hundredth of its
        // 1000 GeV.
        const TCavityInput in = OneHarmonicGap(kProton, 1000.0, c.theta, 1e7, c.steps);
        TCavityResult r;
        CavityPerformance(in, r);
        ASSERT_EQ(r.Status, RFAidDone);
        const double T = std::cos(c.theta / 2) / (1 - std::pow(c.theta / kPi, 2));
        ASSERT_TRUE(r.TransitFactorShown);
        ExpectClose(r.TransitFactor, T, 1e-4, 0, "the closed form of a constant speed");
        // The phase advances by theta/2 up to the centre of the gap, so an entry at pi/2 - theta/2
        // arrives there at pi/2. For theta = 3.0 that is an entry at 0.071 rad.
        ExpectClose(r.OptimumPhase, kPi / 2 - c.theta / 2, 0, 1e-6, "the field peaks as the ion crosses the centre");
        ExpectClose(r.MaxGain, 1e4 * T, 1e-4, 0, "gain per nucleon (Z/A) V T [MeV]");
        ExpectClose(r.TransitAngle, c.theta, 1e-7, 0, "2 pi f L/v; the gain changes beta by 1e-8");
        ExpectClose(r.Wavelength, 2.99792458, 1e-12, 0, "c/f");
        ExpectClose(r.SyncWavelength, r.MeanBeta * 2.99792458, 1e-12, 0, "beta lambda");
    }
}

// The gain per nucleon of carbon 6+ is half that of a proton, its transit time factor the same.
TEST_F(CavityPerformanceTest, CarbonAtTheSameSpeedHasTheSameTransitFactor) {
    // Equal gamma means equal speed, so both ions need the same time for the same gap. Their
    // momenta per nucleon still differ slightly, as the mass per nucleon is 0.931 GeV for carbon
    // and 0.938 GeV for the proton.
    const double gamma = 1000.0;
    const double pp = ProtonMassGeV * std::sqrt(gamma * gamma - 1);
    const double pc = Carbon12MassGeV / 12 * std::sqrt(gamma * gamma - 1);
    const TCavityInput proton = OneHarmonicGap(kProton, pp, 2.0, 1e7, 12);
    // Copying the proton's input keeps its gap length. Only the ion and its momentum may change,
    // or the transit angles would no longer be equal.
    TCavityInput carbon = proton;
    carbon.Ion = kCarbon6;
    carbon.EntryMomentum = pc;
    TCavityResult rp, rc;
    CavityPerformance(proton, rp);
    CavityPerformance(carbon, rc);
    ASSERT_EQ(rc.Status, RFAidDone);
    ExpectClose(rc.TransitFactor, rp.TransitFactor, 1e-6, 0, "T does not depend on the charge-to-mass ratio");
    ExpectClose(rc.MaxGain, rp.MaxGain / 2, 1e-6, 0, "Z/A = 1/2");
    ExpectClose(rc.OptimumPhase, rp.OptimumPhase, 0, 1e-6, "same speed, same phase");
}

// The gain per nucleon equals the integral of the field seen times Z/A; this ties the step loop's field,
// energy and phase curves together for a slow ion that the gap accelerates noticeably.
TEST_F(CavityPerformanceTest, FieldSeenIntegratesToTheEnergyGain) {
    TCavityInput in;
    in.Ion = kCarbon6;
    in.Harmonics[1] = 1.8;
    in.Harmonics[2] = 0.97;
    in.Harmonics[3] = 0.23;
    in.GapLength = 0.15;
    in.PeakVoltage = 400.0;
    in.Frequency = 200.0;
    in.Steps = 120;
    // At 10 MeV per nucleon beta is 0.145 and beta lambda 0.218 m, so the 0.15 m gap takes about
    // 4.3 rad.
    in.EntryMomentum = RFMomentumOfEnergy(kCarbon6, 0.01);
    in.EntryPhase = -1.0;
    TCavityResult r;
    CavityPerformance(in, r);
    ASSERT_EQ(r.Status, RFAidDone);
    const TRFCurves& c = r.Curves;
    ASSERT_EQ(c.Steps, 120);
    // A run of N steps has N + 1 points, counted from 1 at the entrance, so point 121 is the exit.
    const double gain = c.EnergyCurve[121] - c.EnergyCurve[1];
    // The factor 0.5 is Z/A = 6/12, which turns the integral of the field into a gain per nucleon.
    ExpectClose(gain, 0.5 * r.FieldIntegral, 1e-4, 0, "120 steps of the extended rule");
    // Distances count from the centre of the gap, so the 0.15 m run from -0.075 to 0.075.
    ExpectClose(c.DistCurve[1], -0.075, 1e-14, 0, "entrance");
    ExpectClose(c.DistCurve[121], 0.075, 1e-12, 0, "exit");
    EXPECT_EQ(c.KxzCurve[1], c.KxzCurve[2]);
    EXPECT_EQ(c.KpsCurve[1], c.KpsCurve[2]);
    // The field must be exactly zero at the entrance: a cosine evaluated at pi/2 would leave about
    // 6e-17 and fail this comparison.
    EXPECT_EQ(c.FieldCurve[1], 0.0);
    for (int k = 1; k <= 121; ++k) {
        // Entering at -1 rad and advancing by about 4.3 rad, the phase passes pi inside the gap,
        // so the curve has to be folded back into -pi to pi.
        EXPECT_LE(std::abs(c.PhaseCurve[k]), kPi) << k;
        ExpectClose(c.BetaGammaCurve[k], c.BetaCurve[k] * c.GammaCurve[k], 1e-15, 0, "beta gamma");
        ExpectClose(c.EnergyCurve[k], (c.GammaCurve[k] - 1) * 1000 * Carbon12MassGeV / 12, 1e-12, 0, "MeV/n");
    }
    // The optimum phase gives at least the gain of any other entry phase.
    EXPECT_GE(r.MaxGain, -NegativeGain(in, r.OptimumPhase + 0.01));
    // NegativeGain returns the gain with its sign turned, so that a search for a minimum finds the
    // best phase; the minus sign turns it back. A neighbour on each side is tried because a phase
    // on a slope would be beaten by one of them.
    EXPECT_GE(r.MaxGain, -NegativeGain(in, r.OptimumPhase - 0.01));
    ExpectClose(r.MaxGain, -NegativeGain(in, r.OptimumPhase), 1e-12, 0, "the gain at the optimum");
}

TEST_F(CavityPerformanceTest, TheBeamStateIsLeftAsItWas) {
    // These values differ from those of the proton passed in, so a calculation that worked through
    // the globals without restoring them would show.
    MassNumber = 2;
    ChargeState = -1;
    RestMass = 1.5;
    Settings.DefaultCavityHarmonics[4] = 0.5;
    // Copied before the run, since comparing the settings with themselves afterwards would prove
    // nothing.
    const TCavityHarmonics defaults = Settings.DefaultCavityHarmonics;
    TCavityResult r;
    CavityPerformance(OneHarmonicGap(kProton, 2.0, 1.0, 100, 10), r);
    EXPECT_EQ(r.Status, RFAidDone);
    EXPECT_EQ(MassNumber, 2);
    EXPECT_EQ(ChargeState, -1);
    EXPECT_EQ(RestMass, 1.5);
    for (int k = 1; k <= 12; ++k) EXPECT_EQ(Settings.DefaultCavityHarmonics[k], defaults[k]);
}

TEST_F(CavityPerformanceTest, TransitLongerThanThePeriodIsNotUseful) {
    TCavityResult r;
    // The limit is one full period, 2 pi. The two angles lie 0.1 percent to either side of it, and
    // 10 kV on a 1000 GeV proton changes the speed far too little to move them across.
    CavityPerformance(OneHarmonicGap(kProton, 1000.0, 2 * kPi * 1.001, 10, 12), r);
    EXPECT_EQ(r.Status, RFAidNotUseful);
    EXPECT_EQ(std::string(RFAidStatusMessage(r.Status)),
              "Not useful as transit time exceeds the RF period.\r\nNo results displayed.");
    CavityPerformance(OneHarmonicGap(kProton, 1000.0, 2 * kPi * 0.999, 10, 12), r);
    EXPECT_EQ(r.Status, RFAidDone);
}

TEST_F(CavityPerformanceTest, ZeroVoltageComputesWithoutTransitFactor) {
    TCavityResult r;
    CavityPerformance(OneHarmonicGap(kProton, 0.5, 1.0, 0.0, 12), r);
    EXPECT_EQ(r.Status, RFAidDone);
    // The transit factor is the gain divided by the voltage, which is 0/0 here, so it is flagged
    // as not shown. The gain is then equally flat at every entry phase, and the search must still
    // end with a finite one.
    EXPECT_FALSE(r.TransitFactorShown);
    EXPECT_EQ(r.MaxGain, 0.0);
    EXPECT_EQ(r.FieldIntegral, 0.0);
    EXPECT_TRUE(std::isfinite(r.OptimumPhase));
}

TEST_F(CavityPerformanceTest, UndefinedInputsAreRefused) {
    const TCavityInput good = OneHarmonicGap(kProton, 0.5, 1.0, 10, 12);
    std::vector<std::pair<TCavityInput, int>> cases;
    // Each case changes one member of an input that is otherwise accepted, so the status can have
    // only that one cause.
    auto add = [&](auto change, int status) {
        TCavityInput in = good;
        change(in);
        cases.emplace_back(in, status);
    };
    add([](TCavityInput& i) { i.EntryMomentum = 0; }, RFAidValueRefused);
    add([](TCavityInput& i) { i.GapLength = 0; }, RFAidValueRefused);
    add([](TCavityInput& i) { i.Frequency = 0; }, RFAidValueRefused);
    add([](TCavityInput& i) { i.Steps = 0; }, RFAidValueRefused);
    add([](TCavityInput& i) { i.Steps = 181; }, RFAidValueRefused);
    add([](TCavityInput& i) { i.Ion.ChargeState = 0; }, RFAidIonUnusable);
    add([](TCavityInput& i) { i.Ion.RestMass = 0; }, RFAidIonUnusable);
    // The largest number of steps still accepted; together with the refused 181 it fixes the limit
    // from both sides.
    add([](TCavityInput& i) { i.Steps = 180; }, RFAidDone);
    for (const auto& [in, status] : cases) {
        TCavityResult r;
        CavityPerformance(in, r);
        EXPECT_EQ(r.Status, status);
    }
}

TEST_F(CavityPerformanceTest, ChecksOfTheFieldsInOrder) {
    struct Case {
        TCavityEntries e;
        int field, code;
    };
    // The first row has several faults and reports only the first, so the order of the checks is
    // part of the result. In the first field zero gives 1005 and a negative value 1006, while zero
    // steps give 1006. The phase may equal -pi or pi but not 3.2, and the third field may be zero.
    // The last row, with the full 180 steps, passes with field and code 0.
    const std::vector<Case> cases = {
        {{-1, 9, -1, 0, 0}, 1, 1006}, {{0, 0, 1, 1, 1}, 1, 1005},   {{1, 3.2, -1, 0, 0}, 2, 1008},
        {{1, -kPi, -1, 0, 0}, 3, 1006}, {{1, kPi, 0, 0, 0}, 4, 1005}, {{1, 0, 0, 1, 0}, 5, 1006},
        {{1, 0, 0, 1, 180}, 0, 0},
    };
    for (const Case& c : cases) {
        const TAidFault f = CheckCavityValues(c.e);
        EXPECT_EQ(f.Field, c.field);
        EXPECT_EQ(f.Code, c.code);
        if (f) {
            EXPECT_EQ(f.Caption, "PLEASE RE-EDIT");
        }
    }
    const TAidFault steps = CheckCavityValues({1, 0, 0, 1, 181});
    EXPECT_EQ(steps.Field, 5);
    EXPECT_EQ(steps.Message, "The maximum number of steps allowed = 180");
}

// Each rule integrates exactly the polynomials of its order (Boole within its constant 0.0222222).
TEST_F(CavityPerformanceTest, FieldIntegralRulesAreExactForTheirOrder) {
    struct Case {
        int n;
        int degree;
        double rel;
    };
    // Trapezoid for one step, Simpson for two, the 3/8 rule for three and Boole for four; longer
    // runs are exact up to cubics. Boole's constant 0.0222222 falls short of 2/45 by one part in a
    // million, hence the wider 2e-6.
    const std::vector<Case> cases = {{1, 1, 1e-14}, {2, 3, 1e-14}, {3, 3, 1e-14},  {4, 5, 2e-6},
                                     {5, 3, 1e-14}, {6, 3, 1e-14}, {11, 3, 1e-13}, {180, 3, 1e-12}};
    // The interval from -0.3 to 0.5 is not symmetric about zero, so that the odd powers contribute
    // and an error in them cannot cancel.
    const double a = -0.3, len = 0.8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // 1 + 2 s + ... with coefficients 1..degree+1, integrated exactly over [a, a + len].
        auto f = [&](double s) {
            double v = 0;
            // Horner's scheme from the highest power down: for degree 1, v becomes 2 and then 2 s
            // + 1.
            for (int k = c.degree; k >= 0; --k) v = v * s + (k + 1);
            return v;
        };
        // Each term (k + 1) s^k integrates to s^(k + 1). For degree 1 this gives 0.8 + (0.25 -
        // 0.09) = 0.96.
        double exact = 0;
        for (int k = 0; k <= c.degree; ++k)
            exact += (k + 1) * (std::pow(a + len, k + 1) - std::pow(a, k + 1)) / (k + 1);
        TRFCurve E;
        const double h = len / c.n;
        for (int k = 1; k <= c.n + 1; ++k) E[k] = f(a + (k - 1) * h);
        ExpectClose(IntegrateFieldSeen(E, c.n, h), exact, c.rel, 0, "exact for its degree");
    }
    // One degree more is no longer exact.
    TRFCurve E;
    // Simpson's rule on s^4 over 0 to 1 gives 0.5/3 (0 + 4/16 + 1) = 0.2083 instead of 0.2, an
    // error of 0.0083.
    for (int k = 1; k <= 3; ++k) E[k] = std::pow((k - 1) * 0.5, 4);
    EXPECT_GT(std::abs(IntegrateFieldSeen(E, 2, 0.5) - 0.2), 1e-3);
}

TEST_F(CavityPerformanceTest, MeanBetaIsTheTrapezoidOverTheSteps) {
    TRFCurve b;
    b[1] = 0.1;
    b[2] = 0.2;
    b[3] = 0.4;
    b[4] = 0.5;
    // Three steps have four points. The end points count half and the divisor is the number of
    // steps: (0.3 + 0.6)/3 = 0.3.
    ExpectClose(MeanBetaOverSteps(b, 3), (0.3 + 0.6) / 3, 1e-15, 0, "((b1 + b4)/2 + b2 + b3)/3");
}

TEST_F(CavityPerformanceTest, GoldenSectionFindsTheBracketedMinimum) {
    struct Case {
        double a, b, c, where;
    };
    // The ends may be given in either order. In the last two cases the middle point lies higher
    // than one end, 2.99 at -1 against 2.25 at 0.5; the search still succeeds because the function
    // has a single valley between the ends.
    const std::vector<Case> cases = {{0, 1, 3, 1.7}, {3, 1, 0, 1.7}, {-2, -1, 0.5, 0.0}, {1, 2, 10, 9.5}};
    for (const Case& c : cases) {
        int calls = 0;
        auto g = [&](double x) {
            ++calls;
            // The cubic part makes the valley lopsided without moving its minimum, which stays 2
            // at c.where.
            return 2.0 + std::pow(x - c.where, 2) * (1 + 0.01 * (x - c.where));
        };
        double minimum = 0, position = 0;
        EXPECT_TRUE(GoldenSectionMin(g, c.a, c.b, c.c, 1e-12, minimum, position));
        // Near the minimum the function changes with the square of the distance: 1e-8 away it
        // differs by 1e-16, which is lost beside 2. The position can therefore not reach the
        // requested 1e-12, though the value can.
        ExpectClose(position, c.where, 0, 1e-7, "within the floating-point flatness of the minimum");
        ExpectClose(minimum, 2.0, 1e-14, 0, "the value there");
        EXPECT_LT(calls, 200) << "the bracket shrinks by 0.618 per call";
    }
}

class CavitySelectionTest : public CavityPerformanceTest {
protected:
    void SetUp() override {
        CavityPerformanceTest::SetUp();
        ParticleIndex = 1;
        MassNumber = 1;
        ChargeState = 1;
        RestMass = ProtonMassGeV;
        // The units take positions 1 for the drift, 2 and 3 for the two halves of CAV and 4 for
        // CX, and the tests select by these numbers.
        AppendUnit("D", "DRIFT", 1.0);
        for (int k = 0; k < 2; ++k) {
            const int i = AppendUnit("CAV", "RFCAV", 0.3);
            NormalisedDef[i] = false;
            RFFrequency[i] = 150.0;
            // Voltage, phase and momentum differ between the two CAV units, so that each value
            // shows which unit it was read from: 200 and -0.5 from the first, 201 and 0.5 from the
            // second.
            RFVoltage[i] = 200.0 + k;
            SyncPhase[i] = -0.5 + k;
            Momentum[i] = 0.3 + 0.1 * k;
            MomentumOffset[i] = 0.01;
        }
        // CX gets no cavity set, which makes it the case that falls back on the unit's own length
        // and the defaults.
        const int x = AppendUnit("CX", "RFCAV", 0.25);
        NormalisedDef[x] = false;
        RFFrequency[x] = 75.0;
        Momentum[x] = 0.6;
        TCavitySet s = ClearedCavitySet();
        s.Name = "CAV";
        s.Slices = 2;
        s.Steps = 30;
        // Two slices of 0.3 m, the length of the whole cavity and not of one unit.
        s.TotalLength = 0.6;
        s.Harmonics.Fill(0.0);
        s.Harmonics[1] = 2.0;
        // The scaling changes s itself, so it has to follow the setting of the harmonics and come
        // before the copy into the table.
        ScaleCavityHarmonics(s);
        AuxCavitySets[1] = s;
        MarkElementGroups();
    }
};

TEST_F(CavitySelectionTest, ACavityWithASetStartsAtItsFirstUnit) {
    // Position 3 is the second half of CAV, but the ion has to enter where the cavity begins, at
    // unit 2.
    const TCavitySelection sel = SelectCavity(3, false);
    EXPECT_EQ(sel.EntryUnit, 2);
    EXPECT_EQ(sel.CavitySet, 1);
    EXPECT_EQ(sel.GapLength, 0.6);
    EXPECT_EQ(sel.Steps, 30);
    // The beam momentum is the reference momentum times 1 plus the offset: 0.3 * 1.01 = 0.303.
    ExpectClose(sel.EntryValue, 0.3 * 1.01, 1e-15, 0, "beam momentum at the entry unit");
    EXPECT_EQ(sel.EntryPhase, -0.5);
    EXPECT_EQ(sel.PeakVoltage, 200.0);
    EXPECT_EQ(sel.Frequency, 150.0);
    EXPECT_EQ(sel.Harmonics[1], 2.0);
    // The raw harmonic 2.0 is kept, and the scaled one is 2.0 (pi/2)/2.0 = pi/2, whatever the raw
    // amplitude was.
    ExpectClose(sel.NormHarmonics[1], kPi / 2, 1e-15, 0, "one harmonic scaled to integrate to the voltage");
    const TCavitySelection energy = SelectCavity(2, true);
    const double g = std::sqrt(std::pow(0.303 / ProtonMassGeV, 2) + 1);
    ExpectClose(energy.EntryValue, (g - 1) * ProtonMassGeV, 1e-13, 0, "kinetic energy of that momentum");
}

TEST_F(CavitySelectionTest, ACavityWithoutASetUsesItsUnitAndTheDefaults) {
    const TCavitySelection sel = SelectCavity(4, false);
    EXPECT_EQ(sel.EntryUnit, 4);
    // A set of -1 means that the cavity has none.
    EXPECT_EQ(sel.CavitySet, -1);
    EXPECT_EQ(sel.GapLength, 0.25);
    EXPECT_EQ(sel.Steps, 12);
    EXPECT_EQ(sel.Frequency, 75.0);
    for (int k = 1; k <= 12; ++k) EXPECT_EQ(sel.Harmonics[k], Settings.DefaultCavityHarmonics[k]);
    // The harmonics are cosines of 1, 3 and 5 half waves across the gap, whose integrals go as 1,
    // -1/3 and 1/5. S is 1.5227, and the factor (pi/2)/S makes the field integrate to the voltage,
    // so 0.97 becomes about 1.0007.
    const double S = 1.8 - 0.97 / 3 + 0.23 / 5;
    ExpectClose(sel.NormHarmonics[2], 0.97 * (kPi / 2) / S, 1e-14, 0, "scaled defaults");
}

TEST_F(CavitySelectionTest, EntryMomentumOfEitherEntry) {
    ExpectClose(RFEntryMomentum(kProton, 0.25, false), 0.25, 0, 0, "a momentum is taken as it is");
    // The flag tells whether the entry is a kinetic energy. For 0.25 GeV gamma is 1.266 and the
    // momentum about 0.729 GeV/c, far from the 0.25 taken unchanged above.
    const double g = 1 + 0.25 / ProtonMassGeV;
    ExpectClose(RFEntryMomentum(kProton, 0.25, true), ProtonMassGeV * std::sqrt(g * g - 1), 1e-14, 0,
                "M beta gamma of the kinetic energy");
    ExpectClose(RFEnergyOfMomentum(kCarbon6, RFMomentumOfEnergy(kCarbon6, 0.0123)), 0.0123, 1e-12, 0, "round trip");
}

}  // namespace
}  // namespace latticor::testing
