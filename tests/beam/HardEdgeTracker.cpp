// The hard-edge tracker of the off-axis chromaticity tests.
#include "HardEdgeTracker.h"

#include <cmath>
#include <numbers>

#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Integration step [m]; halving it changes the chromaticities of the test rings below 1e-10.
constexpr double Step = 0.004;

// Magnet frame: u out of the bend (the bend turns towards -u with curvature h >= 0), v the other plane. The
// mid-plane field in units of the reference rigidity is b(u) = h - K u - S u^2 / 2 on the curved frame's arcs,
// and the Hamiltonian H = -(1 + h u) sqrt(P^2 - pu^2 - pv^2) + W(u, v) with P = 1 + d and
// W = int_0^u (1 + h w) b(w) dw - (1 + h u) b'(u) v^2 / 2, the potential that satisfies Maxwell's equations in
// the curved frame to second order in v.
struct Magnet {
    double h = 0, K = 0, S = 0;
    double B(double u) const { return h - K * u - 0.5 * S * u * u; }
};

TrackedState Flow(const TrackedState& s, const Magnet& m, double P) {
    const double d2P = (P - 1) * (P + 1);
    const double u = s[0], pu = s[1], v = s[2], pv = s[3];
    const double ps = std::sqrt(P * P - pu * pu - pv * pv), f = 1 + m.h * u;
    const double db = -m.K - m.S * u, ddb = -m.S;
    // h ps - f b(u) as h (ps - 1) - (f b(u) - h), which keeps the digits of the small differences.
    const double ps1 = (d2P - pu * pu - pv * pv) / (ps + 1), fb = -m.K * u - 0.5 * m.S * u * u + m.h * u * m.B(u);
    return {f * pu / ps, m.h * ps1 - (fb - 0.5 * (m.h * db + f * ddb) * v * v), f * pv / ps, f * db * v};
}

TrackedState Rk4Step(const TrackedState& s, const Magnet& m, double P, double ds) {
    auto add = [](const TrackedState& a, const TrackedState& b, double c) {
        TrackedState r;
        for (int j = 0; j < 4; ++j) r[j] = a[j] + c * b[j];
        return r;
    };
    const TrackedState k1 = Flow(s, m, P), k2 = Flow(add(s, k1, ds / 2), m, P);
    const TrackedState k3 = Flow(add(s, k2, ds / 2), m, P), k4 = Flow(add(s, k3, ds), m, P);
    TrackedState r = s;
    for (int j = 0; j < 4; ++j) r[j] += ds / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
    return r;
}

void Integrate(TrackedState& s, const Magnet& m, double P, double length) {
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(length) / Step)));
    for (int j = 0; j < n; ++j) s = Rk4Step(s, m, P, length / n);
}

void Drift(TrackedState& s, double P, double L) {
    const double ps = std::sqrt(P * P - s[1] * s[1] - s[3] * s[3]);
    s[0] += L * s[1] / ps;
    s[2] += L * s[3] / ps;
}

// The vertical kick's tangent G = tan(a - psi) of a face crossed at the angle a by a particle of momentum P, psi
// the fringe correction extent h' (1 + sin^2 a) / cos a of Brown's hard edge with the fringe extent 2 gap Fint
// [m] and the curvature h' = h P^power (power -1: the particle's own); W = (1 + G^2) (1 - dpsi/da) cos^2 a,
// the factor of G's derivatives over those of tan a.
void FringeTangent(double a, double extent, double h, double P, int power, double& G, double& W) {
    const double hp = h * std::pow(P, power), sn = std::sin(a), c = std::cos(a);
    const double psi = extent * hp * (1 + sn * sn) / c, dpsi = extent * hp * sn * (3 - sn * sn) / (c * c);
    G = std::tan(a - psi);
    W = (1 + G * G) * (1 - dpsi) * c * c;
}

// Vertical kick of the dipole's hard-edge face of angle e: the field's normal component v b0 delta(n) across the
// face, crossed with a horizontal velocity at the angle a to the face's normal, gives dp_v = -tan(a) b0 v, and with
// the fringe field of extent 2 gap Fint (extent [m]) -tan(a - psi) b0 v (FringeTangent). As a symplectic map it is
// that of the generating function F = G b0 v^2 / 2 of the offsets before and the momenta after the kick in the
// face's coordinates (pt the momentum along the face, kept, pn = sqrt(P^2 - pt^2 - pv^2) the one normal to it,
// tan(a) = sign pt / pn, a growing with pu for sign 1, falling for -1): pv' = pv - dF/dv, found by fixed-point
// steps, and the particle moves along the face by dF/dpt and across it by dF/dpv, both at the momenta after the
// kick. p is the momentum along the straight frame's axis. Returns the move across the straight frame.
double FaceKick(TrackedState& s, double b0, double sign, double p, double e, double extent, double P, int power) {
    const double c = std::cos(e), sn = std::sin(e);
    const double pt = sign * sn * p + c * s[1], pn0 = c * p - sign * sn * s[1], pv = s[3];
    // pn after the kick, pn0^2 - (pv'^2 - pv^2), and pu's change as an increment, so that no digits are lost.
    const auto normal = [&](double pv1) { return std::sqrt(pn0 * pn0 - (pv1 - pv) * (pv1 + pv)); };
    double pv1 = pv, pn = pn0, G = 0, W = 1;
    for (int it = 0; it < 8; ++it) {
        FringeTangent(std::atan(sign * pt / pn), extent, b0, P, power, G, W);
        pv1 = pv - G * b0 * s[2];
        pn = normal(pv1);
    }
    FringeTangent(std::atan(sign * pt / pn), extent, b0, P, power, G, W);
    const double h = 0.5 * sign * W * b0 * s[2] * s[2] / (pn * pn * pn);
    const double along = h * (pn * pn + pt * pt), dv = h * pt * pv1;
    s[1] += sign * sn * (pv1 - pv) * (pv1 + pv) / (pn0 + pn);
    s[3] = pv1;
    s[2] += dv;
    s[0] += c * along;
    return c * along;
}

// The gradient's share of a face of angle e where the particle crosses it, as PTC's exact model has it: in the
// frame of the face plane, turned by r from the straight frame, the momentum along the face gets
// -K e (xi^2 - v^2) and pv gets 2 K e xi v, xi = u / cos(r) the distance along the face; the momentum normal to
// the face follows from the particle's, and with it pz along the straight frame's axis. Increments only, so that
// the difference quotients of small slopes keep their digits.
void GradientFace(TrackedState& s, double& pz, double K, double e, double r) {
    const double c = std::cos(r), sn = std::sin(r), xi = s[0] / c;
    const double along = s[1] * c + pz * sn, normal = pz * c - s[1] * sn;
    const double da = -K * e * (xi * xi - s[2] * s[2]), dv = 2 * K * e * xi * s[2];
    const double change = da * (2 * along + da) + dv * (2 * s[3] + dv);  // of along^2 + pv^2
    const double dn = -change / (normal + std::sqrt(normal * normal - change));
    s[1] += da * c - dn * sn;
    s[3] += dv;
    pz += da * sn + dn * c;
}

// Through a sector magnet in its own frame, as MAD-X and PTC define it: the gradient and sextupole fill the
// sector between the radial planes at s = 0 and s = L, the dipole field ends at the pole faces, which are planes
// rotated by e1 and e2 about the ends of the reference arc. From the entry plane s = 0 of the field-free
// straight frame to the entry face, through the dipole's wedge back to the radial plane, the body, the dipole's
// wedge on to the exit face, and back to the exit plane s = L.
void Bend(TrackedState& s, const Magnet& m, double L, double e1, double e2, double extent1, double extent2, double P,
          int power) {
    const double R = 1 / m.h;
    const Magnet dipole{m.h, 0, 0};
    // Entry face: the plane z = u tan(e1) of the straight frame before the magnet.
    double ps = std::sqrt(P * P - s[1] * s[1] - s[3] * s[3]);
    const double t1 = std::tan(e1);
    double zc = s[0] * t1 / (1 - s[1] / ps * t1);
    Drift(s, P, zc);
    ps = std::sqrt(P * P - s[1] * s[1] - s[3] * s[3]);
    zc += t1 * FaceKick(s, m.h, 1, ps, e1, extent1, P, power);  // the point stays on the face
    ps = std::sqrt(P * P - s[1] * s[1] - s[3] * s[3]);
    GradientFace(s, ps, m.K, e1, e1);
    // Into the curved frame: arc position and outward offset of the crossing point, momentum turned by psi.
    const double psi = std::atan2(zc, R + s[0]);
    const double s0 = R * psi;
    // (hypot(zc, R + x) - R without the loss of digits that would spoil the difference quotients.)
    const double u = (zc * zc + s[0] * (2 * R + s[0])) / (std::hypot(zc, R + s[0]) + R);
    const double pu = ps * std::sin(psi) + s[1] * std::cos(psi);
    s[0] = u;
    s[1] = pu;
    Integrate(s, dipole, P, -s0);
    Integrate(s, m, P, L);
    const double t2 = std::tan(e2);
    // Exit face: the plane z = -u tan(e2) of the straight frame after the magnet; g is the point's distance
    // ahead of it. One Runge-Kutta step through the dipole of the length found by the secant method reaches it.
    // Offset in the exit frame of the point at the arc angle a past the exit plane, R (cos a - 1) kept exact.
    auto exitOffset = [R](double w, double a) {
        const double sh = std::sin(a / 2);
        return w * std::cos(a) - 2 * R * sh * sh;
    };
    auto g = [&](const TrackedState& q, double ds) {
        const double a = m.h * ds;
        return (R + q[0]) * std::sin(a) + exitOffset(q[0], a) * t2;
    };
    double d0 = 0, g0 = g(s, 0), d1 = -g0;
    TrackedState q = Rk4Step(s, dipole, P, d1);
    double g1 = g(q, d1);
    for (int it = 0; it < 8 && g1 != 0 && g1 != g0; ++it) {
        const double d2 = d1 - g1 * (d1 - d0) / (g1 - g0);
        d0 = d1, g0 = g1, d1 = d2;
        q = Rk4Step(s, dipole, P, d1);
        g1 = g(q, d1);
    }
    const double a = m.h * d1, pq = std::sqrt(P * P - q[1] * q[1] - q[3] * q[3]);
    double ze = (R + q[0]) * std::sin(a);
    s = {exitOffset(q[0], a), q[1] * std::cos(a) - pq * std::sin(a), q[2], q[3]};
    double pz = q[1] * std::sin(a) + pq * std::cos(a);
    GradientFace(s, pz, m.K, e2, -e2);
    ze -= t2 * FaceKick(s, m.h, -1, pz, e2, extent2, P, power);  // the point stays on the face
    Drift(s, P, -ze);
}

void TrackElement(TrackedState& s, const TrackedElement& e, double P, int power) {
    if (e.type == "DRIFT") return Drift(s, P, e.L);
    if (e.type == "QUADR" || e.type == "SEXTU") return Integrate(s, Magnet{0, e.K, e.S}, P, e.L);
    // The magnet frame: u = sigma w with w = x, or w = z for a vertical bend (whose gradient focuses z by +K,
    // so by -(-K) in its own frame); a sextupole term keeps its sign on a bend towards -u only.
    const double h = std::fabs(e.angle) / e.L;
    const double sigma = e.vertical ? (e.angle > 0 ? -1.0 : 1.0) : (e.angle > 0 ? 1.0 : -1.0);
    const Magnet m{h, e.vertical ? -e.K : e.K, sigma * e.S};
    TrackedState b = e.vertical ? TrackedState{sigma * s[2], sigma * s[3], s[0], s[1]}
                                : TrackedState{sigma * s[0], sigma * s[1], s[2], s[3]};
    Bend(b, m, e.L, e.e1, e.e2, 2 * e.gap * e.fint1, 2 * e.gap * e.fint2, P, power);
    s = e.vertical ? TrackedState{b[2], b[3], sigma * b[0], sigma * b[1]}
                   : TrackedState{sigma * b[0], sigma * b[1], b[2], b[3]};
}

using Matrix4 = std::array<std::array<double, 4>, 4>;

Matrix4 CellJacobian(const TrackedState& at, const TrackedRing& ring, double d) {
    Matrix4 J{};
    const double eps = 1e-7;
    for (int c = 0; c < 4; ++c) {
        TrackedState a = at, b = at;
        a[c] += eps, b[c] -= eps;
        const TrackedState fa = TrackCell(a, ring, d), fb = TrackCell(b, ring, d);
        for (int j = 0; j < 4; ++j) J[j][c] = (fa[j] - fb[j]) / (2 * eps);
    }
    return J;
}

// Solves A x = y for 4x4 A by elimination with partial pivoting.
TrackedState Solve(Matrix4 A, TrackedState y) {
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int j = c + 1; j < 4; ++j)
            if (std::fabs(A[j][c]) > std::fabs(A[p][c])) p = j;
        std::swap(A[c], A[p]);
        std::swap(y[c], y[p]);
        for (int j = c + 1; j < 4; ++j) {
            const double q = A[j][c] / A[c][c];
            for (int m = c; m < 4; ++m) A[j][m] -= q * A[c][m];
            y[j] -= q * y[c];
        }
    }
    TrackedState x{};
    for (int c = 3; c >= 0; --c) {
        double t = y[c];
        for (int m = c + 1; m < 4; ++m) t -= A[c][m] * x[m];
        x[c] = t / A[c][c];
    }
    return x;
}

// The Jacobian of the whole line (every cell) about the state at.
Matrix4 LineJacobian(const TrackedState& at, const TrackedRing& line, double d) {
    const auto track = [&](TrackedState s) {
        for (int c = 0; c < line.cells; ++c) s = TrackCell(s, line, d);
        return s;
    };
    Matrix4 J{};
    const double eps = 1e-7;
    for (int c = 0; c < 4; ++c) {
        TrackedState a = at, b = at;
        a[c] += eps, b[c] -= eps;
        const TrackedState fa = track(a), fb = track(b);
        for (int j = 0; j < 4; ++j) J[j][c] = (fa[j] - fb[j]) / (2 * eps);
    }
    return J;
}

}  // namespace

TrackedState TrackCell(TrackedState s, const TrackedRing& ring, double d) {
    for (const TrackedElement& e : ring.cell) TrackElement(s, e, 1 + d, ring.FringePower);
    return s;
}

TrackedState TrackedClosedOrbit(const TrackedRing& ring, double d) {
    TrackedState x{};
    for (int it = 0; it < 5; ++it) {
        Matrix4 A = CellJacobian(x, ring, d);
        for (int j = 0; j < 4; ++j) A[j][j] -= 1;
        const TrackedState f = TrackCell(x, ring, d);
        TrackedState r;
        for (int j = 0; j < 4; ++j) r[j] = x[j] - f[j];
        const TrackedState dx = Solve(A, r);
        for (int j = 0; j < 4; ++j) x[j] += dx[j];
    }
    return x;
}

void TrackedTunes(const TrackedRing& ring, double d, double& qx, double& qz) {
    const TrackedState x = TrackedClosedOrbit(ring, d);
    const Matrix4 J = CellJacobian(x, ring, d);
    auto tune = [&](int r) {
        const double c = (J[r][r] + J[r + 1][r + 1]) / 2;
        double mu = std::atan2(std::copysign(std::sqrt(1 - c * c), J[r][r + 1]), c);
        if (mu < 0) mu += 2 * Pi;
        return ring.cells * mu / (2 * Pi);
    };
    qx = tune(0);
    qz = tune(2);
}

void TrackedChromaticity(const TrackedRing& ring, double dp, double& x, double& z) {
    double xp = 0, zp = 0, xm = 0, zm = 0;
    TrackedTunes(ring, dp, xp, zp);
    TrackedTunes(ring, -dp, xm, zm);
    x = (xp - xm) / (2 * dp);
    z = (zp - zm) / (2 * dp);
}

void TrackedLinePhases(const TrackedRing& line, double betaX, double alphaX, double betaZ, double alphaZ, double dx,
                       double dpx, double dp, double& x, double& z) {
    const auto phases = [&](double d, double& mx, double& mz) {
        // The slope dpx d as the canonical momentum of the particle of momentum 1 + d.
        const double P = 1 + d, slope = dpx * d;
        const TrackedState start = {dx * d, P * slope / std::sqrt(1 + slope * slope), 0, 0};
        const Matrix4 J = LineJacobian(start, line, d);
        // In slopes, x' = px / P at the ends: m12 = P dx / dpx.
        const auto mu = [&](int r, double beta, double alpha) {
            const double m11 = J[r][r], m12 = J[r][r + 1] * P;
            return std::atan2(m12, beta * m11 - alpha * m12);
        };
        mx = mu(0, betaX, alphaX);
        mz = mu(2, betaZ, alphaZ);
    };
    double xp = 0, zp = 0, xm = 0, zm = 0;
    phases(dp, xp, zp);
    phases(-dp, xm, zm);
    const auto wrap = [](double a) { return a > Pi ? a - 2 * Pi : a < -Pi ? a + 2 * Pi : a; };
    x = wrap(xp - xm) / (2 * dp);
    z = wrap(zp - zm) / (2 * dp);
}

}  // namespace latticor::testing
