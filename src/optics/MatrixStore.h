// The record of one first-order 6x6 transfer matrix, its transfer to and from the per-position matrix tables,
// the roll rotation shared by every matrix builder, and the small dense linear algebra of the optics kernel.
// Coordinates everywhere: x [m], x' [rad], z [m], z' [rad], l [m] (position ahead of the reference), dp/p.
#pragma once

#include <array>

namespace latticor {

// One 6x6 matrix, row-major: entry (r, c) (1-based) at index 6 (r - 1) + (c - 1).
struct TMatrix6 {
    std::array<double, 36> m{};

    double& operator()(int r, int c) { return m[static_cast<std::size_t>(6 * (r - 1) + (c - 1))]; }
    double operator()(int r, int c) const { return m[static_cast<std::size_t>(6 * (r - 1) + (c - 1))]; }
    static TMatrix6 Identity() {
        TMatrix6 t;
        for (int k = 1; k <= 6; ++k) t(k, k) = 1.0;
        return t;
    }
};

// Writes all 36 entries of M into R11[i] .. R66[i].
void StoreElemMatrix(const TMatrix6& M, int i);
// Reads all 36 entries of position i into M.
void LoadElemMatrix(int i, TMatrix6& M);
// Copies the transverse 4x4 block of position i into M; the other 20 entries of M keep their values.
void LoadElemMatrix4(int i, TMatrix6& M);

double Det2x2(double a11, double a12, double a21, double a22);
double Det3x3(double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
              double a33);
double Det4x4(double a11, double a12, double a13, double a14, double a21, double a22, double a23, double a24,
              double a31, double a32, double a33, double a34, double a41, double a42, double a43, double a44);

// In-place inverses (adjugate over determinant). A singular matrix (determinant exactly 0) is left unchanged
// and the result is false; any non-zero determinant is divided by.
bool Invert2x2(double& a11, double& a12, double& a21, double& a22);
bool Invert3x3(double& a11, double& a12, double& a13, double& a21, double& a22, double& a23, double& a31,
               double& a32, double& a33);
bool Invert4x4(double& a11, double& a12, double& a13, double& a14, double& a21, double& a22, double& a23,
               double& a24, double& a31, double& a32, double& a33, double& a34, double& a41, double& a42,
               double& a43, double& a44);

// M := A x M for 2x2 matrices.
void Premult2x2(double& m11, double& m12, double& m21, double& m22, double a11, double a12, double a21,
                double a22);

// Integral over a length L of a function known by its values f0, f1 and slopes f0', f1' at both ends (exact for
// a cubic): L/2 (f0 + f1) + L^2/12 (f0' - f1').
double IntegrateEnds(double f0, double f0p, double f1, double f1p, double L);
// The same rule for the product f g, end values and slopes by the product rule.
double IntegrateProductEnds(double f0, double g0, double f0p, double g0p, double f1, double g1, double f1p,
                            double g1p, double L);

// The roll rotation of angle a [rad]: x_out = c x + s z, z_out = -s x + c z, the same for the slopes.
void RotationMatrix6(TMatrix6& M, double a);
// R(i) := Rot(-a) R(i) Rot(a): the matrix of the element at position i rolled by a about the beam axis.
void ApplyRoll(int i, double a);
// The roll of the unit at position i by its RollAngle, when that is not 0.
void RollIfSet(int i);

}  // namespace latticor
