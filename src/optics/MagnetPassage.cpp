// The passage of one particle through a magnet and its linearisation about an orbit (see MagnetPassage.h).
#include "optics/MagnetPassage.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/MathHelpers.h"
#include "optics/LensPassage.h"

namespace latticor {

namespace {

// Steps of a linearisation's body at most this long [m] at a focusing strength of 1 m^-2, shorter by its square
// root for stronger ones: each step advances the phase by 0.005 at most, and halving them changes the map by
// below 1e-11.
constexpr double MapStepLength = 0.005;

// A number with its derivatives by the five start values of a linearisation (u, pu, v, pv at the entrance and
// the momentum deviation delta), so that the passage's own arithmetic gives its linear map exactly.
struct TDual {
    double v = 0;
    std::array<double, 5> d{};
    TDual() = default;
    TDual(double x) : v(x) {}  // a constant
    static TDual Seed(double x, int k) {
        TDual r(x);
        r.d[static_cast<std::size_t>(k)] = 1;
        return r;
    }
};

// The value and derivative of a function f of a at a, f' its derivative there.
TDual Chain(const TDual& a, double f, double fp) {
    TDual r(f);
    for (std::size_t k = 0; k < 5; ++k) r.d[k] = fp * a.d[k];
    return r;
}

TDual operator+(const TDual& a, const TDual& b) {
    TDual r(a.v + b.v);
    for (std::size_t k = 0; k < 5; ++k) r.d[k] = a.d[k] + b.d[k];
    return r;
}
TDual operator-(const TDual& a, const TDual& b) {
    TDual r(a.v - b.v);
    for (std::size_t k = 0; k < 5; ++k) r.d[k] = a.d[k] - b.d[k];
    return r;
}
TDual operator-(const TDual& a) { return Chain(a, -a.v, -1); }
TDual operator*(const TDual& a, const TDual& b) {
    TDual r(a.v * b.v);
    for (std::size_t k = 0; k < 5; ++k) r.d[k] = a.d[k] * b.v + a.v * b.d[k];
    return r;
}
TDual operator/(const TDual& a, const TDual& b) {
    const double q = a.v / b.v;
    TDual r(q);
    for (std::size_t k = 0; k < 5; ++k) r.d[k] = (a.d[k] - q * b.d[k]) / b.v;
    return r;
}
TDual& operator+=(TDual& a, const TDual& b) { return a = a + b; }
TDual& operator-=(TDual& a, const TDual& b) { return a = a - b; }

TDual sqrt(const TDual& a) {
    const double s = std::sqrt(a.v);
    return Chain(a, s, 0.5 / s);
}
TDual sin(const TDual& a) { return Chain(a, std::sin(a.v), std::cos(a.v)); }
TDual cos(const TDual& a) { return Chain(a, std::cos(a.v), -std::sin(a.v)); }
TDual atan2(const TDual& y, const TDual& x) {
    const double r2 = x.v * x.v + y.v * y.v;
    TDual r(std::atan2(y.v, x.v));
    for (std::size_t k = 0; k < 5; ++k) r.d[k] = (x.v * y.d[k] - y.v * x.d[k]) / r2;
    return r;
}
TDual hypot(const TDual& a, const TDual& b) {
    const double h = std::hypot(a.v, b.v);
    TDual r(h);
    for (std::size_t k = 0; k < 5; ++k) r.d[k] = (a.v * a.d[k] + b.v * b.d[k]) / h;
    return r;
}

// PassLanes numbers side by side, one for each particle of a passage's lanes, held as pairs of the SSE2 vectors
// that every x86-64 processor has: each lane's arithmetic is that of one double.
struct TLanes {
    static_assert(PassLanes % 2 == 0, "the lanes are pairs");
    union {
        double v[PassLanes];
        __m128d p[PassLanes / 2];
    };
    TLanes() = default;
    TLanes(double x) {  // the same in every lane
        for (__m128d& e : p) e = _mm_set1_pd(x);
    }
};

template <class F>
TLanes EachLane(F f) {
    TLanes r;
    for (int j = 0; j < PassLanes; ++j) r.v[j] = f(j);
    return r;
}

template <class F>
TLanes EachPair(F f) {
    TLanes r;
    for (int j = 0; j < PassLanes / 2; ++j) r.p[j] = f(j);
    return r;
}

TLanes operator+(const TLanes& a, const TLanes& b) { return EachPair([&](int j) { return a.p[j] + b.p[j]; }); }
TLanes operator-(const TLanes& a, const TLanes& b) { return EachPair([&](int j) { return a.p[j] - b.p[j]; }); }
TLanes operator-(const TLanes& a) { return EachPair([&](int j) { return -a.p[j]; }); }
TLanes operator*(const TLanes& a, const TLanes& b) { return EachPair([&](int j) { return a.p[j] * b.p[j]; }); }
TLanes operator/(const TLanes& a, const TLanes& b) { return EachPair([&](int j) { return a.p[j] / b.p[j]; }); }
TLanes& operator+=(TLanes& a, const TLanes& b) { return a = a + b; }
TLanes& operator-=(TLanes& a, const TLanes& b) { return a = a - b; }
TLanes sqrt(const TLanes& a) { return EachPair([&](int j) { return _mm_sqrt_pd(a.p[j]); }); }
TLanes sin(const TLanes& a) { return EachLane([&](int j) { return std::sin(a.v[j]); }); }
TLanes cos(const TLanes& a) { return EachLane([&](int j) { return std::cos(a.v[j]); }); }
TLanes atan2(const TLanes& y, const TLanes& x) {
    return EachLane([&](int j) { return std::atan2(y.v[j], x.v[j]); });
}
TLanes hypot(const TLanes& a, const TLanes& b) {
    return EachLane([&](int j) { return std::hypot(a.v[j], b.v[j]); });
}

#include "optics/LensLanes.inc"
#include "optics/ArcLanes.inc"

// The operations of ArcTangent2Lanes on one particle.
struct TOneArcOps {
    double Sp(double a) const { return a; }
    double Abs(double a) const { return std::fabs(a); }
    bool Less(double a, double b) const { return a < b; }
    bool IsZero(double a) const { return a == 0; }
    double Select(bool m, double a, double b) const { return m ? a : b; }
    double CopySign(double a, double s) const { return std::copysign(a, s); }
    bool All(bool m) const { return m; }
    bool And(bool a, bool b) const { return a & b; }
};

// Which lanes of a passage's lanes hold a value below a bound.
struct TLaneMask {
    bool v[PassLanes];
};

// The lane types' operations for the arithmetic of ArcLanes.inc: one particle and its lanes take the arctangent
// that the column steps' vector lanes take, a linearisation its own; a linearisation takes a series where its
// value is below the series' bound.
template <class T>
struct TPassOps {
    T Sp(double a) const { return T(a); }
    T Sqrt(const T& a) const {
        using std::sqrt;
        return sqrt(a);
    }
    auto Below(const T& x, double b) const {
        if constexpr (std::is_same_v<T, TLanes>) {
            TLaneMask m;
            for (int j = 0; j < PassLanes; ++j) m.v[j] = x.v[j] < b;
            return m;
        } else if constexpr (std::is_same_v<T, TDual>) {
            return x.v < b;
        } else {
            return x < b;
        }
    }
    bool All(bool m) const { return m; }
    bool All(const TLaneMask& m) const { return std::all_of(m.v, m.v + PassLanes, [](bool e) { return e; }); }
    T Select(bool m, const T& a, const T& b) const { return m ? a : b; }
    TLanes Select(const TLaneMask& m, const TLanes& a, const TLanes& b) const {
        return EachLane([&](int j) { return m.v[j] ? a.v[j] : b.v[j]; });
    }
    T Atan2(const T& y, const T& x) const {
        if constexpr (std::is_same_v<T, double>) {
            return ArcTangent2(y, x);
        } else if constexpr (std::is_same_v<T, TLanes>) {
            return EachLane([&](int j) { return ArcTangent2(y.v[j], x.v[j]); });
        } else {
            return atan2(y, x);
        }
    }
};

template <class T>
using TState4 = std::array<T, 4>;

// The body's field as the particle sees it: h the frame's curvature [1/m], b0, k, s as b(u) of TMagnetPass and
// a its skew sextupole A; uniform when k, s and a are zero.
template <class T>
struct TBodyField {
    double h;
    T b0, k, s, a;
    bool uniform = false;
    bool skew = false;
};

// The body's flow for (u, pu, v, pv): the Hamiltonian -(1 + h u) sqrt(1 - pu^2 - pv^2) + W(u, v) of the curved
// frame with the potential W = int_0^u (1 + h w) b(w) dw - (1 + h u) b'(u) v^2 / 2 of the mid-plane field b(u)
// (Maxwell's equations in the curved frame to second order in v), and the skew sextupole's potential odd in v
// (SkewSextupoleFlowLanes).
template <class T>
TState4<T> PassFlow(const TState4<T>& y, const TBodyField<T>& m) {
    using std::sqrt;
    const double h = m.h;
    const T &u = y[0], &pu = y[1], &v = y[2], &pv = y[3];
    const T p2 = pu * pu + pv * pv, ps = sqrt(1 - p2), f = 1 + h * u;
    // A uniform field drops the gradient's terms, which are zeros there.
    if (m.uniform) return {f * pu / ps, -h * p2 / (ps + 1) + ((h - m.b0) - h * u * m.b0), f * pv / ps, T(0)};
    const T db = -m.k - m.s * u, ddb = -m.s;
    // h ps - f b(u) as h (ps - 1) + (h - f b(u)), each part small on the orbit, so that no digits are lost.
    const T hMinusFb = (h - m.b0) - h * u * m.b0 + f * (m.k * u + 0.5 * m.s * u * u);
    TState4<T> F{f * pu / ps, -h * p2 / (ps + 1) + hMinusFb + 0.5 * (h * db + f * ddb) * v * v, f * pv / ps,
                 f * db * v};
    if (m.skew) {
        const T w[4] = {u, pu, v, pv};
        T G[4] = {F[0], F[1], F[2], F[3]};
        SkewSextupoleFlowLanes(w, h, m.a, G, TPassOps<T>{});
        F = {G[0], G[1], G[2], G[3]};
    }
    return F;
}

// Linear defocusing of the deviations from the orbit (the derivatives of a linearisation); the orbit's own
// passage has none.
void AddDeviationFocus(TState4<double>&, const TState4<double>&, double, double) {}
void AddDeviationFocus(TState4<TLanes>&, const TState4<TLanes>&, double, double) {}
void AddDeviationFocus(TState4<TDual>& F, const TState4<TDual>& y, double fu, double fv) {
    for (std::size_t k = 0; k < 5; ++k) {
        F[1].d[k] += fu * y[0].d[k];
        F[3].d[k] += fv * y[2].d[k];
    }
}

// One Runge-Kutta step of length ds through the field m.
template <class T>
TState4<T> PassStep(const TState4<T>& a, const T& ds, const TBodyField<T>& m, double fu, double fv) {
    // A field with a gradient or a sextupole on one particle or its lanes: the step that the column steps' vector
    // lanes share (the defocusing of the deviations belongs to a linearisation).
    if constexpr (!std::is_same_v<T, TDual>) {
        if (!m.uniform) {
            T y[4] = {a[0], a[1], a[2], a[3]};
            if (m.skew) SkewGradientStepLanes(y, ds, m.h, m.b0, m.k, m.s, m.a, TPassOps<T>{});
            else GradientStepLanes(y, ds, m.h, m.b0, m.k, m.s, TPassOps<T>{});
            return {y[0], y[1], y[2], y[3]};
        }
    }
    return RungeKuttaStep(a, ds, 0.0, 0.0, [&](const TState4<T>& y, double) {
        TState4<T> F = PassFlow(y, m);
        AddDeviationFocus(F, y, fu, fv);
        return F;
    });
}

// tan(a), without the call for a face or fringe of no angle.
double TangentOf(double a) { return a == 0 ? 0.0 : std::tan(a); }

// Whether every particle's field b0 is non-zero.
bool NonZero(double b) { return b != 0; }
bool NonZero(const TDual& b) { return b.v != 0; }
bool NonZero(const TLanes& b) {
    for (double e : b.v)
        if (e == 0) return false;
    return true;
}

// The body of a bend of uniform field b0 [1/m] and curvature h [1/m] over its length L [m] (UniformArcLanes).
template <class T>
void UniformArc(TState4<T>& y, const T& b0, double h, double L) {
    T w[4] = {y[0], y[1], y[2], y[3]};
    UniformArcLanes(w, b0, ArcTurnOf(h, L), TPassOps<T>{});
    y = {w[0], w[1], w[2], w[3]};
}

// The gradient's share of a face of angle e at the point where the particle crosses it: in the frame of the
// face plane, turned by r from the straight frame (e1 at the entrance, -e2 at the exit), the momentum along the
// face gets -k e (xi^2 - v^2) and pv gets 2 k e xi v, xi = u / cos(r) the crossing point's distance along the
// face; the momentum normal to the face follows from the particle's own. ps is the particle's momentum along
// the straight frame's axis, kept up to date. The momenta change by their small increments, which keeps the
// digits of slopes far below the face angle.
template <class T>
void GradientFaceKick(TState4<T>& y, T& ps, const T& k, double e, double r) {
    using std::sqrt;
    const double c = std::cos(r), s = std::sin(r);
    const T xi = y[0] / c;
    const T along = y[1] * c + ps * s, normal = ps * c - y[1] * s;
    const T dAlong = -k * e * (xi * xi - y[2] * y[2]), dV = 2 * e * k * xi * y[2];
    // normal^2 + along^2 + pv^2 stays 1: normal^2 loses the gain of the other two.
    const T gain = dAlong * (2 * along + dAlong) + dV * (2 * y[3] + dV);
    const T dNormal = -gain / (normal + sqrt(normal * normal - gain));
    y[1] += dAlong * c - dNormal * s;
    y[3] += dV;
    ps += dAlong * s + dNormal * c;
}

// The dipole's fringe kick where the particle crosses a face (FringeKickLanes).
template <class T>
T DipoleFringeKick(TState4<T>& y, const T& p, double s, double t, double g, const T& b0) {
    T w[4] = {y[0], y[1], y[2], y[3]};
    const T du = FringeKickLanes(w, p, s, t, g, b0, TPassOps<T>{});
    y = {w[0], w[1], w[2], w[3]};
    return du;
}

// The paraxial map over a length l of a plane whose momentum changes by q u per unit length.
TLensMap Paraxial(double q, double l) {
    if (q == 0) return {1, l, 0};
    const double w = std::sqrt(std::fabs(q)), a = w * l;
    if (q > 0) {
        const double sh = std::sinh(a);
        return {std::cosh(a), sh / w, w * sh};
    }
    const double sn = std::sin(a);
    return {std::cos(a), sn / w, -w * sn};
}

// The corrected SABA3 step (see TLensSteps): the lens's shares c1, c2, the rests' weights d1, d2 and the
// corrector's g.
constexpr double SabaC1 = 0.11270166537925831, SabaC2 = 0.3872983346207417;
constexpr double SabaD1 = 5.0 / 18, SabaD2 = 4.0 / 9, SabaG = 0.005634593363122809;

// A straight quadrupole's body for one particle, or for lanes one by one (the lanes share the gradient and its
// steps); a linearisation keeps the Runge-Kutta steps, which carry the derivatives by the momentum.
bool StraightLens(const TMagnetPass& m, const double& k, TState4<double>& y) {
    double w[4] = {y[0], y[1], y[2], y[3]};
    LensBody(LensSteps(k, m.L), w, TOneLensOps{});
    y = {w[0], w[1], w[2], w[3]};
    return true;
}
bool StraightLens(const TMagnetPass& m, const TLanes& k, TState4<TLanes>& y) {
    const TLensSteps q = LensSteps(k.v[0], m.L);
    for (int j = 0; j < PassLanes; ++j) {
        double w[4] = {y[0].v[j], y[1].v[j], y[2].v[j], y[3].v[j]};
        LensBody(q, w, TOneLensOps{});
        for (int c = 0; c < 4; ++c) y[static_cast<std::size_t>(c)].v[j] = w[c];
    }
    return true;
}
bool StraightLens(const TMagnetPass&, const TDual&, TState4<TDual>&) { return false; }

// The passage of y through m with the fields b0, k, s, skew (which may carry the momentum's derivative).
template <class T>
void Pass(const TMagnetPass& m, const T& b0, const T& k, const T& s, const T& skew, TState4<T>& y, double fu,
          double fv) {
    using std::atan2, std::cos, std::hypot, std::sin, std::sqrt;
    const TBodyField<T> full{m.H, b0, k, s, skew, m.K == 0 && m.S == 0 && m.A == 0, m.A != 0};
    const int steps = std::max(m.MinSteps, static_cast<int>(std::ceil(std::fabs(m.L) / m.StepLength)));
    const T ds = m.L / steps;
    if (m.H == 0) {
        if (m.S == 0 && m.A == 0 && fu == 0 && fv == 0 && StraightLens(m, k, y)) return;
        for (int j = 0; j < steps; ++j) y = PassStep(y, ds, full, fu, fv);
        return;
    }
    const TBodyField<T> dipole{m.H, b0, T(0), T(0), T(0), true};
    // A sector bend of uniform field, both faces on the radial planes: the column steps' vector lanes share it.
    if (m.E1 == 0 && m.E2 == 0 && full.uniform && fu == 0 && fv == 0 && NonZero(b0)) {
        T w[4] = {y[0], y[1], y[2], y[3]};
        const T p = sqrt(1 - y[1] * y[1] - y[3] * y[3]);
        SectorBendLanes(w, T(y[1] / p), p, b0, ArcTurnOf(m.H, m.L), m.FringeExtent1, m.FringeExtent2,
                        TPassOps<T>{});
        y = {w[0], w[1], w[2], w[3]};
        return;
    }
    const double R = 1 / m.H;
    // Entry face: the plane w = u tan(e1) of the straight frame before the magnet (w along its axis), reached
    // by a drift; the dipole's fringe there turns the vertical plane by tan(angle of crossing less the fringe
    // correction) b0 v, the crossing angle e1 + atan(pu / ps).
    // A face on the radial plane is met where the particle is.
    T ps = sqrt(1 - y[1] * y[1] - y[3] * y[3]);
    const double t1 = TangentOf(m.E1);
    T w = t1 == 0 ? T(0) : y[0] * t1 / (1 - y[1] / ps * t1);
    if (t1 != 0) {
        y[0] += y[1] / ps * w;
        y[2] += y[3] / ps * w;
    }
    // The particle stays on the face: w = u tan(e1).
    w += t1 * DipoleFringeKick(y, ps, 1.0, t1, m.FringeExtent1, b0);
    // Into the curved frame about the bend's centre: the point's arc angle and outward offset, the momentum
    // turned by that angle (the offset hypot(w, R + u) - R kept free of cancellation); then through the
    // dipole's wedge between the face and the radial plane. A face on the radial plane turns by nothing, leaves
    // the offset as it is and has neither a gradient's kick nor a wedge.
    if (t1 != 0) {
        ps = sqrt(1 - y[1] * y[1] - y[3] * y[3]);
        if (m.K != 0) GradientFaceKick(y, ps, k, m.E1, m.E1);  // a pure dipole's face has no gradient
        const T turn = atan2(w, R + y[0]);
        const T hyp = hypot(w, R + y[0]);
        y[1] = ps * sin(turn) + y[1] * cos(turn);
        y[0] = (w * w + y[0] * (2 * R + y[0])) / (hyp + R);
        // The wedge is stepped through also where the particle's has no width: its width's derivatives belong
        // to a linearisation.
        y = PassStep(y, -R * turn, dipole, 0, 0);
    }
    if (full.uniform && fu == 0 && fv == 0 && NonZero(b0))
        UniformArc(y, b0, m.H, m.L);
    else
        for (int j = 0; j < steps; ++j) y = PassStep(y, ds, full, fu, fv);
    const double t2 = TangentOf(m.E2);
    // Exit face: the plane w = -u tan(e2) of the straight frame after the magnet. The arc a past the radial
    // plane where the path meets it, by Newton's method on the path continued straight in the curved frame (what
    // that leaves is of third order), then one step through the dipole's wedge to it; a face on the radial plane
    // is met there.
    auto offset = [&](const T& u, const T& angle) {  // in the exit frame, R (cos a - 1) kept exact
        const T sh = sin(0.5 * angle);
        return u * cos(angle) - 2 * R * sh * sh;
    };
    T a = 0;
    TState4<T> q = y;
    if (t2 != 0) {
        const TState4<T> flow = PassFlow(y, dipole);
        auto miss = [&](const T& arc) {
            const T u = y[0] + flow[0] * arc, angle = m.H * arc;
            return (R + u) * sin(angle) + offset(u, angle) * t2;
        };
        auto missSlope = [&](const T& arc) {
            const T u = y[0] + flow[0] * arc, angle = m.H * arc;
            return flow[0] * sin(angle) + (R + u) * m.H * cos(angle) +
                   (flow[0] * cos(angle) - (u + R) * m.H * sin(angle)) * t2;
        };
        a = -y[0] * t2;
        for (int it = 0; it < 4; ++it) a -= miss(a) / missSlope(a);
        q = PassStep(y, a, dipole, 0, 0);
    }
    const T pq = sqrt(1 - q[1] * q[1] - q[3] * q[3]);
    // The exit frame's fringe kick, at the crossing angle e2 - atan(pu / pw).
    if (t2 == 0) {
        // Met on the radial plane: the curved frame is the exit frame there.
        y = q;
        DipoleFringeKick(y, pq, -1.0, 0.0, m.FringeExtent2, b0);
        return;
    }
    const T angle = m.H * a;
    T along = (R + q[0]) * sin(angle);
    y = {offset(q[0], angle), q[1] * cos(angle) - pq * sin(angle), q[2], q[3]};
    T pw = q[1] * sin(angle) + pq * cos(angle);
    if (m.K != 0) GradientFaceKick(y, pw, k, m.E2, -m.E2);
    // The particle stays on the face: w = -u tan(e2).
    along -= t2 * DipoleFringeKick(y, pw, -1.0, t2, m.FringeExtent2, b0);
    // Back along the straight frame to its entrance plane.
    ps = sqrt(1 - y[1] * y[1] - y[3] * y[3]);
    y[0] -= y[1] / ps * along;
    y[2] -= y[3] / ps * along;
}

// The jump of a solenoid's kinetic momenta at an end of code `code` where its field K [1/m] starts (sign 1) or
// ends (sign -1): the vector potential of the end's gauge at the particle's offsets.
template <class T>
void SolenoidEnd(int code, double sign, const T& K, TState4<T>& y) {
    switch (code) {
        case 0:
            y[1] += sign * 0.5 * K * y[2];
            y[3] -= sign * 0.5 * K * y[0];
            break;
        case 1: y[1] += sign * K * y[2]; break;
        case -1: y[3] -= sign * K * y[0]; break;
        default: break;
    }
}

using latticor::OneMinusCosOverX;
using latticor::SinOverX;

// sin x / x and (1 - cos x) / x with their derivatives x (x - sin x) / x^3 - (1 - cos x) / x and
// sin x / x - (1 - cos x) / x^2, each a helper without cancellation near x = 0.
TDual SinOverX(const TDual& x) {
    return Chain(x, latticor::SinOverX(x.v), x.v * XMinusSinOverX3(x.v) - latticor::OneMinusCosOverX(x.v));
}
TDual OneMinusCosOverX(const TDual& x) {
    return Chain(x, latticor::OneMinusCosOverX(x.v), latticor::SinOverX(x.v) - OneMinusCosOverX2(x.v));
}

// The hard-edge solenoid's passage of TSolenoidPass for a field K [1/m] in units of the particle's rigidity.
template <class T>
void SolenoidPass(const TSolenoidPass& m, const T& K, TState4<T>& y) {
    using std::cos, std::sin, std::sqrt;
    SolenoidEnd(m.End1, 1.0, K, y);
    // The kinetic momenta turn at K / p_s per unit length: P' = K (pz, -px) / p_s, x' = px / p_s, z' = pz / p_s.
    const T px = y[1], pz = y[3];
    const T ps = sqrt(1 - px * px - pz * pz);
    const T theta = K * m.L / ps, c = cos(theta), s = sin(theta);
    const T a = m.L / ps * SinOverX(theta), b = m.L / ps * OneMinusCosOverX(theta);
    y[0] += a * px + b * pz;
    y[2] += a * pz - b * px;
    y[1] = c * px + s * pz;
    y[3] = c * pz - s * px;
    SolenoidEnd(m.End2, -1.0, K, y);
}

// The blocks that take a ray's offsets and slopes in the orbit's frame (OrbitFrameAt: the straight frame's axes
// turned by the rotation that takes the plane's normal into the orbit's direction) to first order into the offsets
// and momenta at the plane that the orbit crosses with momenta w = (pu, pv), c = sqrt(1 - |w|^2): the slopes give
// the momenta by B = I - w w^T / (1 + c), the offsets the plane's offsets by A = I + (1/c - 1/(1 + c)) w w^T, the
// ray followed along the orbit's direction to the plane. A B = I, so that the change of frame is symplectic and
// the exit's inverse is (B, A) in place of (A, B).
struct TOrbitPlaneBlocks {
    double A[2][2], B[2][2];
};
TOrbitPlaneBlocks OrbitPlaneBlocks(double pu, double pv) {
    const double w[2] = {pu, pv}, c = std::sqrt(1 - pu * pu - pv * pv), q = 1 / (1 + c), a = 1 / c - q;
    TOrbitPlaneBlocks b;
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 2; ++k) {
            b.A[r][k] = (r == k ? 1.0 : 0.0) + a * w[r] * w[k];
            b.B[r][k] = (r == k ? 1.0 : 0.0) - q * w[r] * w[k];
        }
    return b;
}

// The map of a passage linearised about an orbit, y the passage's end with its derivatives by the start values
// (u, pu, v, pv, delta), in the orbit's frames at the entrance (from the start momenta pu0, pv0) and at the exit:
// offsets normal to the orbit and slopes against its direction along the axes that the adjoining units share.
TOrbitPassMap4 OrbitFrameMap(const TState4<TDual>& y, double pu0, double pv0) {
    const TOrbitPlaneBlocks in = OrbitPlaneBlocks(pu0, pv0), out = OrbitPlaneBlocks(y[1].v, y[3].v);
    // Rows and columns u, pu, v, pv: the entry takes (x, z) by A and (x', z') by B, the exit back by B and A.
    double entry[4][4] = {}, exit[4][4] = {};
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 2; ++k) {
            entry[2 * r][2 * k] = in.A[r][k], entry[2 * r + 1][2 * k + 1] = in.B[r][k];
            exit[2 * r][2 * k] = out.B[r][k], exit[2 * r + 1][2 * k + 1] = out.A[r][k];
        }
    double passed[4][5];
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t col = 0; col < 5; ++col) passed[row][col] = y[row].d[col];
    TOrbitPassMap4 r;
    for (int row = 0; row < 4; ++row) {
        double d = 0;
        for (int a = 0; a < 4; ++a) d += exit[row][a] * passed[a][4];
        r.D[row] = d;
        for (int col = 0; col < 4; ++col) {
            double v = 0;
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b) v += exit[row][a] * passed[a][b] * entry[b][col];
            r.M[row][col] = v;
        }
    }
    return r;
}

// m := [1 l; 0 1] m [1 -l0; 0 1]: a plane block extended by drifts along the orbit, l0 before it and l after.
void ExtendByDrifts(double m[2][2], double l0, double l) {
    m[0][1] -= l0 * m[0][0];
    m[1][1] -= l0 * m[1][0];
    m[0][0] += l * m[1][0];
    m[0][1] += l * m[1][1];
}

}  // namespace

void TMagnetPass::Move(TMagnetState& y) const { Pass<double>(*this, B0, K, S, A, y, 0, 0); }

void TSolenoidPass::Move(TMagnetState& y) const { SolenoidPass<double>(*this, K, y); }

// g(q) = sum c_m q^m and its derivative by q, c_m = 2 / (m! (m + 2)!), the series of 8 I2(2 Omega r) / (2 Omega
// r)^2; and e(q) = sum c_m q^m / (4 + 2 m), the symmetric gauge's share of each degree. Summed until a term no
// longer changes the sums (the series is entire: 14 terms at q = 2.5, a period of 0.2 m at 10 cm).
THelixProfile HelixProfile(double q) {
    THelixProfile p;
    double c = 1, qm = 1;  // c_m and q^m
    for (int m = 1; m < 30; ++m) {
        const double below = qm;
        c /= m * (m + 2.0);
        qm *= q;
        const double g = p.G + c * qm, gp = p.GPrime + m * c * below;
        if (g == p.G && gp == p.GPrime) break;
        p.G = g, p.GPrime = gp;
        p.Gauge += c * qm / (4 + 2.0 * m);
    }
    return p;
}

void THelicalQuadPass::Field(double x, double z, double s, double (&b)[3]) const {
    const double psi = Psi0 + Omega * s, c2 = std::cos(2 * psi), s2 = std::sin(2 * psi);
    // C + i S = (x + i z) e^(-2 i psi); phi2 = -K (x S + z C) / 2, phi = phi2 g(Omega^2 r^2).
    const double C = x * c2 + z * s2, S = z * c2 - x * s2;
    const double w2 = Omega * Omega, phi2 = -0.5 * K * (x * S + z * C);
    const THelixProfile g = HelixProfile(w2 * (x * x + z * z));
    b[0] = -K * S * g.G + phi2 * g.GPrime * 2 * w2 * x;
    b[1] = -K * C * g.G + phi2 * g.GPrime * 2 * w2 * z;
    b[2] = K * Omega * (x * C - z * S) * g.G;
}

void THelicalQuadPass::End(double sign, double s, TMagnetState& y) const {
    // bs = b2 g(q) with b2 of second degree in (x, z): the vector potential of the symmetric gauge is b2 e(q) (-z,
    // x), each degree 2 + 2 m of bs divided by 4 + 2 m, whose curl is bs.
    const double x = y[0], z = y[2];
    const double psi = Psi0 + Omega * s, c2 = std::cos(2 * psi), s2 = std::sin(2 * psi);
    const double C = x * c2 + z * s2, S = z * c2 - x * s2;
    const double b2 = K * Omega * (x * C - z * S);
    const double f = b2 * HelixProfile(Omega * Omega * (x * x + z * z)).Gauge;
    y[1] += sign * f * z;
    y[3] -= sign * f * x;
}

void THelicalQuadPass::Move(TMagnetState& y) const {
    End(1.0, 0.0, y);
    // The Lorentz force along s: dp/ds = (t x b) / ps with t = (px, pz, ps) the particle's direction.
    const auto flow = [&](const TMagnetState& q, double s) {
        double b[3];
        Field(q[0], q[2], s, b);
        const double ps = std::sqrt(1 - q[1] * q[1] - q[3] * q[3]);
        return TMagnetState{q[1] / ps, q[3] * b[2] / ps - b[1], q[3] / ps, b[0] - q[1] * b[2] / ps};
    };
    const int n = std::max(1, Steps);
    const double ds = L / n;
    for (int j = 0; j < n; ++j) y = RungeKuttaStep(y, ds, j * ds, ds, flow);
    End(-1.0, L, y);
}

void TMagnetPass::MoveSector(TMagnetState& y, double slope, double p) const {
    if (H == 0 || E1 != 0 || E2 != 0 || K != 0 || S != 0 || A != 0 || B0 == 0) {
        Move(y);
        return;
    }
    double w[4] = {y[0], y[1], y[2], y[3]};
    SectorBendLanes(w, slope, p, B0, ArcTurnOf(H, L), FringeExtent1, FringeExtent2, TPassOps<double>{});
    y = {w[0], w[1], w[2], w[3]};
}

void TMagnetPass::MoveLanes(double (&y)[4][PassLanes], const double (&b0)[PassLanes]) const {
    TState4<TLanes> s;
    TLanes b;
    for (int j = 0; j < PassLanes; ++j) {
        for (int m = 0; m < 4; ++m) s[static_cast<std::size_t>(m)].v[j] = y[m][j];
        b.v[j] = b0[j];
    }
    Pass<TLanes>(*this, b, TLanes(K), TLanes(S), TLanes(A), s, 0, 0);
    for (int j = 0; j < PassLanes; ++j)
        for (int m = 0; m < 4; ++m) y[m][j] = s[static_cast<std::size_t>(m)].v[j];
}

double ArcTangent2(double y, double x) { return ArcTangent2Lanes(y, x, TOneArcOps{}); }

void SlopesToMomentaOf(double xp, double zp, double& pu, double& pv) { SlopesToMomenta(xp, zp, pu, pv, TOneLensOps{}); }
void MomentaToSlopesOf(double pu, double pv, double& xp, double& zp) { MomentaToSlopes(pu, pv, xp, zp, TOneLensOps{}); }

TArcTurn ArcTurnOf(double h, double L) {
    TArcTurn a;
    a.H = h, a.Th = h * L, a.C = std::cos(a.Th), a.Sn = std::sin(a.Th), a.Omc = a.Sn * a.Sn / (1 + a.C);
    a.R = 1 / h;
    return a;
}

TLensSteps LensSteps(double k, double L, double phaseStep) {
    TLensSteps q;
    q.Steps = std::max(1, static_cast<int>(std::ceil(std::sqrt(std::fabs(k)) * std::fabs(L) / phaseStep)));
    const double h = L / q.Steps;
    q.U1 = Paraxial(k, SabaC1 * h), q.U2 = Paraxial(k, SabaC2 * h);
    q.V1 = Paraxial(-k, SabaC1 * h), q.V2 = Paraxial(-k, SabaC2 * h);
    // The lens between two steps; one step has none.
    if (q.Steps > 1) q.U11 = Paraxial(k, 2 * SabaC1 * h), q.V11 = Paraxial(-k, 2 * SabaC1 * h);
    q.Rest1 = SabaD1 * h, q.Rest2 = SabaD2 * h;
    q.Middle = 2 * SabaG * h * h * h * k;
    return q;
}

TOrbitPassMap OrbitPassMap(TMagnetPass m, double u0, double slope0, double focusU, double focusV,
                           const TMapEnds& ends) {
    const double focus = std::max({1.0, std::fabs(m.K), m.H * m.H, std::fabs(focusU), std::fabs(focusV)});
    m.StepLength = std::min(m.StepLength, MapStepLength / std::sqrt(focus));
    const double pu0 = slope0 / std::sqrt(1 + slope0 * slope0);
    TState4<TDual> y{TDual::Seed(u0, 0), TDual::Seed(pu0, 1), TDual::Seed(0, 2), TDual::Seed(0, 3)};
    const TDual P = 1 + TDual::Seed(0, 4);
    Pass<TDual>(m, m.B0 / P, m.K / P, m.S / P, m.A / P, y, focusU, focusV);
    // Offsets normal to the orbit and slopes against it from the straight frames' (u, pu) at the planes: an
    // orbit at the angle phi has x = cos(phi) du and x' = dpu / cos(phi); the other plane's v and pv are its
    // offset and slope.
    const double c0 = std::sqrt(1 - pu0 * pu0), c1 = std::sqrt(1 - y[1].v * y[1].v);
    TOrbitPassMap r;
    r.U[0][0] = c1 / c0 * y[0].d[0];
    r.U[0][1] = c1 * c0 * y[0].d[1];
    r.U[1][0] = y[1].d[0] / (c1 * c0);
    r.U[1][1] = c0 / c1 * y[1].d[1];
    r.D[0] = c1 * y[0].d[4];
    r.D[1] = y[1].d[4] / c1;
    r.V[0][0] = y[2].d[2];
    r.V[0][1] = y[2].d[3];
    r.V[1][0] = y[3].d[2];
    r.V[1][1] = y[3].d[3];
    // From the entry face back to the entrance plane and from the exit plane on to the exit face, the faces where
    // the lattice's geometry places them: the offset u at the plane times tan(e) along the magnet's axis,
    // cos(phi) of that along the orbit.
    const double l0 = !ends.OwnEntry ? ends.Entry : m.H == 0 ? 0.0 : u0 * std::tan(m.E1) * c0;
    const double l1 = !ends.OwnExit ? ends.Exit : m.H == 0 ? 0.0 : -y[0].v * std::tan(m.E2) * c1;
    ExtendByDrifts(r.U, l0, l1);
    ExtendByDrifts(r.V, l0, l1);
    r.D[0] += l1 * r.D[1];
    return r;
}

namespace {

// M := [1 l1; 0 1] M [1 -l0; 0 1] in each plane, and the dispersion's offsets moved along: a map extended by drifts
// along the orbit, l0 [m] before it and l1 after.
void ExtendByDrifts4(TOrbitPassMap4& r, double l0, double l1) {
    for (int row = 0; row < 4; ++row)
        for (int p = 0; p < 4; p += 2) r.M[row][p + 1] -= l0 * r.M[row][p];
    for (int p = 0; p < 4; p += 2) {
        for (int col = 0; col < 4; ++col) r.M[p][col] += l1 * r.M[p + 1][col];
        r.D[p] += l1 * r.D[p + 1];
    }
}

}  // namespace

TOrbitPassMap4 OrbitPassMap4(TMagnetPass m, double u0, double slopeU0, double v0, double slopeV0, double focusU,
                             double focusV, const TMapEnds& ends) {
    const double focus = std::max({1.0, std::fabs(m.K), m.H * m.H, std::fabs(focusU), std::fabs(focusV)});
    m.StepLength = std::min(m.StepLength, MapStepLength / std::sqrt(focus));
    const double n0 = std::sqrt(1 + slopeU0 * slopeU0 + slopeV0 * slopeV0);
    const double pu0 = slopeU0 / n0, pv0 = slopeV0 / n0;
    TState4<TDual> y{TDual::Seed(u0, 0), TDual::Seed(pu0, 1), TDual::Seed(v0, 2), TDual::Seed(pv0, 3)};
    const TDual P = 1 + TDual::Seed(0, 4);
    Pass<TDual>(m, m.B0 / P, m.K / P, m.S / P, m.A / P, y, focusU, focusV);
    TOrbitPassMap4 r = OrbitFrameMap(y, pu0, pv0);
    const double c0 = std::sqrt(1 - pu0 * pu0), c1 = std::sqrt(1 - y[1].v * y[1].v);
    // From the entry face back to the entrance plane and from the exit plane on to the exit face along the orbit,
    // as OrbitPassMap.
    const double l0 = !ends.OwnEntry ? ends.Entry : m.H == 0 ? 0.0 : u0 * std::tan(m.E1) * c0;
    const double l1 = !ends.OwnExit ? ends.Exit : m.H == 0 ? 0.0 : -y[0].v * std::tan(m.E2) * c1;
    ExtendByDrifts4(r, l0, l1);
    return r;
}

TOrbitPassMap4 SolenoidOrbitMap(const TSolenoidPass& m, double x0, double slopeX0, double z0, double slopeZ0,
                                const TMapEnds& ends) {
    const double n0 = std::sqrt(1 + slopeX0 * slopeX0 + slopeZ0 * slopeZ0);
    const double px0 = slopeX0 / n0, pz0 = slopeZ0 / n0;
    TState4<TDual> y{TDual::Seed(x0, 0), TDual::Seed(px0, 1), TDual::Seed(z0, 2), TDual::Seed(pz0, 3)};
    SolenoidPass<TDual>(m, m.K / (1 + TDual::Seed(0, 4)), y);
    TOrbitPassMap4 r = OrbitFrameMap(y, px0, pz0);
    ExtendByDrifts4(r, ends.OwnEntry ? 0.0 : ends.Entry, ends.OwnExit ? 0.0 : ends.Exit);
    return r;
}

}  // namespace latticor
