// The rings of bends with fringe fields (see FringeRings.h).
#include "FringeRings.h"

#include <cmath>

namespace latticor::testing {

namespace {

// The arc length of a rectangular bend of chord c [m] and angle a [rad], whose faces are a / 2 each.
double RectangularBendArc(double c, double a) { return c * (a / 2) / std::sin(a / 2); }

// An element in MAD-X's terms (k1 [m-2], k2 [m-3]), in the program's signs (K = -k1, S = -k2).
TrackedElement Madx(const char* type, double L, double k1, double k2 = 0) { return {type, L, -k1, 0, 0, 0, -k2}; }

// A bend of the saved file: angle [rad], faces e1, e2 [rad], k1, half gap [m] and the faces' fringe integrals.
TrackedElement MadxBend(double L, double angle, double e1, double e2, double k1, double gap, double fint1,
                        double fint2) {
    // The initialiser is positional: after the faces come S = 0 and vertical = false, then the
    // half gap and the two fringe integrals. Only k1 changes sign, so 0.025 is stored as K =
    // -0.025.
    return {"SBEND", L, -k1, angle, e1, e2, 0, false, gap, fint1, fint2};
}

}  // namespace

// Entries are filled by position in the order of TFringeRing, the numbers with fringe integrals
// before those without. The qx columns of a ring's two tables are equal, because the integrals
// enter only the vertical kick.
std::vector<TFringeRing> FringeRings() {
    std::vector<TFringeRing> rings;
    {
        // The angle of the saved file, pi / 16 to ten digits.
        const double a = 0.1963495408;
        // The length must be the arc, since the tracker takes the curvature as |angle| / L; the
        // chord of 1.4 m gives about 1.40225 m. Two bends in each of 16 cells turn by 32 pi / 16,
        // one full turn.
        const TrackedElement b = MadxBend(RectangularBendArc(1.4, a), a, a / 2, a / 2, 0.025, 0.025, 0.4, 0.4);
        const TrackedElement qf = Madx("QUADR", 0.4, 0.9), qd = Madx("QUADR", 0.4, -0.8);
        const TrackedElement sf = Madx("SEXTU", 0.2, 0, 2.25), sd = Madx("SEXTU", 0.2, 0, -3.0);
        const TrackedElement d1{"DRIFT", 0.3}, d2{"DRIFT", 0.5};
        rings.push_back({"rectangular gradient bends, FINT 0.4",
                         "ring_fint_rbend.seq",
                         {{qf, d1, sf, d2, b, d2, qd, d1, sd, d2, b, d2}, 16},
                         3.7159503433,
                         2.3586490591,
                         {{-1e-2, 0.7025343602, 0.3406490483},
                          {-3e-3, 0.7118700007, 0.3532441223},
                          {-1e-3, 0.7145851680, 0.3568471106},
                          {1e-3, 0.7173204803, 0.3604512390},
                          {3e-3, 0.7200753442, 0.3640560820},
                          {1e-2, 0.7298630039, 0.3766727815}},
                         {1.367668508, 1.802073025, 4.96155811, 0.23125629},
                         {{-1e-2, 0.7025343602, 0.3568520253},
                          {-3e-3, 0.7118700007, 0.3693910173},
                          {-1e-3, 0.7145851680, 0.3729781312},
                          {1e-3, 0.7173204803, 0.3765664550},
                          {3e-3, 0.7200753442, 0.3801555654},
                          {1e-2, 0.7298630039, 0.3927177903}},
                         {1.367668508, 1.794170728, 4.96155811, 0.24897088}});
    }
    {
        const double a = 0.1745329252;  // 2 pi / 36 to ten digits
        // The ends differ: the fringe extent 2 gap FINT is 2 * 0.03 * 0.5 = 0.03 m at the entry
        // and 0.018 m at the exit, so the argument order matters.
        const TrackedElement b1 = MadxBend(1.8, a, 0.12, 0.04, -0.06, 0.03, 0.5, 0.3);
        const TrackedElement b2 = MadxBend(RectangularBendArc(1.5, a), a, a / 2, a / 2, 0, 0.02, 0.45, 0.45);
        // Even with face angles of 0 the fringe acts: extent 0.028 m times curvature 0.1745 / 1.2
        // gives a psi of about 0.0041, a weak vertical defocusing at each face.
        const TrackedElement b3 = MadxBend(1.2, a, 0, 0, 0, 0.035, 0.4, 0.4);
        const TrackedElement qf = Madx("QUADR", 0.4, 0.85), qd = Madx("QUADR", 0.4, -0.75);
        const TrackedElement sf = Madx("SEXTU", 0.2, 0, 0.7344), sd = Madx("SEXTU", 0.2, 0, -1.3223);
        const TrackedElement d3{"DRIFT", 0.3}, d4{"DRIFT", 0.45};
        rings.push_back({"sector and rectangular bends, FINT and FINTX",
                         "ring_fint_sbend.seq",
                         {{qf, d3, sf, d4, b1, d4, qd, d3, sd, d4, b2, d3, b3, d4}, 12},
                         2.5914538804,
                         3.3944686818,
                         {{-1e-2, 0.5743011613, 0.3868740066},
                          {-3e-3, 0.5862451977, 0.3921421765},
                          {-1e-3, 0.5897118969, 0.3936887864},
                          {1e-3, 0.5932015193, 0.3952528896},
                          {3e-3, 0.5967134666, 0.3968340024},
                          {1e-2, 0.6091727075, 0.4024950773}},
                         {1.744823623, 0.782061686, 5.65544151, 4.31237860},
                         {{-1e-2, 0.5743011613, 0.3965262063},
                          {-3e-3, 0.5862451977, 0.4018186793},
                          {-1e-3, 0.5897118969, 0.4033723052},
                          {1e-3, 0.5932015193, 0.4049434569},
                          {3e-3, 0.5967134666, 0.4065316511},
                          {1e-2, 0.6091727075, 0.4122177726}},
                         {1.744823623, 0.785585946, 5.65544151, 4.32055702}});
    }
    return rings;
}

// Works on a copy, so the caller's ring keeps its integrals. The half gaps stay, but the extent 2
// gap fint becomes 0 and the face kick reduces to tan(a), the case of the ptcNone numbers.
TrackedRing WithoutFringes(TrackedRing ring) {
    for (TrackedElement& e : ring.cell) e.fint1 = e.fint2 = 0;
    return ring;
}

double SecondDerivative(const double (&q)[5], double d) {
    // far has the step 2d, hence the division by (2d)^2. Its d^2 error is four times that of near,
    // so 4 near - far cancels it and leaves three times the derivative. For q = x^4 and d = 1,
    // near is 2, far is 8 and the result is 0, as it should be.
    const double near = (q[1] + q[3] - 2 * q[2]) / (d * d), far = (q[0] + q[4] - 2 * q[2]) / (4 * d * d);
    return (4 * near - far) / 3;
}

}  // namespace latticor::testing
