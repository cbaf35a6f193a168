// Orbit points in the survey frame and the new central orbit.
#include "beam/OrbitGeometry.h"

#include <array>
#include <cmath>
#include <complex>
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

// The roll of the frame in which the orbit's pair at lattice position k is given: the survey's roll there less
// the roll of unit k itself, which acts only inside the unit (the orbit enters it in the frame before its roll,
// as the tracking and the rolled matrices take it).
double OrbitFrameRoll(int k) { return SurveyY[2 * k] - (k <= UnitCount ? RollAngle[k] : 0.0); }

Frame FrameAt(int k) {
    const double theta = SurveyX[2 * k], psi = OrbitFrameRoll(k), phi = SurveyZ[2 * k];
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

// The distance [m] along the beam direction from the plane of a bend's end to the point where the orbit at offsets
// x, z crosses its pole face of t = tan(e) (negated on the exit side): the offset away from the bend's centre in
// its own, rolled frame times t, +u for a horizontal bend turning left, -v for a vertical one turning up.
double FaceShift(double x, double z, double t, bool exitSide, int bend) {
    if (exitSide) t = -t;
    const double ax = BendAngleXOf(bend), az = BendAngleZOf(bend);
    const double roll = RollAngle[bend], cr = std::cos(roll), sr = std::sin(roll);
    const double u = cr * x + sr * z, v = -sr * x + cr * z;
    if (az > EdgeBendEps) return -v * t;
    if (az < -EdgeBendEps) return v * t;
    if (ax > EdgeBendEps) return u * t;
    if (ax < -EdgeBendEps) return -u * t;
    return 0;
}

Vec3 PoleFacePoint(const Frame& f, double x, double z, double t, bool exitSide, int bend) {
    return Add(PlainPoint(f, x, z), FaceShift(x, z, t, exitSide, bend), f.a);
}

bool IsMagneticBend(int k) { return UnitType[k] == "SBEND" || UnitType[k] == "RBEND"; }
bool Bent(int k) { return BendAngleX[k] != 0 || BendAngleZ[k] != 0; }
bool EntryEdgeAt(int k) { return IsMagneticBend(k) && EdgeAngle1[k] != 0 && Bent(k); }
bool ExitEdgeAt(int k) { return IsMagneticBend(k) && EdgeAngle2[k] != 0 && Bent(k); }
bool ClosedRingWindow() { return ClosedRing && !(WorkingWindow == "line"); }

// Survey directions this close count as one: the units that the face of a bend may reach past turn nothing.
constexpr double SameDirectionAngle = 1e-12;

// Whether the frames at lattice positions a and b have one direction and one roll.
bool SameDirection(int a, int b) {
    const double angles[] = {std::remainder(SurveyX[2 * a] - SurveyX[2 * b], 2 * std::numbers::pi),
                             SurveyZ[2 * a] - SurveyZ[2 * b],
                             std::remainder(OrbitFrameRoll(a) - OrbitFrameRoll(b), 2 * std::numbers::pi)};
    for (double v : angles)
        if (std::fabs(v) > SameDirectionAngle) return false;
    return true;
}

// The straight units that may stand between a bend's end and the point where the orbit crosses its face: drifts,
// markers, monitors and correctors, and units of no length other than bends (which must turn nothing).
bool StraightBeside(int j) {
    const std::string_view t = UnitType[j].view();
    if (t == "DRIFT" || t == "MARK" || t == "HPU" || t == "VPU" || t == "HVPU" || t == "HCORR" || t == "VCORR" ||
        t == "HVCOR")
        return true;
    return UnitLength[j] == 0 && !IsMagneticBend(j);
}

// A bend face and how far from it along the straight run a position lies.
struct FaceNear {
    int Bend = 0;      // lattice position of the bend
    int Running = 0;   // running position of the plane of the bend's end that the face belongs to
    double Run = 0;    // the distance [m] of the position from that plane, against the beam before an entry face
};

// The entry face ahead of running position pos (lattice position k, no bend): the first bend from k on over
// straight units (in a closed ring also across its end), when it has an entry edge.
bool EntryFaceAhead(int pos, int k, FaceNear& f) {
    const int N = UnitCount;
    int j = k, to = k, walked = 0;  // to: the position whose direction the units passed over keep
    for (int steps = 0; steps <= N; ++steps) {
        if (j == N + 1) {
            if (!ClosedRingWindow() || N < 1) return false;
            j = to = 1;  // the ring's exit has the frame of its start
        }
        if (IsMagneticBend(j)) break;
        if (!StraightBeside(j) || !SameDirection(j + 1, to)) return false;
        f.Run -= UnitLength[j];
        to = ++j;
        ++walked;
    }
    if (j > N || !EntryEdgeAt(j)) return false;
    f.Bend = j;
    f.Running = pos + walked;
    return true;
}

// The exit face behind running position pos (lattice position k): the last bend before k over straight units (in
// a closed ring also across its end), when it has an exit edge.
bool ExitFaceBehind(int pos, int k, FaceNear& f) {
    const int N = UnitCount;
    int j = k - 1, from = k, walked = 0;  // from: the position whose direction the units passed over keep
    for (int steps = 0; steps < N; ++steps) {
        if (j == 0) {
            if (!ClosedRingWindow() || N < 1) return false;
            j = N, from = N + 1;
        }
        if (IsMagneticBend(j)) break;
        if (!StraightBeside(j) || !SameDirection(j, from)) return false;
        f.Run += UnitLength[j];
        from = j--;
        ++walked;
    }
    if (j < 1 || !ExitEdgeAt(j)) return false;
    f.Bend = j;
    f.Running = pos - walked;
    return true;
}

// The running position of the plane of f's bend end, where its orbit is taken: a single turn's closed orbit
// repeats across the ring's end.
int FacePlanePair(const FaceNear& f, int shift) {
    int p = f.Running;
    if (shift == 0 && p > UnitCount + 1) p -= UnitCount;
    if (shift == 0 && p < 1) p += UnitCount;
    return p;
}

// The distance [m] of f's face from the plane of its bend end along the beam, with the orbit at that plane.
double FaceShiftOf(const FaceNear& f, int shift, bool exitSide) {
    const int p = FacePlanePair(f, shift);
    const double t = TanSafe(exitSide ? EdgeAngle2[f.Bend] : EdgeAngle1[f.Bend]);
    return FaceShift(X(p), Z(p), t, exitSide, f.Bend);
}

// The point where the orbit crosses f's face, seen from the frame fk of the position f.Run away from the plane.
Vec3 FacePoint(const FaceNear& f, const Frame& fk, int shift, bool exitSide) {
    const int p = FacePlanePair(f, shift);
    return Add(PlainPoint(fk, X(p), Z(p)), FaceShiftOf(f, shift, exitSide) - f.Run, fk.a);
}

// The point of the orbit at running position pos in the frame of lattice position k = pos - shift. At a bend's
// entry, the point on its entry face. Where the orbit crosses a face beyond the plane of the bend's end, at a
// distance s along the beam, the positions of the straight run beside the bend that lie between the plane and the
// face, and those at the plane, stand at the face too: the units of a length beside a bend then end at its face,
// so that their lengths and the bend's path between its faces add up to the orbit's, round-off drifts and markers
// between the bend and its neighbours included. A magnet or solenoid beside the face takes the orbit from or to it
// in its own map (PathEndsOf).
Vec3 OrbitPointAt(int pos, int shift) {
    const int k = pos - shift;
    const int N = UnitCount;
    const Frame f = FrameAt(k);
    const double x = X(pos), z = Z(pos);
    if (k <= N && IsMagneticBend(k)) {
        if (EntryEdgeAt(k)) return PoleFacePoint(f, x, z, TanSafe(EdgeAngle1[k]), false, k);
        return PlainPoint(f, x, z);
    }
    // Between two faces that both reach it, the position stands on the one ahead, where the bend behind then ends
    // (PathEndsOf): the units between keep no length, whichever way the faces lie.
    FaceNear ahead;
    if (EntryFaceAhead(pos, k, ahead) && ahead.Run >= std::min(FaceShiftOf(ahead, shift, false), 0.0))
        return FacePoint(ahead, f, shift, false);
    FaceNear behind;
    if (ExitFaceBehind(pos, k, behind) && behind.Run <= std::max(FaceShiftOf(behind, shift, true), 0.0))
        return FacePoint(behind, f, shift, true);
    return PlainPoint(f, x, z);
}

// Units whose only change on the new orbit is their length (and the momentum that a solenoid's field or a
// helical quadrupole's gradient takes, as every strength does, and a solenoid's path).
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

// The rebuilt lattice has the orbit's momentum at position 1 for its reference at every position: a strength
// given normalised is divided by the momentum divisor d of its unit; one given as a field is divided by d / d1,
// d1 the divisor of position 1, so that the reference's rigidity converts it at the orbit's momentum at the unit,
// where the energy profile's offsets take that away from the momentum at position 1.
void ToOrbitMomentum(PosTable& t, int i, double d, double d1) {
    if (NormalisedDef[i])
        t[i] /= d;
    else
        t[i] *= d1 / d;
}

// Momentum divisor of position p on the orbit of momentum deviation dp, taken against the magnets' reference at
// position 1 as the closure and the trajectory take it: 1 plus the orbit's deviation from the reference of p, which
// the energy profile's offsets take away from dp along the lattice as they take the beam's (an offset the beam
// enters with, carried unchanged, leaves it 1 + dp).
double MomentumDivisor(int p, double dp) { return 1 + dp + MomentumOffset[p] - MomentumOffset[1]; }

// The normalised strength that the accessor `of` reads at a position p already converted to the orbit's
// momentum dp: a field value is still converted with the nominal rigidity, which the divisor of position 1
// corrects (ToOrbitMomentum).
double OnOrbit(double (*of)(int), int p, double dp) {
    return NormalisedDef[p] ? of(p) : of(p) / MomentumDivisor(1, dp);
}

// The component of order n (2 to 4) that the multipole at p (an MPOLE of order 3 to 5 or -3 to -5, its strength
// already divided) has at the orbit's offset there, into the inserted unit i as a multipole of order n rolled to
// the component's phase; false where p is no such multipole. In the program's kick x' - i z' = c w^(m-1)/(m-1)!
// of a multipole of order m at w = x + iz, c = knL (-i knL for a skew one) e^(-i m psi) for a roll psi: at w0 + w
// the order n takes c w0^(m-n)/(m-n)!, which is the multipole of order n of strength |that|, rolled by -arg/n.
bool SetFeedDown(int i, int p, int n, double dp) {
    if (p < 1 || !(UnitType[p] == "MPOLE")) return false;
    const int m = MultipoleOrder[p], order = std::abs(m), d = order - n;
    if (order < 3 || order > 5 || d < 1) return false;
    using Complex = std::complex<double>;
    const double k = OnOrbit(MultipoleKnLOf, p, dp);
    const Complex c = (m > 0 ? Complex(k, 0) : Complex(0, -k)) * std::polar(1.0, -order * RollAngle[p]);
    const Complex w0(X(p), Z(p));
    constexpr double Factorial[] = {1, 1, 2, 6};
    const Complex cn = c * std::pow(w0, d) / Factorial[d];
    // A normal component keeps no roll and its sign.
    const double sign = cn.real() < 0 ? -1.0 : 1.0;
    MultipoleKnL[i] = sign * std::abs(cn);
    RollAngle[i] = cn.imag() == 0 ? 0.0 : -std::arg(sign * cn) / n;
    return true;
}

// Thin multipoles of orders -1 .. 5: the inserted units take the strengths the orbit gives them, the others
// are converted to the orbit's momentum dp.
void ThinMultipoleOnOrbit(int i, double dp) {
    const int n = MultipoleOrder[i];
    const std::string_view tag = OrbitUnitTag(i);
    double v = std::nan("");
    if (n == -1 && tag == "VB") {
        v = ZP(i) - ZP(i - 1);  // vertical deflection of the parent
    } else if (n == 1 && tag == "HB") {
        v = XP(i) - XP(i - 2);  // horizontal deflection of the parent (the VB unit between does not deflect)
    } else if ((n == 2 && tag == "QU") || (n == 3 && tag == "SX") || (n == 4 && tag == "OC")) {
        SetFeedDown(i, i - 1 - n, n, dp);  // the parent before VB, HB and the units of the orders below n
        return;
    } else if (n == 2 && tag == "EN") {
        // entry fringe, orbit at the magnet's entrance; the magnet is converted after it, so its gradient is taken
        // at the orbit's momentum here, as the exit fringe takes the converted one
        v = 0.5 * QuadKOf(i + 1) / MomentumDivisor(i + 1, dp) * X(i + 1) * XP(i + 1);
    } else if (n == 2 && tag == "EX") {
        // exit fringe, orbit at the entrance of its last unit
        v = -0.5 * OnOrbit(QuadKOf, i - 1, dp) * X(i - 1) * XP(i - 1);
    } else {
        ToOrbitMomentum(MultipoleKnL, i, MomentumDivisor(i, dp), MomentumDivisor(1, dp));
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

// For a distorted orbit, the kicks of the rebuilt bend at i move into its own HK and VK units, as the deflections
// they give the orbit's particle of momentum divisor D (the orbit's track takes a kick at 1 / D, as a kick unit of a
// drift measures it from the orbit), so that the rebuilt reference turns with the orbit.
void MoveKicksToKickUnits(int i, double D) {
    int hk, vk;
    KickUnitsOf(i, hk, vk);
    if (hk == 0) return;
    if (KickMemory[2 * i - 1] != 0) {
        MultipoleKnL[hk] = KickMemory[2 * i - 1] / D;
        KickMemory[2 * i - 1] = 0;
    }
    if (KickMemory[2 * i] != 0) {
        MultipoleKnL[vk] = KickMemory[2 * i] / D;
        KickMemory[2 * i] = 0;
    }
}

// The magnet's own bend angle [rad] (0 for one that does not bend), length [m] and pole faces [rad], kept for its
// map about the orbit.
struct TOwnMagnet {
    double Angle = 0, Length = 0, Face1 = 0, Face2 = 0;
};

// The rebuilt unit at i, whose path is set, keeps its magnet and the orbit's momentum over the magnet's, D.
void KeepOwnMagnet(int i, const TOwnMagnet& own, double D) {
    if (!CarriesAxisPath(i)) return;
    AxisMagnet[2 * i - 1] = own.Angle;
    AxisMagnet[2 * i] = own.Length;
    AxisFaces[2 * i - 1] = own.Face1;
    AxisFaces[2 * i] = own.Face2;
    AxisMomentum[i] = D;
}

// The pole faces of the rebuilt unit at i measured from the orbit, by the sign of its bend angle, with the orbit's
// slopes [rad] in the unit's bend plane at its entrance and exit.
void FacesFromOrbit(int i, bool horizontal, double slope0, double slope1) {
    if (horizontal) {
        const double s = BendAngleXOf(i) > 0 ? 1.0 : -1.0;
        EdgeAngle1[i] += s * slope0;
        EdgeAngle2[i] -= s * slope1;
    } else {
        const double s = BendAngleZOf(i) > 0 ? 1.0 : -1.0;
        EdgeAngle1[i] -= s * slope0;
        EdgeAngle2[i] += s * slope1;
    }
}

// The unit at i, unrolled and crossed by the orbit in the plane it bends in, becomes a sector bend that follows the
// orbit from its entrance to its exit; chord [m] is the straight distance between the two orbit points, D the
// momentum divisor, D1 that of position 1.
void BendAlongOrbitInPlane(int i, double chord, double D, double D1, bool distorted) {
    const bool ownBend = IsMagneticBend(i) && Bent(i);
    const TOwnMagnet own{!ownBend ? 0.0 : BendAngleX[i] != 0 ? BendAngleXOf(i) : BendAngleZOf(i), UnitLength[i],
                         ownBend ? EdgeAngle1[i] : 0.0, ownBend ? EdgeAngle2[i] : 0.0};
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
        // The field that bends the orbit's particle by theta over the new length, converted by the rebuilt
        // reference's rigidity Brho D1 (ToOrbitMomentum): B = -theta Brho D1 / L.
        const double field = theta == 0 ? 0.0 : -theta * SignedMagRigidity(i) * D1 / UnitLength[i];
        BendAngleX[i] = horizontal ? field : 0.0;
        BendAngleZ[i] = horizontal ? 0.0 : field;
    }
    const double L = UnitLength[i];
    const double xm = IntegrateEnds(X(i), xp0, X(i + 1), xp1, L) / L;
    // Gradient with the sextupole's feed-down; the same expression in either definition, the field one being
    // Brho times the normalised one.
    QuadK[i] += xm * SextK[i];
    ToOrbitMomentum(QuadK, i, D, D1);
    ToOrbitMomentum(SextK, i, D, D1);
    ClearAxisPath(i);
    if (!Bent(i)) return;
    // The orbit's path through the field about the magnet's own axis and the magnet itself, for its map about
    // the orbit.
    const bool horizontal = BendAngleX[i] != 0;
    AxisOffset[2 * i - 1] = horizontal ? X(i) : Z(i);
    AxisOffset[2 * i] = horizontal ? X(i + 1) : Z(i + 1);
    AxisSlope[2 * i - 1] = horizontal ? xp0 : zp0;
    AxisSlope[2 * i] = horizontal ? xp1 : zp1;
    KeepOwnMagnet(i, own, D);
    FacesFromOrbit(i, horizontal, horizontal ? XP(i) : ZP(i), horizontal ? XP(i + 1) : ZP(i + 1));
    TieAxisPathToRow(i);
    if (distorted) MoveKicksToKickUnits(i, D);
}

// The solenoid at i of its own length [m] keeps the orbit's path through it, offsets and slopes outside its field in
// the unit's frame before its roll, and the orbit's momentum over the magnet's, D: its matrix is its passage
// linearised about the orbit, the kinetic terms of the orbit's slopes included.
void KeepSolenoidPath(int i, double length, double D) {
    ClearAxisPath(i);
    if (!(length > 0)) return;
    AxisOffset[2 * i - 1] = X(i), AxisOffset[2 * i] = X(i + 1);
    AxisSlope[2 * i - 1] = XP(i), AxisSlope[2 * i] = XP(i + 1);
    AxisCross[2 * i - 1] = Z(i), AxisCross[2 * i] = Z(i + 1);
    AxisCrossSlope[2 * i - 1] = ZP(i), AxisCrossSlope[2 * i] = ZP(i + 1);
    KeepOwnMagnet(i, TOwnMagnet{0.0, length, 0.0, 0.0}, D);
    TieAxisPathToRow(i);
}

// The angle a folded into (-pi/2, pi/2].
double FoldedRoll(double a) {
    if (a > std::numbers::pi / 2) return a - std::numbers::pi;
    if (a <= -std::numbers::pi / 2) return a + std::numbers::pi;
    return a;
}

// The unit at i, rolled or crossed by an orbit that leaves the plane it bends in, becomes a sector bend that follows
// the orbit in space: rolled so that it turns the orbit by the magnet's own bend and the orbit's deflection
// together, in the plane of the magnet's own bend (a bend), or in that of the larger part of the deflection (a
// magnet that does not bend). Its path keeps the orbit in both planes of the magnet's own frame and the roll of
// that frame against the rebuilt unit, from which the bend matrix takes the magnet's map about the orbit with the
// planes coupled. The gradient takes the sextupole's feed-down at the orbit's mean offset along the magnet's own x.
void BendAlongOrbitAcross(int i, double chord, double D, double D1, bool distorted) {
    const double psi = RollAngle[i], cp = std::cos(psi), sp = std::sin(psi);
    // The orbit's ends in the magnet's own frame, x_own = cos psi x + sin psi z.
    auto ownX = [cp, sp](double x, double z) { return cp * x + sp * z; };
    auto ownZ = [cp, sp](double x, double z) { return -sp * x + cp * z; };
    const double x0 = ownX(X(i), Z(i)), z0 = ownZ(X(i), Z(i)), x1 = ownX(X(i + 1), Z(i + 1)),
                 z1 = ownZ(X(i + 1), Z(i + 1));
    const double xp0 = ownX(XP(i), ZP(i)), zp0 = ownZ(XP(i), ZP(i)), xp1 = ownX(XP(i + 1), ZP(i + 1)),
                 zp1 = ownZ(XP(i + 1), ZP(i + 1));
    const bool ownBend = IsMagneticBend(i) && Bent(i);
    const bool ownVertical = ownBend && BendAngleX[i] == 0;
    const double ownAngle = !ownBend ? 0.0 : ownVertical ? BendAngleZOf(i) : BendAngleXOf(i);
    const TOwnMagnet own{ownAngle, UnitLength[i], ownBend ? EdgeAngle1[i] : 0.0, ownBend ? EdgeAngle2[i] : 0.0};
    // The orbit's turn in the magnet's frame, by the own bend (a horizontal one of positive angle towards -x, a
    // vertical one towards +z) and the deflection.
    const double tx = (ownBend && !ownVertical ? -ownAngle : 0.0) + (xp1 - xp0);
    const double tz = (ownVertical ? ownAngle : 0.0) + (zp1 - zp0);
    const bool vertical = ownBend ? ownVertical : std::fabs(tz) > std::fabs(tx);
    // The rebuilt bend, rolled by rho against the magnet's frame: a horizontal one of angle theta turns by
    // -theta (cos rho, sin rho), a vertical one by theta (-sin rho, cos rho).
    const double rho = vertical ? FoldedRoll(std::atan2(-tx, tz)) : FoldedRoll(std::atan2(tz, tx));
    const double theta =
        vertical ? -tx * std::sin(rho) + tz * std::cos(rho) : -(tx * std::cos(rho) + tz * std::sin(rho));
    // The slopes just inside the field: the pole faces act on the orbit as the lenses |h| tan(e) of the bend plane
    // and -|h| tan(e) of the other plane.
    const double w0 = ownVertical ? z0 : x0, w1 = ownVertical ? z1 : x1, o0 = ownVertical ? x0 : z0,
                 o1 = ownVertical ? x1 : z1;
    double sw0 = ownVertical ? zp0 : xp0, sw1 = ownVertical ? zp1 : xp1, so0 = ownVertical ? xp0 : zp0,
           so1 = ownVertical ? xp1 : zp1;
    if (ownBend) {
        const double ha = std::fabs(ownAngle) / UnitLength[i];
        const double t1 = ha * TanSafe(EdgeAngle1[i]), t2 = ha * TanSafe(EdgeAngle2[i]);
        sw0 += t1 * w0, sw1 -= t2 * w1;
        so0 -= t1 * o0, so1 += t2 * o1;
    }
    UnitType[i] = "SBEND";
    UnitLength[i] = chord / SinOverX(theta / 2);
    const double L = UnitLength[i];
    if (NormalisedDef[i]) {
        BendAngleX[i] = vertical ? 0.0 : theta;
        BendAngleZ[i] = vertical ? theta : 0.0;
    } else {
        // The field that bends the orbit's particle by theta over the new length, at the rigidity Brho D1 that
        // converts it.
        const double field = theta == 0 ? 0.0 : -theta * SignedMagRigidity(i) * D1 / L;
        BendAngleX[i] = vertical ? 0.0 : field;
        BendAngleZ[i] = vertical ? field : 0.0;
    }
    // The sextupole's feed-down at the mean offset along the magnet's own x.
    const double xm = ownVertical ? IntegrateEnds(o0, so0, o1, so1, L) / L : IntegrateEnds(w0, sw0, w1, sw1, L) / L;
    QuadK[i] += xm * SextK[i];
    ToOrbitMomentum(QuadK, i, D, D1);
    ToOrbitMomentum(SextK, i, D, D1);
    ClearAxisPath(i);
    if (!Bent(i)) return;
    RollAngle[i] = psi + rho;
    AxisOffset[2 * i - 1] = w0, AxisOffset[2 * i] = w1;
    AxisSlope[2 * i - 1] = sw0, AxisSlope[2 * i] = sw1;
    AxisCross[2 * i - 1] = o0, AxisCross[2 * i] = o1;
    AxisCrossSlope[2 * i - 1] = so0, AxisCrossSlope[2 * i] = so1;
    AxisRoll[i] = -rho;
    KeepOwnMagnet(i, own, D);
    // The orbit's slopes in the rebuilt unit's bend plane, its frame the magnet's rolled by rho.
    const double cr = std::cos(rho), sr = std::sin(rho);
    if (!vertical)
        FacesFromOrbit(i, true, cr * xp0 + sr * zp0, cr * xp1 + sr * zp1);
    else
        FacesFromOrbit(i, false, -sr * xp0 + cr * zp0, -sr * xp1 + cr * zp1);
    TieAxisPathToRow(i);
    if (distorted) MoveKicksToKickUnits(i, D);
}

// The unit at i becomes a sector bend that follows the orbit; chord [m] is the straight distance between the two
// orbit points, D the momentum divisor, D1 that of position 1. An unrolled unit that the orbit crosses in the plane
// it will bend in keeps a path of that plane; any other one of both planes and of its roll.
void BendAlongOrbit(int i, double chord, double D, double D1, bool distorted) {
    const double ax = BendAngleXOf(i) - (XP(i + 1) - XP(i)), az = BendAngleZOf(i) + (ZP(i + 1) - ZP(i));
    const bool horizontal = std::fabs(ax) > std::fabs(az);
    // A unit rebuilt to bend in z off its sextupole's mid-plane: the sextupole's feed-down of the offset z is a
    // skew gradient, which couples the planes.
    const bool skewFeedDown = !horizontal && SextK[i] != 0 && (Z(i) != 0 || Z(i + 1) != 0);
    const bool across = horizontal ? Z(i) != 0 || Z(i + 1) != 0 || ZP(i) != 0 || ZP(i + 1) != 0
                                   : X(i) != 0 || X(i + 1) != 0 || XP(i) != 0 || XP(i + 1) != 0 || skewFeedDown;
    if (RollAngle[i] != 0 || across)
        BendAlongOrbitAcross(i, chord, D, D1, distorted);
    else
        BendAlongOrbitInPlane(i, chord, D, D1, distorted);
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
        const double D = MomentumDivisor(i, dp), D1 = MomentumDivisor(1, dp);
        if (LengthOnly(type)) {
            const double ownLength = UnitLength[i];
            UnitLength[i] = chord;
            // A solenoid's field and a helical quadrupole's gradient take the orbit's momentum too.
            if (type == "SOLEN") {
                ToOrbitMomentum(SolenoidK, i, D, D1);
                KeepSolenoidPath(i, ownLength, D);
            }
            if (type == "MHELQ") ToOrbitMomentum(QuadK, i, D, D1);
        } else if (type == "THINQ") {
            ToOrbitMomentum(ThinQuadKL, i, D, D1);
        } else if (type == "SKEWQ" && UnitLength[i] > 0) {
            // A skew quadrupole of a length is its quadrupole rolled by pi/4 more, which follows the orbit as every
            // rolled magnet does.
            QuadK[i] = NormalisedDef[i] ? SkewQuadK[i] : -SkewQuadK[i];
            SkewQuadK[i] = 0;
            RollAngle[i] += std::numbers::pi / 4;
            BendAlongOrbit(i, chord, D, D1, distorted);
        } else if (type == "SKEWQ") {
            ToOrbitMomentum(SkewQuadK, i, D, D1);
        } else if (type == "MPOLE" && MultipoleOrder[i] >= -1 && MultipoleOrder[i] <= 5 && MultipoleOrder[i] != 0) {
            ThinMultipoleOnOrbit(i, dp);
        } else if (FollowsOrbit(type)) {
            if (UnitLength[i] > 0) {
                BendAlongOrbit(i, chord, D, D1, distorted);
            } else {
                for (PosTable* t : {&QuadK, &SextK, &MultipoleKnL}) ToOrbitMomentum(*t, i, D, D1);
            }
        }
    }
}

}  // namespace latticor
