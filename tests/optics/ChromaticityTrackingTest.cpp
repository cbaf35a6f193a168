// Chromaticity of rings and lines of every bend kind (sector, rectangular, combined-function, vertical, negative
// bends, pole faces of either sign, fringe-field corrections, thin lenses and sextupoles, sextupoles in vertical
// dispersion): both formulas, ring and line forms, against the tune or phase-advance change about the
// off-momentum orbit of an independent nonlinear tracker and against PTC; and the normal-mode chromaticity of
// coupled rings (skew and rolled quadrupoles, solenoids) against the mode tunes of the tracked off-momentum
// one-turn map and against PTC.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "OpticsTestSupport.h"
#include "TwissTestLattices.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "optics/Chromaticity.h"
#include "optics/ElementMatrices.h"
#include "optics/SigmaMatrices.h"
#include "optics/TengEdwards.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {
namespace {

// One element of a cell. k: gradient (Latticor's sign, focusing x by -k; SkewQuadK of a SKEWQ); angle: bend
// angle (a vertical bend turns towards +z for a positive angle); k2: sextupole strength (SextK, or knL of a thin
// MPOLE of the given order, 3 or -3); kl: THINQ; ks: SolenoidK (round-hole ends); roll: RollAngle.
struct Element {
    std::string type;
    double L = 0, k = 0, angle = 0, e1 = 0, e2 = 0, k2 = 0, kl = 0;
    bool vertical = false;
    double halfGap = 0, fringe = 0, ks = 0, roll = 0;
    int order = 3;
    double fringeExit = -1;  // the exit face's own fringe integral, or -1 for the entry's
};

// cells repeats of cell; refine multiplies the tracker's integration steps.
struct Lattice {
    std::vector<Element> cell;
    int cells = 8;
    int refine = 1;
};

void Build(const Lattice& lat) {
    SetProtonBeam(2.0);
    int i = 0;
    for (int c = 0; c < lat.cells; ++c)
        for (std::size_t n = 0; n < lat.cell.size(); ++n) {
            const Element& e = lat.cell[n];
            // Units of one name share their matrix: every element of the cell has its own.
            AddUnit(++i, e.type, "E" + std::to_string(n), e.L);
            (e.type == "SKEWQ" ? SkewQuadK : QuadK)[i] = e.k;
            SextK[i] = e.type == "SEXTU" ? e.k2 : 0.0;
            if (e.type == "MPOLE") {
                MultipoleOrder[i] = e.order;
                MultipoleKnL[i] = e.k2;
            }
            SolenoidK[i] = e.ks;
            RollAngle[i] = e.roll;
            ThinQuadKL[i] = e.kl;
            (e.vertical ? BendAngleZ : BendAngleX)[i] = e.angle;
            EdgeAngle1[i] = e.e1;
            EdgeAngle2[i] = e.e2;
            HalfGap[i] = e.halfGap;
            SetFaceFringeInts(i, e.fringe, e.fringeExit < 0 ? e.fringe : e.fringeExit);
        }
    ElemMatrices(false);
}

// ---- Independent tracker -------------------------------------------------------------------------------
// Canonical coordinates (u, pu, v, pv), momenta in units of the reference momentum, in the frame of a magnet
// that bends in its u plane towards -u with curvature h >= 0 (u points out of the bend). Hamiltonian
//   H = -(1 + h u)(1 + d) + (1 + h u)(pu^2 + pv^2) / (2 (1 + d)) + A(u, v),
//   A = h u + (h^2 - k) u^2/2 - h k u^3/3 + k v^2/2 + h k u v^2/2 - k2 u^3/6 + k2 u v^2/2,
// the vector potential of a field whose mid-plane curvature is h - k u + k2 u^2 / 2 and which satisfies Maxwell's
// equations in the curved frame to this order (k < 0 focuses in u). A quadrupole or sextupole is h = 0.
using State = std::array<double, 4>;

State Flow(const State& s, double h, double k, double k2, double d) {
    const double u = s[0], pu = s[1], v = s[2], pv = s[3], f = 1 + h * u;
    return {f * pu / (1 + d),
            h * (1 + d) - h * (pu * pu + pv * pv) / (2 * (1 + d)) -
                (h + (h * h - k) * u - h * k * u * u + 0.5 * h * k * v * v - 0.5 * k2 * (u * u - v * v)),
            f * pv / (1 + d), -(k * v + h * k * u * v + k2 * u * v)};
}

template <class F>
void Integrate(State& s, F flow, double L, int steps) {
    const double ds = L / steps;
    auto add = [](const State& a, const State& b, double c) {
        State r;
        for (int j = 0; j < 4; ++j) r[j] = a[j] + c * b[j];
        return r;
    };
    for (int n = 0; n < steps; ++n) {
        const State k1 = flow(s), k2s = flow(add(s, k1, ds / 2));
        const State k3 = flow(add(s, k2s, ds / 2)), k4 = flow(add(s, k3, ds));
        for (int j = 0; j < 4; ++j) s[j] += ds / 6 * (k1[j] + 2 * k2s[j] + 2 * k3[j] + k4[j]);
    }
}

void Body(State& s, double h, double k, double k2, double L, double d, int steps) {
    Integrate(s, [&](const State& q) { return Flow(q, h, k, k2, d); }, L, steps);
}

// Inside a solenoid of K = B / (B rho), in canonical coordinates (the hard edges then need no kicks):
//   H = ((px + K z / 2)^2 + (pz - K x / 2)^2) / (2 (1 + d)), so that x'' = K z' / (1 + d), z'' = -K x' / (1 + d).
void Solenoid(State& s, double K, double L, double d, int steps) {
    Integrate(
        s,
        [&](const State& q) {
            const double a = K / 2, px = q[1] + a * q[2], pz = q[3] - a * q[0];
            return State{px / (1 + d), a * pz / (1 + d), pz / (1 + d), -a * px / (1 + d)};
        },
        L, steps);
}

// Brown's fringe-field correction of a face crossed at the angle theta by a particle of curvature h [1/m], for
// the face's fringe extent 2 g Fint [m]: K1 g (1 + sin^2 theta) / cos theta of the full gap g.
double FringeCorrection(double extent, double h, double theta) {
    const double sn = std::sin(theta);
    return extent * h * (1 + sn * sn) / std::cos(theta);
}

// Hard-edge pole face of angle e (positive e removes field on the outside, u > 0) to second order, about the
// incoming coordinates, for the momentum deviation d: in the bend plane the dipole's terms of the face map of
// Brown's second-order theory as MAD-X writes it (TRANSPORT, no pole-face curvature), in canonical momenta, whose
// kicks do not depend on the momentum; the gradient's wedge as PTC's exact model has it, a kick K1 e (xi^2 - v^2)
// along the face plane at the distance xi = u sec e along the face and -2 K1 e xi v on q, which to second order is
// K1 e sec^3 e u^2 on p and e sec e in the v terms where Brown has tan e. sg = +1 entering, -1 leaving. The
// vertical plane as the particle crosses the face plane, u t before the radial plane at the entrance and after it
// at the exit: there the fringe kicks q by kappa v, kappa = -h tan(theta - psi), theta the crossing angle of its
// outside slope (at the exit, after the face's lens h t u) and psi the fringe correction of its own curvature
// h / (1 + d) at that angle; the v^2 terms of the other rows with the derivatives of that kick at the design.
void Face(State& s, double h, double k, double e, double extent, bool entrance, double d) {
    const double t = std::tan(e), sec2 = 1 + t * t, sg = entrance ? 1.0 : -1.0, hh = sg * h / 2;
    const double K1 = -k, wedgeOther = e * std::sqrt(sec2), wedgeBend = wedgeOther * sec2;
    const double u = s[0], p = s[1], v = s[2], q = s[3], P = 1 + d;
    const double psi0 = FringeCorrection(extent, h, e), T = std::tan(e - psi0);
    // The kick's derivative by the crossing angle at the design, over h: sec^2(e - psi) (1 - dpsi / dtheta).
    const double dpsi = (FringeCorrection(extent, h, e + 1e-6) - FringeCorrection(extent, h, e - 1e-6)) / 2e-6;
    const double F = (1 + T * T) * (1 - dpsi);
    const double t211 = K1 * wedgeBend - (entrance ? 0.0 : h * h * t * t * t / 2);
    const double t233 = hh * h * t * T * T - K1 * wedgeOther + (entrance ? h * h * F * t / 2 : 0.0);
    const double theta = e + sg * std::atan((entrance ? p : p + h * t * u) / P);
    const double kappa = -h * std::tan(theta - FringeCorrection(extent, h / P, theta));
    s[0] = u - hh * t * t * u * u + hh * F * v * v;
    s[1] = p + h * t * u + t211 * u * u + 2 * hh * t * t * u * p + t233 * v * v - 2 * hh * t * T * v * q;
    s[2] = v - sg * t * u * kappa * v / P;
    s[3] = q + kappa * (v + sg * t * u * q / P) - 2 * K1 * wedgeOther * u * v;
}

// One element in the lattice coordinates (x, px, z, pz): x to the right, z up. A bend's frame is u = sigma w,
// v the other coordinate, w = x (sigma = sign of the angle) or w = z (sigma = minus its sign), its gradient k
// for a horizontal bend and -k for a vertical one (a magnet of gradient k focuses x by -k and z by +k).
// A rolled element (a SKEWQ: its quadrupole rolled by 45 degrees more) is the element in coordinates turned by
// the roll, x_e = cos a x + sin a z.
void TrackElement(State& s, const Element& e, double d, int refine) {
    const double roll = e.roll + (e.type == "SKEWQ" ? Pi / 4 : 0);
    if (roll != 0) {
        Element own = e;
        own.roll = 0;
        if (e.type == "SKEWQ") own.type = "QUADR";
        const double c = std::cos(roll), sn = std::sin(roll);
        State t = {c * s[0] + sn * s[2], c * s[1] + sn * s[3], -sn * s[0] + c * s[2], -sn * s[1] + c * s[3]};
        TrackElement(t, own, d, refine);
        s = {c * t[0] - sn * t[2], c * t[1] - sn * t[3], sn * t[0] + c * t[2], sn * t[1] + c * t[3]};
        return;
    }
    if (e.type == "DRIFT") return Body(s, 0, 0, 0, e.L, d, 1);
    if (e.type == "QUADR") return Body(s, 0, e.k, 0, e.L, d, 40 * refine);
    if (e.type == "SEXTU") return Body(s, 0, 0, e.k2, e.L, d, 20 * refine);
    if (e.type == "SOLEN") return Solenoid(s, e.ks, e.L, d, 40 * refine);
    if (e.type == "THINQ") {
        s[1] += e.kl * s[0];
        s[3] -= e.kl * s[2];
        return;
    }
    if (e.type == "MPOLE" && e.order == -3) {  // thin skew sextupole: x' += knL x z, z' += knL (x^2 - z^2) / 2
        const double x = s[0], z = s[2];
        s[1] += e.k2 * x * z;
        s[3] += 0.5 * e.k2 * (x * x - z * z);
        return;
    }
    if (e.type == "MPOLE") {  // thin sextupole: x' += knL (x^2 - z^2) / 2, z' -= knL x z
        const double x = s[0], z = s[2];
        s[1] += 0.5 * e.k2 * (x * x - z * z);
        s[3] -= e.k2 * x * z;
        return;
    }
    const double h = std::fabs(e.angle) / e.L;
    const double sigma = e.vertical ? (e.angle > 0 ? -1.0 : 1.0) : (e.angle > 0 ? 1.0 : -1.0);
    const double k = e.vertical ? -e.k : e.k;
    const double extent1 = 2 * e.halfGap * e.fringe;
    const double extent2 = 2 * e.halfGap * (e.fringeExit < 0 ? e.fringe : e.fringeExit);
    State b =
        e.vertical ? State{sigma * s[2], sigma * s[3], s[0], s[1]} : State{sigma * s[0], sigma * s[1], s[2], s[3]};
    Face(b, h, k, e.e1, extent1, true, d);
    Body(b, h, k, 0, e.L, d, 200 * refine);
    Face(b, h, k, e.e2, extent2, false, d);
    s = e.vertical ? State{b[2], b[3], sigma * b[0], sigma * b[1]} : State{sigma * b[0], sigma * b[1], b[2], b[3]};
}

State TrackCells(State s, const Lattice& lat, int cells, double d) {
    for (int c = 0; c < cells; ++c)
        for (const Element& e : lat.cell) TrackElement(s, e, d, lat.refine);
    return s;
}

using Matrix4 = std::array<std::array<double, 4>, 4>;

Matrix4 Jacobian(const State& at, const Lattice& lat, int cells, double d, double eps = 1e-7) {
    Matrix4 J{};
    for (int c = 0; c < 4; ++c) {
        State a = at, b = at;
        a[c] += eps, b[c] -= eps;
        const State fa = TrackCells(a, lat, cells, d), fb = TrackCells(b, lat, cells, d);
        for (int j = 0; j < 4; ++j) J[j][c] = (fa[j] - fb[j]) / (2 * eps);
    }
    return J;
}

// Closed orbit of one cell at momentum offset d (Newton).
State ClosedOrbit(const Lattice& lat, double d, double eps) {
    State x{};
    for (int it = 0; it < 4; ++it) {
        const Matrix4 J = Jacobian(x, lat, 1, d, eps);
        const State f = TrackCells(x, lat, 1, d);
        double A[4][5];
        for (int j = 0; j < 4; ++j) {
            for (int c = 0; c < 4; ++c) A[j][c] = J[j][c] - (j == c ? 1 : 0);
            A[j][4] = x[j] - f[j];
        }
        const std::array<double, 4> dx = SolveLinear4(A);
        for (int j = 0; j < 4; ++j) x[j] += dx[j];
    }
    return x;
}

// Closed orbit of one cell at momentum offset d and the phase advances of the linearised cell map, both from
// differences of eps.
void CellPhases(const Lattice& lat, double d, double& muX, double& muZ, double eps = 1e-7) {
    const Matrix4 J = Jacobian(ClosedOrbit(lat, d, eps), lat, 1, d, eps);
    auto phase = [](double a, double b, double m12) {
        const double c = (a + b) / 2;
        const double mu = std::atan2(std::copysign(std::sqrt(1 - c * c), m12), c);
        return mu < 0 ? mu + 2 * Pi : mu;
    };
    muX = phase(J[0][0], J[1][1], J[0][1]);
    muZ = phase(J[2][2], J[3][3], J[2][3]);
}

struct Pair {
    double x = 0, z = 0;
};

// dQ/(dp/p) of the ring from closed orbits at dp/p = +-1e-5.
Pair TrackedChromaticity(const Lattice& lat) {
    const double d = 1e-5;
    Pair p, m;
    CellPhases(lat, d, p.x, p.z);
    CellPhases(lat, -d, m.x, m.z);
    return {lat.cells * (p.x - m.x) / (2 * d) / (2 * Pi), lat.cells * (p.z - m.z) / (2 * d) / (2 * Pi)};
}

// d f/(dp/p) of the tunes f(d) [turns, per cell or per ring] from their central differences at dp/p = +-h and
// +-2h in Richardson's combination, whose truncation goes with h^4; each difference is taken modulo one turn.
template <class F>
Pair TuneDerivative(F tunes, double h) {
    auto wrap = [](double a) { return a - std::nearbyint(a); };
    auto difference = [&](double d) {
        const Pair p = tunes(d), m = tunes(-d);
        return Pair{wrap(p.x - m.x), wrap(p.z - m.z)};
    };
    const Pair a = difference(h), b = difference(2 * h);
    return {(8 * a.x - b.x) / (12 * h), (8 * a.z - b.z) / (12 * h)};
}

// dQ/(dp/p) of a ring of cells from the cell's tracked phase advances at dp/p = +-1e-4 and +-2e-4, the maps
// from differences of 1e-5 (their rounding, 1e-11, and their third-order terms far below 1e-9).
Pair PreciseTrackedChromaticity(const Lattice& lat) {
    const Pair c = TuneDerivative(
        [&](double d) {
            Pair mu;
            CellPhases(lat, d, mu.x, mu.z, 1e-5);
            return Pair{mu.x / (2 * Pi), mu.z / (2 * Pi)};
        },
        1e-4);
    return {lat.cells * c.x, lat.cells * c.z};
}

// The phase of a 2x2 mode block in turns, [0, 1), the sine's sign from its (1, 2) entry.
double BlockTune(double a11, double a22, double a12) {
    const double c = (a11 + a22) / 2;
    const double mu = std::atan2(std::copysign(std::sqrt(1 - c * c), a12), c) / (2 * Pi);
    return mu < 0 ? mu + 1 : mu;
}

// The fractional tunes of the normal modes of the tracked one-turn map (the lattice's one cell is the whole
// ring) about the closed orbit of dp/p = d, the modes named by the program's normal-mode frame.
Pair TrackedModeTunes(const Lattice& lat, double d) {
    const double eps = 1e-5;
    const Matrix4 J = Jacobian(ClosedOrbit(lat, d, eps), lat, 1, d, eps);
    TMatrix6 T = TMatrix6::Identity(), R;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) T(r + 1, c + 1) = J[r][c];
    EXPECT_TRUE(NormalModeFrame(T, R));
    TMatrix6 Ri = R;
    EXPECT_TRUE(Invert4x4(Ri(1, 1), Ri(1, 2), Ri(1, 3), Ri(1, 4), Ri(2, 1), Ri(2, 2), Ri(2, 3), Ri(2, 4), Ri(3, 1),
                          Ri(3, 2), Ri(3, 3), Ri(3, 4), Ri(4, 1), Ri(4, 2), Ri(4, 3), Ri(4, 4)));
    const TMatrix6 U = Mul(Ri, Mul(T, R));
    return {BlockTune(U(1, 1), U(2, 2), U(1, 2)), BlockTune(U(3, 3), U(4, 4), U(3, 4))};
}

// d mu/(dp/p) of the whole lattice as a line from the entry values in slot 1: the orbit starts on the entry
// dispersion, the linearised map about it is taken in slopes (x' = px / (1 + d) outside magnets), and the
// phase advance is that of the entry ellipse through it.
Pair TrackedLinePhases(const Lattice& lat) {
    auto phases = [&](double d) {
        const State start = {DispX[1] * d, DispPrimeX[1] * d * (1 + d), DispZ[1] * d, DispPrimeZ[1] * d * (1 + d)};
        const Matrix4 J = Jacobian(start, lat, lat.cells, d);
        auto mu = [&](int r, double beta, double alpha) {
            const double m11 = J[r][r], m12 = J[r][r + 1] * (1 + d);
            return std::atan2(m12, beta * m11 - alpha * m12);
        };
        return Pair{mu(0, BetaX[1], AlphaX[1]), mu(2, BetaZ[1], AlphaZ[1])};
    };
    const double d = 1e-5;
    const Pair p = phases(d), m = phases(-d);
    auto wrap = [](double a) { return a > Pi ? a - 2 * Pi : a < -Pi ? a + 2 * Pi : a; };
    return {wrap(p.x - m.x) / (2 * d), wrap(p.z - m.z) / (2 * d)};
}

Element Drift(double L) { return {"DRIFT", L}; }
Element Quad(double L, double k) { return {"QUADR", L, k}; }
Element Bend(const std::string& type, double L, double angle, double k, double e1, double e2, bool vertical = false) {
    Element e{type, L, k, angle, e1, e2};
    e.vertical = vertical;
    return e;
}

// Builds the lattice of cells and sets the beam of a MAD-X case (total energy, rest mass [GeV]).
void BuildMadx(const Lattice& lat, double energy, double mass) {
    Build(lat);
    RestMass = mass;
    for (int k = 1; k <= UnitCount + 1; ++k) {
        KinEnergy[k] = energy - mass;
        Momentum[k] = std::sqrt(energy * energy - mass * mass);
    }
    ElemMatrices(false);
}

// A FODO cell of two bends: QF, D, B, D, QD, D, B', D.
Lattice Fodo(const Element& b1, const Element& b2, double kq = 0.8, int cells = 8) {
    return {{Quad(0.4, -kq), Drift(0.6), b1, Drift(0.6), Quad(0.4, kq), Drift(0.6), b2, Drift(0.6)}, cells};
}

struct Case {
    std::string name;
    Lattice lattice;
};

std::vector<Case> Cases() {
    const double a = 2 * Pi / 16;
    std::vector<Case> c;
    c.push_back({"sector bends", Fodo(Bend("SBEND", 2, a, 0, 0, 0), Bend("SBEND", 2, a, 0, 0, 0))});
    c.push_back(
        {"rectangular bends", Fodo(Bend("RBEND", 2, a, 0, a / 2, a / 2), Bend("RBEND", 2, a, 0, a / 2, a / 2))});
    c.push_back({"combined-function bends, faces 0.2",
                 Fodo(Bend("SBEND", 2, a, -0.05, 0.2, 0.2), Bend("SBEND", 2, a, -0.05, 0.2, 0.2))});
    c.push_back({"combined-function bends, negative faces",
                 Fodo(Bend("SBEND", 2, a, 0.05, -0.15, -0.1), Bend("SBEND", 2, a, 0.05, -0.15, -0.1))});
    c.push_back({"vertical combined-function bends, unequal faces",
                 Fodo(Bend("SBEND", 2, a, 0.05, 0.17, 0.05, true), Bend("SBEND", 2, a, 0.05, 0.17, 0.05, true))});
    c.push_back(
        {"vertical rectangular bends of both signs",
         Fodo(Bend("RBEND", 2, a, -0.03, a / 2, a / 2, true), Bend("RBEND", 1.2, -a / 2, 0, -a / 4, -a / 4, true))});
    c.push_back({"horizontal bends of both signs, fringe fields",
                 Fodo(Bend("SBEND", 2, a, -0.04, 0.1, 0.25), Bend("SBEND", 1.5, -a / 2, 0.02, 0.08, -0.05))});
    c.back().lattice.cell[2].halfGap = 0.03, c.back().lattice.cell[2].fringe = 0.5;
    // Faces of fringe integrals of their own (FINT and FINTX), and rectangular bends with a weak gradient and a
    // fringe field, as the ring of rectangular bends with fringe fields of tests/data/madx has them.
    c.push_back({"sector bends, faces of fringe integrals of their own",
                 Fodo(Bend("SBEND", 1.8, a, 0.06, 0.12, 0.04), Bend("SBEND", 1.5, a, 0, 0, 0))});
    c.back().lattice.cell[2].halfGap = 0.03, c.back().lattice.cell[2].fringe = 0.5;
    c.back().lattice.cell[2].fringeExit = 0.3;
    c.back().lattice.cell[6].halfGap = 0.035, c.back().lattice.cell[6].fringe = 0.4;
    c.back().lattice.cell[6].fringeExit = 0;
    c.push_back({"rectangular bends of a gradient, fringe fields",
                 Fodo(Bend("RBEND", 1.4, a, -0.025, a / 2, a / 2), Bend("RBEND", 1.4, a, -0.025, a / 2, a / 2))});
    for (int j : {2, 6}) c.back().lattice.cell[j].halfGap = 0.025, c.back().lattice.cell[j].fringe = 0.4;
    c.push_back({"vertical bends of both signs, fringe fields",
                 Fodo(Bend("SBEND", 2, a, 0.05, 0.17, 0.05, true),
                      Bend("RBEND", 1.2, -a / 2, 0, -a / 4, -a / 4, true))});
    for (int j : {2, 6}) c.back().lattice.cell[j].halfGap = 0.03, c.back().lattice.cell[j].fringe = 0.45;
    // Thin quadrupoles, a thin and a thick sextupole and bends with faces.
    Lattice thin{{{"THINQ", 0, 0, 0, 0, 0, 0, -0.45},
                  Drift(0.8),
                  Bend("SBEND", 1.6, a, 0, 0.1, 0.1),
                  Drift(0.4),
                  {"MPOLE", 0, 0, 0, 0, 0, 0.6},
                  Drift(0.4),
                  {"THINQ", 0, 0, 0, 0, 0, 0, 0.45},
                  Drift(0.5),
                  {"SEXTU", 0.2, 0, 0, 0, 0, -1.5},
                  Drift(0.3),
                  Bend("SBEND", 1.6, a, 0, 0.1, 0.1),
                  Drift(0.8)},
                 8};
    c.push_back({"thin lenses and sextupoles", thin});
    // A quadrupole turned by a quarter turn is one of the other sign, a bend turned by a half turn bends the other
    // way, by a quarter turn vertically; each unit in its own frame.
    Lattice rolled = Fodo(Bend("SBEND", 2, a, -0.05, 0.2, 0.1), Bend("SBEND", 2, a, 0.03, 0.1, 0.15));
    rolled.cell[0].k = 0.8, rolled.cell[0].roll = Pi / 2;
    rolled.cell[2].roll = Pi;
    rolled.cell[6].roll = -Pi / 2;
    c.push_back({"quadrupoles and bends rolled by quarter and half turns", rolled});
    return c;
}

using ChromaticityTrackingTest = LatticorTest;

constexpr double TrackerTolerance = 1e-5;

TEST_F(ChromaticityTrackingTest, RingFormsFollowTheTrackedTuneChangeOnEveryBendKind) {
    for (const Case& c : Cases()) {
        ResetAllTables();
        Build(c.lattice);
        ASSERT_TRUE(AnalyseRing()) << c.name;
        double mx, mz;
        CellPhases(c.lattice, 0, mx, mz);
        ExpectClose(c.lattice.cells * mx / (2 * Pi), TuneX, 1e-8, 0, "the tracker reproduces Qx, " + c.name);
        ExpectClose(c.lattice.cells * mz / (2 * Pi), TuneZ, 1e-8, 0, "the tracker reproduces Qz, " + c.name);
        const Pair t = TrackedChromaticity(c.lattice);
        for (int formula = 1; formula <= 2; ++formula) {
            (formula == 1 ? RingChromaticity : RingChromaticity2)();
            const std::string what = "formula " + std::to_string(formula) + ", " + c.name;
            // The formulas are exact to first order: what is left is the tracker's integration and difference
            // quotients, some 2e-6 relative.
            ExpectClose(ChromX, t.x, TrackerTolerance, TrackerTolerance, "dQx/(dp/p), " + what);
            ExpectClose(ChromZ, t.z, TrackerTolerance, TrackerTolerance, "dQz/(dp/p), " + what);
        }
    }
}

TEST_F(ChromaticityTrackingTest, LineFormsFollowTheTrackedPhaseAdvanceChange) {
    for (const Case& c : Cases()) {
        ResetAllTables();
        Lattice line = c.lattice;
        line.cells = 2;
        Build(line);
        WorkingWindow = "line";
        ClosedRing = false;
        BetaX[1] = 7, AlphaX[1] = -0.8, BetaZ[1] = 3, AlphaZ[1] = 0.5;
        DispX[1] = 0.6, DispPrimeX[1] = -0.1;
        // A vertical dispersion in the sextupoles only couples.
        DispZ[1] = 0.2, DispPrimeZ[1] = 0.05;
        int status = 0;
        PropagateTwiss(1, UnitCount, status);
        ASSERT_EQ(status, 1) << c.name;
        const Pair t = TrackedLinePhases(line);
        for (int formula = 1; formula <= 2; ++formula) {
            (formula == 1 ? LineChromaticity : LineChromaticity2)();
            const std::string what = "formula " + std::to_string(formula) + ", " + c.name;
            ExpectClose(ChromX, t.x, TrackerTolerance, TrackerTolerance, "d mu_x/(dp/p), " + what);
            ExpectClose(ChromZ, t.z, TrackerTolerance, TrackerTolerance, "d mu_z/(dp/p), " + what);
        }
    }
}

// MAD-X's ring_edges (tests/data/madx/ring_edges.madx): combined-function sector bends with unequal pole faces
// and a sextupole per cell. MAD-X's QUADRUPOLE K1 is -QuadK, SEXTUPOLE K2 is -SextK.
Lattice RingEdges() {
    Element sf{"SEXTU", 0.15, 0, 0, 0, 0, -1.2};
    const Element b = Bend("SBEND", 1.6, 2 * Pi / 24, 0.04, 0.17, 0.05);
    return {{Quad(0.4, -0.85), Drift(0.45), sf, Drift(0.7), b, Drift(0.7), Quad(0.4, 0.8), Drift(0.45), b, Drift(0.7)},
            12};
}

TEST_F(ChromaticityTrackingTest, RingWithPoleFacesAgreesWithTrackingPtcAndMadx) {
    const Lattice lat = RingEdges();
    BuildMadx(lat, 2.5, 0.9382720882);
    ASSERT_TRUE(AnalyseRing());
    ExpectClose(TuneX, 1.686302546, 1e-9, 0, "MAD-X q1");
    ExpectClose(TuneZ, 3.338396924, 1e-9, 0, "MAD-X q2");
    const Pair t = TrackedChromaticity(lat);
    // MAD-X's dq1, dq2 per PT; per dp/p they are beta_rel times that. MAD-X's off-momentum Twiss divides the body
    // strengths by 1 + delta but keeps the face lenses h tan(e) of the reference momentum, so its values lack
    // the faces' share of the natural chromaticity, sum h tan(e) beta_x / (4 pi) and -sum h tan(e) beta_z /
    // (4 pi) (a tracker with its face lenses held so reproduces MAD-X to 1e-5); with that share the two agree but
    // for the gradient's wedge at the faces.
    const double betaRel = 2.317249553 / 2.5;
    double faceX = 0, faceZ = 0;
    for (int i = 1; i <= UnitCount; ++i) {
        if (UnitType[i] != "SBEND") continue;
        const double h = BendAngleX[i] / UnitLength[i];
        faceX += h * (std::tan(EdgeAngle1[i]) * BetaX[i] + std::tan(EdgeAngle2[i]) * BetaX[i + 1]) / (4 * Pi);
        faceZ += h * (std::tan(EdgeAngle1[i]) * BetaZ[i] + std::tan(EdgeAngle2[i]) * BetaZ[i + 1]) / (4 * Pi);
    }
    // MAD-X's face map takes the gradient's wedge over tan(e) (Brown's second-order theory), where PTC's exact
    // model and the program take it over e along the face plane: 2.7e-3 of x, 7e-4 of z here.
    const double madX = betaRel * 13.57522733 + faceX, madZ = betaRel * -4.856393911 - faceZ;
    ExpectClose(t.x, madX, 3e-3, 0, "tracking against MAD-X with the faces' share, x");
    ExpectClose(t.z, madZ, 3e-3, 0, "tracking against MAD-X with the faces' share, z");
    // PTC's chromaticity per dp/p on the exact model, from its tunes at dp/p = +-1e-5
    // (tests/data/madx/ring_edges_ptc.madx): its steps and printed digits leave 1e-7.
    const double ptcX = 13.18289521, ptcZ = -4.89158701;
    for (int formula = 1; formula <= 2; ++formula) {
        (formula == 1 ? RingChromaticity : RingChromaticity2)();
        const std::string what = "formula " + std::to_string(formula);
        ExpectClose(ChromX, t.x, TrackerTolerance, 0, "dQx/(dp/p) against tracking, " + what);
        ExpectClose(ChromZ, t.z, TrackerTolerance, 0, "dQz/(dp/p) against tracking, " + what);
        ExpectClose(ChromX, ptcX, 1e-7, 0, "dQx/(dp/p) against PTC, " + what);
        ExpectClose(ChromZ, ptcZ, 1e-7, 0, "dQz/(dp/p) against PTC, " + what);
        ExpectClose(ChromX, madX, 3e-3, 0, "dQx/(dp/p) against MAD-X, " + what);
        ExpectClose(ChromZ, madZ, 3e-3, 0, "dQz/(dp/p) against MAD-X, " + what);
    }
}

TEST_F(ChromaticityTrackingTest, LineWithPoleFacesAgreesWithTracking) {
    // MAD-X's line_rbend (tests/data/madx/line_rbend.madx) from its entry values; MAD-X gives the phase advances
    // (0.5030928467 and 0.2294148597 turns) but no chromaticity for a line.
    const Element rb = Bend("SBEND", 1.5, 0.2, 0, 0.1, 0.1), sb = Bend("SBEND", 1.0, -0.15, 0, 0, 0);
    const Element q1 = Quad(0.3, -1.2), q2 = Quad(0.3, 1.1), q3 = Quad(0.4, -0.7), d1 = Drift(0.8), d2 = Drift(1.7);
    const Lattice lat{{d1, q1, d1, q2, d2, rb, d1, q3, d1, sb, d2, q1, d1, q2, d1}, 1};
    BuildMadx(lat, 1.5, 0.9382720882);
    const double betaRel = 1.170318542 / 1.5;
    WorkingWindow = "line";
    ClosedRing = false;
    BetaX[1] = 10, AlphaX[1] = -1, BetaZ[1] = 5, AlphaZ[1] = 0.5;
    DispX[1] = betaRel * 0.1, DispPrimeX[1] = betaRel * 0.01;
    int status = 0;
    PropagateTwiss(1, UnitCount, status);
    ASSERT_EQ(status, 1);
    ExpectClose(MuX[UnitCount + 1] / (2 * Pi), 0.5030928467, 1e-9, 0, "MAD-X mux");
    ExpectClose(MuZ[UnitCount + 1] / (2 * Pi), 0.2294148597, 1e-9, 0, "MAD-X muy");
    const Pair t = TrackedLinePhases(lat);
    for (int formula = 1; formula <= 2; ++formula) {
        (formula == 1 ? LineChromaticity : LineChromaticity2)();
        const std::string what = "formula " + std::to_string(formula);
        ExpectClose(ChromX, t.x, TrackerTolerance, 0, "d mu_x/(dp/p), " + what);
        ExpectClose(ChromZ, t.z, TrackerTolerance, 0, "d mu_z/(dp/p), " + what);
    }
}

TEST_F(ChromaticityTrackingTest, MirrorRingsExchangeThePlanes) {
    // A vertical ring of gradient k is the horizontal ring of gradient -k seen from its side, QF and QD swapped.
    const double a = 2 * Pi / 16;
    Pair r[2];
    for (int v = 0; v < 2; ++v) {
        ResetAllTables();
        Lattice l = Fodo(Bend("SBEND", 2, a, v ? 0.05 : -0.05, 0.2, 0.1, v),
                         Bend("SBEND", 2, a, v ? 0.05 : -0.05, 0.2, 0.1, v));
        if (v) std::swap(l.cell[0].k, l.cell[4].k);
        Build(l);
        ASSERT_TRUE(AnalyseRing());
        RingChromaticity2();
        r[v] = {ChromX, ChromZ};
    }
    ExpectClose(r[1].z, r[0].x, 1e-9, 0, "bend planes agree");
    ExpectClose(r[1].x, r[0].z, 1e-9, 0, "other planes agree");
}

// ---- Sextupoles in vertical dispersion; coupled rings ----------------------------------------------------------

constexpr double ProtonRest = 0.9382720882;

// MAD-X's ring_dogleg (tests/data/madx/ring_dogleg.madx): 8 FODO cells, each with a vertical dog-leg of
// +-0.05 rad and inside it two thick sextupoles and a thin skew one of KSL = ksl (MPOLE of order -3, knL = ksl);
// 2 GeV total energy protons. MAD-X's vertical bend, TILT = pi/2 of a positive ANGLE, turns down.
Lattice Dogleg(double ksl) {
    const Element vb1 = Bend("SBEND", 0.5, -0.05, 0, 0, 0, true), vb2 = Bend("SBEND", 0.5, 0.05, 0, 0, 0, true);
    const Element sf{"SEXTU", 0.2, 0, 0, 0, 0, -2.0}, sd{"SEXTU", 0.2, 0, 0, 0, 0, 3.0};
    Element sk{"MPOLE", 0, 0, 0, 0, 0, ksl};
    sk.order = -3;
    const Element b = Bend("SBEND", 2.0, 2 * Pi / 16, 0, 0, 0);
    return {{Quad(0.4, -0.8), Drift(0.6), b, Drift(0.6), vb1, Drift(0.4), sf, Drift(0.4), sk, Drift(0.4), sd,
             Drift(0.4), vb2, Drift(0.6), Quad(0.4, 0.8), Drift(0.6), b, Drift(0.6)},
            8, 2};
}

TEST_F(ChromaticityTrackingTest, SextupolesInVerticalDispersionAgreeWithTrackingAndPtc) {
    // PTC (exact model) gives dq1, dq2 per PT; per dp/p they are beta_rel times that. A case without PTC's values
    // (0) has the skew sextupole as the normal one rolled by 30 degrees, which the tracker turns the same way.
    const double betaRel = 0.8831259096;
    struct DoglegCase {
        std::string name;
        Lattice lattice;
        double ptcX, ptcZ;
    };
    Lattice rolled = Dogleg(0);
    rolled.cell[8].order = 3;
    rolled.cell[8].k2 = -1.5;
    rolled.cell[8].roll = Pi / 6;
    const std::vector<DoglegCase> cases = {
        {"normal sextupoles", Dogleg(0), -7.232359374, 1.184418156},
        {"and a skew sextupole", Dogleg(1.5), -6.968659736, 0.3221411219},
        {"and a rolled sextupole", rolled, 0, 0},
    };
    for (const DoglegCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAllTables();
        BuildMadx(c.lattice, 2.0, ProtonRest);
        ASSERT_TRUE(AnalyseRing());
        ExpectClose(TuneX, 3.614234745, 1e-9, 0, "MAD-X q1");
        ExpectClose(TuneZ, 2.395248239, 1e-9, 0, "MAD-X q2");
        const Pair t = PreciseTrackedChromaticity(c.lattice);
        for (int formula = 1; formula <= 2; ++formula) {
            (formula == 1 ? RingChromaticity : RingChromaticity2)();
            const std::string what = "formula " + std::to_string(formula);
            // The tracker's integration and difference quotients: some 1e-8 here.
            ExpectClose(ChromX, t.x, 1e-7, 1e-8, "dQx/(dp/p) against tracking, " + what);
            ExpectClose(ChromZ, t.z, 1e-7, 1e-8, "dQz/(dp/p) against tracking, " + what);
            if (c.ptcX == 0) continue;
            // PTC integrates its thick sextupoles in 10 steps: 1e-6.
            ExpectClose(ChromX, betaRel * c.ptcX, 1e-6, 0, "dQx/(dp/p) against PTC, " + what);
            ExpectClose(ChromZ, betaRel * c.ptcZ, 1e-6, 0, "dQz/(dp/p) against PTC, " + what);
        }
    }
}

// MAD-X's ring_skew (shared reference): 12 FODO cells, two skew quadrupoles and a solenoid; 3 GeV protons.
Lattice RingSkew() {
    const Element qf = Quad(0.4, -0.9), qd = Quad(0.4, 0.9), b = Bend("SBEND", 1.8, 2 * Pi / 24, 0, 0, 0);
    const Element d1 = Drift(0.6), dh = Drift(0.25);
    Element sq1{"SKEWQ", 0.1, 0.15}, sq2{"SKEWQ", 0.1, -0.06}, so{"SOLEN", 0.6};
    so.ks = 0.3;
    const std::vector<Element> cell = {qf, d1, b, d1, qd, d1, b, d1};
    Lattice r{{}, 1, 2};
    auto add = [&r](const std::vector<Element>& part) { r.cell.insert(r.cell.end(), part.begin(), part.end()); };
    for (int c = 0; c < 5; ++c) add(cell);
    add({qf, dh, sq1, dh, b, d1, qd, so, b, d1});
    for (int c = 0; c < 5; ++c) add(cell);
    add({qf, d1, b, dh, sq2, dh, qd, d1, b, d1});
    return r;
}

// MAD-X's ring_coupled (tests/data/madx/ring_coupled.madx): 8 FODO cells of nearly equal tunes made strongly
// coupled by a solenoid, a skew quadrupole and a rolled quadrupole, with rectangular and vertical bends and normal
// and skew sextupoles in the coupled dispersion; 2.5 GeV protons. MAD-X's TILT is the roll; its thin multipole of
// KNL = {0, 0, 0.4}, KSL = {0, 0, 0.3} is an MPOLE of order 3 with knL = -0.4 and one of order -3 with knL = 0.3.
Lattice RingCoupled() {
    const Element qf = Quad(0.4, -1.15), qd = Quad(0.4, 1.15);
    Element qt = Quad(0.3, -0.35), sq{"SKEWQ", 0.2, 0.15}, so{"SOLEN", 1.0};
    qt.roll = 0.3;
    so.ks = 0.4;
    const Element b = Bend("SBEND", 1.6, 2 * Pi / 16, 0, Pi / 16, Pi / 16), bs = Bend("SBEND", 1.6, 2 * Pi / 16, 0, 0, 0);
    const Element vb = Bend("SBEND", 0.5, -0.04, 0, 0, 0, true);
    const Element sf{"SEXTU", 0.2, 0, 0, 0, 0, -1.8}, sd{"SEXTU", 0.2, 0, 0, 0, 0, 2.6};
    const Element mn{"MPOLE", 0, 0, 0, 0, 0, -0.4};
    Element ms{"MPOLE", 0, 0, 0, 0, 0, 0.3};
    ms.order = -3;
    const Element d1 = Drift(0.5), d2 = Drift(0.3);
    const std::vector<Element> cell = {qf, d1, b, d2, sf, d2, qd, d1, bs, d1};
    Lattice r{{}, 1, 2};
    auto add = [&r](const std::vector<Element>& part) { r.cell.insert(r.cell.end(), part.begin(), part.end()); };
    add(cell);
    add(cell);
    add({qf, d2, sq, d2, b, d2, sf, d2, qd, so, bs, d1});
    add(cell);
    add({qf, d1, b, d2, mn, ms, d2, qd, d2, qt, d2, bs, d1});
    add(cell);
    add({qf, d1, vb, d2, sd, d2, qd, d1, bs, d2, vb, d2});
    add(cell);
    return r;
}

// MAD-X's ring_mode_flips (tests/data/madx/ring_mode_flips.madx): five FODO cells with four strong skew
// quadrupoles, in which mode 1 leaves the horizontal plane and comes back; 2 GeV total energy protons.
Lattice RingModeFlips() {
    const Element qf = Quad(0.4, -0.667037), qd = Quad(0.4, 0.848701), d = Drift(0.8), e = Drift(0.35);
    const Element b = Bend("SBEND", 1.5, 0.628318530717959, 0, 0, 0);
    const Element s0{"SKEWQ", 0.1, -2.629805}, s1{"SKEWQ", 0.1, -2.920625}, s3{"SKEWQ", 0.1, 2.033377},
        s4{"SKEWQ", 0.1, 0.369126};
    return {{qf, e, s0, e, b, d, qd, d, b, d, qf, e, s1, e, b, d, qd, d, b, d, qf, d, b, d, qd, d, b, d,
             qf, e, s3, e, b, d, qd, d, b, d, qf, e, s4, e, b, d, qd, d, b, d},
            1, 2};
}

struct CoupledCase {
    std::string name;
    Lattice lattice;
    double energy, betaRel, q1, q2, ptc1, ptc2;
};

// The MAD-X tunes q1, q2 and PTC's dq1, dq2 (exact model, per PT) of each ring's normal modes.
std::vector<CoupledCase> CoupledCases() {
    return {{"ring_skew", RingSkew(), 3.0, 2.849499165 / 3.0, 2.812147141, 2.408648832, -2.220289434, -2.473923407},
            {"ring_coupled", RingCoupled(), 2.5, 0.926899821, 2.367821552, 2.167821355, -5.892006647, -3.955409396},
            // PTC's modes go the other way round here: its dq2 belongs to the program's mode 1.
            {"ring_mode_flips", RingModeFlips(), 2.0, 0.8831259096, 2.217361249749109, 1.649351615514778,
             1.91471554, 1.802253973}};
}

// The normal modes of the ring in the tables and their periodic dispersion, as the ring drivers give them before
// the modes' chromaticity.
void AnalyseNormalModes() {
    int status = 0, failedAt = 0;
    TengEdwardsRing(status, failedAt);
    ASSERT_EQ(status, 1);
    ASSERT_TRUE(PeriodicCoupledDispersion());
}

// The same for a ring built from a MAD-X lattice of protons of the given energy.
void AnalyseCoupledRing(const Lattice& lattice, double energy) {
    ResetAllTables();
    BuildMadx(lattice, energy, ProtonRest);
    WorkingWindow = "ring";
    ClosedRing = true;
    AnalyseNormalModes();
}

TEST_F(ChromaticityTrackingTest, CoupledRingsGiveTheChromaticityOfTheirNormalModes) {
    for (const CoupledCase& c : CoupledCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(AnalyseCoupledRing(c.lattice, c.energy));
        ExpectClose(TuneMode1, c.q1, 1e-9, 0, "MAD-X q1");
        ExpectClose(TuneMode2, c.q2, 1e-9, 0, "MAD-X q2");
        // The tracker's one-turn map has the program's normal modes, to its integration's 2e-9.
        const Pair q = TrackedModeTunes(c.lattice, 0);
        ExpectClose(q.x, TuneMode1 - std::floor(TuneMode1), 0, 1e-8, "tracked mode 1 tune");
        ExpectClose(q.z, TuneMode2 - std::floor(TuneMode2), 0, 1e-8, "tracked mode 2 tune");
        const Pair t = TuneDerivative([&](double d) { return TrackedModeTunes(c.lattice, d); }, 1e-4);
        ASSERT_TRUE(RingModeChromaticity());
        // The tracker's integration and difference quotients: some 4e-8.
        ExpectClose(ChromX, t.x, 1e-6, 0, "dQ1/(dp/p) against the tracked mode tunes");
        ExpectClose(ChromZ, t.z, 1e-6, 0, "dQ2/(dp/p) against the tracked mode tunes");
        // PTC integrates its thick magnets in 10 steps and prints ten digits.
        ExpectClose(ChromX, c.betaRel * c.ptc1, 1e-5, 0, "dQ1/(dp/p) against PTC");
        ExpectClose(ChromZ, c.betaRel * c.ptc2, 1e-5, 0, "dQ2/(dp/p) against PTC");
    }
}

TEST_F(ChromaticityTrackingTest, ModeChromaticityDoesNotDependOnWhereTheRingStarts) {
    // Started elsewhere the one-turn matrix has other mode beta matrices, from a rotation frame or from a
    // hyperbolic one (det(m + nbar) < 0: everywhere tried in ring_skew, nowhere in ring_coupled); the modes'
    // chromaticity stays. Mode 1 is the mode of the larger horizontal share at the start, which in ring_mode_flips
    // is the other mode from some starts: the modes go by their tunes.
    int frames[2] = {0, 0};
    const auto fraction = [](double q) { return q - std::floor(q); };
    for (const CoupledCase& c : CoupledCases()) {
        const std::size_t n = c.lattice.cell.size();
        double first[2] = {0, 0}, firstTune = 0;
        for (std::size_t start = 0; start < n; start += 7) {
            SCOPED_TRACE(c.name + " from element " + std::to_string(start));
            Lattice turned = c.lattice;
            std::rotate(turned.cell.begin(), turned.cell.begin() + static_cast<std::ptrdiff_t>(start),
                        turned.cell.end());
            ASSERT_NO_FATAL_FAILURE(AnalyseCoupledRing(turned, c.energy));
            ++frames[Sigma24[1] < 0 ? 1 : 0];
            ASSERT_TRUE(RingModeChromaticity());
            if (start == 0) {
                first[0] = ChromX, first[1] = ChromZ;
                firstTune = fraction(TuneMode1);
                continue;
            }
            const bool same = std::fabs(fraction(TuneMode1) - firstTune) < 1e-9;
            // Rounding through some hundred products and the quadrature: 1e-10.
            ExpectClose(same ? ChromX : ChromZ, first[0], 1e-10, 0, "the first start's mode 1");
            ExpectClose(same ? ChromZ : ChromX, first[1], 1e-10, 0, "the first start's mode 2");
        }
    }
    EXPECT_GT(frames[0], 0) << "starts with a rotation frame";
    EXPECT_GT(frames[1], 0) << "starts with a hyperbolic frame";
}

TEST_F(ChromaticityTrackingTest, UncoupledRingsGiveTheFormulasAsNormalModes) {
    // With no coupling the normal modes are the planes, and the mode form sums what the formulas sum.
    for (const Case& c : Cases()) {
        ResetAllTables();
        Build(c.lattice);
        ASSERT_TRUE(AnalyseRing()) << c.name;
        RingChromaticity2();
        const double x = ChromX, z = ChromZ;
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(AnalyseNormalModes());
        ASSERT_TRUE(RingModeChromaticity()) << c.name;
        // The mode form weighs with the Teng-Edwards solution and the coupled dispersion, each carried through
        // the unit matrices apart from the uncoupled ones: 1e-10.
        ExpectClose(ChromX, x, 1e-10, 0, "mode 1, " + c.name);
        ExpectClose(ChromZ, z, 1e-10, 0, "mode 2, " + c.name);
    }
}

}  // namespace
}  // namespace latticor::testing
