// Matrix products along the lattice and the 4x4 block routines of the sigma-matrix code.
#include "optics/LatticeProducts.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>

#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/OrbitAxis.h"

namespace latticor {

namespace {

// The lattice position that index k of a stretch stands for (k > N wraps to k - N).
int UnitOf(int k) { return k > UnitCount ? k - UnitCount : k; }

// The last index of the stretch a..b, raised by N when it wraps.
int StretchEnd(int a, int b) { return b < a ? b + UnitCount : b; }

bool IsRotationPlane(int i) { return UnitType[i] == "ROTPL"; }

}  // namespace

namespace {

// R x M for an element matrix R without coupling: the horizontal rows use columns 1, 2, 6 of R, the vertical
// rows 3, 4, 6, row 6 columns 5, 6. Each entry is summed in the order of the full sum; the terms left out
// are the zeros of R.
void PremultUncoupled(std::size_t o, TMatrix6& M) {
    auto at = [o](const PosTable& t) { return t.begin()[o]; };
    const double a11 = at(R11), a12 = at(R12), a16 = at(R16), a21 = at(R21), a22 = at(R22), a26 = at(R26);
    const double a33 = at(R33), a34 = at(R34), a36 = at(R36), a43 = at(R43), a44 = at(R44), a46 = at(R46);
    const double a51 = at(R51), a52 = at(R52), a53 = at(R53), a54 = at(R54), a55 = at(R55), a56 = at(R56);
    const double a65 = at(R65), a66 = at(R66);
    // Column c of the product needs column c of M alone, so the columns are replaced one by one in place.
    double* out = M.m.data();
    for (int c = 0; c < 6; ++c) {
        const double m1 = out[c], m2 = out[6 + c], m3 = out[12 + c], m4 = out[18 + c], m5 = out[24 + c],
                     m6 = out[30 + c];
        out[c] = a11 * m1 + a12 * m2 + a16 * m6;
        out[6 + c] = a21 * m1 + a22 * m2 + a26 * m6;
        out[12 + c] = a33 * m3 + a34 * m4 + a36 * m6;
        out[18 + c] = a43 * m3 + a44 * m4 + a46 * m6;
        out[24 + c] = a51 * m1 + a52 * m2 + a53 * m3 + a54 * m4 + a55 * m5 + a56 * m6;
        out[30 + c] = a65 * m5 + a66 * m6;
    }
}

}  // namespace

namespace {

constexpr std::uint64_t SignBit = std::uint64_t(1) << 63;

// M := R(i) x M; true when unit i couples nothing and keeps dp/p (R61..R65 zero, R66 one), so that its plane
// blocks multiply the decoupled product exactly as its full matrix multiplies those entries of the full product.
bool PremultReportingPlain(int i, TMatrix6& M) {
    if (i < PosTable::low || i > PosTable::high) ThrowRangeError(i, PosTable::low, PosTable::high);
    const std::size_t o = static_cast<std::size_t>(i - PosTable::low);
    // Most units couple nothing: their product has a fixed pattern. The coupling entries are all zeros exactly
    // where their bits but the signs are; a NaN entry takes the full product.
    auto bits = [o](const PosTable& t) { return std::bit_cast<std::uint64_t>(t.begin()[o]); };
    const std::uint64_t coupling = bits(R13) | bits(R14) | bits(R15) | bits(R23) | bits(R24) | bits(R25) |
                                   bits(R31) | bits(R32) | bits(R35) | bits(R41) | bits(R42) | bits(R45) |
                                   bits(R61) | bits(R62) | bits(R63) | bits(R64);
    if ((coupling & ~SignBit) == 0) {
        PremultUncoupled(o, M);
        return R65.begin()[o] == 0 && R66.begin()[o] == 1;
    }
    TMatrix6 R;
    LoadElemMatrix(i, R);
    // R x M row by row, in the order of the full sum; an element matrix is mostly zeros, whose terms add
    // nothing and are left out.
    double m[36];
    for (int k = 0; k < 36; ++k) m[k] = M.m[static_cast<std::size_t>(k)];
    for (int r = 0; r < 6; ++r) {
        double w0 = 0, w1 = 0, w2 = 0, w3 = 0, w4 = 0, w5 = 0;
        for (int k = 0; k < 6; ++k) {
            const double a = R.m[static_cast<std::size_t>(6 * r + k)];
            if (a == 0.0) continue;
            const double* row = m + 6 * k;
            w0 += a * row[0];
            w1 += a * row[1];
            w2 += a * row[2];
            w3 += a * row[3];
            w4 += a * row[4];
            w5 += a * row[5];
        }
        double* out = &M.m[static_cast<std::size_t>(6 * r)];
        out[0] = w0;
        out[1] = w1;
        out[2] = w2;
        out[3] = w3;
        out[4] = w4;
        out[5] = w5;
    }
    return false;
}

}  // namespace

void PremultElemMatrix(int i, TMatrix6& M) { PremultReportingPlain(i, M); }

void MatrixProductRange(int a, int b, TMatrix6& M) {
    LoadElemMatrix(a, M);
    const int end = StretchEnd(a, b);
    for (int k = a + 1; k <= end; ++k) PremultElemMatrix(UnitOf(k), M);
}

namespace {

// The matrix of unit i with dp/p and l held fixed.
TMatrix6 FixedMomentumMatrix(int i) {
    TMatrix6 R;
    LoadElemMatrix(i, R);
    for (int r = 5; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c) R(r, c) = r == c ? 1.0 : 0.0;
    return R;
}

}  // namespace

void TransverseProductRange(int a, int b, TMatrix6& M) {
    M = FixedMomentumMatrix(a);
    const int end = StretchEnd(a, b);
    for (int k = a + 1; k <= end; ++k) {
        TMatrix6 P = FixedMomentumMatrix(UnitOf(k));
        MultiplyMatrixN(6, M, P);  // R(k) M
        M = P;
    }
}

double ScaleToUnitDeterminant4(TMatrix6& M) {
    const double det = Det4x4(M(1, 1), M(1, 2), M(1, 3), M(1, 4), M(2, 1), M(2, 2), M(2, 3), M(2, 4), M(3, 1),
                              M(3, 2), M(3, 3), M(3, 4), M(4, 1), M(4, 2), M(4, 3), M(4, 4));
    if (!(det > 0) || !std::isfinite(det)) return 0;
    const double f = 1 / std::sqrt(std::sqrt(det));
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) M(r, c) *= f;
    return f;
}

namespace {

// Kinds whose unrolled matrix keeps the planes apart: only a roll makes them couple.
bool PlaneKeepingKind(int i) {
    const std::string_view t = UnitType[i].view();
    return t == "SBEND" || t == "RBEND" || t == "QUADR" || t == "THINQ" || t == "SEXTU" ||
           (t == "MPOLE" && MultipoleOrder[i] != -2);
}

// Whether a roll of a [rad] makes a quadrupole gradient a skew one: a quarter turn of the planes, pi/4 + k pi/2
// (the lattice scan's tolerance).
bool SkewRoll(double a) {
    return std::fabs(std::fabs(std::remainder(a, std::numbers::pi / 2)) - std::numbers::pi / 4) < 1e-8;
}

// Whether the lattice scan found coupling or rotated units; before it the products take every unit's blocks.
bool CouplingScanned() { return CouplingElementsPresent || RotationPlanesPresent; }

}  // namespace

bool CouplingUnitAsDrift(int i) {
    const std::string_view t = UnitType[i].view();
    if (t == "SKEWQ" || t == "SOLEN" || (t == "MPOLE" && MultipoleOrder[i] == -2)) return true;
    if (!CouplingScanned() || UnitType[i] == "ROTPL") return false;
    if (std::fabs(R13[i]) + std::fabs(R14[i]) + std::fabs(R23[i]) + std::fabs(R24[i]) == 0.0) return false;
    if (!RotationPlanesPresent && PlaneKeepingKind(i)) return SkewRoll(MagnetOwnRoll(i));
    return true;
}

namespace {

// 1/sqrt of the determinant of the block [[a, b], [c, d]]; 1 where it is not positive and finite.
double UnitDeterminantScale(double a, double b, double c, double d) {
    const double det = a * d - b * c;
    return det > 0 && std::isfinite(det) ? 1 / std::sqrt(det) : 1.0;
}

}  // namespace

bool PlaneBlocksScaled() { return CouplingScanned() && !RotationPlanesPresent; }

std::array<double, 2> PlaneBlockScales(int i) {
    if (!PlaneBlocksScaled() || i > UnitCount || !PlaneKeepingKind(i) ||
        std::fabs(R13[i]) + std::fabs(R14[i]) + std::fabs(R23[i]) + std::fabs(R24[i]) == 0.0)
        return {1.0, 1.0};
    return {UnitDeterminantScale(R11[i], R12[i], R21[i], R22[i]),
            UnitDeterminantScale(R33[i], R34[i], R43[i], R44[i])};
}

double SkewPartOfRoll(int i) {
    if (!CouplingScanned() || RotationPlanesPresent || !PlaneKeepingKind(i)) return 0.0;
    const std::string_view t = UnitType[i].view();
    const double k = t == "MPOLE" ? (MultipoleOrder[i] == 2 ? MultipoleKnLOf(i) : 0.0)
                     : t == "THINQ" ? ThinQuadKLOf(i)
                                    : QuadKOf(i);
    const double psi = MagnetOwnRoll(i);
    // A gradient k rolled by psi is k cos 2psi normal and k sin 2psi skew; at no roll it has no skew part.
    return k == 0 || psi == 0 ? 0.0 : k * std::sin(2 * psi);
}

void LoadDecoupledBlocks(int i, TMatrix6& MX, TMatrix6& MZ) {
    if (UnitType[i] == "SKEWQ" || UnitType[i] == "SOLEN" || (CouplingScanned() && CouplingUnitAsDrift(i))) {
        const double L = UnitLength[i];
        MX(1, 1) = 1.0; MX(1, 2) = L;   MX(1, 3) = 0.0;
        MX(2, 1) = 0.0; MX(2, 2) = 1.0; MX(2, 3) = 0.0;
        MZ(1, 1) = 1.0; MZ(1, 2) = L;   MZ(1, 3) = 0.0;
        MZ(2, 1) = 0.0; MZ(2, 2) = 1.0; MZ(2, 3) = 0.0;
        return;
    }
    const std::array<double, 2> f = PlaneBlockScales(i);
    MX(1, 1) = f[0] * R11[i]; MX(1, 2) = f[0] * R12[i]; MX(1, 3) = R16[i];
    MX(2, 1) = f[0] * R21[i]; MX(2, 2) = f[0] * R22[i]; MX(2, 3) = R26[i];
    MZ(1, 1) = f[1] * R33[i]; MZ(1, 2) = f[1] * R34[i]; MZ(1, 3) = R36[i];
    MZ(2, 1) = f[1] * R43[i]; MZ(2, 2) = f[1] * R44[i]; MZ(2, 3) = R46[i];
}

namespace {

// Rows 1-2 of a plane block premultiplied by [[a11, a12, a13], [a21, a22, a23], [0, 0, 1]].
void PremultBlock(TMatrix6& M, double a11, double a12, double a13, double a21, double a22, double a23) {
    for (int c = 1; c <= 3; ++c) {
        const double m1 = M(1, c), m2 = M(2, c);
        const double m3 = c == 3 ? 1.0 : 0.0;
        M(1, c) = a11 * m1 + a12 * m2 + a13 * m3;
        M(2, c) = a21 * m1 + a22 * m2 + a23 * m3;
    }
}

}  // namespace

void PremultPlaneBlocks(int i, TMatrix6& MX, TMatrix6& MZ) {
    if (CouplingScanned() && CouplingUnitAsDrift(i)) {
        const double L = UnitLength[i];
        PremultBlock(MX, 1.0, L, 0.0, 0.0, 1.0, 0.0);
        PremultBlock(MZ, 1.0, L, 0.0, 0.0, 1.0, 0.0);
        return;
    }
    const std::array<double, 2> f = PlaneBlockScales(i);
    PremultBlock(MX, f[0] * R11[i], f[0] * R12[i], R16[i], f[0] * R21[i], f[0] * R22[i], R26[i]);
    PremultBlock(MZ, f[1] * R33[i], f[1] * R34[i], R36[i], f[1] * R43[i], f[1] * R44[i], R46[i]);
}

void DecoupledProductRange(int a, int b, TMatrix6& MX, TMatrix6& MZ) {
    LoadDecoupledBlocks(a, MX, MZ);
    const int end = StretchEnd(a, b);
    for (int k = a + 1; k <= end; ++k) {
        const int u = UnitOf(k);
        if (IsRotationPlane(u)) continue;
        PremultPlaneBlocks(u, MX, MZ);
    }
}

void StoreDecoupledMatrix(const TMatrix6& MX, const TMatrix6& MZ, int i) {
    R11[i] = MX(1, 1); R12[i] = MX(1, 2); R16[i] = MX(1, 3);
    R21[i] = MX(2, 1); R22[i] = MX(2, 2); R26[i] = MX(2, 3);
    R33[i] = MZ(1, 1); R34[i] = MZ(1, 2); R36[i] = MZ(1, 3);
    R43[i] = MZ(2, 1); R44[i] = MZ(2, 2); R46[i] = MZ(2, 3);
    R13[i] = R14[i] = R23[i] = R24[i] = 0.0;
    R31[i] = R32[i] = R41[i] = R42[i] = 0.0;
    R15[i] = R25[i] = R35[i] = R45[i] = 0.0;
}

double DispersionCorrectedR56(int i) {
    return R51[i] * DispX[i] + R52[i] * DispPrimeX[i] + R53[i] * DispZ[i] + R54[i] * DispPrimeZ[i] + R56[i];
}

void StoreLatticeProducts(int n) {
    TMatrix6 M;
    LoadElemMatrix(1, M);
    // While every unit is plain the decoupled product is the plane blocks of the full one, term for term (its
    // fixed third rows are row 6 of the full product, which stays (0, 0, 0, 0, 0, 1); a NaN or infinity that
    // reached it shows there at the end). The first unit's blocks are taken as a drift for a skew quadrupole or
    // solenoid, so those take the separate product.
    const std::string_view first = UnitType[1].view();
    bool plain = first != "SKEWQ" && first != "SOLEN";
    {
        TMatrix6 spare = TMatrix6::Identity();  // unit 1 starts the product; this only tells whether it is plain
        plain = PremultReportingPlain(1, spare) && plain;
    }
    for (int k = 2; k <= n; ++k) plain = PremultReportingPlain(k, M) && plain;
    StoreElemMatrix(M, n + 1);
    plain = plain && M(6, 1) == 0 && M(6, 2) == 0 && M(6, 3) == 0 && M(6, 4) == 0 && M(6, 6) == 1;
    TMatrix6 MX, MZ;
    if (plain) {
        MX(1, 1) = M(1, 1); MX(1, 2) = M(1, 2); MX(1, 3) = M(1, 6);
        MX(2, 1) = M(2, 1); MX(2, 2) = M(2, 2); MX(2, 3) = M(2, 6);
        MZ(1, 1) = M(3, 3); MZ(1, 2) = M(3, 4); MZ(1, 3) = M(3, 6);
        MZ(2, 1) = M(4, 3); MZ(2, 2) = M(4, 4); MZ(2, 3) = M(4, 6);
    } else {
        DecoupledProductRange(1, n, MX, MZ);
    }
    StoreDecoupledMatrix(MX, MZ, n + 2);
}

void PremultLongBlock(int i, TMatrix6& M) {
    const double c = DispersionCorrectedR56(i);
    const double m55 = M(5, 5), m56 = M(5, 6), m65 = M(6, 5), m66 = M(6, 6);
    M(5, 5) = R55[i] * m55 + c * m65;
    M(5, 6) = R55[i] * m56 + c * m66;
    M(6, 5) = R65[i] * m55 + R66[i] * m65;
    M(6, 6) = R65[i] * m56 + R66[i] * m66;
}

void LongProductRange(int a, int b, TMatrix6& M) {
    LoadElemMatrix(a, M);
    M(5, 6) = DispersionCorrectedR56(a);
    const int end = StretchEnd(a, b);
    for (int k = a + 1; k <= end; ++k) {
        const int u = UnitOf(k);
        if (IsRotationPlane(u)) continue;
        PremultLongBlock(u, M);
    }
}

void CopyElemMatrix(int src, int dst) {
    TMatrix6 M;
    LoadElemMatrix(src, M);
    StoreElemMatrix(M, dst);
}

namespace {

// A := A x B over the leading N x N blocks, N fixed so that the loops unroll.
template <int N>
void MultiplyFixed(const TMatrix6& B, TMatrix6& A) {
    double work[N][N];
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) {
            double s = 0.0;
            for (int k = 0; k < N; ++k) s += A.m[static_cast<std::size_t>(6 * r + k)] * B.m[static_cast<std::size_t>(6 * k + c)];
            work[r][c] = s;
        }
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) A.m[static_cast<std::size_t>(6 * r + c)] = work[r][c];
}

}  // namespace

void MultiplyMatrixN(int n, const TMatrix6& B, TMatrix6& A) {
    if (n == 6) {
        MultiplyFixed<6>(B, A);
        return;
    }
    if (n == 4) {
        MultiplyFixed<4>(B, A);
        return;
    }
    TMatrix6 work;
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c) {
            double s = 0.0;
            for (int k = 1; k <= n; ++k) s += A(r, k) * B(k, c);
            work(r, c) = s;
        }
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c) A(r, c) = work(r, c);
}

void TransposeMatrixN(int n, TMatrix6& M) {
    if (n < 2 || n > 6) return;
    for (int r = 2; r <= n; ++r)
        for (int c = 1; c < r; ++c) {
            const double t = M(r, c);
            M(r, c) = M(c, r);
            M(c, r) = t;
        }
}

void TransformMatrix4(const TMatrix6& M, TMatrix6& S) {
    TMatrix6 P = M;
    MultiplyMatrixN(4, S, P);  // M S
    TMatrix6 Mt = M;
    TransposeMatrixN(4, Mt);
    MultiplyMatrixN(4, Mt, P);  // M S M^T
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) S(r, c) = P(r, c);
}

void StoreSigmaMatrix(const TMatrix6& M, int i) {
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) SigmaTable(r, c)[i] = M(r, c);
}

void LoadSigmaMatrix(int i, TMatrix6& M) {
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) M(r, c) = SigmaTable(r, c)[i];
}

}  // namespace latticor
