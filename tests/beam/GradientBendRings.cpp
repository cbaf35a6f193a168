// The rings of bends that carry a gradient (see GradientBendRings.h).
#include "GradientBendRings.h"

#include <cmath>
#include <string>

#include "BeamFixtures.h"
#include "support/TestSupport.h"

namespace latticor::testing {

namespace {

// The arc length of a rectangular bend of chord c [m] and angle a [rad], whose faces are a / 2 each.
double RectangularArc(double c, double a) { return c * (a / 2) / std::sin(a / 2); }

}  // namespace

TGradientBendRing LightSourceRing() {
    const double a = 2 * Pi / 24;
    const TrackedElement b{"SBEND", RectangularArc(1.4, a), 0.55, a, a / 2, a / 2};
    const TrackedElement s1{"SEXTU", 0.2, 0, 0, 0, 0, 4.8}, s2{"SEXTU", 0.2, 0, 0, 0, 0, -4.9};
    const TrackedElement q1{"QUADR", 0.3, -1.7714972590}, q2{"QUADR", 0.3, -4.5551642014};
    return {"light source",
            {{{"DRIFT", 1.2}, s1, {"DRIFT", 0.6}, q1, {"DRIFT", 0.3}, s2, {"DRIFT", 0.3}, b, {"DRIFT", 1.0}, q2,
              {"DRIFT", 1.0}, b, {"DRIFT", 0.3}, s2, {"DRIFT", 0.3}, q1, {"DRIFT", 0.6}, s1, {"DRIFT", 1.2}},
             12},
            9.7199999994,
            5.2200002784,
            {{-3e-3, 9.7390953118, 5.2705101604},
             {-1e-3, 9.7267520215, 5.2368490127},
             {1e-3, 9.7128746084, 5.2031476350},
             {3e-3, 9.6975460913, 5.1694529911}}};
}

TGradientBendRing CheckRing() {
    const double a = 2 * Pi / 32;
    const TrackedElement b1{"SBEND", 2.2, -0.12, a, 0.08, 0.02, -0.3};
    const TrackedElement b2{"SBEND", RectangularArc(2.0, a), 0.30, a, a / 2, a / 2};
    return {"check ring",
            {{{"QUADR", 0.4, -0.8}, {"DRIFT", 0.4}, b1, {"DRIFT", 0.4}, {"QUADR", 0.4, 0.4}, {"DRIFT", 0.4}, b2,
              {"DRIFT", 0.4}, {"SEXTU", 0.25, 0, 0, 0, 0, -0.5}, {"DRIFT", 0.4}},
             16},
            3.2947788588,
            6.6985485852,
            {{-3e-3, 3.2277409234, 6.7702808737},
             {-1e-3, 3.2728849279, 6.7219934800},
             {1e-3, 3.3162468417, 6.6755343827},
             {3e-3, 3.3579754709, 6.6307063464}}};
}

void AddRingUnits(const TrackedRing& ring) {
    SetNamedBeam(1, 1.0);
    KinEnergy[1] = 2.5 - RestMass;
    for (int c = 0; c < ring.cells; ++c)
        for (std::size_t n = 0; n < ring.cell.size(); ++n) {
            const TrackedElement& e = ring.cell[n];
            const int i = AddUnit("E" + std::to_string(n), e.type, e.L);
            QuadK[i] = e.K;
            SextK[i] = e.S;
            (e.vertical ? BendAngleZ : BendAngleX)[i] = e.angle;
            EdgeAngle1[i] = e.e1;
            EdgeAngle2[i] = e.e2;
        }
}

}  // namespace latticor::testing
