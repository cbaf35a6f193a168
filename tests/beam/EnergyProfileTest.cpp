// The reference energy and momentum-offset profiles: RF cavities, scatterers, user matrices, radiation and
// the envelope momentum profile.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "BeamFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/PhysicalTables.h"
#include "beam/ScatterPhysics.h"
#include "beam/Tracker.h"
#include "core/AuxSets.h"
#include "optics/ElementMatrices.h"
#include "optics/LongitudinalTwiss.h"
#include "optics/TwissPropagation.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

constexpr double c = 299792458.0;
constexpr double pi = std::numbers::pi;

class EnergyProfileTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        FillPhysicalTables();
    }
    int Profile() {
        int status = 0;
        EnergyProfile(status, true);
        return status;
    }
};

TEST_F(EnergyProfileTest, LatticeWithoutEnergyChangesKeepsTheEntryValues) {
    SetNamedBeam(1, 0.5);
    AddUnit("D", "DRIFT", 2.0);
    AddUnit("Q", "QUADR", 0.5);
    AddUnit("B", "SBEND", 1.5);
    MomentumOffset[1] = 0.001;
    ASSERT_EQ(Profile(), ProfileDone);
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(KinEnergy[i], 0.5);
        EXPECT_EQ(Momentum[i], Momentum[1]);
        EXPECT_EQ(MomentumOffset[i], 0.001);
    }
    EXPECT_EQ(UnitLength[4], 4.0);
    const double gamma = 1 + 0.5 / RestMass;  // proton: A = 1
    const double beta = std::sqrt(1 - 1 / (gamma * gamma));
    ExpectClose(RevolutionTime, 4.0 / (beta * c), 1e-15, 0, "rounding only");
}

// A ring of one drift and one cavity; returns the cavity's position.
int CavityRing(double V, double fMHz, double phase, bool ramp) {
    AddUnit("D", "DRIFT", 10.0);
    const int i = AddUnit("CAV", "RFCAV", 0.5);
    RFVoltage[i] = V;
    RFFrequency[i] = fMHz;
    NormalisedDef[i] = false;
    SyncPhase[i] = phase;
    UnitGroupCode[i] = ramp ? 1 : 0;
    RFOn = true;
    return i;
}

TEST_F(EnergyProfileTest, CavityGainsItsVoltageTimesTheTransitFactor) {
    // 1 MHz: the transit factor of 0.5 m is 1 - 1e-5, so the gain is V sin(phase at the cavity centre); the
    // phase is given at the entrance.
    SetNamedBeam(1, 1.0);
    CavityRing(100.0, 1.0, pi / 3, true);
    ASSERT_EQ(Profile(), ProfileDone);
    const double g1 = 1 + 1.0 / RestMass, v1 = c * std::sqrt(1 - 1 / (g1 * g1));
    const double centre = pi / 3 + 2 * pi * 1e6 * 0.25 / v1;
    ExpectClose(KinEnergy[3] - KinEnergy[1], 100e-6 * std::sin(centre), 1e-4, 0, "transit factor 1 - 1e-5");
    EXPECT_EQ(MomentumOffset[3], 0.0) << "the reference is accelerated, the offset stays";

    // 200 MHz: the gain is the field integral over the transit at (nearly) constant velocity.
    ResetAllTables();
    FillPhysicalTables();
    SetNamedBeam(1, 1.0);
    CavityRing(100.0, 200.0, pi / 3, true);
    ASSERT_EQ(Profile(), ProfileDone);
    double S = 0;
    const auto& A = Settings.DefaultCavityHarmonics;
    for (int k = 1; k <= 12; ++k) S += std::sin((2 * k - 1) * pi / 2) * A[k] / (2 * k - 1);
    const double g = 1 + 1.0 / RestMass, v = c * std::sqrt(1 - 1 / (g * g)), L = 0.5, w = 2 * pi * 200e6;
    double integral = 0;
    const int n = 20000;
    for (int j = 0; j < n; ++j) {
        const double s = -L / 2 + (j + 0.5) * L / n;
        double shape = 0;
        for (int k = 1; k <= 12; ++k) shape += A[k] * (pi / 2) / S * std::cos((2 * k - 1) * pi * s / L);
        integral += shape * std::sin(w * (s + L / 2) / v + pi / 3) * L / n;
    }
    const double expected = 100e-6 / L * integral;  // GeV per unit charge and nucleon
    ExpectClose(KinEnergy[3] - KinEnergy[1], expected, 2e-3, 0, "the velocity changes by 1e-4 in the cavity");
    ExpectClose(KinEnergy[3] - KinEnergy[1], expected, 0, 1e-9, "absolute check of the same");
}

// A cavity of no length (MAD-X rings have many) is a thin gap: the limit of the cavity's integration as its length
// goes to 0, to first order in the voltage, with every matrix entry a number.
TEST_F(EnergyProfileTest, CavityOfNoLengthIsTheThinLimitOfTheCavity) {
    InstallRFStepRoutines();
    // 50 MeV protons through 1 kV at 200 MHz: the focusing, of order 1/gamma^2, is well above rounding.
    auto gap = [this](double L, double V) {
        ResetAllTables();
        FillPhysicalTables();
        SetNamedBeam(1, 0.05);
        AddUnit("D", "DRIFT", 1.0);
        const int i = AddUnit("CAV", "RFCAV", L);
        RFVoltage[i] = V, RFFrequency[i] = 200, NormalisedDef[i] = false, SyncPhase[i] = 0.3, UnitGroupCode[i] = 1;
        RFOn = true;
        EXPECT_EQ(Profile(), ProfileDone) << "L " << L;
        ElemMatrices(false);
        return i;
    };
    const int i = gap(0, 1);
    ExpectClose(KinEnergy[i + 1] - KinEnergy[i], 1e-6 * std::sin(0.3), 1e-9, 0, "Z V sin(phase): the rounding of E");
    for (int r = 1; r <= 6; ++r)
        for (int k = 1; k <= 6; ++k) EXPECT_TRUE(std::isfinite(RTable(r, k)[i])) << "R" << r << k;
    const double ratio = Momentum[i] / Momentum[i + 1];
    for (const double m : {R11[i], R33[i], R55[i]}) EXPECT_EQ(m, 1.0);
    for (const double m : {R12[i], R34[i], R56[i]}) EXPECT_EQ(m, 0.0);
    for (const double m : {R22[i], R44[i], R66[i]}) ExpectClose(m, ratio, 1e-14, 0, "damping p0/p1");
    EXPECT_EQ(R21[i], R43[i]) << "both planes alike";
    const double thin21 = R21[i], thin65 = R65[i];
    EXPECT_GT(thin21, 0) << "an accelerating gap off crest defocuses";
    // The exact tracking crosses the gap at the particle's own phase: on the reference phase, its matrix.
    ExactLongTracking = true;
    OrbitX[2 * i - 1] = 1e-3, OrbitX[2 * i] = 2e-4, OrbitZ[2 * i - 1] = -1e-3, OrbitZ[2 * i] = 0;
    OrbitLong[2 * i - 1] = OrbitLong[2 * i] = 0;
    TrackElements(i, i + 1, false, false, true, true, false, false, false);
    ExpectClose(OrbitX[2 * i + 1], 1e-3, 1e-15, 0, "x");
    ExpectClose(OrbitX[2 * i + 2], thin21 * 1e-3 + R22[i] * 2e-4, 1e-12, 0, "x'");
    ExpectClose(OrbitZ[2 * i + 2], -thin21 * 1e-3, 1e-12, 0, "z'");
    ExactLongTracking = false;

    // A gap of 0.3 mm, integrated in its 12 steps: its length adds O(L) and its second-order focusing (V^2/L)
    // grows as it shrinks, so the thin limit lies within a few parts in 1e3 of it.
    const int j = gap(3e-4, 1);
    ExpectClose(R21[j], thin21, 5e-3, 0, "transverse focusing of a gap of 0.3 mm");
    ExpectClose(R65[j], thin65, 5e-3, 0, "longitudinal focusing of a gap of 0.3 mm");

    // Without voltage: the unit matrix of a marker.
    const int k = gap(0, 0);
    for (int r = 1; r <= 6; ++r)
        for (int c1 = 1; c1 <= 6; ++c1) EXPECT_EQ(RTable(r, c1)[k], r == c1 ? 1.0 : 0.0) << "R" << r << c1;
}

TEST_F(EnergyProfileTest, UnboundedStepCountsAreRefusedBeforeAnyTableIsWritten) {
    struct Case {
        const char* What;
        int CavitySteps, RfqSteps;
        bool Refused;
    };
    const Case cases[] = {
        {"a cavity of 2147483647 steps", 2147483647, 12, true}, {"a cavity of 0 steps", 0, 12, true},
        {"an RFQ cell of 181 steps", 12, 181, true},            {"the largest counts", 180, 180, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        ResetAllTables();
        FillPhysicalTables();
        SetNamedBeam(1, 1.0);
        const int i = CavityRing(100.0, 1.0, pi / 3, true);
        AuxCavitySets[1].Name = "CAV";
        AuxCavitySets[1].Steps = k.CavitySteps;
        AuxCavitySets[1].TotalLength = 0.5;
        const int q = AddUnit("RFQ", "RFQC1", 0.1);
        AuxRFQData.Steps = k.RfqSteps;
        KinEnergy[i + 1] = -7;  // a value the profile would overwrite
        std::vector<std::string> shown;
        SetMessageBoxHandler([&](std::string_view text, std::string_view, unsigned) {
            shown.emplace_back(text);
            return 1;
        });
        const int status = Profile();
        EXPECT_EQ(status, k.Refused ? ProfileRefused : ProfileDone);
        EXPECT_EQ(FirstUnboundedRfUnit(), k.Refused ? (k.CavitySteps == 12 ? q : i) : 0);
        if (k.Refused) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].find("The maximum number of steps allowed = 180"), std::string::npos);
            EXPECT_EQ(KinEnergy[i + 1], -7) << "nothing written";
        }
    }
}

// Accelerating RFQ cells behind a drift: 5 MeV protons, 100 kV vanes of modulation 2 and aperture 3 mm, cells
// of 0.05 m at the frequency whose half RF wavelength beta lambda / 2 is one cell, entry phase -0.5 rad.
class RfqCellChainTest : public EnergyProfileTest {
protected:
    void Build(const std::vector<std::string>& keys, int slices) {
        SetNamedBeam(1, 0.005);
        AddUnit("D", "DRIFT", 0.1);
        const double gamma = 1 + 0.005 / RestMass, beta = std::sqrt(1 - 1 / (gamma * gamma));
        for (const std::string& key : keys)
            for (int j = 0; j < slices; ++j) {
                const int i = AddUnit("Q" + key, key, 0.05 / slices);
                RFVoltage[i] = 100, RFFrequency[i] = 1e-6 * beta * c / 0.1, NormalisedDef[i] = false;
                VaneModulation[i] = 2, HalfGap[i] = 0.003, SyncPhase[i] = -0.5, UnitGroupCode[i] = 1;
            }
        AddUnit("D", "DRIFT", 0.1);
        AuxRFQData.Slices = slices;
        AuxRFQData.Steps = 24;
        RFPresent = RFOn = true;
        InstallRFStepRoutines();
        ASSERT_EQ(Profile(), ProfileDone);
        ElemMatrices(false);
    }
};

TEST_F(RfqCellChainTest, EachKindOfCellGivesItsMatricesTheProfilesMomentum) {
    // The transverse blocks damp the slopes by beta gamma in / out, the longitudinal one alike.
    for (const char* key : {"RFQC1", "RFQC2", "RFQC3", "RFQC4", "RFQC5", "RFQC6", "RFQC7", "RFQC8"})
        for (int slices : {1, 3}) {
            SCOPED_TRACE(std::string(key) + " in " + std::to_string(slices) + " slices");
            ResetAllTables();
            FillPhysicalTables();
            Build({key}, slices);
            const int first = 2, last = 1 + slices;
            ASSERT_GT(std::abs(Momentum[last + 1] / Momentum[first] - 1), 1e-4) << "the cell changes the energy";
            for (int i = first; i <= last; ++i) {
                const double ratio = Momentum[i] / Momentum[i + 1];
                // The same steps with the same rounding: agreement to a few units of 1e-16 per step.
                ExpectClose(R11[i] * R22[i] - R12[i] * R21[i], ratio, 1e-12, 0, "horizontal determinant");
                ExpectClose(R33[i] * R44[i] - R34[i] * R43[i], ratio, 1e-12, 0, "vertical determinant");
                ExpectClose(R55[i] * R66[i] - R56[i] * R65[i], ratio, 1e-12, 0, "longitudinal determinant");
            }
        }
}

TEST_F(RfqCellChainTest, TwissThroughAcceleratingCellsFollowTheirMatrices) {
    std::vector<std::string> keys;
    for (int j = 0; j < 10; ++j) keys.insert(keys.end(), {"RFQC1", "RFQC2"});
    Build(keys, 1);
    const int n = UnitCount;
    BetaX[1] = 1.5, AlphaX[1] = 0.4, BetaZ[1] = 0.8, AlphaZ[1] = -0.3;
    EmittanceX[1] = 10, EmittanceZ[1] = 6, Transmission[1] = 1;
    int status = 0;
    PropagateTwiss(1, n, status);
    ASSERT_EQ(status, 1);
    ASSERT_LT(Momentum[1] / Momentum[n + 1], 0.97) << "the cells accelerate";
    // The beam's sigma matrix of each plane carried through the unit matrices themselves.
    struct Plane {
        const char* Name;
        PosTable &Beta, &Alpha, &Emittance;
        PosTable &M11, &M12, &M21, &M22;
    };
    const Plane planes[] = {{"x", BetaX, AlphaX, EmittanceX, R11, R12, R21, R22},
                            {"z", BetaZ, AlphaZ, EmittanceZ, R33, R34, R43, R44}};
    for (const Plane& k : planes) {
        SCOPED_TRACE(k.Name);
        const double e0 = k.Emittance[1], b0 = k.Beta[1], a0 = k.Alpha[1];
        double s11 = e0 * b0, s12 = -e0 * a0, s22 = e0 * (1 + a0 * a0) / b0;
        for (int i = 1; i <= n; ++i) {
            const double m11 = k.M11[i], m12 = k.M12[i], m21 = k.M21[i], m22 = k.M22[i];
            const double t11 = m11 * m11 * s11 + 2 * m11 * m12 * s12 + m12 * m12 * s22;
            const double t12 = m11 * m21 * s11 + (m11 * m22 + m12 * m21) * s12 + m12 * m22 * s22;
            const double t22 = m21 * m21 * s11 + 2 * m21 * m22 * s12 + m22 * m22 * s22;
            s11 = t11, s12 = t12, s22 = t22;
            // Rounding of 22 two-by-two products: 1e-12 relative.
            ExpectClose(k.Emittance[i + 1] * k.Beta[i + 1], s11, 1e-12, 0, "beam size squared");
            ExpectClose(-k.Emittance[i + 1] * k.Alpha[i + 1], s12, 1e-12, 1e-15, "correlation");
        }
        ExpectClose(k.Emittance[n + 1], std::sqrt(s11 * s22 - s12 * s12), 1e-12, 0, "emittance from sigma");
        ExpectClose(k.Emittance[n + 1] * Momentum[n + 1], e0 * Momentum[1], 1e-12, 0, "eps beta gamma conserved");
    }
    BetaLong[1] = 2, AlphaLong[1] = 0.1, EmittanceLong[1] = 4;
    PropagateLongTwiss(1, n, status);
    ASSERT_EQ(status, 1);
    ExpectClose(EmittanceLong[n + 1] * Momentum[n + 1], 4 * Momentum[1], 1e-12, 0, "longitudinal eps beta gamma");
}

TEST_F(EnergyProfileTest, CavityWithoutRampRaisesTheOffset) {
    SetNamedBeam(1, 1.0);
    CavityRing(100.0, 1.0, pi / 2, false);
    ASSERT_EQ(Profile(), ProfileDone);
    EXPECT_EQ(KinEnergy[3], KinEnergy[1]);
    // dE = beta^2 E_total dp/p.
    const double g = 1 + 1.0 / RestMass, b2 = 1 - 1 / (g * g);
    ExpectClose(MomentumOffset[3], 100e-6 / (b2 * (1.0 + RestMass)), 1e-4, 0, "transit factor 1 - 1e-5");
}

TEST_F(EnergyProfileTest, HarmonicCavityIteratesTheRevolutionTime) {
    SetNamedBeam(1, 0.01);
    const int i = AddUnit("CAV", "RFCAV", 0.5);
    AddUnit("D", "DRIFT", 10.0);
    RFVoltage[i] = 5000.0;
    SyncPhase[i] = pi / 2;
    UnitGroupCode[i] = 1;
    RFOn = true;
    NormalisedDef[i] = true;
    RFFrequency[i] = 1.0;  // harmonic number 1
    ASSERT_EQ(Profile(), ProfileDone);
    EXPECT_GT(KinEnergy[2], KinEnergy[1]);
    const double T = RevolutionTime;
    const double entry = 10.5 / (std::sqrt(1 - std::pow(1 / (1 + 0.01 / RestMass), 2)) * c);
    EXPECT_LT(T, entry) << "the accelerated particle comes round sooner";
    ExpectClose(TimeOfFlight(1, 2), T, 0, 1e-12, "converged to the time of flight of the last pass");
}

TEST_F(EnergyProfileTest, ScattererLowersTheEnergyOrStopsTheBeam) {
    SetNamedBeam(1, 0.1);
    AddUnit("S", "SCATR", 0.01);
    AddUnit("D", "DRIFT", 1.0);
    const int s = AddScatterSet("S", "Water", 10, 18.015, 1.0, 36.08, 59.9, 83.3);
    UnitGroupCode[1] = 1;
    ScatterersOn = true;
    ASSERT_EQ(Profile(), ProfileDone);
    EXPECT_EQ(KinEnergy[2], 0.1 - ProtonStoppingPower(s, 1, 0.01, 0.1));
    EXPECT_LT(KinEnergy[2], 0.0925);
    EXPECT_EQ(KinEnergy[3], KinEnergy[2]);

    AuxScatterSets[s].Material = "Lead";
    AuxScatterSets[s].Density = 11.35;
    UnitLength[1] = 0.1;
    MomentumOffset[1] = 0;
    EXPECT_EQ(Profile(), ProfileStopped);
    for (int k = 2; k <= 3; ++k) {
        EXPECT_EQ(KinEnergy[k], 0.0);
        EXPECT_EQ(Momentum[k], 0.0);
        EXPECT_EQ(MomentumOffset[k], 0.0);
    }
}

TEST_F(EnergyProfileTest, DegraderSlicesTakeTheLossIntegratedFromTheDegradersEntrance) {
    // 83 MeV/u carbon ions through water in three slices of 5 mm: behind slice j the energy is that of the
    // stopping power integrated over j x 5 mm, for the reference (ramp bit set) and for a beam off it (clear).
    // Its range is 18.5 mm, so a fourth slice stops it.
    for (bool ramp : {true, false}) {
        SCOPED_TRACE(ramp ? "reference slowed" : "reference kept");
        ResetAllTables();
        FillPhysicalTables();
        SetCarbonBeam(0.083);
        for (int j = 0; j < 3; ++j) UnitGroupCode[AddUnit("W", "SCATR", 0.005)] = ramp ? 1 : 0;
        AddUnit("D", "DRIFT", 1.0);
        const int s = AddScatterSet("W", "Water", 3, 5.68, 1.0, 36.08, 0, 0, 1, 3);
        ScatterersOn = true;
        ASSERT_EQ(Profile(), ProfileDone);
        for (int j = 1; j <= 3; ++j) {
            const double E = BetheExit(s, 12, 0.083, 0.005 * j);
            if (ramp) {
                ExpectClose(KinEnergy[1 + j], E, 1e-6, 0, "Runge-Kutta steps against Simpson's rule");
            } else {
                EXPECT_EQ(KinEnergy[1 + j], 0.083);
                const double g = 1 + 12 * E / RestMass, p = RestMass * std::sqrt(g * g - 1) / 12;
                ExpectClose(MomentumOffset[1 + j], p / Momentum[1] - 1, 1e-6, 0, "as the energy");
            }
        }
        for (int k = 1; k <= UnitCount; ++k) UnitGroupCode[k] = ramp ? 1 : 0;
        AuxScatterSets[s].Slices = 4;
        UnitType[4] = "SCATR";
        UnitName[4] = "W";
        UnitLength[4] = 0.005;
        EXPECT_EQ(Profile(), ProfileStopped) << "20 mm are beyond the range";
        EXPECT_EQ(Momentum[5], 0.0);
        EXPECT_EQ(MomentumOffset[5], 0.0);
        EXPECT_GT(ramp ? KinEnergy[4] : MomentumOffset[4] + 1, 0.0) << "through 15 mm";
    }
}

TEST_F(EnergyProfileTest, UserMatrixChangesMomentumOrOffset) {
    struct Case { bool ramp; double entryOffset, momentumFactor, exitOffset; };
    for (const Case& k : {Case{true, 0.002, 1.01, 0.002 / 1.01}, Case{false, 0.002, 1.0, 0.012}}) {
        ResetAllTables();
        SetNamedBeam(1, 0.3);
        const int i = AddUnit("M", "MATRX", 0.0);
        AddUnit("D", "DRIFT", 1.0);
        AuxMatrixSets[1].Name = "M";
        AuxMatrixSets[1].MomentumGain = 0.01;
        UnitGroupCode[i] = k.ramp ? 1 : 0;
        MomentumOffset[1] = k.entryOffset;
        ASSERT_EQ(Profile(), ProfileDone);
        ExpectClose(Momentum[2], k.momentumFactor * Momentum[1], 1e-15, 0, "rounding only");
        ExpectClose(MomentumOffset[2], k.exitOffset, 1e-14, 0, "rounding only");
    }
}

TEST_F(EnergyProfileTest, ElectronRingRadiatesTheClassicalLossPerTurn) {
    SetNamedBeam(2, 3.0);
    const double rho = 10.0;
    for (int k = 0; k < 8; ++k) {
        AddUnit("D", "DRIFT", 2.0);
        const int b = AddUnit("B", "SBEND", rho * pi / 4);
        BendAngleX[b] = pi / 4;
    }
    SynchrotronRadiationOn = true;
    ASSERT_EQ(Profile(), ProfileDone);
    const double E = 3.0 + RestMass;
    const double U0 = 8.8463e-5 * std::pow(E, 4) / rho;  // GeV per turn, C_gamma = 8.8463e-5 m/GeV^3
    ExpectClose(MomentumOffset[17], -U0 / E, 1e-4, 0, "beta = 1 to 1e-8; rounded radiation constants");
    ExpectClose(U0, 0.00071704, 1e-4, 0, "3 GeV, rho 10 m: 0.717 MeV per turn");
}

// An electrostatic dipole (EPOLE of order 1 or -1) radiates as the EBEND of its frame, in either plane. (It had
// not radiated.)
TEST_F(EnergyProfileTest, ElectrostaticDipolesRadiateAsTheBendsOfTheirFrames) {
    std::vector<double> offsets[2];
    for (bool dipoles : {true, false}) {
        ResetAllTables();
        SetNamedBeam(2, 3.0);
        for (int k = 0; k < 4; ++k) {
            AddUnit("D", "DRIFT", 2.0);
            const int b = AddUnit(k % 2 ? "V" : "H", dipoles ? "EPOLE" : "EBEND", 2.5);
            if (dipoles) MultipoleOrder[b] = k % 2 ? -1 : 1, EMultipoleKnL[b] = 0.2 + 0.1 * k;
            else (k % 2 ? EBendAngleZ : EBendAngleX)[b] = (k % 2 ? 1 : -1) * (0.2 + 0.1 * k);
        }
        SynchrotronRadiationOn = true;
        ASSERT_EQ(Profile(), ProfileDone);
        for (int i = 1; i <= UnitCount + 1; ++i) offsets[dipoles ? 0 : 1].push_back(MomentumOffset[i]);
    }
    EXPECT_LT(offsets[0].back(), -1e-6);
    for (std::size_t i = 0; i < offsets[0].size(); ++i) EXPECT_EQ(offsets[0][i], offsets[1][i]) << "position " << i + 1;
}

TEST_F(EnergyProfileTest, EnvelopeOffsetAndMomentumSpreadAfterAScatterer) {
    SetNamedBeam(1, 0.2);
    AddUnit("D", "DRIFT", 1.0);
    AddUnit("S", "SCATR", 0.005);
    AddUnit("D", "DRIFT", 1.0);
    const int s = AddScatterSet("S", "Copper", 29, 63.546, 8.96, 12.86, 84.2, 137.3);
    UnitGroupCode[2] = 1;
    ScatterersOn = true;
    MomentumOffset[1] = 0.002;
    ASSERT_EQ(Profile(), ProfileDone);
    EnvelopeMomentumOffset[1] = 0.001;
    MomentumSpread[1] = 0.001;
    BunchedBeam = false;
    EnvelopeMomentumProfile();
    EXPECT_DOUBLE_EQ(EnvelopeMomentumOffset[1], 0.003);
    for (int k = 2; k <= 4; ++k) EXPECT_DOUBLE_EQ(EnvelopeMomentumOffset[k], 0.001 + MomentumOffset[k]);
    EXPECT_EQ(MomentumSpread[2], 0.001);
    // Bohr straggling of 5 mm copper (Z/A 0.45636, ICRU Report 49), converted with dE = beta^2 E_total dp/p at
    // the exit energy.
    const double E = KinEnergy[3], g = 1 + E / RestMass, b2 = 1 - 1 / (g * g);
    const double omega2 = 0.1569 * 8.96 * 0.45636 * 0.5 * (1 - b2 / 2) / (1 - b2) * 1e-6;

    const double rms = std::sqrt(omega2) / (b2 * (E + RestMass));
    ExpectClose(MomentumSpread[3], 2 * SigmasLong * rms + 0.001, 1e-12, 0, "full spread grows by 2 sigmas rms");
    EXPECT_EQ(MomentumSpread[4], MomentumSpread[3]);
    (void)s;
}

}  // namespace
}  // namespace latticor::testing
