// Highland's multiple-scattering angle: the worked lead case, a table of materials and thicknesses against the
// formula in centimetre-MeV form, the charge sign, the zero cases, the checks and the ion defaults.
#include <cmath>
#include <string>
#include <vector>

#include "AidsFixtures.h"
#include "aids/HighlandAngle.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// These tests compare the scattering angle from HighlandAngle with one worked value and with a
// second, independently written form of the formula. Material joins a row of the materials table
// to a thickness and beam values, and the resulting input goes through CheckHighlandValues before
// its angle is compared with a number. Further tests fix which field a faulty input is reported
// for, and how the ion defaults are read from the global beam state.
class HighlandAngleTest : public LatticorTest {};

// Density and radiation length are text in the table and std::stod throws on empty text, so row
// 11, whose density is empty, cannot be passed here. L is in metres.
THighlandInput Material(int item, double L, long long Z, long long A, double pu, double beta) {
    const THighlandMaterial& m = HighlandMaterials[item];
    return THighlandInput{L, std::stod(std::string(m.Density)), std::stod(std::string(m.RadiationLength)), Z, A, pu,
                          beta};
}

TEST_F(HighlandAngleTest, LeadFoilOfAProtonAtOneGeV) {
    EXPECT_EQ(HighlandMaterials[0].Name, "Pb");
    const THighlandInput in = Material(0, 0.0001, 1, 1, 1.0, 1.0);
    ASSERT_FALSE(CheckHighlandValues(in));
    // Rounding to 1.5158e-3 can hide up to 5e-8, a relative 3.3e-5, so a tolerance below that
    // could reject a correct angle.
    ExpectClose(HighlandAngle(in), 1.5158e-3, 5e-5, 0, "five significant digits given");
}

// theta0 = (14.1 MeV/(p beta c)) |Z| sqrt(L/L_R) (1 + log10(L/L_R)/9) with L_R = X0/rho in cm.
TEST_F(HighlandAngleTest, MaterialsAndThicknessesFollowTheFormula) {
    struct Case {
        int item;
        double L;  // m
        long long Z, A;
        double pu, beta;
    };
    const std::vector<Case> cases = {{1, 2e-5, 1, 1, 0.5, 0.47}, {2, 1e-3, 6, 12, 0.8, 0.65}, {3, 5e-4, 1, 1, 2, 0.9},
                                     {4, 2e-3, 2, 4, 0.3, 0.3}, {5, 1e-4, 92, 238, 1.5, 0.85}, {6, 0.01, 1, 1, 0.2, 0.2},
                                     {7, 2.5e-4, 1, 1, 3, 0.95}, {8, 1.0, 1, 1, 0.1, 0.1},     {9, 3e-3, 8, 16, 1, 0.73},
                                     {10, 0.02, -1, 1, 0.05, 0.05}};
    for (const Case& c : cases) {
        const THighlandMaterial& m = HighlandMaterials[c.item];
        SCOPED_TRACE(std::string(m.Name));
        const THighlandInput in = Material(c.item, c.L, c.Z, c.A, c.pu, c.beta);
        ASSERT_FALSE(CheckHighlandValues(in));
        const double LR = std::stod(std::string(m.RadiationLength)) / std::stod(std::string(m.Density));  // cm
        const double x = 100 * c.L / LR;
        // pu is per nucleon: A = 12 at 0.8 gives 9600 MeV/c for the whole ion.
        const double pMeV = 1000.0 * c.A * c.pu;
        const double theta = 14.1 / (pMeV * c.beta) * std::abs(double(c.Z)) * std::sqrt(x) * (1 + std::log10(x) / 9);
        ExpectClose(HighlandAngle(in), theta, 1e-13, 0, "the same formula in other units");
    }
}

TEST_F(HighlandAngleTest, ChargeSignAndEmptyScatterers) {
    const THighlandInput plus = Material(3, 1e-3, 2, 4, 0.5, 0.5);
    THighlandInput minus = plus;
    minus.Charge = -2;
    EXPECT_EQ(HighlandAngle(minus), HighlandAngle(plus));
    THighlandInput none = plus;
    // Put straight into the formula, a thickness of 0 gives 0 times minus infinity, which is NaN,
    // so an exact 0 needs this case treated apart.
    none.Thickness = 0;
    EXPECT_FALSE(CheckHighlandValues(none)) << "a thickness of 0 is accepted";
    EXPECT_EQ(HighlandAngle(none), 0.0);
    // Restores the thickness, so the next zero comes from the charge alone.
    none = plus;
    none.Charge = 0;
    EXPECT_EQ(HighlandAngle(none), 0.0);
}

TEST_F(HighlandAngleTest, ChecksOfTheFieldsInOrder) {
    struct Case {
        THighlandInput in;
        int field, code;
    };
    // A field's number is its position in the initialiser. Each row fills just enough fields to
    // pass the earlier checks, and the first fault wins: row 1 reports the thickness although the
    // zeros after it would fail too. Charge, field 4, passes as -5 and as 0.
    const std::vector<Case> cases = {
        {{-1e-4, 0, 0, 0, 0, 0, 0}, 1, 1006}, {{1e-4, 0, 0, 0, 0, 0, 0}, 2, 1005},
        {{1e-4, 1, -1, 0, 0, 0, 0}, 3, 1005}, {{1e-4, 1, 1, 0, 0, 0, 0}, 5, 1005},
        {{1e-4, 1, 1, -5, 2, 0, 0}, 6, 1005}, {{1e-4, 1, 1, 0, 1, 1, 0}, 7, 1005},
        {{1e-4, 1, 1, 0, 1, 1, 1}, 0, 0},
    };
    for (const Case& c : cases) {
        const TAidFault f = CheckHighlandValues(c.in);
        EXPECT_EQ(f.Field, c.field);
        EXPECT_EQ(f.Code, c.code);
    }
    EXPECT_EQ(HighlandMaterials[11].Name, "To be defined");
    EXPECT_TRUE(HighlandMaterials[11].Density.empty());
}

// The ion's beta belongs to the momentum shown, whatever position the beam's working gamma was left at.
TEST_F(HighlandAngleTest, IonDefaultsTakeBetaFromTheShownMomentum) {
    ChargeState = 6;
    MassNumber = 12;
    RestMass = Carbon12MassGeV;
    Momentum[1] = 0.4;
    Momentum[2] = 0.9;
    // Gamma 1.4 means a beta of 0.70, while 0.4 GeV/c per nucleon gives about 0.39, so a beta
    // taken from the wrong source is far outside the tolerance.
    RelGamma = 1.4;
    const THighlandIon ion = CurrentHighlandIon();
    EXPECT_EQ(ion.Charge, 6);
    EXPECT_EQ(ion.MassNumber, 12);
    EXPECT_EQ(ion.MomentumPerNucleon, 0.4);
    const double m = Carbon12MassGeV / 12;
    ExpectClose(ion.Beta, 0.4 / std::sqrt(0.16 + m * m), 1e-15, 0, "p/E per nucleon");
}

}  // namespace
}  // namespace latticor::testing
