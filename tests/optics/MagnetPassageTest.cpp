// The passage of a particle through a magnet, linearised about an orbit: on the magnet's own axis and momentum
// it is the element matrix, and off the axis and the momentum its blocks keep their determinants; a bend's skew
// sextupole keeps its map symplectic. A hard-edge solenoid's passage is the Lorentz force integrated through ends
// that shrink to nothing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "OpticsTestSupport.h"
#include "core/Globals.h"
#include "optics/MagneticMatrices.h"
#include "optics/LensPassage.h"
#include "optics/MagnetPassage.h"

namespace latticor::testing {
namespace {

#include "optics/LensLanes.inc"

using MagnetPassageTest = LatticorTest;

// One magnet of positive angle (a horizontal bend turning towards -x, whose frame is u = x), in the program's
// signs: k focuses x by -k, k2 the sextupole strength.
struct TMagnetCase {
    const char* name;
    const char* type;
    double L, angle, k, k2, e1, e2, halfGap, fringe, spchX, spchZ;
};

const TMagnetCase Magnets[] = {
    {"sector bend, focusing gradient, unequal faces, sextupole field", "SBEND", 2.2, 0.2, -0.12, -0.3, 0.08, 0.02,
     0, 0, 0, 0},
    {"rectangular bend, defocusing gradient", "SBEND", 1.404, 0.2618, 0.55, 0, 0.1309, 0.1309, 0, 0, 0, 0},
    {"negative face, fringe field", "SBEND", 1.5, 0.3, 0.2, 0, -0.1, 0.15, 0.03, 0.5, 0, 0},
    {"space charge", "SBEND", 1.5, 0.3, 0.2, 0, 0.1, 0.1, 0, 0, 0.02, 0.05},
    {"sector bend of uniform field", "SBEND", 2.0, 0.25, 0, 0, 0, 0, 0, 0, 0, 0},
    {"uniform field, unequal faces, fringe field", "SBEND", 1.2, 0.2, 0, 0, 0.1, -0.05, 0.03, 0.5, 0, 0},
    {"quadrupole", "QUADR", 0.3, 0, -4.5, 0, 0, 0, 0, 0, 0, 0},
    {"sextupole", "QUADR", 0.2, 0, 0, 4.8, 0, 0, 0, 0, 0, 0},
};

// The passage's map of the pairs (u, pu) and (v, pv) at the state at, by central differences of 1e-6.
TMatrix6 PassageJacobian(const TMagnetPass& m, const TMagnetState& at) {
    TMatrix6 M = TMatrix6::Identity();
    const double d = 1e-6;
    for (std::size_t k = 0; k < 4; ++k) {
        TMagnetState a = at, b = at;
        a[k] += d, b[k] -= d;
        m.Move(a);
        m.Move(b);
        for (std::size_t r = 0; r < 4; ++r)
            M(static_cast<int>(r) + 1, static_cast<int>(k) + 1) = (a[r] - b[r]) / (2 * d);
    }
    return M;
}

// The case as unit 1 of the tables and as its passage for a particle of momentum p (relative to the unit's).
TMagnetPass PassOf(const TMagnetCase& c, double p) {
    SetProtonBeam(2.0);
    AddUnit(1, c.type, "M", c.L);
    BendAngleX[1] = c.angle;
    QuadK[1] = c.k;
    SextK[1] = c.k2;
    EdgeAngle1[1] = c.e1;
    EdgeAngle2[1] = c.e2;
    HalfGap[1] = c.halfGap;
    FringeInt[1] = c.fringe;
    SpChKx = c.spchX;
    SpChKz = c.spchZ;
    TMagnetPass m;
    m.H = c.angle / c.L;
    m.L = c.L;
    m.B0 = m.H / p;
    m.K = c.k / p;
    m.S = c.k2 / p;
    if (m.H != 0) {
        m.E1 = c.e1, m.E2 = c.e2;
        m.FringeExtent1 = BendFringeExtent(1, TBendFace::Entry);
        m.FringeExtent2 = BendFringeExtent(1, TBendFace::Exit);
    }
    return m;
}

TEST_F(MagnetPassageTest, OnTheAxisThePassageIsTheElementMatrix) {
    for (const TMagnetCase& c : Magnets) {
        SCOPED_TRACE(c.name);
        const TOrbitPassMap map = OrbitPassMap(PassOf(c, 1.0), 0, 0, c.spchX, c.spchZ);
        // The builder of the unit's type, with the space-charge defocusing the element-matrix pass sets for it.
        const double AoverM = MassNumber / RestMass;
        if (c.angle != 0) BendMatrix(1, AoverM);
        else QuadMatrix(1, AoverM);
        const TMatrix6 M = MatrixAt(1);
        // Runge-Kutta steps of at most 1 cm: 1e-11.
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2; ++k) {
                ExpectClose(map.U[r][k], M(1 + r, 1 + k), 0, 1e-10, "bend plane");
                ExpectClose(map.V[r][k], M(3 + r, 3 + k), 0, 1e-10, "other plane");
            }
        ExpectClose(map.D[0], M(1, 6), 0, 1e-10, "dispersion");
        ExpectClose(map.D[1], M(2, 6), 0, 1e-10, "its slope");
    }
}

// The map of the uncoupled planes of a static field has determinant 1 about any orbit and for any momentum.
TEST_F(MagnetPassageTest, OffTheAxisAndTheMomentumThePassageKeepsItsDeterminants) {
    for (const TMagnetCase& c : Magnets) {
        SCOPED_TRACE(c.name);
        for (double p : {0.997, 1.003}) {
            const TOrbitPassMap map = OrbitPassMap(PassOf(c, p), 3e-3, -1e-3, c.spchX, c.spchZ);
            // The Runge-Kutta steps keep them to 1e-11.
            EXPECT_NEAR(map.U[0][0] * map.U[1][1] - map.U[0][1] * map.U[1][0], 1.0, 1e-10) << "bend plane";
            EXPECT_NEAR(map.V[0][0] * map.V[1][1] - map.V[0][1] * map.V[1][0], 1.0, 1e-10) << "other plane";
        }
    }
}

// The body of uniform field is passed by its circle: a gradient too faint to act turns it into the integration,
// which with steps of 1 mm must give the same particle.
TEST_F(MagnetPassageTest, AUniformBodyIsPassedAsItsIntegrationPassesIt) {
    const TMagnetState particles[] = {{2e-3, 1e-3, -1e-3, 5e-4}, {-3e-3, -2e-3, 2e-3, -1e-3}, {0, 0, 0, 0}};
    for (const TMagnetCase& c : Magnets) {
        if (c.angle == 0 || c.k != 0 || c.k2 != 0) continue;
        SCOPED_TRACE(c.name);
        for (double p : {0.997, 1.0, 1.003}) {
            const TMagnetPass uniform = PassOf(c, p);
            TMagnetPass integrated = uniform;
            integrated.K = 1e-14;  // its kick K u L stays below 1e-16 here
            integrated.StepLength = 1e-3;
            for (const TMagnetState& in : particles) {
                TMagnetState a = in, b = in;
                uniform.Move(a);
                integrated.Move(b);
                // Runge-Kutta steps of 1 mm at a curvature of 0.17 m^-1 leave below 1e-15.
                for (std::size_t k = 0; k < 4; ++k)
                    EXPECT_NEAR(a[k], b[k], 1e-14) << "coordinate " << k << " at momentum " << p;
            }
        }
    }
}

// The flow of a straight quadrupole's body split as its passage splits it (see TLensSteps) for T = double or long
// double: the lens over a[0] h, the rest over b[0] h, the lens over a[1] h, ..., the lens over a[n] h, in steps
// of the phase step at most.
template <class T>
void SplitBody(double k, double L, const std::vector<long double>& a, const std::vector<long double>& b,
               double phaseStep, T (&y)[4]) {
    const int steps = std::max(1, static_cast<int>(std::ceil(std::sqrt(std::fabs(k)) * L / phaseStep)));
    const T h = T(L) / steps;
    const auto share = [&](T l) {
        for (int plane = 0; plane < 2; ++plane) {
            const T q = plane == 0 ? T(k) : T(-k), w = std::sqrt(std::fabs(q)), x = w * l;
            const T C = q > 0 ? std::cosh(x) : std::cos(x);
            const T S = q > 0 ? std::sinh(x) / w : std::sin(x) / w, G = q > 0 ? w * std::sinh(x) : -w * std::sin(x);
            T& u = y[2 * plane];
            T& p = y[2 * plane + 1];
            const T n = C * u + S * p;
            p = G * u + C * p;
            u = n;
        }
    };
    for (int j = 0; j < steps; ++j) {
        for (std::size_t i = 0; i < b.size(); ++i) {
            share(T(a[i]) * h);
            const T x = y[1] * y[1] + y[3] * y[3], r = std::sqrt(1 - x), d = T(b[i]) * h * x / (r * (1 + r));
            y[0] += d * y[1];
            y[2] += d * y[3];
        }
        share(T(a.back()) * h);
    }
}

// A straight quadrupole's body against its exact flow, on a table of particles (u, pu, v, pv) whose slopes stay
// within 0.1, in gradients of both signs, phases sqrt|k| L from 0.03 to 9.5 rad: it is as close as fourth-order
// steps of Yoshida's of 0.15 rad come, or within 1e-15 of the particle's scale (its rounding). A rule of steps of
// 0.6 rad breaks that bound. The exact flow: the same split in sixth-order steps (Yoshida's triple jumps of his
// fourth-order ones) of 0.01 rad in long double, which stays within 5e-16 of the particle's scale of steps half
// as long (its rounding over 9.5 rad) and agrees with fine Runge-Kutta steps of the whole Hamiltonian.
TEST_F(MagnetPassageTest, AQuadrupolesBodyIsAsCloseToItsExactFlowAsFinerFourthOrderSteps) {
    const long double cbrt2 = std::cbrt(2.0L), w1 = 1 / (2 - cbrt2), w0 = -cbrt2 / (2 - cbrt2);
    const std::vector<long double> fourthA = {w1 / 2, (w0 + w1) / 2, (w0 + w1) / 2, w1 / 2}, fourthB = {w1, w0, w1};
    // The sixth order: the fourth-order step over z1 h, z0 h and z1 h.
    const long double f = std::pow(2.0L, 0.2L), z1 = 1 / (2 - f), z0 = -f / (2 - f);
    std::vector<long double> sixthA, sixthB;
    for (long double z : {z1, z0, z1}) {
        for (std::size_t i = 0; i < fourthA.size(); ++i) {
            if (i == 0 && !sixthA.empty()) sixthA.back() += z * fourthA[i];
            else sixthA.push_back(z * fourthA[i]);
            if (i < fourthB.size()) sixthB.push_back(z * fourthB[i]);
        }
    }
    struct TCase {
        double k, L, u, pu, v, pv;
    };
    const TCase cases[] = {
        {1.2, 0.4, 0.001, 0, 0, 0.001},       {1.2, 0.4, 3e-3, 2e-3, -2e-3, 1e-3},  {1.0, 0.4, 0.001, 0, 0, 0.001},
        {10, 0.4, 0.001, 0.01, 0, 0.05},      {3, 1, 0.001, 0.001, 0.01, 0.001},    {1, 3, 0, 0, 0.1, 0},
        {3, 2, 0, 0, 0.001, 0},               {1.2, 2, 0.001, 1e-4, 0.01, 0.001},   {10, 3, 0, 0, 0.001, 1e-5},
        {10, 3, 0, 0, 0.001, 1e-4},           {10, 2, 0, 0, 0, 1e-4},               {0.1, 0.1, 0.001, 1e-5, 0, 1e-5},
        {0.01, 0.1, 0.001, 1e-5, 0.001, 1e-5}, {0.01, 3, 0.1, 0.05, 0.1, 0.05},     {3, 0.05, 0.01, 0.09, 0, 0},
    };
    int coarseBreaks = 0;
    for (const TCase& c : cases) {
        for (double sign : {1.0, -1.0}) {
            const double k = sign * c.k;
            SCOPED_TRACE(::testing::Message() << "k " << k << " L " << c.L << " at " << c.u << " " << c.pu << " "
                                            << c.v << " " << c.pv);
            long double exact[4] = {c.u, c.pu, c.v, c.pv};
            SplitBody(k, c.L, sixthA, sixthB, 0.01, exact);
            // The particle's scale: its offsets and momenta at both ends, each also by the lens's wave number.
            const double w = std::sqrt(std::fabs(k));
            double offsets = 0, momenta = 0;
            for (double e : {c.u, c.v, double(exact[0]), double(exact[2])})
                offsets = std::max(offsets, std::fabs(e));
            for (double e : {c.pu, c.pv, double(exact[1]), double(exact[3])})
                momenta = std::max(momenta, std::fabs(e));
            ASSERT_LE(momenta, 0.1);
            offsets = std::max(offsets, momenta / w), momenta = std::max(momenta, w * offsets);
            const auto error = [&](const double (&y)[4]) {
                double e = 0;
                for (int m = 0; m < 4; ++m)
                    e = std::max(e, double(std::fabs(y[m] - exact[m])) / (m % 2 == 0 ? offsets : momenta));
                return e;
            };
            double fourth[4] = {c.u, c.pu, c.v, c.pv};
            SplitBody(k, c.L, fourthA, fourthB, 0.15, fourth);
            const double bound = std::max(error(fourth), 1e-15);
            TMagnetPass m;
            m.L = c.L, m.K = k;
            TMagnetState passed{c.u, c.pu, c.v, c.pv};
            m.Move(passed);
            const double y[4] = {passed[0], passed[1], passed[2], passed[3]};
            EXPECT_LE(error(y), bound);
            double coarse[4] = {c.u, c.pu, c.v, c.pv};
            LensBody(LensSteps(k, c.L, 0.6), coarse, TOneLensOps{});
            coarseBreaks += error(coarse) > bound;
        }
    }
    EXPECT_GT(coarseBreaks, 0);
}

// A bend of uniform field with fringe fields, crossed by a particle off the mid-plane and off momentum: the map of
// its canonical coordinates (the Jacobian by central differences) is symplectic. On faces on the radial plane that
// needs each fringe's shifts of the offsets u and v by the derivatives of its kick; on turned faces (rectangular
// bends, pole-face angles) also the kick's turn of pu, which keeps the momentum along the face.
TEST_F(MagnetPassageTest, ABendWithFringeFieldsIsSymplecticOffTheMidPlane) {
    struct TCase {
        double angle, L, p, fringe1, fringe2, e1, e2, bound;
    };
    // Without the shift of v the faces on the radial plane leave up to 3.6e-7; on turned faces the kick taken at
    // the momenta before it, without the turn of pu, left 3e-5 to 2.8e-4 (growing as v), with it 1e-8 to 1.1e-7
    // (as v^2); without the shift of u, or with a wrong derivative of the kick, it is 1e-5 to 1e-3. What is left
    // is 3.7e-9 at most on the radial faces and 4e-11 on the turned ones (differences of 1e-6 add 1e-10).
    // The fringe extents 2 gap Fint [m], some of fringe corrections of 0.05 to 0.2 rad.
    const TCase cases[] = {{0.13, 1.0, 1.0, 0.4, 0.4, 0, 0, 1e-8},
                           {0.3, 1.5, 0.97, 0.4, -0.15, 0, 0, 1e-8},
                           {-0.2, 0.8, 1.04, 0.0, 0.4, 0, 0, 1e-8},
                           {1.0, 2.0, 1.02, 0.4, 0.0, 0, 0, 1e-8},
                           {0.13, 1.0, 1.0, 0.0, 0.0, 0.065, 0.065, 1e-9},
                           {0.3, 1.5, 0.97, 0.4, -0.15, 0.25, -0.1, 1e-9},
                           {0.3, 1.5, 1.0, 0.0, 0.0, 0.25, 0.0, 1e-9},
                           {0.3, 1.5, 1.0, 0.0, 0.0, 0.0, 0.25, 1e-9},
                           {0.3, 1.5, 1.03, 0.5, 0.5, 0.15, 0.15, 1e-9}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "angle " << c.angle << ", faces " << c.e1 << " " << c.e2);
        TMagnetPass m;
        m.H = c.angle / c.L, m.L = c.L, m.B0 = m.H / c.p;
        m.FringeExtent1 = c.fringe1, m.FringeExtent2 = c.fringe2;
        m.E1 = c.e1, m.E2 = c.e2;
        const TMagnetState at = {3e-3, -2e-3, 3e-3, 4e-3};
        const TMatrix6 M = PassageJacobian(m, at);
        EXPECT_LT(SymplecticError(M, 4), c.bound);
    }
}

// A bend with a skew sextupole (a vertical bend's sextupole strength) off the mid-plane, for particles of other
// momenta, with a gradient, turned faces and fringe fields: its passage is symplectic, as the flow of a static
// field in the curved frame, and its linearisation about an orbit off the axis, whose own arithmetic carries the
// derivatives, is the symplectic map of the passage's differences there, coupled by the skew gradient A u that the
// orbit meets (the same bend without it has no coupling on an orbit of the mid-plane).
TEST_F(MagnetPassageTest, ABendWithASkewSextupoleIsSymplecticOffTheMidPlane) {
    struct TCase {
        double angle, L, k, a, p, e1, e2, fringe;
    };
    const TCase cases[] = {{0.12, 1.1, 0.6, 25, 1.0, 0, 0, 0},
                           {0.2, 0.9, -0.4, -40, 0.997, 0.05, -0.03, 0.18},
                           {0.3, 1.5, 0, 30, 1.003, 0.15, 0.15, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "angle " << c.angle << ", skew sextupole " << c.a);
        TMagnetPass m;
        m.H = c.angle / c.L, m.L = c.L, m.B0 = m.H / c.p, m.K = c.k / c.p, m.A = c.a / c.p;
        m.E1 = c.e1, m.E2 = c.e2, m.FringeExtent1 = m.FringeExtent2 = c.fringe;
        m.StepLength = 0.01;
        const TMagnetState at = {3e-3, -2e-3, 2e-3, 1.5e-3};
        const TMatrix6 M = PassageJacobian(m, at);
        // Differences of 1e-6: 2.2e-10 is seen. The steps of 5 cm leave 3.8e-9, 2 cm 1e-10 (the fourth order of
        // the steps); finer ones change nothing.
        EXPECT_LT(SymplecticError(M, 4), 5e-10);
        // On the mid-plane, 3 mm off the axis: the linearisation's map and the passage's differences.
        TMagnetPass fine = m;
        fine.B0 = m.H, fine.K = c.k, fine.A = c.a;
        const TOrbitPassMap4 map = OrbitPassMap4(fine, 3e-3, 0, 0, 0, 0, 0);
        TMatrix6 L = TMatrix6::Identity();
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) L(r + 1, k + 1) = map.M[r][k];
        // The linearisation's steps of at most 5 mm: 1e-11.
        EXPECT_LT(SymplecticError(L, 4), 1e-10);
        EXPECT_GT(std::fabs(map.M[3][0]) + std::fabs(map.M[1][2]), 1e-3) << "the skew gradient couples";
        fine.A = 0;
        const TOrbitPassMap4 flat = OrbitPassMap4(fine, 3e-3, 0, 0, 0, 0, 0);
        EXPECT_EQ(flat.M[3][0], 0.0);
        EXPECT_EQ(flat.M[1][2], 0.0);
    }
}

// A helical quadrupole's field is a vacuum field, curl and divergence zero by central differences (what is left
// is the differences' own, below 1e-10 of the field's gradient), far off the axis too, where its longitudinal
// part and the profile's growth are large; near the axis it is the quadrupole turned to the axes' angle.
TEST_F(MagnetPassageTest, AHelicalQuadrupolesFieldIsAVacuumField) {
    struct TCase {
        double K, Omega, Psi0;
    };
    const TCase cases[] = {{1.5, -2.6, 0.2}, {-8.0, 7.85, 0}, {3.0, 12.0, -0.4}};
    const double points[][3] = {{3e-3, -2e-3, 0.1}, {2e-2, 1.5e-2, 0.37}, {-3e-2, 2.5e-2, 0.05}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "K " << c.K << ", Omega " << c.Omega);
        THelicalQuadPass m;
        m.K = c.K, m.Omega = c.Omega, m.Psi0 = c.Psi0, m.L = 0.5;
        for (const auto& at : points) {
            // d[i][j] = d b_j / d x_i, x = (x, z, s).
            const double h = 1e-6;
            double d[3][3];
            for (int i = 0; i < 3; ++i) {
                double a[3] = {at[0], at[1], at[2]}, b[3] = {at[0], at[1], at[2]}, fa[3], fb[3];
                a[i] += h, b[i] -= h;
                m.Field(a[0], a[1], a[2], fa);
                m.Field(b[0], b[1], b[2], fb);
                for (int j = 0; j < 3; ++j) d[i][j] = (fa[j] - fb[j]) / (2 * h);
            }
            const double scale = std::fabs(c.K) * (1 + std::fabs(c.Omega));
            EXPECT_NEAR(d[0][0] + d[1][1] + d[2][2], 0, 1e-10 * scale) << "divergence at x " << at[0];
            EXPECT_NEAR(d[1][2] - d[2][1], 0, 1e-10 * scale) << "curl x at x " << at[0];
            EXPECT_NEAR(d[2][0] - d[0][2], 0, 1e-10 * scale) << "curl z at x " << at[0];
            EXPECT_NEAR(d[0][1] - d[1][0], 0, 1e-10 * scale) << "curl s at x " << at[0];
        }
        // 10 microns off the axis, in the axes' frame (r, t) = (c x + s z, -s x + c z): br = -K t, bt = -K r, and
        // the longitudinal part of the axes' turn K Omega (r^2 - t^2), each to its share of order (Omega r)^2.
        const double x = 1e-5, z = -7e-6, psi = c.Psi0 + c.Omega * 0.2, cs = std::cos(psi), sn = std::sin(psi);
        const double r = cs * x + sn * z, t = -sn * x + cs * z, rel = 3 * c.Omega * c.Omega * (x * x + z * z);
        double b[3];
        m.Field(x, z, 0.2, b);
        const double br = cs * b[0] + sn * b[1], bt = -sn * b[0] + cs * b[1];
        ExpectClose(br, -c.K * t, rel, 0, "the turned quadrupole's field across its axes");
        ExpectClose(bt, -c.K * r, rel, 0, "and along them");
        ExpectClose(b[2], c.K * c.Omega * (r * r - t * t), rel, 0, "the longitudinal field of the turn");
    }
}

// The arctangent that one particle and the vector lanes share against the library's, in ulp of the library's:
// every octant and both signs of y, quotients from 1e-300 to 1e300, the bounds of its ranges (1e-2 of its series,
// 0.66 and 1), the small angles between momenta that a bend's body takes, and magnitudes from the subnormal to the
// largest.
TEST_F(MagnetPassageTest, TheSharedArcTangentIsTheLibrarysWithinTwoUlp) {
    const auto ulps = [](double a, double b) {
        return std::fabs(a - b) / (std::nextafter(std::fabs(b), 1e308) - std::fabs(b));
    };
    double worst = 0;
    int cases = 0;
    for (double q : {1e-300, 1e-30, 1e-8, 1e-4, 0.0099, 0.1, 0.4142135623730950, 0.6599999999999999, 0.66,
                     0.6600000000000001, 0.9, 0.9999999999999999, 1.0, 1.0000000000000002, 1.5, 2.414213562373095,
                     10.0, 1e8, 1e300}) {
        for (int k = 0; k < 200; ++k) {
            const double t = q * (1 + 0.003 * k);
            for (double x : {1.0, -1.0, 3e-5, -7e4, 5e-324, -1e-322, -1.5e308}) {
                for (double sy : {1.0, -1.0}) {
                    const double y = sy * t * std::fabs(x);
                    if (!std::isfinite(y)) continue;
                    const double a = ArcTangent2(y, x), b = std::atan2(y, x);
                    ASSERT_EQ(std::signbit(a), std::signbit(b)) << y << " " << x;
                    worst = std::max(worst, ulps(a, b));
                    ++cases;
                }
            }
        }
    }
    EXPECT_GT(cases, 10000);
    EXPECT_LE(worst, 2.0);
    // Both zero, a zero y and a zero x.
    EXPECT_EQ(ArcTangent2(0.0, 0.0), 0.0);
    EXPECT_EQ(ArcTangent2(0.0, 2.0), 0.0);
    EXPECT_TRUE(std::signbit(ArcTangent2(-0.0, 2.0)));
    EXPECT_EQ(ArcTangent2(0.0, -2.0), std::atan2(0.0, -2.0));
    EXPECT_EQ(ArcTangent2(3.0, 0.0), std::atan2(3.0, 0.0));
    EXPECT_EQ(ArcTangent2(-3.0, 0.0), std::atan2(-3.0, 0.0));
    EXPECT_TRUE(std::isnan(ArcTangent2(std::nan(""), 1.0)));
}

// The conversions between slopes and momenta against their closed forms in long double, over slopes of both signs
// to 0.1 in each plane, across the bound where they leave the series for the square root: each momentum and slope
// within an ulp (the quotient by a rounded root, which they replace, leaves up to two), D + 1 the root
// sqrt(1 - pu^2 - pv^2), and slopes to momenta and back the slopes again.
TEST_F(MagnetPassageTest, SlopesAndMomentaConvertWithinAnUlpOfTheirClosedForms) {
    const auto ulps = [](long double a, long double exact) {
        const double e = static_cast<double>(exact);
        return e == 0
                   ? static_cast<double>(std::fabs(a))
                   : static_cast<double>(std::fabs(a - exact)) / (std::nextafter(std::fabs(e), 1e308) - std::fabs(e));
    };
    double worstIn = 0, worstOut = 0, worstRoot = 0, worstBack = 0;
    int series = 0, roots = 0;
    for (int i = -60; i <= 60; ++i) {
        for (int j = -60; j <= 60; ++j) {
            // Magnitudes from 1e-4 to 0.1, twenty to a decade.
            const auto slope = [](int n) {
                return n == 0 ? 0.0 : std::copysign(1e-2 * std::pow(10.0, (std::abs(n) - 40) / 20.0), n);
            };
            const double xp = slope(i), zp = slope(j);
            (xp * xp + zp * zp < LensSeriesBound ? series : roots) += 1;
            double pu, pv;
            const double D = SlopesToMomenta(xp, zp, pu, pv, TOneLensOps{});
            const long double n0 =
                std::sqrt(1.0L + static_cast<long double>(xp) * xp + static_cast<long double>(zp) * zp);
            worstIn = std::max({worstIn, ulps(pu, xp / n0), ulps(pv, zp / n0)});
            worstRoot = std::max(worstRoot, static_cast<double>(std::fabs((1.0L + D) - 1 / n0)) / 0x1p-52);
            double xb, zb;
            MomentaToSlopes(pu, pv, xb, zb, TOneLensOps{});
            worstBack = std::max({worstBack, ulps(xb, xp), ulps(zb, zp)});
            // From the rounded momenta, against the exact slopes of those momenta.
            const long double ps =
                std::sqrt(1.0L - static_cast<long double>(pu) * pu - static_cast<long double>(pv) * pv);
            worstOut = std::max({worstOut, ulps(xb, pu / ps), ulps(zb, pv / ps)});
        }
    }
    EXPECT_GT(series, 1000);
    EXPECT_GT(roots, 1000);
    EXPECT_LE(worstIn, 1.0);
    EXPECT_LE(worstOut, 1.0);
    EXPECT_LE(worstRoot, 1.0);  // of 1
    EXPECT_LE(worstBack, 2.0);  // the two roundings of the way there and back
}

// 1 - sqrt(1 - x), which a bend's body takes for pz = sqrt(1 - pu^2 - pv^2) and its small differences, against
// its closed form in long double from 1e-12 to 0.5, across the bound where it leaves its series for the root:
// the series within an ulp, the root's quotient within the two that its four roundings leave.
TEST_F(MagnetPassageTest, OneLessTheRootIsWithinAnUlpOfItsClosedForm) {
    double worstSeries = 0, worstRoot = 0;
    int series = 0, roots = 0;
    for (int n = 0; n <= 2000; ++n) {
        const double x = 1e-12 * std::pow(10.0, n * 11.7 / 2000);
        const double m = OneLessRoot(x, TOneLensOps{});
        const long double exact = x / (1.0L + std::sqrt(1.0L - static_cast<long double>(x)));
        const double e = static_cast<double>(exact);
        const double ulps = static_cast<double>(std::fabs(m - exact)) / (std::nextafter(e, 1e308) - e);
        double& worst = x < LensSeriesBound ? worstSeries : worstRoot;
        worst = std::max(worst, ulps);
        (x < LensSeriesBound ? series : roots) += 1;
    }
    EXPECT_GT(series, 1000);
    EXPECT_GT(roots, 300);
    EXPECT_LE(worstSeries, 1.0);
    EXPECT_LE(worstRoot, 2.0);
}

// A sector bend's passage from the slope and the root that a conversion from slopes knew is its passage from the
// momenta, which forms the same quotient and root itself; any other magnet moves as Move moves it.
TEST_F(MagnetPassageTest, ASectorBendFromItsSlopeMovesAsFromItsMomenta) {
    for (const TMagnetCase& c : Magnets) {
        SCOPED_TRACE(c.name);
        for (double p : {0.95, 1.0, 1.02}) {
            const TMagnetPass m = PassOf(c, p);
            for (const TMagnetState& y0 :
                 {TMagnetState{0.01, 2e-3, -5e-3, 1e-3}, TMagnetState{-0.03, -0.04, 0.02, 0.03}}) {
                TMagnetState a = y0, b = y0;
                const double root = std::sqrt(1 - y0[1] * y0[1] - y0[3] * y0[3]);
                m.Move(a);
                m.MoveSector(b, y0[1] / root, root);
                for (int k = 0; k < 4; ++k) EXPECT_EQ(a[k], b[k]) << k;
            }
        }
    }
}

// The direction u = (ux, uz, us) of a particle's momentum through a solenoid's field b = B / (B rho) [1/m], whose
// axial part K f(s) rises and falls over ends of length eps about s = 0 and s = L (f = (1 - cos(pi t)) / 2 across
// each), integrated by fourth-order Runge-Kutta over s from the Lorentz force: du/ds = (u x b) / us, dx/ds =
// ux / us, dz/ds = uz / us. At an end of round hole the field spreads as Maxwell's equations give it near the
// axis, b_x = -x K f' / 2 and b_z = -z K f' / 2; at a horizontal slot (code 1) it is b_z = -z K f' alone, at a
// vertical one (-1) b_x = -x K f' alone, each keeping div b = 0. As eps goes to zero the ends become hard edges.
TMagnetState IntegratedSolenoid(double K, double L, int end1, int end2, double eps, TMagnetState y) {
    double w[5] = {y[0], y[1], y[2], y[3], 0};  // x, ux, z, uz, us
    w[4] = std::sqrt(1 - w[1] * w[1] - w[3] * w[3]);
    const double pi = std::acos(-1.0);
    // The axial field and its slope at s, and the code of the end that s is in (-999 in the body).
    const auto field = [&](double s, double& f, double& fp, int& code) {
        f = 1, fp = 0, code = -999;
        for (int e = 0; e < 2; ++e) {
            const double t = (s - (e == 0 ? 0 : L)) / eps + 0.5;
            if (t <= 0 || t >= 1) continue;
            f = e == 0 ? (1 - std::cos(pi * t)) / 2 : (1 + std::cos(pi * t)) / 2;
            fp = (e == 0 ? 1 : -1) * pi / (2 * eps) * std::sin(pi * t);
            code = e == 0 ? end1 : end2;
        }
        if (s <= -eps / 2 || s >= L + eps / 2) f = 0;
    };
    const auto flow = [&](double s, const double (&a)[5], double (&d)[5]) {
        double f, fp;
        int code;
        field(s, f, fp, code);
        const double bs = K * f;
        const double bx = code == 0 ? -a[0] * K * fp / 2 : code == -1 ? -a[0] * K * fp : 0.0;
        const double bz = code == 0 ? -a[2] * K * fp / 2 : code == 1 ? -a[2] * K * fp : 0.0;
        const double ux = a[1], uz = a[3], us = a[4];
        d[0] = ux / us;
        d[1] = (uz * bs - us * bz) / us;
        d[2] = uz / us;
        d[3] = (us * bx - ux * bs) / us;
        d[4] = (ux * bz - uz * bx) / us;
    };
    const auto stretch = [&](double s0, double s1, int n) {
        const double h = (s1 - s0) / n;
        for (int j = 0; j < n; ++j) {
            const double s = s0 + j * h;
            double k1[5], k2[5], k3[5], k4[5], t[5];
            flow(s, w, k1);
            for (int m = 0; m < 5; ++m) t[m] = w[m] + h / 2 * k1[m];
            flow(s + h / 2, t, k2);
            for (int m = 0; m < 5; ++m) t[m] = w[m] + h / 2 * k2[m];
            flow(s + h / 2, t, k3);
            for (int m = 0; m < 5; ++m) t[m] = w[m] + h * k3[m];
            flow(s + h, t, k4);
            for (int m = 0; m < 5; ++m) w[m] += h / 6 * (k1[m] + 2 * k2[m] + 2 * k3[m] + k4[m]);
        }
    };
    // A drift back to s = -eps / 2, the ends and the body, a drift back from L + eps / 2 to L.
    w[0] -= eps / 2 * w[1] / w[4], w[2] -= eps / 2 * w[3] / w[4];
    stretch(-eps / 2, eps / 2, 400);
    stretch(eps / 2, L - eps / 2, 4000);
    stretch(L - eps / 2, L + eps / 2, 400);
    w[0] -= eps / 2 * w[1] / w[4], w[2] -= eps / 2 * w[3] / w[4];
    return {w[0], w[1], w[2], w[3]};
}

// A hard-edge solenoid's passage is the Lorentz force's integration through ends that shrink to nothing, with the
// kinematics exact: from the axis and far off it (slopes to 0.1), for every kind of end, strong and weak fields of
// either sign. The first-order matrix, the paraxial model, parts from it far off the axis.
TEST_F(MagnetPassageTest, ASolenoidsPassageIsTheLorentzForcesIntegrationThroughShortEnds) {
    struct Case {
        double K, L;
        int end1, end2;
    };
    const Case cases[] = {{0.8, 1.0, 0, 0}, {-1.5, 0.6, 0, 0},  {0.5, 2.5, 1, 1},   {-0.9, 1.2, -1, -1},
                          {1.2, 0.8, 0, 1}, {-0.7, 1.5, -1, 0}, {0.6, 1.0, 1, -1}, {0.8, 1.0, -999, 0}};
    const TMagnetState starts[] = {{0, 0, 0, 0}, {3e-3, 1e-3, -2e-3, 5e-4}, {2e-2, 5e-2, -1e-2, -8e-2},
                                   {-1e-2, 0.1, 1.5e-2, 0.06}};
    for (const Case& c : cases) {
        const TSolenoidPass pass{c.K, c.L, c.end1, c.end2};
        double paraxialGap = 0;
        for (const TMagnetState& start : starts) {
            SCOPED_TRACE("K " + std::to_string(c.K) + " ends " + std::to_string(c.end1) + " " +
                         std::to_string(c.end2) + " from " + std::to_string(start[0]) + " " + std::to_string(start[1]));
            TMagnetState y = start;
            pass.Move(y);
            const TMagnetState r = IntegratedSolenoid(c.K, c.L, c.end1, c.end2, 1e-6, start);
            // Ends of 1e-6 m leave 1.7e-8 at most, and ten times shorter ones a tenth of it.
            for (std::size_t m = 0; m < 4; ++m) ExpectClose(y[m], r[m], 0, 3e-8, "coordinate " + std::to_string(m + 1));
            // The element matrix in slopes, each slope p / sqrt(1 - px^2 - pz^2).
            const TMatrix6 M = SolenoidBlock(c.K, c.L, c.end1, c.end2);
            const double n0 = std::sqrt(1 - start[1] * start[1] - start[3] * start[3]);
            const double in[4] = {start[0], start[1] / n0, start[2], start[3] / n0};
            double out[4] = {};
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b) out[a] += M(a + 1, b + 1) * in[b];
            const double n1 = std::sqrt(1 - r[1] * r[1] - r[3] * r[3]);
            const double exact[4] = {r[0], r[1] / n1, r[2], r[3] / n1};
            for (int a = 0; a < 4; ++a) paraxialGap = std::max(paraxialGap, std::fabs(out[a] - exact[a]));
        }
        EXPECT_GT(paraxialGap, 1e-5) << "the kinematic terms far off the axis";
    }
}

}  // namespace
}  // namespace latticor::testing
