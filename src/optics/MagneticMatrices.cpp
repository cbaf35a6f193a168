// Matrix builders of the magnetic and drift-like units.
#include "optics/MagneticMatrices.h"

#include <cmath>
#include <string>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "core/OrbitAxis.h"
#include "optics/LatticeProducts.h"
#include "optics/MagnetPassage.h"
#include "optics/MatrixStore.h"
#include "optics/OrbitPathPassage.h"

namespace latticor {

double UnitGamma(int i, double AoverM) { return 1.0 + AoverM * KinEnergy[i]; }

namespace {

// The functions of x = sqrt(|K|) L that the plane block and the bend dispersion share, each formed once:
// s, c = sin x, cos x for K > 0, sinh x, cosh x for K < 0 (unused at K = 0). Below SmallArgument the ratios
// take the series of the helpers; above it they are the helpers' own quotients of s and c.
struct PlaneFunctions {
    double K, L, w, x, s = 0, c = 1;
    bool small;
    PlaneFunctions(double k, double l) : K(k), L(l), w(std::sqrt(std::fabs(k))), x(w * l) {
        small = std::fabs(x) < SmallArgument;
        if (K > 0.0) {
            s = std::sin(x);
            c = std::cos(x);
        } else if (K < 0.0) {
            const double ep = std::exp(x), em = std::exp(-x);
            c = (ep + em) / 2;  // cosh x
            s = (ep - em) / 2;  // sinh x
        }
    }
};

void BlockOf(const PlaneFunctions& f, double& b11, double& b12, double& b21, double& b22) {
    if (f.K == 0.0) {
        b11 = b22 = 1.0;
        b12 = f.L;
        b21 = 0.0;
        return;
    }
    b11 = b22 = f.c;
    if (f.K > 0.0) {
        b12 = f.L * (f.small ? SinOverX(f.x) : f.s / f.x);
        b21 = -f.w * f.s;
    } else {
        b12 = f.L * (f.small ? SinhOverX(f.x) : f.s / f.x);
        b21 = f.w * f.s;
    }
}

void DispersionOf(const PlaneFunctions& pf, double th, double f, double& d, double& dp, double& u) {
    const double L = pf.L, x = pf.x;
    if (pf.K >= 0.0) {
        d = f * th * L * (pf.small ? OneMinusCosOverX2(x) : (1 - pf.c) / (x * x));
        dp = f * th * (pf.small ? SinOverX(x) : pf.s / x);
        u = pf.small ? XMinusSinOverX3(x) : (x - pf.s) / (x * x * x);
    } else {
        d = -f * th * L * (pf.small ? OneMinusCoshOverX2(x) : (1 - pf.c) / (x * x));
        dp = f * th * (pf.small ? SinhOverX(x) : pf.s / x);
        u = -(pf.small ? XMinusSinhOverX3(x) : (x - pf.s) / (x * x * x));
    }
}

}  // namespace

void PlaneBlock(double K, double L, double& b11, double& b12, double& b21, double& b22) {
    BlockOf(PlaneFunctions(K, L), b11, b12, b21, b22);
}

void BendDispersion(double th, double K, double L, double f, double& d, double& dp, double& u) {
    DispersionOf(PlaneFunctions(K, L), th, f, d, dp, u);
}

void PlaneBlockWithDispersion(double K, double L, double th, double f, double& b11, double& b12, double& b21,
                              double& b22, double& d, double& dp, double& u) {
    const PlaneFunctions pf(K, L);
    BlockOf(pf, b11, b12, b21, b22);
    DispersionOf(pf, th, f, d, dp, u);
}

void SetPathLengthRow(TMatrix6& M, double r56) {
    M(5, 1) = -M(2, 6);
    M(5, 2) = -M(1, 6);
    M(5, 3) = -M(4, 6);
    M(5, 4) = -M(3, 6);
    M(5, 6) = r56;
}

namespace {

// The transverse block and the bend plane's dispersion of a magnet that the reference orbit crosses off its own
// axis, as OrbitGeometry leaves it (the tables of core/OrbitAxis.h): the magnet's own map, linearised about the
// orbit from where the unit begins to where it ends (its faces, or those of the bends beside it: PathEndsOf), in the
// orbit's frames. The bend plane is the unit's.
void OrbitPathBlock(int i, bool horizontal, TMatrix6& M) {
    const TAxisMagnet own = AxisMagnetNow(i);
    const double ownAngle = own.Angle, ownLength = own.Length, D = AxisMomentum[i];
    const bool bend = ownAngle != 0;
    // The magnet's frame: u = sigma w, w the lab offset of the bend plane; the bend turns towards -u (a
    // horizontal bend of positive angle towards -x, a vertical one towards +z, whose gradient focuses z by +k
    // and so u by -(-k)).
    const double sigma = !bend ? 1.0 : horizontal == (ownAngle > 0) ? 1.0 : -1.0;
    // The gradient on the magnet's own axis: the unit's holds the sextupole's feed-down at the orbit's mean
    // offset, which the passage takes along the path itself (that of a vertical unit is left in).
    const double k2 = horizontal ? SextKOf(i) : 0.0;
    const double xm = IntegrateEnds(AxisOffset[2 * i - 1], AxisSlope[2 * i - 1], AxisOffset[2 * i],
                                    AxisSlope[2 * i], UnitLength[i]) / UnitLength[i];
    const double k = QuadKOf(i) - (horizontal ? xm * k2 : 0.0);
    TMagnetPass m;
    m.H = std::fabs(ownAngle) / ownLength;
    m.L = ownLength;
    m.B0 = m.H / D;
    m.K = horizontal ? k : -k;
    m.S = sigma * k2;
    if (bend) {
        const double e1 = own.Face1, e2 = own.Face2;
        m.E1 = e1, m.E2 = e2;
        m.FringeExtent1 = BendFringeExtent(i, TBendFace::Entry);
        m.FringeExtent2 = BendFringeExtent(i, TBendFace::Exit);
    }
    // The orbit's slope in the straight frame before the magnet: the stored one is taken inside the entry face.
    const double w0 = AxisOffset[2 * i - 1], slope0 = AxisSlope[2 * i - 1] - m.H * TanSafe(m.E1) * w0;
    const TOrbitPassMap map = OrbitPassMap(m, sigma * w0, sigma * slope0, horizontal ? SpChKx : SpChKz,
                                           horizontal ? SpChKz : SpChKx, PathEndsOf(i));
    const int bendRow = horizontal ? 1 : 3, otherRow = horizontal ? 3 : 1;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            M(bendRow + r, bendRow + c) = map.U[r][c];
            M(otherRow + r, otherRow + c) = map.V[r][c];
        }
    M(bendRow, 6) = sigma * map.D[0];
    M(bendRow + 1, 6) = sigma * map.D[1];
    M(otherRow, 6) = M(otherRow + 1, 6) = 0;
}

// The path-length row of a map M whose transverse block and dispersion are set, from the symplectic condition:
// R5j = R16 R2j - R26 R1j + R36 R4j - R46 R3j, and R56 r56. (The bend's own rows -R26, -R16, -R46, -R36 are its
// special case, which a map about an orbit through faces and gradients is not.)
void SetSymplecticPathLengthRow(TMatrix6& M, double r56) {
    for (int c = 1; c <= 4; ++c)
        M(5, c) = M(1, 6) * M(2, c) - M(2, 6) * M(1, c) + M(3, 6) * M(4, c) - M(4, 6) * M(3, c);
    M(5, 6) = r56;
}

// The magnet's own map about the orbit of position i's path in both planes of its own frame, turned into the
// rebuilt unit's frame, the planes coupled: about the path's orbit, or about one that enters displaced from it by
// shift (x, x', z, z' of the unit's frame, outside the magnet) at 1 + delta times its momentum.
void OrbitPathMap4(int i, bool horizontal, double delta, const double shift[4], double M4[4][4], double D4out[4]) {
    const TAxisMagnet own = AxisMagnetNow(i);
    const double D = AxisMomentum[i] * (1 + delta);
    const bool bend = own.Angle != 0;
    // The plane the magnet bends in (its own x for one that does not bend) is w, the other o; u = sigma w.
    const bool ownVertical = bend && !horizontal;
    const double sigma = !bend ? 1.0 : !ownVertical == (own.Angle > 0) ? 1.0 : -1.0;
    // The sextupole strength is the normal sextupole of the magnet's rolled frame: a horizontal magnet's own, turned
    // with u, and a vertical bend's skew one (its passage's A, whichever way it bends). The gradient on the
    // magnet's own axis: the unit's holds the sextupole's feed-down at the orbit's mean offset along the rolled
    // frame's x (w, or o for a vertical bend), which the passage takes along the path itself, with the skew
    // feed-down of the other offset that couples the planes.
    const double k2 = SextKOf(i);
    const double xm = ownVertical ? IntegrateEnds(AxisCross[2 * i - 1], AxisCrossSlope[2 * i - 1], AxisCross[2 * i],
                                                  AxisCrossSlope[2 * i], UnitLength[i]) / UnitLength[i]
                                  : IntegrateEnds(AxisOffset[2 * i - 1], AxisSlope[2 * i - 1], AxisOffset[2 * i],
                                                  AxisSlope[2 * i], UnitLength[i]) / UnitLength[i];
    const double k = (QuadKOf(i) - xm * k2) / (1 + delta), k2d = k2 / (1 + delta);
    TMagnetPass m;
    m.H = std::fabs(own.Angle) / own.Length;
    m.L = own.Length;
    m.B0 = m.H / D;
    m.K = ownVertical ? -k : k;
    m.S = ownVertical ? 0.0 : sigma * k2d;
    m.A = ownVertical ? k2d : 0.0;
    if (bend) {
        m.E1 = own.Face1, m.E2 = own.Face2;
        m.FringeExtent1 = BendFringeExtent(i, TBendFace::Entry);
        m.FringeExtent2 = BendFringeExtent(i, TBendFace::Exit);
    }
    // The magnet's frame is the unit's rolled by AxisRoll: x_own = R x_unit; M_unit = R^T M_own R.
    const double cr = std::cos(AxisRoll[i]), sr = std::sin(AxisRoll[i]);
    const double R[4][4] = {{cr, 0, sr, 0}, {0, cr, 0, sr}, {-sr, 0, cr, 0}, {0, -sr, 0, cr}};
    double shiftOwn[4];
    for (int r = 0; r < 4; ++r) {
        shiftOwn[r] = 0;
        for (int c = 0; c < 4; ++c) shiftOwn[r] += R[r][c] * shift[c];
    }
    const int wRow = ownVertical ? 2 : 0, oRow = ownVertical ? 0 : 2;
    // The shift is given where the path's orbit crosses the entry face, which lies its offset times tan(e1) behind
    // the plane of the magnet's entrance (or where the unit begins on a bend's face behind it); the passage starts on
    // that plane.
    const TMapEnds ends = PathEndsOf(i);
    const double behind = ends.OwnEntry ? sigma * AxisOffset[2 * i - 1] * TanSafe(m.E1) : ends.Entry;
    shiftOwn[wRow] -= shiftOwn[wRow + 1] * behind;
    shiftOwn[oRow] -= shiftOwn[oRow + 1] * behind;
    // The orbit's slopes in the straight frame before the magnet: the stored ones are taken inside the entry face.
    const double w0 = AxisOffset[2 * i - 1] + shiftOwn[wRow], o0 = AxisCross[2 * i - 1] + shiftOwn[oRow];
    const double t1 = m.H * TanSafe(m.E1);
    const double slopeW = AxisSlope[2 * i - 1] - t1 * AxisOffset[2 * i - 1] + shiftOwn[wRow + 1];
    const double slopeO = AxisCrossSlope[2 * i - 1] + t1 * AxisCross[2 * i - 1] + shiftOwn[oRow + 1];
    const TOrbitPassMap4 map = OrbitPassMap4(m, sigma * w0, sigma * slopeW, o0, slopeO,
                                             ownVertical ? SpChKz : SpChKx, ownVertical ? SpChKx : SpChKz, ends);
    // From (u, u', v, v') to the magnet's frame (x, x', z, z'): its x is u (w = sigma u) or v for a vertical bend.
    double P[4][4] = {}, own4[4][4], D4[4];
    P[wRow][0] = P[wRow + 1][1] = sigma;
    P[oRow][2] = P[oRow + 1][3] = 1;
    for (int r = 0; r < 4; ++r) {
        D4[r] = 0;
        for (int a = 0; a < 4; ++a) D4[r] += P[r][a] * map.D[a];
        for (int c = 0; c < 4; ++c) {
            // P is its own inverse's transpose: P M P^T.
            double v = 0;
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b) v += P[r][a] * map.M[a][b] * P[c][b];
            own4[r][c] = v;
        }
    }
    for (int r = 0; r < 4; ++r) {
        double d = 0;
        for (int a = 0; a < 4; ++a) d += R[a][r] * D4[a];
        D4out[r] = d;
        for (int c = 0; c < 4; ++c) {
            double v = 0;
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b) v += R[a][r] * own4[a][b] * R[b][c];
            M4[r][c] = v;
        }
    }
}

// The same for a path that leaves the magnet's mid-plane or a magnet rolled against its rebuilt unit (AxisCross,
// AxisCrossSlope, AxisRoll), with its path-length row.
void OrbitPathBlockAcross(int i, bool horizontal, double r56, TMatrix6& M) {
    const double none[4] = {0, 0, 0, 0};
    double M4[4][4], D4[4];
    OrbitPathMap4(i, horizontal, 0.0, none, M4, D4);
    for (int r = 0; r < 4; ++r) {
        M(r + 1, 6) = D4[r];
        for (int c = 0; c < 4; ++c) M(r + 1, c + 1) = M4[r][c];
    }
    SetSymplecticPathLengthRow(M, r56);
}

}  // namespace

void OrbitPathMapNear(int i, double delta, const double shift[4], double M[4][4]) {
    const bool horizontal = AxisPathHorizontal(i);
    const double none[4] = {0, 0, 0, 0};
    double M0[4][4], D0[4], Mn[4][4], Dn[4];
    OrbitPathMap4(i, horizontal, 0.0, none, M0, D0);
    OrbitPathMap4(i, horizontal, delta, shift, Mn, Dn);
    // The near orbit crosses the faces at other points: to first order its planes there lie along it from the path
    // orbit's by its offset in the bend plane times tan(e), downstream at the entry and upstream at the exit for
    // an offset away from the bend's centre (the wedge of a positive face angle lies outside the sector there).
    // Drifts between the two take its map back to the path orbit's planes.
    const TAxisMagnet own = AxisMagnetNow(i);
    double ds1 = 0, ds2 = 0;
    if (own.Angle != 0) {
        const bool ownVertical = !horizontal;
        const double sigma = !ownVertical == (own.Angle > 0) ? 1.0 : -1.0;
        const double cr = std::cos(AxisRoll[i]), sr = std::sin(AxisRoll[i]);
        double exitShift[4];
        for (int r = 0; r < 4; ++r) {
            exitShift[r] = D0[r] * delta;
            for (int c = 0; c < 4; ++c) exitShift[r] += M0[r][c] * shift[c];
        }
        // The bend plane's offset of the magnet's own frame, x_own = cos r x + sin r z, z_own = -sin r x + cos r z.
        const auto bendOffset = [&](const double v[4]) {
            return sigma * (ownVertical ? -sr * v[0] + cr * v[2] : cr * v[0] + sr * v[2]);
        };
        // Where the unit ends on the face of the bend that follows it, its own exit face moves no plane.
        ds1 = bendOffset(shift) * TanSafe(own.Face1);
        ds2 = PathEndsOf(i).OwnExit ? -bendOffset(exitShift) * TanSafe(own.Face2) : 0.0;
    }
    // M = drift(-ds2) Mn drift(ds1): the drift moves x by x' s and z by z' s.
    double A[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) A[r][c] = Mn[r][c] + (c == 1 || c == 3 ? ds1 * Mn[r][c - 1] : 0.0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) M[r][c] = A[r][c] - (r == 0 || r == 2 ? ds2 * A[r + 1][c] : 0.0);
}

namespace {

void SetPlane(TMatrix6& M, int first, double K, double L) {
    PlaneBlock(K, L, M(first, first), M(first, first + 1), M(first + 1, first), M(first + 1, first + 1));
}

// Identity with the drift-like longitudinal term L / gamma^2.
TMatrix6 LongitudinalIdentity(double L, double gamma) {
    TMatrix6 M = TMatrix6::Identity();
    M(5, 6) = L / (gamma * gamma);
    return M;
}

}  // namespace

void DriftMatrix(int i, double AoverM) {
    const double gamma = UnitGamma(i, AoverM);
    RelGamma = gamma;
    const double L = UnitLength[i];
    TMatrix6 M = LongitudinalIdentity(L, gamma);
    M(1, 2) = M(3, 4) = L;
    StoreElemMatrix(M, i);
}

void QuadMatrix(int i, double AoverM) {
    if (SpChKx == 0.0 && SpChKz == 0.0 && QuadK[i] == 0.0 && SkewQuadK[i] == 0.0 && EQuadK[i] == 0.0 &&
        EMultipoleKnL[i] == 0.0) {
        DriftMatrix(i, AoverM);
        return;
    }
    const double gamma = UnitGamma(i, AoverM);
    RelGamma = gamma;
    const double L = UnitLength[i];
    const auto& type = UnitType[i];
    TMatrix6 M = LongitudinalIdentity(L, gamma);
    if (type == "EPOLE" && L == 0.0) {
        // A thin electrostatic quadrupole: the limit of the thick lens for L -> 0 at fixed kL.
        const double kL = EMultipoleKnLOf(i);
        M(2, 1) = kL;
        M(4, 3) = -kL;
        StoreElemMatrix(M, i);
        RollIfSet(i);
        return;
    }
    double k = 0.0;
    if (type == "QUADR" || type == "SBEND" || type == "RBEND") k = QuadKOf(i);
    else if (type == "SKEWQ") k = SkewQuadKOf(i);
    else if (type == "EQUAD") k = EQuadKOf(i);
    else if (type == "EPOLE") k = EMultipoleKnLOf(i) / L;
    const double Kx = -k - SpChKx;  // x'' = -Kx x
    const double Kz = k - SpChKz;
    SetPlane(M, 1, Kx, L);
    SetPlane(M, 3, Kz, L);
    StoreElemMatrix(M, i);
    RollIfSet(i);
}

void SkewQuadMatrix(int i, double AoverM) {
    if (SpChKx == 0.0 && SpChKz == 0.0 && SkewQuadK[i] == 0.0 && EMultipoleKnL[i] == 0.0) {
        DriftMatrix(i, AoverM);
        return;
    }
    const double roll = RollAngle[i];
    RollAngle[i] = 0.0;
    QuadMatrix(i, AoverM);
    RollAngle[i] = roll;
    // Rot(-pi/4) Q Rot(pi/4): the sums of the plane blocks on the diagonal, their differences off it.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c) {
            PosTable& x = RTable(r, c);
            PosTable& z = RTable(r + 2, c + 2);
            const double sum = (x[i] + z[i]) / 2.0, diff = (x[i] - z[i]) / 2.0;
            x[i] = z[i] = sum;
            RTable(r, c + 2)[i] = diff;
            RTable(r + 2, c)[i] = diff;
        }
    RollIfSet(i);
}

TMatrix6 SolenoidBlock(double K, double L, int end1, int end2) {
    const double theta = K * L;
    const double c = std::cos(theta), s = std::sin(theta);
    const double sOverK = L * SinOverX(theta);
    const double oneMinusCOverK = L * OneMinusCosOverX(theta);

    // Body in the field, kinetic coordinates: x'' = -K z', z'' = K x'.
    TMatrix6 body = TMatrix6::Identity();
    body(1, 2) = sOverK;  body(1, 4) = -oneMinusCOverK;
    body(2, 2) = c;       body(2, 4) = -s;
    body(3, 2) = oneMinusCOverK; body(3, 4) = sOverK;
    body(4, 2) = s;       body(4, 4) = c;

    // End-plate kick for an end code: the jump of the kinetic slopes where the field starts (sign +1) or
    // ends (sign -1). Round hole: half the field in each plane; a slot leaves the whole fringe field in the
    // plane across it (vertical slot: z' kick from x; horizontal slot: x' kick from z).
    auto endKick = [K](int code, double sign, TMatrix6& E) {
        E = TMatrix6::Identity();
        switch (code) {
            case -1: E(4, 1) = sign * K; return true;
            case 0: E(4, 1) = sign * K / 2.0; E(2, 3) = -sign * K / 2.0; return true;
            case 1: E(2, 3) = -sign * K; return true;
            case -999: return false;
            default: return true;
        }
    };
    TMatrix6 M = body, E;
    if (endKick(end1, 1.0, E)) MultiplyMatrixN(4, E, M);  // M := B x E1
    if (endKick(end2, -1.0, E)) {
        MultiplyMatrixN(4, M, E);  // E := E2 x M
        M = E;
    }
    TMatrix6 out = TMatrix6::Identity();
    for (int r = 1; r <= 4; ++r)
        for (int cc = 1; cc <= 4; ++cc) {
            const bool cross = (r <= 2) != (cc <= 2);
            out(r, cc) = cross ? -M(r, cc) : M(r, cc);
        }
    return out;
}

namespace {

// The matrix of the solenoid at i that the reference orbit crosses off its axis (the path of core/OrbitAxis.h, in
// the unit's frame): its passage, ends included, for the orbit's momentum, linearised about the orbit from the plane
// of its entrance to that of its exit in the orbit's frames (from and to the face of a bend beside it, PathEndsOf),
// with the path-length row the symplectic condition gives; a slotted solenoid's roll turns the orbit into its own
// frame and the map back.
TMatrix6 SolenoidPathMatrix(int i, double gamma) {
    const TSolenoidPass pass{SolenoidKOf(i), AxisMagnetNow(i).Length, SolenoidEnd1[i], SolenoidEnd2[i]};
    double x = AxisOffset[2 * i - 1], xp = AxisSlope[2 * i - 1], z = AxisCross[2 * i - 1],
           zp = AxisCrossSlope[2 * i - 1];
    if (SolenoidSlotted(i) && RollAngle[i] != 0) {
        // x_own = cos r x + sin r z.
        const double c = std::cos(RollAngle[i]), s = std::sin(RollAngle[i]);
        const double x0 = x, xp0 = xp;
        x = c * x0 + s * z, z = -s * x0 + c * z;
        xp = c * xp0 + s * zp, zp = -s * xp0 + c * zp;
    }
    const TOrbitPassMap4 map = SolenoidOrbitMap(pass, x, xp, z, zp, PathEndsOf(i));
    TMatrix6 M = TMatrix6::Identity();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) M(r + 1, c + 1) = map.M[r][c];
        M(r + 1, 6) = map.D[r];
    }
    SetSymplecticPathLengthRow(M, UnitLength[i] / (gamma * gamma));
    return M;
}

}  // namespace

void SolenoidMatrix(int i, double AoverM) {
    if (AxisPathUsable(i)) {
        const double gamma = UnitGamma(i, AoverM);
        RelGamma = gamma;
        StoreElemMatrix(SolenoidPathMatrix(i, gamma), i);
        if (SolenoidSlotted(i)) RollIfSet(i);
        return;
    }
    if (SolenoidK[i] == 0.0) {
        DriftMatrix(i, AoverM);
        return;
    }
    const double gamma = UnitGamma(i, AoverM);
    RelGamma = gamma;
    const double L = UnitLength[i];
    const TMatrix6 block = SolenoidBlock(SolenoidKOf(i), L, SolenoidEnd1[i], SolenoidEnd2[i]);
    TMatrix6 out = LongitudinalIdentity(L, gamma);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) out(r, c) = block(r, c);
    StoreElemMatrix(out, i);
    if (SolenoidSlotted(i)) RollIfSet(i);
}

bool SolenoidSlotted(int i) { return std::abs(SolenoidEnd1[i]) == 1 || std::abs(SolenoidEnd2[i]) == 1; }

void ThinQuadMatrix(int i) {
    const double kL = ThinQuadKLOf(i);
    TMatrix6 M = TMatrix6::Identity();
    M(2, 1) = kL;
    M(4, 3) = -kL;
    StoreElemMatrix(M, i);
    RollIfSet(i);
}

void MultipoleMatrix(int i) {
    const int n = MultipoleOrder[i];
    TMatrix6 M = TMatrix6::Identity();
    if (std::abs(n) >= 3 || n == 0) {
        StoreElemMatrix(M, i);
        return;
    }
    const double knL = MultipoleKnLOf(i);
    switch (n) {
        case 2: M(2, 1) = knL; M(4, 3) = -knL; break;
        case -2: M(2, 3) = M(4, 1) = knL; break;
        // A positive knL deflects towards +x (to the right) or +z (upwards), as the survey lays it out: a bend
        // of angle -knL horizontally, +knL vertically, to first order in its angle w as its length L goes to 0:
        // R16 = w L/2 and R56 = L/gamma^2 - w^2 L/6 vanish, R26 = w (R46 = -w), and the path-length row
        // R51 = -R26, R52 = -R16, R53 = -R46, R54 = -R36 keeps the matrix symplectic. The body focusing w^2/L
        // is of second order in w and belongs to a bend's length, which a thin dipole does not have.
        case 1: M(2, 6) = -knL; break;
        default: M(4, 6) = -knL; break;  // n = -1
    }
    if (n == 1 || n == -1) SetPathLengthRow(M, 0.0);
    StoreElemMatrix(M, i);
    RollIfSet(i);
}

void BendMatrix(int i, double AoverM) {
    // A magnet that the reference orbit crosses off its axis: its own map about the orbit, faces included (an
    // orbit along the axis has the magnet's own matrix), while its row bends in the plane the path was made for
    // (or not at all: an edit that takes the angle through zero moves the optics on through it).
    const bool orbitPath = AxisPathUsable(i);
    if (BendAngleX[i] == 0.0 && BendAngleZ[i] == 0.0 && !orbitPath) {
        QuadMatrix(i, AoverM);
        return;
    }
    const double L = UnitLength[i];
    if (L == 0.0) RefuseUndefined("A bending magnet of zero length has no curvature (position " +
                                  std::to_string(i) + ").");
    const double gamma = UnitGamma(i, AoverM);
    RelGamma = gamma;
    const double k = QuadKOf(i);

    const bool horizontal = orbitPath ? AxisPathHorizontal(i) : BendAngleX[i] != 0.0;
    const double th = horizontal ? BendAngleXOf(i) : BendAngleZOf(i);
    const double h = th / L;
    const double Kx = (horizontal ? h * h : 0.0) - k - SpChKx;
    const double Kz = (horizontal ? 0.0 : h * h) + k - SpChKz;

    TMatrix6 M = TMatrix6::Identity();

    // Dispersion of the bending plane, D'' + K D = h: D = h L^2 (1 - cos x)/x^2, D' = h L sin(x)/x with
    // x = sqrt(K) L (the hyperbolic forms for K < 0, the limits h L^2/2 and h L for K = 0). Path length
    // of the reference per unit dp/p: -h times the integral of D, giving R56 = -th^2 L u + L/gamma^2 with
    // u = (x - sin x)/x^3, or (sinh x - x)/x^3 for K < 0 (u = 1/6 at K = 0).
    double d, dp, u;
    const int bendRow = horizontal ? 1 : 3, otherRow = horizontal ? 3 : 1;
    PlaneBlockWithDispersion(horizontal ? Kx : Kz, L, th, 1.0, M(bendRow, bendRow), M(bendRow, bendRow + 1),
                             M(bendRow + 1, bendRow), M(bendRow + 1, bendRow + 1), d, dp, u);
    SetPlane(M, otherRow, horizontal ? Kz : Kx, L);

    if (horizontal) {
        M(1, 6) = d;
        M(2, 6) = dp;
    } else {
        M(3, 6) = -d;
        M(4, 6) = -dp;
    }
    const double r56 = -th * th * L * u + L / (gamma * gamma);
    if (orbitPath && AxisPathAcross(i)) {
        OrbitPathBlockAcross(i, horizontal, r56, M);
    } else if (orbitPath) {
        OrbitPathBlock(i, horizontal, M);
        SetSymplecticPathLengthRow(M, r56);
    } else {
        SetPathLengthRow(M, r56);
    }
    if (orbitPath) {
        StoreElemMatrix(M, i);
        RollIfSet(i);
        return;
    }

    // Pole-face edges: thin lenses of the bend plane |h| tan e, of the other plane -|h| tan(e - psi), with the
    // fringe-field correction psi.
    const double ha = std::fabs(h);
    auto edge = [&](TBendFace face, double e, double& Tx, double& Tz) {
        const double bendPlane = ha * TanSafe(e);
        const double otherPlane = -ha * TanSafe(e - BendFringeCorrection(i, face, ha, e));
        Tx = horizontal ? bendPlane : otherPlane;
        Tz = horizontal ? otherPlane : bendPlane;
    };
    double Tx, Tz;
    edge(TBendFace::Entry, EdgeAngle1[i], Tx, Tz);
    for (int r = 1; r <= 6; ++r) {  // M := M x E1
        M(r, 1) += Tx * M(r, 2);
        M(r, 3) += Tz * M(r, 4);
    }
    edge(TBendFace::Exit, EdgeAngle2[i], Tx, Tz);
    for (int c = 1; c <= 6; ++c) {  // M := E2 x M
        M(2, c) += Tx * M(1, c);
        M(4, c) += Tz * M(3, c);
    }
    StoreElemMatrix(M, i);
    RollIfSet(i);
}

void UserMatrix(int i) {
    TMatrix6 M = TMatrix6::Identity();
    const int set = MatrixSetOfUnit(i);
    if (set >= 1) {
        const auto& values = AuxMatrixSets[set].Matrix;
        for (int k = 0; k < 36; ++k) M.m[static_cast<std::size_t>(k)] = values[k + 1];
    }
    StoreElemMatrix(M, i);
    RollIfSet(i);
}

}  // namespace latticor
