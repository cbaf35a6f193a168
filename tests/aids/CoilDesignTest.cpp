// Water-cooled coil: the worked copper case, the water speed against Darcy-Weisbach with Blasius friction, the
// heat balance, the power at the mean water temperature solved here by iteration, the flow regime against the
// Reynolds number, the heating rate and the checks.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "aids/CoilDesign.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

constexpr double kPi = std::numbers::pi;
// The water data are set here independently of the aid's own constants, so comparisons that use
// them need tolerances wide enough for the rounding between the two.
constexpr double kWaterDensity = 1000.0;  // kg/m^3
constexpr double kViscosity = 1.06e-6;    // m^2/s, water near 18 deg C
constexpr double kWaterHeat = 4180.0;     // J/(kg K)

class CoilDesignTest : public LatticorTest {};

// Height, width, hole diameter and edge radius in mm, length in m, pressure in bar, inlet
// temperature in deg C and current in A.
const TCoilInput kCopperCase{10, 10, 5, 1, 50, 5, 25, 300};

TEST_F(CoilDesignTest, WorkedCopperCase) {
    TCoilResult r;
    // CoilDesign returns a fault that converts to false when the design was accepted.
    ASSERT_FALSE(CoilDesign(kCopperCase, CoilCopper, r));
    // The tolerances are half a unit of the last digit given, or slightly more.
    ExpectClose(r.Speed, 1.73523, 0, 5e-6, "digits shown");
    ExpectClose(r.Flow, 2.04427, 0, 5e-6, "digits shown");
    EXPECT_TRUE(r.Turbulent);
    ExpectClose(r.TempRise, 6.93147, 0, 5e-6, "digits shown");
    ExpectClose(r.Power, 987.165, 0, 5e-4, "digits shown");
    ExpectClose(r.Resistance, 0.010968, 0, 5e-7, "digits shown");
    // 300 A over the 79.507 mm^2 of copper left beside the hole and the rounded corners.
    ExpectClose(r.CurrentDensity, 3.77327, 0, 5e-6, "digits shown");
    ExpectClose(r.Mass, 35.51164, 0, 5e-6, "digits shown");
    ExpectClose(r.HeatingRate, 0.072, 0, 5e-4, "digits shown");
}

std::vector<TCoilInput> Circuits() {
    // The circuits vary in size, shape and length, and the second has sharp corners, so its
    // rounding term vanishes.
    return {kCopperCase, {12, 8, 4, 0, 30, 6, 20, 500}, {20, 20, 8, 2, 120, 8, 30, 1500}, {6, 6, 3, 1, 10, 2, 15, 80}};
}

// At the aid's speed the pressure drop f (L/d) rho v^2/2 with f = 0.3164 Re^(-1/4), Re = v d/nu, is the
// available pressure.
TEST_F(CoilDesignTest, SpeedGivesTheAvailablePressureDrop) {
    for (const TCoilInput& in : Circuits()) {
        TCoilResult r;
        ASSERT_FALSE(CoilDesign(in, CoilCopper, r));
        const double d = in.HoleDiameter * 1e-3;
        const double Re = r.Speed * d / kViscosity;
        // The friction factor depends on the speed through Re, so the drop grows as v^1.75. For
        // the copper case Re is 8185 and f 0.0333, which gives 5.008 bar against the 5 available.
        const double drop = 0.3164 * std::pow(Re, -0.25) * (in.Length / d) * kWaterDensity * r.Speed * r.Speed / 2;
        ExpectClose(drop, in.Pressure * 1e5, 5e-3, 0, "the aid's constant 5.068e-5 rounds the water data");
        // The factor 60000 turns m^3/s into litres per minute.
        ExpectClose(r.Flow, kPi / 4 * d * d * r.Speed * 60000, 1e-14, 0, "l/min");
    }
}

// dT = Pw/(rho cp Q) and Pw = I^2 R(Tin + dT/2): solved here by fixed-point iteration.
TEST_F(CoilDesignTest, PowerAndTemperatureRiseBalance) {
    for (const TCoilMaterial* m : {&CoilCopper, &CoilAluminium}) {
        for (const TCoilInput& in : Circuits()) {
            TCoilResult r;
            ASSERT_FALSE(CoilDesign(in, *m, r));
            const double h = in.Height * 1e-3, w = in.Width * 1e-3, d = in.HoleDiameter * 1e-3;
            const double rr = in.EdgeRadius * 1e-3;
            // A corner of radius r loses r^2 (1 - pi/4), the four together (4 - pi) r^2. The
            // copper case leaves 100 - 19.635 - 0.858 = 79.507 mm^2.
            const double A = h * w - kPi / 4 * d * d - (4 - kPi) * rr * rr;  // the rounded corners removed
            const double massFlow = r.Flow / 60000 * kWaterDensity;          // kg/s
            double Pw = 0;
            // Heat warms the water, which raises the resistance and so the heat again. Starting
            // without heat, each round takes the resistance at the mean water temperature, inlet
            // plus half the rise. The resistivity is the value at 0 deg C, since the coefficient
            // multiplies the temperature itself. The loop settles only if each round adds less
            // than the one before, which these circuits satisfy.
            for (int k = 0; k < 200; ++k) {
                const double dT = Pw / (kWaterHeat * massFlow);
                Pw = in.Current * in.Current * m->Resistivity * in.Length *
                     (1 + m->TempCoefficient * (in.InletTemperature + dT / 2)) / A;
            }
            ExpectClose(r.Power, Pw, 1e-12, 0, "the fixed point");
            ExpectClose(r.TempRise, Pw / (kWaterHeat * massFlow), 1e-12, 0, "heat carried by the water");
            ExpectClose(r.Power, in.Current * in.Current * r.Resistance, 1e-12, 0, "I^2 R hot");
            ExpectClose(r.CurrentDensity, in.Current / (A * 1e6), 1e-14, 0, "A/mm^2");
            // The density is in g/cm^3, hence the factor 1000 to kg/m^3.
            ExpectClose(r.Mass, A * in.Length * m->Density * 1000, 1e-14, 0, "kg");
            // Without water the conductor heats at I^2 R/(m c); 4.18 J per calorie in the aid.
            ExpectClose(r.HeatingRate, r.Power / (r.Mass * m->SpecificHeat * 4184), 2e-3, 0, "deg C/s");
        }
    }
}

TEST_F(CoilDesignTest, FlowRegimeFollowsTheReynoldsNumber) {
    struct Case {
        double d, L, P;
    };
    const std::vector<Case> cases = {{5, 50, 5}, {8, 20, 6}, {2, 100, 1}, {1, 50, 0.5}, {1.5, 200, 2}, {10, 10, 0.2}};
    // Counting both regimes keeps the test from passing on cases that all fall on one side.
    int turbulent = 0, laminar = 0;
    for (const Case& c : cases) {
        // With no rounding, even the 10 mm hole in the 10 mm square conductor leaves 21.5 mm^2 of
        // copper.
        TCoilInput in{10, 10, c.d, 0, c.L, c.P, 20, 100};
        TCoilResult r;
        ASSERT_FALSE(CoilDesign(in, CoilCopper, r));
        const double Re = r.Speed * c.d * 1e-3 / kViscosity;
        SCOPED_TRACE(Re);
        ASSERT_TRUE(Re > 4000 || Re < 1500) << "each case well away from the transition";
        // As no case lies between 1500 and 4000, the comparison holds wherever in that range the
        // aid draws its own limit.
        EXPECT_EQ(r.Turbulent, Re > 2300);
        (r.Turbulent ? turbulent : laminar)++;
    }
    EXPECT_GT(turbulent, 0);
    EXPECT_GT(laminar, 0);
}

TEST_F(CoilDesignTest, ChecksInTheirOrder) {
    struct Case {
        TCoilInput in;
        int field;
        std::string message;
    };
    const std::string sizes = "Height/width/length/hole diameter must be > 0.";
    // The fourth row also has no pressure, inlet temperature or current, yet only the length is
    // reported. The radius 5.1 is measured against the shorter side, 10/2 = 5, and the inlet
    // limits 0 and 100 are themselves refused. In the last row the 12 mm hole takes 113 mm^2 out
    // of 100.
    const std::vector<Case> cases = {
        {{0, 10, 5, 1, 50, 5, 25, 300}, 1, sizes},
        {{10, -1, 5, 1, 50, 5, 25, 300}, 2, sizes},
        {{10, 10, 0, 1, 50, 5, 25, 300}, 3, sizes},
        {{10, 10, 5, 1, 0, 0, 0, 0}, 5, sizes},
        {{10, 10, 5, -0.1, 50, 5, 25, 300}, 4, "Conductor rounding can be zero, but not negative."},
        {{10, 20, 5, 5.1, 50, 5, 25, 300}, 4, "Conductor rounding radius cannot be larger than half the shorter side"},
        {{10, 10, 5, 1, 50, 0, 25, 300}, 6, "The available water pressure must be >0."},
        {{10, 10, 5, 1, 50, 5, 0, 300}, 7, "Input water must be in the range 0 to 100 deg C."},
        {{10, 10, 5, 1, 50, 5, 100, 300}, 7, "Input water must be in the range 0 to 100 deg C."},
        {{10, 10, 5, 1, 50, 5, 25, 0}, 8, "The coil current must be >0."},
        {{10, 10, 12, 1, 50, 5, 25, 300}, 3,
         "Copper cross-section must be >0.  Either reduce water hole or increase cross-section."},
    };
    for (const Case& c : cases) {
        TCoilResult r;
        // An impossible power as a marker: it survives only if a refused design leaves the result
        // alone.
        r.Power = -7;
        const TAidFault f = CoilDesign(c.in, CoilCopper, r);
        EXPECT_EQ(f.Field, c.field) << c.message;
        EXPECT_EQ(f.Message, c.message);
        EXPECT_EQ(f.Caption, "FAULT");
        EXPECT_EQ(r.Power, -7.0) << "a refused design writes no result";
    }
    TCoilResult r;
    EXPECT_FALSE(CoilDesign({10, 20, 5, 5, 50, 5, 25, 300}, CoilCopper, r)) << "r = half the shorter side";
    // A current whose heat the water cannot carry at any temperature.
    const TAidFault hot = CoilDesign({3, 3, 2.5, 0, 200, 0.01, 25, 5000}, CoilCopper, r);
    EXPECT_EQ(hot.Caption, "STOP");
    // No single entry is to blame, so the field is 0. The fault must still convert to true, so a
    // caller has to test the fault itself and not its field.
    EXPECT_EQ(hot.Field, 0);
    EXPECT_TRUE(hot);
    EXPECT_EQ(hot.Message.substr(0, 30), "Power dissipation is too high.");
}

}  // namespace
}  // namespace latticor::testing
