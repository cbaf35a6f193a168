// Bodies of the survey-geometry view placed in the survey frame and turned to the view, their face factors and
// the depth order of the units.
#include "optics/GeometryOutlines.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"

namespace latticor {

namespace {

constexpr double Pi = std::numbers::pi;

// The survey angles used to place a body at position i: roll, elevation and horizontal direction [rad].
struct Placement {
    double roll, elevation, direction;
    double X, Y, Z;
};

// Each survey table holds a pair per position: the odd entry 2p - 1 is a coordinate, the even
// entry 2p an angle, so position 3 uses entries 5 and 6. The two arguments are separate so that a
// wiggler slice can stand at its own place with the angles of an earlier slice.
Placement PlacementOf(int angles, int position) {
    return {SurveyY[2 * angles], SurveyZ[2 * angles], SurveyX[2 * angles], SurveyX[2 * position - 1],
            SurveyY[2 * position - 1], SurveyZ[2 * position - 1]};
}

// Local (x along, y to the left, z up) to view coordinates. The roll turns as the survey's rolled frame does
// (x_rolled = cos psi x + sin psi z on the beam's right-hand axis), which on the left-hand y is
// y' = cos psi y + sin psi z.
TOutlinePoint Place(const TOutlinePoint& p, const Placement& g, double a, double e) {
    // Rotations do not commute: roll, elevation and direction act in this order before the shift
    // by the survey position, and only then do the view angles a and e turn the result. The
    // returned x and y span the picture, which the face factors use; z is the depth.
    const double w = g.roll;
    const double y1 = std::cos(w) * p.y + std::sin(w) * p.z;
    const double z1 = -std::sin(w) * p.y + std::cos(w) * p.z;
    const double c = g.elevation;
    const double z2 = std::cos(c) * z1 + std::sin(c) * p.x;
    const double x2 = -std::sin(c) * z1 + std::cos(c) * p.x;
    const double b = -g.direction;
    const double X = std::cos(b) * x2 + std::sin(b) * y1 + g.X;
    const double Y = -std::sin(b) * x2 + std::cos(b) * y1 + g.Y;
    const double Z = z2 + g.Z;
    const double vx = std::cos(a) * X + std::sin(a) * Y;
    const double vy = -std::sin(a) * X + std::cos(a) * Y;
    return {vx, std::cos(e) * vy + std::sin(e) * Z, -std::sin(e) * vy + std::cos(e) * Z};
}

// Overwrites the local points 1..count, so shaping and half-angle turns must be finished before
// this call, and it may run only once per outline.
void PlaceAll(TOutline& outline, int count, const Placement& g, double a, double e) {
    for (int k = 1; k <= count; ++k) outline[k] = Place(outline[k], g, a, e);
}

// The bend angles of unit i in the form of its type (an electrostatic dipole's those of the bend of its frame).
void BendAngles(int i, double& ax, double& az) {
    if (UnitType[i] == "EBEND") {
        ax = EBendAngleXOf(i);
        az = EBendAngleZOf(i);
    } else if (IsElectricDipole(i)) {
        ax = EDipoleAngleXOf(i);
        az = EDipoleAngleZOf(i);
    } else {
        ax = BendAngleXOf(i);
        az = BendAngleZOf(i);
    }
}

// Turns every point by half the bend angle: vertically in (z, x) by t/2, else horizontally in (x, y) by -t/2.
void TurnByHalfAngle(TOutline& outline, int count, double ax, double az) {
    // The half angle lays the body along the chord of the arc instead of the entrance tangent.
    // With ax = 0.2 and az = 0, the point (1, 0, 0) goes to about (0.995, 0.0998, 0). A non-zero
    // az takes precedence over ax.
    for (int k = 1; k <= count; ++k) {
        TOutlinePoint& p = outline[k];
        if (az != 0) {
            const double q = az / 2;
            const double z = std::cos(q) * p.z + std::sin(q) * p.x;
            const double x = -std::sin(q) * p.z + std::cos(q) * p.x;
            p.z = z;
            p.x = x;
        } else {
            const double q = -ax / 2;
            const double x = std::cos(q) * p.x + std::sin(q) * p.y;
            const double y = -std::sin(q) * p.x + std::cos(q) * p.y;
            p.x = x;
            p.y = y;
        }
    }
}

double Gamma(int i) { return MassNumber * KinEnergy[i] / RestMass + 1; }

// The entrance polygon of 4n points around radius r at x.
void PolygonSection(TOutline& outline, int first, int n, double r, double x) {
    // r is the distance from the axis to the flat sides, so the corners lie further out, at r /
    // cos(Pi / 4n). For n = 1 this gives the square with corners (±r, ±r).
    const double R = r / std::cos(Pi / (4 * n));
    for (int l = 1; l <= n; ++l) {
        const double t = (l - 0.5) * (Pi / 2) / n;
        outline[first + l - 1] = {x, R * std::sin(t), R * std::cos(t)};
    }
    // A quarter turn of the first n points, (y, z) to (z, -y), continues the same sense of
    // rotation; the loop after it mirrors this half through the axis. The face factors rely on
    // this corner order.
    for (int l = n + 1; l <= 2 * n; ++l) {
        const TOutlinePoint& q = outline[first + l - n - 1];
        outline[first + l - 1] = {x, q.z, -q.y};
    }
    for (int l = 2 * n + 1; l <= 4 * n; ++l) {
        const TOutlinePoint& q = outline[first + l - 2 * n - 1];
        outline[first + l - 1] = {x, -q.y, -q.z};
    }
}

double Cross2(double vx, double vy, double wx, double wy) { return vx * wy - vy * wx; }

}  // namespace

void UnitBoxOutline(TOutline& outline, int i, bool diamond, double h, double L, double a, double e) {
    const double ys[4] = {diamond ? h : h, diamond ? 0 : h, diamond ? -h : -h, diamond ? 0 : -h};
    const double zs[4] = {diamond ? 0 : h, diamond ? -h : -h, diamond ? 0 : -h, diamond ? h : h};
    for (int k = 0; k < 4; ++k) {
        outline[k + 1] = {0, ys[k], zs[k]};
        outline[k + 5] = {L, ys[k], zs[k]};
    }
    int angles = i;
    if (UnitType[i] == "DWIGG") {
        // The slices of one wiggler share the angles of its first slice, found by walking back
        // over neighbours of the same group code. Position i still supplies the coordinates.
        const int set = WigglerSetOfUnit(i);
        if (set >= 1 && AuxWigglerSets[set].Slices >= 2)
            while (angles > 1 && UnitType[angles - 1] == "DWIGG" && UnitGroupCode[angles - 1] == UnitGroupCode[angles])
                --angles;
    }
    PlaceAll(outline, 8, PlacementOf(angles, i), a, e);
}

void BendBoxOutline(TOutline& outline, int& status, int i, double h, double L, double a, double e) {
    double ax, az;
    BendAngles(i, ax, az);
    // The half-size perpendicular to the bend plane is reduced, so a horizontal bend is drawn
    // flatter in height; without any bend angle the section stays square.
    double hz = h, hy = h;
    if (ax != 0) hz = 0.7 * h;
    if (az != 0) hy = 0.7 * hz;
    const double ys[4] = {hy, hy, -hy, -hy}, zs[4] = {hz, -hz, -hz, hz};
    for (int k = 0; k < 4; ++k) {
        outline[k + 1] = {0, ys[k], zs[k]};
        outline[k + 5] = {L, ys[k], zs[k]};
    }
    if (UnitType[i] == "SBEND" || UnitType[i] == "EBEND" || IsElectricDipole(i)) {
        const bool vertical = az != 0;
        const double angle = vertical ? az : ax;
        // The faces of a sector-type bend are sheared along x so that the inner side is shorter
        // than the outer one. For a horizontal bend with angle 0.2, edge angles 0 and hy = 1, each
        // end moves by tan(0.1), about 0.1003. An edge angle of half the bend angle gives no
        // shear.
        const double s1 = hy * TanSafe(std::fabs(angle) / 2 - EdgeAngle1[i]);
        const double s2 = hy * TanSafe(std::fabs(angle) / 2 - EdgeAngle2[i]);
        // Beyond this limit the two end faces would cross on the inner side. The early return
        // leaves the corners in local coordinates, and status is written only here: on success the
        // caller's value stands.
        if (s1 + s2 > L) {
            status = OutlineTooSmall;
            return;
        }
        const double sign = angle < 0 ? -1.0 : 1.0;
        for (int k = 1; k <= 8; ++k) {
            TOutlinePoint& p = outline[k];
            const double side = vertical ? p.z : p.y;
            const double s = k <= 4 ? s1 : -s2;
            p.x += side > 0 ? sign * s : -sign * s;
        }
    }
    TurnByHalfAngle(outline, 8, ax, az);
    PlaceAll(outline, 8, PlacementOf(i, i), a, e);
}

void BendFanOutline(TOutline& outline, int& status, int i, double L, double a, double e) {
    status = OutlineDrawn;
    const double gamma = Gamma(i);
    double ax, az;
    BendAngles(i, ax, az);
    // Leaving here keeps the outline untouched and avoids the division of 0 by 0 in D.
    if (ax == 0 && az == 0) {
        status = OutlineNothing;
        return;
    }
    const double w = ax != 0 ? 1 : 0, v = ax != 0 ? 0 : 1;
    const double C = ax + az;
    // D is half the bend angle plus 1/gamma, with the sign of the bend. After the turn by C / 2
    // the far corners, seen from corner 1, lie at C + 1/gamma and -1/gamma for a positive bend:
    // angle 0.2 and gamma 1000 give D = 0.101 and directions 0.201 and -0.001.
    const double D = C / (std::fabs(C) * gamma) + C / 2;
    const double x3 = L + 4 * L * std::cos(D), x4 = 5 * L * std::cos(D);
    outline[1] = {0, 0, 0};
    outline[2] = {L, 0, 0};
    outline[3] = {x3, w * TanSafe(D) * x3, v * TanSafe(D) * x3};
    outline[4] = {x4, -w * TanSafe(D) * x4, -v * TanSafe(D) * x4};
    TurnByHalfAngle(outline, 4, ax, az);
    PlaceAll(outline, 4, PlacementOf(i, i), a, e);
}

void ConeOutline(TOutline& outline, int& status, int i, double L, double a, double e) {
    status = OutlineDrawn;
    const double gamma = Gamma(i);
    // Point 1 is the apex and points 2..9 an octagon at distance 8 L, whose radius follows from
    // the half-opening 1/gamma; c puts the diagonal corners on the same circle. For L = 1 and
    // gamma = 100, R is about 0.08.
    const double A = 8 * L, R = A * std::tan(1 / gamma), c = 0.707 * R;
    outline[1] = {0, 0, 0};
    const double ys[8] = {R, c, 0, -c, -R, -c, 0, c}, zs[8] = {0, c, R, c, 0, -c, -R, -c};
    for (int k = 0; k < 8; ++k) outline[k + 2] = {A, ys[k], zs[k]};
    PlaceAll(outline, 9, PlacementOf(i, i), a, e);
}

void PolygonSectionOutline(TOutline& outline, int i, int n, double r, double L, double a, double e) {
    PolygonSection(outline, 1, n, r, 0);
    // The exit corner 4n + k lies opposite entrance corner k, a pairing PrismFaceFactors depends
    // on; the outline needs room for 8n points.
    for (int k = 1; k <= 4 * n; ++k) outline[4 * n + k] = {L, outline[k].y, outline[k].z};
    PlaceAll(outline, 8 * n, PlacementOf(i, i), a, e);
}

void FlatPolygonOutline(TOutline& outline, int i, int n, double r, double a, double e) {
    PolygonSection(outline, 1, n, r, 0);
    PlaceAll(outline, 4 * n, PlacementOf(i, i), a, e);
}

void FlatDiamondOutline(TOutline& outline, int i, double h, double a, double e) {
    outline[1] = {0, h, 0};
    outline[2] = {0, 0, -h};
    outline[3] = {0, -h, 0};
    outline[4] = {0, 0, h};
    PlaceAll(outline, 4, PlacementOf(i, i), a, e);
}

void BoxFaceFactors(TFaceFactors& factors, const TOutline& outline, double h, double L) {
    auto P = [&](int k) { return outline[k]; };
    // Each factor is a signed projected area over the true area: magnitude 1 for a face seen
    // square on, 0 edge-on. Averaging corners 1 and 4 cancels the shear of a horizontal bend,
    // whose sides have lengths L - s1 - s2 and L + s1 + s2.
    const double dx = ((P(1).x - P(5).x) + (P(4).x - P(8).x)) / 2, dy = ((P(1).y - P(5).y) + (P(4).y - P(8).y)) / 2;
    const double ux = ((P(3).x - P(2).x) + (P(7).x - P(6).x)) / 2, uy = ((P(3).y - P(2).y) + (P(7).y - P(6).y)) / 2;
    factors[1] = Cross2(P(2).x - P(1).x, P(2).y - P(1).y, dx, dy) / (2 * h * L);
    factors[2] = Cross2(dx, dy, ux, uy) / (2 * h * L);
    factors[3] = -factors[1];
    factors[4] = -factors[2];
    // The ends are computed each from its own corners, since sheared end faces need not be
    // parallel.
    factors[5] = ((P(2).y - P(1).y) * (P(1).x - P(4).x) - (P(2).x - P(1).x) * (P(1).y - P(4).y)) / (4 * h * h);
    factors[6] = -((P(5).x - P(8).x) * (P(6).y - P(5).y) - (P(5).y - P(8).y) * (P(6).x - P(5).x)) / (4 * h * h);
}

namespace {

// Half the side length of the polygon whose flat sides lie at distance b: for n = 2 about 0.414 b.
double HalfSide(int n, double b) { return n == 1 ? b : b * TanSafe(Pi / (4 * n)); }

double EndFaceExpression(const TOutline& o, int n, double s) {
    if (n == 1)
        return ((o[1].x - o[4].x) * (o[2].y - o[1].y) - (o[1].y - o[4].y) * (o[2].x - o[1].x)) / (4 * s * s);
    // Sides 4n to 1 and n to n + 1 are a quarter turn apart, so their cross product over (2s)^2
    // measures how far the end face is tilted from the viewer.
    return ((o[1].x - o[4 * n].x) * (o[n + 1].y - o[n].y) - (o[1].y - o[4 * n].y) * (o[n + 1].x - o[n].x)) /
           (4 * s * s);
}

}  // namespace

void PrismFaceFactors(TFaceFactors& factors, const TOutline& outline, int n, double b, double L) {
    const double s = HalfSide(n, b);
    const double dx = outline[1].x - outline[4 * n + 1].x, dy = outline[1].y - outline[4 * n + 1].y;
    // Half the side faces suffice, as face k + 2n is parallel to face k and looks the other way.
    // Stopping at 2n also keeps k + 1 inside the entrance section. For n = 2, faces 5..8 are
    // negated copies and 9 and 10 are the ends.
    for (int k = 1; k <= 2 * n; ++k)
        factors[k] = Cross2(outline[k + 1].x - outline[k].x, outline[k + 1].y - outline[k].y, dx, dy) / (2 * s * L);
    for (int k = 2 * n + 1; k <= 4 * n; ++k) factors[k] = -factors[k - 2 * n];
    factors[4 * n + 1] = EndFaceExpression(outline, n, s);
    factors[4 * n + 2] = -factors[4 * n + 1];
}

void FlatFaceFactor(double& factor, const TOutline& outline, int n, double b) {
    // A plate without thickness looks the same from both sides, so the sign is dropped.
    factor = std::fabs(EndFaceExpression(outline, n, HalfSide(n, b)));
}

int FacingBand(double f) {
    const double a = std::fabs(f);
    static const double limits[8] = {0.3, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95, 0.99};
    // The limits are exclusive: 0.65 gives band 3, exactly 0.3 gives band 1, and 0.99 or more
    // gives 8.
    for (int b = 0; b < 8; ++b)
        if (a < limits[b]) return b;
    return 8;
}

void SortIndexByValue(TDepthOrder& order, const TDepthValues& values, int first, int last) {
    // Selection sort of the units first..last - 1 by the sum of the values at their two ends,
    // smallest first. Values 1, 5, 2, 0 at positions 1..4 give sums 6, 7, 2 and the order 3, 1, 2.
    // values[last] is read as the end of the last unit.
    std::vector<char> taken(static_cast<std::size_t>(last - first + 1), 0);
    for (int slot = first; slot < last; ++slot) {
        double min = 1e12;
        int best = -1;
        for (int j = first; j < last; ++j) {
            if (taken[static_cast<std::size_t>(j - first)]) continue;
            // Taking the first free unit as default keeps the index valid even when no sum is
            // below the starting minimum; the strict comparison below leaves equal sums in
            // position order.
            if (best < 0) best = j;
            const double d = values[j] + values[j + 1];
            if (d < min) {
                min = d;
                best = j;
            }
        }
        order[slot] = best;
        taken[static_cast<std::size_t>(best - first)] = 1;
    }
    order[last] = 1;
}

}  // namespace latticor
