// The ring window's coupling and resonance commands and their dialogs.
#include <cmath>
#include <numbers>
#include <utility>

#include "AnalysisFixture.h"
#include "analysis/Dlg_Coup.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "core/Random.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "errors/StatsRuns.h"
#include "errorsui/Dlg_Stat.h"
#include "errorsui/ErrorsWindows.h"
#include "errorsui/Plt_Stat.h"
#include "frame/Wnd_Main.h"
#include "platform/FormBuilder.h"

namespace latticor::testing {
namespace {


TEST(CouplingDialog, ProposesTheNearestHarmonicsWithTiesToEven) {
    const struct {
        double qx, qz;
        const char *diff, *sum;
    } cases[] = {{4.25, 3.25, "    1", "    8"}, {4.25, 2.25, "    2", "    6"}, {4.5, 2.0, "    2", "    6"},
                 {3.5, 0.0, "    4", "    4"}};
    for (const auto& c : cases) {
        TuneX = c.qx;
        TuneZ = c.qz;
        auto d = MakeForm<TDlg_LinCoup>(nullptr);
        EXPECT_EQ(d->Edit1->Text(), c.diff) << c.qx << " " << c.qz;
        EXPECT_EQ(d->Edit2->Text(), c.sum) << c.qx << " " << c.qz;
        EXPECT_TRUE(d->Edit1->Enabled());
        Pick(*d->RadioButton2);
        EXPECT_FALSE(d->Edit1->Enabled()) << "summed mode needs no harmonic";
        EXPECT_TRUE(d->Edit2->Enabled());
    }
}

class CouplingTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        if (errorsWindows_) RegisterErrorsWindows();
        ASSERT_TRUE(Start());
        LoadRefCase(ReadRefCase("fodo_sbend"));
    }
    // One short skew quadrupole in place of the first drift.
    int AddSkewQuad(double k, double length) {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "DRIFT") {
                UnitType[i] = "SKEWQ";
                UnitName[i] = "SQ";
                SkewQuadK[i] = k;
                // The rest of the drift keeps the ring's length.
                const double rest = UnitLength[i] - length;
                UnitLength[i] = length;
                for (int j = UnitCount; j > i; --j) CopyUnitRow(j + 1, j);
                ++UnitCount;
                CopyUnitRow(i + 1, 0);
                UnitType[i + 1] = "DRIFT";
                UnitName[i + 1] = "DREST";
                UnitLength[i + 1] = rest;
                CountUnits();
                ScanLatticeContents();
                return i;
            }
        return 0;
    }
    void OpenRing() {
        session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
    }
    // With the kick, statistics and statistics-plot windows of the errors library.
    bool errorsWindows_ = false;
};

class CouplingStatisticsTest : public CouplingTest {
protected:
    void SetUp() override {
        errorsWindows_ = true;
        CouplingTest::SetUp();
    }
};

// The ring analysis stores the transition gamma of the ring it analysed on the coupled road as on the uncoupled
// one, not the value of the analysis before: here of the same ring with its quadrupoles 2 % stronger.
TEST_F(CouplingTest, CoupledRingAnalysisStoresTheRingsOwnTransitionGamma) {
    // A skew quadrupole offers the coupled analysis; at 1e-9 m-2 it moves the dispersion by some 1e-10 m and the
    // compaction far below the reference's digits.
    ASSERT_GT(AddSkewQuad(1e-9, 0.1), 0);
    const auto analyse = [this](bool exact, double quadScale) {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "QUADR") QuadK[i] *= quadScale;
        InvalidateResults(1);  // as an edit of the lattice does
        session_->AnswerModal<TInput_RingDlg1>([exact](TInput_RingDlg1& d) {
            ASSERT_NE(d.RadioGroup2, nullptr);
            d.RadioGroup2->SetItemIndex(exact ? 1 : 0);
            d.OnClick_RadioGroup2(d.RadioGroup2);
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_EQ(CoupledAnalysis, exact);
        session_->ClearMessages();
    };
    analyse(false, 1.02);
    const double stronger = GammaTransition;
    analyse(true, 1 / 1.02);
    ASSERT_TRUE(StatusFlags[TengEdwardsValid]);
    EXPECT_GT(std::fabs(GammaTransition - stronger), 1e-3);
    ExpectClose(GammaTransition, 3.739793833, 1e-8, 0, "MAD-X gammatr of the FODO ring, printed to 10 digits");
}

// First order, single harmonic: |C| = (1 / 2 pi) sqrt(beta_x beta_z) k_s L for one thin skew quadrupole, the
// same at every position.
TEST_F(CouplingTest, SingleSkewQuadrupoleGivesItsClosedFormCoefficientEverywhere) {
    const double ks = 0.02, L = 0.05;
    const int q = AddSkewQuad(ks, L);
    ASSERT_GT(q, 0);
    OpenRing();
    SetDisplayCode("R");
    session_->AnswerModal<TDlg_LinCoup>([](TDlg_LinCoup& d) {
        Screenshot(d, "linear_coupling_dialog.png");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("LinCoup")));
    EXPECT_EQ(DisplayCode.view(), "JR");
    EXPECT_EQ(TableId, 19);
    EXPECT_TRUE(StatusFlags[CouplingValid]);
    EXPECT_TRUE(Ring_Window->Item("LinCoupTable")->Enabled());
    const double bx = (BetaX[q] + BetaX[q + 1]) / 2, bz = (BetaZ[q] + BetaZ[q + 1]) / 2;
    const double expected = std::sqrt(bx * bz) * ks * L / (2 * std::numbers::pi);
    for (int i = 1; i <= UnitCount + 1; ++i)
        ExpectClose(std::hypot(OrbitX[2 * i - 1], OrbitX[2 * i]), expected, 1e-9, 0, "a single source: |C| is fixed");
    Screenshot(*Ring_Window, "coupling_table_19.png");
}

TEST_F(CouplingTest, CancelAndAMissingSourceGiveTheDisplayCodeBack) {
    OpenRing();
    SetDisplayCode("R");
    session_->AnswerModal<TDlg_LinCoup>([](TDlg_LinCoup& d) { Click(*d.CancelBtn); });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("LinCoup")));
    EXPECT_EQ(DisplayCode.view(), "R");
    session_->AnswerModal<TDlg_LinCoup>([](TDlg_LinCoup& d) { Click(*d.OKBtn); });
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("LinCoup")));
    EXPECT_EQ(DisplayCode.view(), "R");
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{"No skew quadrupole or solenoid excitation has been found in this lattice."}));
    EXPECT_EQ(session_->MessageCaptions().back(), "NO ACTION");
    EXPECT_FALSE(StatusFlags[CouplingValid]);
}

TEST_F(CouplingTest, OpenLatticeIsRefusedByAllThreeCommands) {
    OpenRing();
    ClosedRing = false;
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK});
    Ring_Window->LinCoup_Click(nullptr);
    Ring_Window->LinCoupStats_Click(nullptr);
    Ring_Window->ResonDriving_Click(nullptr);
    EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>(3, "NO ACTION")));
}

// Each faulty entry of the resonance dialog: its message, the focus, nothing computed.
TEST_F(CouplingTest, ResonanceDialogChecksItsEntriesInOrder) {
    AddSkewQuad(0.02, 0.05);
    OpenRing();
    const struct {
        const char *nx, *nz, *p;
        const char* message;
        const char* focus;
    } cases[] = {{"x", "1", "1", "Cannot decipher integer number.\r\nField: nx", "Edit1"},
                 {"-1", "1", "1", "Parameter cannot be negative.", "Edit1"},
                 {"1", "1.5", "1", "Cannot decipher integer number.\r\nField: nz", "Edit2"},
                 {"3", "-3", "1", "Resonance order too big. Max. value of |nx|+|nz|=5", "Edit1"},
                 {"0", "0", "1", "\"nx\" and \"nz\" cannot both be zero", "Edit1"},
                 {"1", "1", "~ ~", "Cannot decipher integer number.\r\nField: p", "Edit3"}};
    for (const auto& c : cases) {
        auto d = MakeForm<TNonLinResDlg>(Ring_Window);
        d->Show();
        TypeText(*d->Edit1, c.nx);
        TypeText(*d->Edit2, c.nz);
        TypeText(*d->Edit3, c.p);
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        Click(*d->OKBtn);
        EXPECT_EQ(d->ModalResult(), mrNone) << c.message;
        ASSERT_EQ(session_->MessageTexts().size(), 1u) << c.message;
        EXPECT_EQ(session_->MessageTexts()[0], c.message);
        EXPECT_EQ(session_->MessageCaptions()[0], "PLEASE RE-EDIT");
        ASSERT_NE(d->ActiveControl(), nullptr);
        EXPECT_EQ(d->ActiveControl()->Name(), c.focus) << c.message;
        EXPECT_EQ(d->ResonanceNx, 0) << c.message;
    }
}

TEST_F(CouplingTest, DrivingTermsSetTheirCodeAndShowTable25) {
    AddSkewQuad(0.02, 0.05);
    OpenRing();
    const struct {
        bool summed;
        const char* code;
    } cases[] = {{true, "AT"}, {false, "DT"}};
    for (const auto& c : cases) {
        session_->AnswerModal<TNonLinResDlg>([&](TNonLinResDlg& d) {
            TypeText(*d.Edit1, "1");
            TypeText(*d.Edit2, "-1");
            if (c.summed) Pick(*d.RadioButton2);
            else TypeText(*d.Edit3, "1");
            if (!c.summed) Screenshot(d, "resonance_dialog.png");
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("ResonDriving")));
        EXPECT_EQ(DisplayCode.view(), c.code);
        EXPECT_EQ(TableId, 25);
        EXPECT_EQ(SumResonanceP, 1);
        EXPECT_EQ(DiffResonanceP, -1);
        EXPECT_EQ(DrivingTermSummed, c.summed);
        EXPECT_TRUE(Ring_Window->Item("ResonTable")->Enabled());
    }
}

// The first-order coefficients of the thin skew kicks held in KickMemory, seen at the ring's entrance:
// C = (1 / 2 pi) sum K_j sqrt(beta_x beta_z) exp(i [(mu_x -+ mu_z) - (Qx -+ Qz - p) theta_j]) with the azimuth
// theta_j = 2 pi s_j / C; the modulus does not depend on the sign convention of the phase.
std::pair<double, double> KickCouplingModuli(int pDiff, int pSum) {
    const int n = UnitCount;
    const double C = UnitLength[n + 1];
    double reM = 0, imM = 0, reP = 0, imP = 0, s = 0;
    for (int j = 1; j <= n; ++j) {
        const double k = KickMemory[2 * j - 1];
        if (k != 0) {
            const double w = k * std::sqrt(BetaX[j] * BetaZ[j]), theta = 2 * std::numbers::pi * s / C;
            const double phM = (MuX[j] - MuZ[j]) - (TuneX - TuneZ - pDiff) * theta;
            const double phP = (MuX[j] + MuZ[j]) - (TuneX + TuneZ - pSum) * theta;
            reM += w * std::cos(phM);
            imM += w * std::sin(phM);
            reP += w * std::cos(phP);
            imP += w * std::sin(phP);
        }
        s += UnitLength[j];
    }
    const double f = 1 / (2 * std::numbers::pi);
    return {f * std::hypot(reM, imM), f * std::hypot(reP, imP)};
}

// "Statistics for linear coupling...": random skew kicks at every QF, machines made through the statistics
// dialog, each machine's |C| and |K| in the statistics window.
TEST_F(CouplingStatisticsTest, LinearCouplingStatisticsFillTheStatisticsWindow) {
    OpenRing();
    const double a = 1e-3;  // m-1, rms integrated skew gradient
    Settings.RandomSkewErrors = TRandomSkewErrors{};
    Settings.RandomSkewErrors.SeriesName1 = "QF";
    Settings.RandomSkewErrors.SeriesKick1 = a;
    HoldKicksAs(TKickKind::Skew);
    // The harmonics of the last coupling dialog: the nearest to Qx - Qz and Qx + Qz.
    DiffResonanceP = int(std::nearbyint(TuneX - TuneZ));
    SumResonanceP = int(std::nearbyint(TuneX + TuneZ));
    DiffResSummed = false;
    ASSERT_TRUE(Ring_Window->Item("LinCoupStats")->Enabled());
    SetFixedClockSeed(1618);

    const int machines = 8;
    session_->AnswerModal<TStatisticsDlg>([](TStatisticsDlg& d) {
        EXPECT_EQ(d.Caption(), "STATISTICAL ANALYSIS OF COUPLING");
        d.RadioButton2->SetChecked(true);
        TypeText(*d.Edit1, std::to_string(machines));
        Click(*d.OKBtn);
    });
    int shown = 0;
    std::pair<double, double> last{};
    session_->AnswerModal<TStatsWnd>([&](TStatsWnd& w) {
        ++shown;
        EXPECT_EQ(w.Kind, "JS");
        EXPECT_EQ(StatSetCount, machines);
        last = KickCouplingModuli(DiffResonanceP, SumResonanceP);  // the kicks of the last machine
        Screenshot(w, "statistics-linear-coupling.png");
        w.Close();
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("LinCoupStats")));
    ProcessEvents();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(StatusFlags[CouplingValid]);
    EXPECT_TRUE(StatusFlags[CouplingModesValid]);
    EXPECT_TRUE(Ring_Window->Item("LinCoupTable")->Enabled());
    ClearFixedClockSeed();

    // Every machine below the sum of the largest kicks the cut allows (half a kick at each end of a QF).
    double bound = 0;
    for (int j = 1; j <= UnitCount; ++j)
        if (UnitName[j] == "QF")
            bound += Settings.RandomSkewErrors.Cut * a / 2 *
                     (std::sqrt(BetaX[j] * BetaZ[j]) + std::sqrt(BetaX[j + 1] * BetaZ[j + 1]));
    bound /= 2 * std::numbers::pi;
    for (int m = 1; m <= machines; ++m) {
        const TStatRecord& r = CouplingStatSets[m];
        EXPECT_GT(r[1], 0) << m;
        EXPECT_LT(r[1], bound) << m;
        EXPECT_GT(r[3], 0) << m;
        EXPECT_LT(r[3], bound) << m;
        EXPECT_EQ(r[2], 0) << m;
        EXPECT_EQ(r[4], 0) << m;
    }
    EXPECT_NE(CouplingStatSets[1][1], CouplingStatSets[machines][1]) << "every machine draws kicks of its own";
    ExpectClose(CouplingStatSets[machines][1], last.first, 1e-9, 0, "first-order |C| of the last machine's kicks");
    ExpectClose(CouplingStatSets[machines][3], last.second, 1e-9, 0, "first-order |K| of the last machine's kicks");
}

}  // namespace
}  // namespace latticor::testing
