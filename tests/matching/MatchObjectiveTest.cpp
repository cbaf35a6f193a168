// The objective of numerical matching: the mismatch factor term by term, the moves of the variables with their
// limits, links, series and the RBEND edge rule, and the direct search on plain test functions.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "analysis/MatchEntry.h"
#include "core/Globals.h"
#include "core/ShellServices.h"
#include "datasheet/MatchMarks.h"
#include "matching/DirectSearch.h"
#include "matching/MatchObjective.h"
#include "matching/MatchState.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// This fixture builds a small line of five units that the tests of the matching objective share.
// Each test writes global tables, declares variables through the helper where it needs them, calls
// one matching function and reads the tables back. The state lives in globals, so a test depends
// on what the setup leaves there. Further down, plain objectives without a beam line drive the
// direct search, and a second fixture checks which variables of a unit are offered.
class MatchObjectiveTest : public LatticorTest {
protected:
    // Five units; exit at 6, wanted values at 8 (exit), 9 (mid 1), 10 (mid 2).
    void SetUp() override {
        LatticorTest::SetUp();
        // The exit index 6 is UnitCount + 1, because tables such as BetaX have one entry more than
        // there are units. The tests write 6 as a literal, so a change of the count means changing
        // them too.
        UnitCount = 5;
        const char* types[5] = {"DRIFT", "QUADR", "DRIFT", "THINQ", "RBEND"};
        const char* names[5] = {"D1", "QF", "D2", "TQ", "B1"};
        for (int i = 1; i <= 5; ++i) {
            UnitType[i] = types[i - 1];
            UnitName[i] = names[i - 1];
            UnitLength[i] = 1.0;
        }
        // The THINQ is the one unit of zero length; its strength is held in ThinQuadKL instead of
        // QuadK, which the link and limit tests rely on.
        UnitLength[4] = 0;
    }
    // Variables count from 1 and their limits lie in pairs: variable 1 uses entries 1 and 2,
    // variable 2 uses 3 and 4. The count grows to the highest index declared and does not shrink,
    // so variables may be declared in any order but without gaps.
    static void Variable(int i, int p, int kind, double lower, double upper) {
        MatchVars[i] = {p, kind};
        MatchVarLimits[2 * i - 1] = lower;
        MatchVarLimits[2 * i] = upper;
        MatchVarCount = std::max(MatchVarCount, i);
    }
};

TEST_F(MatchObjectiveTest, FactorTermsTable) {
    // The setup is a plain function pointer, so the lambdas in the table must not capture; they
    // can still write the globals directly.
    struct Case {
        const char* what;
        void (*setup)();
        double expected;
    };
    // Actual exit betas 10 and 12, alphas 1 and -1 (wanted 11, 0 unless set).
    const auto base = [] {
        BetaX[6] = 10; BetaZ[6] = 12; AlphaX[6] = 1; AlphaZ[6] = -1;
        BetaX[8] = 11; BetaZ[8] = 11;
    };
    base();
    // Against wanted values a term is weight times squared difference: exit betas 10 and 12
    // against 11 give 2 x 1 + 3 x 1 = 5. With equal betas the two planes are compared with each
    // other and share the mean weight: 0.5 x (2 + 3) x (10 - 12)^2 = 10, so the wanted 99 has no
    // effect. For alphas 1 and -1 the equal term gives 0.5 x 4 x 2^2 = 8 and the opposite term,
    // built on their sum, gives 0.
    const Case cases[] = {
        {"all weights zero", [] {}, 0.0},
        {"exit betas against wanted", [] { WeightExitBetaX = 2; WeightExitBetaZ = 3; }, 2 * 1.0 + 3 * 1.0},
        {"equal exit betas ignore wanted", [] { WeightExitBetaX = 2; WeightExitBetaZ = 3; EqualBetasAtExit = true; BetaX[8] = 99; },
         0.5 * 5 * 4.0},
        {"exit alphas against wanted", [] { WeightExitAlphaX = 1; WeightExitAlphaZ = 1; }, 1.0 + 1.0},
        {"equal and opposite alphas both add", [] { WeightExitAlphaX = 1; WeightExitAlphaZ = 3; EqualAlphasAtExit = true; OppositeAlphasAtExit = true; AlphaX[8] = 50; },
         0.5 * 4 * 4.0 + 0.5 * 4 * 0.0},
        {"mid beta below wanted as limit", [] { MidPoint1On = true; MidPoint1 = 3; MidBetasAsLimits = true; BetaX[3] = 4; BetaX[9] = 5; WeightMid1BetaX = 7; }, 0.0},
        {"mid beta above wanted as limit", [] { MidPoint1On = true; MidPoint1 = 3; MidBetasAsLimits = true; BetaX[3] = 6; BetaX[9] = 5; WeightMid1BetaX = 7; }, 7.0},
        {"mid beta below wanted, no limit", [] { MidPoint1On = true; MidPoint1 = 3; BetaX[3] = 4; BetaX[9] = 5; WeightMid1BetaX = 7; }, 7.0},
        {"inactive mid point counts nothing", [] { MidPoint2 = 3; BetaX[3] = 4; BetaX[10] = 5; WeightMid2BetaX = 7; }, 0.0},
        {"phases", [] { MatchPhases = true; MuX[6] = 2; MuX[8] = 1.5; WeightExitMuX = 4; }, 4 * 0.25},
        {"phases off ignores their weight", [] { MuX[6] = 2; MuX[8] = 1.5; WeightExitMuX = 4; }, 0.0},
        {"emittances", [] { ScatUseEmittances = true; EmittanceZ[6] = 3; EmittanceZ[8] = 1; WeightExitEmitZ = 2; }, 2 * 4.0},
        {"exit dispersion always", [] { DispPrimeZ[6] = 0.5; WeightExitDDispZ = 8; }, 8 * 0.25},
    };
    // Each case starts from cleared tables, since weights and switches left by the previous case
    // would add terms of their own. The reset also makes it necessary to rebuild the line and the
    // base values, and the case's setup comes last so that it can override them.
    for (const Case& c : cases) {
        ResetAllTables();
        SetUp();
        base();
        c.setup();
        EXPECT_DOUBLE_EQ(MismatchFactor(), c.expected) << c.what;
    }
}

TEST_F(MatchObjectiveTest, FactorOfBeamWidthsUsesHalfWidths) {
    ScatUseBeamSizes = true;
    BetaX[6] = 4;
    EmittanceX[6] = 1;  // pi mm mrad: half-width sqrt(4 x 1) = 2 mm times SigmasX
    const double actual = SigmasX * 2.0;
    // With beam sizes in use, EmittanceX[8] holds the wanted half-width and not an emittance.
    // Placing it 0.5 below the actual width makes the expected term 3 x 0.5^2 = 0.75 for any value
    // of SigmasX.
    EmittanceX[8] = actual - 0.5;
    WeightExitWidthX = 3;
    ExpectClose(MismatchFactor(), 3 * 0.25, 1e-9, 1e-12, "half-width of a beam without dispersion");
}

TEST_F(MatchObjectiveTest, StepOnLimitAcceptedPastItRefusedUnchanged) {
    QuadK[2] = 0.5;
    Variable(1, 2, 6, -1.0, 1.0);
    bool ok = false;
    // The step from 0.5 lands exactly on the upper limit 1.0, which is still allowed. The next
    // step of 1e-9 is refused, and the gradient must then keep its value rather than be moved to
    // the limit.
    StepMatchVariable(ok, 1, 0.5);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(QuadK[2], 1.0);
    StepMatchVariable(ok, 1, 1e-9);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(QuadK[2], 1.0);
    SetMatchVariable(ok, 1, -1.5);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(QuadK[2], 1.0);
}

TEST_F(MatchObjectiveTest, LinkReachesPartnerSeriesByItsOwnType) {
    // A QUADR gradient linked to a THINQ with two members: the THINQ's ThinQuadKL follows, not its QuadK.
    UnitType[1] = "THINQ";
    UnitName[1] = "TQ";
    Variable(1, 2, 6, -5, 5);
    // The link names unit 4 and kind 6, and the ratio scales the value handed on: 2.0 x -0.5 =
    // -1.0. Unit 1 was renamed to TQ above, so it must receive the same value although no link
    // points to it.
    MatchLinks[1] = {4, 6};
    MatchLinkRatio[1] = -0.5;
    bool ok = false;
    SetMatchVariable(ok, 1, 2.0);
    ASSERT_TRUE(ok);
    EXPECT_DOUBLE_EQ(ThinQuadKL[4], -1.0);
    EXPECT_DOUBLE_EQ(ThinQuadKL[1], -1.0) << "the partner's namesake";
    EXPECT_DOUBLE_EQ(QuadK[4], 0.0);
}

TEST_F(MatchObjectiveTest, RBendAngleSetsHalfEdgesAlsoOnPartner) {
    UnitType[2] = "RBEND";
    UnitName[2] = "B2";
    Variable(1, 5, 2, -1.4, 1.4);
    MatchLinks[1] = {2, 2};
    MatchLinkRatio[1] = 2.0;
    bool ok = false;
    // An angle of -0.2 gives both edges +0.1, half its size and positive. The partner gets -0.2 x
    // 2.0 = -0.4 and its edges are derived from its own angle, giving 0.2, rather than copied from
    // unit 5.
    SetMatchVariable(ok, 1, -0.2);
    ASSERT_TRUE(ok);
    EXPECT_DOUBLE_EQ(EdgeAngle1[5], 0.1);
    EXPECT_DOUBLE_EQ(EdgeAngle2[5], 0.1);
    EXPECT_DOUBLE_EQ(BendAngleX[2], -0.4);
    EXPECT_DOUBLE_EQ(EdgeAngle1[2], 0.2);
    EXPECT_DOUBLE_EQ(EdgeAngle2[2], 0.2);
}

TEST_F(MatchObjectiveTest, PositionKeepsLengthAndRefusesNegative) {
    // Kind 9 moves a unit by lengthening the neighbour before it and shortening the one after it.
    // The limits 0 and 0 would refuse the step if they were applied; what bounds the move is that
    // neither neighbour may become negative.
    Variable(1, 2, 9, 0, 0);
    bool ok = false;
    StepMatchVariable(ok, 1, 0.25);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(UnitLength[1], 1.25);
    EXPECT_DOUBLE_EQ(UnitLength[3], 0.75);
    // The drift behind has 0.75 left, so a further 0.8 would make it -0.05. The refusal must leave
    // both neighbours alone, or the total length of the line would change.
    StepMatchVariable(ok, 1, 0.8);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(UnitLength[1], 1.25);
    EXPECT_DOUBLE_EQ(UnitLength[3], 0.75);
    SetMatchVariable(ok, 1, 0.5);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(UnitLength[1] + UnitLength[3], 2.0);
}

TEST_F(MatchObjectiveTest, InLimitsAndClampByKind) {
    // The two strengths differ on purpose: 3 lies outside -1 to 1 while 0 lies inside, so a test
    // on the wrong table would give the opposite answer.
    ThinQuadKL[4] = 3;
    QuadK[4] = 0;
    Variable(1, 4, 6, -1, 1);
    EXPECT_FALSE(MatchVariableInLimits(1)) << "a THINQ is tested on ThinQuadKL";
    Variable(2, 2, 9, 5, 6);
    EXPECT_TRUE(MatchVariableInLimits(2)) << "a position has no limits";
    // Entry 2 is the upper limit of variable 1; raising it to 3 puts the unchanged strength
    // exactly on the bound.
    MatchVarLimits[2] = 3;
    EXPECT_TRUE(MatchVariableInLimits(1)) << "a bound is in range";
}

TEST_F(MatchObjectiveTest, ConditionTableKeepsTypedValuesAndStoresHalfWidthEmittance) {
    BetaX[1] = 4;
    BetaX[6] = 9;
    MatchPhases = true;
    // The argument gives the direction: true fills the table from the globals, false stores the
    // table into them. Storing depends on the BoundaryCondsSet flag, so an unfilled table cannot
    // overwrite the optics with zeros.
    TransferMatchConditions(false);
    EXPECT_DOUBLE_EQ(BetaX[1], 4.0) << "a table never filled stores nothing";
    TransferMatchConditions(true);
    // With nothing typed yet, the wanted exit beta starts from the actual one, BetaX[6] = 9.
    EXPECT_DOUBLE_EQ(MatchConditions[1][8], 9.0);
    // With this flag set, a new fill refreshes the existing values in column 4 but leaves the
    // wanted value in column 8 and its weight in column 12 alone.
    StatusFlags[BoundaryCondsSet] = true;
    MatchConditions[1][8] = 7.5;
    MatchConditions[1][12] = 2;
    BetaX[6] = 10;
    TransferMatchConditions(true);
    EXPECT_DOUBLE_EQ(MatchConditions[1][4], 10.0) << "existing values refresh";
    EXPECT_DOUBLE_EQ(MatchConditions[1][8], 7.5) << "typed wanted value stays";
    EXPECT_DOUBLE_EQ(MatchConditions[1][12], 2.0);
    TransferMatchConditions(false);
    EXPECT_DOUBLE_EQ(BetaX[8], 7.5);
    EXPECT_DOUBLE_EQ(WeightExitBetaX, 2.0);
    EXPECT_TRUE(MatchConditionsActive());

    // In this mode row 9 holds a half-width, which is turned back into an emittance with the start
    // beta of the same table. This inverts half-width = SigmasX x sqrt(emittance x beta), so the
    // beta typed in column 5 must be used and not the earlier start beta of 4.
    MatchPhases = false;
    ScatUseBeamSizes = true;
    MatchConditions[1][5] = 8;   // start beta
    MatchConditions[9][5] = 3;   // wanted entry half-width [mm]
    TransferMatchConditions(false);
    ExpectClose(EmittanceX[1], (3 / SigmasX) * (3 / SigmasX) / 8, 1e-12, 0, "(w / SigmasX)^2 / beta");
    EXPECT_DOUBLE_EQ(Settings.EntryEmittanceX, EmittanceX[1]);
}

// The wanted entry emittances become the beam's and the entry defaults: beyond the limit of every emittance
// (2e6, 1e300, or a half-width that gives more) nothing of the table is stored, and the reason is given.
TEST_F(MatchObjectiveTest, WantedEntryEmittancesBeyondTheLimitAreNotStored) {
    // The table is filled once and the flag set, so that the later calls with false really store;
    // otherwise every case would leave the values unchanged for the wrong reason.
    MatchPhases = true;
    TransferMatchConditions(true);
    StatusFlags[BoundaryCondsSet] = true;
    MatchPhases = false;
    // With both factors at 1 a half-width w at beta 8 gives w x w / 8: 1e4 mm becomes 1.25e7 and
    // is refused, 3 mm becomes 1.125 and is taken.
    SigmasX = SigmasZ = 1;
    struct Case {
        const char* name;
        bool widths;
        double x, z;
        bool taken;
    };
    const Case cases[] = {
        {"the limit itself", false, MaxEmittance, 2.5, true},
        {"2e6", false, 2e6, 2.5, false},
        {"1e300 in the vertical plane", false, 2.5, 1e300, false},
        {"a half-width of 1e4 mm at beta 8 m", true, 1e4, 3, false},
        {"a half-width of 3 mm", true, 3, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScatUseEmittances = !c.widths;
        ScatUseBeamSizes = c.widths;
        // The old values 7 and 5 occur nowhere among the new ones, so a partial store shows up. In
        // the case with 1e300 only the vertical plane is too large, yet the horizontal emittance
        // must stay at 7 as well, which requires both planes to be checked before anything is
        // stored.
        EmittanceX[1] = EmittanceZ[1] = Settings.EntryEmittanceX = Settings.EntryEmittanceZ = 7;
        BetaX[1] = BetaZ[1] = 5;
        MatchConditions[1][5] = MatchConditions[3][5] = 8;
        MatchConditions[9][5] = c.x;
        MatchConditions[10][5] = c.z;
        std::string refusal;
        EXPECT_EQ(TransferMatchConditions(false, &refusal), c.taken);
        EXPECT_EQ(refusal, c.taken ? "" : std::string(EmittanceTooLargeText));
        const double ex = c.widths ? c.x * c.x / 8 : c.x, ez = c.widths ? c.z * c.z / 8 : c.z;
        EXPECT_EQ(EmittanceX[1], c.taken ? ex : 7.0);
        EXPECT_EQ(EmittanceZ[1], c.taken ? ez : 7.0);
        EXPECT_EQ(Settings.EntryEmittanceX, c.taken ? ex : 7.0);
        EXPECT_EQ(BetaX[1], c.taken ? 8.0 : 5.0) << "nothing else of the table is stored either";
    }
}

TEST_F(MatchObjectiveTest, ActiveConditionsNeedAWeightAtAnActivePoint) {
    EXPECT_FALSE(MatchConditionsActive());
    MatchConditions[3][6] = 5;  // a wanted mid-point value alone activates nothing
    EXPECT_FALSE(MatchConditionsActive());
    // The weight sits four columns after its wanted value, here 6 and 10, as with 8 and 12 at the
    // exit.
    MatchConditions[3][10] = 1;
    EXPECT_FALSE(MatchConditionsActive()) << "mid-point 1 is off";
    MidPoint1On = true;
    EXPECT_TRUE(MatchConditionsActive());
}

// A plain objective: a quadratic bowl in n variables with box limits.
class TBowl final : public TMatchObjective {
public:
    std::vector<double> x, target, lo, hi;
    double f = 0;
    int recalcs = 0;
    // Recalculating here makes the factor valid before the first search step. For start 3, -2, 1
    // and target 0.5, 0.25, -1 it is 6.25 + 2 x 5.0625 + 3 x 4 = 28.375.
    explicit TBowl(std::vector<double> start, std::vector<double> t) : x(std::move(start)), target(std::move(t)) {
        lo.assign(x.size(), -10);
        hi.assign(x.size(), 10);
        Recalculate();
        recalcs = 0;
    }
    int VariableCount() const override { return int(x.size()); }
    bool Step(int i, double h) override { return Set(i, x[i - 1] + h); }
    // Like the real variables, a value on a limit is accepted and one past it leaves x unchanged.
    // The factor is not updated here, so it stays that of the old point until Recalculate runs.
    bool Set(int i, double v) override {
        if (v < lo[i - 1] || v > hi[i - 1]) return false;
        x[i - 1] = v;
        return true;
    }
    double Get(int i) const override { return x[i - 1]; }
    double BaseStep(int) const override { return 1.0; }
    double LowerLimit(int i) const override { return lo[i - 1]; }
    double UpperLimit(int i) const override { return hi[i - 1]; }
    void Recalculate() override {
        ++recalcs;
        f = 0;
        // The growing weights 1, 2, 3 give every variable a different curvature.
        for (std::size_t k = 0; k < x.size(); ++k) f += (k + 1.0) * (x[k] - target[k]) * (x[k] - target[k]);
    }
    double Factor() const override { return f; }
};

struct TCountingTrace : TDirectSearchTrace {
    std::vector<int> visits;
    int stopAfter = 1 << 30;
    // Returning false asks the search to stop. The visit is recorded before the comparison, so
    // stopAfter = 1 ends the cycle after the first variable, while the default is too large to be
    // reached here.
    bool VariableDone(int, int k) override {
        visits.push_back(k);
        return int(visits.size()) < stopAfter;
    }
};

TEST(DirectSearchTest, ConvergesOnABowlAndNeverWorsens) {
    TBowl bowl({3, -2, 1}, {0.5, 0.25, -1});
    TCountingTrace trace;
    double last = bowl.Factor();
    int cycles = 0;
    TDirectCycleEnd end = TDirectCycleEnd::Completed;
    // The cycle runs before the count is tested, and the limit of 200 keeps a search that does not
    // converge from hanging the test.
    while ((end = RunDirectCycle(bowl, trace)) != TDirectCycleEnd::Matched && cycles < 200) {
        EXPECT_LE(bowl.Factor(), last);
        last = bowl.Factor();
        ++cycles;
    }
    EXPECT_EQ(end, TDirectCycleEnd::Matched);
    EXPECT_LT(bowl.Factor(), MatchedFactor);
    EXPECT_NEAR(bowl.x[1], 0.25, 1e-6);
}

TEST(DirectSearchTest, PassOrderRotatesAndStopEndsAfterVariable) {
    TBowl bowl({3, -2, 1}, {0, 0, 0});
    TCountingTrace trace;
    RunDirectCycle(bowl, trace);
    // A cycle makes three passes, each starting one variable later and wrapping round: 1 2 3, then
    // 2 3 1, then 3 1 2. With two variables there are still three passes, so the third repeats the
    // order of the first.
    EXPECT_EQ(trace.visits, (std::vector<int>{1, 2, 3, 2, 3, 1, 3, 1, 2}));
    TBowl two({1, 1}, {0, 0});
    TCountingTrace t2;
    RunDirectCycle(two, t2);
    EXPECT_EQ(t2.visits, (std::vector<int>{1, 2, 2, 1, 1, 2}));

    TBowl stopped({3, -2, 1}, {0, 0, 0});
    TCountingTrace t3;
    t3.stopAfter = 1;
    EXPECT_EQ(RunDirectCycle(stopped, t3), TDirectCycleEnd::Stopped);
    EXPECT_NE(stopped.x[0], 3.0);
    EXPECT_EQ(stopped.x[1], -2.0) << "variables not yet visited keep their values";
    EXPECT_EQ(stopped.x[2], 1.0);
}

TEST(DirectSearchTest, VariableOnLimitSearchesOtherWayAndFlatMovesOneStep) {
    TBowl bowl({10, 0}, {0, 0});
    TCountingTrace trace;
    // The variable starts on its upper limit 10, so a step of +1 is refused and the search has to
    // turn round. Whole steps downwards meet the minimum at 0 exactly, which allows the tight
    // tolerance.
    DirectLineSearch(bowl, trace, 1, 1, 1.0);
    EXPECT_LT(bowl.x[0], 10.0) << "first trial past the upper limit, walk downwards";
    EXPECT_NEAR(bowl.x[0], 0.0, 1e-12);

    // A flat factor: the first step counts as no worse, the walk's next equal value ends it one step back.
    struct TFlat final : TMatchObjective {
        double x = 0;
        int VariableCount() const override { return 1; }
        bool Step(int, double h) override { x += h; return true; }
        bool Set(int, double v) override { x = v; return true; }
        double Get(int) const override { return x; }
        double BaseStep(int) const override { return 1; }
        void Recalculate() override {}
        double Factor() const override { return 1.0; }
    } flat;
    // The walk goes from 0 to 0.5, tries 1.0, finds the factor no better and returns to 0.5.
    DirectLineSearch(flat, trace, 1, 1, 0.5);
    EXPECT_DOUBLE_EQ(flat.x, 0.5);
}

// A fixture of its own keeps these tests free of the five-unit line above; they build their own
// units.
class MatchSelectionTest : public LatticorTest {};

TEST_F(MatchSelectionTest, MarksAndDefaultLimitsByType) {
    // Each row: type, neighbours make it movable, the kinds marked free, and (class, lower, upper) limits set.
    struct Row {
        const char* type;
        std::vector<int> free;
        std::vector<std::array<double, 3>> limits;
    };
    // Kinds and limit classes are numbered differently: kind 6 uses class 4, kind 7 class 5 and
    // kind 8 class 6. A row lists only the limits to be checked, so a kind may be free without an
    // entry here.
    const Row rows[] = {
        {"DRIFT", {1}, {{1, 0, 99.9999}}},
        {"QUADR", {1, 6, 9}, {{1, 0.01, 99.9999}, {4, -99.9999, 99.9999}}},
        {"THINQ", {6, 9}, {{4, -99.9999, 99.9999}}},
        {"RBEND", {1, 2, 6, 9}, {{1, 0.01, 99.9999}, {2, -1.4001, 1.4001}, {4, -99.9999, 99.9999}}},
        {"SBEND", {1, 3, 4, 5, 6, 9}, {{2, -2.1001, 2.1001}, {3, -0.7001, 0.7001}}},
        {"SCATR", {1, 9}, {{1, 0.01, 99.9999}}},
        {"SKEWQ", {1, 7, 9}, {{5, -99.9999, 99.9999}}},
        {"SOLEN", {1, 8, 9}, {{6, -99.9999, 99.9999}}},
        {"SEXTU", {}, {}},
    };
    // The coupled switch is set after the reset so that clearing the tables cannot undo it.
    for (const Row& r : rows) {
        ResetAllTables();
        CoupledAnalysis = true;  // skew quadrupoles and solenoids are offered only then
        const char* types[3] = {"DRIFT", r.type, "DRIFT"};
        const char* names[3] = {"DA", "U", "DB"};
        for (int i = 1; i <= 3; ++i) {
            UnitType[i] = types[i - 1];
            UnitName[i] = names[i - 1];
        }
        // The first drift's name appears again at the end of the line. The unit between DA and DB
        // must still be movable, since only its two direct neighbours need different names.
        UnitType[4] = "DRIFT";
        UnitName[4] = "DA";
        UnitCount = 4;
        BendAngleZ[2] = std::string_view(r.type) == "SBEND" ? 0.1 : 0.0;  // a vertical bend takes kind 3
        ResetMatchSelection();
        // All nine kinds are checked, so a kind offered by mistake fails the row just as a missing
        // one does.
        for (int k = 1; k <= 9; ++k) {
            const bool free = std::find(r.free.begin(), r.free.end(), k) != r.free.end();
            EXPECT_EQ(MatchCellText[2][k].view(), free ? FreeMark : NotApplicableMark) << r.type << " kind " << k;
        }
        for (const auto& l : r.limits) {
            // Limits are stored in pairs by class, so class 4 has its lower limit in entry 7 and
            // its upper limit in entry 8.
            const int c = int(l[0]);
            EXPECT_DOUBLE_EQ(MatchLimitsAt[2][2 * c - 1], l[1]) << r.type << " class " << c;
            EXPECT_DOUBLE_EQ(MatchLimitsAt[2][2 * c], l[2]) << r.type << " class " << c;
        }
        EXPECT_EQ(MatchCellText[1][9].view(), NotApplicableMark) << "the first unit never moves";
    }
    // Neighbours of one name make a unit immovable; so does an uncoupled analysis for a skew quadrupole.
    ResetAllTables();
    CoupledAnalysis = false;
    for (int i = 1; i <= 3; ++i) UnitType[i] = i == 2 ? "QUADR" : "DRIFT";
    // Units of one name share their values, so the drift D could not grow on one side of the
    // quadrupole and shrink on the other.
    UnitName[1] = UnitName[3] = "D";
    UnitName[2] = "Q";
    UnitType[4] = "SKEWQ";
    UnitName[4] = "S";
    UnitCount = 4;
    ResetMatchSelection();
    EXPECT_EQ(MatchCellText[2][9].view(), NotApplicableMark);
    EXPECT_EQ(MatchCellText[4][7].view(), NotApplicableMark);
}

}  // namespace
}  // namespace latticor::testing
