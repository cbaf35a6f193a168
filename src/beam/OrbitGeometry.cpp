// Orbit points in the survey frame and the new central orbit.
#include "beam/OrbitGeometry.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "beam/UnitInsertion.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "core/OrbitAxis.h"
#include "optics/MatrixStore.h"

namespace latticor {

namespace {

using Vec3 = std::array<double, 3>;

// Bend angles within this of zero count as no bend at a pole face.
constexpr double EdgeBendEps = 1e-10;

Vec3 Add(const Vec3& p, double s, const Vec3& v) { return {p[0] + s * v[0], p[1] + s * v[1], p[2] + s * v[2]}; }

// Survey frame at lattice position k: origin O, beam direction a, local horizontal xhat and vertical zhat
// after the roll.
struct Frame {
    Vec3 O, a, xhat, zhat;
};

Frame FrameAt(int k) {
    const double theta = SurveyX[2 * k], psi = SurveyY[2 * k], phi = SurveyZ[2 * k];
    const double ct = std::cos(theta), st = std::sin(theta), cf = std::cos(phi), sf = std::sin(phi);
    const double cp = std::cos(psi), sp = std::sin(psi);
    const Vec3 b = {st, -ct, 0.0};
    const Vec3 c = {-ct * sf, -st * sf, cf};  // b x a
    Frame f;
    f.O = {SurveyX[2 * k - 1], SurveyY[2 * k - 1], SurveyZ[2 * k - 1]};
    f.a = {ct * cf, st * cf, sf};
    // Rolled as the survey and the matrices roll: x_rolled = cos psi x + sin psi z.
    f.xhat = {cp * b[0] + sp * c[0], cp * b[1] + sp * c[1], cp * b[2] + sp * c[2]};
    f.zhat = {-sp * b[0] + cp * c[0], -sp * b[1] + cp * c[1], -sp * b[2] + cp * c[2]};
    return f;
}

double X(int p) { return OrbitX[2 * p - 1]; }
double XP(int p) { return OrbitX[2 * p]; }
double Z(int p) { return OrbitZ[2 * p - 1]; }
double ZP(int p) { return OrbitZ[2 * p]; }

Vec3 PlainPoint(const Frame& f, double x, double z) { return Add(Add(f.O, x, f.xhat), z, f.zhat); }

Vec3 PoleFacePoint(const Frame& f, double x, double z, double t, bool exitSide, int bend) {
    if (exitSide) t = -t;
    const double ax = BendAngleXOf(bend), az = BendAngleZOf(bend);
    Vec3 P = PlainPoint(f, x, z);
    // The face lies u tan(e) ahead, u the offset away from the centre of the bend: +x for a horizontal bend
    // turning left, -z for a vertical one turning up.
    if (az > EdgeBendEps) return Add(P, -z * t, f.a);
    if (az < -EdgeBendEps) return Add(P, z * t, f.a);
    if (ax > EdgeBendEps) return Add(P, x * t, f.a);
    if (ax < -EdgeBendEps) return Add(P, -x * t, f.a);
    return P;
}

bool IsMagneticBend(int k) { return UnitType[k] == "SBEND" || UnitType[k] == "RBEND"; }
bool Bent(int k) { return BendAngleX[k] != 0 || BendAngleZ[k] != 0; }
bool ExitEdgeAt(int k) { return IsMagneticBend(k) && EdgeAngle2[k] != 0 && Bent(k); }

Vec3 OrbitPointAt(int pos, int shift) {
    const int k = pos - shift;
    const Frame f = FrameAt(k);
    const double x = X(pos), z = Z(pos);
    const int N = UnitCount;
    if (k <= N && IsMagneticBend(k)) {
        if (EdgeAngle1[k] != 0 && Bent(k)) return PoleFacePoint(f, x, z, TanSafe(EdgeAngle1[k]), false, k);
        return PlainPoint(f, x, z);
    }
    if (k == 1) {
        const bool closedRing = ClosedRing && !(WorkingWindow == "line");
        if (closedRing && N >= 1 && ExitEdgeAt(N)) return PoleFacePoint(f, x, z, TanSafe(EdgeAngle2[N]), true, N);
        return PlainPoint(f, x, z);
    }
    if (ExitEdgeAt(k - 1)) return PoleFacePoint(f, x, z, TanSafe(EdgeAngle2[k - 1]), true, k - 1);
    return PlainPoint(f, x, z);
}

// Units whose only change on the new orbit is their length.
bool LengthOnly(std::string_view t) {
    static constexpr std::string_view types[] = {"DRIFT", "DWIGG", "SCATR", "HPU",   "VPU",   "HVPU",  "HCORR",
                                                 "VCORR", "HVCOR", "MARK",  "ROTPL", "RFCAV", "SOLEN", "MHELB",
                                                 "MHELQ", "MATRX"};
    for (auto k : types)
        if (t == k) return true;
    return t.size() == 5 && t.substr(0, 4) == "RFQC" && t[4] >= '1' && t[4] <= '8';
}

bool FollowsOrbit(std::string_view t) {
    return t == "QUADR" || t == "SEXTU" || t == "SBEND" || t == "RBEND" || t == "MPOLE";
}

bool Inserted(int j, int order, std::string_view tag) {
    return j >= 1 && UnitType[j] == "MPOLE" && MultipoleOrder[j] == order && OrbitUnitTag(j) == tag;
}

// The rebuilt lattice has the orbit's momentum for its reference: a strength given normalised is divided by
// the momentum divisor d of its unit, one given as a field keeps the field, which the reference's rigidity
// converts.
void ToOrbitMomentum(PosTable& t, int i, double d) {
    if (NormalisedDef[i]) t[i] /= d;
}

// Momentum divisor of position p on the orbit of momentum deviation dp.
double MomentumDivisor(int p, double dp) { return 1 + dp + MomentumOffset[p]; }

// The normalised strength that the accessor `of` reads at a position p already converted to the orbit's
// momentum dp: a field value is still converted with the nominal rigidity, which the divisor corrects.
double OnOrbit(double (*of)(int), int p, double dp) {
    return NormalisedDef[p] ? of(p) : of(p) / MomentumDivisor(p, dp);
}

// Thin multipoles of orders -1 .. 5: the inserted units take the strengths the orbit gives them, the others
// are converted to the orbit's momentum dp.
void ThinMultipoleOnOrbit(int i, double dp) {
    const int n = MultipoleOrder[i];
    const std::string_view tag = OrbitUnitTag(i);
    // The order-n component of the parent multipole at p (already divided) at its offset x:
    // k x^(m-n) / (m-n)! for a parent of order m, with 1/6 taken as 0.16666; NaN leaves the unit unchanged.
    auto feedDown = [n, dp](int p) {
        if (p < 1) return std::nan("");
        const int d = MultipoleOrder[p] - n;
        const double xp = X(p), k = OnOrbit(MultipoleKnLOf, p, dp);
        switch (d) {
            case 1: return xp * k;
            case 2: return 0.5 * xp * xp * k;
            case 3: return 0.16666 * xp * xp * xp * k;
            default: return std::nan("");
        }
    };
    double v = std::nan("");
    if (n == -1 && tag == "VB") {
        v = ZP(i) - ZP(i - 1);  // vertical deflection of the parent
    } else if (n == 1 && tag == "HB") {
        v = XP(i) - XP(i - 2);  // horizontal deflection of the parent (the VB unit between does not deflect)
    } else if (n == 2 && tag == "QU") {
        v = feedDown(i - 3);
    } else if (n == 3 && tag == "SX") {
        v = feedDown(i - 4);
    } else if (n == 4 && tag == "OC") {
        v = feedDown(i - 5);
    } else if (n == 2 && tag == "EN") {
        v = 0.5 * QuadKOf(i + 1) * X(i + 1) * XP(i + 1);  // entry fringe, orbit at the magnet's entrance
    } else if (n == 2 && tag == "EX") {
        // exit fringe, orbit at the entrance of its last unit
        v = -0.5 * OnOrbit(QuadKOf, i - 1, dp) * X(i - 1) * XP(i - 1);
    } else {
        ToOrbitMomentum(MultipoleKnL, i, MomentumDivisor(i, dp));
        return;
    }
    if (!std::isnan(v)) MultipoleKnL[i] = v;
}

// The HK and VK units of the kicked unit at i: directly before it, an entry fringe unit between allowed.
void KickUnitsOf(int i, int& hk, int& vk) {
    hk = vk = 0;
    int j = i - 1;
    if (Inserted(j, 2, "EN")) --j;
    if (!Inserted(j, -1, "VK") || !Inserted(j - 1, 1, "HK")) return;
    vk = j;
    hk = j - 1;
}

// The unit at i becomes a sector bend that follows the orbit from its entrance to its exit; chord [m] is the
// straight distance between the two orbit points, D the momentum divisor.
void BendAlongOrbit(int i, double chord, double D, bool distorted) {
    // The magnet's own bend, length and faces, kept for its map about the orbit.
    const bool ownBend = IsMagneticBend(i) && Bent(i);
    const double ownAngle = !ownBend ? 0.0 : BendAngleX[i] != 0 ? BendAngleXOf(i) : BendAngleZOf(i);
    const double ownLength = UnitLength[i];
    const double ownFace1 = ownBend ? EdgeAngle1[i] : 0.0, ownFace2 = ownBend ? EdgeAngle2[i] : 0.0;
    // The orbit's slopes just inside the field: a bend's pole faces act on the orbit as the lenses |h| tan(e)
    // of its bend plane and -|h| tan(e) of the other plane at the planes of the unit's ends, where x'(i),
    // x'(i+1) are taken.
    double xp0 = XP(i), xp1 = XP(i + 1), zp0 = ZP(i), zp1 = ZP(i + 1);
    if (ownBend) {
        const bool horizontal0 = BendAngleX[i] != 0;
        const double ha = std::fabs(horizontal0 ? BendAngleXOf(i) : BendAngleZOf(i)) / UnitLength[i];
        const double t1 = ha * TanSafe(EdgeAngle1[i]), t2 = ha * TanSafe(EdgeAngle2[i]);
        const double sx = horizontal0 ? 1.0 : -1.0;
        xp0 += sx * t1 * X(i);
        xp1 -= sx * t2 * X(i + 1);
        zp0 -= sx * t1 * Z(i);
        zp1 += sx * t2 * Z(i + 1);
    }
    UnitType[i] = "SBEND";
    const double dxp = XP(i + 1) - XP(i), dzp = ZP(i + 1) - ZP(i);
    double theta;
    if (NormalisedDef[i]) {
        BendAngleX[i] -= dxp;
        BendAngleZ[i] += dzp;
        if (std::fabs(BendAngleX[i]) > std::fabs(BendAngleZ[i]))
            BendAngleZ[i] = 0;
        else
            BendAngleX[i] = 0;
        theta = BendAngleX[i] != 0 ? BendAngleX[i] : BendAngleZ[i];
        UnitLength[i] = chord / SinOverX(theta / 2);
    } else {
        const double ax = BendAngleXOf(i) - dxp, az = BendAngleZOf(i) + dzp;
        const bool horizontal = std::fabs(ax) > std::fabs(az);
        theta = horizontal ? ax : az;
        UnitLength[i] = chord / SinOverX(theta / 2);
        // The field that bends the orbit's particle, of rigidity Brho D, by theta over the new length:
        // B = -theta Brho D / L.
        const double field = theta == 0 ? 0.0 : -theta * SignedMagRigidity(i) * D / UnitLength[i];
        BendAngleX[i] = horizontal ? field : 0.0;
        BendAngleZ[i] = horizontal ? 0.0 : field;
    }
    const double L = UnitLength[i];
    const double xm = IntegrateEnds(X(i), xp0, X(i + 1), xp1, L) / L;
    // Gradient with the sextupole's feed-down; the same expression in either definition, the field one being
    // Brho times the normalised one.
    QuadK[i] += xm * SextK[i];
    ToOrbitMomentum(QuadK, i, D);
    ToOrbitMomentum(SextK, i, D);
    ClearAxisPath(i);
    if (!Bent(i)) return;
    // The orbit's path through the field about the magnet's own axis and the magnet itself, for its map about
    // the orbit.
    const bool horizontal = BendAngleX[i] != 0;
    AxisOffset[2 * i - 1] = horizontal ? X(i) : Z(i);
    AxisOffset[2 * i] = horizontal ? X(i + 1) : Z(i + 1);
    AxisSlope[2 * i - 1] = horizontal ? xp0 : zp0;
    AxisSlope[2 * i] = horizontal ? xp1 : zp1;
    if (CarriesAxisPath(i)) {
        AxisMagnet[2 * i - 1] = ownAngle;
        AxisMagnet[2 * i] = ownLength;
        AxisFaces[2 * i - 1] = ownFace1;
        AxisFaces[2 * i] = ownFace2;
        AxisMomentum[i] = D;
    }
    // Pole faces measured from the orbit, by the sign of the bend angle.
    if (horizontal) {
        const double s = BendAngleXOf(i) > 0 ? 1.0 : -1.0;
        EdgeAngle1[i] += s * XP(i);
        EdgeAngle2[i] -= s * XP(i + 1);
    } else {
        const double s = BendAngleZOf(i) > 0 ? 1.0 : -1.0;
        EdgeAngle1[i] -= s * ZP(i);
        EdgeAngle2[i] += s * ZP(i + 1);
    }
    TieAxisPathToRow(i);
    if (!distorted) return;
    int hk, vk;
    KickUnitsOf(i, hk, vk);
    if (hk == 0) return;
    if (KickMemory[2 * i - 1] != 0) {
        MultipoleKnL[hk] = KickMemory[2 * i - 1];
        KickMemory[2 * i - 1] = 0;
    }
    if (KickMemory[2 * i] != 0) {
        MultipoleKnL[vk] = KickMemory[2 * i];
        KickMemory[2 * i] = 0;
    }
}

}  // namespace

void EdgeOrbitPoint(double& X0, double& Y0, double& Z0, double t, bool exitSide, int bend, int pos, int shift) {
    const Vec3 P = PoleFacePoint(FrameAt(pos - shift), X(pos), Z(pos), t, exitSide, bend);
    X0 = P[0];
    Y0 = P[1];
    Z0 = P[2];
}

void OrbitPoint(double& X0, double& Y0, double& Z0, double& angle, double& elevation, double& d1, double& d2,
                double& d3, int pos, int shift) {
    const Vec3 P = OrbitPointAt(pos, shift);
    X0 = P[0];
    Y0 = P[1];
    Z0 = P[2];
    const Frame f = FrameAt(pos - shift);
    const double xp = XP(pos), zp = ZP(pos);
    const double n = std::sqrt(1 + xp * xp + zp * zp);
    d1 = (xp * f.xhat[0] + f.a[0] + zp * f.zhat[0]) / n;
    d2 = (xp * f.xhat[1] + f.a[1] + zp * f.zhat[1]) / n;
    d3 = (xp * f.xhat[2] + f.a[2] + zp * f.zhat[2]) / n;
    angle = ArcTan2Full(d2, d1);
    if (d3 == 1)
        elevation = std::numbers::pi / 2;
    else if (d3 == -1)
        elevation = -std::numbers::pi / 2;
    else
        elevation = std::atan(d3 / std::sqrt(d1 * d1 + d2 * d2));
}

void OrbitGeometry(bool distorted, double dp) {
    const int N = UnitCount;
    std::vector<Vec3> P(static_cast<std::size_t>(N) + 2);
    for (int p = 1; p <= N + 1; ++p) P[static_cast<std::size_t>(p)] = OrbitPointAt(p, 0);
    for (int i = 1; i <= N; ++i) {
        const std::string type = UnitType[i].str();
        const Vec3& a = P[static_cast<std::size_t>(i)];
        const Vec3& b = P[static_cast<std::size_t>(i) + 1];
        const double chord =
            UnitLength[i] > 0 ? std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                          (b[2] - a[2]) * (b[2] - a[2]))
                              : 0.0;
        const double D = MomentumDivisor(i, dp);
        if (LengthOnly(type)) {
            UnitLength[i] = chord;
        } else if (type == "THINQ") {
            ToOrbitMomentum(ThinQuadKL, i, D - MomentumOffset[1]);
        } else if (type == "SKEWQ") {
            ToOrbitMomentum(SkewQuadK, i, D - MomentumOffset[1]);
        } else if (type == "MPOLE" && MultipoleOrder[i] >= -1 && MultipoleOrder[i] <= 5 && MultipoleOrder[i] != 0) {
            ThinMultipoleOnOrbit(i, dp);
        } else if (FollowsOrbit(type)) {
            if (UnitLength[i] > 0) {
                BendAlongOrbit(i, chord, D, distorted);
            } else {
                for (PosTable* t : {&QuadK, &SextK, &MultipoleKnL}) ToOrbitMomentum(*t, i, D);
            }
        }
    }
}

}  // namespace latticor
