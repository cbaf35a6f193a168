// Beam kinematics against the relativistic closed forms, and the refusal of beams without charge or energy.
#include <cmath>
#include <string>
#include <vector>

#include "BeamFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "core/MathHelpers.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Compares energy, momentum, velocity and rigidities with closed forms worked out here, then
// checks how unusable beams are turned away. SetNamedBeam or SetCarbonBeam loads a particle into
// the globals; ParticleKinematics converts energy to momentum or back and leaves gamma, beta and
// both rigidities in shared scalars, which a later call overwrites. Energy and momentum are per
// nucleon, while RestMass is that of the whole ion. ParticleKinematics and TimeOfFlight refuse by
// throwing UndefinedValue, whereas EnergyProfile shows a message box and returns ProfileRefused.
constexpr double c = 299792458.0;

class KinematicsTest : public LatticorTest {};

struct KinCase {
    bool carbon;
    double E;  // GeV/u
};

TEST_F(KinematicsTest, EnergyAndMomentumAgreeWithClosedForms) {
    const std::vector<KinCase> cases = {{false, 0.001}, {false, 0.2}, {false, 1.0}, {false, 20.0},
                                        {true, 0.01},   {true, 0.4},  {true, 5.0}};
    for (const KinCase& kc : cases) {
        if (kc.carbon) SetCarbonBeam(kc.E); else SetNamedBeam(1, kc.E);
        const int A = kc.carbon ? 12 : 1;
        const double M = RestMass, q = kc.carbon ? 6 : 1;
        double E = kc.E, p = 0;
        // With true the energy is the entry and the momentum is written; with false it is the
        // other way round.
        ParticleKinematics(E, p, true);
        // The energy per nucleon is multiplied by A before it meets the ion's mass: carbon at 0.4
        // GeV/u has 4.8 GeV of kinetic energy.
        const double gamma = (A * kc.E + M) / M;  // total over rest energy
        const double beta = std::sqrt(gamma * gamma - 1) / gamma;
        const double pIon = std::sqrt(std::pow(A * kc.E + M, 2) - M * M);  // E^2 = p^2 + M^2
        SCOPED_TRACE((kc.carbon ? "carbon " : "proton ") + std::to_string(kc.E));
        EXPECT_EQ(MassNumber, A);
        ExpectClose(RelGamma, gamma, 1e-13, 0, "double rounding only");
        ExpectClose(RelBeta, beta, 1e-9, 0, "beta from 1 - 1/gamma^2 loses digits at low energy");
        ExpectClose(p * A, pIon, 1e-9, 0, "same");
        ExpectClose(MagRigidity, pIon * 1e9 / (q * c), 1e-9, 0, "B rho = p / (q e)");
        // The factor 1e6 turns GeV into kV, where the magnetic rigidity above needs 1e9 for eV.
        ExpectClose(ElecRigidity, pIon * beta * 1e6 / q, 1e-9, 0, "E rho = p v / (q e)");
        // The energy starts at 0, so a reverse call that wrote nothing would fail the comparison.
        double back = 0, pIn = p;
        ParticleKinematics(back, pIn, false);
        ExpectClose(back, kc.E, 1e-9, 0, "the reverse call returns the energy");
    }
}

// With T = 1 and m = 0.93827, gamma is 1 + 1.06579 = 2.06579 and p is sqrt(1 + 1.87654) = 1.69604.
// The tolerances on these are half a unit of the last digit given.
TEST_F(KinematicsTest, ProtonOfOneGeVGivesTheTabulatedValues) {
    SetNamedBeam(1, 1.0);
    double E = 1.0, p = 0;
    ParticleKinematics(E, p, true);
    // The proton of CODATA 2018, 0.93827208816 GeV: gamma = 1 + 1/m, p = sqrt(T^2 + 2 T m).
    ExpectClose(RelGamma, 2.06579, 0, 5e-6, "five decimals given");
    ExpectClose(RelBeta, 0.87503, 0, 5e-6, "five decimals given");
    ExpectClose(p, 1.69604, 0, 5e-6, "five decimals given");
    ExpectClose(MagRigidity, 5.6574, 0, 5e-5, "four decimals given");
    // Momentum times beta is T (T + 2 m) / (T + m) = 2.87654 / 1.93827 = 1.484077 GeV, hence
    // 1484077 kV for one charge.
    ExpectClose(ElecRigidity, 1484077, 0, 1.0, "whole kV given");
}

TEST_F(KinematicsTest, NegativeChargeGivesTheSameRigiditiesAsPositive) {
    SetCarbonBeam(0.3, 6);
    double E = 0.3, p = 0;
    ParticleKinematics(E, p, true);
    // Copied before the second call overwrites the shared scalars. The rigidities go by the size
    // of the charge; a signed charge would turn them negative.
    const double b = MagRigidity, e = ElecRigidity;
    SetCarbonBeam(0.3, -6);
    ParticleKinematics(E, p, true);
    EXPECT_DOUBLE_EQ(MagRigidity, b);
    EXPECT_DOUBLE_EQ(ElecRigidity, e);
    // Carbon 6+: B rho uses 12 p / 6.
    ExpectClose(MagRigidity, 12 * p * 1e9 / (6 * c), 1e-12, 0, "rounding only");
}

// Both ends of the range count. The first two units run at the beam's 0.1 GeV, with beta about
// 0.428, and the third at 0.3 GeV, so a sum that used one energy throughout would be off.
TEST_F(KinematicsTest, TimeOfFlightSumsLengthOverVelocity) {
    SetNamedBeam(1, 0.1);
    AddUnit("D1", "DRIFT", 2.0);
    AddUnit("D2", "DRIFT", 3.0);
    AddUnit("D3", "DRIFT", 1.5);
    KinEnergy[2] = 0.1;
    KinEnergy[3] = 0.3;
    auto v = [](double E) {
        const double g = 1 + E / RestMass;
        return c * std::sqrt(1 - 1 / (g * g));
    };
    ExpectClose(TimeOfFlight(1, 3), 2.0 / v(0.1) + 3.0 / v(0.1) + 1.5 / v(0.3), 1e-12, 0, "rounding only");
    ExpectClose(TimeOfFlight(2, 2), 3.0 / v(0.1), 1e-12, 0, "a = b gives the one position");
    // This must follow the call for position 2 alone: after the range 1 to 3 the scalars would
    // belong to 0.3 GeV.
    ExpectClose(RelBeta, v(0.1) / c, 1e-12, 0, "the scalars hold the last energy used");
}

TEST_F(KinematicsTest, ChargeStateZeroIsRefused) {
    SetNamedBeam(1, 1.0);
    // Written after SetNamedBeam, so that the zero is the charge state the calls below see.
    ChargeState = 0;
    double E = 1.0, p = 0;
    EXPECT_THROW(ParticleKinematics(E, p, true), UndefinedValue);

    AddUnit("D", "DRIFT", 1.0);
    std::vector<std::string> shown;
    // The handler takes the place of the real box, so the test records the text and does not wait
    // for a user.
    SetMessageBoxHandler([&](std::string_view text, std::string_view caption, unsigned) {
        shown.push_back(std::string(caption) + ": " + std::string(text));
        return 1;
    });
    int status = 0;
    // A marker value, so that any write to the table by the refused profile would be noticed.
    Momentum[2] = 123;
    EnergyProfile(status, true);
    EXPECT_EQ(status, ProfileRefused);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(0, 7), "ERROR: ");
    EXPECT_EQ(Momentum[2], 123) << "a refused profile leaves the tables as they were";
}

// An energy or momentum whose kinematics would not be finite numbers is refused before anything is written; the
// largest values that stay finite are taken.
TEST_F(KinematicsTest, EntriesWithKinematicsBeyondTheRangeOfNumbersAreRefused) {
    struct Case {
        const char* Name;
        double Value;
        bool FromEnergy;
        double Mass;  // GeV, the user ion's
        const char* Refusal;  // empty: taken
    };
    // The upper cases follow from the range of a double: 1.3e154 / 0.938 squared is about
    // 1.92e308, above the largest double of 1.80e308, and 1 / 1e-320 overflows as well. At the
    // lower end 1e-12 GeV raises gamma by about 1.07e-12, well above the spacing of 2.2e-16 at 1,
    // so it is kept, while 1e-300 vanishes in the sum.
    const Case cases[] = {
        {"proton momentum whose gamma overflows", 1.3e154, false, 0,
         "Momentum too high: the beam kinematics are not finite."},
        {"proton momentum whose electric rigidity overflows", 1.3e153, false, 0,
         "Momentum too high: the beam kinematics are not finite."},
        {"proton energy whose electric rigidity overflows", 1e154, true, 0,
         "Kinetic energy too high: the beam kinematics are not finite."},
        {"a user ion of a subnormal mass", 1.0, true, 1e-320,
         "Kinetic energy too high: the beam kinematics are not finite."},
        // Values above 0 whose gamma rounds to 1: no momentum or rigidity for the optics to divide by.
        {"proton energy of 1e-300 GeV", 1e-300, true, 0,
         "Kinetic energy too low: the beam's momentum and rigidity come out as zero."},
        {"proton momentum of 1e-20 GeV/c", 1e-20, false, 0,
         "Momentum too low: the beam's energy and speed come out as zero."},
        {"a low proton energy the kinematics resolve", 1e-12, true, 0, ""},
        {"a high but finite proton momentum", 1e150, false, 0, ""},
        {"a high but finite proton energy", 1e150, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A mass of 0 in the table means the proton; the subnormal mass has to be set up by hand
        // as a user ion.
        if (c.Mass > 0) {
            ParticleIndex = FirstUserIonCode;
            UserIonA1 = 1;
            RestMass = c.Mass;
            ChargeState = 1;
        } else {
            SetNamedBeam(1, 1.0);
        }
        // Both variables start with plausible values and one is replaced by the entry, so the
        // other shows whether a refused call wrote its result.
        double E = 1.0, p = 1.696, entry = c.Value;
        (c.FromEnergy ? E : p) = entry;
        // The 7 is a marker: a refused call must leave these four scalars as they are.
        RelGamma = RelBeta = MagRigidity = ElecRigidity = 7;
        // KinematicsRefusal returns as text what ParticleKinematics throws, so the two must agree
        // word for word, and an empty text means the entry is taken.
        EXPECT_EQ(KinematicsRefusal(c.Value, c.FromEnergy), c.Refusal);
        if (*c.Refusal) {
            try {
                ParticleKinematics(E, p, c.FromEnergy);
                // Reached when nothing was thrown; without it a refusal that did not happen would
                // go unreported here.
                ADD_FAILURE() << "taken";
            } catch (const UndefinedValue& e) {
                EXPECT_EQ(std::string(e.what()), c.Refusal);
            }
            EXPECT_EQ((c.FromEnergy ? p : E), c.FromEnergy ? 1.696 : 1.0) << "nothing written";
            for (double v : {RelGamma, RelBeta, MagRigidity, ElecRigidity}) EXPECT_EQ(v, 7);
        } else {
            ParticleKinematics(E, p, c.FromEnergy);
            for (double v : {E, p, RelGamma, RelBeta, MagRigidity, ElecRigidity}) EXPECT_TRUE(std::isfinite(v));
            EXPECT_GT(MagRigidity, 0);
        }
    }
}

// Both directions are tried, with the entry momentum zeroed as well, since with false the profile
// starts from Momentum[1] and not from the energy.
TEST_F(KinematicsTest, ZeroEntryEnergyIsRefused) {
    for (bool fromEnergy : {true, false}) {
        ResetAllTables();
        SetNamedBeam(1, 0.0);
        Momentum[1] = 0;
        AddUnit("D", "DRIFT", 1.0);
        int boxes = 0;
        SetMessageBoxHandler([&](std::string_view, std::string_view caption, unsigned) {
            EXPECT_EQ(caption, "ERROR");
            ++boxes;
            return 1;
        });
        int status = 0;
        EnergyProfile(status, fromEnergy);
        EXPECT_EQ(status, ProfileRefused);
        EXPECT_EQ(boxes, 1);
    }
}

// Zero, a negative value and NaN share one message. NaN makes every ordering comparison false, so
// a test for "at or below zero" would let it through; the entry has to be required to be above
// zero.
TEST_F(KinematicsTest, ARefusedEntryNamesItsReason) {
    struct Case {
        const char* Name;
        double Value;
        bool FromEnergy;
        int Charge;
        double Mass;  // GeV; 0: the proton's
        const char* Reason;  // the first line of the box
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"charge state 0", 1.0, true, 0, 0, "The beam particle has charge state 0."},
        {"no rest mass", 1.0, false, 1, -1, "The beam particle has no mass."},
        {"zero energy", 0.0, true, 1, 0, "The beam energy is zero."},
        {"negative momentum", -2.0, false, 1, 0, "The beam energy is zero."},
        {"energy not a number", nan, true, 1, 0, "The beam energy is zero."},
        {"energy beyond the numbers", 1e154, true, 1, 0, "The beam energy is too high: its kinematics are not finite."},
        {"momentum beyond the numbers", 1.3e154, false, 1, 0,
         "The beam energy is too high: its kinematics are not finite."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetAllTables();
        SetNamedBeam(1, c.Value);
        // The value goes into both the energy and the momentum, and FromEnergy decides which of
        // them the profile reads.
        Momentum[1] = c.Value;
        ChargeState = c.Charge;
        // A mass of 0 in the table keeps the proton's own, so -1 stands for the particle without
        // mass.
        if (c.Mass != 0) RestMass = c.Mass;
        AddUnit("D", "DRIFT", 1.0);
        std::vector<std::string> shown;
        SetMessageBoxHandler([&](std::string_view text, std::string_view caption, unsigned) {
            // The first line, up to the carriage return, is compared; if there is none, find
            // returns npos and substr takes the whole text.
            shown.push_back(std::string(caption) + ": " + std::string(text.substr(0, text.find('\r'))));
            return 1;
        });
        int status = 0;
        EnergyProfile(status, c.FromEnergy);
        EXPECT_EQ(status, ProfileRefused);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], std::string("ERROR: ") + c.Reason);
    }
}

// The first unit still has a finite time; the refusal comes from position 2, where the velocity is
// zero and length over velocity has no value.
TEST_F(KinematicsTest, TimeOfFlightToAStoppedBeamIsRefused) {
    SetNamedBeam(1, 0.1);
    AddUnit("D1", "DRIFT", 2.0);
    AddUnit("D2", "DRIFT", 3.0);
    KinEnergy[2] = 0;
    EXPECT_THROW(TimeOfFlight(1, 2), UndefinedValue);
}

// Codes 1 to 8 have fixed mass numbers. Codes 9 and 10 read the two user ions, and code 102 adds
// NeutronCount to the charge number, so these globals must be set before the call.
TEST_F(KinematicsTest, MassNumbersOfTheSpeciesCodes) {
    const int expected[] = {1, 1, 1, 2, 2, 3, 1, 1};
    for (int code = 1; code <= 8; ++code) EXPECT_EQ(MassNumberOfSpecies(code), expected[code - 1]) << code;
    UserIonA1 = 7;
    UserIonA2 = 40;
    EXPECT_EQ(MassNumberOfSpecies(9), 7);
    EXPECT_EQ(MassNumberOfSpecies(10), 40);
    NeutronCount = 146;
    EXPECT_EQ(MassNumberOfSpecies(102), 238) << "uranium: 92 + 146";
}

}  // namespace
}  // namespace latticor::testing
