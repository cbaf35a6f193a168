// Linear algebra of closed-orbit correction: the monitor and corrector tables, the response matrix, and the
// least-squares corrector solvers (normal equations by Gauss-Jordan or by Householder tridiagonalisation, or a
// singular-value decomposition), with the Gauss-Jordan inversion that the coupling fits use as well.
// Everything works in place on fixed global tables; nothing is allocated.
#pragma once

#include "core/Tables.h"

namespace latticor {

constexpr int SolverSize = 103;          // rows and columns of the solver matrices: monitors and correctors
constexpr int SolverColumns = 14;        // columns of SolverRHS
constexpr int CorrectionListSize = 123;  // entries of the monitor and corrector tables (at most 103 used)

using TSolverMatrix = Table<Table<double, 1, SolverSize>, 1, SolverSize>;
using TCorrectionValues = Table<double, 1, CorrectionListSize>;
using TCorrectionInts = Table<int, 1, CorrectionListSize>;

// Reading at monitor m [m] per unit kick (1 rad) of corrector k, in the corrected plane: [m][k].
inline TSolverMatrix ResponseMatrix;
// Coefficient matrix of the solvers (normal matrix, inverse, orthogonal transformation or left factor U).
inline TSolverMatrix SolverMatrix;
// Right factor V of the decomposition.
inline TSolverMatrix SvdMatrixV;
// [row][column]: column 1 the right-hand side on entry and the solution on return (InvertMatrixGJ: columns
// 1..M); the other columns are work space of the solvers (the SolverWork... columns below).
inline Table<Table<double, 1, SolverColumns>, 1, SolverSize> SolverRHS;

// Work columns of SolverRHS.
constexpr int SolverWorkDiagonal = 2;     // tridiagonal diagonal d, singular values w
constexpr int SolverWorkOffDiagonal = 3;  // tridiagonal off-diagonal e (e(i) couples i-1 and i), bidiagonal e
constexpr int SolverWorkVector = 4;       // Q^T b of the tridiagonal route, U^T b / w of the back substitution
constexpr int SolverWorkGamma = 5;        // elimination factors of the tridiagonal solve
constexpr int SolverWorkSolution = 6;     // solution y of T y = Q^T b
constexpr int SolverWorkReadings = 7;     // readings fitted by the corrector solvers

inline TCorrectionValues MonitorReadings;  // reading y(m) [m] of monitor m in the corrected plane
inline TCorrectionValues CorrectorKicks;   // present kick [rad] on entry, fitted kick on return
inline TCorrectionInts MonitorPos;         // lattice position of monitor m, in beam order
inline TCorrectionInts CorrectorPos;       // lattice position of corrector k, in beam order
inline TCorrectionInts MonitorStatus;      // >= 1 used, < 1 zero-set (the reading counts as 0)
inline TCorrectionInts CorrectorStatus;    // 1 used, 0 not used, -1 Dis-Rem, -2 Dis-Use, -3 Dis-Use picked
inline int MonitorCount = 0;               // entries in use, 0..103
inline int CorrectorCount = 0;             // entries in use, 0..103
inline int CorrectionMethod = 1;           // 1 Gauss-Jordan, 2 singular values, 3 Householder

// A corrector's present kick is discounted from the readings when its status is negative. It is fitted when
// its status is at least 1, or -3: a discounted-and-used corrector takes part only once it has been picked.
inline bool CorrectorDiscounted(int status) { return status < 0; }
inline bool CorrectorFitted(int status) { return status >= 1 || status <= -3; }

// Least-squares fit of the fitted correctors' kicks to the readings of monitors 1..monitorCount through the
// normal equations: method 1 Gauss-Jordan, any other method the Householder tridiagonal route. Reads
// ResponseMatrix, MonitorReadings and CorrectorKicks (present kicks); on status 1 CorrectorKicks holds the
// fitted kick of every fitted corrector and 0 for the others, and sigma := sigma^2 times the residual sum of
// squares. Status 3, with CorrectorKicks unchanged, when nothing is fitted, no monitor is given, a count
// exceeds 103, sigma is 0, an input is not finite, or the normal matrix meets an exactly zero pivot.
void SolveCorrectorsLSQ(int& status, double& sigma, int monitorCount, int correctorCount,
                        const TCorrectionInts& correctorStatus, const TCorrectionInts& monitorStatus, int method);
// The same fit by singular-value decomposition of the design matrix; singular values below 1e-5 of the largest
// are dropped, which gives the minimum-norm solution of a rank-deficient system. Status 3 as above, or when a
// singular value does not converge in 30 iterations.
void SolveCorrectorsSVD(int& status, double& sigma, int monitorCount, int correctorCount,
                        const TCorrectionInts& correctorStatus, const TCorrectionInts& monitorStatus);

// Inverts the n x n matrix in SolverMatrix in place by Gauss-Jordan elimination with full pivoting (of equal
// largest elements the last in row-major order is the pivot) and replaces columns 1..m of SolverRHS (rows
// 1..n) by the solutions. Status 1, or 3 for a singular matrix (an exactly zero pivot), n outside 1..103 or
// m outside 0..14; SolverMatrix and SolverRHS are then partly overwritten.
void InvertMatrixGJ(int& status, int n, int m);

// Building blocks of the solvers, on the same tables.
// Householder reduction of the symmetric n x n SolverMatrix: SolverMatrix := Q with Q^T A Q = T tridiagonal,
// the diagonal of T in the diagonal work column and its off-diagonal in the off-diagonal work column.
void TridiagonaliseHouseholder(int n);
// Solves T y = c by elimination without pivoting, c in the vector work column, y in the solution column.
// Status 3 on an exactly zero pivot.
void SolveTridiagonal(int& status, int n);
// Singular-value decomposition A = U W V^T of the rows x columns matrix in SolverMatrix (both at most 103):
// U replaces it, W goes to the diagonal work column (non-negative, unordered), V to SvdMatrixV. Status 3 when a
// singular value has not converged after 30 iterations (the tables are then partly transformed).
void DecomposeSVD(int& status, int rows, int columns);
// x := V W^-1 U^T b with b in column 1 of SolverRHS (rows 1..rows) and x written there (rows 1..columns); a
// zero singular value contributes nothing.
void BackSubstituteSVD(int rows, int columns);
// sqrt(a^2 + b^2) without destructive overflow or underflow.
double Hypotenuse(double a, double b);

}  // namespace latticor
