// The rings of bends that carry a gradient (see GradientBendRings.h).
#include "GradientBendRings.h"

#include <cmath>
#include <string>

#include "BeamFixtures.h"
#include "core/FaceFringe.h"
#include "support/TestSupport.h"

namespace latticor::testing {

namespace {

// The arc length of a rectangular bend of chord c [m] and angle a [rad], whose faces are a / 2 each.
double RectangularArc(double c, double a) { return c * (a / 2) / std::sin(a / 2); }

}  // namespace

TGradientBendRing LightSourceRing() {
    const double a = 2 * Pi / 24;
    // K is given directly in the program's sign here, so 0.55 defocuses x. The chord of 1.4 m
    // becomes an arc of about 1.4040 m, and 12 cells of two such bends close the turn.
    const TrackedElement b{"SBEND", RectangularArc(1.4, a), 0.55, a, a / 2, a / 2};
    const TrackedElement s1{"SEXTU", 0.2, 0, 0, 0, 0, 4.8}, s2{"SEXTU", 0.2, 0, 0, 0, 0, -4.9};
    // The digits of these strengths matter: they put the tunes at dp/p = 0 on 9.72 and 5.22 to
    // better than 1e-6, and rounding them would shift the ring off its table.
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
    // The length 2.2 m is already the arc. The last value is S, a sextupole field inside the bend
    // itself, and the faces 0.08 and 0.02 must keep their order, entry first.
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

namespace {

// An element of tests/data/madx/track_light_source*.madx in the program's signs (QuadK = -k1, SextK = -k2).
TrackedElement MadxElement(const char* type, double L, double k1, double k2 = 0, double angle = 0, double e = 0) {
    // One angle e serves both faces, so a bend with unequal faces cannot be written this way. The
    // vertical flag, gap and fringe integrals keep their defaults.
    return {type, L, -k1, angle, e, e, -k2};
}

}  // namespace

TGradientBendRing TrackedLightSource1() {
    const double a = 2 * Pi / 24;
    // Unlike in LightSourceRing, 1.4 m is the arc itself and is not converted; the chord is about
    // 1.396 m.
    const TrackedElement b = MadxElement("SBEND", 1.4, -0.4, 0, a, a / 2), qf1 = MadxElement("QUADR", 0.35, 1.2),
                         qd1 = MadxElement("QUADR", 0.25, -0.4364), qf2 = MadxElement("QUADR", 0.3, 1.0874),
                         sd = MadxElement("SEXTU", 0.15, 0, -11.5), sf = MadxElement("SEXTU", 0.15, 0, 18.66),
                         dl{"DRIFT", 1.8}, d2{"DRIFT", 0.2}, d3{"DRIFT", 0.35}, d15{"DRIFT", 0.15};
    // The cell is mirror symmetric about sf: two halves of 5.3 m and 0.15 m between them give
    // 10.75 m, or 129 m for 12 cells.
    return {"light source of the tracking tests",
            {{dl, qd1, d2, qf1, d3, b, d2, sd, d15, qf2, d15, sf, d15, qf2, d15, sd, d2, b, d3, qf1, d2, qd1, dl}, 12},
            4.2840799810,
            3.1679255671,
            {{-3e-3, 4.2771947732, 3.1676245414},
             {-1e-3, 4.2816643442, 3.1677972662},
             {1e-3, 4.2866163842, 3.1680812952},
             {3e-3, 4.2920520965, 3.1684734354}}};
}

TGradientBendRing TrackedLightSource2() {
    const double a = 2 * Pi / 32;
    const TrackedElement b = MadxElement("SBEND", 1.0, -0.6, 0, a, a / 2), qf = MadxElement("QUADR", 0.3, 1.4118),
                         qo = MadxElement("QUADR", 0.2, 1.2028), sf = MadxElement("SEXTU", 0.12, 0, 26.06),
                         sd = MadxElement("SEXTU", 0.12, 0, -18.09), d1{"DRIFT", 0.9}, d2{"DRIFT", 0.25},
                         d3{"DRIFT", 0.18};
    // Mirror symmetric about sf as well: 2 * 3.31 + 0.12 = 6.74 m a cell, 107.84 m for 16 cells.
    return {"check light source of the tracking tests",
            {{d1, qo, d2, b, d3, sd, d3, qf, d3, sf, d3, qf, d3, sd, d3, b, d2, qo, d1}, 16},
            4.8002662044,
            3.3599203880,
            {{-3e-3, 4.7966543362, 3.3532500104},
             {-1e-3, 4.7989722009, 3.3576846410},
             {1e-3, 4.8016498222, 3.3621679938},
             {3e-3, 4.8046845610, 3.3666975057}}};
}

// Nothing is cleared first, so units already in the tables stay ahead of the ring. Every cell is
// written out: the check ring's 10 elements in 16 cells become 160 units.
void AddRingUnits(const TrackedRing& ring) {
    SetNamedBeam(1, 1.0);
    // The table holds kinetic energy, so the rest energy comes off the total of 2.5 GeV. Set after
    // SetNamedBeam, so that this value is the one that stands.
    KinEnergy[1] = 2.5 - RestMass;
    for (int c = 0; c < ring.cells; ++c)
        for (std::size_t n = 0; n < ring.cell.size(); ++n) {
            const TrackedElement& e = ring.cell[n];
            // The name depends on n alone: the same place in each cell shares a name, while an
            // element used twice within a cell gets two. The returned index addresses all the
            // tables below.
            const int i = AddUnit("E" + std::to_string(n), e.type, e.L);
            // Copied without a sign change, because the ring already holds K = -k1 and S = -k2.
            QuadK[i] = e.K;
            SextK[i] = e.S;
            (e.vertical ? BendAngleZ : BendAngleX)[i] = e.angle;
            EdgeAngle1[i] = e.e1;
            EdgeAngle2[i] = e.e2;
            // The gap and the integrals belong together, as the fringe extent is their product 2
            // gap fint; with either at 0 the tracker has no fringe correction to match.
            HalfGap[i] = e.gap;
            SetFaceFringeInts(i, e.fint1, e.fint2);
        }
}

}  // namespace latticor::testing
