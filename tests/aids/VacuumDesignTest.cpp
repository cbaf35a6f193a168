// Vacuum design: the worked case, the pressure profile against the diffusion equation integrated here, the
// conductance of a round pipe against Knudsen's formula, and the checks.
#include <cmath>
#include <numbers>
#include <vector>

#include "aids/VacuumDesign.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

class VacuumDesignTest : public LatticorTest {};

TEST_F(VacuumDesignTest, WorkedCase) {
    const TVacuumInput in{10, 100, 0.05, 0.05, 1000, 1e-9, 300, 28};
    ASSERT_FALSE(CheckVacuumValues(in));
    const TVacuumResult r = VacuumDesign(in);
    ExpectClose(r.SpecificConductance, 124.70, 0, 0.005, "two decimals shown");
    ExpectClose(r.Conductance, 12.47, 0, 0.005, "two decimals shown");
    ExpectClose(r.MaxPressure, 2.00e-7, 0, 0.005e-7, "three digits shown");
    ExpectClose(r.AvgPressure, 1.67e-7, 0, 0.005e-7, "three digits shown");
    ExpectClose(r.MinPressure, 1.00e-7, 0, 0.005e-7, "three digits shown");
}

// Between two pumps c P'' = -Q; each pump takes the gas of one spacing, S P(0) = Q L, and the flow from the
// half spacing beside it, c P'(0) = Q L/2. Integrated by fourth-order Runge-Kutta.
TEST_F(VacuumDesignTest, PressureProfileSolvesTheDiffusionEquation) {
    const std::vector<TVacuumInput> cases = {{10, 100, 0.05, 0.05, 1000, 1e-9, 300, 28},
                                             {6, 20, 0.04, 0.015, 600, 2e-9, 293, 2},
                                             {30, 400, 0.08, 0.03, 2500, 5e-12, 77, 32}};
    for (const TVacuumInput& in : cases) {
        const TVacuumResult r = VacuumDesign(in);
        const double c = r.SpecificConductance, Q = in.SurfaceArea * in.Outgassing, L = in.PumpSeparation;
        const int n = 2000;
        const double h = L / n;
        double P = Q * L / in.PumpSpeed, dP = Q * L / (2 * c), maxP = P, sum = P / 2;
        for (int k = 1; k <= n; ++k) {
            // y = (P, P'), y' = (P', -Q/c): the classical stages of a constant second derivative.
            const double a = -Q / c;
            P += h * dP + h * h * a / 2;
            dP += h * a;
            maxP = std::max(maxP, P);
            sum += k == n ? P / 2 : P;
        }
        ExpectClose(P, Q * L / in.PumpSpeed, 1e-9, 0, "the next pump sees the same pressure");
        ExpectClose(r.MinPressure, Q * L / in.PumpSpeed, 1e-14, 0, "at the pump");
        ExpectClose(r.MaxPressure, maxP, 1e-9, 0, "midway");
        ExpectClose(r.AvgPressure, sum / n, 1e-6, 0, "trapezoid of 2000 steps over the parabola");
    }
}

// A round pipe of diameter d in molecular flow: (pi/12) v d^3 with v = sqrt(8 R T/(pi M)).
TEST_F(VacuumDesignTest, RoundPipeHasKnudsensConductance) {
    const double R = 8.314462618;
    for (double r : {0.01, 0.035, 0.1}) {
        for (const auto& [T, M] : std::vector<std::pair<double, double>>{{300, 28}, {77, 2}, {450, 44}}) {
            const TVacuumResult v = VacuumDesign({5, 50, r, r, 100, 1e-10, T, M});
            const double vbar = std::sqrt(8 * R * T / (std::numbers::pi * M * 1e-3));
            const double knudsen = std::numbers::pi / 12 * vbar * std::pow(2 * r, 3) * 1000;  // l m/s
            ExpectClose(v.SpecificConductance, knudsen, 1e-4, 0, "the aid's constant 431000 to five digits");
        }
    }
}

TEST_F(VacuumDesignTest, FirstValueThatIsNotPositiveIsRefused) {
    for (int field = 1; field <= 8; ++field) {
        double v[8] = {10, 100, 0.05, 0.05, 1000, 1e-9, 300, 28};
        v[field - 1] = field % 2 ? 0.0 : -1.0;
        if (field < 8) v[7] = -1;  // a later bad value does not matter
        const TAidFault f = CheckVacuumValues({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
        EXPECT_EQ(f.Field, field);
        EXPECT_EQ(f.Code, 1005);
        EXPECT_EQ(f.Caption, "PLEASE RE-EDIT");
    }
}

}  // namespace
}  // namespace latticor::testing
