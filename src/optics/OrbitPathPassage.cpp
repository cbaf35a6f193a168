// The passage through a magnet crossed off its axis by the reference orbit (see OrbitPathPassage.h).
#include "optics/OrbitPathPassage.h"

#include <algorithm>
#include <cmath>

#include "core/Accessors.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "core/OrbitAxis.h"
#include "optics/MagneticMatrices.h"

namespace latticor {

namespace {

double RayDot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

TOrbitFrame OrbitFrameAt(const TMagnetState& y, double shift) {
    TOrbitFrame f;
    f.U = y[0], f.V = y[2], f.Shift = shift;
    const double a = y[1], b = y[3], c = std::sqrt(1 - a * a - b * b), q = 1 / (1 + c);
    // The rotation about n x T (n the plane's normal) by the angle between them: R = c I + [n x T]x + (n x T)(n x
    // T)^T / (1 + c), applied to the plane's axes.
    f.T[0] = a, f.T[1] = b, f.T[2] = c;
    f.E1[0] = 1 - a * a * q, f.E1[1] = -a * b * q, f.E1[2] = -a;
    f.E2[0] = -a * b * q, f.E2[1] = 1 - b * b * q, f.E2[2] = -b;
    return f;
}

void FrameToPlane(const TOrbitFrame& f, const double r[4], TMagnetState& y) {
    // The ray's point relative to the orbit's crossing point and its direction, in the plane's coordinates.
    double p[3], d[3];
    for (int k = 0; k < 3; ++k) {
        p[k] = f.Shift * f.T[k] + r[0] * f.E1[k] + r[2] * f.E2[k];
        d[k] = f.T[k] + r[1] * f.E1[k] + r[3] * f.E2[k];
    }
    const double lambda = -p[2] / d[2], n = std::sqrt(RayDot(d, d));
    y = {f.U + (p[0] + lambda * d[0]), d[0] / n, f.V + (p[1] + lambda * d[1]), d[1] / n};
}

void PlaneToFrame(const TOrbitFrame& f, const TMagnetState& y, double r[4]) {
    const double d[3] = {y[1], y[3], std::sqrt(1 - y[1] * y[1] - y[3] * y[3])};
    // The ray's point relative to the frame's origin.
    const double p[3] = {(y[0] - f.U) - f.Shift * f.T[0], (y[2] - f.V) - f.Shift * f.T[1], -f.Shift * f.T[2]};
    const double along = RayDot(d, f.T), lambda = -RayDot(p, f.T) / along;
    double q[3];
    for (int k = 0; k < 3; ++k) q[k] = p[k] + lambda * d[k];
    r[0] = RayDot(q, f.E1), r[1] = RayDot(d, f.E1) / along;
    r[2] = RayDot(q, f.E2), r[3] = RayDot(d, f.E2) / along;
}

double TOrbitPathMagnet::ExitShift(const TMagnetState& y) const {
    if (!Ends.OwnExit) return Ends.Exit;
    if (Solenoid || Magnet.H == 0) return 0;
    return -y[0] * std::tan(Magnet.E2) * std::sqrt(1 - y[1] * y[1]);
}

namespace {

// The magnet of position i with its own ends: its faces, or the planes of its ends.
TOrbitPathMagnet OwnPathMagnetOf(int i) {
    TOrbitPathMagnet p;
    const TAxisMagnet own = AxisMagnetNow(i);
    if (AxisRowSolenoid(i)) {
        // The path in the unit's frame before its roll, which turns a slotted solenoid's own frame.
        p.Solenoid = true;
        p.SolenoidPass = {SolenoidKOf(i), own.Length, SolenoidEnd1[i], SolenoidEnd2[i]};
        double x = AxisOffset[2 * i - 1], xp = AxisSlope[2 * i - 1], z = AxisCross[2 * i - 1],
               zp = AxisCrossSlope[2 * i - 1];
        if (SolenoidSlotted(i) && RollAngle[i] != 0) {
            p.Roll = RollAngle[i];
            const double c = std::cos(p.Roll), s = std::sin(p.Roll);
            const double x0 = x, xp0 = xp;
            x = c * x0 + s * z, z = -s * x0 + c * z;
            xp = c * xp0 + s * zp, zp = -s * xp0 + c * zp;
        }
        const double n0 = std::sqrt(1 + xp * xp + zp * zp);
        p.Entry = {x, xp / n0, z, zp / n0};
        return p;
    }
    const bool horizontal = AxisPathHorizontal(i), bend = own.Angle != 0;
    // The bend plane of a magnet that bends is the plane of its path; a straight magnet's is its own x, or the
    // unit's z for a path in that plane alone.
    p.Vertical = bend ? !horizontal : !horizontal && !AxisPathAcross(i);
    p.Sigma = !bend ? 1.0 : !p.Vertical == (own.Angle > 0) ? 1.0 : -1.0;
    // The gradient on the magnet's own axis: the unit's holds the sextupole's feed-down at the orbit's mean offset
    // along its own x, which the passage takes along the path itself.
    const double k2 = SextKOf(i), L = UnitLength[i];
    const double xm = p.Vertical ? IntegrateEnds(AxisCross[2 * i - 1], AxisCrossSlope[2 * i - 1], AxisCross[2 * i],
                                                 AxisCrossSlope[2 * i], L) / L
                                 : IntegrateEnds(AxisOffset[2 * i - 1], AxisSlope[2 * i - 1], AxisOffset[2 * i],
                                                 AxisSlope[2 * i], L) / L;
    const double k = QuadKOf(i) - xm * k2;
    TMagnetPass& m = p.Magnet;
    m.H = std::fabs(own.Angle) / own.Length;
    m.L = own.Length;
    m.B0 = m.H / AxisMomentum[i];
    m.K = p.Vertical ? -k : k;
    // The lattice frame's normal sextupole: a horizontal magnet's own, turned with u, and the skew one of a frame
    // whose bend plane is z.
    m.S = p.Vertical ? 0.0 : p.Sigma * k2;
    m.A = p.Vertical ? k2 : 0.0;
    if (bend) {
        m.E1 = own.Face1, m.E2 = own.Face2;
        m.FringeExtent1 = BendFringeExtent(i, TBendFace::Entry);
        m.FringeExtent2 = BendFringeExtent(i, TBendFace::Exit);
    }
    p.Roll = RollAngle[i] + AxisRoll[i];
    // The orbit's slopes in the straight frame before the magnet: the stored ones are taken inside the entry face.
    const double w0 = AxisOffset[2 * i - 1], o0 = AxisCross[2 * i - 1], t1 = m.H * TanSafe(m.E1);
    const double su = p.Sigma * (AxisSlope[2 * i - 1] - t1 * w0), sv = AxisCrossSlope[2 * i - 1] + t1 * o0;
    const double n0 = std::sqrt(1 + su * su + sv * sv);
    p.Entry = {p.Sigma * w0, su / n0, o0, sv / n0};
    p.EntryShift = m.H == 0 ? 0.0 : p.Entry[0] * std::tan(m.E1) * std::sqrt(1 - p.Entry[1] * p.Entry[1]);
    return p;
}

// Units shorter than this [m] stand between a bend's face and its neighbour without parting them: the rebuilt
// length of a unit whose ends both stand on the face is its rounding.
constexpr double JoinedLength = 1e-9;

// Whether position j holds a bend with a path (its own angle not zero).
bool PathBend(int j) { return AxisPathUsable(j) && !AxisRowSolenoid(j) && AxisMagnetNow(j).Angle != 0; }

// The position after (step 1) or before (step -1) j, across the end of a closed ring; 0 past a line's end.
int NextPosition(int j, int step) {
    const int N = UnitCount;
    const bool ring = ClosedRing && !(WorkingWindow == "line");
    j += step;
    if (j > N) return ring ? 1 : 0;
    if (j < 1) return ring ? N : 0;
    return j;
}

// The first position from j on in the direction step over units of no length that are not bends with a path;
// 0 when there is none.
int JoinedNeighbour(int j, int step) {
    for (int walked = 0; walked < UnitCount; ++walked) {
        j = NextPosition(j, step);
        if (j == 0 || PathBend(j) || !(UnitLength[j] < JoinedLength)) return j;
    }
    return 0;
}

// The distance [m] along the orbit from the plane of the exit of the bend at j to the orbit's point on its exit
// face, the orbit passed through it.
double BendExitShift(int j) {
    const TOrbitPathMagnet m = OwnPathMagnetOf(j);
    TMagnetState y = m.Entry;
    m.Magnet.Move(y);
    return m.ExitShift(y);
}

}  // namespace

TMapEnds PathEndsOf(int i) {
    TMapEnds e;
    const int ahead = JoinedNeighbour(i, 1);
    if (ahead != 0 && PathBend(ahead)) e.OwnExit = false, e.Exit = OwnPathMagnetOf(ahead).EntryShift;
    if (PathBend(i)) return e;
    e.OwnEntry = e.OwnExit = false;
    const int behind = JoinedNeighbour(i, -1);
    if (behind != 0 && PathBend(behind) && AxisMagnetNow(behind).Face2 != 0) e.Entry = BendExitShift(behind);
    return e;
}

TOrbitPathMagnet OrbitPathMagnetOf(int i) {
    TOrbitPathMagnet p = OwnPathMagnetOf(i);
    p.Ends = PathEndsOf(i);
    if (!p.Ends.OwnEntry) p.EntryShift = p.Ends.Entry;
    return p;
}

}  // namespace latticor
