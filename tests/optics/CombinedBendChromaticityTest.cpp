// Chromaticity of rings of combined-function bends with pole-face angles, bending horizontally or vertically:
// formula 1 against the tune change about the off-momentum closed orbit of an independent nonlinear tracker.
#include <array>
#include <cmath>
#include <string>
#include <numbers>

#include "OpticsTestSupport.h"
#include "TwissTestLattices.h"
#include "core/Globals.h"
#include "optics/Chromaticity.h"
#include "optics/ElementMatrices.h"

namespace latticor::testing {
namespace {

constexpr double Pi = std::numbers::pi;

// The ring: cells x (QF, D, B, D, QD, D, B, D), bends of 2 pi / (2 cells) with gradient kBend and equal
// pole-face angles at both ends.
struct Ring {
    bool vertical = false;
    double kBend = 0;
    double edge = 0;
    int cells = 8;
    double lQuad = 0.4, kQF = -1.0, kQD = 1.0, lDrift = 0.6, lBend = 2.0;
    double Angle() const { return 2 * Pi / (2 * cells); }
};

void BuildRing(const Ring& r) {
    SetProtonBeam(2.0);
    int i = 0;
    auto bend = [&] {
        AddUnit(++i, "SBEND", "B", r.lBend);
        (r.vertical ? BendAngleZ : BendAngleX)[i] = r.Angle();
        QuadK[i] = r.kBend;
        EdgeAngle1[i] = EdgeAngle2[i] = r.edge;
    };
    for (int c = 0; c < r.cells; ++c) {
        AddUnit(++i, "QUADR", "QF", r.lQuad);
        QuadK[i] = r.kQF;
        AddUnit(++i, "DRIFT", "D", r.lDrift);
        bend();
        AddUnit(++i, "DRIFT", "D", r.lDrift);
        AddUnit(++i, "QUADR", "QD", r.lQuad);
        QuadK[i] = r.kQD;
        AddUnit(++i, "DRIFT", "D", r.lDrift);
        bend();
        AddUnit(++i, "DRIFT", "D", r.lDrift);
    }
    ElemMatrices(false);
}

// ---- Independent tracker -------------------------------------------------------------------------------
// Canonical coordinates (u, pu, v, pv), momenta in units of the reference momentum, in the frame of a magnet
// that bends in its u plane towards -u with curvature h >= 0 (u points out of the bend). Hamiltonian
//   H = -(1 + h u)(1 + d) + (1 + h u)(pu^2 + pv^2) / (2 (1 + d)) + A(u, v),
//   A = h u + (h^2 - k) u^2/2 - h k u^3/3 + k v^2/2 + h k u v^2/2,
// the vector potential of a field whose mid-plane curvature is h - k u exactly and which satisfies Maxwell's
// equations in the curved frame to this order (k < 0 focuses in u). A quadrupole is h = 0; a drift h = k = 0.
using State = std::array<double, 4>;

State Flow(const State& s, double h, double k, double d) {
    const double u = s[0], pu = s[1], v = s[2], pv = s[3], f = 1 + h * u;
    return {f * pu / (1 + d),
            h * (1 + d) - h * (pu * pu + pv * pv) / (2 * (1 + d)) -
                (h + (h * h - k) * u - h * k * u * u + 0.5 * h * k * v * v),
            f * pv / (1 + d), -(k * v + h * k * u * v)};
}

void Body(State& s, double h, double k, double L, double d, int steps) {
    const double ds = L / steps;
    for (int n = 0; n < steps; ++n) {
        auto add = [&](const State& a, const State& b, double c) {
            State r;
            for (int j = 0; j < 4; ++j) r[j] = a[j] + c * b[j];
            return r;
        };
        const State k1 = Flow(s, h, k, d), k2 = Flow(add(s, k1, ds / 2), h, k, d);
        const State k3 = Flow(add(s, k2, ds / 2), h, k, d), k4 = Flow(add(s, k3, ds), h, k, d);
        for (int j = 0; j < 4; ++j) s[j] += ds / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
    }
}

// Hard-edge pole face of angle e (positive e removes field on the outside, u > 0). The missing wedge of length
// u tan(e) takes away the bending kick of the local field h - k u and, in v, the focusing k v of the gradient;
// the fringe field focuses v by its local field times tan e; its longitudinal component couples v to the slope
// of u (entering: the effective face angle grows by the slope of u inside the face; leaving: it shrinks).
void Face(State& s, double h, double k, double e, double d, bool entrance) {
    const double t = std::tan(e);
    if (entrance) s[1] += t * s[0] * (h - k * s[0]);
    const double slope = s[1] / (1 + d);
    s[3] += -t * s[2] * (h - 2 * k * s[0]) + (entrance ? -h : h) * slope * s[2];
    if (!entrance) s[1] += t * s[0] * (h - k * s[0]);
}

// One cell in the coordinates of the lattice (x, px, z, pz): x to the right, z up; horizontal bends turn
// towards -x, vertical bends towards +z, so the bend frame of a vertical bend is u = -z, v = x. A magnet of
// gradient k focuses x by -k and z by +k (quadrupoles and both kinds of bends).
State TrackCell(State s, const Ring& r, double d) {
    auto quad = [&](double k) { Body(s, 0, k, r.lQuad, d, 40); };
    auto drift = [&] { Body(s, 0, 0, r.lDrift, d, 1); };
    auto bend = [&] {
        const double h = r.Angle() / r.lBend;
        // Bend frame: u = x, v = z (horizontal); u = -z, v = x and gradient -k (vertical).
        State b = r.vertical ? State{-s[2], -s[3], s[0], s[1]} : s;
        const double k = r.vertical ? -r.kBend : r.kBend;
        Face(b, h, k, r.edge, d, true);
        Body(b, h, k, r.lBend, d, 400);
        Face(b, h, k, r.edge, d, false);
        s = r.vertical ? State{b[2], b[3], -b[0], -b[1]} : b;
    };
    quad(r.kQF);
    drift();
    bend();
    drift();
    quad(r.kQD);
    drift();
    bend();
    drift();
    return s;
}

struct CellOptics {
    State orbit{};
    double muX = 0, muZ = 0;
};

// Closed orbit of momentum offset d (Newton) and the phase advances of the linearised cell map about it.
CellOptics Analyse(const Ring& r, double d) {
    CellOptics o;
    double J[4][4];
    auto jacobian = [&] {
        const double eps = 1e-7;
        for (int c = 0; c < 4; ++c) {
            State a = o.orbit, b = o.orbit;
            a[c] += eps, b[c] -= eps;
            const State fa = TrackCell(a, r, d), fb = TrackCell(b, r, d);
            for (int j = 0; j < 4; ++j) J[j][c] = (fa[j] - fb[j]) / (2 * eps);
        }
    };
    for (int it = 0; it < 4; ++it) {
        jacobian();
        const State f = TrackCell(o.orbit, r, d);
        // (J - 1) dx = x - f(x), Gauss elimination with partial pivoting.
        double A[4][5];
        for (int j = 0; j < 4; ++j) {
            for (int c = 0; c < 4; ++c) A[j][c] = J[j][c] - (j == c ? 1 : 0);
            A[j][4] = o.orbit[j] - f[j];
        }
        for (int c = 0; c < 4; ++c) {
            int p = c;
            for (int j = c + 1; j < 4; ++j)
                if (std::fabs(A[j][c]) > std::fabs(A[p][c])) p = j;
            for (int m = 0; m < 5; ++m) std::swap(A[c][m], A[p][m]);
            for (int j = c + 1; j < 4; ++j) {
                const double q = A[j][c] / A[c][c];
                for (int m = c; m < 5; ++m) A[j][m] -= q * A[c][m];
            }
        }
        State dx{};
        for (int c = 3; c >= 0; --c) {
            double t = A[c][4];
            for (int m = c + 1; m < 4; ++m) t -= A[c][m] * dx[m];
            dx[c] = t / A[c][c];
        }
        for (int j = 0; j < 4; ++j) o.orbit[j] += dx[j];
    }
    jacobian();
    auto phase = [](double a, double b, double m12) {
        const double c = (a + b) / 2;
        const double mu = std::atan2(std::copysign(std::sqrt(1 - c * c), m12), c);
        return mu < 0 ? mu + 2 * Pi : mu;
    };
    o.muX = phase(J[0][0], J[1][1], J[0][1]);
    o.muZ = phase(J[2][2], J[3][3], J[2][3]);
    return o;
}

using CombinedBendChromaticityTest = LatticorTest;

struct Chromaticities {
    double x = 0, z = 0;
};

// Tune change per unit dp/p of the tracked ring, from closed orbits at dp/p = +-1e-5.
Chromaticities Tracked(const Ring& r) {
    const double d = 1e-5;
    const CellOptics p = Analyse(r, d), m = Analyse(r, -d);
    return {r.cells * (p.muX - m.muX) / (2 * d) / (2 * Pi), r.cells * (p.muZ - m.muZ) / (2 * d) / (2 * Pi)};
}

TEST_F(CombinedBendChromaticityTest, Formula1FollowsTheTrackedTuneChangeForHorizontalAndVerticalBends) {
    // Gradient bends with pole faces of 0.2 rad; a vertical ring of gradient k is the horizontal ring of
    // gradient -k seen from its side (QF and QD exchange roles), so the planes' results swap.
    struct Case { bool vertical; double kBend; };
    const Case cases[] = {{false, -0.05}, {true, 0.05}, {false, 0.05}, {true, -0.05}};
    Chromaticities formula[4];
    for (int c = 0; c < 4; ++c) {
        ResetAllTables();
        Ring r;
        r.vertical = cases[c].vertical, r.kBend = cases[c].kBend, r.edge = 0.2;
        BuildRing(r);
        ASSERT_TRUE(AnalyseRing());
        const CellOptics o = Analyse(r, 0);
        const std::string name = std::string(r.vertical ? "vertical" : "horizontal") + " bends, k " +
                                 std::to_string(r.kBend);
        ExpectClose(r.cells * o.muX / (2 * Pi), TuneX, 1e-8, 0, "the tracker reproduces the tunes, " + name);
        ExpectClose(r.cells * o.muZ / (2 * Pi), TuneZ, 1e-8, 0, "vertical tune, " + name);
        const Chromaticities t = Tracked(r);
        RingChromaticity();
        formula[c] = {ChromX, ChromZ};
        const double bendPlane = r.vertical ? ChromZ : ChromX, otherPlane = r.vertical ? ChromX : ChromZ;
        const double tBend = r.vertical ? t.z : t.x, tOther = r.vertical ? t.x : t.z;
        ExpectClose(bendPlane, tBend, 1e-5, 1e-5, "bend plane: formula 1 is exact for this model, " + name);
        // The cross-plane terms use end-point quadratures over the 2 m bends, good to 2 % here; a wrong sign of
        // the edges' gradient term is off by 70 % (k = 0.05) and 170 % (k = -0.05).
        ExpectClose(otherPlane, tOther, 3e-2, 0, "other plane, " + name);
    }
    for (int c = 0; c < 4; c += 2) {
        ExpectClose(formula[c + 1].z, formula[c].x, 1e-8, 0, "mirror rings: bend planes agree");
        ExpectClose(formula[c + 1].x, formula[c].z, 1e-8, 0, "mirror rings: other planes agree");
    }
}

}  // namespace
}  // namespace latticor::testing
