// Synchrotron-radiation integrals of a ring from its bends, wigglers and helical dipoles and the Twiss tables.
#include "optics/RadiationIntegrals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "optics/ElementIntegrals.h"
#include "optics/LatticeProducts.h"
#include "optics/MatrixStore.h"
#include "optics/SigmaMatrices.h"
#include "optics/Survey.h"

namespace latticor {

namespace {

constexpr double OneOverThreePi = 0.1061032953945969;

// The body functions of a bend of strength K over L: mean dispersion <D> = D0 f1 + D0' L f3 + h L f2 and the
// terms of the mean dispersion invariant, the exact averages under D'' + K D = h.
struct BodyFunctions {
    double f1, f2, f3, f4, f5;
};

// The ratios come from the helpers that switch to their Taylor series for small arguments; f5's numerator
// cancels to fifth order and takes its own series 1/20 -+ phi^2/168 + phi^4/2880 below phi = 0.1.
BodyFunctions BodyOf(double K, double L) {
    const double phi = std::sqrt(std::fabs(K)) * L;
    const double p2 = phi * phi;
    if (K >= 0) {
        const double f5 = phi < 0.1 ? 1.0 / 20 - p2 / 168 + p2 * p2 / 2880
                                    : (0.5 * std::cos(phi) * std::sin(phi) + 1.5 * phi - 2 * std::sin(phi)) /
                                          (p2 * p2 * phi);
        return {SinOverX(phi), L * XMinusSinOverX3(phi), OneMinusCosOverX2(phi), 2 * XMinusSinOverX3(2 * phi),
                f5 * L * L};
    }
    const double f5 = phi < 0.1 ? 1.0 / 20 + p2 / 168 + p2 * p2 / 2880
                                : (0.5 * CoshX(phi) * SinhX(phi) + 1.5 * phi - 2 * SinhX(phi)) / (p2 * p2 * phi);
    return {SinhOverX(phi), -L * XMinusSinhOverX3(phi), -OneMinusCoshOverX2(phi), -2 * XMinusSinhOverX3(2 * phi),
            f5 * L * L};
}

}  // namespace

void RadiationIntegralsBends(double& I1, double& I2, double& I3) {
    const int n = UnitCount;
    I1 = CompactionIntegral();
    I2 = I3 = 0;
    int i = 1;
    while (i <= n) {
        const std::string_view t = UnitType[i].view();
        const double L = UnitLength[i];
        int next = i + 1;
        if (t == "RBEND" || t == "SBEND" || t == "EBEND" || t == "EDEFL") {
            if (BendAngleX[i] != 0 || EBendAngleX[i] != 0) {
                const double h = CurvatureX(i);
                I2 += h * h * L;
                I3 += std::fabs(h * h * h) * L;
            }
            if (BendAngleZ[i] != 0 || EBendAngleZ[i] != 0) {
                const double h = CurvatureZ(i);
                I2 += h * h * L;
                I3 += std::fabs(h * h * h) * L;
            }
        } else if (t == "EPOLE" && IsElectricDipole(i)) {
            const double h = MultipoleOrder[i] == 1 ? CurvatureX(i) : CurvatureZ(i);
            I2 += h * h * L;
            I3 += std::fabs(h * h * h) * L;
        } else if (t == "DWIGG") {
            const double h = CurvatureX(i);
            const double h3 = std::fabs(h * h * h);
            const int k = WigglerSetOfUnit(i);
            if (k >= 1) {
                const TWigglerSet& w = AuxWigglerSets[k];
                double f2 = 0, f3 = 0;
                for (int m = 1; m <= 6; ++m) {
                    const double r = w.Harmonics[m] / w.MaxField;
                    f2 += r * r;
                    f3 += r * r * r;
                }
                const double length = SlicedElementLength(i, w.Slices, w.TotalLength);
                I2 += 0.5 * h * h * f2 * length;
                I3 += 4 * OneOverThreePi * h3 * f3 * length;
                next = i + std::max(1, w.Slices);
            } else {
                I2 += 0.5 * h * h * L;
                I3 += 4 * OneOverThreePi * h3 * L;
            }
        } else if (t == "MHELB") {
            const double h = CurvatureX(i);
            const double h3 = std::fabs(h * h * h);
            const int k = HelDipoleSetOfUnit(i);
            if (k >= 1) {
                const THelixSet& s = AuxHelDipoleSets[k];
                const double length = SlicedElementLength(i, s.Slices, s.TotalLength);
                I2 += h * h * length;
                I3 += 8 * OneOverThreePi * h3 * length;
                next = i + std::max(1, s.Slices);
            } else {
                I2 += h * h * L;
                I3 += 8 * OneOverThreePi * h3 * L;
            }
        }
        i = next;
    }
}

void RadiationIntegralsTwiss(double& I4x, double& I4z, double& I5) {
    double I5x = 0, I5z = 0;
    RadiationIntegralsTwiss(I4x, I4z, I5, I5x, I5z);
}

namespace {

// Phase-space vectors (x, x', z, z') and the symmetric matrices of their invariants.
using Vec4 = std::array<double, 4>;
using Mat4 = std::array<std::array<double, 4>, 4>;

// The frame of a bend: x_t in its bend plane, where D'' + K D = h with K = h^2 - kt, and y_t the other plane.
// A horizontal bend rolled by psi has x_t = x_u = c x + s z and y_t = z_u = -s x + c z; a vertical one has
// x_t = -z_u (its vertical dispersion obeys D'' + K D = -h) and y_t = x_u, and its bend-plane gradient is -k.
struct BendFrame {
    double c = 1, s = 0;
    bool horizontal = true;
    // (x_t, y_t) of the lab point (x, z).
    void Apply(double x, double z, double& t, double& y) const {
        const double xu = c * x + s * z, zu = -s * x + c * z;
        t = horizontal ? xu : -zu;
        y = horizontal ? zu : xu;
    }
    Vec4 Of(const Vec4& v) const {
        Vec4 r;
        Apply(v[0], v[2], r[0], r[2]);
        Apply(v[1], v[3], r[1], r[3]);
        return r;
    }
    // G in the frame: the invariant v^T G v of a lab vector v, with v = F^T w for the frame's vector w.
    Mat4 Of(const Mat4& G) const {
        Mat4 cols{}, r{};
        for (int j = 0; j < 4; ++j) {
            const Vec4 col = Of(Vec4{G[0][j], G[1][j], G[2][j], G[3][j]});
            for (int k = 0; k < 4; ++k) cols[k][j] = col[k];
        }
        for (int k = 0; k < 4; ++k) {
            const Vec4 row = Of(cols[k]);
            for (int j = 0; j < 4; ++j) r[k][j] = row[j];
        }
        return r;
    }
};

// The entrance face of a bend as the thin lens E: t' += qt t, y' += qy y. A vector becomes E v, an invariant
// matrix E^-T G E^-1.
void EntranceLens(double qt, double qy, Vec4& v) {
    v[1] += qt * v[0];
    v[3] += qy * v[2];
}
void EntranceLens(double qt, double qy, Mat4& G) {
    const double q[2] = {qt, qy};
    for (int p = 0; p < 2; ++p) {
        const int a = 2 * p, b = a + 1;
        for (int j = 0; j < 4; ++j) G[a][j] -= q[p] * G[b][j];
        for (int j = 0; j < 4; ++j) G[j][a] -= q[p] * G[j][b];
    }
}

// The invariant matrices of the two planes at position i: [[gamma, alpha], [alpha, beta]] of each.
void PlaneInvariants(int i, Mat4& Gx, Mat4& Gz) {
    Gx = Mat4{};
    Gz = Mat4{};
    const double ax = AlphaX[i], az = AlphaZ[i];
    Gx[0][0] = (1 + ax * ax) / BetaX[i], Gx[0][1] = Gx[1][0] = ax, Gx[1][1] = BetaX[i];
    Gz[2][2] = (1 + az * az) / BetaZ[i], Gz[2][3] = Gz[3][2] = az, Gz[3][3] = BetaZ[i];
}

// The mean over the body of H = (D + w)^T G (D + w), w the bend's own dispersion in its plane x_t; G's blocks in
// x_t weigh the terms that the plane's H0 = gamma D^2 + 2 alpha D D' + beta D'^2 has in gamma, alpha, beta.
double MeanInvariant(const Mat4& G, const Vec4& D, double h, double L, const BodyFunctions& f) {
    Vec4 GD{};
    double H0 = 0;
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 4; ++j) GD[k] += G[k][j] * D[j];
        H0 += D[k] * GD[k];
    }
    return H0 + 2 * h * L * (-GD[0] * f.f2 + GD[1] * f.f3) +
           h * h * L * L * (G[0][0] * f.f5 - G[0][1] * L * f.f3 * f.f3 + G[1][1] * f.f4);
}

// A magnetic bend seen from its own frame: the frame, the entrance faces' lenses in it, the body and the edges.
struct FramedBend {
    BendFrame F;
    double h = 0, k = 0, L = 0, tan1 = 0, tan2 = 0;
    BodyFunctions f{};
    int lenses = 0;
    double qt[2]{}, qy[2]{};

    // A lab vector or invariant matrix at the unit's entrance, taken into the frame and through the lenses.
    Vec4 Inside(const Vec4& lab) const {
        Vec4 v = F.Of(lab);
        for (int b = 0; b < lenses; ++b) EntranceLens(qt[b], qy[b], v);
        return v;
    }
    Mat4 Inside(const Mat4& lab) const {
        Mat4 G = F.Of(lab);
        for (int b = 0; b < lenses; ++b) EntranceLens(qt[b], qy[b], G);
        return G;
    }
    // The bend-plane component x_t of a lab vector.
    double PlaneT(const Vec4& lab) const {
        double t = 0, y = 0;
        F.Apply(lab[0], lab[2], t, y);
        return t;
    }
    // I4 = h^3 (1 - 2 k / h^2) <D_t> L - h^2 (D_t0 tan e1 + D_t1 tan e2) (Sands) of a dispersion D_t whose
    // body term h L f2 counts with the weight share: <D_t> = D_t0 f1 + D_t0' L f3 + share h L f2.
    double I4(double Dt0, double Dpt0, double Dt1, double share) const {
        const double meanD = Dt0 * f.f1 + Dpt0 * L * f.f3 + share * h * L * f.f2;
        return h * h * h * (1 - 2 * k / (h * h)) * meanD * L - h * h * (Dt0 * tan1 + Dt1 * tan2);
    }
    double H3L() const { return std::fabs(h * h * h) * L; }
};

// The bend at position i in its frame; false for a unit that is no magnetic bend with curvature.
bool FrameBend(int i, FramedBend& b) {
    const std::string_view t = UnitType[i].view();
    if (t != "RBEND" && t != "SBEND") return false;
    BendFrame& F = b.F;
    F.horizontal = BendAngleX[i] != 0;
    const double hu[2] = {CurvatureX(i), CurvatureZ(i)};
    b.h = F.horizontal ? hu[0] : hu[1];
    if (b.h == 0) return false;
    // An unrolled bend (cos 0 = 1, sin(+-0) = +-0) takes no sine or cosine.
    const double roll = RollAngle[i];
    F.c = roll == 0 ? 1.0 : std::cos(roll), F.s = roll == 0 ? roll : std::sin(roll);
    b.tan1 = TanSafe(EdgeAngle1[i]), b.tan2 = TanSafe(EdgeAngle2[i]);
    // The faces' lenses of each curvature of the unit, in its own frame as its matrix has them.
    b.lenses = 0;
    for (int c = 0; c < 2; ++c) {
        double qBend = 0, qOther = 0;
        if (hu[c] == 0 || !PoleFaceLenses(i, TBendFace::Entry, hu[c], EdgeAngle1[i], b.tan1, qBend, qOther)) continue;
        // qBend acts in the curvature's own plane: x_u for CurvatureX, z_u for CurvatureZ.
        const bool inT = (c == 0) == F.horizontal;
        b.qt[b.lenses] = inT ? qBend : qOther;
        b.qy[b.lenses] = inT ? qOther : qBend;
        ++b.lenses;
    }
    const double kq = QuadKOf(i);
    b.k = F.horizontal ? kq : -kq;  // bend-plane gradient in the horizontal sign rule
    b.L = UnitLength[i];
    b.f = BodyOf(b.h * b.h - b.k, b.L);
    return true;
}

}  // namespace

// Each magnetic bend counts in its own frame, rolled by its RollAngle: I4 = h^3 (1 - 2 kt / h^2) <D_t> L
// - h^2 (D_t0 tan e1 + D_t1 tan e2) with the bend-plane dispersion D_t (Sands), shared between I4x and I4z as
// the lab dispersions Dx and Dz make up D_t; I5x and I5z integrate |h|^3 times the invariant of the horizontal
// and of the vertical motion that the dispersion D at each point of the body would have.
void RadiationIntegralsTwiss(double& I4x, double& I4z, double& I5, double& I5x, double& I5z) {
    const int n = UnitCount;
    I4x = I4z = I5 = I5x = I5z = 0;
    for (int i = 1; i <= n; ++i) {
        FramedBend b;
        if (!FrameBend(i, b)) continue;
        const BendFrame& F = b.F;
        const Vec4 D = b.Inside(Vec4{DispX[i], DispPrimeX[i], DispZ[i], DispPrimeZ[i]});
        double Dt1 = 0, Dy1 = 0;
        F.Apply(DispX[i + 1], DispZ[i + 1], Dt1, Dy1);
        Mat4 Gx, Gz;
        PlaneInvariants(i, Gx, Gz);
        Gx = b.Inside(Gx);
        Gz = b.Inside(Gz);
        const double i4 = b.I4(D[0], D[1], Dt1, 1);
        // The lab dispersions are Dx = mx D_t + ox D_y and Dz = mz D_t + oz D_y; the terms of I4 are linear in
        // the dispersion, and each lab plane takes its share mx (mx I4(D_t) + ox I4(D_y)).
        double mx = 0, mz = 0, ox = 0, oz = 0;
        F.horizontal ? (mx = F.c, mz = F.s, ox = -F.s, oz = F.c) : (mx = F.s, mz = -F.c, ox = F.c, oz = F.s);
        double i4y = 0;
        if (RollAngle[i] != 0) {
            i4y = b.h * (b.h * b.h - 2 * b.k) * UnitFrameIntDisp(i, !F.horizontal) -
                  b.h * b.h * (D[2] * b.tan1 + Dy1 * b.tan2);
        }
        I4x += mx * (mx * i4 + ox * i4y);
        I4z += mz * (mz * i4 + oz * i4y);
        I5x += b.H3L() * MeanInvariant(Gx, D, b.h, b.L, b.f);
        I5z += b.H3L() * MeanInvariant(Gz, D, b.h, b.L, b.f);
    }
    I5 = I5x + I5z;
}

void AcrossBendWeights(double& wxx, double& wxz, double& wzz) {
    double sum = 0;
    wxx = wxz = wzz = 0;
    for (int i = 1; i <= UnitCount; ++i) {
        FramedBend b;
        if (!FrameBend(i, b)) continue;
        // The lab direction (ex, ez) of the frame's y_t: z_u of a horizontal bend, x_u of a vertical one.
        const double ex = b.F.horizontal ? -b.F.s : b.F.c, ez = b.F.horizontal ? b.F.c : b.F.s;
        const double w = b.H3L();
        wxx += w * ex * ex, wxz += w * ex * ez, wzz += w * ez * ez;
        sum += w;
    }
    if (!(sum > 0)) {
        wzz = 1;
        return;
    }
    wxx /= sum, wxz /= sum, wzz /= sum;
}

namespace {

Mat4 Mul(const Mat4& A, const Mat4& B) {
    Mat4 r{};
    for (int a = 0; a < 4; ++a)
        for (int c = 0; c < 4; ++c)
            for (int j = 0; j < 4; ++j) r[a][c] += A[a][j] * B[j][c];
    return r;
}

Vec4 Mul(const Mat4& A, const Vec4& v) {
    Vec4 r{};
    for (int a = 0; a < 4; ++a)
        for (int j = 0; j < 4; ++j) r[a] += A[a][j] * v[j];
    return r;
}

// S A and A S for the symplectic unit S of (x, x', z, z'), S = diag([[0, 1], [-1, 0]], [[0, 1], [-1, 0]]).
Mat4 SLeft(const Mat4& A) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c) r[0][c] = A[1][c], r[1][c] = -A[0][c], r[2][c] = A[3][c], r[3][c] = -A[2][c];
    return r;
}
Mat4 SRight(const Mat4& A) {
    Mat4 r{};
    for (int a = 0; a < 4; ++a) r[a] = {-A[a][1], A[a][0], -A[a][3], A[a][2]};
    return r;
}

Mat4 Negated(Mat4 A) {
    for (auto& row : A)
        for (double& x : row) x = -x;
    return A;
}

// A mode's beta matrix B (the upper-left block of V P_k V^T, V the normalising matrix) gives its invariant
// matrix G = S^T B S, so that 2 J = v^T G v is the mode's action, and its projector P = -(B S)^2, which is
// -(S G)^2 in any symplectic frame.
Mat4 InvariantOf(const Mat4& B) { return Negated(SLeft(SRight(B))); }
Mat4 ProjectorOf(const Mat4& B) {
    const Mat4 BS = SRight(B);
    return Negated(Mul(BS, BS));
}
Mat4 ProjectorOfInvariant(const Mat4& G) {
    const Mat4 J = SLeft(G);
    return Negated(Mul(J, J));
}

// The beta matrices of the two normal modes of the one-turn block M of T (mode 1 the one with the larger share of x)
// and their tunes in [0, 1). N = M + M^-1 is 2 cos mu_k on mode k's plane, so that P_k = (N - 2 cos mu_j) /
// (2 cos mu_k - 2 cos mu_j) projects on it; there (M - M^-1) / (2 sin mu_k) squares to -1 and gives
// B_k = -(M - M^-1) P_k S / (2 sin mu_k), the sign of sin mu_k making B_k positive. With the blocks
// N = [[a I, E], [F, d I]] the values 2 cos mu solve (u - a)(u - d) = det E. false without two separate
// stable modes.
bool NormalModes(const TMatrix6& T, Mat4 (&B)[2], double (&tune)[2]) {
    TMatrix6 I = T;
    if (!Invert4x4(I(1, 1), I(1, 2), I(1, 3), I(1, 4), I(2, 1), I(2, 2), I(2, 3), I(2, 4), I(3, 1), I(3, 2),
                   I(3, 3), I(3, 4), I(4, 1), I(4, 2), I(4, 3), I(4, 4)))
        return false;
    Mat4 N{}, K{};
    for (int a = 0; a < 4; ++a)
        for (int c = 0; c < 4; ++c) {
            N[a][c] = T(a + 1, c + 1) + I(a + 1, c + 1);
            K[a][c] = T(a + 1, c + 1) - I(a + 1, c + 1);
        }
    const double a = (N[0][0] + N[1][1]) / 2, d = (N[2][2] + N[3][3]) / 2;
    // det E from tr(E F) / 2, E F = det(E) I for a symplectic block.
    double detE = 0;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) detE += N[r][2 + c] * N[2 + c][r] / 2;
    const double disc = (a - d) * (a - d) / 4 + detE;
    if (!(disc > 0)) return false;
    const double u[2] = {(a + d) / 2 + std::sqrt(disc), (a + d) / 2 - std::sqrt(disc)};
    double share[2] = {0, 0};
    for (int m = 0; m < 2; ++m) {
        if (!(std::fabs(u[m]) < 2)) return false;
        const double other = u[1 - m];
        Mat4 P{};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) P[r][c] = (N[r][c] - (r == c ? other : 0.0)) / (u[m] - other);
        share[m] = P[0][0];
        const double cosMu = u[m] / 2;
        double sinMu = std::sqrt(1 - cosMu * cosMu);
        Mat4 Bm = SRight(Mul(K, P));
        const double trace = Bm[0][0] + Bm[1][1] + Bm[2][2] + Bm[3][3];
        if (!(trace != 0)) return false;
        if (trace > 0) sinMu = -sinMu;  // B = -K P S / (2 sin mu) positive
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) Bm[r][c] /= -2 * sinMu;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < r; ++c) Bm[r][c] = Bm[c][r] = (Bm[r][c] + Bm[c][r]) / 2;
        B[m] = Bm;
        tune[m] = ArcTan2Full(sinMu, cosMu) / (2 * std::numbers::pi);
    }
    if (share[1] > share[0]) {
        std::swap(B[0], B[1]);
        std::swap(tune[0], tune[1]);
    }
    return true;
}

// Whether any unit's transverse block couples x and z.
bool UnitsCouplePlanes() {
    for (int i = 1; i <= UnitCount; ++i)
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 4; ++c)
                if ((r <= 2) != (c <= 2) && RTable(r, c)[i] != 0) return true;
    return false;
}

// The weighted beta across the bends of a beta matrix, W_xx B_xx + 2 W_xz B_xz + W_zz B_zz, and its slope.
struct AcrossWeights {
    double xx, xz, zz;
    double Of(const Mat4& B) const { return xx * B[0][0] + 2 * xz * B[0][2] + zz * B[2][2]; }
    double SlopeOf(const Mat4& B) const {
        return 2 * xx * B[0][1] + 2 * xz * (B[1][2] + B[0][3]) + 2 * zz * B[2][3];
    }
};

}  // namespace

// The normal modes are followed from position 1 through every unit: B_k -> R B_k R^T, D -> R D + R_6 with the
// periodic dispersion D of the one-turn matrix. In each bend, in its frame and inside its entrance face, mode k
// takes the invariant H_k = (D + w)^T G_k (D + w) of the whole dispersion for I5_k, and for I4_k the bend-plane
// part of its own dispersion P_k D; the bend's own term w lies in x_t, where P_k is P_k[t][t] times the
// identity, and counts with that share. The two modes' I4 add up to the I4 of the bend-plane dispersion.
int RadiationIntegralsModes(TModeRadiationIntegrals& out) {
    const int n = UnitCount;
    if (!UnitsCouplePlanes()) return ModeIntegralsUncoupled;
    TMatrix6 T;
    TransverseProductRange(1, n, T);
    Mat4 B[2];
    TModeRadiationIntegrals r;
    // The modes of the turn without the damping of a cavity that makes up the loss; the dispersion with it.
    TMatrix6 U = T;
    if (ScaleToUnitDeterminant4(U) == 0 || !NormalModes(U, B, r.Tune)) return ModeIntegralsNoModes;
    double d[4];
    if (!PeriodicDispersion4(T, d)) return ModeIntegralsNoDispersion;
    Vec4 D{d[0], d[1], d[2], d[3]};
    AcrossWeights W{};
    AcrossBendWeights(W.xx, W.xz, W.zz);
    for (int i = 1; i <= n; ++i) {
        TMatrix6 R;
        LoadElemMatrix(i, R);
        Mat4 R4{};
        Vec4 R6{};
        for (int a = 0; a < 4; ++a) {
            for (int c = 0; c < 4; ++c) R4[a][c] = R(a + 1, c + 1);
            R6[a] = R(a + 1, 6);
        }
        FramedBend b;
        const bool bend = FrameBend(i, b);
        Vec4 Dk[2]{};
        double share[2]{};
        const Vec4 Din = bend ? b.Inside(D) : Vec4{};
        for (int m = 0; m < 2 && bend; ++m) {
            const Mat4 G = b.Inside(InvariantOf(B[m]));
            const Mat4 P = ProjectorOfInvariant(G);
            Dk[m] = Mul(P, Din);
            share[m] = P[0][0];
            r.I5[m] += b.H3L() * MeanInvariant(G, Din, b.h, b.L, b.f);
        }
        const double L = UnitLength[i];
        double f0[2], f0p[2];
        for (int m = 0; m < 2; ++m) f0[m] = W.Of(B[m]), f0p[m] = W.SlopeOf(B[m]);
        Mat4 R4t{};
        for (int a = 0; a < 4; ++a)
            for (int c = 0; c < 4; ++c) R4t[a][c] = R4[c][a];
        const Vec4 RD = Mul(R4, D);
        for (int a = 0; a < 4; ++a) D[a] = RD[a] + R6[a];
        for (int m = 0; m < 2; ++m) {
            B[m] = Mul(Mul(R4, B[m]), R4t);
            r.IBeta[m] += IntegrateEnds(f0[m], f0p[m], W.Of(B[m]), W.SlopeOf(B[m]), L);
            if (bend) r.I4[m] += b.I4(Dk[m][0], Dk[m][1], b.PlaneT(Mul(ProjectorOf(B[m]), D)), share[m]);
        }
    }
    for (int m = 0; m < 2; ++m)
        if (!std::isfinite(r.I4[m]) || !std::isfinite(r.I5[m]) || !std::isfinite(r.IBeta[m]))
            return ModeIntegralsNoModes;
    out = r;
    return ModeIntegralsDone;
}

}  // namespace latticor
