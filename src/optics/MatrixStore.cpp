// Matrix record transfer, roll rotation and small linear algebra of the optics kernel.
#include "optics/MatrixStore.h"

#include <cmath>

#include "core/Globals.h"
#include "optics/LatticeProducts.h"

namespace latticor {

namespace {

// The 36 matrix tables in row-major order, so that a record entry and its table share one index.
PosTable* const MatrixTables[36] = {
    &R11, &R12, &R13, &R14, &R15, &R16, &R21, &R22, &R23, &R24, &R25, &R26,
    &R31, &R32, &R33, &R34, &R35, &R36, &R41, &R42, &R43, &R44, &R45, &R46,
    &R51, &R52, &R53, &R54, &R55, &R56, &R61, &R62, &R63, &R64, &R65, &R66,
};

}  // namespace

namespace {

// The 36 tables share one index range: it is checked once, then the slots are addressed directly.
std::size_t SlotOffset(int i) {
    if (i < PosTable::low || i > PosTable::high) ThrowRangeError(i, PosTable::low, PosTable::high);
    // The check above must come first: with i below the table's low bound the difference is
    // negative, and the cast would turn it into a huge offset.
    return static_cast<std::size_t>(i - PosTable::low);
}

}  // namespace

void StoreElemMatrix(const TMatrix6& M, int i) {
    // The offset is taken before the first write, so an index out of range is refused with no
    // table changed.
    const std::size_t o = SlotOffset(i);
    // Unrolled, the table addresses become constants.
#pragma GCC unroll 36
    for (int k = 0; k < 36; ++k) MatrixTables[k]->begin()[o] = M.m[static_cast<std::size_t>(k)];
}

void LoadElemMatrix(int i, TMatrix6& M) {
    const std::size_t o = SlotOffset(i);
#pragma GCC unroll 36
    for (int k = 0; k < 36; ++k) M.m[static_cast<std::size_t>(k)] = MatrixTables[k]->begin()[o];
}

void LoadElemMatrix4(int i, TMatrix6& M) {
    const std::size_t o = SlotOffset(i);
    // The index keeps the stride of 6 of the full record: r = 1, c = 0 gives 6, which is R21, and
    // columns 5 and 6 are passed over.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) M.m[static_cast<std::size_t>(6 * r + c)] = MatrixTables[6 * r + c]->begin()[o];
}

double Det2x2(double a11, double a12, double a21, double a22) { return a11 * a22 - a12 * a21; }

double Det3x3(double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
              double a33) {
    // Expansion along the first row; each 2x2 minor leaves out row 1 and the column of its factor,
    // and the middle sign is negative.
    return a11 * Det2x2(a22, a23, a32, a33) - a12 * Det2x2(a21, a23, a31, a33) + a13 * Det2x2(a21, a22, a31, a32);
}

double Det4x4(double a11, double a12, double a13, double a14, double a21, double a22, double a23, double a24,
              double a31, double a32, double a33, double a34, double a41, double a42, double a43, double a44) {
    return a11 * Det3x3(a22, a23, a24, a32, a33, a34, a42, a43, a44) -
           a12 * Det3x3(a21, a23, a24, a31, a33, a34, a41, a43, a44) +
           a13 * Det3x3(a21, a22, a24, a31, a32, a34, a41, a42, a44) -
           a14 * Det3x3(a21, a22, a23, a31, a32, a33, a41, a42, a43);
}

bool Invert2x2(double& a11, double& a12, double& a21, double& a22) {
    const double d = Det2x2(a11, a12, a21, a22);
    // Only an exact 0 is refused. A determinant that is not a number compares unequal to 0, so it
    // passes, spreads into the entries and still gives true.
    if (d == 0.0) return false;
    // The arguments are references, so all four quotients are formed before the first is
    // overwritten. The matrix 2, 1, 1, 1 has d = 1 and becomes 1, -1, -1, 2.
    const double b11 = a22 / d, b12 = -a12 / d, b21 = -a21 / d, b22 = a11 / d;
    a11 = b11;
    a12 = b12;
    a21 = b21;
    a22 = b22;
    return true;
}

namespace {

// In-place inverse of an n x n row-major matrix (n = 3 or 4) by its adjugate; det is its determinant.
template <int n>
void InvertByAdjugate(double* const (&a)[n * n], double det) {
    // The entries of a point at the caller's own variables. The division by det is not guarded
    // here, so the caller must have ruled out 0.
    double v[n][n];
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) v[r][c] = *a[n * r + c];
    double inv[n][n];
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            // Cofactor of (r, c), placed at (c, r).
            double minor[n - 1][n - 1];
            // mr and mc count the rows and columns kept. For n = 3, r = 0, c = 1 the minor is v10,
            // v12, v20, v22, and its determinant goes with a minus sign, r + c being odd, to
            // inv[1][0].
            for (int rr = 0, mr = 0; rr < n; ++rr) {
                if (rr == r) continue;
                for (int cc = 0, mc = 0; cc < n; ++cc) {
                    if (cc == c) continue;
                    minor[mr][mc++] = v[rr][cc];
                }
                ++mr;
            }
            double m;
            // The choice is made at compile time, since the minor of a 3x3 matrix has no third row
            // or column for the other branch to read.
            if constexpr (n == 3) {
                m = Det2x2(minor[0][0], minor[0][1], minor[1][0], minor[1][1]);
            } else {
                m = Det3x3(minor[0][0], minor[0][1], minor[0][2], minor[1][0], minor[1][1], minor[1][2],
                           minor[2][0], minor[2][1], minor[2][2]);
            }
            inv[c][r] = ((r + c) % 2 == 0 ? m : -m) / det;
        }
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) *a[n * r + c] = inv[r][c];
}

}  // namespace

bool Invert3x3(double& a11, double& a12, double& a13, double& a21, double& a22, double& a23, double& a31,
               double& a32, double& a33) {
    const double d = Det3x3(a11, a12, a13, a21, a22, a23, a31, a32, a33);
    if (d == 0.0) return false;
    // The order must be row-major, as the helper finds entry (r, c) at n r + c; a swapped pair
    // would write results to the wrong variables.
    double* const a[9] = {&a11, &a12, &a13, &a21, &a22, &a23, &a31, &a32, &a33};
    InvertByAdjugate<3>(a, d);
    return true;
}

bool Invert4x4(double& a11, double& a12, double& a13, double& a14, double& a21, double& a22, double& a23,
               double& a24, double& a31, double& a32, double& a33, double& a34, double& a41, double& a42,
               double& a43, double& a44) {
    const double d =
        Det4x4(a11, a12, a13, a14, a21, a22, a23, a24, a31, a32, a33, a34, a41, a42, a43, a44);
    if (d == 0.0) return false;
    double* const a[16] = {&a11, &a12, &a13, &a14, &a21, &a22, &a23, &a24,
                           &a31, &a32, &a33, &a34, &a41, &a42, &a43, &a44};
    InvertByAdjugate<4>(a, d);
    return true;
}

void Premult2x2(double& m11, double& m12, double& m21, double& m22, double a11, double a12, double a21,
                double a22) {
    // n21 and n22 still need the old m11 and m12, so the products wait in locals until all four
    // are done.
    const double n11 = a11 * m11 + a12 * m21;
    const double n12 = a11 * m12 + a12 * m22;
    const double n21 = a21 * m11 + a22 * m21;
    const double n22 = a21 * m12 + a22 * m22;
    m11 = n11;
    m12 = n12;
    m21 = n21;
    m22 = n22;
}

double IntegrateEnds(double f0, double f0p, double f1, double f1p, double L) {
    // For f = x^3 over L = 2 the ends give 1 x (0 + 8) + 4/12 x (0 - 12) = 4, the exact integral.
    return L / 2.0 * (f0 + f1) + L * L / 12.0 * (f0p - f1p);
}

double IntegrateProductEnds(double f0, double g0, double f0p, double g0p, double f1, double g1, double f1p,
                            double g1p, double L) {
    // The exactness for a cubic applies to the product: a linear times a quadratic function is
    // exact, two quadratics are only approximated.
    return IntegrateEnds(f0 * g0, f0 * g0p + f0p * g0, f1 * g1, f1 * g1p + f1p * g1, L);
}

void RotationMatrix6(TMatrix6& M, double a) {
    const double c = std::cos(a), s = std::sin(a);
    // Clears what M held before, since only ten entries are set below.
    M = TMatrix6{};
    M(1, 1) = M(2, 2) = M(3, 3) = M(4, 4) = c;
    M(1, 3) = M(2, 4) = s;
    M(3, 1) = M(4, 2) = -s;
    M(5, 5) = M(6, 6) = 1.0;
}

// The slot is read and written back, so rolls add up: a second call with the same angle turns the
// element by 2a. The unrolled matrix must be stored first.
void ApplyRoll(int i, double a) {
    TMatrix6 R, rot, result;
    LoadElemMatrix(i, R);
    RotationMatrix6(rot, a);
    // The product replaces the second matrix argument, so R now holds it and the next call can
    // take it from there.
    MultiplyMatrixN(6, rot, R);  // R x Rot(a)
    RotationMatrix6(result, -a);
    // With a = pi/2 the two planes change places: an uncoupled element's horizontal block becomes
    // its vertical one and the reverse.
    MultiplyMatrixN(6, R, result);  // Rot(-a) x (R x Rot(a))
    StoreElemMatrix(result, i);
}

void RollIfSet(int i) {
    // At angle 0 both rotations are the identity, so skipping them gives the same matrix without
    // the two 6x6 products.
    if (RollAngle[i] != 0.0) ApplyRoll(i, RollAngle[i]);
}

}  // namespace latticor
