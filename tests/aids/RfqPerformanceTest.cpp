// RFQ period aid: the two-term potential's parameters, the largest energy gain of a synchronous period, the
// field seen against the gain, the input checks, and the loading of an RFQ cell from the lattice.
#include <cmath>
#include <numbers>
#include <vector>

#include "AidsFixtures.h"
#include "aids/RfqPerformance.h"
#include "core/GroupCodes.h"
#include "optics/KernelHelpers.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Compares the RFQ aid with closed formulas and with relations among its own results.
// RfqParameters is checked alone first, because RfqPerformance reports the same A10 and the later
// gain tests build on it. RfqPerformance takes a TRfqInput and fills a TRfqResult, whose Status
// must be RFAidDone before the curves mean anything. The last two tests cover the way in:
// CheckRfqValues names the first faulty entry, and SelectRfqCell reads a cell's data from the
// global lattice arrays, which the test fills beforehand.
constexpr double kPi = std::numbers::pi;
constexpr double kC = 299792458.0;
// The order is mass number, charge state, rest mass in GeV; the carbon ion below is 12, 6 in the
// same order.
const TRFIon kProton{1, 1, ProtonMassGeV};

class RfqPerformanceTest : public LatticorTest {};

TEST_F(RfqPerformanceTest, PotentialParametersSatisfyTheAxisCondition) {
    struct Case {
        double m, Lp, a;
    };
    // The first case has no modulation, m = 1, so A10 must vanish and the axis condition reduces
    // to A01 = 1/a^2.
    const std::vector<Case> cases = {{1.0, 0.1, 0.003}, {1.3, 0.05, 0.004}, {2.0, 0.2, 0.002}, {1.8, 0.02, 0.006}};
    for (const Case& c : cases) {
        double A10 = 0, A01 = 0;
        RfqParameters(c.m, c.Lp, c.a, A10, A01);
        const double ka = 2 * kPi / c.Lp * c.a;
        ExpectClose(c.a * c.a * A01 + A10 * BesselI0(ka), 1.0, 1e-12, 0, "a^2 A01 + A10 I0(ka) = 1");
        const double D = c.m * c.m * BesselI0(ka) + BesselI0(c.m * ka);
        // For m = 1 the expected value is 0, where a relative tolerance leaves no room, so a tiny
        // absolute one is given too.
        ExpectClose(A10, (c.m * c.m - 1) / D, 1e-14, 1e-300, "acceleration parameter");
        if (c.m == 1.0) {
            EXPECT_EQ(A10, 0.0);
        }
    }
}

// With the period equal to beta lambda the ion stays in phase with the field -(pi A10 V/Lp) sin(k s): over the
// entry phases the largest gain per nucleon is (|Z|/A)(pi/2) A10 V.
TEST_F(RfqPerformanceTest, SynchronousPeriodGivesTheLargestGain) {
    for (const TRFIon& ion : {kProton, TRFIon{12, 6, Carbon12MassGeV}}) {
        TRfqInput in;
        in.Ion = ion;
        in.PeakVoltage = 1.0;  // small: the speed stays constant
        in.Frequency = 200.0;
        in.Steps = 24;
        in.Modulation = 1.6;
        in.ApertureRadius = 0.003;
        in.EntryMomentum = RFMomentumOfEnergy(ion, 0.003);
        const double gamma = RFGammaOfMomentum(ion, in.EntryMomentum);
        // The period is beta c/f. The frequency entry is in MHz, so its 200 appears here as 2e8
        // Hz, and beta follows from gamma as sqrt(1 - 1/gamma^2).
        in.PeriodLength = std::sqrt(1 - 1 / (gamma * gamma)) * kC / 2e8;
        double best = -1e300, A10 = 0;
        // Scans one full turn of entry phase in 3600 steps of 0.1 deg. The best phase is missed by
        // at most 0.05 deg, which lowers a cosine-shaped maximum by about 4e-7, far inside the
        // 1e-3 tolerance.
        for (int k = 0; k < 3600; ++k) {
            in.EntryPhase = -kPi + k * 2 * kPi / 3600;
            TRfqResult r;
            RfqPerformance(in, r);
            ASSERT_EQ(r.Status, RFAidDone);
            // The curves count from 1: index 1 is the entry and index Steps + 1 = 25 the exit.
            best = std::max(best, r.Curves.EnergyCurve[25] - r.Curves.EnergyCurve[1]);
            A10 = r.A10;
        }
        // The factor 1e-3 turns the gain for a voltage in kV into MeV. Carbon, with charge 6 on 12
        // nucleons, gets half the proton's gain per nucleon.
        const double expected = std::abs(ion.ChargeState) / double(ion.MassNumber) * kPi / 2 * A10 * 1.0 * 1e-3;
        ExpectClose(best, expected, 1e-3, 0, "MeV per nucleon; phase steps of 0.1 deg");
    }
}

TEST_F(RfqPerformanceTest, FieldSeenIntegratesToTheEnergyGain) {
    TRfqInput in;
    in.Ion = kProton;
    in.PeakVoltage = 80.0;
    in.Frequency = 350.0;
    in.Steps = 90;
    in.Modulation = 1.9;
    in.PeriodLength = 0.07;
    in.ApertureRadius = 0.004;
    in.EntryMomentum = RFMomentumOfEnergy(kProton, 0.002);
    in.EntryPhase = -0.7;
    TRfqResult r;
    RfqPerformance(in, r);
    ASSERT_EQ(r.Status, RFAidDone);
    const TRFCurves& c = r.Curves;
    ExpectClose(c.EnergyCurve[91] - c.EnergyCurve[1], r.FieldIntegral, 2e-4, 0, "90 steps of the extended rule");
    // Rules out an agreement of two zeros in the comparison above.
    EXPECT_NE(r.FieldIntegral, 0.0);
    // Distance is measured from the middle of the 0.07 m period, so the entry lies at -0.07/2 =
    // -0.035.
    ExpectClose(c.DistCurve[1], -0.035, 1e-14, 0, "from the centre of the period");
    EXPECT_EQ(c.KxCurve[1], c.KxCurve[2]);
    EXPECT_EQ(c.KzCurve[1], c.KzCurve[2]);
    EXPECT_EQ(c.KpsCurve[1], c.KpsCurve[2]);
    EXPECT_LT(c.KxCurve[5] * c.KzCurve[5], 0.0) << "the vane quadrupole focuses one plane and defocuses the other";
    ExpectClose(r.Wavelength, 299.792458 / 350, 1e-14, 0, "c/f");
    ExpectClose(r.SyncWavelength, r.MeanBeta * r.Wavelength, 1e-14, 0, "beta lambda");

    // Without modulation there is no accelerating field.
    in.Modulation = 1.0;
    // The same result object is used again, so A10 and the curves of the modulated run must be
    // overwritten.
    RfqPerformance(in, r);
    EXPECT_EQ(r.A10, 0.0);
    EXPECT_EQ(r.Curves.EnergyCurve[91], r.Curves.EnergyCurve[1]);
}

TEST_F(RfqPerformanceTest, UndefinedInputsAreRefused) {
    TRfqInput good;
    good.Ion = kProton;
    good.PeakVoltage = 10;
    good.Frequency = 200;
    good.Modulation = 1.2;
    good.PeriodLength = 0.05;
    good.ApertureRadius = 0.003;
    good.EntryMomentum = 0.05;
    std::vector<std::pair<TRfqInput, int>> cases;
    // Applies one change to a fresh copy of the good input, so a refusal can be traced to that
    // change alone.
    auto add = [&](auto change, int status) {
        TRfqInput in = good;
        change(in);
        cases.emplace_back(in, status);
    };
    // The unchanged input must pass; otherwise the refusals below would prove nothing.
    add([](TRfqInput&) {}, RFAidDone);
    add([](TRfqInput& i) { i.EntryMomentum = 0; }, RFAidValueRefused);
    add([](TRfqInput& i) { i.ApertureRadius = 0; }, RFAidValueRefused);
    add([](TRfqInput& i) { i.PeriodLength = 0; }, RFAidValueRefused);
    add([](TRfqInput& i) { i.Modulation = 0.99; }, RFAidValueRefused);
    // One more than the limit of 180 steps.
    add([](TRfqInput& i) { i.Steps = 181; }, RFAidValueRefused);
    add([](TRfqInput& i) { i.Ion.MassNumber = 0; }, RFAidIonUnusable);
    for (const auto& [in, status] : cases) {
        TRfqResult r;
        RfqPerformance(in, r);
        EXPECT_EQ(r.Status, status);
    }
}

TEST_F(RfqPerformanceTest, ChecksOfTheFieldsInOrder) {
    struct Case {
        TRfqEntries e;
        int field, code;
        const char* message;
    };
    // The first row has several bad entries and must report field 1, so the earliest fault wins. A
    // fault carries either a code with an empty message or code 0 with its own text; field 0 means
    // no fault. The fourth row shows that a modulation of exactly 1 passes.
    const std::vector<Case> cases = {
        {{0, 0, 0, 1, 1, 0.5, 0, 0}, 1, 1005, ""},
        {{1, 0, 0, 1, 200, 0.5, 0, 0}, 5, 0, "The maximum number of steps allowed = 180"},
        {{1, 0, 0, 1, 24, 0.99, 0, 0}, 6, 0, "Modulation of vanes must be greater than or equal to one"},
        {{1, 0, 0, 1, 24, 1.0, 0, 0}, 7, 1005, ""},
        {{1, 0, 0, 1, 24, 1.0, 0.1, -0.1}, 8, 1005, ""},
        {{1, 0, 0, 1, 24, 1.0, 0.1, 0.003}, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const TAidFault f = CheckRfqValues(c.e);
        EXPECT_EQ(f.Field, c.field);
        EXPECT_EQ(f.Code, c.code);
        EXPECT_EQ(f.Message, c.message);
    }
}

TEST_F(RfqPerformanceTest, ACellLoadsTheDataOfTheFirstCellOfItsGroup) {
    ParticleIndex = 1;
    MassNumber = 1;
    ChargeState = 1;
    RestMass = ProtonMassGeV;
    AuxRFQData.Slices = 2;
    AppendUnit("D", "DRIFT", 0.5);
    // Units 2 and 3 form the group R1. Adding k gives the second cell different data, so a value
    // read from unit 3 instead of unit 2 would show.
    for (int k = 0; k < 2; ++k) {
        const int i = AppendUnit("R1", "RFQC1", 0.02);
        NormalisedDef[i] = false;
        RFFrequency[i] = 202.5;
        RFVoltage[i] = 80.0 + k;
        VaneModulation[i] = 1.4 + k;
        HalfGap[i] = 0.004 + k;
        Momentum[i] = 0.06 + k;
    }
    const int c5 = AppendUnit("R5", "RFQC5", 0.02);
    RFFrequency[c5] = 2.0;  // a harmonic number
    // Has to follow the last AppendUnit, so that the groups cover the whole lattice before a cell
    // is selected.
    MarkElementGroups();

    const TRfqSelection s = SelectRfqCell(3, false);
    EXPECT_EQ(s.EntryUnit, 2);
    EXPECT_EQ(s.PeakVoltage, 80.0);
    EXPECT_TRUE(s.FrequencyKnown);
    EXPECT_EQ(s.Frequency, 202.5);
    EXPECT_EQ(s.Modulation, 1.4);
    EXPECT_EQ(s.ApertureRadius, 0.004);
    // Two slices of 0.02 m make a cell of 0.04 m, and two cells make the period of 0.08 m. The
    // single RFQC5 unit below has the same two slices but needs four cells, giving 0.16 m.
    ExpectClose(s.PeriodLength, 2 * 0.02 * 2, 1e-15, 0, "a half period per cell");
    ExpectClose(s.EntryValue, 0.06, 1e-15, 0, "momentum");

    const TRfqSelection q = SelectRfqCell(c5, true);
    EXPECT_EQ(q.EntryUnit, c5);
    EXPECT_FALSE(q.FrequencyKnown);
    ExpectClose(q.PeriodLength, 2 * 0.02 * 4, 1e-15, 0, "a quarter period per cell");
}

}  // namespace
}  // namespace latticor::testing
