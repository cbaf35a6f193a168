// The orbit's frames of a magnet crossed off its axis: a ray changes frame rigidly, as the rotation about the
// normal of the plane's axis and the orbit's direction by the angle between them carries it (Rodrigues' formula),
// and back; and the magnet's own passage between the orbit's frames at its faces is the map that the unit's element
// matrix linearises.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "OpticsTestSupport.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/OrbitAxis.h"
#include "optics/ElementMatrices.h"
#include "optics/OrbitPathPassage.h"

namespace latticor::testing {
namespace {

using OrbitPathPassageTest = LatticorTest;

using Vec = std::array<double, 3>;

Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// v turned about the unit axis k by the angle th: v cos th + (k x v) sin th + k (k.v) (1 - cos th).
Vec Turned(const Vec& v, const Vec& k, double th) {
    const Vec kv = Cross(k, v);
    const double c = std::cos(th), s = std::sin(th), kd = Dot(k, v) * (1 - c);
    return {v[0] * c + kv[0] * s + k[0] * kd, v[1] * c + kv[1] * s + k[1] * kd, v[2] * c + kv[2] * s + k[2] * kd};
}

TEST_F(OrbitPathPassageTest, RaysChangeFrameRigidly) {
    // Orbits crossing the plane (u, pu, v, pv) and the distance of the frame's origin along them [m], up to angles
    // of 0.3 rad; rays (x, x', z, z') of the frame.
    const TMagnetState orbits[] = {
        {0, 0, 0, 0}, {3e-3, 0.02, 0, 0}, {-2e-2, -0.3, 1e-2, 0.25}, {1e-3, 4e-3, -5e-3, -2e-3}};
    const double shifts[] = {0, 0.05, -0.2, 1e-3};
    const std::array<double, 4> rays[] = {{0, 0, 0, 0}, {2e-3, 1e-3, -1e-3, 4e-4}, {-0.04, 0.1, 0.03, -0.08}};
    for (int o = 0; o < 4; ++o) {
        const TMagnetState& y0 = orbits[o];
        const TOrbitFrame f = OrbitFrameAt(y0, shifts[o]);
        // The frame by Rodrigues' formula.
        const Vec n = {0, 0, 1}, t = {y0[1], y0[3], std::sqrt(1 - y0[1] * y0[1] - y0[3] * y0[3])};
        Vec k = Cross(n, t);
        const double sn = std::sqrt(Dot(k, k)), th = std::atan2(sn, t[2]);
        if (sn > 0) k = {k[0] / sn, k[1] / sn, k[2] / sn};
        const Vec e1 = Turned({1, 0, 0}, k, th), e2 = Turned({0, 1, 0}, k, th);
        const Vec origin = {y0[0] + shifts[o] * t[0], y0[2] + shifts[o] * t[1], shifts[o] * t[2]};
        for (const auto& r : rays) {
            SCOPED_TRACE("orbit " + std::to_string(o) + ", ray x " + std::to_string(r[0]));
            TMagnetState y;
            FrameToPlane(f, r.data(), y);
            // The ray's point and direction in the plane's coordinates, followed to the plane s = 0.
            Vec p, d;
            for (int j = 0; j < 3; ++j) {
                p[j] = origin[j] + r[0] * e1[j] + r[2] * e2[j];
                d[j] = t[j] + r[1] * e1[j] + r[3] * e2[j];
            }
            const double l = -p[2] / d[2], nd = std::sqrt(Dot(d, d));
            // Rounding of offsets of a few cm, and of directions.
            ExpectClose(y[0], p[0] + l * d[0], 0, 1e-16, "u");
            ExpectClose(y[1], d[0] / nd, 0, 1e-15, "pu");
            ExpectClose(y[2], p[1] + l * d[1], 0, 1e-16, "v");
            ExpectClose(y[3], d[1] / nd, 0, 1e-15, "pv");
            // And back into the frame.
            double back[4];
            PlaneToFrame(f, y, back);
            for (int j = 0; j < 4; ++j) ExpectClose(back[j], r[static_cast<std::size_t>(j)], 0, 1e-15, "ray again");
        }
    }
}

// A magnet rebuilt about an orbit that crosses it off its axis, as position 1 of the tables holds it: its row
// (type, length, the rebuilt unit's angle in the plane it bends, faces, gradient, sextupole strength, gap and
// roll) and its path (the orbit's offsets and slopes at its ends in the bend plane w and across it, the magnet's own
// angle, its roll against the unit and the orbit's momentum over the magnet's).
struct PathCase {
    const char* name;
    const char* type;
    double L, angle;
    bool vertical;
    double e1, e2, k, k2, gap, roll;
    double own, axisRoll, momentum;
    double w0, sw0, w1, sw1, o0 = 0, so0 = 0, o1 = 0, so1 = 0;
};

void LoadPathCase(const PathCase& c) {
    AddUnit(1, c.type, "M", c.L);
    ClearAxisPath(1);
    if (std::string(c.type) == "SOLEN") {
        SolenoidK[1] = c.k;
        SolenoidEnd1[1] = 0, SolenoidEnd2[1] = 1;
    } else {
        (c.vertical ? BendAngleZ : BendAngleX)[1] = c.angle;
        EdgeAngle1[1] = c.e1, EdgeAngle2[1] = c.e2;
        QuadK[1] = c.k, SextK[1] = c.k2;
        HalfGap[1] = c.gap;
        SetFaceFringeInts(1, 0.5, 0.4);
        AxisMagnet[1] = c.own;
        AxisFaces[1] = c.e1, AxisFaces[2] = c.e2;
    }
    RollAngle[1] = c.roll;
    AxisMagnet[2] = c.L;
    AxisOffset[1] = c.w0, AxisSlope[1] = c.sw0, AxisOffset[2] = c.w1, AxisSlope[2] = c.sw1;
    AxisCross[1] = c.o0, AxisCrossSlope[1] = c.so0, AxisCross[2] = c.o1, AxisCrossSlope[2] = c.so1;
    AxisRoll[1] = c.axisRoll;
    AxisMomentum[1] = c.momentum;
    TieAxisPathToRow(1);
}

// The passage of a ray r = (x, x', z, z') of the rebuilt unit's frame (before the unit's roll is taken off, as the
// element matrix holds it) of 1 + delta times the orbit's momentum: turned by the magnet's roll into its frame, the
// bend plane first, taken rigidly from the orbit's frame at the entry face to the magnet's straight frame, passed
// by the magnet's own passage (its dipole field and the tables' strengths of the particle's rigidity), and taken
// into the orbit's frame at the exit face, that of the orbit's own passage.
std::array<double, 4> PassAlongPath(const TOrbitPathMagnet& m, const std::array<double, 4>& r, double delta) {
    const double P = 1 + delta;
    // Steps of 2 mm, which converge the body's integration to rounding.
    const auto pass = [&](TMagnetState& y, double p) {
        if (m.Solenoid) {
            TSolenoidPass s = m.SolenoidPass;
            s.K /= p;
            s.Move(y);
        } else {
            TMagnetPass g = m.Magnet;
            g.StepLength = 2e-3;
            g.B0 /= p, g.K /= p, g.S /= p, g.A /= p;
            g.Move(y);
        }
    };
    TMagnetState orbit = m.Entry;
    pass(orbit, 1);
    const TOrbitFrame in = OrbitFrameAt(m.Entry, m.EntryShift), out = OrbitFrameAt(orbit, m.ExitShift(orbit));
    const double c = std::cos(m.Roll), s = std::sin(m.Roll);
    double w[4] = {c * r[0] + s * r[2], c * r[1] + s * r[3], -s * r[0] + c * r[2], -s * r[1] + c * r[3]};
    const int b = m.Vertical ? 2 : 0, o = m.Vertical ? 0 : 2;
    const double u[4] = {m.Sigma * w[b], m.Sigma * w[b + 1], w[o], w[o + 1]};
    TMagnetState y;
    FrameToPlane(in, u, y);
    pass(y, P);
    double q[4];
    PlaneToFrame(out, y, q);
    w[b] = m.Sigma * q[0], w[b + 1] = m.Sigma * q[1], w[o] = q[2], w[o + 1] = q[3];
    return {c * w[0] - s * w[2], c * w[1] - s * w[3], s * w[0] + c * w[2], s * w[1] + c * w[3]};
}

class OrbitPathMagnetTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        SetProtonBeam(0.5);
    }
};

// The passage about the orbit, by central differences at the orbit's momentum, is the unit's element matrix (its
// transverse block and dispersion column), and a particle on the orbit leaves on it: for bends of either plane and
// sign, with faces, fringes, gradients and sextupole strengths, straight magnets rebuilt as bends, rolled units
// and magnets rolled against their units, a skew quadrupole, and a solenoid; orbits in the magnets' own mid-planes
// and across them, whose slopes in both planes couple the orbit's frames (the matrix took each plane's offsets and
// slopes alone, 5e-7 off the passage where the slopes' product is 1e-6).
TEST_F(OrbitPathMagnetTest, ThePassageAboutTheOrbitIsTheElementMatrix) {
    // name, type, L, row angle, vertical, e1, e2, k, k2, gap, roll; own angle, roll against the unit, momentum;
    // w0, w0', w1, w1' and o0, o0', o1, o1'.
    const PathCase cases[] = {
        {"sector bend", "SBEND", 1.2, 0.15, false, 0, 0, 0, 0, 0, 0, 0.15, 0, 1.003, 2e-3, -1e-3, 1.5e-3, 1e-3},
        {"rectangular bend, faces and fringes", "RBEND", 1.0, 0.2, false, 0.1, 0.1, 0, 0, 0.03, 0, 0.2, 0, 0.997,
         -3e-3, 2e-3, -1e-3, 2e-3},
        {"gradient bend, unequal faces, sextupole", "SBEND", 1.6, 0.26, false, 0.17, 0.05, 0.4, -1.5, 0.02, 0,
         0.26, 0, 1.002, 4e-3, -3e-3, 2e-3, 1e-3},
        {"bend of negative angle", "SBEND", 0.8, -0.12, false, -0.05, 0.08, -0.3, 0.8, 0.02, 0, -0.12, 0, 1.001,
         -2e-3, 1e-3, -1e-3, 1.5e-3},
        {"vertical gradient bend", "SBEND", 1.1, 0.1, true, 0.04, -0.02, 0.35, 0, 0.025, 0, 0.1, 0, 0.998, 2.5e-3,
         -1e-3, 1e-3, 2e-3},
        {"quadrupole rebuilt as a bend", "SBEND", 0.5, 2e-3, false, 0, 0, -0.8, 3, 0, 0, 0, 0, 1.002, 3e-3, 0, 2.7e-3,
         -1e-3},
        {"quadrupole rebuilt as a vertical bend", "SBEND", 0.3, -1e-3, true, 0, 0, 0.6, 0, 0, 0, 0, 0, 0.997,
         -1.5e-3, 2e-3, -0.9e-3, 2e-3},
        {"rolled gradient bend", "SBEND", 1.6, 0.26, false, 0.17, 0.05, 0.4, -1.5, 0.02, 0.02, 0.26, 0, 1.002, 4e-3,
         -3e-3, 2e-3, 1e-3},
        {"bend rolled against its unit", "SBEND", 1.2, 0.15, false, 0.05, 0.07, -0.2, 1.2, 0.02, -0.015, 0.15,
         0.03, 1.003, 2e-3, -1e-3, 1.5e-3, 1e-3},
        {"quadrupole rolled against its unit", "SBEND", 0.5, 2e-3, false, 0, 0, 0.7, 0, 0, 0, 0, -0.4, 0.999, 3e-3,
         1e-3, 3.5e-3, 1e-3},
        {"solenoid", "SOLEN", 1.0, 0, false, 0, 0, 0.9, 0, 0, 0, 0, 0, 1.002, 3e-3, 0, 3e-3, 0},
        // Its orbit (-2 mm, 0) in its own frame.
        {"slotted solenoid, rolled", "SOLEN", 0.7, 0, false, 0, 0, 1.1, 0, 0, 0.3, 0, 0, 0.998, -2e-3 * std::cos(0.3),
         0, -2e-3 * std::cos(0.3), 0, -2e-3 * std::sin(0.3), 0, -2e-3 * std::sin(0.3), 0},
        {"bend crossed off its mid-plane", "SBEND", 1.2, 0.15, false, 0.05, 0.07, -0.2, 1.2, 0.02, 0, 0.15, 0.03,
         1.003, 2e-3, -1e-3, 1.5e-3, 1e-3, 1e-3, 5e-4, 1.4e-3, 3e-4},
        // K1S 0.02 (the quadrupole of -0.02 rolled by -pi/4) rebuilt as a bend rolled by 0.3 against it.
        {"skew quadrupole crossed off its mid-plane", "SBEND", 0.2, 1e-4, false, 0, 0, -0.02, 0, 0, -0.785398 + 0.3,
         0, -0.3, 1.01, 1.2e-2, 2.4e-3, 1.25e-2, 2.3e-3, -3e-3, 1.6e-3, -2.7e-3, 1.5e-3},
        {"solenoid crossed off its axis", "SOLEN", 1.0, 0, false, 0, 0, 0.9, 0, 0, 0, 0, 0, 1.002, 3e-3, 1e-3, 2e-3,
         0, -2e-3, 5e-4, -1e-3, 0},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadPathCase(c);
        ASSERT_TRUE(AxisPathUsable(1));
        ElemMatrix(1, false);
        const TMatrix6 M = MatrixAt(1);
        const TOrbitPathMagnet m = OrbitPathMagnetOf(1);
        // The orbit's exit by its own passage: rounding.
        const std::array<double, 4> orbit = PassAlongPath(m, {0, 0, 0, 0}, 0);
        for (int k = 0; k < 4; ++k) EXPECT_LT(std::fabs(orbit[static_cast<std::size_t>(k)]), 1e-12) << "on the orbit";
        // Differences of 1e-6: their rounding and third order leave some 1e-10.
        const double h = 1e-6, tolerance = 1e-9;
        for (int col : {0, 1, 2, 3, 5}) {
            std::array<double, 4> a{}, b{};
            double da = 0, db = 0;
            if (col < 4) a[static_cast<std::size_t>(col)] = h, b[static_cast<std::size_t>(col)] = -h;
            else da = h, db = -h;
            const std::array<double, 4> fa = PassAlongPath(m, a, da), fb = PassAlongPath(m, b, db);
            for (int r = 0; r < 4; ++r) {
                const double J = (fa[static_cast<std::size_t>(r)] - fb[static_cast<std::size_t>(r)]) / (2 * h);
                EXPECT_NEAR(J, M(r + 1, col + 1), tolerance) << "R" << r + 1 << col + 1;
            }
        }
    }
}

}  // namespace
}  // namespace latticor::testing
