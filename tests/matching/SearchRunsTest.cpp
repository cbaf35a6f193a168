// The simplex, conjugate-gradient and vector-direction minimisers and their line search, through the objective
// interface on plain test functions: a convex quadratic, the Rosenbrock valley, box limits that exclude the free
// minimum, flat and zero directions.
#include <ostream>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "beam/Kinematics.h"
#include "core/Globals.h"
#include "matching/LineSearch.h"
#include "matching/MatchObjective.h"
#include "matching/SearchRuns.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// A function of n variables with box limits; every recalculation is counted.
class TPlain final : public TMatchObjective {
public:
    using TFunction = std::function<double(const std::vector<double>&)>;
    TPlain(std::vector<double> start, TFunction f, double lo = -1e9, double hi = 1e9)
        : x(std::move(start)), fn(std::move(f)), lower(x.size(), lo), upper(x.size(), hi) {
        Recalculate();
        evaluations = 0;
    }
    int VariableCount() const override { return int(x.size()); }
    bool Step(int i, double h) override { return Set(i, x[i - 1] + h); }
    bool Set(int i, double v) override {
        if (v < lower[i - 1] || v > upper[i - 1]) return false;
        x[i - 1] = v;
        return true;
    }
    double Get(int i) const override { return x[i - 1]; }
    double BaseStep(int) const override { return step; }
    double LowerLimit(int i) const override { return lower[i - 1]; }
    double UpperLimit(int i) const override { return upper[i - 1]; }
    void Recalculate() override {
        ++evaluations;
        f = fn(x);
    }
    double Factor() const override { return f; }

    std::vector<double> x;
    TFunction fn;
    std::vector<double> lower, upper;
    double f = 0, step = 0.01;
    long evaluations = 0;
};

// Plain objective check: the factor is that of the variables as they stand.
void ExpectFresh(const TPlain& p) { EXPECT_DOUBLE_EQ(p.Factor(), p.fn(p.x)); }

double Quadratic(const std::vector<double>& x) {
    const double c[4] = {1, -2, 0.5, 3}, w[4] = {1, 4, 9, 2};
    double f = 0;
    for (int i = 0; i < 4; ++i) f += w[i] * (x[i] - c[i]) * (x[i] - c[i]);
    return f + 0.5 * (x[0] - c[0]) * (x[1] - c[1]);  // a cross term: the axes are not the eigen-directions
}
double Rosenbrock(const std::vector<double>& x) {
    return 100 * (x[1] - x[0] * x[0]) * (x[1] - x[0] * x[0]) + (1 - x[0]) * (1 - x[0]);
}

// Stops after a number of iterations; counts the cycles it saw.
struct TBudget : TSearchTrace {
    int left;
    int cycles = 0, spreads = 0;
    explicit TBudget(int iterations) : left(iterations) {}
    bool Proceed() override { return left-- > 0; }
    void SimplexSpread(const TMatchPoint&, int, double) override { ++spreads; }
    void CycleDone(const TMatchPoint&, int, double) override { ++cycles; }
};

// Calls a run again and again as the window does, until it reports the start matched or the budget is spent.
TSearchEnd RunUntil(TPlain& p, int run, TBudget& budget, int calls = 200) {
    TSearchEnd end = TSearchEnd::Stopped;
    for (int c = 0; c < calls && budget.left > 0; ++c) {
        int bad = 0;
        end = run == 2 ? RunSimplexCycle(p, budget, bad) : run == 3 ? RunConjGradCycle(p, budget) : RunVectorDirCycle(p, budget);
        if (end == TSearchEnd::AlreadyMatched || end == TSearchEnd::LimitsTooTight) break;
    }
    return end;
}

struct TRunCase {
    int run;
    std::vector<double> start;
    bool rosenbrock;
    double tolerance;  // on each coordinate of the minimum
};
// Printed by its run: its bytes would show where its start lies, and the test's listed name would change.
inline void PrintTo(const TRunCase& c, std::ostream* os) { *os << "run " << c.run << (c.rosenbrock ? ", Rosenbrock" : ""); }

class SearchRunCases : public ::testing::TestWithParam<TRunCase> {};

TEST_P(SearchRunCases, ReachesTheMinimum) {
    const TRunCase& c = GetParam();
    TPlain p(c.start, c.rosenbrock ? TPlain::TFunction(Rosenbrock) : TPlain::TFunction(Quadratic));
    TBudget budget(20000);
    const double f0 = p.Factor();
    RunUntil(p, c.run, budget);
    ExpectFresh(p);
    EXPECT_LT(p.Factor(), f0);
    const std::vector<double> minimum =
        c.rosenbrock ? std::vector<double>{1, 1} : std::vector<double>{1, -2, 0.5, 3};
    for (std::size_t i = 0; i < minimum.size(); ++i) EXPECT_NEAR(p.x[i], minimum[i], c.tolerance) << "variable " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SearchRunCases,
    ::testing::Values(TRunCase{2, {0.2, 0.3, -1, 1}, false, 1e-6}, TRunCase{3, {0.2, 0.3, -1, 1}, false, 1e-6},
                      TRunCase{4, {0.2, 0.3, -1, 1}, false, 1e-5}, TRunCase{2, {-1.2, 1}, true, 1e-5},
                      TRunCase{3, {-1.2, 1}, true, 1e-4}, TRunCase{4, {-1.2, 1}, true, 1e-3}),
    [](const ::testing::TestParamInfo<TRunCase>& i) {
        return "Run" + std::to_string(i.param.run) + (i.param.rosenbrock ? "Rosenbrock" : "Quadratic");
    });

// Box limits that exclude the free minimum (1, -2, 0.5, 3): the result lies on the boundary, never outside.
TEST(SearchRunsTest, BoxLimitsHoldTheResultOnTheBoundary) {
    for (int run : {2, 3, 4}) {
        SCOPED_TRACE("Run " + std::to_string(run));
        // Variable 2 starts negative: Run 4's direction for it (its own value) then points towards its limit.
        TPlain p({0.2, -0.3, -1, 1}, Quadratic, -1.5, 2.5);
        double lowest = 1e300;
        p.fn = [&lowest](const std::vector<double>& x) {
            for (double v : x) EXPECT_TRUE(v >= -1.5 && v <= 2.5) << "a point evaluated outside the limits: " << v;
            const double f = Quadratic(x);
            lowest = std::min(lowest, f);
            return f;
        };
        TBudget budget(3000);
        RunUntil(p, run, budget);
        for (double v : p.x) EXPECT_TRUE(v >= -1.5 && v <= 2.5);
        // Variable 2 is held at its lower limit.
        EXPECT_NEAR(p.x[1], -1.5, 1e-3);
        EXPECT_LT(p.Factor(), Quadratic({0.2, -0.3, -1, 1}));
        // The simplex and the axis directions slide along the boundary to the constrained optimum; conjugate
        // gradients stop where the boundary blocks their direction, on it but short of that optimum.
        if (run != 3) {
            EXPECT_NEAR(p.x[2], 0.5, 1e-3);
            EXPECT_NEAR(p.x[3], 2.5, 1e-3);
        }
        if (run == 2) {
            EXPECT_DOUBLE_EQ(p.Factor(), lowest) << "the simplex ends at the best point it evaluated";
        }
    }
}

TEST(SearchRunsTest, MatchedStartMovesNothingAndStopLeavesAFreshBestPoint) {
    for (int run : {2, 3, 4}) {
        SCOPED_TRACE("Run " + std::to_string(run));
        TPlain matched({1, -2, 0.5, 3}, Quadratic);
        TBudget none(0);
        int bad = 0;
        const TSearchEnd end = run == 2 ? RunSimplexCycle(matched, none, bad)
                               : run == 3 ? RunConjGradCycle(matched, none)
                                          : RunVectorDirCycle(matched, none);
        EXPECT_EQ(end, TSearchEnd::AlreadyMatched);
        EXPECT_EQ(matched.evaluations, 0);

        // A few iterations, then stop: the objective holds a point no worse than the start, recalculated.
        TPlain p({0.2, 0.3, -1, 1}, Quadratic);
        const double f0 = p.Factor();
        TBudget budget(3);
        const TSearchEnd e = run == 2 ? RunSimplexCycle(p, budget, bad) : run == 3 ? RunConjGradCycle(p, budget)
                                                                                   : RunVectorDirCycle(p, budget);
        EXPECT_EQ(e, TSearchEnd::Stopped);
        ExpectFresh(p);
        EXPECT_LT(p.Factor(), f0);
    }
}

TEST(SimplexTest, PinnedVariableIsTooTightAndFlatFactorIsALocalMinimum) {
    TPlain p({0.2, 0.3, -1, 1}, Quadratic);
    p.lower[2] = p.upper[2] = -1;  // variable 3 cannot move by +h, -h or 0.01 h
    TBudget budget(100);
    int bad = 0;
    EXPECT_EQ(RunSimplexCycle(p, budget, bad), TSearchEnd::LimitsTooTight);
    EXPECT_EQ(bad, 3);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p.x[i], (std::vector<double>{0.2, 0.3, -1, 1})[i], 1e-15) << "as it was";
    ExpectFresh(p);

    // 0.01 h is still possible: the simplex is built.
    TPlain q({0.2, 0.3, -1, 1}, Quadratic);
    q.lower[2] = -1, q.upper[2] = -1 + 0.002;
    q.step = 0.1;
    TBudget b2(1);
    EXPECT_EQ(RunSimplexCycle(q, b2, bad), TSearchEnd::Stopped);

    TPlain flat({1, 2, 3}, [](const std::vector<double>&) { return 5.0; });
    TBudget b3(100);
    EXPECT_EQ(RunSimplexCycle(flat, b3, bad), TSearchEnd::LocalMinimum);
    EXPECT_EQ(b3.spreads, 0) << "ends in its first iteration";
}

TEST(ConjGradTest, FactorIndependentOfTheVariablesEndsTheCall) {
    TPlain p({1, 2}, [](const std::vector<double>&) { return 2.0; });
    TBudget budget(100);
    EXPECT_EQ(RunConjGradCycle(p, budget), TSearchEnd::GradientVanished);
    EXPECT_LT(p.evaluations, 20) << "a zero direction costs the line search nothing";
}

// The gradient moves each variable with the objective's own moves and puts it back: limits take part.
TEST(ConjGradTest, GradientUsesTheObjectivesMovesAndUndoesThem) {
    TPlain p({1, 2, 0.5}, [](const std::vector<double>& x) { return 3 * x[0] + x[1] * x[1] - 2 * x[2]; }, -5, 5);
    p.upper[0] = 1;  // variable 1 sits on its upper limit: the difference is taken downwards
    p.lower[2] = p.upper[2] = 0.5;  // variable 3 cannot move at all
    TMatchPoint P{}, g{};
    MismatchGradient(p, p.Factor(), 0.01, P, g);
    EXPECT_EQ(p.x, (std::vector<double>{1, 2, 0.5}));
    EXPECT_DOUBLE_EQ(P[1], 1);
    EXPECT_DOUBLE_EQ(P[2], 2);
    EXPECT_NEAR(g[1], 3, 1e-9);
    EXPECT_NEAR(g[2], 4, 1e-9);  // the central difference of x^2 has no truncation error; 1e-9 for rounding
    EXPECT_EQ(g[3], 0);
}

TEST(VectorDirTest, ZeroValuedVariableKeepsItsValueThroughACycle) {
    TPlain p({0, 0.3, -1, 1}, Quadratic);
    TBudget budget(2);
    RunVectorDirCycle(p, budget);
    EXPECT_EQ(p.x[0], 0) << "a zero value gives a zero direction";
    EXPECT_NE(p.x[1], 0.3);
}

TEST(LineSearchTest, FactorAlongLinePullsBackInsideTheLimitAndRefusesTheNegativeSide) {
    TPlain p({0, 0}, [](const std::vector<double>& x) { return x[0] * x[0] + x[1] * x[1]; }, -1, 1);
    const TMatchPoint O{}, D{0, 1, 2};
    double t = 3;
    const double f = FactorAlongLine(p, t, O, D);
    // Variable 1 (t) is refused first and pulls t to 1 - 1e-10; then variable 2 (2t) pulls it to half of that.
    EXPECT_NEAR(t, (1 - 1e-10) / 2, 1e-15);
    EXPECT_NEAR(p.x[1], 1 - 1e-10, 1e-15);
    EXPECT_NEAR(p.x[0], t, 1e-15);
    EXPECT_DOUBLE_EQ(f, p.fn(p.x));
    // Variable 1 alone crosses 1 at t = 0.5 from 0.5.
    const TMatchPoint P{0, 0.5, 0}, D1{0, 1, 0};
    t = 2;
    FactorAlongLine(p, t, P, D1);
    EXPECT_NEAR(p.x[0], 1 - 1e-10, 1e-15);
    EXPECT_NEAR(t, 0.5 - 1e-10, 1e-15);
    // The negative side that crosses a limit has no point; nor has a zero component that is refused.
    const long before = p.evaluations;
    t = -3;
    EXPECT_EQ(FactorAlongLine(p, t, P, D1), -1);
    const TMatchPoint outside{0, 5, 0}, zero{0, 0, 1};
    t = 0.1;
    EXPECT_EQ(FactorAlongLine(p, t, outside, zero), -1);
    EXPECT_EQ(p.evaluations, before) << "no recalculation for a point that has no factor";
}

TEST(LineSearchTest, FlatZeroAndBoundaryMinimaCostABoundedNumberOfEvaluations) {
    struct TCase {
        const char* name;
        TPlain::TFunction fn;
        TMatchPoint D;
        long maxEvaluations;
        double xmin;
    };
    const TCase cases[] = {
        {"flat", [](const std::vector<double>&) { return 0.7; }, {0, 1, 1}, 80, 0},
        {"zero direction", [](const std::vector<double>& x) { return (x[0] - 3) * (x[0] - 3); }, {0, 0, 0}, 0, 0},
        // The minimum at t = 0 itself: the relative width cannot shrink there, the absolute floor ends it.
        {"minimum at P", [](const std::vector<double>& x) { return x[0] * x[0] + x[1] * x[1]; }, {0, 1, -2}, 120, 0},
        {"minimum ahead", [](const std::vector<double>& x) { return (x[0] - 0.3) * (x[0] - 0.3) + 1; }, {0, 1, 0}, 120,
         0.3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPlain p({0, 0}, c.fn);
        double xmin = 9, fmin = 9;
        LineMinimise(p, TMatchPoint{}, c.D, p.Factor(), 1e-10, xmin, fmin);
        EXPECT_LE(p.evaluations, c.maxEvaluations);
        EXPECT_NEAR(xmin, c.xmin, 1e-6);
        EXPECT_NE(fmin, -1);
    }
}

TEST(LineSearchTest, BracketHoldsTheMinimumAndFailsWithoutPoints) {
    TPlain p({0}, [](const std::vector<double>& x) { return (x[0] - 2) * (x[0] - 2); });
    const TMatchPoint P{}, D{0, 1};
    double ax = 0, bx = 0, cx = 0, fa = p.Factor(), fb = 0, fc = 0;
    ASSERT_TRUE(BracketMinimum(p, ax, bx, cx, fa, fb, fc, P, D));
    EXPECT_LE(fb, fa);
    EXPECT_LE(fb, fc);
    EXPECT_LT(std::min(ax, cx), 2.0);
    EXPECT_GT(std::max(ax, cx), 2.0);

    // Both first trials outside the limits: no bracket, the line search moves nothing.
    TPlain pinned({0}, [](const std::vector<double>& x) { return x[0] * x[0] + 1; }, 0, 0);
    double xmin = 7, fmin = 7;
    LineMinimise(pinned, P, D, pinned.Factor(), 1e-10, xmin, fmin);
    EXPECT_EQ(xmin, 0);
    EXPECT_EQ(fmin, -1);
}

// A FODO line QF-D-QD-D matched through its two gradients to the exit values that the design gradients give
// from a mismatched entry: the lattice objective of the matching window, whose factor is 0 at the design
// gradients and curves steeply around them (beta functions of tens of metres).
class FodoLineMatchTest : public LatticorTest {
protected:
    static constexpr double KF = -1.1, KD = 1.0;  // m-2, focusing negative
    void SetUp() override {
        LatticorTest::SetUp();
        const char* types[4] = {"QUADR", "DRIFT", "QUADR", "DRIFT"};
        const char* names[4] = {"QF", "D1", "QD", "D2"};
        const double lengths[4] = {0.5, 2.0, 0.5, 2.0};
        for (int i = 1; i <= 4; ++i) {
            CopyUnitRow(i, 0);
            UnitType[i] = types[i - 1];
            UnitName[i] = names[i - 1];
            UnitLength[i] = lengths[i - 1];
        }
        UnitCount = 4;
        CountUnits();
        RestMass = 0.93827208816;
        MassNumber = 1;
        ChargeState = 1;
        ChargeSign = 1;
        KinEnergy[1] = 1.0;
        ParticleKinematics(KinEnergy[1], Momentum[1], true);
        ScanLatticeContents();
        WorkingWindow = "line";
        QuadK[1] = KF;
        QuadK[3] = KD;
        BetaX[1] = 30, AlphaX[1] = 1, BetaZ[1] = 5, AlphaZ[1] = -1;
        RecalcMatchOptics();
        const int exit = UnitCount + 1, wanted = UnitCount + 3;
        BetaX[wanted] = BetaX[exit], AlphaX[wanted] = AlphaX[exit];
        BetaZ[wanted] = BetaZ[exit], AlphaZ[wanted] = AlphaZ[exit];
        WeightExitBetaX = WeightExitBetaZ = WeightExitAlphaX = WeightExitAlphaZ = 1;
        MatchVarCount = 2;
        MatchVars[1] = {1, 6};
        MatchVars[2] = {3, 6};
        for (int i = 1; i <= 2; ++i) MatchVarLimits[2 * i - 1] = -10, MatchVarLimits[2 * i] = 10;
    }
};

// From starts on both sides of the design gradients Run 3 reaches a matched factor: the gradient it follows
// points downhill however sharply the factor curves, where a one-sided difference held it at one point for
// good (at factors between 4e-13 and 0.25). Beyond 1.2 x the design lies another valley, with a minimum of 275.
TEST_F(FodoLineMatchTest, ConjugateGradientsMatchFromStartsAroundTheSolution) {
    TLatticeMatchObjective objective;
    objective.Recalculate();
    ASSERT_LT(objective.Factor(), 1e-24) << "the design gradients match";
    for (double start : {0.7, 0.8, 0.9, 1.05, 1.1}) {
        SCOPED_TRACE("start at " + std::to_string(start) + " x the design gradients");
        QuadK[1] = start * KF;
        QuadK[3] = start * KD;
        objective.Recalculate();
        const double f0 = objective.Factor();
        TBudget budget(400);
        TSearchEnd end = TSearchEnd::Stopped;
        for (int call = 0; call < 50 && budget.left > 0; ++call) {
            end = RunConjGradCycle(objective, budget);
            if (end != TSearchEnd::Stopped) break;
        }
        EXPECT_TRUE(end == TSearchEnd::Matched || end == TSearchEnd::AlreadyMatched)
            << "factor " << objective.Factor() << " from " << f0 << " at k = " << QuadK[1] << ", " << QuadK[3];
        EXPECT_LT(objective.Factor(), MatchedFactor);
    }
}

}  // namespace
}  // namespace latticor::testing
