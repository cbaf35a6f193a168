// Survey geometry, closing errors and momentum compaction.
#include "optics/Survey.h"

#include "optics/OrbitPathPassage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "core/OrbitAxis.h"
#include "core/PhysicalConstants.h"
#include "optics/ElectricMatrices.h"
#include "optics/ElementIntegrals.h"
#include "optics/MagneticMatrices.h"
#include "optics/MatrixStore.h"

namespace latticor {

namespace {

using Vec3 = std::array<double, 3>;

constexpr double Pi = std::numbers::pi;

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Unit(const Vec3& a) {
    const double n = std::sqrt(Dot(a, a));
    return {a[0] / n, a[1] / n, a[2] / n};
}
Vec3 Combine(double p, const Vec3& a, double q, const Vec3& b, double r, const Vec3& c) {
    return {p * a[0] + q * b[0] + r * c[0], p * a[1] + q * b[1] + r * c[1], p * a[2] + q * b[2] + r * c[2]};
}
Vec3 Direction(double theta, double phi) {
    return {std::cos(theta) * std::cos(phi), std::sin(theta) * std::cos(phi), std::sin(phi)};
}
// The horizontal axis to the right of the beam for the horizontal direction theta.
Vec3 RightAxis(double theta) { return {std::sin(theta), -std::cos(theta), 0.0}; }

// Local step of one unit: displacement d and the new local x axis a and reference direction b, all in the
// unit's rolled frame (x right, s along the beam, z up).
struct UnitStep {
    Vec3 d{0, 0, 0};
    Vec3 a{1, 0, 0};
    Vec3 b{0, 1, 0};
};

UnitStep Straight(double L) {
    UnitStep u;
    u.d = {0, L, 0};
    return u;
}
// A turn by w about the local z axis; positive w turns towards local x (to the right).
void TurnHorizontally(UnitStep& u, double w) {
    u.a = {std::cos(w), -std::sin(w), 0};
    u.b = {std::sin(w), std::cos(w), 0};
}
// A turn by w about the local x axis; positive w turns upwards.
void TurnVertically(UnitStep& u, double w) {
    u.a = {1, 0, 0};
    u.b = {0, std::cos(w), std::sin(w)};
}
// An arc of length L that turns by w horizontally (or vertically): the chord components of the circle.
UnitStep HorizontalArc(double L, double w) {
    UnitStep u;
    u.d = {L * OneMinusCosOverX(w), L * SinOverX(w), 0};
    TurnHorizontally(u, w);
    return u;
}
UnitStep VerticalArc(double L, double w) {
    UnitStep u;
    u.d = {0, L * SinOverX(w), L * OneMinusCosOverX(w)};
    TurnVertically(u, w);
    return u;
}

// The turn of the frame that takes the beam axis (0, 1, 0) straight to the direction of the slopes x', z' (about
// the axis normal to both, the frame not rolled about the beam), applied to v, or its inverse.
Vec3 TurnToSlopes(double xp, double zp, const Vec3& v, bool inverse) {
    const double n = std::sqrt(1 + xp * xp + zp * zp);
    const double c = 1 / n;
    // k = (0, 1, 0) x t, |k| the sine of the turn: R v = c v + k x v + k (k . v) / (1 + c).
    const Vec3 k = {zp / n, 0, -xp / n};
    const Vec3 kv = Cross(k, v);
    const double q = Dot(k, v) / (1 + c);
    const double s = inverse ? -1.0 : 1.0;
    return {c * v[0] + s * kv[0] + q * k[0], c * v[1] + s * kv[1] + q * k[1], c * v[2] + s * kv[2] + q * k[2]};
}

// The step of a solenoid that the orbit crosses off its axis, rebuilt about it: the orbit's own step from its entry
// point and direction to its exit point and direction. The rebuilt frame at either end is the unit's frame before
// its roll turned to the orbit's direction there (the slopes outside the field), and the displacement the orbit's,
// along the axis the part of the unit's length (the orbit's chord) that its offsets leave. False where the chord is
// shorter than the offsets' change.
bool SolenoidOrbitStep(int i, UnitStep& step) {
    const double x0 = AxisOffset[2 * i - 1], x1 = AxisOffset[2 * i], xp0 = AxisSlope[2 * i - 1], xp1 = AxisSlope[2 * i];
    const double z0 = AxisCross[2 * i - 1], z1 = AxisCross[2 * i], zp0 = AxisCrossSlope[2 * i - 1],
                 zp1 = AxisCrossSlope[2 * i];
    const double L = UnitLength[i], dx = x1 - x0, dz = z1 - z0;
    const double along2 = (L - std::hypot(dx, dz)) * (L + std::hypot(dx, dz));
    if (!(along2 > 0)) return false;
    // Components (x, s, z) of the unit's frame before its roll, then of the entry's rebuilt frame.
    const double c = std::cos(RollAngle[i]), s = std::sin(RollAngle[i]);
    const auto rolled = [c, s](const Vec3& v) { return Vec3{c * v[0] + s * v[2], v[1], -s * v[0] + c * v[2]}; };
    const auto fromEntry = [&](const Vec3& v) { return rolled(TurnToSlopes(xp0, zp0, v, true)); };
    step.d = fromEntry({dx, std::sqrt(along2), dz});
    step.b = fromEntry(TurnToSlopes(xp1, zp1, {0, 1, 0}, false));
    // The exit's x axis of the rolled unit, x_rolled = cos psi x + sin psi z of the exit's rebuilt frame.
    step.a = fromEntry(TurnToSlopes(xp1, zp1, {c, 0, s}, false));
    return true;
}

// The step of a bend that follows an orbit (a magnet the orbit crosses off its axis, rebuilt about it): the orbit's
// own step from its entry point and direction to its exit point and direction, through the magnet's own geometry (its
// own arc, of its own angle and length, in its own, rolled frame), rather than the rebuilt unit's arc, which keeps the
// orbit's chord and turn but lies in one plane where the orbit rises across it. The rebuilt frame at either end is
// the magnet's turned to the orbit's direction outside its faces (the faces' lenses taken back out of the path's
// slopes), the orbit's points those on the pole faces.
void BendOrbitStep(int i, UnitStep& step) {
    const TAxisMagnet own = AxisMagnetNow(i);
    const bool horizontal = AxisPathHorizontal(i);
    // The bend-plane coordinate w of the path is the magnet's own z for a magnet bending vertically, and for a path in
    // the plane of a unit rebuilt to bend vertically.
    const bool wIsZ = AxisPathAcross(i) ? own.Angle != 0 && !horizontal : !horizontal;
    const double w0 = AxisOffset[2 * i - 1], w1 = AxisOffset[2 * i], o0 = AxisCross[2 * i - 1], o1 = AxisCross[2 * i];
    double sw0 = AxisSlope[2 * i - 1], sw1 = AxisSlope[2 * i], so0 = AxisCrossSlope[2 * i - 1],
           so1 = AxisCrossSlope[2 * i];
    double shift0 = 0, shift1 = 0;
    if (own.Angle != 0) {
        const double ha = std::fabs(own.Angle) / own.Length;
        const double t1 = TanSafe(own.Face1), t2 = TanSafe(own.Face2);
        sw0 -= ha * t1 * w0, sw1 += ha * t2 * w1;
        so0 += ha * t1 * o0, so1 -= ha * t2 * o1;
        // The pole face lies ahead of the end's plane by the offset towards the outside of the bend times tan(e):
        // +x_own for a horizontal bend turning left, -z_own for a vertical one turning up.
        const double out = (wIsZ ? -1.0 : 1.0) * (own.Angle > 0 ? 1.0 : -1.0);
        shift0 = out * w0 * t1;
        shift1 = -out * w1 * t2;
    }
    // Where the unit begins or ends on the face of a bend beside it.
    const TMapEnds ends = PathEndsOf(i);
    if (!ends.OwnEntry) shift0 = ends.Entry;
    if (!ends.OwnExit) shift1 = ends.Exit;
    // Offsets and slopes in the magnet's own frame (x, s, z).
    const auto ownVec = [wIsZ](double w, double s, double o) { return wIsZ ? Vec3{o, s, w} : Vec3{w, s, o}; };
    const Vec3 q0 = ownVec(w0, shift0, o0), q1 = ownVec(w1, shift1, o1);
    const Vec3 n0 = ownVec(sw0, 1, so0), n1 = ownVec(sw1, 1, so1);
    const UnitStep arc = own.Angle == 0 ? Straight(own.Length)
                         : wIsZ         ? VerticalArc(own.Length, own.Angle)
                                        : HorizontalArc(own.Length, -own.Angle);
    const Vec3 arcZ = Cross(arc.a, arc.b);
    // The magnet's exit frame in its entry frame's components.
    const auto exitToEntry = [&](const Vec3& v) {
        return Combine(v[0], arc.a, v[1], arc.b, v[2], arcZ);
    };
    // From the orbit's entry frame in the magnet's roll to the rebuilt unit's roll, r = -AxisRoll.
    const double c = std::cos(AxisRoll[i]), sn = -std::sin(AxisRoll[i]);
    const auto toUnit = [&](const Vec3& v) {
        const Vec3 e = TurnToSlopes(n0[0], n0[2], v, true);
        return Vec3{c * e[0] + sn * e[2], e[1], -sn * e[0] + c * e[2]};
    };
    const Vec3 exitPoint = exitToEntry(q1);
    step.d = toUnit(Combine(1, arc.d, 1, exitPoint, -1, q0));
    step.b = toUnit(exitToEntry(TurnToSlopes(n1[0], n1[2], {0, 1, 0}, false)));
    step.a = toUnit(exitToEntry(TurnToSlopes(n1[0], n1[2], {c, 0, sn}, false)));
}

// Units of one wiggler being laid out.
struct WigglerRun {
    bool open = false;
    int first = 0;
    int last = 0;
    int set = -1;
    double x0 = 0;
    double a0 = 0;
};

// Consecutive DWIGG units of the name of position f, at most `slices` of them and not beyond the lattice.
int WigglerSlicesPresent(int f, int slices) {
    int s = 1;
    while (s < slices && f + s <= UnitCount && UnitType[f + s] == "DWIGG" && UnitName[f + s] == UnitName[f]) ++s;
    return s;
}

// The step of unit i in its rolled frame, a wiggler slice taken as straight (the layout follows a wiggler's
// orbit slice by slice itself).
UnitStep LocalStep(int i) {
    const std::string_view type = UnitType[i].view();
    const double L = UnitLength[i];
    UnitStep step = Straight(L);
    if (type == "MATRX") {
        const int k = MatrixSetOfUnit(i);
        if (k != -1) {
            const TMatrixSet& m = AuxMatrixSets[k];
            const double al = m.ShiftAngleX, rho = m.ShiftRoll, e = m.ShiftElevation;
            step.d = {m.ShiftX, m.ShiftS, m.ShiftZ};
            step.a = {std::cos(rho) * std::cos(al), -std::cos(rho) * std::sin(al), -std::sin(rho)};
            step.b = {std::cos(e) * std::sin(al), std::cos(e) * std::cos(al), std::sin(e)};
        }
    } else if (type == "SBEND" || type == "RBEND") {
        if (AxisPathUsable(i)) BendOrbitStep(i, step);
        else if (BendAngleX[i] != 0) step = HorizontalArc(L, -BendAngleXOf(i));
        else if (BendAngleZ[i] != 0) step = VerticalArc(L, BendAngleZOf(i));
    } else if (type == "EBEND") {
        if (EBendAngleX[i] != 0) step = HorizontalArc(L, -EBendAngleXOf(i));
        else if (EBendAngleZ[i] != 0) step = VerticalArc(L, EBendAngleZOf(i));
    } else if (type == "EDEFL") {
        const double c = ChordLength(i);
        if (EBendAngleX[i] != 0) {
            const double w = c / BendRadiusX(i);
            step.d = {0.5 * c * w, c, 0};
            TurnHorizontally(step, w);
        } else if (EBendAngleZ[i] != 0) {
            const double w = c / BendRadiusZ(i);
            step.d = {0, c, 0.5 * c * w};
            TurnVertically(step, w);
        }
    } else if (type == "SOLEN") {
        if (AxisPathUsable(i)) SolenoidOrbitStep(i, step);
    } else if (type == "MPOLE") {
        const int order = MultipoleOrder[i];
        if (order != 0) step.d = {0, 0, 0};
        if (order == 1) TurnHorizontally(step, MultipoleKnLOf(i));
        else if (order == -1) TurnVertically(step, MultipoleKnLOf(i));
    } else if (IsElectricDipole(i)) {
        // The arc of the electrostatic bend it is: its angle knL, not its curvature knL / L.
        if (MultipoleOrder[i] == 1) step = HorizontalArc(L, -EDipoleAngleXOf(i));
        else step = VerticalArc(L, EDipoleAngleZOf(i));
    }
    return step;
}

}  // namespace

void LatticeGeometry(int& status, double X0, double Y0, double Z0, double theta0, double psi0, double phi0) {
    const int n = UnitCount;
    SurveyX[1] = X0;
    SurveyX[2] = theta0;
    SurveyY[1] = Y0;
    SurveyY[2] = psi0;
    SurveyZ[1] = Z0;
    SurveyZ[2] = phi0;
    RepeatsForRing = 0;
    if (n >= 1 && UnitType[1] == "ROTPL") SurveyY[2] = psi0 + RollAngle[1];

    Vec3 t = Direction(theta0, phi0);
    Vec3 u = RightAxis(theta0);
    Vec3 v = Cross(u, t);
    const double roll0 = psi0 + (n >= 1 ? RollAngle[1] : 0.0);
    // The frame rolled by psi turns as the matrices' Rot(psi) does (x_rolled = cos psi x + sin psi z): its
    // right-hand axis is cos psi u + sin psi v, so a bend rolled by +pi/2 deflects downwards in both.
    Vec3 ur = Combine(std::cos(roll0), u, std::sin(roll0), v, 0, v);
    Vec3 vr = Combine(-std::sin(roll0), u, std::cos(roll0), v, 0, v);
    Vec3 P = {X0, Y0, Z0};
    WigglerRun wig;

    for (int i = 1; i <= n; ++i) {
        const std::string_view type = UnitType[i].view();
        const double L = UnitLength[i];
        UnitStep step = LocalStep(i);
        bool skipPositionStep = false;

        if (type == "DWIGG") {
            const int k = wig.open ? wig.set : WigglerSetOfUnit(i);
            if (k != -1 && AuxWigglerSets[k].Slices > 1) {
                const TWigglerSet& w = AuxWigglerSets[k];
                if (!wig.open) {
                    // The wiggler's exit lies one period ahead along the entry direction.
                    const int present = WigglerSlicesPresent(i, w.Slices);
                    wig = {true, i, i + present - 1, k, 0.0, 0.0};
                    const double ahead = SlicedElementLength(i, w.Slices, w.TotalLength) * present / w.Slices;
                    const Vec3 exit = Combine(1, P, ahead, t, 0, t);
                    SurveyX[2 * (i + present) - 1] = exit[0];
                    SurveyY[2 * (i + present) - 1] = exit[1];
                    SurveyZ[2 * (i + present) - 1] = exit[2];
                }
                const int f = wig.first;
                if (ChargeState == 0) RefuseUndefined("The charge state of the beam particle is zero.");
                const double brho = MassNumber * 1e9 * Momentum[f] / (std::abs(ChargeState) * LightSpeed);
                if (brho == 0) RefuseUndefined("The beam momentum at a wiggler is zero.");
                MagRigidity = brho;
                const double kw = 2 * Pi / SlicedElementLength(f, w.Slices, w.TotalLength);
                const double s = (i - f + 1) * L;
                double x = 0, xp = 0;
                // Orbit in the field sum B_n cos(h_n k s), h_n = 2n - 1: x'' = -B(s) / Brho from x = x' = 0.
                for (int m = 1; m <= 6; ++m) {
                    const double hk = (2 * m - 1) * kw;
                    x += w.Harmonics[m] * (std::cos(hk * s) - 1) / (hk * hk * brho);
                    xp -= w.Harmonics[m] * std::sin(hk * s) / (hk * brho);
                }
                step.d = {x - wig.x0, L, 0};
                TurnHorizontally(step, xp - wig.a0);
                wig.x0 = x;
                wig.a0 = xp;
                // The first slice keeps the wiggler's own walls; the others follow the orbit from them, so that
                // repeated layouts give the same walls.
                if (i > f) {
                    WallsX[2 * i - 1] = WallsX[2 * f - 1] + x;
                    WallsX[2 * i] = WallsX[2 * f] - x;
                }
                if (i == wig.last) {
                    wig.open = false;
                    skipPositionStep = true;
                }
            }
        }

        if (!skipPositionStep) {
            P = Combine(1, P, step.d[0], ur, step.d[1], t);
            P = Combine(1, P, step.d[2], vr, 0, vr);
            SurveyX[2 * (i + 1) - 1] = P[0];
            SurveyY[2 * (i + 1) - 1] = P[1];
            SurveyZ[2 * (i + 1) - 1] = P[2];
        } else {
            P = {SurveyX[2 * (i + 1) - 1], SurveyY[2 * (i + 1) - 1], SurveyZ[2 * (i + 1) - 1]};
        }

        // The frame is made orthonormal again at every unit: each roll makes one axis the cross product of the
        // other two, which adds their rounding errors, so that they would grow geometrically along the lattice.
        const Vec3 tNew = Combine(step.b[0], ur, step.b[1], t, step.b[2], vr);
        const Vec3 urNew = Combine(step.a[0], ur, step.a[1], t, step.a[2], vr);
        t = Unit(tNew);
        ur = Unit(Combine(1, urNew, -Dot(urNew, t), t, 0, t));
        vr = Cross(ur, t);

        const double theta = ArcTan2Full(t[1], t[0]);
        double phi;
        if (t[2] == 1) phi = Pi / 2;
        else if (t[2] == -1) phi = -Pi / 2;
        else phi = std::atan(t[2] / std::sqrt(t[0] * t[0] + t[1] * t[1]));
        SurveyX[2 * (i + 1)] = theta;
        SurveyZ[2 * (i + 1)] = phi;

        u = RightAxis(theta);
        v = Cross(u, t);
        const double psiM = ArcTan2Full(-Dot(u, vr), Dot(u, ur));
        const double dpsi = (type == "ROTPL") ? RollAngle[i + 1] : RollAngle[i + 1] - RollAngle[i];
        double roll = psiM + dpsi;
        if (roll > Pi) roll -= 2 * Pi;
        SurveyY[2 * (i + 1)] = roll;
        if (dpsi != 0) {
            const Vec3 ur0 = ur, vr0 = vr;
            ur = Combine(std::cos(dpsi), ur0, std::sin(dpsi), vr0, 0, vr0);
            vr = Combine(-std::sin(dpsi), ur0, std::cos(dpsi), vr0, 0, vr0);
        }
    }

    const int e = n + 1;
    ClosingErrorX = SurveyX[2 * e - 1] - SurveyX[1];
    ClosingErrorY = SurveyY[2 * e - 1] - SurveyY[1];
    ClosingErrorZ = SurveyZ[2 * e - 1] - SurveyZ[1];
    double dTheta = SurveyX[2 * e] - SurveyX[2];
    if (dTheta > Pi) dTheta -= 2 * Pi;
    if (dTheta < -Pi) dTheta += 2 * Pi;
    ClosingErrorAngleH = dTheta;
    ClosingErrorAngleV = SurveyZ[2 * e] - SurveyZ[2];

    if (!StatusFlags[OffAxisOrbitValid]) {
        ClosedRing = ClosingErrorAngleH * ClosingErrorAngleH < 1e-7 && ClosingErrorAngleV * ClosingErrorAngleV < 1e-7 &&
                     ClosingErrorX * ClosingErrorX + ClosingErrorY * ClosingErrorY + ClosingErrorZ * ClosingErrorZ < 1e-6;
    }

    if (!ClosedRing) {
        const Vec3 t0 = Direction(SurveyX[2], phi0);
        const Vec3 gap = {SurveyX[1] - SurveyX[2 * e - 1], SurveyY[1] - SurveyY[2 * e - 1],
                          SurveyZ[1] - SurveyZ[2 * e - 1]};
        if (std::fabs(Dot(gap, Cross(t0, t))) < 1e-4) {
            const double c = Dot(t0, t);
            const double s = std::sqrt(std::fabs(1 - c * c));
            const double a = ArcTan2Full(s, c);
            if (a != 0) {
                const double r = std::fabs(2 * Pi / a);
                double repeats = std::trunc(r);
                double frac = r - repeats;
                if (frac >= 0.5) {
                    frac = 1 - frac;
                    repeats += 1;
                }
                if (frac > 0.001) repeats = 0;
                RepeatsForRing = repeats;
            }
        }
    }

    double total = 0;
    for (int i = 1; i <= n; ++i) total += UnitLength[i];
    UnitLength[n + 1] = total;
    status = 1;
}

TUnitFrame UnitExitFrame(int i) {
    const UnitStep step = LocalStep(i);
    // The step is in the unit's rolled frame (x_rolled = cos psi x + sin psi z), whose components P turns into
    // the unrolled optics' (x, z, s); the exit's unrolled axes are the step's turn taken through P: P A P^T.
    const double c = std::cos(RollAngle[i]), s = std::sin(RollAngle[i]);
    const auto optics = [c, s](const Vec3& v) { return Vec3{c * v[0] - s * v[2], s * v[0] + c * v[2], v[1]}; };
    const Vec3 z = Cross(step.a, step.b);
    // Column k of A in rolled optics' components (x, z, s): the exit's x, z and s axis.
    const double A[3][3] = {{step.a[0], z[0], step.b[0]}, {step.a[2], z[2], step.b[2]}, {step.a[1], z[1], step.b[1]}};
    const double P[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    TUnitFrame f;
    const Vec3 d = optics(step.d);
    for (int r = 0; r < 3; ++r) {
        f.Offset[r] = d[r];
        for (int k = 0; k < 3; ++k) {
            double m = 0;
            for (int j = 0; j < 3; ++j)
                for (int l = 0; l < 3; ++l) m += P[r][j] * A[j][l] * P[k][l];
            f.Axes[r][k] = m;
        }
    }
    return f;
}

double MatrixPathLengthening(int i) {
    // The matrix's l row (l ahead of the reference) moves the orbit of the dispersion D by
    // R51 Dx + R52 Dx' + R53 Dz + R54 Dz' + R56 per dp/p; of that, L / gamma^2 is the faster particle's lead on
    // an unchanged path, as in a drift, and the rest is the orbit's path made shorter.
    TMatrix6 M;
    LoadElemMatrix(i, M);
    const double gamma = UnitGamma(i, MassNumber / RestMass);
    const double lead = M(5, 1) * DispX[i] + M(5, 2) * DispPrimeX[i] + M(5, 3) * DispZ[i] + M(5, 4) * DispPrimeZ[i] +
                        M(5, 6);
    return UnitLength[i] / (gamma * gamma) - lead;
}

double CompactionIntegral() {
    const int n = UnitCount;
    double ix = 0, iz = 0;
    int i = 1;
    while (i <= n) {
        const std::string_view type = UnitType[i].view();
        int next = i + 1;
        if (type == "RBEND" || type == "SBEND") {
            // Each curvature weighs the dispersion of the bend's own, rolled frame; the vertical dispersion
            // obeys D'' + K D = -h, so its integral enters with the opposite sign.
            if (BendAngleX[i] != 0) ix += UnitFrameIntDisp(i, true) * CurvatureX(i);
            if (BendAngleZ[i] != 0) iz -= UnitFrameIntDisp(i, false) * CurvatureZ(i);
        } else if (type == "EBEND" || (type == "EPOLE" && IsElectricDipole(i))) {
            // The time of flight through the potential weighs the offset by (2 - beta^2) h: the path's h and the
            // velocity's h / gamma^2 of the kinetic energy the potential takes there (EBendMatrix's path row).
            // The bend plane is its matrix's.
            const TEBendOptics o = EBendOptics(i, MassNumber / RestMass);
            if (o.Angle != 0 && !o.Vertical) ix += o.F * UnitFrameIntDisp(i, true) * CurvatureX(i);
            else if (o.Angle != 0) iz -= o.F * UnitFrameIntDisp(i, false) * CurvatureZ(i);
        } else if (type == "EDEFL") {
            // A deflector's matrix is a model, a drift with the deflection's dispersion over the chord and the path
            // row that goes with it: the lengthening is its own.
            ix += MatrixPathLengthening(i);
        } else if (type == "MPOLE" && (MultipoleOrder[i] == 1 || MultipoleOrder[i] == -1)) {
            // A thin dipole turns the reference by knL towards +x (order 1) or +z (order -1) of its rolled
            // frame: the orbit of the dispersion D along that axis is knL D shorter, and I1 gains -knL D, which
            // is -(R51 Dx + R53 Dz).
            const double c = std::cos(RollAngle[i]), s = std::sin(RollAngle[i]);
            const double d = MultipoleOrder[i] == 1 ? c * DispX[i] + s * DispZ[i] : -s * DispX[i] + c * DispZ[i];
            ix -= MultipoleKnLOf(i) * d;
        } else if (type == "MATRX") {
            ix += MatrixPathLengthening(i);
        } else if (type == "DWIGG") {
            const double h = CurvatureX(i);
            const int k = WigglerSetOfUnit(i);
            if (k == -1) {
                const double L = UnitLength[i];
                ix += (h * L) * (h * L) * (-0.125 * L) / (Pi * Pi);
            } else {
                const TWigglerSet& w = AuxWigglerSets[k];
                // Planar wiggler, field sum of the odd harmonics: the periodic dispersion D = -h(s)/k^2 gives
                // the integral of D h over one period lambda as -(h lambda)^2 lambda S2 / (8 pi^2).
                double s2 = 0;
                for (int m = 1; m <= 6; ++m) {
                    const double r = w.Harmonics[m] / ((2 * m - 1) * w.MaxField);
                    s2 += r * r;
                }
                const double lambda = SlicedElementLength(i, w.Slices, w.TotalLength);
                ix += (h * lambda) * (h * lambda) * (-0.125 * lambda * s2) / (Pi * Pi);
                next = i + std::max(1, w.Slices);
            }
        } else if (type == "MHELB") {
            const double h = CurvatureX(i);
            const int k = HelDipoleSetOfUnit(i);
            double lambda = UnitLength[i];
            if (k != -1) {
                lambda = SlicedElementLength(i, AuxHelDipoleSets[k].Slices, AuxHelDipoleSets[k].TotalLength);
                next = i + std::max(1, AuxHelDipoleSets[k].Slices);
            }
            // Helical dipole of one period lambda: the curvature h turns about the axis, the periodic
            // dispersion in both planes is h/k^2 (k = 2 pi / lambda) out of phase with the orbit, and the
            // integral of D h over the period is -(h lambda)^2 lambda / (4 pi^2), twice the planar value.
            ix += (h * lambda) * (h * lambda) * (-0.25 * lambda) / (Pi * Pi);
        }
        i = next;
    }
    return ix + iz;
}

double MomentumCompaction() {
    const double i1 = CompactionIntegral();
    if (i1 == 0) return 0;
    if (i1 < 0) return -1;
    return std::sqrt(UnitLength[UnitCount + 1] / i1);
}

void StoreTransitionGamma() {
    if (!ClosedRing) return;
    GammaTransition = CoupledDispersionFailed ? 0 : MomentumCompaction();
}

}  // namespace latticor
