// Orbit points in the survey frame (plain and on pole faces) and the lattice rebuilt around an off-axis or
// distorted orbit: lengths, bends that follow the orbit, feed-down strengths, fringe terms and kick units.
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "OrbitFixtures.h"
#include "beam/OrbitGeometry.h"
#include "beam/OrbitUnits.h"
#include "core/Accessors.h"
#include "core/MathHelpers.h"
#include "core/OrbitAxis.h"
#include "optics/MatrixStore.h"
#include "optics/Survey.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

using Vec = std::array<double, 3>;

class OrbitGeometryTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        SetNamedBeam(1, 1.0);
    }
    static void Survey(double theta0 = 0, double psi0 = 0, double phi0 = 0) {
        ASSERT_NO_FATAL_FAILURE(PrepareMatrices());
        int status = 0;
        LatticeGeometry(status, 1.0, 2.0, 0.5, theta0, psi0, phi0);
    }
    static Vec Point(int pos, Vec* direction = nullptr, double* angle = nullptr, double* elevation = nullptr) {
        double X, Y, Z, a, e, d1, d2, d3;
        OrbitPoint(X, Y, Z, a, e, d1, d2, d3, pos, 0);
        if (direction) *direction = {d1, d2, d3};
        if (angle) *angle = a;
        if (elevation) *elevation = e;
        return {X, Y, Z};
    }
    static Vec SurveyPoint(int k) { return {SurveyX[2 * k - 1], SurveyY[2 * k - 1], SurveyZ[2 * k - 1]}; }
    static Vec BeamDirection(int k) {
        const double t = SurveyX[2 * k], f = SurveyZ[2 * k];
        return {std::cos(t) * std::cos(f), std::sin(t) * std::cos(f), std::sin(f)};
    }
    static void SetOrbit(int p, double x, double xp, double z, double zp) {
        OrbitX[2 * p - 1] = x;
        OrbitX[2 * p] = xp;
        OrbitZ[2 * p - 1] = z;
        OrbitZ[2 * p] = zp;
    }
    static std::vector<double> SurveySnapshot() {
        std::vector<double> v;
        for (const PosPairTable* t : {&SurveyX, &SurveyY, &SurveyZ})
            for (int k = 1; k <= 2 * (UnitCount + 1); ++k) v.push_back((*t)[k]);
        return v;
    }
};

double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Norm(const Vec& a) { return std::sqrt(Dot(a, a)); }

TEST_F(OrbitGeometryTest, OnAxisOrbitGivesTheSurveyPointAndDirection) {
    AddUnit("D", "DRIFT", 1.0);
    const int b = AddUnit("B", "SBEND", 2.0);
    BendAngleX[b] = 0.3;
    EdgeAngle1[b] = EdgeAngle2[b] = 0.15;
    AddUnit("D", "DRIFT", 1.0);
    BendAngleZ[AddUnit("V", "SBEND", 1.5)] = 0.2;
    AddUnit("D", "DRIFT", 1.0);
    Survey(5.9, 0.25, 0.1);
    for (int k = 1; k <= UnitCount + 1; ++k) {
        Vec d;
        double angle, elevation;
        const Vec P = Point(k, &d, &angle, &elevation);
        const Vec O = SurveyPoint(k), a = BeamDirection(k);
        for (int c = 0; c < 3; ++c) {
            ExpectClose(P[c], O[c], 0, 1e-15, "point " + std::to_string(k));
            ExpectClose(d[c], a[c], 0, 1e-15, "direction " + std::to_string(k));
        }
        ExpectClose(angle, SurveyX[2 * k], 0, 1e-14, "horizontal angle " + std::to_string(k));
        ExpectClose(elevation, SurveyZ[2 * k], 0, 1e-14, "elevation " + std::to_string(k));
    }
}

TEST_F(OrbitGeometryTest, OffsetsAndSlopesInTheLocalFrame) {
    AddUnit("D", "DRIFT", 1.0);
    AddUnit("D", "DRIFT", 1.0);
    Survey(0.7, 0, 0);
    const Vec a = BeamDirection(2);
    // A horizontal offset without roll stays in the horizontal plane, to the right of the beam.
    SetOrbit(2, 0.01, 0, 0, 0);
    Vec off = Sub(Point(2), SurveyPoint(2));
    EXPECT_NEAR(Norm(off), 0.01, 1e-15);
    EXPECT_NEAR(off[2], 0.0, 1e-15);
    EXPECT_NEAR(Dot(off, a), 0.0, 1e-15);
    EXPECT_LT(a[0] * off[1] - a[1] * off[0], 0) << "right of the beam: negative vertical cross product";
    // A vertical offset points up.
    SetOrbit(2, 0, 0, 0.02, 0);
    off = Sub(Point(2), SurveyPoint(2));
    EXPECT_NEAR(off[2], 0.02, 1e-15);
    // A positive slope turns the direction to the right (smaller horizontal angle); a vertical one upwards.
    SetOrbit(2, 0, 0.05, 0, -0.02);
    double angle, elevation;
    Vec d;
    Point(2, &d, &angle, &elevation);
    EXPECT_NEAR(angle, 0.7 - std::atan(0.05), 1e-12);
    EXPECT_NEAR(elevation, std::atan(-0.02 / std::sqrt(1 + 0.05 * 0.05)), 1e-12);
    EXPECT_NEAR(Norm(d), 1.0, 1e-15);
    // A rolled frame turns the offset about the beam axis: still perpendicular, same size.
    Survey(0.7, 0.4, 0.05);
    SetOrbit(2, 0.01, 0, 0.005, 0);
    off = Sub(Point(2), SurveyPoint(2));
    EXPECT_NEAR(Norm(off), std::sqrt(1.25e-4), 1e-15);
    EXPECT_NEAR(Dot(off, BeamDirection(2)), 0.0, 1e-15);
}

TEST_F(OrbitGeometryTest, PoleFacePointsAndUntouchedSurvey) {
    // D, +bend with entry and exit edges, D, -bend with an entry edge, D, vertical bend with an entry edge, D,
    // a zero-length marker before the last bend, which has an exit edge only.
    AddUnit("D", "DRIFT", 1.0);
    int b = AddUnit("B1", "SBEND", 2.0);
    BendAngleX[b] = 0.1, EdgeAngle1[b] = 0.05, EdgeAngle2[b] = 0.08;
    AddUnit("D", "DRIFT", 1.0);
    b = AddUnit("B2", "SBEND", 2.0);
    BendAngleX[b] = -0.1, EdgeAngle1[b] = 0.05;
    AddUnit("D", "DRIFT", 1.0);
    b = AddUnit("BV", "RBEND", 2.0);
    BendAngleZ[b] = 0.1, EdgeAngle1[b] = 0.04;
    AddUnit("D", "DRIFT", 1.0);
    AddUnit("M", "MARK", 0.0);
    b = AddUnit("B3", "SBEND", 2.0);
    BendAngleX[b] = 0.2, EdgeAngle2[b] = 0.06;
    Survey();
    for (int p = 1; p <= UnitCount + 1; ++p) SetOrbit(p, 0.01 + 0.001 * p, 0.002, 0.005, -0.001);
    const std::vector<double> survey = SurveySnapshot();

    struct Case {
        int pos;
        double along;  // the shift along the beam direction, over the plain point
        const char* what;
    };
    auto x = [](int p) { return 0.01 + 0.001 * p; };
    const double z = 0.005;
    const int N = UnitCount;
    for (bool ring : {false, true}) {
        WorkingWindow = ring ? "ring" : "line";
        ClosedRing = ring;
        const std::vector<Case> cases = {
            {1, ring ? -x(1) * std::tan(0.06) : 0.0, "start, behind the exit face of the last bend of a ring"},
            {2, x(2) * std::tan(0.05), "entry face of a positive bend"},
            {3, -x(3) * std::tan(0.08), "exit face of a positive bend"},
            {4, -x(4) * std::tan(0.05), "entry face of a negative bend"},
            {5, 0.0, "after a bend without exit edge"},
            {6, -z * std::tan(0.04), "entry face of a vertical bend turning up, on its outer side below"},
            {9, 0.0, "bend without entry edge"},
            {N + 1, -x(N + 1) * std::tan(0.06), "exit of the lattice after a bend's exit face"},
        };
        for (const Case& c : cases) {
            // The local axes: right of and above the beam, turned by the frame's roll (non-zero after the bend
            // in the tilted plane behind the vertical bend).
            const double theta = SurveyX[2 * c.pos], psi = SurveyY[2 * c.pos], phi = SurveyZ[2 * c.pos];
            const Vec b = {std::sin(theta), -std::cos(theta), 0.0};
            const Vec u = {-std::cos(theta) * std::sin(phi), -std::sin(theta) * std::sin(phi), std::cos(phi)};
            const Vec a = BeamDirection(c.pos), O = SurveyPoint(c.pos), P = Point(c.pos);
            for (int k = 0; k < 3; ++k) {
                const double xhat = std::cos(psi) * b[k] + std::sin(psi) * u[k];
                const double zhat = -std::sin(psi) * b[k] + std::cos(psi) * u[k];
                ExpectClose(P[k], O[k] + x(c.pos) * xhat + z * zhat + c.along * a[k], 0, 1e-15,
                            std::string(c.what) + " at " + std::to_string(c.pos));
            }
        }
    }
    double X, Y, Z;
    EdgeOrbitPoint(X, Y, Z, 0.5, true, 2, 3, 0);
    const Vec plain = Sub(Point(3), Vec{-x(3) * std::tan(0.08) * BeamDirection(3)[0],
                                        -x(3) * std::tan(0.08) * BeamDirection(3)[1],
                                        -x(3) * std::tan(0.08) * BeamDirection(3)[2]});
    EXPECT_NEAR(X, plain[0] - 0.5 * x(3) * BeamDirection(3)[0], 1e-15) << "t negated on the exit side";
    EXPECT_EQ(SurveySnapshot(), survey) << "orbit points never write the survey";
}

TEST_F(OrbitGeometryTest, OnAxisOrbitKeepsTheGeometryAndDividesStrengths) {
    AddUnit("D", "DRIFT", 1.5);
    QuadK[AddUnit("Q", "QUADR", 0.5)] = -0.8;
    int b = AddUnit("B", "SBEND", 2.0);
    BendAngleX[b] = 0.3, EdgeAngle1[b] = 0.1, EdgeAngle2[b] = 0.12, QuadK[b] = 0.05;
    ThinQuadKL[AddUnit("T", "THINQ", 0)] = 0.2;
    SkewQuadK[AddUnit("K", "SKEWQ", 0.3)] = 0.4;
    const int m = AddUnit("M", "MPOLE", 0);
    MultipoleOrder[m] = 3, MultipoleKnL[m] = 1.2;
    SextK[AddUnit("S", "SEXTU", 0.2)] = 3.0;
    AddUnit("C", "HCORR", 0.0);
    const int solenoid = AddUnit("SO", "SOLEN", 0.8), helical = AddUnit("H", "MHELQ", 0.6);
    SolenoidK[solenoid] = 0.7, QuadK[helical] = 0.9;
    const int field = AddUnit("SF", "SOLEN", 0.8);
    SolenoidK[field] = 1.5, NormalisedDef[field] = false;
    Survey();
    const double dp = 2e-3;
    // The energy profile's offsets, 1e-4 at position 1: dp/p is taken against the magnets' reference there, so that
    // the orbit's momentum against a magnet's reference is 1 + dp + offset less the offset at position 1, for thin
    // quadrupoles as for every other magnet.
    for (int i = 1; i <= UnitCount + 1; ++i) MomentumOffset[i] = 1e-4 * i;
    auto D = [dp](int i) { return 1 + dp + MomentumOffset[i] - MomentumOffset[1]; };
    std::vector<double> length(UnitCount + 1);
    for (int i = 1; i <= UnitCount; ++i) length[i] = UnitLength[i];
    OrbitGeometry(false, dp);
    for (int i = 1; i <= UnitCount; ++i)
        ExpectClose(UnitLength[i], length[i], 1e-13, 1e-15, "length = chord (arc of the bend) " + std::to_string(i));
    EXPECT_EQ(BendAngleX[b], 0.3);
    EXPECT_EQ(EdgeAngle1[b], 0.1);
    EXPECT_EQ(EdgeAngle2[b], 0.12);
    EXPECT_DOUBLE_EQ(QuadK[2], -0.8 / D(2));
    EXPECT_DOUBLE_EQ(QuadK[b], 0.05 / D(b));
    EXPECT_DOUBLE_EQ(ThinQuadKL[4], 0.2 / D(4));
    // A skew quadrupole of a length is its quadrupole rolled by pi/4, which follows the orbit as a magnet does.
    EXPECT_EQ(UnitType[5], "SBEND");
    EXPECT_DOUBLE_EQ(QuadK[5], 0.4 / D(5));
    EXPECT_EQ(SkewQuadK[5], 0.0);
    EXPECT_DOUBLE_EQ(RollAngle[5], std::numbers::pi / 4);
    EXPECT_DOUBLE_EQ(MultipoleKnL[m], 1.2 / D(m));
    EXPECT_DOUBLE_EQ(SextK[7], 3.0 / D(7));
    EXPECT_EQ(UnitType[2], "SBEND") << "a magnet becomes a bend that follows the orbit";
    EXPECT_EQ(BendAngleX[2], 0.0);
    EXPECT_EQ(UnitLength[8], 0.0) << "a zero-length unit keeps length 0";
    // A solenoid's field and a helical quadrupole's gradient, whose units change only their length, also take
    // the orbit's momentum; one given as a field keeps it where the orbit has the momentum of position 1, whose
    // rigidity converts it in the rebuilt lattice, and elsewhere takes the orbit's momentum against that.
    EXPECT_DOUBLE_EQ(SolenoidK[solenoid], 0.7 / D(solenoid));
    EXPECT_DOUBLE_EQ(QuadK[helical], 0.9 / D(helical));
    EXPECT_DOUBLE_EQ(SolenoidK[field], 1.5 * D(1) / D(field));
    EXPECT_FALSE(CarriesAxisPath(solenoid)) << "a solenoid crossed on its axis keeps no path";
}

// A solenoid that the orbit crosses off its axis stays a solenoid of the orbit's chord and keeps the orbit's path
// through it, from which its matrix is made: the offsets and slopes at both ends in both planes, in the unit's frame
// before its roll (a slotted solenoid's roll turns them into its own frame), its own length and the orbit's
// momentum over its own.
TEST_F(OrbitGeometryTest, AnOffAxisSolenoidKeepsTheOrbitsPathThroughIt) {
    AddUnit("D", "DRIFT", 1.0);
    const int s = AddUnit("SO", "SOLEN", 0.8);
    AddUnit("D", "DRIFT", 1.0);
    SolenoidK[s] = 0.7, SolenoidEnd1[s] = 1, SolenoidEnd2[s] = -1, RollAngle[s] = 0.2;
    Survey(0.3);
    const double in[4] = {2e-3, 1e-3, -1.5e-3, 4e-4}, out[4] = {2.6e-3, -5e-4, -1.1e-3, 6e-4};
    SetOrbit(s, in[0], in[1], in[2], in[3]);
    SetOrbit(s + 1, out[0], out[1], out[2], out[3]);
    const double dp = 1e-3;
    MomentumOffset[s] = 2e-4;
    const Vec a = Point(s), b = Point(s + 1);
    OrbitGeometry(false, dp);
    EXPECT_EQ(UnitType[s], "SOLEN");
    ExpectClose(UnitLength[s], Norm(Sub(b, a)), 1e-15, 0, "the chord");
    EXPECT_GT(UnitLength[s], 0.8 + 1e-7);
    EXPECT_DOUBLE_EQ(SolenoidK[s], 0.7 / (1 + dp + 2e-4));
    EXPECT_EQ(RollAngle[s], 0.2);
    ASSERT_TRUE(AxisPathUsable(s));
    const double kept[8] = {AxisOffset[2 * s - 1], AxisSlope[2 * s - 1], AxisCross[2 * s - 1], AxisCrossSlope[2 * s - 1],
                            AxisOffset[2 * s],     AxisSlope[2 * s],     AxisCross[2 * s],     AxisCrossSlope[2 * s]};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(kept[k], in[k]) << "entry " << k;
        EXPECT_EQ(kept[4 + k], out[k]) << "exit " << k;
    }
    EXPECT_EQ(AxisRoll[s], 0.0);
    EXPECT_EQ(AxisMagnetNow(s).Length, 0.8);
    EXPECT_EQ(AxisMagnetNow(s).Angle, 0.0);
    EXPECT_DOUBLE_EQ(AxisMomentum[s], 1 + dp + 2e-4);
    EXPECT_FALSE(CarriesAxisPath(s - 1)) << "the drifts keep none";
}

// The survey of the lattice rebuilt about an orbit that a solenoid turns (its slopes changed by the field's rotation
// of the transverse motion) follows the orbit: from the orbit's start point and direction, each point and direction
// of the rebuilt survey is the orbit's in the central one, behind the solenoid too. (The rebuilt solenoid had been a
// straight unit of the orbit's chord along the orbit's entry direction: its exit 1.1e-3 m off the orbit, and the
// drift behind it turned away by its change of slopes.) Cases of a rolled and an unrolled solenoid, the central
// lattice horizontal and inclined.
TEST_F(OrbitGeometryTest, TheRebuiltSurveyFollowsTheOrbitThroughASolenoid) {
    // The orbit's slopes into the solenoid: on an inclined lattice the start of the survey, whose x axis stays
    // horizontal, keeps the central frame where the orbit enters parallel to it.
    struct Case {
        double roll, elevation, xp, zp;
    };
    for (const Case& c : {Case{0.2, 0.0, 1e-3, 4e-4}, Case{0.0, 0.0, 1e-3, 4e-4}, Case{-1.1, 0.15, 0.0, 0.0}}) {
        SCOPED_TRACE("roll " + std::to_string(c.roll) + ", elevation " + std::to_string(c.elevation));
        ResetAllTables();
        SetNamedBeam(1, 1.0);
        AddUnit("D", "DRIFT", 1.0);
        const int s = AddUnit("SO", "SOLEN", 0.8);
        AddUnit("D", "DRIFT", 1.0);
        BendAngleX[AddUnit("B", "SBEND", 1.0)] = 0.3;
        AddUnit("D", "DRIFT", 0.5);
        SolenoidK[s] = 0.7, SolenoidEnd1[s] = 1, SolenoidEnd2[s] = -1, RollAngle[s] = c.roll;
        Survey(0.3, 0, c.elevation);
        // The orbit, straight in the drifts, turned by the solenoid; on the axis through the bend.
        const double in[4] = {2e-3, c.xp, -1.5e-3, c.zp}, out[4] = {2.6e-3, -5e-4, -1.1e-3, 6e-4};
        SetOrbit(s - 1, in[0] - in[1], in[1], in[2] - in[3], in[3]);
        SetOrbit(s, in[0], in[1], in[2], in[3]);
        SetOrbit(s + 1, out[0], out[1], out[2], out[3]);
        SetOrbit(s + 2, out[0] + out[1], out[1], out[2] + out[3], out[3]);
        std::vector<Vec> points, directions;
        double angle = 0, elevation = 0;
        for (int k = 1; k <= s + 2; ++k) {
            Vec d;
            points.push_back(Point(k, &d, k == 1 ? &angle : nullptr, k == 1 ? &elevation : nullptr));
            directions.push_back(d);
        }
        OrbitGeometry(false, 0.0);
        ASSERT_TRUE(AxisPathUsable(s));
        int status = 0;
        LatticeGeometry(status, points[0][0], points[0][1], points[0][2], angle, 0, elevation);
        for (int k = 1; k <= s + 2; ++k) {
            for (int m = 0; m < 3; ++m) {
                // The start frame of the survey keeps its x axis horizontal, the orbit's frame turned from the
                // central one does not: the two part by some 2e-7 rad of roll about the start, 1e-10 here.
                ExpectClose(SurveyPoint(k)[m], points[k - 1][m], 0, 2e-9, "point " + std::to_string(k));
                ExpectClose(BeamDirection(k)[m], directions[k - 1][m], 0, 2e-9, "direction " + std::to_string(k));
            }
        }
    }
}

// The same for the bends that follow the orbit through magnets it crosses off their axes: the rebuilt survey takes
// the orbit's step through the magnet's own geometry, from pole face to pole face, rather than the rebuilt unit's arc,
// which keeps the orbit's chord and turn but lies in one plane and takes the chord at half the turn (the orbits here,
// not those of a magnet's field, had been left 7e-4 to 1.1e-3 m off at the magnet's exit). The orbit's point on a
// pole face is taken at the offset it has at the plane of the bend's end, which a sloped orbit leaves by its slope
// times the face's distance: where a face is, the orbit crosses it parallel to the axis.
TEST_F(OrbitGeometryTest, TheRebuiltSurveyFollowsTheOrbitThroughMagnetsItCrossesOffTheirAxes) {
    struct Case {
        const char* what;
        const char* type;
        double angleX, angleZ, roll, edge1, edge2;
        double z, slopes;  // the scales of the orbit's height and of its slopes
    };
    for (const Case& c : {Case{"horizontal bend", "SBEND", 0.3, 0, 0, 0, 0, 1, 1},
                          Case{"horizontal bend with faces", "SBEND", 0.3, 0, 0, 0.12, -0.08, 1, 0},
                          Case{"vertical bend with faces", "SBEND", 0, -0.25, 0, 0.1, 0.15, 1, 0},
                          Case{"rolled bend", "RBEND", 0.3, 0, 0.4, 0, 0, 1, 1},
                          Case{"rolled bend with faces", "RBEND", 0.3, 0, 0.4, 0.15, 0.15, 1, 0},
                          Case{"bend crossed in its plane", "SBEND", 0.3, 0, 0, 0, 0, 0, 1},
                          Case{"bend with faces crossed in its plane", "SBEND", 0.3, 0, 0, 0.12, -0.08, 0, 0},
                          Case{"quadrupole", "QUADR", 0, 0, 0, 0, 0, 1, 1}}) {
        SCOPED_TRACE(c.what);
        ResetAllTables();
        SetNamedBeam(1, 1.0);
        AddUnit("D", "DRIFT", 1.0);
        const int b = AddUnit("B", c.type, 1.5);
        AddUnit("D", "DRIFT", 1.0);
        BendAngleX[b] = c.angleX, BendAngleZ[b] = c.angleZ, RollAngle[b] = c.roll;
        EdgeAngle1[b] = c.edge1, EdgeAngle2[b] = c.edge2;
        if (std::string(c.type) == "QUADR") QuadK[b] = 0.6;
        Survey(0.3);
        // The orbit enters level: the survey's start, whose x axis stays horizontal, is then the orbit's frame, which
        // a bend would turn with a roll of x' z' / 2 otherwise.
        const double in[4] = {2e-3, 1e-3 * c.slopes, -1.5e-3 * c.z, 0};
        const double out[4] = {3.1e-3, -6e-4 * c.slopes, -0.4e-3 * c.z, 8e-4 * c.z * c.slopes};
        SetOrbit(b - 1, in[0] - in[1], in[1], in[2] - in[3], in[3]);
        SetOrbit(b, in[0], in[1], in[2], in[3]);
        SetOrbit(b + 1, out[0], out[1], out[2], out[3]);
        SetOrbit(b + 2, out[0] + out[1], out[1], out[2] + out[3], out[3]);
        std::vector<Vec> points, directions;
        double angle = 0, elevation = 0;
        for (int k = 1; k <= b + 2; ++k) {
            Vec d;
            points.push_back(Point(k, &d, k == 1 ? &angle : nullptr, k == 1 ? &elevation : nullptr));
            directions.push_back(d);
        }
        OrbitGeometry(false, 0.0);
        ASSERT_EQ(UnitType[b], "SBEND");
        ASSERT_TRUE(AxisPathUsable(b));
        EXPECT_EQ(AxisPathAcross(b), c.z != 0 || c.roll != 0);
        int status = 0;
        LatticeGeometry(status, points[0][0], points[0][1], points[0][2], angle, 0, elevation);
        for (int k = 1; k <= b + 2; ++k) {
            for (int m = 0; m < 3; ++m) {
                ExpectClose(SurveyPoint(k)[m], points[k - 1][m], 0, 1e-12, "point " + std::to_string(k));
                ExpectClose(BeamDirection(k)[m], directions[k - 1][m], 0, 1e-12, "direction " + std::to_string(k));
            }
        }
    }
}

TEST_F(OrbitGeometryTest, OffAxisMagnetsBecomeBendsAlongTheOrbit) {
    struct Case {
        const char* what;
        const char* type;
        bool normalised, vertical;
    };
    for (const Case& c : {Case{"quadrupole", "QUADR", true, false}, Case{"field quadrupole", "QUADR", false, false},
                          Case{"vertical sextupole", "SEXTU", true, true},
                          Case{"field sextupole, vertical", "SEXTU", false, true}}) {
        ResetAllTables();
        SetNamedBeam(1, 1.0);
        AddUnit("D", "DRIFT", 1.0);
        const int q = AddUnit("Q", c.type, 0.5);
        AddUnit("D", "DRIFT", 1.0);
        const double k = std::string(c.type) == "QUADR" ? -0.8 : 0.0, k2 = 1.5;
        QuadK[q] = k;
        SextK[q] = k2;
        Survey(0.3);
        if (!c.normalised) {
            const double brho = SignedMagRigidity(q);
            QuadK[q] = k * brho;
            SextK[q] = k2 * brho;
            NormalisedDef[q] = false;
        }
        // Entrance and exit of the magnet: offsets and slopes in the plane of the case, 1 mm out of it.
        const double u0 = 2e-3, u0p = 1e-3, u1 = 2.3e-3, u1p = -0.5e-3;
        if (c.vertical) {
            SetOrbit(q, 1e-3, 0, u0, u0p);
            SetOrbit(q + 1, 1e-3, 0, u1, u1p);
        } else {
            SetOrbit(q, u0, u0p, 1e-3, 0);
            SetOrbit(q + 1, u1, u1p, 1e-3, 0);
        }
        const double dp = 1e-3, Dq = 1 + dp;
        OrbitGeometry(false, dp);
        // As every caller does next: the orbit's momentum becomes the reference, whose rigidity converts the
        // fields of a magnet given by them.
        Momentum[1] *= Dq;
        int status = 0;
        EnergyProfile(status, false);
        ASSERT_EQ(status, ProfileDone);
        const std::string what = c.what;
        EXPECT_EQ(UnitType[q], "SBEND") << what;
        // The bend turns by minus the change of x' (plus the change of z'); the length is the arc over the chord.
        const double theta = c.vertical ? u1p - u0p : -(u1p - u0p);
        const double chord = std::sqrt(0.25 + (u1 - u0) * (u1 - u0));
        const double L = chord * (theta / 2) / std::sin(theta / 2);
        ExpectClose(c.vertical ? BendAngleZOf(q) : BendAngleXOf(q), theta, 1e-12, 0, what + " bend angle");
        EXPECT_EQ(c.vertical ? BendAngleX[q] : BendAngleZ[q], 0.0) << what;
        ExpectClose(UnitLength[q], L, 1e-13, 0, what + " arc length");
        const double xm = c.vertical ? 1e-3 : (L / 2 * (u0 + u1) + L * L / 12 * (u0p - u1p)) / L;
        ExpectClose(QuadKOf(q), (k + xm * k2) / Dq, 1e-12, 1e-15, what + " gradient with the feed-down");
        ExpectClose(SextKOf(q), k2 / Dq, 1e-12, 0, what + " sextupole");
        // Pole faces measured from the orbit: the same for both definitions, by the sign of the bend.
        const double s = theta > 0 ? 1 : -1;
        ExpectClose(EdgeAngle1[q], (c.vertical ? -s : s) * u0p, 1e-15, 0, what + " entry edge");
        ExpectClose(EdgeAngle2[q], (c.vertical ? s : -s) * u1p, 1e-15, 0, what + " exit edge");
    }
}

// A sextupole whose orbit the rebuilt lattice bends in z, on the magnet's x axis: the sextupole's feed-down of the
// offset z is a skew gradient, dx'' = -k2 z dz and dz'' = -k2 z dx, which the unit's map about the orbit keeps,
// coupling the planes. (Its path had kept the bend plane alone, whose block left the sextupole out.)
TEST_F(OrbitGeometryTest, ASextupoleCrossedOffItsMidPlaneCouplesThePlanesOfItsRebuiltUnit) {
    AddUnit("D", "DRIFT", 1.0);
    const int q = AddUnit("S", "SEXTU", 0.5);
    AddUnit("D", "DRIFT", 1.0);
    SextK[q] = 1.5;
    Survey(0.3);
    const double z0 = 2e-3, z0p = 1e-3, z1 = 2.3e-3, z1p = -0.5e-3;
    SetOrbit(q, 0, 0, z0, z0p);
    SetOrbit(q + 1, 0, 0, z1, z1p);
    const double dp = 1e-3;
    OrbitGeometry(false, dp);
    Momentum[1] *= 1 + dp;
    int status = 0;
    EnergyProfile(status, false);
    ASSERT_EQ(status, ProfileDone);
    ASSERT_EQ(UnitType[q], "SBEND");
    ASSERT_NE(BendAngleZ[q], 0.0);
    EXPECT_TRUE(AxisPathAcross(q)) << "the path keeps both planes";
    ElemMatrices(false);
    TMatrix6 M;
    LoadElemMatrix(q, M);
    // The thin lens of the mean offset of the path the passage takes from the orbit's entry, straight in z where
    // the sextupole has no vertical field (x = 0): the horizontal offset that its field drives changes it by some
    // 2e-4 of itself.
    const double L = UnitLength[q], zm = z0 + z0p * L / 2;
    const double skew = -SextKOf(q) * zm * L;
    ExpectClose(M(2, 3), skew, 2e-3, 0, "x' from z");
    ExpectClose(M(4, 1), skew, 2e-3, 0, "z' from x");
    ExpectClose(M(2, 3), M(4, 1), 1e-6, 0, "the symplectic pair");
}

// Each feed-down unit takes the component of its order that its parent has at the orbit's offset w = x + iz: the
// kick x' - i z' = c w^(m-1)/(m-1)! of an order m, c = knL (-i knL skew) e^(-i m roll), gives the order n the
// coefficient c w^(m-n)/(m-n)!, held as a multipole of order n rolled to its phase (1/6 in the third power, where
// 0.16666 was taken, and the vertical offset, which was left out).
TEST_F(OrbitGeometryTest, FeedDownUnitsTakeTheirParentsComponents) {
    AddUnit("D", "DRIFT", 1.0);
    const int dec = AddUnit("M5", "MPOLE", 0);
    MultipoleOrder[dec] = 5, MultipoleKnL[dec] = 40.0;
    AddUnit("D", "DRIFT", 1.0);
    const int oct = AddUnit("M4", "MPOLE", 0);
    MultipoleOrder[oct] = 4, MultipoleKnL[oct] = 12.0;
    const int sx = AddUnit("M3", "MPOLE", 0);
    MultipoleOrder[sx] = 3, MultipoleKnL[sx] = 3.0;
    ThinQuadKL[AddUnit("T", "THINQ", 0)] = 0.25;
    const int skew = AddUnit("S3", "MPOLE", 0);
    MultipoleOrder[skew] = -3, MultipoleKnL[skew] = 2.0;
    const int rolled = AddUnit("R4", "MPOLE", 0);
    MultipoleOrder[rolled] = 4, MultipoleKnL[rolled] = -5.0, RollAngle[rolled] = 0.3;
    AddUnit("D", "DRIFT", 1.0);
    int status = 0;
    WorkingWindow = "line";
    InsertOrbitUnits(status, false);
    ASSERT_EQ(status, OrbitUnitsInserted);
    // D M5 VB HB QU SX OC D M4 VB HB QU SX M3 VB HB QU T VB HB S3 VB HB QU R4 VB HB QU SX D
    ASSERT_EQ(UnitCount, 30);
    Survey();
    for (int p = 1; p <= UnitCount + 1; ++p) SetOrbit(p, 0.01 * p, 0.001 * p, -0.002 * p, 0.0003 * p * p);
    const double dp = 1e-3, D = 1 + dp;
    OrbitGeometry(false, dp);
    using Complex = std::complex<double>;
    auto w = [](int p) { return Complex(0.01 * p, -0.002 * p); };
    // The lab coefficient of the multipole of order n at position i.
    auto coefficient = [](int i) {
        const int n = MultipoleOrder[i];
        return MultipoleKnL[i] * std::polar(1.0, -n * RollAngle[i]);
    };
    struct Expect {
        int pos;
        Complex c;
        const char* what;
    };
    const double k5 = 40.0 / D, k4 = 12.0 / D, k3 = 3.0 / D;
    const Complex s3 = Complex(0, -2.0 / D), r4 = -5.0 / D * std::polar(1.0, -4 * 0.3);
    const Expect expects[] = {
        {2, k5, "decapole, divided"},
        {5, std::pow(w(2), 3) / 6.0 * k5, "QU of the decapole: w^3 k5 / 6"},
        {6, 0.5 * w(2) * w(2) * k5, "SX of the decapole: w^2 k5 / 2"},
        {7, w(2) * k5, "OC of the decapole: w k5"},
        {9, k4, "octupole, divided"},
        {12, 0.5 * w(9) * w(9) * k4, "QU of the octupole"},
        {13, w(9) * k4, "SX of the octupole"},
        {14, k3, "sextupole, divided"},
        {17, w(14) * k3, "QU of the sextupole"},
        {24, w(21) * s3, "QU of the skew sextupole"},
        {28, 0.5 * w(25) * w(25) * r4, "QU of the rolled octupole"},
        {29, w(25) * r4, "SX of the rolled octupole"},
    };
    for (const Expect& e : expects) {
        const Complex c = coefficient(e.pos);
        ExpectClose(c.real(), e.c.real(), 1e-12, 1e-18, std::string(e.what) + ", normal part");
        ExpectClose(c.imag(), e.c.imag(), 1e-12, 1e-18, std::string(e.what) + ", skew part");
    }
    EXPECT_EQ(RollAngle[2], 0.0) << "a parent keeps its roll";
    ExpectClose(MultipoleKnL[3], 0.0003 * 9 - 0.0003 * 4, 1e-12, 0, "VB: vertical deflection z'(VB) - z'(parent)");
    ExpectClose(MultipoleKnL[4], 0.004 - 0.002, 1e-12, 0, "HB: horizontal deflection x'(HB) - x'(parent)");
    EXPECT_DOUBLE_EQ(ThinQuadKL[18], 0.25 / D);
    ExpectClose(MultipoleKnL[20], 0.020 - 0.018, 1e-12, 0, "HB of the thin quadrupole");
    ExpectClose(MultipoleKnL[21], 2.0 / D, 1e-15, 0, "skew sextupole, divided");
}

TEST_F(OrbitGeometryTest, KickedQuadrupoleGivesItsKicksToItsOwnKickUnits) {
    for (bool fringe : {false, true}) {
        ResetAllTables();
        SetNamedBeam(1, 1.0);
        AddUnit("D", "DRIFT", 1.0);
        const int q0 = AddUnit("Q", "QUADR", 0.5);
        QuadK[q0] = -0.8;
        AddUnit("D", "DRIFT", 1.0);
        KickMemory[2 * q0 - 1] = 3e-4;
        KickMemory[2 * q0] = -2e-4;
        WorkingWindow = "line";
        QuadFringeCorrection = fringe;
        int status = 0;
        InsertOrbitUnits(status, true);
        ASSERT_EQ(status, OrbitUnitsInserted);
        // D HK VK [EN] Q [EX] D
        const int q = fringe ? 5 : 4, hk = 2, vk = 3;
        ASSERT_EQ(UnitName[q], "Q");
        Survey();
        for (int p = 1; p <= UnitCount + 1; ++p) SetOrbit(p, 1e-3 * p, 2e-4 * p, -5e-4, 1e-4 * p);
        const double dp = 1e-3, D = 1 + dp;
        OrbitGeometry(true, dp);
        const std::string what = fringe ? "with fringe units" : "without fringe units";
        // The deflections of the orbit's particle, as a drift's kick units take them from the orbit.
        EXPECT_DOUBLE_EQ(MultipoleKnL[hk], 3e-4 / D) << what << ": the kick moves as the orbit's deflection";
        EXPECT_DOUBLE_EQ(MultipoleKnL[vk], -2e-4 / D) << what;
        EXPECT_EQ(KickMemory[2 * q - 1], 0.0) << what;
        EXPECT_EQ(KickMemory[2 * q], 0.0) << what;
        EXPECT_EQ(UnitType[q], "SBEND") << what;
        if (fringe) {
            // Both fringes with the gradient at the orbit's momentum.
            ExpectClose(MultipoleKnL[4], 0.5 * (-0.8 / D) * 1e-3 * q * 2e-4 * q, 1e-12, 0, "entry fringe");
            ExpectClose(MultipoleKnL[6], -0.5 * (-0.8 / D) * 1e-3 * q * 2e-4 * q, 1e-12, 0, "exit fringe");
        }
    }
}

TEST_F(OrbitGeometryTest, ZeroLengthMagnetsAreScaledLikeThinMultipoles) {
    AddUnit("D", "DRIFT", 1.0);
    const int q = AddUnit("Q", "QUADR", 0.0);
    QuadK[q] = -0.5;
    const int m = AddUnit("M", "MPOLE", 0.0);
    MultipoleOrder[m] = -3, MultipoleKnL[m] = 2.0;
    AddUnit("D", "DRIFT", 1.0);
    Survey();
    for (int p = 1; p <= UnitCount + 1; ++p) SetOrbit(p, 1e-3, 1e-4 * p, 0, 0);
    OrbitGeometry(false, 1e-3);
    EXPECT_EQ(UnitType[q], "QUADR");
    EXPECT_EQ(UnitType[m], "MPOLE");
    EXPECT_EQ(UnitLength[q], 0.0);
    EXPECT_EQ(BendAngleX[q], 0.0);
    EXPECT_DOUBLE_EQ(QuadK[q], -0.5 / 1.001);
    EXPECT_DOUBLE_EQ(MultipoleKnL[m], 2.0 / 1.001);
    EXPECT_NO_THROW(ElemMatrices(false)) << "the rebuilt lattice has matrices at once";
}

}  // namespace
}  // namespace latticor::testing
