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
#include "optics/ElementIntegrals.h"
#include "optics/LatticeProducts.h"
#include "optics/MagneticMatrices.h"
#include "optics/MatrixStore.h"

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

// The thin lens x' += q x.
Moment Lens(const Moment& w, double q) { return Carry(w, 1, 0, q, 1); }

// Moments and dispersion of both planes at one point.
struct Optics {
    Moment x, z;
    double dx = 0, dpx = 0, dz = 0, dpz = 0;
};

// The body of a QUADR, SEXTU, SBEND or RBEND unit as its matrix has it: effective strengths Kx, Kz, gradient k,
// sextupole k2, and for a bend the frame of its bending plane. In that frame u points out of the bend, the
// curvature hb = |h| > 0 and the gradient kb focuses u by -kb: for a horizontal bend u = sign(h) x and kb = k,
// for a vertical one u = -sign(h) z and kb = -k. D_u = sigma D_w of the lab plane w; hs = hb sigma.
struct Body {
    double L = 0, Kx = 0, Kz = 0, k2 = 0;
    bool bend = false, horizontal = true;
    double hb = 0, hs = 0, sigma = 0, kb = 0, theta = 0;
    double qBend1 = 0, qOther1 = 0, t1 = 0, qBend2 = 0, qOther2 = 0, t2 = 0;
};

// Face lenses as the bend matrix has them: bend plane |h| tan e, other plane -|h| tan(e - psi), psi the fringe
// correction 2 g Fint |h| (1 + 1.5 e^2).
void FaceLenses(int i, double hb, double e, double& qBend, double& qOther, double& t) {
    const double psi = 2.0 * HalfGap[i] * FringeInt[i] * hb * (1.0 + 1.5 * e * e);
    t = TanSafe(e);
    qBend = hb * t;
    qOther = -hb * TanSafe(e - psi);
}

Body BodyOf(int i) {
    Body u;
    u.L = UnitLength[i];
    const bool magneticBend = UnitType[i] == "SBEND" || UnitType[i] == "RBEND";
    const double k = UnitType[i] == "SEXTU" ? 0.0 : QuadKOf(i);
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
    FaceLenses(i, u.hb, EdgeAngle1[i], u.qBend1, u.qOther1, u.t1);
    FaceLenses(i, u.hb, EdgeAngle2[i], u.qBend2, u.qOther2, u.t2);
    return u;
}

// The face lenses applied to the moments and the dispersion slopes.
void ApplyFace(const Body& u, double qBend, double qOther, Optics& o) {
    const double qx = u.horizontal ? qBend : qOther, qz = u.horizontal ? qOther : qBend;
    o.x = Lens(o.x, qx);
    o.z = Lens(o.z, qz);
    o.dpx += qx * o.dx;
    o.dpz += qz * o.dz;
}

// Chromatic terms of one hard-edge pole face, from the outside values o, added to cu (bend plane) and cv.
//
// The face's second-order map (Brown, SLAC-75; in canonical variables, as MAD-X's fringe map has it without
// fringe-field extent and pole-face curvature), in the bend frame (u, p, v, q) with t = tan e and s = +1 at the
// entrance, -1 at the exit, about the incoming coordinates:
//   u += -s h t^2 u^2 / 2 + s h sec^2 e v^2 / 2,
//   p += qBend u - kb t u^2 + s h t^2 u p + [v^2 terms], with - h^2 t^3 u^2 / 2 more at the exit,
//   v += s h t^2 u v,
//   q += qOther v + 2 kb t u v - s h t^2 u q - s h sec^2 e p v, with + h^2 sec^2 e t u v more at the exit
// (the wedge u t of field h - kb u that the face removes, and the fringe field's vertical kick in that field).
// Its linear part does not depend on delta (a field integral gives the same canonical kick at any momentum);
// about the orbit u = D delta, p = D' delta the quadratic terms change the linear map by dR = 2 T z0. A change
// dR of a thin map R = [[1, 0], [q, 1]] acts as the perturbation E = R^-1 dR before it (entrance, outside
// values) or dR R^-1 after it (exit, outside values), which changes 4 pi Q by -E21 b - (E11 - E22) a + E12 g.
// At the exit the incoming slope is the inside one, D' - qBend D. Collected, with the K form's own term q b of
// each lens:
//   bend plane:  qBend b - s h t^2 (b D' - 2 a D) - h t^2 qBend b D + 2 kb t b D
//   other plane: qOther b + s h (1 + t^2) b D' - 2 s h t^2 a D + h t^2 qOther b D - 2 kb t b D
// with D, D' of the bend plane (D_u = sigma D_w, so h D_u = hs D_w).
void FaceTerms(const Body& u, bool entrance, const Optics& o, double& cu, double& cv) {
    const double s = entrance ? 1.0 : -1.0;
    const double t = entrance ? u.t1 : u.t2;
    const double qBend = entrance ? u.qBend1 : u.qBend2, qOther = entrance ? u.qOther1 : u.qOther2;
    const Moment& wu = u.horizontal ? o.x : o.z;
    const Moment& wv = u.horizontal ? o.z : o.x;
    const double d = u.horizontal ? o.dx : o.dz, dp = u.horizontal ? o.dpx : o.dpz;
    const double t2 = t * t, hd = u.hs * d, hdp = u.hs * dp, kd = 2 * u.kb * t * u.sigma * d;
    cu += qBend * wu.b - s * t2 * (wu.b * hdp - 2 * wu.a * hd) - t2 * qBend * wu.b * hd + kd * wu.b;
    cv += qOther * wv.b + s * (1 + t2) * wv.b * hdp - 2 * s * t2 * wv.a * hd + t2 * qOther * wv.b * hd - kd * wv.b;
}

// The body's plane blocks and bend-plane dispersion (from zero) over the distance s from its entrance.
struct BodyBlock {
    double x11, x12, x21, x22, z11, z12, z21, z22, d = 0, dp = 0;
};

BodyBlock BlockAt(const Body& u, double s) {
    BodyBlock b;
    PlaneBlock(u.Kx, s, b.x11, b.x12, b.x21, b.x22);
    PlaneBlock(u.Kz, s, b.z11, b.z12, b.z21, b.z22);
    if (u.bend) {
        // D'' + K D = h in x, -h in z (the bend matrix's dispersion columns over the length s).
        double unused;
        BendDispersion(u.theta * s / u.L, u.horizontal ? u.Kx : u.Kz, s, 1.0, b.d, b.dp, unused);
        if (!u.horizontal) b.d = -b.d, b.dp = -b.dp;
    }
    return b;
}

// The optics o carried through the block b.
Optics Through(const Body& u, const Optics& o, const BodyBlock& b) {
    Optics r;
    r.x = Carry(o.x, b.x11, b.x12, b.x21, b.x22);
    r.z = Carry(o.z, b.z11, b.z12, b.z21, b.z22);
    r.dx = b.x11 * o.dx + b.x12 * o.dpx + (u.horizontal ? b.d : 0.0);
    r.dpx = b.x21 * o.dx + b.x22 * o.dpx + (u.horizontal ? b.dp : 0.0);
    r.dz = b.z11 * o.dz + b.z12 * o.dpz + (u.horizontal ? 0.0 : b.d);
    r.dpz = b.z21 * o.dz + b.z22 * o.dpz + (u.horizontal ? 0.0 : b.dp);
    return r;
}

// The body's optics at distance s from its entrance (o: just inside the entrance face).
Optics BodyAt(const Body& u, const Optics& o, double s) { return Through(u, o, BlockAt(u, s)); }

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

// Densities of the body terms at one point, added to cx, cz. From the Hamiltonian of a curved magnet with a
// mid-plane field curvature h - kb u (exact in u to second order, the sextupole part of the curved frame's
// Maxwell equations included):
//   H = -(1 + h u)(1 + delta) + (1 + h u)(p^2 + q^2) / (2 (1 + delta)) + h u + (h^2 - kb) u^2 / 2
//       - h kb u^3 / 3 + kb v^2 / 2 + h kb u v^2 / 2 + [sextupole],
// expanded about the orbit u = D delta: A_u = -2 h kb D, B_u = h D', C_u = h D - 1, A_v = h kb D, C_v = h D - 1;
// the sextupole adds -k2 (Dx + Dz) to A_x and +k2 (Dx + Dz) to A_z. Formula 2 uses these as they stand. Formula 1
// writes the bend plane as focusing errors, h^2 counted with the weak focusing, -3 kb h D + h^3 D and h gamma D,
// plus the end term h [b D'] that BodyTerms adds; with gamma = K b - a' and b' = -2 a it is the same integral.
void BodyDensity(const Body& u, int formula, const Optics& o, double& cx, double& cz) {
    cx += -u.Kx * o.x.b;
    cz += -u.Kz * o.z.b;
    if (u.k2 != 0) {
        const double dsum = o.dx + o.dz;
        cx += -u.k2 * o.x.b * dsum;
        cz += u.k2 * o.z.b * dsum;
    }
    if (!u.bend) return;
    const Moment& wu = u.horizontal ? o.x : o.z;
    const Moment& wv = u.horizontal ? o.z : o.x;
    const double hd = u.hs * (u.horizontal ? o.dx : o.dz), hdp = u.hs * (u.horizontal ? o.dpx : o.dpz);
    double& cu = u.horizontal ? cx : cz;
    double& cv = u.horizontal ? cz : cx;
    if (formula == 1)
        cu += -u.hb * u.hb * wu.b - 3 * u.kb * hd * wu.b + u.hb * u.hb * hd * wu.b + hd * wu.g;
    else
        cu += -2 * u.kb * hd * wu.b - 2 * wu.a * hdp + hd * wu.g;
    cv += u.kb * hd * wv.b + hd * wv.g;
}

// The body integrals from the inside values at the entrance; o becomes the inside values at the exit. Panels of
// at most 0.4 rad of the faster plane's phase keep the 8-point rule far below 1e-12 relative.
void BodyTerms(const Body& u, int formula, NodeBlocks& cache, Optics& o, double& cx, double& cz) {
    if (!u.bend && u.k2 == 0) {
        // Only -K b: with b(s) = C^2 b0 - 2 C S a0 + S^2 g0, C^2 + K S^2 = 1 and (C S)' = C^2 - K S^2, the
        // integral of K b is (K b0 (L + C S) - 2 K a0 S^2 + g0 (L - C S)) / 2.
        auto focusing = [&](double K, const Moment& w) {
            double c, s, unused1, unused2;
            PlaneBlock(K, u.L, c, s, unused1, unused2);
            return -0.5 * (K * w.b * (u.L + c * s) - 2 * K * w.a * s * s + w.g * (u.L - c * s));
        };
        cx += focusing(u.Kx, o.x);
        cz += focusing(u.Kz, o.z);
        o = BodyAt(u, o, u.L);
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
    double sx = 0, sz = 0;
    for (std::size_t j = 0; j < cache.nodes.size(); ++j) {
        double dx = 0, dz = 0;
        BodyDensity(u, formula, Through(u, o, cache.nodes[j]), dx, dz);
        sx += GaussWeights[j % GaussNodes.size()] * dx;
        sz += GaussWeights[j % GaussNodes.size()] * dz;
    }
    cx += 0.5 * step * sx;
    cz += 0.5 * step * sz;
    const Optics exit = Through(u, o, cache.exit);
    if (u.bend && formula == 1) {
        const bool hx = u.horizontal;
        const double end1 = (hx ? exit.x.b : exit.z.b) * (hx ? exit.dpx : exit.dpz);
        const double end0 = (hx ? o.x.b : o.z.b) * (hx ? o.dpx : o.dpz);
        (hx ? cx : cz) += u.hs * (end1 - end0);
    }
    o = exit;
}

// The chromatic terms of unit i added to cx, cz, from the moments and the stored dispersion at its entrance.
void UnitTerms(int i, int formula, NodeBlocks& cache, const Moment& wx, const Moment& wz, double& cx,
               double& cz) {
    const std::string_view type = UnitType[i].view();
    if (type == "THINQ" || (type == "MPOLE" && MultipoleOrder[i] == 2)) {
        const double kl = type == "THINQ" ? ThinQuadKLOf(i) : MultipoleKnLOf(i);
        cx += kl * wx.b;
        cz += -kl * wz.b;
        return;
    }
    if (type == "MPOLE" && MultipoleOrder[i] == 3) {
        const double knl = MultipoleKnLOf(i);
        const double d = DispX[i] + DispZ[i];
        cx += -knl * wx.b * d;
        cz += knl * wz.b * d;
        return;
    }
    if (!(type == "QUADR" || type == "SBEND" || type == "RBEND" || type == "SEXTU")) return;
    if (UnitLength[i] <= 0) return;
    const Body u = BodyOf(i);
    Optics o;
    o.x = wx;
    o.z = wz;
    o.dx = DispX[i], o.dpx = DispPrimeX[i], o.dz = DispZ[i], o.dpz = DispPrimeZ[i];
    double& cu = !u.bend || u.horizontal ? cx : cz;
    double& cv = !u.bend || u.horizontal ? cz : cx;
    if (u.bend) {
        FaceTerms(u, true, o, cu, cv);
        ApplyFace(u, u.qBend1, u.qOther1, o);
    }
    BodyTerms(u, formula, cache, o, cx, cz);
    if (u.bend) {
        ApplyFace(u, u.qBend2, u.qOther2, o);
        FaceTerms(u, false, o, cu, cv);
    }
}

Moment TwissMoment(double beta, double alpha) { return {beta, alpha, (1 + alpha * alpha) / beta}; }

void RingForm(int formula) {
    double cx = 0, cz = 0;
    ChromX = 0;
    ChromZ = 0;
    NodeBlocks cache;
    for (int i = 1; i <= UnitCount; ++i)
        UnitTerms(i, formula, cache, TwissMoment(BetaX[i], AlphaX[i]), TwissMoment(BetaZ[i], AlphaZ[i]), cx, cz);
    if (WorkingWindow == "line" || !ClosedRing) {
        ChromX = 0.5 * cx;
        ChromZ = 0.5 * cz;
    } else {
        ChromX = 0.25 * (1 / std::numbers::pi) * cx;
        ChromZ = 0.25 * (1 / std::numbers::pi) * cz;
    }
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
    double cx = 0, cz = 0;
    NodeBlocks cache;
    for (int i = 1; i <= n; ++i) {
        const Moment wx = LineMoment(R11[m], R12[m], ax(1, 1), ax(1, 2), ax(2, 1), ax(2, 2), BetaX[m]);
        const Moment wz = LineMoment(R33[m], R34[m], az(1, 1), az(1, 2), az(2, 1), az(2, 2), BetaZ[m]);
        UnitTerms(i, formula, cache, wx, wz, cx, cz);
        PremultPlaneBlocks(i, ax, az);
    }
    ChromX = cx;
    ChromZ = cz;
}

}  // namespace

void RingChromaticity() { RingForm(1); }
void RingChromaticity2() { RingForm(2); }
void LineChromaticity() { LineForm(1); }
void LineChromaticity2() { LineForm(2); }

void EdgeCorrectedTwiss(int i, double& dispPrimeX0, double& dispPrimeZ0, double& alphaX0, double& alphaZ0,
                        double& gammaX0, double& gammaZ0, double& dispPrimeX1, double& dispPrimeZ1,
                        double& alphaX1, double& alphaZ1, double& gammaX1, double& gammaZ1) {
    EdgeCorrectedTwissX(i, dispPrimeX0, alphaX0, gammaX0, dispPrimeX1, alphaX1, gammaX1);
    EdgeCorrectedTwissZ(i, dispPrimeZ0, alphaZ0, gammaZ0, dispPrimeZ1, alphaZ1, gammaZ1);
}

}  // namespace latticor
