// Least-squares corrector solvers and their linear algebra: Gauss-Jordan inversion with full pivoting,
// Householder tridiagonalisation with an elimination for the tridiagonal system, and the Golub-Kahan-Reinsch
// singular-value decomposition with its back substitution (Golub and Van Loan, Matrix Computations, 8.3 and
// 8.6; Golub and Reinsch, Numer. Math. 14 (1970) 403).
#include "errors/CalcLat7.h"

#include <cmath>

namespace latticor {

namespace {

// Fits corrector kicks to monitor readings by least squares, with the tables passed between steps
// as globals. Both solvers start with PrepareFit, which packs the fitted correctors and leaves the
// readings in a work column, and end with FinishFit, which writes the kicks back. Between them,
// one builds normal equations and solves them by inversion or through a tridiagonal form, while
// the other decomposes the response columns themselves. SolverMatrix and the columns of SolverRHS
// are overwritten at each stage, so the steps must run in the order shown, and two fits cannot
// overlap.
double& Rhs(int row, int column) { return SolverRHS[row][column]; }
double& Diagonal(int i) { return SolverRHS[i][SolverWorkDiagonal]; }
double& OffDiagonal(int i) { return SolverRHS[i][SolverWorkOffDiagonal]; }

using TFittedIndex = Table<int, 1, SolverSize>;

// Common preparation: the fitted correctors in list order (fitted[1..nv]) and the readings to fit in the
// readings work column: 0 at a zero-set monitor, less the present kicks of the discounted correctors. False
// when nothing can be fitted or an input that enters the fit is not finite.
bool PrepareFit(int monitorCount, int correctorCount, const TCorrectionInts& correctorStatus,
                const TCorrectionInts& monitorStatus, double sigma, TFittedIndex& fitted, int& nv) {
    // Rejects counts outside the fixed tables before anything is indexed; no correctors at all
    // passes here and is refused below through nv == 0.
    if (monitorCount < 1 || monitorCount > SolverSize || correctorCount < 0 || correctorCount > SolverSize)
        return false;
    // Both solvers divide by sigma, so zero has to be stopped here.
    if (sigma == 0 || !std::isfinite(sigma)) return false;
    nv = 0;
    bool anyDiscounted = false;
    for (int k = 1; k <= correctorCount; ++k) {
        // Packs the fitted correctors without gaps: statuses 1, 0, -3 give fitted[1] = 1,
        // fitted[2] = 3 and nv = 2. The solvers number their unknowns 1..nv, and FinishFit uses
        // the same list to go back to corrector numbers.
        if (CorrectorFitted(correctorStatus[k])) fitted[++nv] = k;
        if (CorrectorDiscounted(correctorStatus[k])) anyDiscounted = true;
    }
    if (nv == 0) return false;
    for (int m = 1; m <= monitorCount; ++m) {
        // A zero-set monitor keeps its row with reading 0, so it still pulls the fit towards no
        // displacement there instead of dropping out.
        double y = monitorStatus[m] >= 1 ? MonitorReadings[m] : 0.0;
        // Takes out the part of the reading that the present kick produces: a reading of 0.003
        // with kick 0.001 and response 2 leaves 0.001. This needs CorrectorKicks as it was on
        // entry, before FinishFit overwrites it.
        if (anyDiscounted)
            for (int k = 1; k <= correctorCount; ++k)
                if (CorrectorDiscounted(correctorStatus[k])) y -= CorrectorKicks[k] * ResponseMatrix[m][k];
        // Testing y also catches a kick or response that is not finite in a discounted corrector.
        // The responses of correctors neither fitted nor discounted are not tested, since they do
        // not enter the fit.
        if (!std::isfinite(y)) return false;
        Rhs(m, SolverWorkReadings) = y;
        for (int i = 1; i <= nv; ++i)
            if (!std::isfinite(ResponseMatrix[m][fitted[i]])) return false;
    }
    return true;
}

// The solution in column 1 (rows 1..nv) becomes the fitted kicks, the others 0; sigma := sigma^2 times the
// residual sum of squares of the readings as given (0 at a zero-set monitor). False, with nothing changed,
// when the solution is not finite.
bool FinishFit(int monitorCount, int correctorCount, const TCorrectionInts& monitorStatus, const TFittedIndex& fitted,
               int nv, double& sigma) {
    // The whole solution is tested before the first kick is written, so a failed fit leaves
    // CorrectorKicks and sigma as they were.
    for (int i = 1; i <= nv; ++i)
        if (!std::isfinite(Rhs(i, 1))) return false;
    // Clearing all kicks first gives the correctors outside the fit their 0; the next loop then
    // fills in the fitted ones only.
    for (int k = 1; k <= correctorCount; ++k) CorrectorKicks[k] = 0;
    for (int i = 1; i <= nv; ++i) CorrectorKicks[fitted[i]] = Rhs(i, 1);
    double sum = 0;
    for (int m = 1; m <= monitorCount; ++m) {
        double r = monitorStatus[m] >= 1 ? MonitorReadings[m] : 0.0;
        // Works from the original ResponseMatrix, because SolverMatrix no longer holds the system
        // that was solved.
        for (int i = 1; i <= nv; ++i) r -= CorrectorKicks[fitted[i]] * ResponseMatrix[m][fitted[i]];
        sum += r * r;
    }
    // With sigma = 1 on entry the result is the plain residual sum of squares.
    sigma = sigma * sigma * sum;
    return true;
}

void SwapValues(double& a, double& b) {
    const double t = a;
    a = b;
    b = t;
}

// The sign rule of the reflections and shifts: |a| with the sign of b, b = 0 counting as positive.
double WithSignOf(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

}  // namespace

// Factors out the larger magnitude so that only a ratio of at most 1 is squared: for 3 and 4 it
// forms 4 * sqrt(1 + 0.5625) = 5. Reaching the test for B == 0 means that both are zero, and it
// avoids 0 / 0.
double Hypotenuse(double a, double b) {
    const double A = std::fabs(a), B = std::fabs(b);
    if (A > B) return A * std::sqrt(1 + (B / A) * (B / A));
    if (B == 0) return 0;
    return B * std::sqrt(1 + (A / B) * (A / B));
}

// Each of the n passes takes one pivot, moves it onto the diagonal by a row swap and clears its
// column in all other rows. The inverse grows in the columns freed this way, so no second matrix
// is needed. The right-hand sides undergo the same row operations and end as solutions; with m = 0
// only the inverse is formed.
void InvertMatrixGJ(int& status, int n, int m) {
    status = 1;
    if (n < 1 || n > SolverSize || m < 0 || m > SolverColumns) {
        status = 3;
        return;
    }
    TSolverMatrix& a = SolverMatrix;
    Table<int, 1, SolverSize> pivotCount, pivotRow, pivotColumn;
    for (int p = 1; p <= n; ++p) {
        double big = 0;
        int row = 0, col = 0;
        for (int j = 1; j <= n; ++j) {
            // A row that has already supplied a pivot is out of the search, and the test on
            // pivotCount[k] does the same for columns, so each pass takes a new diagonal place.
            if (pivotCount[j] == 1) continue;
            for (int k = 1; k <= n; ++k) {
                if (pivotCount[k] == 0) {
                    // Starting from big = 0 with >= lets an all-zero remainder still select an
                    // element; it is then reported as singular by the zero test on the pivot. A
                    // value that is not a number fails the comparison and is passed over.
                    if (std::fabs(a[j][k]) >= big) {  // at least as large: the last of equals wins
                        big = std::fabs(a[j][k]);
                        row = j;
                        col = k;
                    }
                } else if (pivotCount[k] > 1) {
                    status = 3;
                    return;
                }
            }
        }
        if (row == 0) {  // no element compared at all: the remaining ones are not numbers
            status = 3;
            return;
        }
        ++pivotCount[col];
        // The swap brings the pivot to (col, col). The right-hand sides must follow it, while the
        // effect on the inverse is a column exchange that is made good at the end from pivotRow
        // and pivotColumn.
        if (row != col) {
            for (int l = 1; l <= n; ++l) SwapValues(a[row][l], a[col][l]);
            for (int l = 1; l <= m; ++l) SwapValues(Rhs(row, l), Rhs(col, l));
        }
        pivotRow[p] = row;
        pivotColumn[p] = col;
        if (a[col][col] == 0.0) {
            status = 3;
            return;
        }
        const double inverse = 1.0 / a[col][col];
        // Puts the identity's element in place of the pivot before the row is scaled, so the
        // scaling leaves the inverse element there: a 1 x 1 matrix 4 becomes 1 and then 0.25.
        a[col][col] = 1.0;
        for (int l = 1; l <= n; ++l) a[col][l] *= inverse;
        for (int l = 1; l <= m; ++l) Rhs(col, l) *= inverse;
        for (int r = 1; r <= n; ++r) {
            if (r == col) continue;
            // The factor is saved before its place is cleared; that place then collects the
            // element of the inverse for column col.
            const double d = a[r][col];
            a[r][col] = 0.0;
            for (int l = 1; l <= n; ++l) a[r][l] -= a[col][l] * d;
            for (int l = 1; l <= m; ++l) Rhs(r, l) -= Rhs(col, l) * d;
        }
    }
    // Undoes the row swaps as column swaps in reverse order of the pivots; in forward order,
    // overlapping swaps would leave the columns of the inverse permuted. The solutions in
    // SolverRHS need no such step.
    for (int l = n; l >= 1; --l)
        if (pivotRow[l] != pivotColumn[l])
            for (int k = 1; k <= n; ++k) SwapValues(a[k][pivotRow[l]], a[k][pivotColumn[l]]);
    // A matrix that held values which are not numbers gives no usable inverse.
    for (int r = 1; r <= n; ++r) {
        for (int l = 1; l <= n; ++l)
            if (!std::isfinite(a[r][l])) status = 3;
        for (int l = 1; l <= m; ++l)
            if (!std::isfinite(Rhs(r, l))) status = 3;
    }
}

// Works from the last row up; reflection i clears row i left of the sub-diagonal. Until Q is
// accumulated, row i keeps the reflection vector u, column i keeps u / h, and Diagonal(i) keeps h,
// half the squared length of u. Only the lower triangle of the input is read. Columns 2 and 3 of
// SolverRHS are overwritten, but the right-hand side in column 1 stays intact.
void TridiagonaliseHouseholder(int n) {
    TSolverMatrix& a = SolverMatrix;
    // Off-diagonal entries of rows below i serve as the work vector p of the reflection of row i.
    for (int i = n; i >= 2; --i) {
        const int l = i - 1;
        double h = 0;
        if (l > 1) {
            double scale = 0;
            for (int k = 1; k <= l; ++k) scale += std::fabs(a[i][k]);
            // The row is already zero up to the sub-diagonal. Skipping it avoids dividing by zero,
            // and h = 0 later tells the accumulation that there is no reflection here.
            if (scale == 0) {
                OffDiagonal(i) = a[i][l];
            } else {
                for (int k = 1; k <= l; ++k) {
                    a[i][k] /= scale;
                    h += a[i][k] * a[i][k];
                }
                double f = a[i][l];
                // Taking g with the sign opposite to f makes f - g a sum of magnitudes, so no
                // digits cancel. For the row part (3, 4), scale is 7, f = 4/7 and g = -5/7; the
                // off-diagonal becomes -5 and the last element of u becomes 9/7.
                double g = f > 0 ? -std::sqrt(h) : std::sqrt(h);
                OffDiagonal(i) = scale * g;
                h -= f * g;
                a[i][l] = f - g;
                f = 0;
                for (int j = 1; j <= l; ++j) {
                    // Keeps u / h in the unused upper part of column i, where the accumulation of
                    // Q reads it.
                    a[j][i] = a[i][j] / h;
                    g = 0;
                    // Forms row j of A u from the lower triangle alone: elements up to the
                    // diagonal come from row j, those beyond it from column j by symmetry.
                    for (int k = 1; k <= j; ++k) g += a[j][k] * a[i][k];
                    for (int k = j + 1; k <= l; ++k) g += a[k][j] * a[i][k];
                    OffDiagonal(j) = g / h;  // p(j)
                    f += OffDiagonal(j) * a[i][j];
                }
                // K turns p into q = p - K u, with which the reflected matrix is A - u q^T - q
                // u^T, a single symmetric update.
                const double K = f / (h + h);
                for (int j = 1; j <= l; ++j) {
                    f = a[i][j];
                    g = OffDiagonal(j) - K * f;
                    OffDiagonal(j) = g;
                    // Only elements with k <= j are updated, so each OffDiagonal(k) read here has
                    // already been changed from p to q.
                    for (int k = 1; k <= j; ++k) a[j][k] -= (f * OffDiagonal(k) + g * a[i][k]);
                }
            }
        } else {
            OffDiagonal(i) = a[i][l];
        }
        Diagonal(i) = h;
    }
    Diagonal(1) = 0;
    OffDiagonal(1) = 0;
    // Accumulation of the transformations into Q.
    for (int i = 1; i <= n; ++i) {
        const int l = i - 1;
        // Diagonal(i) still holds h at this point; zero means no reflection was made for this row.
        // The leading l x l block already contains the product of the earlier reflections.
        if (Diagonal(i) != 0) {
            for (int j = 1; j <= l; ++j) {
                double g = 0;
                for (int k = 1; k <= l; ++k) g += a[i][k] * a[k][j];
                for (int k = 1; k <= l; ++k) a[k][j] -= g * a[k][i];
            }
        }
        // a[i][i] is the diagonal of T and has to be saved before this place becomes part of Q.
        // Row and column i are then set to those of the identity, as the next larger block
        // expects.
        Diagonal(i) = a[i][i];
        a[i][i] = 1.0;
        for (int j = 1; j <= l; ++j) {
            a[j][i] = 0.0;
            a[i][j] = 0.0;
        }
    }
}

// One forward sweep removes the sub-diagonal and one backward sweep solves. With diagonal 2, 2,
// off-diagonal 1 and c = (3, 3), the sweep gives y(1) = 1.5, gamma 0.5, pivot 1.5 and y(2) = 1,
// and the way back gives y(1) = 1.5 - 0.5 = 1. T and c are kept; n must be at least 1.
void SolveTridiagonal(int& status, int n) {
    status = 1;
    const int c = SolverWorkVector, y = SolverWorkSolution, gam = SolverWorkGamma;
    double bet = Diagonal(1);
    if (bet == 0.0) {
        status = 3;
        return;
    }
    Rhs(1, y) = Rhs(1, c) / bet;
    for (int j = 2; j <= n; ++j) {
        Rhs(j, gam) = OffDiagonal(j) / bet;  // super-diagonal element of row j - 1
        bet = Diagonal(j) - OffDiagonal(j) * Rhs(j, gam);
        if (bet == 0.0) {
            status = 3;
            return;
        }
        Rhs(j, y) = (Rhs(j, c) - OffDiagonal(j) * Rhs(j - 1, y)) / bet;
    }
    for (int j = n - 1; j >= 1; --j) Rhs(j, y) -= Rhs(j + 1, gam) * Rhs(j + 1, y);
}

// Reduces the matrix to upper bidiagonal form by reflections from both sides, builds V and then U
// from the stored reflection vectors, and finally removes the off-diagonal e by rotations that are
// also applied to U and V. e(i) couples w(i - 1) with w(i). With fewer rows than columns, the
// diagonal elements beyond the last row start at 0.
void DecomposeSVD(int& status, int rows, int columns) {
    status = 1;
    const int m = rows, n = columns;
    if (m < 0 || m > SolverSize || n < 1 || n > SolverSize) {
        status = 3;
        return;
    }
    TSolverMatrix& a = SolverMatrix;
    TSolverMatrix& v = SvdMatrixV;
    const auto w = [](int i) -> double& { return Diagonal(i); };
    const auto e = [](int i) -> double& { return OffDiagonal(i); };
    constexpr double negligible = 1e-12;  // absolute threshold of the split tests

    // Householder bidiagonalisation.
    double g = 0, scale = 0;
    int l = 1;
    for (int i = 1; i <= n; ++i) {
        l = i + 1;
        // Stores the off-diagonal left by the row reflection of the previous pass, so g and scale
        // must survive from there; on the first pass both are 0, which makes e(1) = 0.
        e(i) = scale * g;
        g = 0;
        scale = 0;
        if (i <= m) {
            for (int k = i; k <= m; ++k) scale += std::fabs(a[k][i]);
            if (scale != 0) {
                double s = 0;
                for (int k = i; k <= m; ++k) {
                    a[k][i] /= scale;
                    s += a[k][i] * a[k][i];
                }
                const double f = a[i][i];
                g = -WithSignOf(std::sqrt(s), f);
                // h is minus half the squared length of the reflection vector, which is why the
                // updates below add their multiple of the vector.
                const double h = f * g - s;
                a[i][i] = f - g;
                for (int j = l; j <= n; ++j) {
                    double sj = 0;
                    for (int k = i; k <= m; ++k) sj += a[k][i] * a[k][j];
                    const double fj = sj / h;
                    for (int k = i; k <= m; ++k) a[k][j] += fj * a[k][i];
                }
                // Restores the scale of the stored vector; the accumulation of U later combines
                // a[i][i] with w(i), which is unscaled as well.
                for (int k = i; k <= m; ++k) a[k][i] *= scale;
            }
        }
        w(i) = scale * g;
        g = 0;
        scale = 0;
        if (i <= m && i != n) {
            for (int k = l; k <= n; ++k) scale += std::fabs(a[i][k]);
            if (scale != 0) {
                double s = 0;
                for (int k = l; k <= n; ++k) {
                    a[i][k] /= scale;
                    s += a[i][k] * a[i][k];
                }
                const double f = a[i][l];
                g = -WithSignOf(std::sqrt(s), f);
                const double h = f * g - s;
                a[i][l] = f - g;
                // The part of e from l on is free at this stage and holds the row vector divided
                // by h; later passes overwrite these places with the final off-diagonals.
                for (int k = l; k <= n; ++k) e(k) = a[i][k] / h;
                for (int j = l; j <= m; ++j) {
                    double sj = 0;
                    for (int k = l; k <= n; ++k) sj += a[j][k] * a[i][k];
                    for (int k = l; k <= n; ++k) a[j][k] += sj * e(k);
                }
                for (int k = l; k <= n; ++k) a[i][k] *= scale;
            }
        }
    }
    // Accumulation of the right-hand transformations.
    for (int i = n; i >= 1; --i) {
        // Here l and g still come from the previous pass, that is l = i + 1 and g = e(i + 1). The
        // last column has no row reflection and only receives its unit diagonal.
        if (i < n) {
            if (g != 0) {
                for (int j = l; j <= n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;  // two divisions against underflow
                for (int j = l; j <= n; ++j) {
                    double s = 0;
                    for (int k = l; k <= n; ++k) s += a[i][k] * v[k][j];
                    for (int k = l; k <= n; ++k) v[k][j] += s * v[k][i];
                }
            }
            for (int j = l; j <= n; ++j) {
                v[i][j] = 0;
                v[j][i] = 0;
            }
        }
        v[i][i] = 1;
        g = e(i);
        l = i;
    }
    // Accumulation of the left-hand transformations.
    for (int i = (m < n ? m : n); i >= 1; --i) {
        l = i + 1;
        g = w(i);
        // The row vectors stored right of the diagonal have been used up by V, so their places are
        // cleared for U.
        for (int j = l; j <= n; ++j) a[i][j] = 0;
        if (g != 0) {
            g = 1 / g;
            for (int j = l; j <= n; ++j) {
                double s = 0;
                for (int k = l; k <= m; ++k) s += a[k][i] * a[k][j];
                const double f = (s / a[i][i]) * g;
                for (int k = i; k <= m; ++k) a[k][j] += f * a[k][i];
            }
            for (int j = i; j <= m; ++j) a[j][i] *= g;
        } else {
            // Without a reflection the column becomes that of the identity: zeros here, and the 1
            // added below.
            for (int j = i; j <= m; ++j) a[j][i] = 0;
        }
        a[i][i] += 1;
    }
    // Diagonalisation of the bidiagonal form by implicitly shifted QR sweeps.
    for (int k = n; k >= 1; --k) {
        for (int its = 1; its <= 30; ++its) {
            bool cancel = true;
            int nm = 0;
            // Scans upwards from k. A negligible e(l) means the block starts at l by itself,
            // whereas a negligible w(l - 1) requires e(l) to be rotated away first.
            for (l = k; l >= 1; --l) {
                nm = l - 1;
                if (l == 1 || std::fabs(e(l)) < negligible) {  // e(1) is always 0
                    cancel = false;
                    break;
                }
                if (std::fabs(w(nm)) < negligible) break;
            }
            if (cancel) {  // w(l - 1) is negligible: rotate e(l) away
                double c = 0, s = 1;
                for (int i = l; i <= k; ++i) {
                    const double f = s * e(i);
                    e(i) = c * e(i);
                    if (std::fabs(f) < negligible) break;
                    const double gi = w(i);
                    const double h = Hypotenuse(f, gi);
                    w(i) = h;
                    c = gi / h;
                    s = -f / h;
                    for (int j = 1; j <= m; ++j) {
                        const double y = a[j][nm], z = a[j][i];
                        a[j][nm] = y * c + z * s;
                        a[j][i] = z * c - y * s;
                    }
                }
            }
            const double z = w(k);
            if (l == k) {  // converged; singular values are made non-negative
                // Changing the sign of w(k) together with column k of V leaves U W V^T unchanged.
                if (z < 0) {
                    w(k) = -z;
                    for (int j = 1; j <= n; ++j) v[j][k] = -v[j][k];
                }
                break;
            }
            // The thirtieth pass only tests for convergence, so at most 29 sweeps are spent on one
            // value.
            if (its == 30) {
                status = 3;
                return;
            }
            // Shift from the bottom 2 x 2 minor.
            double x = w(l);
            nm = k - 1;
            double y = w(nm);
            g = e(nm);
            double h = e(k);
            // Computes the start of an implicit shift taken from the bottom of the block. Giving
            // the root the sign of f keeps f + root away from cancellation.
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
            g = Hypotenuse(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + WithSignOf(g, f))) - h)) / x;
            // The chase of Givens rotations.
            double c = 1, s = 1;
            // Each step applies one rotation to the columns of V and one to the columns of U,
            // pushing the unwanted element one place further down until it leaves the block at k.
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = e(i);
                y = w(i);
                h = s * g;
                g = c * g;
                double r = Hypotenuse(f, h);
                e(j) = r;
                // With r = 0 there is nothing to rotate, and the previous c and s are kept instead
                // of dividing by zero.
                if (r != 0) {
                    c = f / r;
                    s = h / r;
                }
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 1; jj <= n; ++jj) {
                    const double vx = v[jj][j], vz = v[jj][i];
                    v[jj][j] = vx * c + vz * s;
                    v[jj][i] = vz * c - vx * s;
                }
                r = Hypotenuse(f, h);
                w(j) = r;
                if (r != 0) {
                    c = f / r;
                    s = h / r;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 1; jj <= m; ++jj) {
                    const double ay = a[jj][j], az = a[jj][i];
                    a[jj][j] = ay * c + az * s;
                    a[jj][i] = az * c - ay * s;
                }
            }
            // The first step of the chase wrote its r into e(l), which lies outside the block and
            // must be 0 again; the last f and x are the new bottom elements.
            e(l) = 0;
            e(k) = f;
            w(k) = x;
        }
    }
}

// Forms W^-1 U^T b in a separate work column first, because b and x share column 1 and all of b is
// needed before the first x is written. Skipping zero values of w is what allows the caller to
// drop directions by setting them to 0.
void BackSubstituteSVD(int rows, int columns) {
    const int t = SolverWorkVector;
    for (int j = 1; j <= columns; ++j) {
        double s = 0;
        if (Diagonal(j) != 0) {
            for (int i = 1; i <= rows; ++i) s += SolverMatrix[i][j] * Rhs(i, 1);
            s /= Diagonal(j);
        }
        Rhs(j, t) = s;
    }
    for (int j = 1; j <= columns; ++j) {
        double s = 0;
        for (int jj = 1; jj <= columns; ++jj) s += SvdMatrixV[j][jj] * Rhs(jj, t);
        Rhs(j, 1) = s;
    }
}

void SolveCorrectorsLSQ(int& status, double& sigma, int monitorCount, int correctorCount,
                        const TCorrectionInts& correctorStatus, const TCorrectionInts& monitorStatus, int method) {
    TFittedIndex fitted;
    int nv = 0;
    status = PrepareFit(monitorCount, correctorCount, correctorStatus, monitorStatus, sigma, fitted, nv) ? 1 : 3;
    if (status == 3) return;
    const double weight = 1 / (sigma * sigma);  // the same for every monitor: it cancels from the solution
    TSolverMatrix& a = SolverMatrix;
    for (int i = 1; i <= nv; ++i) {
        for (int j = 1; j <= nv; ++j) a[i][j] = 0;
        // Column 1 is indexed by fitted corrector and the readings column by monitor, so clearing
        // rows 1..nv here does not touch the readings.
        Rhs(i, 1) = 0;
    }
    // Normal system (R^T W R) x = R^T W y over the fitted columns, lower triangle first.
    for (int m = 1; m <= monitorCount; ++m) {
        for (int i = 1; i <= nv; ++i) {
            const double t = weight * ResponseMatrix[m][fitted[i]];
            for (int j = 1; j <= i; ++j) a[i][j] += t * ResponseMatrix[m][fitted[j]];
            Rhs(i, 1) += t * Rhs(m, SolverWorkReadings);
        }
    }
    // The Gauss-Jordan route reads the full matrix and needs the upper triangle; the tridiagonal
    // route reads only the lower one.
    for (int i = 2; i <= nv; ++i)
        for (int j = 1; j < i; ++j) a[j][i] = a[i][j];
    if (method == 1) {
        InvertMatrixGJ(status, nv, 1);
    } else {
        // A = Q T Q^T: T (Q^T x) = Q^T b.
        TridiagonaliseHouseholder(nv);
        // SolverMatrix now holds Q, so this is Q^T b; after the tridiagonal solve, multiplying by
        // Q gives the kicks in column 1, where FinishFit expects them.
        for (int i = 1; i <= nv; ++i) {
            double c = 0;
            for (int j = 1; j <= nv; ++j) c += a[j][i] * Rhs(j, 1);
            Rhs(i, SolverWorkVector) = c;
        }
        SolveTridiagonal(status, nv);
        if (status == 1) {
            for (int i = 1; i <= nv; ++i) {
                double x = 0;
                for (int j = 1; j <= nv; ++j) x += a[i][j] * Rhs(j, SolverWorkSolution);
                Rhs(i, 1) = x;
            }
        }
    }
    if (status == 3) return;
    if (!FinishFit(monitorCount, correctorCount, monitorStatus, fitted, nv, sigma)) status = 3;
}

void SolveCorrectorsSVD(int& status, double& sigma, int monitorCount, int correctorCount,
                        const TCorrectionInts& correctorStatus, const TCorrectionInts& monitorStatus) {
    TFittedIndex fitted;
    int nv = 0;
    status = PrepareFit(monitorCount, correctorCount, correctorStatus, monitorStatus, sigma, fitted, nv) ? 1 : 3;
    if (status == 3) return;
    const double t = 1 / sigma;
    // The monitorCount x nv design matrix and the weighted readings.
    for (int m = 1; m <= monitorCount; ++m) {
        Rhs(m, 1) = Rhs(m, SolverWorkReadings) * t;
        for (int i = 1; i <= nv; ++i) SolverMatrix[m][i] = ResponseMatrix[m][fitted[i]];
    }
    DecomposeSVD(status, monitorCount, nv);
    // Returning here leaves CorrectorKicks untouched, as nothing before FinishFit writes to it.
    if (status == 3) return;
    double wmax = 0;
    for (int i = 1; i <= nv; ++i)
        if (Diagonal(i) > wmax) wmax = Diagonal(i);
    // The cut is relative: with a largest value of 200, those below 0.002 are set to 0. If all are
    // 0, none is below the limit, and the back substitution gives zero kicks.
    for (int i = 1; i <= nv; ++i)
        if (Diagonal(i) < 1e-5 * wmax) Diagonal(i) = 0;  // drops the null directions: minimum-norm solution
    BackSubstituteSVD(monitorCount, nv);
    if (!FinishFit(monitorCount, correctorCount, monitorStatus, fitted, nv, sigma)) status = 3;
}

}  // namespace latticor
