// Tracking through off-axis rings: tracked turns have the tunes of the ring rebuilt about the orbit, rebuilt
// magnets cross by the exact passages their matrices linearise, and a rebuilt ring tracked off its momentum is
// the original ring at the summed momentum.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "FringeRings.h"
#include "GradientBendRings.h"
#include "HardEdgeTracker.h"
#include "OffAxisRings.h"
#include "OffAxisRoad.h"
#include "OrbitFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitGeometry.h"
#include "beam/OrbitUnits.h"
#include "beam/Tracker.h"
#include "beam/UnitSteps.h"
#include "core/Accessors.h"
#include "core/FileTestSupport.h"
#include "core/LatticeFile.h"
#include "core/OrbitAxis.h"
#include "core/UnitRow.h"
#include "optics/Chromaticity.h"
#include "optics/MatrixStore.h"
#include "optics/OpticsTestSupport.h"
#include "optics/OrbitPathPassage.h"
#include "optics/Survey.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {
namespace {

// The fractional eigentunes of a symplectic transverse one-turn matrix (row-major, x, x', z, z'), folded into
// 0..1/2 and sorted: cos mu of both modes from the traces of M and M^2.
std::array<double, 2> Eigentunes(const std::array<double, 16>& M) {
    double t1 = 0, t2 = 0;
    for (int i = 0; i < 4; ++i) {
        t1 += M[static_cast<std::size_t>(5 * i)];
        for (int k = 0; k < 4; ++k) t2 += M[static_cast<std::size_t>(4 * i + k)] * M[static_cast<std::size_t>(4 * k + i)];
    }
    // t1 = 2 (c1 + c2), t2 = 4 (c1^2 + c2^2) - 4.
    const double a = t1 / 2, b = (a * a - (t2 + 4) / 4) / 2, r = std::sqrt(std::max(0.0, a * a / 4 - b));
    std::array<double, 2> q = {std::acos(std::clamp(a / 2 + r, -1.0, 1.0)) / (2 * Pi),
                               std::acos(std::clamp(a / 2 - r, -1.0, 1.0)) / (2 * Pi)};
    std::sort(q.begin(), q.end());
    return q;
}

// One turn of the tracker from unit 1 at dp/p, its magnets crossed for the particle's own momentum.
std::array<double, 4> TrackedTurn(const std::array<double, 4>& x, double dp) {
    const int e = UnitCount + 1;
    OrbitX[1] = x[0], OrbitX[2] = x[1], OrbitZ[1] = x[2], OrbitZ[2] = x[3];
    OrbitLong[1] = 0, OrbitLong[2] = dp;
    TrackElements(1, e, true, true, true, true, false, false, false, false, true);
    return {OrbitX[2 * e - 1], OrbitX[2 * e], OrbitZ[2 * e - 1], OrbitZ[2 * e]};
}

// The tracked turn's fixed point at dp/p by Newton's method and the Jacobian there, by central differences, of
// the lattice that build() makes, its strengths scaled to the momentum.
std::array<double, 16> TrackedTurnJacobian(void (*build)(), double dp) {
    ResetKeepingTempFiles();
    build();
    EXPECT_NO_FATAL_FAILURE(AnalyseRing());
    int status = 0;
    SaveNominalStrengths(status);
    EXPECT_EQ(status, OffMomentumDone);
    OffMomentumMatrices(status, 1, dp);
    const double h[4] = {1e-7, 1e-8, 1e-7, 1e-8};  // steps of the differences [m, rad]
    std::array<double, 4> x = {DispX[1] * dp, DispPrimeX[1] * dp, 0, 0};
    std::array<double, 16> J{};
    for (int it = 0; it < 10; ++it) {
        const std::array<double, 4> f = TrackedTurn(x, dp);
        for (int k = 0; k < 4; ++k) {
            std::array<double, 4> up = x, down = x;
            up[k] += h[k], down[k] -= h[k];
            const std::array<double, 4> a = TrackedTurn(up, dp), b = TrackedTurn(down, dp);
            for (int r = 0; r < 4; ++r) J[static_cast<std::size_t>(4 * r + k)] = (a[r] - b[r]) / (2 * h[k]);
        }
        // (J - 1) step = x - F(x), by Gaussian elimination with pivoting.
        double A[4][5];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) A[r][c] = J[static_cast<std::size_t>(4 * r + c)] - (r == c ? 1 : 0);
            A[r][4] = x[r] - f[r];
        }
        for (int c = 0; c < 4; ++c) {
            int p = c;
            for (int r = c + 1; r < 4; ++r)
                if (std::fabs(A[r][c]) > std::fabs(A[p][c])) p = r;
            std::swap(A[c], A[p]);
            for (int r = c + 1; r < 4; ++r) {
                const double m = A[r][c] / A[c][c];
                for (int k = c; k < 5; ++k) A[r][k] -= m * A[c][k];
            }
        }
        for (int r = 3; r >= 0; --r) {
            double v = A[r][4];
            for (int k = r + 1; k < 4; ++k) v -= A[r][k] * A[k][4];
            A[r][4] = v / A[r][r];
            x[r] += A[r][4];
        }
    }
    RestoreNominalMatrices(status, -1);
    return J;
}

// The example ring with combined-function bends, and the same with its bends rolled by +-20 mrad, which couples
// its planes.
void BuildCombinedFunctionRing() {
    static const TrackedRing ring = ExampleRingCells(0.05);
    BuiltRing = &ring;
    BuildTrackedRing();
}
void BuildRolledBendRing() {
    BuildCombinedFunctionRing();
    for (int i = 1, n = 0; i <= UnitCount; ++i)
        if (UnitType[i] == "SBEND") RollAngle[i] = ++n % 2 ? 0.02 : -0.015;
}
// The light source of offmom_gradient_bends.madx: rectangular bends of a defocusing gradient.
void BuildGradientLightSource() {
    static const TGradientBendRing r = LightSourceRing();
    BuiltRing = &r.ring;
    BuildTrackedRing();
}

// A particle tracked off momentum crosses every magnet by its passage for its own momentum, rolled ones in their
// own frames: the tracked turn has the tunes of the ring rebuilt about its off-axis orbit, whose magnets are the
// same passages linearised. (The quadrupoles had been crossed by their paraxial matrices and the rolled bends by
// their first-order matrices: 9e-6 and 4e-3 apart at dp/p 3e-3.)
TEST_F(OffAxisChromaticityTest, TrackedTurnsHaveTheTunesOfTheOffAxisRoad) {
    struct Case {
        const char* name;
        void (*build)();
        double tolerance;
        const char* why;
    };
    const char* const closure = "the differenced Jacobian and the orbit's closure (2e-9 is seen)";
    for (const Case& c :
         {Case{"combined-function bends", BuildCombinedFunctionRing, 1e-8, closure},
          Case{"rolled bends", BuildRolledBendRing, 1e-8, closure},
          Case{"rectangular gradient bends", BuildGradientLightSource, 2e-8,
               "the tracking's steps through the gradient bends, which the linearisation takes finer (7.8e-9 is "
               "seen)"}}) {
        for (double dp : {-3e-3, 3e-3}) {
            SCOPED_TRACE(std::string(c.name) + " dp/p " + std::to_string(dp));
            const std::array<double, 2> tracked = Eigentunes(TrackedTurnJacobian(c.build, dp));
            double qx = 0, qz = 0;
            ASSERT_NO_FATAL_FAILURE(OffAxisTunes(c.build, dp, qx, qz));
            const std::array<double, 2> road = Eigentunes(OneTurnMatrix());
            for (int m = 0; m < 2; ++m)
                ExpectClose(tracked[static_cast<std::size_t>(m)], road[static_cast<std::size_t>(m)], 0, c.tolerance,
                            "mode tune " + std::to_string(m + 1) + ": " + c.why);
        }
    }
}

// The rings of OffAxisRings(), the ring of sector and rectangular bends with fringe fields of their own at each
// face, and the example ring with rolled bends and with a rolled quadrupole, whose orbits cross their magnets off
// the bends' plane.
struct TRebuiltRingCase {
    std::string Name;
    void (*Build)();                    // builds the ring, or nullptr for Ring
    const TrackedRing* Ring = nullptr;  // built by BuildTrackedRing
    // The ring's builder, BuiltRing set for it where it is a tracked ring.
    void (*Selected() const)() {
        if (!Ring) return Build;
        BuiltRing = Ring;
        return BuildTrackedRing;
    }
};
std::vector<TRebuiltRingCase> RebuiltRingCases() {
    static const std::vector<std::pair<std::string, TrackedRing>> rings = OffAxisRings();
    static const TFringeRing faces = FringeRings()[1];
    std::vector<TRebuiltRingCase> cases;
    for (const auto& r : rings) cases.push_back({r.first, nullptr, &r.second});
    cases.push_back({faces.name, nullptr, &faces.ring});
    cases.push_back({"rolled bends", BuildRolledBendRing});
    cases.push_back({"rolled quadrupole", BuildExampleRingWithRolledQuadrupole});
    return cases;
}

// The largest |pu pv| of the orbit of position i's path at the ends of the magnet's straight frames, the
// product that the matrix's frames of the orbit leave out (each plane's taken to first order in the other
// plane's slope).
double PathSlopeProduct(int i) {
    const TOrbitPathMagnet m = OrbitPathMagnetOf(i);
    TMagnetState y = m.Entry;
    if (m.Solenoid) m.SolenoidPass.Move(y);
    else m.Magnet.Move(y);
    return std::max(std::fabs(m.Entry[1] * m.Entry[3]), std::fabs(y[1] * y[3]));
}

// A magnet rebuilt about an off-axis orbit crosses, for a particle off the rebuilt reference, by its own passage
// between the orbit's frames at its faces, the orbit's exit its own passage: a particle on the orbit comes out on
// it, the passage's Jacobian about the orbit (central differences) is the unit's element matrix and dispersion,
// and off the orbit and the momentum the passage is symplectic (its Jacobian in canonical coordinates). Within the
// bend plane 5.7e-10 of the matrix is seen, the steps of the tracking's integration against the matrix's finer ones.
TEST_F(OffAxisChromaticityTest, RebuiltMagnetsCrossByTheExactPassageTheirMatricesLinearise) {
    for (const TRebuiltRingCase& c : RebuiltRingCases()) {
        void (*build)() = c.Selected();
        for (double dp0 : {-3e-3, 3e-3}) {
            SCOPED_TRACE(c.Name + ", dp/p " + std::to_string(dp0));
            double qx = 0, qz = 0;
            ASSERT_NO_FATAL_FAILURE(OffAxisTunes(build, dp0, qx, qz));
            int paths = 0;
            double worstSymplectic = 0;
            for (int i = 1; i <= UnitCount; ++i) {
                if (!AxisPathUsable(i)) continue;
                SCOPED_TRACE("position " + std::to_string(i));
                ++paths;
                TBendOrbitStep step;
                ASSERT_TRUE(step.LoadPath(i));
                step.OwnMomentum = true;  // the tables hold the strengths of the reference
                double v[6] = {};
                step.Move(v);
                // The orbit's exit by its own passage: rounding.
                for (int k = 0; k < 4; ++k) EXPECT_LT(std::fabs(v[k]), 1e-15) << "the orbit comes out on it";
                // Differences of 1e-6: their rounding and third order leave some 1e-12.
                const double h = 1e-6;
                // Within each plane the matrix's frames are the orbit's; across the planes the matrix leaves out
                // |pu pv| at the ends (1.7 times it at most is seen, 7e-6 with the rolled quadrupole).
                const bool across = AxisPathAcross(i);
                const double tolerance = 1e-9 + (across ? 3 * PathSlopeProduct(i) : 0.0);
                for (int c : {0, 1, 2, 3, 5}) {
                    double a[6] = {}, b[6] = {};
                    a[c] = h, b[c] = -h;
                    step.Move(a);
                    step.Move(b);
                    for (int r = 0; r < 4; ++r) {
                        const double J = (a[r] - b[r]) / (2 * h);
                        EXPECT_LT(std::fabs(J - RTable(r + 1, c + 1)[i]), tolerance) << "R" << r + 1 << c + 1;
                    }
                }
                // Off the orbit and the momentum, in (x, px, z, pz), px = (1 + dp/p) x' / sqrt(1 + x'^2 + z'^2).
                const double dp = 1e-3, P = 1 + dp;
                const auto canonical = [&](const double (&q)[4]) {
                    double w[6] = {q[0], 0, q[2], 0, 0, dp};
                    const double ps = std::sqrt(P * P - q[1] * q[1] - q[3] * q[3]);
                    w[1] = q[1] / ps, w[3] = q[3] / ps;
                    step.Move(w);
                    const double n0 = std::sqrt(1 + w[1] * w[1] + w[3] * w[3]);
                    return std::array<double, 4>{w[0], P * w[1] / n0, w[2], P * w[3] / n0};
                };
                const double start[4] = {1.5e-3, 2e-4, -1e-3, -3e-4};
                TMatrix6 M = TMatrix6::Identity();
                for (int c = 0; c < 4; ++c) {
                    double a[4], b[4];
                    std::copy(start, start + 4, a);
                    std::copy(start, start + 4, b);
                    a[c] += h, b[c] -= h;
                    const std::array<double, 4> fa = canonical(a), fb = canonical(b);
                    for (int r = 0; r < 4; ++r)
                        M(r + 1, c + 1) = (fa[static_cast<std::size_t>(r)] - fb[static_cast<std::size_t>(r)]) / (2 * h);
                }
                worstSymplectic = std::max(worstSymplectic, SymplecticError(M, 4));
            }
            ASSERT_GT(paths, 10);
            // The integration's fourth-order steps and the differences: 3e-11 is seen.
            EXPECT_LT(worstSymplectic, 1e-10);
        }
    }
}

// The exact change of frame of a ray (x, x', z, z') at a plane into the frame of the orbit o that crosses the plane
// there, turned from the plane's by the rotation about the normal of both by the angle between them (Rodrigues'
// formula), the ray followed straight to the orbit's normal plane.
std::array<double, 4> IntoOrbitFrame(const std::array<double, 4>& o, const std::array<double, 4>& r) {
    using V = std::array<double, 3>;
    const auto unit = [](V a) {
        const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        return V{a[0] / n, a[1] / n, a[2] / n};
    };
    const auto dot = [](const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const V t = unit({o[1], o[3], 1});
    V k = {-t[1], t[0], 0};  // (0, 0, 1) x t
    const double sn = std::hypot(k[0], k[1]), th = std::atan2(sn, t[2]);
    if (sn > 0) k = {k[0] / sn, k[1] / sn, 0};
    const auto turned = [&](const V& v) {
        const V kv = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
        const double c = std::cos(th), s = std::sin(th), kd = dot(k, v) * (1 - c);
        return V{v[0] * c + kv[0] * s + k[0] * kd, v[1] * c + kv[1] * s + k[1] * kd, v[2] * c + kv[2] * s + k[2] * kd};
    };
    const V e1 = turned({1, 0, 0}), e2 = turned({0, 1, 0});
    const V p = {r[0] - o[0], r[2] - o[2], 0}, d = {r[1], r[3], 1};
    const double l = -dot(p, t) / dot(d, t);
    const V q = {p[0] + l * d[0], p[1] + l * d[1], p[2] + l * d[2]};
    return {dot(q, e1), dot(d, e1) / dot(d, t), dot(q, e2), dot(d, e2) / dot(d, t)};
}

// The fixed point x of the tracked turn at dp/p of the lattice as it stands, its strengths scaled to the momentum,
// by Newton's method from x, and the turn's Jacobian there.
void TrackedFixedPoint(double dp, std::array<double, 4>& x, std::array<double, 16>& J) {
    const double h[4] = {1e-7, 1e-8, 1e-7, 1e-8};  // steps of the differences [m, rad]
    for (int it = 0; it < 8; ++it) {
        const std::array<double, 4> f = TrackedTurn(x, dp);
        for (int k = 0; k < 4; ++k) {
            std::array<double, 4> up = x, down = x;
            up[static_cast<std::size_t>(k)] += h[k], down[static_cast<std::size_t>(k)] -= h[k];
            const std::array<double, 4> a = TrackedTurn(up, dp), b = TrackedTurn(down, dp);
            for (int r = 0; r < 4; ++r)
                J[static_cast<std::size_t>(4 * r + k)] =
                    (a[static_cast<std::size_t>(r)] - b[static_cast<std::size_t>(r)]) / (2 * h[k]);
        }
        double A[4][5];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) A[r][c] = J[static_cast<std::size_t>(4 * r + c)] - (r == c ? 1 : 0);
            A[r][4] = x[static_cast<std::size_t>(r)] - f[static_cast<std::size_t>(r)];
        }
        const std::array<double, 4> step = SolveLinear4(A);
        for (std::size_t r = 0; r < 4; ++r) x[r] += step[r];
    }
}

// The real check of the rebuilt magnets' passages: a particle of dp/p dp against the reference of the ring rebuilt
// about its orbit of dp/p dp0 is the original ring's particle of (1 + dp0)(1 + dp) - 1. The rebuilt ring tracked
// at dp has the fixed point, in the orbit's frame at the ring's start, and the eigentunes that the original ring
// tracked at the summed momentum has (its magnets crossed by their own passages). What is left is the tracking's
// steps through the original ring's magnets and the orbit's closure: 1e-9 m and 2.8e-9 of a tune are seen. (The
// rebuilt magnets had crossed by their first-order matrices scaled to the momentum: 0.8 to 24 um off in the fixed
// point, 4.3e-4 to 4.5e-3 in the tunes.)
TEST_F(OffAxisChromaticityTest, RebuiltRingsTrackedOffTheirMomentumAreTheOriginalRingsAtTheSummedMomentum) {
    for (const TRebuiltRingCase& c : RebuiltRingCases()) {
        void (*build)() = c.Selected();
        for (auto [dp0, dp] : {std::pair{-3e-3, 1e-3}, std::pair{3e-3, -1e-3}}) {
            SCOPED_TRACE(c.Name + ", dp/p " + std::to_string(dp0) + " and " + std::to_string(dp));
            const double sum = (1 + dp0) * (1 + dp) - 1;
            ASSERT_NO_FATAL_FAILURE(PrepareOrbitRing(build));
            // The tracked turn's fixed point at dp/p d of the ring in the tables, from the dispersion's start.
            const auto fixedPoint = [](double d, std::array<double, 4>& x, std::array<double, 16>& J) {
                int status = 0;
                SaveNominalStrengths(status);
                OffMomentumMatrices(status, 1, d);
                x = {DispX[1] * d, DispPrimeX[1] * d, DispZ[1] * d, DispPrimeZ[1] * d};
                TrackedFixedPoint(d, x, J);
                RestoreNominalMatrices(status, -1);
            };
            std::array<double, 4> original{};
            std::array<double, 16> J0{};
            fixedPoint(sum, original, J0);
            ASSERT_NO_FATAL_FAILURE(CloseOrbitOf(build, dp0));
            const std::array<double, 4> orbit = {OrbitX[1], OrbitX[2], OrbitZ[1], OrbitZ[2]};
            double qx = 0, qz = 0;
            ASSERT_NO_FATAL_FAILURE(TunesOnRebuiltOrbit(dp0, qx, qz));
            std::array<double, 4> rebuilt{};
            std::array<double, 16> J1{};
            fixedPoint(dp, rebuilt, J1);
            const std::array<double, 4> expected = IntoOrbitFrame(orbit, original);
            ASSERT_GT(std::max(std::fabs(rebuilt[0]), std::fabs(rebuilt[2])), 5e-4)
                << "a fixed point off the rebuilt ring's axis";
            for (std::size_t k = 0; k < 4; ++k) {
                ExpectClose(rebuilt[k], expected[k], 0, k % 2 == 0 ? 5e-9 : 2e-9, "fixed point " + std::to_string(k));
            }
            const std::array<double, 2> q0 = Eigentunes(J0), q1 = Eigentunes(J1);
            for (std::size_t m = 0; m < 2; ++m) {
                ExpectClose(q1[m], q0[m], 0, 5e-8, "eigentune " + std::to_string(m + 1));
            }
        }
    }
}

}  // namespace
}  // namespace latticor::testing
