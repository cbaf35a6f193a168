// Helpers of the optics tests: a proton beam at a fixed energy, lattice units, matrix access, independent
// reference matrices (a 6x6 exponential by Runge-Kutta integration of the equations of motion), the
// symplecticity measure and the eigentunes of a coupled turn.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "optics/MatrixStore.h"
#include "support/TestSupport.h"

namespace latticor::testing {

constexpr double ProtonMass = 0.9382720882;  // GeV

// Every position gets the same kinetic energy [GeV/u] and momentum of a proton beam.
void SetProtonBeam(double kinEnergy);
// gamma and beta^2 of the beam set by SetProtonBeam.
double BeamGamma();

// Clears row i and gives it a type, a name and a length; UnitCount grows to i when needed.
void AddUnit(int i, const std::string& type, const std::string& name, double length);

TMatrix6 MatrixAt(int i);

// A x B.
TMatrix6 Mul(const TMatrix6& A, const TMatrix6& B);
// exp(A L) by fourth-order Runge-Kutta in n steps: the transfer matrix of the linear system X' = A X.
TMatrix6 IntegrateLinear(const TMatrix6& A, double L, int n);
// Rot(-a) M Rot(a) built independently of the library.
TMatrix6 Rolled(const TMatrix6& M, double a);

// Largest |(M^T J M - J)| over the upper-left n x n block (n = 4 or 6), J of the pairs (1,2), (3,4), (5,6); NaN
// where an entry is not a number. Inline, for the tests of other directories that measure the maps of their turns.
inline double SymplecticError(const TMatrix6& M, int n) {
    const auto J = [](int r, int c) { return r % 2 == 1 && c == r + 1 ? 1.0 : r % 2 == 0 && c == r - 1 ? -1.0 : 0.0; };
    double worst = 0.0;
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c) {
            double s = 0.0;
            for (int a = 1; a <= n; ++a)
                for (int b = 1; b <= n; ++b) s += M(a, r) * J(a, b) * M(b, c);
            const double e = std::fabs(s - J(r, c));
            if (!(e <= worst)) worst = e;
        }
    return worst;
}
double Det4(const TMatrix6& M);
// The eigentunes of a 4x4 symplectic map M of (x, x', z, z'), each folded into [0, 1/2], in ascending order:
// the eigenvalues e^(+-i 2 pi q) of M are those of M + M^-1 = M - J M^T J, each twice 2 cos(2 pi q), whose sum
// and sum of squares are half the trace of N and of N^2. Inline, as SymplecticError.
inline std::array<double, 2> EigenTunesOf(const double (&M)[4][4]) {
    const double J[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, -1, 0}};
    double N[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double inverse = 0;  // -(J M^T J)[r][c]
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b) inverse -= J[r][a] * M[b][a] * J[b][c];
            N[r][c] = M[r][c] + inverse;
        }
    double trace = 0, trace2 = 0;
    for (int r = 0; r < 4; ++r) {
        trace += N[r][r];
        for (int k = 0; k < 4; ++k) trace2 += N[r][k] * N[k][r];
    }
    // t1 + t2 = trace / 2, t1^2 + t2^2 = trace2 / 2, t = 2 cos(2 pi q).
    const double sum = trace / 2, product = (sum * sum - trace2 / 2) / 2;
    const double root = std::sqrt(std::max(0.0, sum * sum / 4 - product));
    const double twoPi = 2 * std::numbers::pi;
    std::array<double, 2> q{std::acos((sum / 2 + root) / 2) / twoPi, std::acos((sum / 2 - root) / 2) / twoPi};
    std::sort(q.begin(), q.end());
    return q;
}


// Entry-by-entry comparison of two matrices with one tolerance.
void ExpectMatrixClose(const TMatrix6& actual, const TMatrix6& expected, double rel, double abs,
                       const std::string& reason);

// The solution x of A x = b for the 4 x 4 system held as [A | b], by Gaussian elimination with partial
// pivoting (A is overwritten).
inline std::array<double, 4> SolveLinear4(double (&a)[4][5]) {
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        for (int k = 0; k < 5; ++k) std::swap(a[p][k], a[c][k]);
        for (int r = c + 1; r < 4; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 5; ++k) a[r][k] -= f * a[c][k];
        }
    }
    std::array<double, 4> x{};
    for (int r = 3; r >= 0; --r) {
        double s = a[r][4];
        for (int c = r + 1; c < 4; ++c) s -= a[r][c] * x[static_cast<std::size_t>(c)];
        x[static_cast<std::size_t>(r)] = s / a[r][r];
    }
    return x;
}

}  // namespace latticor::testing
