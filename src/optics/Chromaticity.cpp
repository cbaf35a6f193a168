// Paraxial chromaticity of rings and lines by the thin-lens formula (1) and the second formula (2).
//
// Both are first-order perturbation sums. About the closed orbit of a particle of momentum deviation delta
// (x = D delta) the transverse motion of each plane gains, in canonical variables (x, p = p_x / p0), the
// Hamiltonian density delta (A x^2 + 2 B x p + C p^2) / 2. That changes the tune by delta / (4 pi) times the
// integral of A beta - 2 B alpha + C gamma. In a line whose entry Twiss values are held, the phase advance of the
// whole line changes by delta times the integral of A u^2 + 2 B u u' + C u'^2, u the trajectory that ends with
// u = 0, u' = -1 / sqrt(beta) at the exit: with M the map from s to the exit, (u, u') = (M12, -M11) / sqrt(beta).
// The ring and line forms therefore share every term; they differ only in the moments (b, a, g) the terms are
// weighted with, (beta, alpha, gamma) or (u^2, -u u', u'^2), which both move through a unit as W -> M W M^T,
// W = [[b, -a], [-a, g]].
//
// The kinetic term -p^2 delta / 2 (C = -1 everywhere) is written as the focusing term -K b of every unit and
// lens, K the effective strength (x'' = -K x): over a ring the two integrals are equal, as gamma = K beta - alpha';
// in a line their difference, -u u' at the entry, is the change of the entry ellipse from slopes to canonical
// momenta, so that the K form gives the derivative of the phase advance that the line's own Twiss propagation at
// delta (strengths over 1 + delta, same entry values) gives.
//
// In a coupled ring the same holds mode by mode with the 4x4 beta matrix B_k of each normal mode, 4 pi dQ_k =
// integral of tr(S B_k) for the Hessian S of the Hamiltonian density; B_k moves as M B M^T. The uncoupled forms are
// the case B_1 = diag(W_x, 0), B_2 = diag(0, W_z). Every term is computed in the frame of its unit (rolled units,
// skew quadrupoles), and the x-z entries of S appear where the orbit of one plane passes a magnet off its axis in
// the other: a vertical offset in a normal sextupole, in a horizontal bend.
//
// Each term is accumulated as c = 4 pi dQ/delta (ring) or d mu/delta (line).
#include "optics/Chromaticity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "core/OrbitAxis.h"
#include "optics/ElectricPassage.h"
#include "optics/ElementIntegrals.h"
#include "optics/HelicalMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/MagneticMatrices.h"
#include "optics/MatrixStore.h"
#include "optics/SigmaMatrices.h"
#include "optics/TengEdwards.h"

namespace latticor {

namespace {

// Moments of one plane: Twiss values (ring forms) or the products of the line's closing trajectory.
struct Moment {
    double b = 0, a = 0, g = 0;
};

// m W m^T for the 2x2 block m.
Moment Carry(const Moment& w, double m11, double m12, double m21, double m22) {
    return {m11 * m11 * w.b - 2 * m11 * m12 * w.a + m12 * m12 * w.g,
            -m11 * m21 * w.b + (m11 * m22 + m12 * m21) * w.a - m12 * m22 * w.g,
            m21 * m21 * w.b - 2 * m21 * m22 * w.a + m22 * m22 * w.g};
}

// A 2x2 block of one plane.
struct Block {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1;
};

// The symmetric 4x4 moment matrix of one mode in (x, x', z, z'): its plane blocks W_x, W_z (b = B11, a = -B12,
// g = B22) and its coupling block, B(x, z), B(x, z'), B(x', z), B(x', z').
struct Moments {
    Moment x, z;
    double xz = 0, xq = 0, pz = 0, pq = 0;
};

// B carried by the block-diagonal map diag(mx, mz): the plane blocks by their own, the coupling block as
// mx X mz^T (a zero one stays zero).
Moments Carry(const Moments& w, const Block& mx, const Block& mz) {
    Moments r;
    r.x = Carry(w.x, mx.m11, mx.m12, mx.m21, mx.m22);
    r.z = Carry(w.z, mz.m11, mz.m12, mz.m21, mz.m22);
    if (w.xz == 0 && w.xq == 0 && w.pz == 0 && w.pq == 0) return r;
    const double y11 = mx.m11 * w.xz + mx.m12 * w.pz, y12 = mx.m11 * w.xq + mx.m12 * w.pq;
    const double y21 = mx.m21 * w.xz + mx.m22 * w.pz, y22 = mx.m21 * w.xq + mx.m22 * w.pq;
    r.xz = y11 * mz.m11 + y12 * mz.m12;
    r.xq = y11 * mz.m21 + y12 * mz.m22;
    r.pz = y21 * mz.m11 + y22 * mz.m12;
    r.pq = y21 * mz.m21 + y22 * mz.m22;
    return r;
}

using Matrix4 = std::array<std::array<double, 4>, 4>;

// B as the upper-left 4x4 block of a matrix.
TMatrix6 Full(const Moments& w) {
    TMatrix6 B;
    B(1, 1) = w.x.b, B(1, 2) = B(2, 1) = -w.x.a, B(2, 2) = w.x.g;
    B(3, 3) = w.z.b, B(3, 4) = B(4, 3) = -w.z.a, B(4, 4) = w.z.g;
    B(1, 3) = B(3, 1) = w.xz, B(1, 4) = B(4, 1) = w.xq, B(2, 3) = B(3, 2) = w.pz, B(2, 4) = B(4, 2) = w.pq;
    return B;
}

Moments Reduced(const TMatrix6& B) {
    Moments w;
    w.x = {B(1, 1), -0.5 * (B(1, 2) + B(2, 1)), B(2, 2)};
    w.z = {B(3, 3), -0.5 * (B(3, 4) + B(4, 3)), B(4, 4)};
    w.xz = 0.5 * (B(1, 3) + B(3, 1));
    w.xq = 0.5 * (B(1, 4) + B(4, 1));
    w.pz = 0.5 * (B(2, 3) + B(3, 2));
    w.pq = 0.5 * (B(2, 4) + B(4, 2));
    return w;
}

// tr(-J E B), J the symplectic unit [[0, 1], [-1, 0]] in each plane: the change of 4 pi Q of the mode of B that
// the perturbation I + delta E of the map acting where B stands makes.
double PerturbationTrace(const Matrix4& E, const TMatrix6& B) {
    double t = 0;
    for (int j = 0; j < 4; ++j)
        t += -E[1][j] * B(j + 1, 1) + E[0][j] * B(j + 1, 2) - E[3][j] * B(j + 1, 3) + E[2][j] * B(j + 1, 4);
    return t;
}

// Moments and dispersion at one point: of the two normal modes (count 2), or of the planes of uncoupled optics
// (count 1: w[0] holds W_x and W_z, no coupling block), whose x-block terms go to the first sum and whose
// z-block terms to the second.
struct Optics {
    std::array<Moments, 2> w;
    std::size_t count = 2;
    double dx = 0, dpx = 0, dz = 0, dpz = 0;
};

using Sums = std::array<double, 2>;

// Adds the terms of moments k, parted into those of its x block, its z block and its coupling block.
void Add(const Optics& o, std::size_t k, double x, double z, double cross, Sums& c) {
    if (o.count == 1) {
        c[0] += x;
        c[1] += z;
    } else {
        c[k] += x + z + cross;
    }
}

// The planes of uncoupled optics as two modes, W_x alone and W_z alone.
Optics AsModes(const Optics& o) {
    if (o.count == 2) return o;
    Optics r = o;
    r.count = 2;
    r.w[0] = {o.w[0].x, {}};
    r.w[1] = {{}, o.w[0].z};
    return r;
}

// The optics in the frame of a unit rolled by a (x_unit = cos a x + sin a z, the matrices' roll): the moments as
// Rot B Rot^T, the dispersion as Rot D.
Optics InUnitFrame(const Optics& o, double a) {
    TMatrix6 rot;
    RotationMatrix6(rot, a);
    Optics r = AsModes(o);
    for (Moments& w : r.w) {
        TMatrix6 B = Full(w);
        TransformMatrix4(rot, B);
        w = Reduced(B);
    }
    const double d[4] = {o.dx, o.dpx, o.dz, o.dpz};
    double e[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) e[i] += rot(i + 1, j + 1) * d[j];
    r.dx = e[0], r.dpx = e[1], r.dz = e[2], r.dpz = e[3];
    return r;
}

// The body of a QUADR, SEXTU, SBEND, RBEND or SKEWQ unit (in its own frame) as its matrix has it: effective
// strengths Kx, Kz, gradient k, sextupole k2, and for a bend the frame of its bending plane. In that frame u
// points out of the bend, the curvature hb = |h| > 0 and the gradient kb focuses u by -kb: for a horizontal bend
// u = sign(h) x and kb = k, for a vertical one u = -sign(h) z and kb = -k. D_u = sigma D_w of the lab plane w;
// hs = hb sigma.
struct Body {
    double L = 0, Kx = 0, Kz = 0, k2 = 0;
    bool bend = false, horizontal = true;
    double hb = 0, hs = 0, sigma = 0, kb = 0, theta = 0;
    double qBend1 = 0, qOther1 = 0, t1 = 0, qBend2 = 0, qOther2 = 0, t2 = 0;
    // The gradient's wedge at each face: e sec^3 e of the bend plane, e sec e of the other (see FaceTerms).
    double gBend1 = 0, gOther1 = 0, gBend2 = 0, gOther2 = 0;
    // The fringe correction psi of each face, its derivative by the crossing angle and tan(e - psi) (see
    // FaceTerms).
    double psi1 = 0, dpsi1 = 0, tOther1 = 0, psi2 = 0, dpsi2 = 0, tOther2 = 0;
};

// Face lenses as the bend matrix has them: bend plane |h| tan e, other plane -|h| tan(e - psi), psi the face's
// fringe correction (BendFringeCorrection), with dpsi its derivative by the crossing angle, psi tan e (3 - sin^2
// e) / (1 + sin^2 e) of psi's (1 + sin^2 e) / cos e; and the factors gBend = e sec^3 e, gOther = e sec e of the
// gradient's wedge there.
void FaceLenses(int i, TBendFace face, double hb, double e, double& qBend, double& qOther, double& t,
                double& gBend, double& gOther, double& psi, double& dpsi, double& tOther) {
    t = TanSafe(e);
    qBend = hb * t;
    psi = BendFringeCorrection(i, face, hb, e);
    double sn2 = 0, onePlusSin2 = 0, cosine = 0;
    FaceAngleTerms(face, e, sn2, onePlusSin2, cosine);
    dpsi = psi * t * (3 - sn2) / onePlusSin2;
    tOther = TanSafe(e - psi);
    qOther = -hb * tOther;
    const double sec2 = 1 + t * t;
    gOther = e * std::sqrt(sec2);
    gBend = gOther * sec2;
}

Body BodyOf(int i) {
    Body u;
    u.L = UnitLength[i];
    const std::string_view type = UnitType[i].view();
    if (type == "SKEWQ") {
        const double k = SkewQuadKOf(i);
        u.Kx = -k;
        u.Kz = k;
        return u;
    }
    const bool magneticBend = type == "SBEND" || type == "RBEND";
    const double k = type == "SEXTU" ? 0.0 : QuadKOf(i);
    u.k2 = SextKOf(i);
    u.Kx = -k;
    u.Kz = k;
    if (!magneticBend || (BendAngleX[i] == 0 && BendAngleZ[i] == 0)) return u;
    u.horizontal = BendAngleX[i] != 0;
    u.theta = u.horizontal ? BendAngleXOf(i) : BendAngleZOf(i);
    const double h = u.theta / u.L;
    if (h == 0) return u;
    u.bend = true;
    u.hb = std::fabs(h);
    u.sigma = u.horizontal ? (h > 0 ? 1.0 : -1.0) : (h > 0 ? -1.0 : 1.0);
    u.hs = u.hb * u.sigma;
    u.kb = u.horizontal ? k : -k;
    (u.horizontal ? u.Kx : u.Kz) += h * h;
    FaceLenses(i, TBendFace::Entry, u.hb, EdgeAngle1[i], u.qBend1, u.qOther1, u.t1, u.gBend1, u.gOther1, u.psi1,
               u.dpsi1, u.tOther1);
    FaceLenses(i, TBendFace::Exit, u.hb, EdgeAngle2[i], u.qBend2, u.qOther2, u.t2, u.gBend2, u.gOther2, u.psi2,
               u.dpsi2, u.tOther2);
    return u;
}

// The face lenses applied to the moments and the dispersion slopes.
void ApplyFace(const Body& u, double qBend, double qOther, Optics& o) {
    const double qx = u.horizontal ? qBend : qOther, qz = u.horizontal ? qOther : qBend;
    for (std::size_t k = 0; k < o.count; ++k) o.w[k] = Carry(o.w[k], {1, 0, qx, 1}, {1, 0, qz, 1});
    o.dpx += qx * o.dx;
    o.dpz += qz * o.dz;
}

// Chromatic terms of one hard-edge pole face, from the outside values o, added to c.
//
// The face's second-order map (the dipole's terms by Brown, SLAC-75, in canonical variables as MAD-X's fringe map
// has them without pole-face curvature, with the fringe's own terms below), in the bend frame (u, p, v, q) with
// t = tan e, T = tan(e - psi) and s = +1 at the entrance, -1 at the exit, about the incoming coordinates:
//   u += -s h t^2 u^2 / 2 + s h F v^2 / 2,
//   p += qBend u - kb gBend u^2 + s h t^2 u p + (kb gOther + s h^2 t T^2 / 2) v^2 - s h t T v q, with
//        - h^2 t^3 u^2 / 2 more at the exit and + h^2 F t v^2 / 2 more at the entrance,
//   v += s h t T u v,
//   q += qOther v + 2 kb gOther u v - s h t T u q - s h F p v - h sec^2(e - psi) psi delta v, with
//        + h^2 F t u v more at the exit
// (the wedge u t of field h that the face removes, the fringe field's vertical kick in that field, and the
// gradient's wedge as MAD-X's exact model takes it, the kick -kb e (xi^2 - v^2) along the face plane at the
// distance xi = u sec e along the face and 2 kb e xi v on q: to this order gBend = e sec^3 e and gOther =
// e sec e where Brown's map has tan e). The fringe's kick -h tan(theta - psi) v acts on the face plane, which the
// particle reaches by the distance u t from the radial plane: what v gains over that distance before the kick and
// loses after it, and the kick's share of what it gains, go with the kick's tangent T. It is taken at the
// particle's crossing angle theta, e + s p at the outside slope p, and with the correction psi of the particle's
// own curvature h / (1 + delta) and crossing angle, whose derivatives by them are -psi and dpsi: its terms in p v
// carry F = sec^2(e - psi) (1 - dpsi), and it has the term in delta v. (Brown's map, which takes psi into the
// linear lens alone, has t^2 for t T, sec^2 e for F and no term in delta.)
// Apart from psi its linear part does not depend on delta (a field integral gives the same canonical kick at any
// momentum); about the orbit u = D delta, p = D' delta the quadratic terms change the linear map by dR = 2 T z0,
// and the delta term by its coefficient. A change dR of a thin map R = [[1, 0], [q, 1]] acts as the perturbation
// E = R^-1 dR before it (entrance, outside values) or dR R^-1 after it (exit, outside values), which changes 4 pi
// Q by tr(-J E B) = -E21 b - (E11 - E22) a + E12 g in one plane. At the exit the incoming slopes are the inside
// ones, D' - q D. Collected, with the K form's own term q b of each lens:
//   bend plane:  qBend b - s h t^2 (b D' - 2 a D) - h t^2 qBend b D + 2 kb gBend b D
//   other plane: qOther b + s h F b D' - 2 s h t T a D + h t T qOther b D - 2 kb gOther b D
//                + h sec^2(e - psi) psi b
// with D, D' of the bend plane (D_u = sigma D_w, so h D_u = hs D_w). An orbit off the axis of the other plane
// (v = Dv delta, q = Dv' delta) adds the coupling entries of dR, whose terms CrossFaceTerms adds.
void FaceTerms(const Body& u, bool entrance, const Optics& o, Sums& c) {
    const double s = entrance ? 1.0 : -1.0;
    const double t = entrance ? u.t1 : u.t2;
    const double qBend = entrance ? u.qBend1 : u.qBend2, qOther = entrance ? u.qOther1 : u.qOther2;
    const double d = u.horizontal ? o.dx : o.dz, dp = u.horizontal ? o.dpx : o.dpz;
    const double gBend = entrance ? u.gBend1 : u.gBend2, gOther = entrance ? u.gOther1 : u.gOther2;
    const double t2 = t * t, hd = u.hs * d, hdp = u.hs * dp;
    const double kdBend = 2 * u.kb * gBend * u.sigma * d, kdOther = 2 * u.kb * gOther * u.sigma * d;
    const double tOther = entrance ? u.tOther1 : u.tOther2, turn = 1 + tOther * tOther;  // sec^2(e - psi)
    const double tt = t * tOther;
    const double psi = entrance ? u.psi1 : u.psi2, F = turn * (1 - (entrance ? u.dpsi1 : u.dpsi2));
    for (std::size_t k = 0; k < o.count; ++k) {
        const Moment& wu = u.horizontal ? o.w[k].x : o.w[k].z;
        const Moment& wv = u.horizontal ? o.w[k].z : o.w[k].x;
        const double cu = qBend * wu.b - s * t2 * (wu.b * hdp - 2 * wu.a * hd) - t2 * qBend * wu.b * hd + kdBend * wu.b;
        const double cv = qOther * wv.b + s * F * wv.b * hdp - 2 * s * tt * wv.a * hd + tt * qOther * wv.b * hd -
                          kdOther * wv.b + u.hb * turn * psi * wv.b;
        Add(o, k, u.horizontal ? cu : cv, u.horizontal ? cv : cu, 0, c);
    }
}

// The terms of the face map's coupling entries (see FaceTerms), from the outside values o, added to c.
void CrossFaceTerms(const Body& u, bool entrance, const Optics& o, Sums& c) {
    const double s = entrance ? 1.0 : -1.0;
    const double t = entrance ? u.t1 : u.t2;
    const double qBend = entrance ? u.qBend1 : u.qBend2, qOther = entrance ? u.qOther1 : u.qOther2;
    const double dv = u.horizontal ? o.dz : o.dx, dpv = u.horizontal ? o.dpz : o.dpx;
    const double v0 = dv, q0 = entrance ? dpv : dpv - qOther * dv;
    // Uncoupled planes have no coupling block for these terms to weigh.
    if ((v0 == 0 && q0 == 0) || o.count == 1) return;
    const double g = entrance ? u.gOther1 : u.gOther2;
    // The fringe's F and t tan(e - psi) of FaceTerms.
    const double h = u.hb, kb = u.kb, tOther = entrance ? u.tOther1 : u.tOther2, tt = t * tOther;
    const double F = (1 + tOther * tOther) * (1 - (entrance ? u.dpsi1 : u.dpsi2));
    Matrix4 dR{};
    dR[0][2] = s * h * F * v0;
    dR[1][2] = 2 * (kb * g + s * h * h * tt * tOther / 2 + (entrance ? h * h * F * t / 2 : 0.0)) * v0 - s * h * tt * q0;
    dR[1][3] = -s * h * tt * v0;
    dR[2][0] = s * h * tt * v0;
    dR[3][0] = (2 * kb * g + (entrance ? 0.0 : h * h * F * t)) * v0 - s * h * tt * q0;
    dR[3][1] = -s * h * F * v0;
    // E = R^-1 dR (entrance) or dR R^-1 (exit), R^-1 the lenses of strengths -qBend and -qOther.
    Matrix4 E = dR;
    if (entrance) {
        for (int j = 0; j < 4; ++j) E[1][j] -= qBend * dR[0][j], E[3][j] -= qOther * dR[2][j];
    } else {
        for (int i = 0; i < 4; ++i) E[i][0] -= qBend * dR[i][1], E[i][2] -= qOther * dR[i][3];
    }
    // The lab coordinates of the frame's u, p, v, q with their signs.
    const int lab[4] = {u.horizontal ? 0 : 2, u.horizontal ? 1 : 3, u.horizontal ? 2 : 0, u.horizontal ? 3 : 1};
    const double sign[4] = {u.sigma, u.sigma, 1, 1};
    for (std::size_t k = 0; k < 2; ++k) {
        const TMatrix6 B = Full(o.w[k]);
        TMatrix6 Bf;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) Bf(i + 1, j + 1) = sign[i] * sign[j] * B(lab[i] + 1, lab[j] + 1);
        c[k] += PerturbationTrace(E, Bf);
    }
}

// The body's plane blocks and bend-plane dispersion (from zero) over the distance s from its entrance.
struct BodyBlock {
    Block x, z;
    double d = 0, dp = 0;
};

BodyBlock BlockAt(const Body& u, double s) {
    BodyBlock b;
    PlaneBlock(u.Kx, s, b.x.m11, b.x.m12, b.x.m21, b.x.m22);
    PlaneBlock(u.Kz, s, b.z.m11, b.z.m12, b.z.m21, b.z.m22);
    if (u.bend) {
        // D'' + K D = h in x, -h in z (the bend matrix's dispersion columns over the length s).
        double unused;
        BendDispersion(u.theta * s / u.L, u.horizontal ? u.Kx : u.Kz, s, 1.0, b.d, b.dp, unused);
        if (!u.horizontal) b.d = -b.d, b.dp = -b.dp;
    }
    return b;
}

// r := the optics o carried through the block b.
void Through(const Body& u, const Optics& o, const BodyBlock& b, Optics& r) {
    r.count = o.count;
    for (std::size_t k = 0; k < o.count; ++k) r.w[k] = Carry(o.w[k], b.x, b.z);
    r.dx = b.x.m11 * o.dx + b.x.m12 * o.dpx + (u.horizontal ? b.d : 0.0);
    r.dpx = b.x.m21 * o.dx + b.x.m22 * o.dpx + (u.horizontal ? b.dp : 0.0);
    r.dz = b.z.m11 * o.dz + b.z.m12 * o.dpz + (u.horizontal ? 0.0 : b.d);
    r.dpz = b.z.m21 * o.dz + b.z.m22 * o.dpz + (u.horizontal ? 0.0 : b.dp);
}

// The blocks at the quadrature nodes and at the exit of the last body integrated, kept for the next body of the
// same strengths and length (the bends of a ring are mostly alike).
struct NodeBlocks {
    double L = -1, Kx = 0, Kz = 0, theta = 0;
    bool bend = false, horizontal = true;
    std::vector<BodyBlock> nodes;
    BodyBlock exit{};
    bool Fits(const Body& u) const {
        return L == u.L && Kx == u.Kx && Kz == u.Kz && theta == u.theta && bend == u.bend &&
               horizontal == u.horizontal;
    }
};

// Densities of the body terms at one point, added to c. From the Hamiltonian of a curved magnet with a
// mid-plane field curvature h - kb u (exact in u to second order, the sextupole part of the curved frame's
// Maxwell equations included):
//   H = -(1 + h u)(1 + delta) + (1 + h u)(p^2 + q^2) / (2 (1 + delta)) + h u + (h^2 - kb) u^2 / 2
//       - h kb u^3 / 3 + kb v^2 / 2 + h kb u v^2 / 2 + [sextupole],
// expanded about the orbit u = Du delta, p = Du' delta, v = Dv delta, q = Dv' delta: A_u = -2 h kb Du,
// B_u = h Du', C_u = h Du - 1, A_v = h kb Du, C_v = h Du - 1, and the coupling entries S_uv = h kb Dv,
// S_uq = h Dv'. The sextupole, -k2 (x^3 - 3 x z^2) / 6, adds -k2 Dx to A_x, +k2 Dx to A_z and S_xz = k2 Dz: a
// vertical offset in it is a skew gradient, which couples and changes no tune of an uncoupled ring. Formula 2
// uses these as they stand. Formula 1 writes the bend plane as focusing errors, h^2 counted with the weak
// focusing, -3 kb h D + h^3 D and h gamma D, plus the end term h [b D'] that BodyTerms adds; with gamma = K b - a'
// and b' = -2 a it is the same integral.
void BodyDensity(const Body& u, int formula, const Optics& o, double weight, Sums& c) {
    for (std::size_t k = 0; k < o.count; ++k) {
        const Moments& w = o.w[k];
        double cx = -u.Kx * w.x.b, cz = -u.Kz * w.z.b, cross = 0;
        if (u.k2 != 0) {
            cx += -u.k2 * w.x.b * o.dx;
            cz += u.k2 * w.z.b * o.dx;
            cross += 2 * u.k2 * o.dz * w.xz;
        }
        if (u.bend) {
            const Moment& wu = u.horizontal ? w.x : w.z;
            const Moment& wv = u.horizontal ? w.z : w.x;
            const double hd = u.hs * (u.horizontal ? o.dx : o.dz), hdp = u.hs * (u.horizontal ? o.dpx : o.dpz);
            const double cu = formula == 1
                                  ? -u.hb * u.hb * wu.b - 3 * u.kb * hd * wu.b + u.hb * u.hb * hd * wu.b + hd * wu.g
                                  : -2 * u.kb * hd * wu.b - 2 * wu.a * hdp + hd * wu.g;
            const double cv = u.kb * hd * wv.b + hd * wv.g;
            (u.horizontal ? cx : cz) += cu;
            (u.horizontal ? cz : cx) += cv;
            // 2 (S_uv B_uv + S_uq B_uq) with B_uv = sigma B(x, z) and B_uq = sigma B(x, z') or sigma B(z, x').
            const double dv = u.horizontal ? o.dz : o.dx, dpv = u.horizontal ? o.dpz : o.dpx;
            cross += 2 * u.hs * (u.kb * dv * w.xz + dpv * (u.horizontal ? w.xq : w.pz));
        }
        Add(o, k, weight * cx, weight * cz, weight * cross, c);
    }
}

// The body integrals from the inside values at the entrance; o becomes the inside values at the exit. Panels of
// at most 0.4 rad of the faster plane's phase keep the 8-point rule far below 1e-12 relative.
void BodyTerms(const Body& u, int formula, NodeBlocks& cache, Optics& o, Sums& c) {
    if (!u.bend && u.k2 == 0) {
        // Only -K b: with b(s) = C^2 b0 - 2 C S a0 + S^2 g0, C^2 + K S^2 = 1 and (C S)' = C^2 - K S^2, the
        // integral of K b is (K b0 (L + C S) - 2 K a0 S^2 + g0 (L - C S)) / 2.
        auto focusing = [&](double K, const Moment& w) {
            double cc, ss, unused1, unused2;
            PlaneBlock(K, u.L, cc, ss, unused1, unused2);
            return -0.5 * (K * w.b * (u.L + cc * ss) - 2 * K * w.a * ss * ss + w.g * (u.L - cc * ss));
        };
        for (std::size_t k = 0; k < o.count; ++k) Add(o, k, focusing(u.Kx, o.w[k].x), focusing(u.Kz, o.w[k].z), 0, c);
        Optics exit;
        Through(u, o, BlockAt(u, u.L), exit);
        o = exit;
        return;
    }
    const double w = std::sqrt(std::max(std::fabs(u.Kx), std::fabs(u.Kz)));
    const int panels = std::clamp(static_cast<int>(std::ceil(w * u.L / 0.4)), 1, 10000);
    const double step = u.L / panels;
    if (!cache.Fits(u)) {
        cache.L = u.L, cache.Kx = u.Kx, cache.Kz = u.Kz, cache.theta = u.theta;
        cache.bend = u.bend, cache.horizontal = u.horizontal;
        cache.nodes.clear();
        for (int p = 0; p < panels; ++p)
            for (double node : GaussNodes) cache.nodes.push_back(BlockAt(u, step * (p + 0.5 * (1 + node))));
        cache.exit = BlockAt(u, u.L);
    }
    Sums sum{};
    Optics at;
    for (std::size_t j = 0; j < cache.nodes.size(); ++j) {
        Through(u, o, cache.nodes[j], at);
        BodyDensity(u, formula, at, GaussWeights[j % GaussNodes.size()], sum);
    }
    for (std::size_t k = 0; k < 2; ++k) c[k] += 0.5 * step * sum[k];
    Optics exit;
    Through(u, o, cache.exit, exit);
    if (u.bend && formula == 1) {
        const bool hx = u.horizontal;
        for (std::size_t k = 0; k < o.count; ++k) {
            const double end1 = (hx ? exit.w[k].x.b : exit.w[k].z.b) * (hx ? exit.dpx : exit.dpz);
            const double end0 = (hx ? o.w[k].x.b : o.w[k].z.b) * (hx ? o.dpx : o.dpz);
            const double term = u.hs * (end1 - end0);
            Add(o, k, hx ? term : 0, hx ? 0 : term, 0, c);
        }
    }
    o = exit;
}

// A thin lens of strength kl (x' += kl x, z' -= kl z) in the K form.
void ThinQuadTerms(double kl, const Optics& o, Sums& c) {
    for (std::size_t k = 0; k < o.count; ++k) Add(o, k, kl * o.w[k].x.b, -kl * o.w[k].z.b, 0, c);
}

// E = M^-1 (Mp - Mm) / (2 step): the derivative of a transverse map over the map, from the map m (inverted in
// place) and its neighbours mp, mm at +-step of the variable; false where m is singular.
bool DerivativeOverMap(double (&m)[4][4], const double (&mp)[4][4], const double (&mm)[4][4], double step,
                       Matrix4& E) {
    if (!Invert4x4(m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3], m[2][0], m[2][1],
                   m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]))
        return false;
    for (int r = 0; r < 4; ++r)
        for (int q = 0; q < 4; ++q) {
            E[r][q] = 0;
            for (int l = 0; l < 4; ++l) E[r][q] += m[r][l] * (mp[l][q] - mm[l][q]) / (2 * step);
        }
    return true;
}

// The solenoid at position i from its matrix: its map in slopes at the momentum deviation delta is that of the
// strength K / (1 + delta), so E = M^-1 dM/d delta = -M^-1 K dM/dK, taken as a central difference of relative
// step 1e-5 (truncation and rounding both near 1e-11 relative).
void SolenoidTerms(int i, const Optics& o, Sums& c) {
    const double K = SolenoidKOf(i);
    if (K == 0 || UnitLength[i] <= 0) return;
    const double step = 1e-5;
    double m[4][4], up[4][4], down[4][4];
    const auto block = [&](double k, double (&b)[4][4]) {
        const TMatrix6 B = SolenoidBlock(k, UnitLength[i], SolenoidEnd1[i], SolenoidEnd2[i]);
        for (int r = 0; r < 4; ++r)
            for (int q = 0; q < 4; ++q) b[r][q] = B(r + 1, q + 1);
    };
    block(K, m), block(K * (1 + step), up), block(K * (1 - step), down);
    // The strength goes with 1 / (1 + delta): the derivative in delta is minus that in K / K.
    Matrix4 E{};
    if (!DerivativeOverMap(m, up, down, -step, E)) return;
    const Optics modes = AsModes(o);
    for (std::size_t k = 0; k < 2; ++k) c[k] += PerturbationTrace(E, Full(modes.w[k]));
}

// A magnet rebuilt about an off-axis orbit, from its own map about the orbit: at the momentum deviation delta the
// closed orbit enters it displaced by D delta, and its map in slopes changes by dM/d delta = the derivative of the
// map about the orbit that enters at D delta with 1 + delta times the momentum, E = M^-1 dM/d delta, taken as a
// central difference of step 1e-5 in the unit's frame. Its feed-down along the orbit and the kinematics of the
// orbit's slopes are in E, which the formulas of a magnet crossed on its axis do not have.
void PathTerms(int i, const Optics& entry, Sums& c) {
    const Optics o = InUnitFrame(entry, RollAngle[i]);
    const double step = 1e-5, none[4] = {0, 0, 0, 0};
    const double up[4] = {o.dx * step, o.dpx * step, o.dz * step, o.dpz * step};
    const double down[4] = {-up[0], -up[1], -up[2], -up[3]};
    double m[4][4], mp[4][4], mm[4][4];
    OrbitPathMapNear(i, 0.0, none, m);
    OrbitPathMapNear(i, step, up, mp);
    OrbitPathMapNear(i, -step, down, mm);
    Matrix4 E{};
    if (!DerivativeOverMap(m, mp, mm, step, E)) return;
    for (std::size_t k = 0; k < 2; ++k) c[k] += PerturbationTrace(E, Full(o.w[k]));
}

// An electrostatic unit from its passage, in its own frame: at the momentum deviation delta the closed orbit
// enters it displaced by D delta with 1 + delta times the momentum, and inside, the particle trades the
// potential's energy against its momentum (the chromatic factor 2 - beta^2 of the electric rigidity, a bend's
// feed-down along the orbit, its electrodes' curvature). Its map in slopes M, the passage's Jacobian about that
// entry by central differences of step 1e-6, then changes by dM/d delta = M E, E taken as a central difference of
// step 1e-5 (the Jacobians' truncation, of their steps squared, cancels in it to 1e-12).
void ElectricTerms(const TElectricUnit& u, const Optics& o, Sums& c) {
    const double step = 1e-5, h = 1e-6;
    const double d[4] = {o.dx, o.dpx, o.dz, o.dpz};
    const auto map = [&](double delta, double (&m)[4][4]) {
        for (int j = 0; j < 4; ++j) {
            double up[4], down[4];
            for (int r = 0; r < 4; ++r) up[r] = down[r] = d[r] * delta;
            up[j] += h, down[j] -= h;
            u.Move(up, delta, 1.0);
            u.Move(down, delta, 1.0);
            for (int r = 0; r < 4; ++r) m[r][j] = (up[r] - down[r]) / (2 * h);
        }
    };
    double m[4][4], mp[4][4], mm[4][4];
    map(0, m), map(step, mp), map(-step, mm);
    Matrix4 E{};
    if (!DerivativeOverMap(m, mp, mm, step, E)) return;
    for (std::size_t k = 0; k < 2; ++k) c[k] += PerturbationTrace(E, Full(o.w[k]));
}

// A slice of a helical quadrupole from its matrix: its map in slopes at the momentum deviation delta is that of the
// gradient k / (1 + F delta), F = 1 for a magnetic one and the chromatic factor 2 - beta^2 of the electric rigidity
// for an electrostatic one. Its fields beyond the gradient (the longitudinal field, the radial profile) act at the
// third order in the offsets and slopes, and an electrostatic one's potential is of the second, so that the closed
// orbit's offset D delta changes neither its map nor the particle's energy to first order. So E = M^-1 dM/d delta
// = -F M^-1 k dM/dk, taken as a central difference of relative step 1e-5: for the normal modes (coupled) in the
// frame of the slice's axes at its entrance; for uncoupled optics from the plane blocks of its matrix in the lattice
// frame, which they multiply.
void HelicalTerms(int i, const THelicalSlice& s, bool coupled, const Optics& entry, Sums& c) {
    const double k = s.Electric ? EQuadKOf(i) : QuadKOf(i);
    if (k == 0) return;
    const double gamma = UnitGamma(i, MassNumber / RestMass), F = s.Electric ? ElectricChromaticFactor(gamma) : 1.0;
    TMatrix6 toLattice, fromLattice;
    RotationMatrix6(toLattice, -s.Roll);
    RotationMatrix6(fromLattice, s.Roll);
    const auto block = [&](double g, double (&b)[4][4]) {
        TMatrix6 B = HelicalQuadSlice(g, s.Period, s.L);
        if (!coupled) {
            // Rot(-roll) B Rot(roll), of which only the plane blocks are kept.
            TMatrix6 rolled = toLattice;
            MultiplyMatrixN(6, B, rolled);
            MultiplyMatrixN(6, fromLattice, rolled);
            B = rolled;
        }
        for (int r = 0; r < 4; ++r)
            for (int q = 0; q < 4; ++q) b[r][q] = !coupled && r / 2 != q / 2 ? 0.0 : B(r + 1, q + 1);
    };
    const double step = 1e-5;
    double m[4][4], up[4][4], down[4][4];
    block(k, m), block(k * (1 + step), up), block(k * (1 - step), down);
    // The gradient goes with 1 / (1 + F delta): the derivative in delta is -F times that in k / k.
    Matrix4 E{};
    if (!DerivativeOverMap(m, up, down, -step / F, E)) return;
    if (!coupled) {
        const Moments x{entry.w[0].x, {}}, z{{}, entry.w[0].z};
        Add(entry, 0, PerturbationTrace(E, Full(x)), PerturbationTrace(E, Full(z)), 0, c);
        return;
    }
    const Optics o = InUnitFrame(entry, s.Roll);
    for (std::size_t j = 0; j < 2; ++j) c[j] += PerturbationTrace(E, Full(o.w[j]));
}

// The chromatic terms of the magnet at i, of the kind UnitTerms found, added to c from the optics o at its entrance
// in its own frame (entry: in the lab frame).
void MagnetTerms(int i, std::string_view type, int formula, int order, bool thinQuad, bool thinSext, bool solenoid,
                 NodeBlocks& cache, const Optics& entry, const Optics& o, Sums& c) {
    if (thinQuad) {
        ThinQuadTerms(type == "THINQ" ? ThinQuadKLOf(i) : MultipoleKnLOf(i), o, c);
        return;
    }
    if (thinSext) {
        // -knL (x^3 - 3 x z^2) / 6, or -knL (3 x^2 z - z^3) / 6 for the skew one, the kicks of the tracker.
        const double knl = MultipoleKnLOf(i);
        const double normal = order == 3 ? o.dx : o.dz, skew = order == 3 ? o.dz : -o.dx;
        for (std::size_t k = 0; k < o.count; ++k)
            Add(o, k, -knl * normal * o.w[k].x.b, knl * normal * o.w[k].z.b, 2 * knl * skew * o.w[k].xz, c);
        return;
    }
    if (solenoid) {
        SolenoidTerms(i, o, c);
        return;
    }
    if (UnitLength[i] <= 0) return;
    if ((type == "SBEND" || type == "RBEND") && AxisPathUsable(i)) {
        PathTerms(i, entry, c);
        return;
    }
    const Body u = BodyOf(i);
    Optics inside = o;
    if (u.bend) {
        FaceTerms(u, true, inside, c);
        CrossFaceTerms(u, true, inside, c);
        ApplyFace(u, u.qBend1, u.qOther1, inside);
    }
    BodyTerms(u, formula, cache, inside, c);
    if (u.bend) {
        ApplyFace(u, u.qBend2, u.qOther2, inside);
        FaceTerms(u, false, inside, c);
        CrossFaceTerms(u, false, inside, c);
    }
}

// The chromatic terms of unit i added to c, from the optics at its entrance in the lab frame, which entryOf()
// gives (asked only of a unit that has terms). coupled: the skew quadrupoles and solenoids count (the coupled
// form; the uncoupled optics treat them as drifts).
template <class EntryOptics>
void UnitTerms(int i, int formula, bool coupled, NodeBlocks& cache, const EntryOptics& entryOf, Sums& c) {
    const std::string_view type = UnitType[i].view();
    if (type.starts_with('E')) {
        TElectricUnit electric;
        if (LoadElectricUnit(i, 0, true, coupled, TrackingPhaseStep, electric)) {
            ElectricTerms(electric, InUnitFrame(entryOf(), electric.Roll), c);
            return;
        }
    }
    // A helical quadrupole's slice; the uncoupled optics cross one that couples as a drift once the lattice scan
    // has found coupling (CouplingUnitAsDrift), and so does its term.
    if (HelicalQuadType(type)) {
        THelicalSlice helical;
        if (HelicalSliceOf(i, 0, helical)) {
            if (coupled || !CouplingUnitAsDrift(i)) HelicalTerms(i, helical, coupled, entryOf(), c);
            return;
        }
    }
    const int order = type == "MPOLE" ? MultipoleOrder[i] : 0;
    const bool thinQuad = type == "THINQ" || order == 2 || (coupled && order == -2);
    const bool thinSext = order == 3 || order == -3;
    const bool body = type == "QUADR" || type == "SBEND" || type == "RBEND" || type == "SEXTU" ||
                      (coupled && type == "SKEWQ");
    const bool solenoid = coupled && type == "SOLEN";
    if (!thinQuad && !thinSext && !body && !solenoid) return;
    // The frame of the unit: its roll, the skew quadrupole's turn of 45 degrees; a solenoid turns only slotted. The
    // uncoupled optics take a magnet rebuilt about an off-axis orbit in its own frame, not in that of its unit
    // rolled to the orbit's deflection (whose roll the orbit's small slopes across the magnet decide).
    double roll = coupled ? RollAngle[i] : MagnetOwnRoll(i);
    if (type == "SKEWQ" || order == -2) roll += std::numbers::pi / 4;
    if (solenoid && !SolenoidSlotted(i)) roll = 0;
    const Optics& entry = entryOf();
    if (roll == 0) {
        MagnetTerms(i, type, formula, order, thinQuad, thinSext, solenoid, cache, entry, entry, c);
        return;
    }
    MagnetTerms(i, type, formula, order, thinQuad, thinSext, solenoid, cache, entry, InUnitFrame(entry, roll), c);
}

Moment TwissMoment(double beta, double alpha) { return {beta, alpha, (1 + alpha * alpha) / beta}; }

// The plane moments of uncoupled optics and the stored dispersion at position i.
Optics PlaneOptics(int i, const Moment& x, const Moment& z) {
    Optics o;
    o.count = 1;
    o.w[0].x = x;
    o.w[0].z = z;
    o.dx = DispX[i], o.dpx = DispPrimeX[i], o.dz = DispZ[i], o.dpz = DispPrimeZ[i];
    return o;
}

// The moments of the two normal modes at position i from its stored frame and mode Twiss values, and the stored
// dispersion; false when the stored values give no mode beta matrices.
bool ModeOptics(int i, Optics& o) {
    TMatrix6 B1, B2;
    if (!ModeBetaMatrices(i, B1, B2)) return false;
    o.count = 2;
    o.w[0] = Reduced(B1);
    o.w[1] = Reduced(B2);
    o.dx = DispX[i], o.dpx = DispPrimeX[i], o.dz = DispZ[i], o.dpz = DispPrimeZ[i];
    return true;
}

// c = 4 pi dQ / delta to the tune derivatives of a closed ring analysed as a ring, else to d mu / delta [rad].
double Scaled(double c) {
    if (WorkingWindow == "line" || !ClosedRing) return 0.5 * c;
    return 0.25 * (1 / std::numbers::pi) * c;
}

void RingForm(int formula) {
    Sums c{};
    ChromX = 0;
    ChromZ = 0;
    NodeBlocks cache;
    for (int i = 1; i <= UnitCount; ++i)
        UnitTerms(i, formula, false, cache,
                  [i] { return PlaneOptics(i, TwissMoment(BetaX[i], AlphaX[i]), TwissMoment(BetaZ[i], AlphaZ[i])); },
                  c);
    ChromX = Scaled(c[0]);
    ChromZ = Scaled(c[1]);
}

// Moments of the closing trajectory at a slot whose 2x2 product from the lattice entrance is a: the map to the
// exit is r a^-1, (u, u') = (m12, -m11) / sqrt(beta at the exit).
Moment LineMoment(double r11, double r12, double a11, double a12, double a21, double a22, double betaEnd) {
    const double det = a11 * a22 - a12 * a21;
    const double m11 = (r11 * a22 - r12 * a21) / det, m12 = (r12 * a11 - r11 * a12) / det;
    return {m12 * m12 / betaEnd, m12 * m11 / betaEnd, m11 * m11 / betaEnd};
}

void LineForm(int formula) {
    const int n = UnitCount;
    ChromX = 0;
    ChromZ = 0;
    TMatrix6 ax, az;
    ax(1, 1) = ax(2, 2) = 1;
    az(1, 1) = az(2, 2) = 1;
    const int m = n + 1;
    Sums c{};
    NodeBlocks cache;
    for (int i = 1; i <= n; ++i) {
        UnitTerms(i, formula, false, cache, [&] {
            const Moment wx = LineMoment(R11[m], R12[m], ax(1, 1), ax(1, 2), ax(2, 1), ax(2, 2), BetaX[m]);
            const Moment wz = LineMoment(R33[m], R34[m], az(1, 1), az(1, 2), az(2, 1), az(2, 2), BetaZ[m]);
            return PlaneOptics(i, wx, wz);
        }, c);
        PremultPlaneBlocks(i, ax, az);
    }
    ChromX = c[0];
    ChromZ = c[1];
}

}  // namespace

void RingChromaticity() { RingForm(1); }
void RingChromaticity2() { RingForm(2); }
void LineChromaticity() { LineForm(1); }
void LineChromaticity2() { LineForm(2); }

bool RingModeChromaticity() {
    ChromX = 0;
    ChromZ = 0;
    Sums c{};
    NodeBlocks cache;
    for (int i = 1; i <= UnitCount; ++i) {
        Optics o;
        if (!ModeOptics(i, o)) return false;
        UnitTerms(i, 2, true, cache, [&o]() -> const Optics& { return o; }, c);
    }
    ChromX = Scaled(c[0]);
    ChromZ = Scaled(c[1]);
    return true;
}

bool PeriodicModeChromaticity() {
    const bool done = PeriodicCoupledDispersion() && RingModeChromaticity();
    if (!done) ChromX = ChromZ = 0;
    ModeChromaticityFailed = !done;
    return done;
}

void EdgeCorrectedTwiss(int i, double& dispPrimeX0, double& dispPrimeZ0, double& alphaX0, double& alphaZ0,
                        double& gammaX0, double& gammaZ0, double& dispPrimeX1, double& dispPrimeZ1,
                        double& alphaX1, double& alphaZ1, double& gammaX1, double& gammaZ1) {
    EdgeCorrectedTwissX(i, dispPrimeX0, alphaX0, gammaX0, dispPrimeX1, alphaX1, gammaX1);
    EdgeCorrectedTwissZ(i, dispPrimeZ0, alphaZ0, gammaZ0, dispPrimeZ1, alphaZ1, gammaZ1);
}

}  // namespace latticor
