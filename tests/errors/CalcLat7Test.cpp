// Corrector solvers and their linear algebra: agreement with the normal equations solved in long double on
// random systems with every monitor and corrector status, rank-deficient systems, every failure, the
// Gauss-Jordan pivot rule and the general inversion used by the coupling fits.
#include "errors/CalcLat7.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ErrorsFixtures.h"
#include "core/Random.h"

namespace latticor::testing {
namespace {

using LVector = std::vector<long double>;
using LMatrix = std::vector<LVector>;

// Gaussian elimination with partial pivoting in long double.
LVector SolveLong(LMatrix a, LVector b) {
    const std::size_t n = b.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        std::swap(a[c], a[p]);
        std::swap(b[c], b[p]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const long double f = a[r][c] / a[c][c];
            for (std::size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    LVector x(n);
    for (std::size_t c = n; c-- > 0;) {
        long double s = b[c];
        for (std::size_t k = c + 1; k < n; ++k) s -= a[c][k] * x[k];
        x[c] = s / a[c][c];
    }
    return x;
}

// The statuses as the solvers read them, written out here on their own.
bool Fitted(int s) { return s >= 1 || s == -3; }
bool Discounted(int s) { return s < 0; }

struct ReferenceFit {
    LVector kicks;  // per corrector 1..nc (index 0 unused): fitted kick or 0
    long double rss = 0;
};

// The least-squares fit of the fitted correctors to the readings (0 at zero-set monitors, less the present
// kicks of the discounted correctors), through the normal equations in long double.
ReferenceFit FitInLongDouble(int nm, int nc) {
    std::vector<int> cols;
    for (int k = 1; k <= nc; ++k)
        if (Fitted(CorrectorStatus[k])) cols.push_back(k);
    LVector y(static_cast<std::size_t>(nm) + 1);
    for (int m = 1; m <= nm; ++m) {
        long double v = MonitorStatus[m] >= 1 ? MonitorReadings[m] : 0.0L;
        for (int k = 1; k <= nc; ++k)
            if (Discounted(CorrectorStatus[k])) v -= static_cast<long double>(CorrectorKicks[k]) * ResponseMatrix[m][k];
        y[static_cast<std::size_t>(m)] = v;
    }
    const std::size_t n = cols.size();
    LMatrix a(n, LVector(n));
    LVector b(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j)
            for (int m = 1; m <= nm; ++m)
                a[i][j] += static_cast<long double>(ResponseMatrix[m][cols[i]]) * ResponseMatrix[m][cols[j]];
        for (int m = 1; m <= nm; ++m) b[i] += ResponseMatrix[m][cols[i]] * y[static_cast<std::size_t>(m)];
    }
    const LVector x = SolveLong(a, b);
    ReferenceFit fit;
    fit.kicks.assign(static_cast<std::size_t>(nc) + 1, 0.0L);
    for (std::size_t i = 0; i < n; ++i) fit.kicks[static_cast<std::size_t>(cols[i])] = x[i];
    for (int m = 1; m <= nm; ++m) {
        long double r = MonitorStatus[m] >= 1 ? MonitorReadings[m] : 0.0L;
        for (std::size_t i = 0; i < n; ++i) r -= x[i] * ResponseMatrix[m][cols[i]];
        fit.rss += r * r;
    }
    return fit;
}

class CalcLat7Test : public ErrorsTest {
protected:
    // A random system: responses in [-1, 1] m/rad, readings of a few mm, present kicks of 0.1 mrad.
    static void RandomSystem(int nm, int nc) {
        for (int m = 1; m <= nm; ++m) {
            for (int k = 1; k <= nc; ++k) ResponseMatrix[m][k] = 2 * UniformRandom() - 1;
            MonitorReadings[m] = 4e-3 * (2 * UniformRandom() - 1);
            MonitorStatus[m] = 1;
        }
        for (int k = 1; k <= nc; ++k) CorrectorStatus[k] = 1;
    }
    static void PresentKicks(int nc) {
        for (int k = 1; k <= nc; ++k) CorrectorKicks[k] = 1e-4 * k * (k % 2 ? 1 : -1);
    }
    // Runs the solver of the method on the global tables.
    static int Solve(int method, int nm, int nc, double& sigma) {
        int status = 0;
        sigma = 1.0;
        if (method == 2) SolveCorrectorsSVD(status, sigma, nm, nc, CorrectorStatus, MonitorStatus);
        else SolveCorrectorsLSQ(status, sigma, nm, nc, CorrectorStatus, MonitorStatus, method);
        return status;
    }
};

TEST_F(CalcLat7Test, RandomFullRankSystemsAgreeWithTheNormalEquationsInLongDouble) {
    constexpr int nm = 40, nc = 12;
    struct Case {
        const char* what;
        std::function<void()> statuses;
    };
    const Case cases[] = {
        {"every monitor and corrector used", [] {}},
        {"zero-set monitors, any status below 1",
         [] {
             MonitorStatus[3] = 0;
             MonitorStatus[17] = 0;
             MonitorStatus[40] = -5;
         }},
        {"status 2 counts as used", [] { CorrectorStatus[5] = 2; MonitorStatus[8] = 3; }},
        {"Dis-Rem correctors are discounted, not fitted",
         [] {
             CorrectorStatus[2] = -1;
             CorrectorStatus[7] = -1;
         }},
        {"Dis-Use is discounted and fitted only once picked; status 0 not used",
         [] {
             CorrectorStatus[4] = -2;
             CorrectorStatus[9] = -3;
             CorrectorStatus[11] = 0;
             MonitorStatus[20] = 0;
         }},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        SeedRandom(31337);
        RandomSystem(nm, nc);
        c.statuses();
        for (int method = 1; method <= 3; ++method) {
            PresentKicks(nc);
            const ReferenceFit ref = FitInLongDouble(nm, nc);
            double sigma = 0;
            ASSERT_EQ(Solve(method, nm, nc, sigma), 1) << c.what << ", method " << method;
            long double largest = 0;
            for (int k = 1; k <= nc; ++k) largest = std::fmax(largest, std::fabs(ref.kicks[static_cast<std::size_t>(k)]));
            for (int k = 1; k <= nc; ++k) {
                const double expected = static_cast<double>(ref.kicks[static_cast<std::size_t>(k)]);
                ExpectClose(CorrectorKicks[k], expected, 1e-10, 1e-10 * static_cast<double>(largest),
                            std::string(c.what) + ", method " + std::to_string(method) + ", corrector " +
                                std::to_string(k) + ": a well-conditioned 40 x 12 fit in double");
                if (!Fitted(CorrectorStatus[k])) {
                    EXPECT_EQ(CorrectorKicks[k], 0.0) << c.what << " " << k;
                }
            }
            ExpectClose(sigma, static_cast<double>(ref.rss), 1e-8, 0.0,
                        std::string(c.what) + ": residual sum of squares, a difference of nearby sums");
        }
    }
}

TEST_F(CalcLat7Test, EqualResponseColumnsShareTheKickInTheMinimumNormSolution) {
    // Monitor 1 sees only corrector 1; correctors 2 and 3 are the same magnet seen by monitors 2 and 3.
    // Fit: x1 = 2, x2 + x3 = (1 + 3) / 2 = 2, shared equally; residual (0, -1, 1).
    const double r[3][3] = {{1, 0, 0}, {0, 1, 1}, {0, 1, 1}};
    for (int m = 1; m <= 3; ++m) {
        for (int k = 1; k <= 3; ++k) ResponseMatrix[m][k] = r[m - 1][k - 1];
        MonitorStatus[m] = 1;
        CorrectorStatus[m] = 1;
    }
    MonitorReadings[1] = 2;
    MonitorReadings[2] = 1;
    MonitorReadings[3] = 3;
    double sigma = 0;
    ASSERT_EQ(Solve(2, 3, 3, sigma), 1);
    ExpectClose(CorrectorKicks[1], 2.0, 1e-14, 0.0, "exact up to rounding");
    ExpectClose(CorrectorKicks[2], 1.0, 1e-14, 0.0, "exact up to rounding");
    ExpectClose(CorrectorKicks[3], 1.0, 1e-14, 0.0, "exact up to rounding");
    ExpectClose(sigma, 2.0, 1e-14, 0.0, "exact up to rounding");
    // The normal matrix is exactly singular: Gauss-Jordan meets a zero pivot.
    for (int k = 1; k <= 3; ++k) CorrectorKicks[k] = 0.5;
    EXPECT_EQ(Solve(1, 3, 3, sigma), 3);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(CorrectorKicks[k], 0.5);
}

TEST_F(CalcLat7Test, MoreCorrectorsThanMonitorsGiveTheMinimumNormSolution) {
    constexpr int nm = 6, nc = 10;
    SeedRandom(777);
    RandomSystem(nm, nc);
    // x = R^T (R R^T)^-1 y, the shortest kick vector that reproduces the readings exactly.
    LMatrix g(nm, LVector(nm));
    LVector y(nm);
    for (int i = 1; i <= nm; ++i) {
        y[static_cast<std::size_t>(i - 1)] = MonitorReadings[i];
        for (int j = 1; j <= nm; ++j)
            for (int k = 1; k <= nc; ++k)
                g[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] +=
                    static_cast<long double>(ResponseMatrix[i][k]) * ResponseMatrix[j][k];
    }
    const LVector lambda = SolveLong(g, y);
    double sigma = 0;
    ASSERT_EQ(Solve(2, nm, nc, sigma), 1);
    for (int k = 1; k <= nc; ++k) {
        long double x = 0;
        for (int m = 1; m <= nm; ++m) x += ResponseMatrix[m][k] * lambda[static_cast<std::size_t>(m - 1)];
        ExpectClose(CorrectorKicks[k], static_cast<double>(x), 1e-10, 1e-13, "a well-conditioned 6 x 10 system");
    }
    EXPECT_LT(sigma, 1e-25) << "the readings are reproduced";

    // One monitor, two correctors of response 1 and 2: the minimum-norm kicks (1, 2) / 5 by the decomposition;
    // the normal matrix ((1, 2), (2, 4)) is exactly singular for both normal-equation routes.
    ResetAllTables();
    ResponseMatrix[1][1] = 1;
    ResponseMatrix[1][2] = 2;
    MonitorReadings[1] = 1;
    MonitorStatus[1] = 1;
    CorrectorStatus[1] = 1;
    CorrectorStatus[2] = 1;
    for (int method = 1; method <= 3; ++method) {
        CorrectorKicks[1] = 7;
        CorrectorKicks[2] = 8;
        const int status = Solve(method, 1, 2, sigma);
        if (method == 2) {
            ASSERT_EQ(status, 1);
            ExpectClose(CorrectorKicks[1], 0.2, 1e-14, 0.0, "exact up to rounding");
            ExpectClose(CorrectorKicks[2], 0.4, 1e-14, 0.0, "exact up to rounding");
        } else {
            EXPECT_EQ(status, 3) << "method " << method;
            EXPECT_EQ(CorrectorKicks[1], 7) << "method " << method;
            EXPECT_EQ(CorrectorKicks[2], 8) << "method " << method;
        }
    }
}

TEST_F(CalcLat7Test, EveryFailureGivesStatus3AndLeavesTheKicks) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        int monitors, correctors;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"only unused and Dis-Rem correctors", [] { CorrectorStatus[1] = 0; CorrectorStatus[2] = -1; CorrectorStatus[3] = -2; }, 4, 3},
        {"no corrector", [] {}, 4, 0},
        {"no monitor", [] {}, 0, 3},
        {"more than 103 monitors", [] {}, 104, 3},
        {"a fitted response that is not a number", [nan] { ResponseMatrix[2][3] = nan; }, 4, 3},
        {"a used reading that is not finite", [] { MonitorReadings[4] = HUGE_VAL; }, 4, 3},
        {"a discounted kick that is not finite", [nan] { CorrectorStatus[1] = -1; CorrectorKicks[1] = nan; }, 4, 3},
    };
    for (const Case& c : cases) {
        for (int method = 1; method <= 3; ++method) {
            ResetAllTables();
            SeedRandom(5);
            RandomSystem(4, 3);
            PresentKicks(3);
            c.setup();
            const auto before = CorrectorKicks;
            double sigma = 0;
            EXPECT_EQ(Solve(method, c.monitors, c.correctors, sigma), 3) << c.what << ", method " << method;
            for (int k = 1; k <= 3; ++k) {
                if (std::isnan(before[k])) {
                    EXPECT_TRUE(std::isnan(CorrectorKicks[k])) << c.what;
                } else {
                    EXPECT_EQ(CorrectorKicks[k], before[k]) << c.what << ", method " << method;
                }
            }
        }
    }
    // A NaN reading at a zero-set monitor is not used: the fit goes on.
    ResetAllTables();
    RandomSystem(4, 3);
    MonitorReadings[2] = nan;
    MonitorStatus[2] = 0;
    double sigma = 0;
    EXPECT_EQ(Solve(1, 4, 3, sigma), 1);
}

TEST_F(CalcLat7Test, BuildingBlocksReportTheirFailures) {
    int status = 0;
    // Gauss-Jordan on ((1, 2, 4), (2, 4, 8), (1, 1, 1)): the elimination is exact and the third pivot is 0.
    const double s[3][3] = {{1, 2, 4}, {2, 4, 8}, {1, 1, 1}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) SolverMatrix[r][c] = s[r - 1][c - 1];
    InvertMatrixGJ(status, 3, 1);
    EXPECT_EQ(status, 3) << "singular matrix";
    InvertMatrixGJ(status, 104, 1);
    EXPECT_EQ(status, 3) << "larger than the tables";
    InvertMatrixGJ(status, 3, 15);
    EXPECT_EQ(status, 3) << "more right-hand sides than columns";
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c) SolverMatrix[r][c] = std::numeric_limits<double>::quiet_NaN();
    InvertMatrixGJ(status, 2, 1);
    EXPECT_EQ(status, 3) << "nothing that is a number to pivot on";

    // Tridiagonal elimination: a zero first pivot, and ((1, 1), (1, 1)) whose second pivot is 1 - 1 x 1 = 0.
    SolverRHS[1][SolverWorkDiagonal] = 0;
    SolveTridiagonal(status, 1);
    EXPECT_EQ(status, 3);
    SolverRHS[1][SolverWorkDiagonal] = 1;
    SolverRHS[2][SolverWorkDiagonal] = 1;
    SolverRHS[2][SolverWorkOffDiagonal] = 1;
    SolveTridiagonal(status, 2);
    EXPECT_EQ(status, 3);
    SolverRHS[2][SolverWorkDiagonal] = 2;
    SolverRHS[1][SolverWorkVector] = 1;
    SolverRHS[2][SolverWorkVector] = 3;
    SolveTridiagonal(status, 2);
    ASSERT_EQ(status, 1);
    EXPECT_EQ(SolverRHS[1][SolverWorkSolution], -1.0) << "y1 + y2 = 1, y1 + 2 y2 = 3";
    EXPECT_EQ(SolverRHS[2][SolverWorkSolution], 2.0);

    // A matrix of NaN never converges: the iteration cap ends the decomposition.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) SolverMatrix[r][c] = std::numeric_limits<double>::quiet_NaN();
    DecomposeSVD(status, 3, 3);
    EXPECT_EQ(status, 3);
}

TEST_F(CalcLat7Test, GaussJordanSolvesAndInvertsTheSmallSystemsOfTheCouplingFits) {
    constexpr int n = 6, rhs = 3;
    SeedRandom(606);
    LMatrix a(n, LVector(n));
    for (int r = 1; r <= n; ++r) {
        for (int c = 1; c <= n; ++c) {
            SolverMatrix[r][c] = 2 * UniformRandom() - 1 + (r == c ? 2.0 : 0.0);
            a[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] = SolverMatrix[r][c];
        }
        for (int c = 1; c <= rhs; ++c) SolverRHS[r][c] = UniformRandom();
    }
    SolverRHS[1][rhs + 1] = 123.0;  // beyond the right-hand sides: untouched
    const auto rhsBefore = SolverRHS;
    int status = 0;
    InvertMatrixGJ(status, n, rhs);
    ASSERT_EQ(status, 1);
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c) {
            long double p = 0;
            for (int k = 1; k <= n; ++k) p += SolverMatrix[r][k] * a[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(c - 1)];
            ExpectClose(static_cast<double>(p), r == c ? 1.0 : 0.0, 0.0, 1e-13, "inverse times matrix, 6 x 6");
        }
    for (int c = 1; c <= rhs; ++c) {
        LVector b(n);
        for (int r = 1; r <= n; ++r) b[static_cast<std::size_t>(r - 1)] = rhsBefore[r][c];
        const LVector x = SolveLong(a, b);
        for (int r = 1; r <= n; ++r)
            ExpectClose(SolverRHS[r][c], static_cast<double>(x[static_cast<std::size_t>(r - 1)]), 1e-12, 1e-14,
                        "a well-conditioned 6 x 6 system");
    }
    EXPECT_EQ(SolverRHS[1][rhs + 1], 123.0);
}

TEST_F(CalcLat7Test, GaussJordanPivotsOnTheLastOfEqualLargestElements) {
    // ((1, x), (y, 1)) ties its two unit diagonal elements. With the last, (2, 2), as first pivot the (1, 1)
    // element of the inverse is the reciprocal 1 / (1 - x y) of the second pivot itself; with the first it
    // would be 1 + x y / (1 - x y), which differs from it in the last bits for these x and y.
    const double x = 0.01, y = 0.05;
    const double reciprocal = 1.0 / (1.0 - x * y);
    const double other = 1.0 - x * (-y * reciprocal);
    ASSERT_NE(reciprocal, other) << "the two pivot orders must be told apart";
    SolverMatrix[1][1] = 1;
    SolverMatrix[1][2] = x;
    SolverMatrix[2][1] = y;
    SolverMatrix[2][2] = 1;
    int status = 0;
    InvertMatrixGJ(status, 2, 0);
    ASSERT_EQ(status, 1);
    EXPECT_EQ(SolverMatrix[1][1], reciprocal);
    EXPECT_EQ(SolverMatrix[2][2], 1.0 - y * (-x * reciprocal));
}

TEST_F(CalcLat7Test, HypotenuseNeitherOverflowsNorUnderflows) {
    const struct {
        double a, b, expected;
    } cases[] = {{3, 4, 5}, {-4, 3, 5}, {0, 0, 0}, {0, -2, 2}, {1e200, 1e200, 1.4142135623730951e200},
                 {3e-200, -4e-200, 5e-200}};
    for (const auto& c : cases)
        ExpectClose(Hypotenuse(c.a, c.b), c.expected, 1e-15, 0.0, "one rounding in the square root");
}

}  // namespace
}  // namespace latticor::testing
