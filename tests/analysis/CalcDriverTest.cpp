// The recalculation driver on its own: the stages it is asked for and no others, the status and message of the
// first stage that fails with the flags of every stage as the driver leaves them, rings against lines.
#include <cmath>
#include <string>
#include <vector>

#include "AnalysisFixture.h"
#include "analysis/CalcDriver.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "optics/Chromaticity.h"
#include "optics/TwissPropagation.h"
#include "optics/CoupledTestLattice.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

class CalcDriverTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<Session>();
        BuildRefLattice(ReadRefCase("fodo_sbend"));
        WorkingWindow = "ring";
    }
    void ScaleQuads(double focusing, double defocusing) {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "QUADR") QuadK[i] *= QuadK[i] < 0 ? focusing : defocusing;
    }
    // A ring of one matrix unit of 20 m: uncoupled one-turn blocks of the given horizontal fractional tune and
    // of 0.31 vertically, bending (R16 = 0.5).
    static void OneTurnMatrixRing(double fractionalTuneX) {
        UnitCount = 1;
        CopyUnitRow(1, 0);
        UnitType[1] = "MATRX";
        UnitName[1] = "TURN";
        UnitLength[1] = 20;
        CountUnits();
        const int held = MatrixSetOfUnit(1);  // a ring built before keeps its set, which this one replaces
        const int k = held >= 1 ? held : FreeMatrixSet();
        AuxMatrixSets[k] = TMatrixSet{};
        AuxMatrixSets[k].Name = "TURN";
        auto& m = AuxMatrixSets[k].Matrix;
        const double beta[2] = {10, 6}, mu[2] = {2 * Pi * fractionalTuneX, 2 * Pi * 0.31};
        for (int p = 0; p < 2; ++p) {
            const int r = 1 + 2 * p;  // first row of the plane's block
            const auto at = [&m](int row, int col) -> double& { return m[6 * (row - 1) + col]; };
            at(r, r) = at(r + 1, r + 1) = std::cos(mu[p]);
            at(r, r + 1) = beta[p] * std::sin(mu[p]);
            at(r + 1, r) = -std::sin(mu[p]) / beta[p];
        }
        m[6 * 0 + 6] = 0.5;  // R16: the ring bends
        ScanLatticeContents();
    }
    std::unique_ptr<Session> session_;
};

TEST_F(CalcDriverTest, OnlyTheRequestedStagesRun) {
    int status = 0;
    CalcOptics(status, nullptr, false, false, false, false);
    EXPECT_EQ(status, 1);
    for (int k : {int(MatricesValid), int(GeometryValid), int(TwissValid), int(SigmaValid)}) EXPECT_FALSE(StatusFlags[k]);

    CalcOptics(status, nullptr, true, true, true, true);
    ASSERT_EQ(status, 1);
    for (int k : {int(MatricesValid), int(GeometryValid), int(TwissValid), int(SigmaValid)}) EXPECT_TRUE(StatusFlags[k]);
    EXPECT_TRUE(ClosedRing);
    EXPECT_GT(GammaTransition, 1.0);
    // The sigma matrix at the exit of a periodic, uncoupled ring is the one at the entrance.
    ExpectClose(Sigma11[UnitCount + 1], Sigma11[1], 1e-9, 1e-12, "periodic beam size");
    ExpectClose(Sigma11[1], EmittanceX[1] * BetaX[1], 1e-15, 0, "entry sigma from eps beta");

    // A refresh of the Twiss stage alone leaves the matrices as they are: a strength changed behind their back
    // is not seen.
    const double tune = TuneX;
    ScaleQuads(1.01, 1.01);
    CalcOptics(status, nullptr, false, false, true, false);
    EXPECT_EQ(TuneX, tune);
    CalcOptics(status, nullptr, true, false, true, false);
    EXPECT_NE(TuneX, tune);

    // A chromaticity formula other than 1 or 2: the Twiss stage runs, the chromaticities keep their values.
    ChromaticityFormula = 3;
    ChromX = ChromZ = 123.0;
    CalcOptics(status, nullptr, false, false, true, false);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ChromX, 123.0);
}

TEST_F(CalcDriverTest, UnstableRingsStopAtTheTwissStageWithThePlaneInTheirCode) {
    struct Case {
        double focusing, defocusing;
        int code;
        const char* text;
    };
    const Case cases[] = {{1.6, 1.0, CalcUnstableH, "TWISS. Horizontally unstable"},
                          {1.0, 1.6, CalcUnstableV, "TWISS. Vertically unstable."},
                          {1.6, 1.6, CalcUnstableHV, "TWISS. Horizontally and vertically unstable."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BuildRefLattice(ReadRefCase("fodo_sbend"));
        ScaleQuads(c.focusing, c.defocusing);
        StatusFlags[SigmaValid] = true;  // from an earlier run
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        int status = 0;
        CalcOptics(status, nullptr, true, true, true, true);
        EXPECT_EQ(status, c.code);
        ASSERT_EQ(session_->Messages().size(), 1u) << "one box";
        EXPECT_EQ(session_->MessageCaptions()[0], "UNFORESEEN ERROR");
        EXPECT_EQ(session_->MessageTexts()[0], c.text);
        EXPECT_TRUE(StatusFlags[MatricesValid]);
        EXPECT_TRUE(StatusFlags[GeometryValid]);
        EXPECT_FALSE(StatusFlags[TwissValid]);
        EXPECT_TRUE(StatusFlags[SigmaValid]) << "a stage after the failure keeps its flag";
    }
}

TEST_F(CalcDriverTest, RefusedPropagationIsTheTwissStagesFailure) {
    // A MATRX unit whose horizontal block sends every x to 0: beta becomes 0 behind it.
    for (int i = UnitCount; i >= 11; --i) CopyUnitRow(i + 1, i);
    CopyUnitRow(11, 0);
    UnitName[11] = "MX";
    UnitType[11] = "MATRX";
    ++UnitCount;
    const int k = FreeMatrixSet();
    AuxMatrixSets[k] = TMatrixSet{};
    AuxMatrixSets[k].Name = "MX";
    AuxMatrixSets[k].Matrix[1] = AuxMatrixSets[k].Matrix[2] = 0;
    session_->AnswerMessageBox(IDOK);
    int status = 0;
    CalcOptics(status, nullptr, true, true, true, true);
    EXPECT_EQ(status, CalcTwissFailed);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->MessageTexts()[0].rfind("Fatal error when calculating Twiss and dispersion functions.", 0), 0u);
    EXPECT_FALSE(StatusFlags[TwissValid]);
    EXPECT_FALSE(StatusFlags[SigmaValid]) << "never set by a sequence that stopped before it";
}

TEST_F(CalcDriverTest, LinesPropagateFromTheirEntryValuesWithoutTransitionEnergy) {
    WorkingWindow = "line";
    int status = 0;
    CalcOptics(status, nullptr, true, true, false, false);
    BetaX[1] = 10;
    AlphaX[1] = -1;
    BetaZ[1] = 5;
    AlphaZ[1] = 0.5;
    DispX[1] = DispPrimeX[1] = 0;
    GammaTransition = 7.0;
    CalcOptics(status, nullptr, false, false, true, true);
    ASSERT_EQ(status, 1);
    EXPECT_EQ(BetaX[1], 10.0) << "no periodic solution is sought";
    EXPECT_EQ(GammaTransition, 7.0);
    EXPECT_TRUE(StatusFlags[SigmaValid]);
    ExpectClose(Sigma11[UnitCount + 1], EmittanceX[1] * BetaX[UnitCount + 1], 1e-9, 1e-12, "uncoupled line");

    // No RF: the longitudinal stage of a ring finds no periodic solution, says nothing and leaves its flag clear.
    WorkingWindow = "ring";
    StatusFlags[LongTwissValid] = true;
    CalcLongTwiss(status, nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(StatusFlags[LongTwissValid]);
    EXPECT_TRUE(session_->Messages().empty());
}

TEST_F(CalcDriverTest, CoupledRingsTakeTheirPeriodicDispersionWithoutTheSigmaStage) {
    ResetAllTables();
    const SkewCase c = ReadSkewCase();
    BuildSkewRing(c);
    // The entrance holds a dispersion left from elsewhere, which the ring's own must replace.
    DispX[1] = 0.7, DispPrimeX[1] = -0.1, DispZ[1] = 0.2, DispPrimeZ[1] = 0.05;
    int status = 0;
    CalcCoupledOptics(status, nullptr, true, true, true, false);
    ASSERT_EQ(status, 1);
    ASSERT_TRUE(StatusFlags[TengEdwardsValid]);
    EXPECT_FALSE(StatusFlags[SigmaValid]) << "the sigma stage was not asked for";
    ExpectMadxDispersion(c);
}

// The coupled road stores the transition gamma of the ring it analysed, as the uncoupled road does, rather than
// keeping that of the ring analysed before it: here the same ring with its quadrupoles 2 % stronger.
TEST_F(CalcDriverTest, CoupledRingStoresItsOwnTransitionGamma) {
    ResetAllTables();
    const SkewCase c = ReadSkewCase();
    BuildSkewRing(c);
    ScaleQuads(1.02, 1.02);
    int status = 0;
    CalcOptics(status, nullptr, true, true, true, false);
    ASSERT_EQ(status, 1);
    const double before = GammaTransition;
    ScaleQuads(1 / 1.02, 1 / 1.02);
    CalcCoupledOptics(status, nullptr, true, true, true, false);
    ASSERT_EQ(status, 1);
    ASSERT_TRUE(StatusFlags[TengEdwardsValid]);
    EXPECT_GT(std::fabs(before - GammaTransition), 1e-3) << "the stronger ring has a gamma_t of its own";
    // MAD-X's gammatr of the coupled ring, printed to 10 digits; the coupled dispersion agrees to 1e-8 m.
    ExpectClose(GammaTransition, 2.687220648, 1e-8, 0, "gamma_t of the coupled ring");
    EXPECT_FALSE(CoupledDispersionFailed);
}

// A coupled ring whose horizontal tune lies within 5e-8 of an integer has no periodic dispersion: the modes'
// chromaticities are not computed, and the ring says so rather than offering 0; a ring away from the integer
// computes them again.
TEST_F(CalcDriverTest, CoupledRingOnAnIntegerTuneHasNoModeChromaticity) {
    for (const double q : {5e-8, 0.27}) {
        SCOPED_TRACE("fractional horizontal tune " + std::to_string(q));
        ResetAllTables();
        BuildRefLattice(ReadRefCase("fodo_sbend"));  // the beam
        WorkingWindow = "ring";
        OneTurnMatrixRing(q);
        ChromX = ChromZ = 7;
        int status = 0;
        CalcCoupledOptics(status, nullptr, true, true, true, false);
        ASSERT_TRUE(StatusFlags[TengEdwardsValid]);
        EXPECT_EQ(ModeChromaticityFailed, q < 1e-3);
        if (q < 1e-3) {
            EXPECT_EQ(ChromX, 0);
            EXPECT_EQ(ChromZ, 0);
        } else {
            EXPECT_NE(ChromX, 7);
        }
    }
}

// A coupled ring without periodic dispersion marks the dispersion tables, which still hold the ring analysed
// before, as no result of its own, and stores no transition gamma from them; the next ring with a dispersion of
// its own clears the mark.
TEST_F(CalcDriverTest, CoupledRingWithoutPeriodicDispersionMarksTheOldDispersion) {
    ResetAllTables();
    BuildSkewRing(ReadSkewCase());
    int status = 0;
    CalcCoupledOptics(status, nullptr, true, true, true, false);
    ASSERT_EQ(status, 1);
    ASSERT_GT(GammaTransition, 1.0);
    ASSERT_FALSE(CoupledDispersionFailed);

    OneTurnMatrixRing(5e-8);
    CalcCoupledOptics(status, nullptr, true, true, true, false);
    ASSERT_TRUE(StatusFlags[TengEdwardsValid]);
    EXPECT_TRUE(CoupledDispersionFailed);
    EXPECT_TRUE(ModeChromaticityFailed);
    EXPECT_EQ(GammaTransition, 0.0) << "no gamma_t from the dispersion of the ring before";

    OneTurnMatrixRing(0.27);
    CalcCoupledOptics(status, nullptr, true, true, true, false);
    EXPECT_FALSE(CoupledDispersionFailed);
    EXPECT_FALSE(ModeChromaticityFailed);
    // The same failure followed by an uncoupled analysis, whose Twiss propagation writes the dispersion anew.
    OneTurnMatrixRing(5e-8);
    CalcCoupledOptics(status, nullptr, true, true, true, false);
    ASSERT_TRUE(CoupledDispersionFailed);
    BuildRefLattice(ReadRefCase("fodo_sbend"));
    CalcOptics(status, nullptr, true, true, true, false);
    ASSERT_EQ(status, 1);
    EXPECT_FALSE(CoupledDispersionFailed);
    EXPECT_GT(GammaTransition, 1.0);
}

// The driver takes a coupled line from its uncoupled entry, not from the frame that the sigma matrix of an earlier
// analysis left in the tables of position 1.
TEST_F(CalcDriverTest, CoupledLineStartsFromItsUncoupledEntry) {
    ResetAllTables();
    const SkewCase c = ReadSkewCases("madx/line_solenoid_flip.txt").at(0);
    BuildSkewRing(c);
    Sigma11[1] = 2.1, Sigma13[1] = 0.3, Sigma22[1] = 0.4, Sigma24[1] = 0.2, Sigma33[1] = 1.7, Sigma44[1] = 0.6;
    int status = 0;
    CalcCoupledOptics(status, nullptr, true, true, true, false);
    ASSERT_EQ(status, 1);
    ASSERT_TRUE(StatusFlags[TengEdwardsValid]);
    for (std::size_t k = 0; k + 1 < c.rows.size(); ++k) {
        const SkewRow& r = c.rows[k];
        const int p = int(k) + 1;
        // MAD-X's 16 printed digits through twenty products: 1e-13 seen.
        ExpectClose(BetaX[p], r.betx, 1e-10, 0, "mode 1 beta at " + std::to_string(p));
        ExpectClose(BetaZ[p], r.bety, 1e-10, 0, "mode 2 beta at " + std::to_string(p));
        ExpectClose(MuX[p] / (2 * Pi), r.mux, 0, 1e-10, "mode 1 phase at " + std::to_string(p));
        ExpectClose(MuZ[p] / (2 * Pi), r.muy, 0, 1e-10, "mode 2 phase at " + std::to_string(p));
    }
}

// A coupled line's sigma matrix is the beam that enters it, carried through its units, as the main window's line
// command makes it: at every unit <x^2> = eps_x beta11 + eps_z beta12 and <z^2> = eps_x beta21 + eps_z beta22
// with PTC's normal-mode betas of the section from its uncoupled entry. No periodic sigma matrix belongs to a line.
TEST_F(CalcDriverTest, CoupledLineSigmaIsTheBeamThatEntersIt) {
    ResetAllTables();
    const SkewCase c = ReadSkewCases("madx/section_skew.txt").at(1);
    BuildSkewRing(c);
    EmittanceX[1] = 2;
    EmittanceZ[1] = 0.5;
    int status = 0;
    CalcCoupledOptics(status, nullptr, true, true, true, true);
    ASSERT_EQ(status, 1);
    ASSERT_TRUE(StatusFlags[TengEdwardsValid]);
    ASSERT_TRUE(StatusFlags[SigmaValid]);
    EXPECT_EQ(Sigma13[1], 0.0) << "the beam enters uncoupled";
    for (std::size_t k = 0; k + 1 < c.rows.size(); ++k) {
        const SkewRow& r = c.rows[k];
        const int p = int(k) + 1;
        // PTC integrates the thick quadrupoles in 10 steps of order 6: its betas keep 1e-9 of their size.
        ExpectClose(Sigma11[p], 2 * r.beta11 + 0.5 * r.beta12, 1e-8, 1e-12, "<x^2> at " + std::to_string(p));
        ExpectClose(Sigma33[p], 2 * r.beta21 + 0.5 * r.beta22, 1e-8, 1e-12, "<z^2> at " + std::to_string(p));
    }
}

// Both roads take the path length of a user's matrix into the transition gamma: the one-turn matrix of the ring
// above with the path row that keeps its bending symplectic and R56 = -0.3 m makes the closed orbit of the
// periodic dispersion D longer by L / gamma^2 - (R51 D + R52 D' + R56) per dp/p. Without it both roads stored 0.
TEST_F(CalcDriverTest, BothRoadsTakeTheUserMatrixPathLength) {
    for (const bool coupled : {false, true}) {
        SCOPED_TRACE(coupled ? "coupled road" : "uncoupled road");
        ResetAllTables();
        BuildRefLattice(ReadRefCase("fodo_sbend"));  // the beam
        WorkingWindow = "ring";
        OneTurnMatrixRing(0.27);
        auto& m = AuxMatrixSets[MatrixSetOfUnit(1)].Matrix;
        const auto at = [&m](int row, int col) -> double& { return m[6 * (row - 1) + col]; };
        at(5, 1) = at(2, 1) * at(1, 6) - at(1, 1) * at(2, 6);
        at(5, 2) = at(2, 2) * at(1, 6) - at(1, 2) * at(2, 6);
        at(5, 6) = -0.3;
        // D = (1 - A)^-1 (R16, R26) of the horizontal block A.
        const double a = 1 - at(1, 1), b = -at(1, 2), c = -at(2, 1), d = 1 - at(2, 2), det = a * d - b * c;
        const double D = (d * at(1, 6) - b * at(2, 6)) / det, Dp = (a * at(2, 6) - c * at(1, 6)) / det;
        const double gamma = 1 + MassNumber / RestMass * KinEnergy[1];
        const double path = 20 / (gamma * gamma) - (at(5, 1) * D + at(5, 2) * Dp + at(5, 6));
        int status = 0;
        if (coupled) CalcCoupledOptics(status, nullptr, true, true, true, false);
        else CalcOptics(status, nullptr, true, true, true, false);
        ASSERT_EQ(status, 1);
        ASSERT_TRUE(ClosedRing);
        ExpectClose(DispX[1], D, 1e-10, 1e-12, "periodic dispersion");
        ExpectClose(GammaTransition, std::sqrt(20 / path), 1e-10, 0, "gamma_t");
    }
}

TEST_F(CalcDriverTest, IncoherentSpaceChargeConvergesOrStopsTheSequence) {
    int status = 0;
    CalcOptics(status, nullptr, true, true, true, false);
    ASSERT_EQ(status, 1);
    const double tune = TuneX;
    IncoherentSpaceChargeOn = true;
    SpChFormFactor = 1.0;
    // A weak beam: the cycles settle within the first three, no dialog, the matrices valid, the tune shifted down.
    BeamCurrent = 1e-4;
    CalcOptics(status, nullptr, true, false, true, false);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(StatusFlags[MatricesValid]);
    EXPECT_TRUE(StatusFlags[TwissValid]);
    EXPECT_LT(TuneX, tune) << "space charge defocuses";
    EXPECT_TRUE(session_->Messages().empty());

    // A beam far beyond the space-charge limit: the cycle's hint, then the driver's code 4; the Twiss stage does
    // not run.
    BeamCurrent = 1e4;
    StatusFlags[TwissValid] = true;
    session_->AnswerMessageBoxes({IDOK, IDOK});
    CalcOptics(status, nullptr, true, false, true, false);
    EXPECT_EQ(status, CalcSpaceChargeUnstable);
    ASSERT_EQ(session_->Messages().size(), 2u);
    EXPECT_EQ(session_->MessageTexts()[0], "Try reducing current or increasing emittance or changing tune.");
    EXPECT_EQ(session_->MessageCaptions()[0].rfind("UNSTABLE", 0), 0u);
    EXPECT_EQ(session_->MessageTexts()[1], "SPACE CHARGE. Horizontally and/or vertically unstable.");
    EXPECT_FALSE(StatusFlags[MatricesValid]);
    EXPECT_TRUE(StatusFlags[TwissValid]) << "a later stage keeps its flag as it was";
}

// The convergence step that gives up on bends without a gap has shown its own warning: the sequence goes on
// and ends with that result, not with success.
TEST_F(CalcDriverTest, SpaceChargeImagesWithoutMagnetGapsEndTheSequenceWithResult3) {
    int status = 0;
    CalcOptics(status, nullptr, true, true, true, false);
    ASSERT_EQ(status, 1) << "the start values without space charge";
    IncoherentSpaceChargeOn = true;
    SpaceChargeImages = SpaceChargeRFCage = true;
    SpChFormFactor = 1.0;
    BeamCurrent = 1e-4;
    for (int i = 1; i <= UnitCount; ++i) HalfGap[i] = 0;
    session_->AnswerMessageBox(IDOK);
    CalcOptics(status, nullptr, true, false, true, false);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"Dipole magnet gap(s) is/are zero. Resetting!"})
        << "no second box from the driver";
    EXPECT_FALSE(StatusFlags[MatricesValid]);
    EXPECT_TRUE(StatusFlags[TwissValid]) << "the later stages ran";
}

}  // namespace
}  // namespace latticor::testing
