// The tune fit as a user runs it from the ring and line windows: inventory clicks, targets typed, Compute, and
// the outcomes of OK, Reset and the close box; its input checks, a degenerate choice and an unreachable target.
#include <cmath>
#include <filesystem>

#include "analysis/AnalysisFixture.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/SpChDlgs.h"
#include "analysis/SpaceCharge.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beam/EnergyProfile.h"
#include "core/Globals.h"
#include "core/TempStore.h"
#include "core/WindowRegistry.h"
#include "frame/Wnd_Main.h"
#include "matching/FitCommon.h"
#include "matching/Fit_Sext.h"
#include "matching/Fit_Tune.h"
#include "matching/MatchingDialogs.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// The fit stops at residuals of 1e-6; a fresh analysis repeats the same arithmetic.
constexpr double FitTol = 1e-6;

class TuneFitTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
        RegisterMatchingDialogs();
        ASSERT_TRUE(Start());
        LoadRefCase(ReadRefCase("fodo_sbend"));
    }
    void OpenRing() {
        session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
    }
    // The index of the inventory entry naming the unit.
    static int Entry(TTuneFitDlg& d, const std::string& name) {
        for (int k = 0; k < d.ListBox1->Items().Count(); ++k)
            if (d.ListBox1->Items()[k].ends_with("___" + name)) return k;
        ADD_FAILURE() << name << " not in the inventory";
        return 0;
    }
    static void ChooseQfQd(TTuneFitDlg& d) {
        ClickListItem(*d.ListBox1, Entry(d, "QF"));
        ClickListItem(*d.ListBox1, Entry(d, "QD"));
    }
    static void Targets(TTuneFitDlg& d, double qx, double qz) {
        TypeText(*d.Edit1, std::to_string(qx));
        TypeText(*d.Edit2, std::to_string(qz));
    }
    // Positions of the units named name.
    static std::vector<int> Members(const std::string& name) {
        std::vector<int> v;
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitName[i] == name) v.push_back(i);
        return v;
    }
    // Tunes of the ring analysed afresh from its lattice table.
    static void FreshTunes(double& qx, double& qz) {
        ElemMatrices(false);
        double cx = 0, cz = 0;
        PeriodicTwiss(cx, cz);
        int status = 0;
        PropagateTwiss(1, UnitCount, status);
        qx = TuneX;
        qz = TuneZ;
    }
};

TEST_F(TuneFitTest, RingTunesReachTheTargetsInBothSeriesAndTheFitBecomesTheLatticeCopy) {
    OpenRing();
    const int n = UnitCount;
    const double qx0 = TuneX, qz0 = TuneZ;
    const double tx = qx0 + 0.04, tz = qz0 - 0.03;
    const double bendK = QuadK[Members("B")[0]];
    ASSERT_TRUE(Ring_Window->Item("FitTune")->Enabled());
    session_->AnswerModal<TTuneFitDlg>([&](TTuneFitDlg& d) {
        EXPECT_EQ(d.Caption(), "2-PARAMETER FIT FOR UNCOUPLED TUNES");
        EXPECT_EQ(d.Label1->Caption(), "Horizontal, Qx =");
        EXPECT_EQ(d.Label9->Caption(), "Qx");
        EXPECT_EQ(d.Edit1->Text(), FitNumberText(qx0));
        EXPECT_EQ(d.ListBox1->Items()[0], "   1___" + UnitName[1].str()) << "one entry per series, in order";
        EXPECT_EQ(d.ListBox1->Items().Count(), 3) << "QF, B and QD; the drifts have no gradient";
        ChooseQfQd(d);
        EXPECT_EQ(d.Edit3->Text(), "   1");
        EXPECT_EQ(d.Edit5->Text(), FitNumberText(std::max(0.001 * std::fabs(QuadK[1]), 0.001)));
        Targets(d, tx, tz);
        Click(*d.Button1);
        EXPECT_EQ(d.ModalResult(), 0) << "Compute keeps the dialog open";
        EXPECT_LE(std::fabs(TuneX - tx), 1e-6);
        EXPECT_LE(std::fabs(TuneZ - tz), 1e-6);
        EXPECT_EQ(d.Label15->Caption(), FitNumberText(TuneX));
        EXPECT_EQ(d.Label18->Caption(), FitNumberText(TuneX - tx)) << "obtained minus desired";
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/tune_fit_ring.png");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitTune")));
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
    EXPECT_EQ(DisplayCode.view(), "FP");
    EXPECT_EQ(TableId, 3);
    EXPECT_EQ(LatticeCopyCount, 1);
    EXPECT_EQ(OffAxisOrbits[1].PhaseX, MuX[n + 1]);
    for (int k : {109, 111, 132}) EXPECT_FALSE(fs::exists(TempFileName(k))) << "OK erases the copy " << k;

    // Every member of both series carries the fitted value; the bends were not touched.
    const double kf = QuadK[Members("QF")[0]], kd = QuadK[Members("QD")[0]];
    for (int i : Members("QF")) EXPECT_EQ(QuadK[i], kf) << i;
    for (int i : Members("QD")) EXPECT_EQ(QuadK[i], kd) << i;
    for (int i : Members("B")) EXPECT_EQ(QuadK[i], bendK) << i;
    double qx = 0, qz = 0;
    FreshTunes(qx, qz);
    ExpectClose(qx, tx, 0, FitTol, "the fitted lattice has the target tunes");
    ExpectClose(qz, tz, 0, FitTol, "the fitted lattice has the target tunes");

    // Store 191 holds the fitted lattice.
    for (int i = 1; i <= n; ++i) QuadK[i] = 0;
    int status = 0, count = 0;
    LoadTempTables(status, 190, 191, count, 1);
    ASSERT_EQ(status, 1);
    ExpectClose(QuadK[Members("QF")[0]], kf, 1e-13, 0, "the store keeps 15 significant digits");
    ExpectClose(QuadK[Members("QD")[0]], kd, 1e-13, 0, "the store keeps 15 significant digits");
}

TEST_F(TuneFitTest, ResetAfterSeveralComputesRestoresEverySeriesAndTheOptics) {
    OpenRing();
    std::vector<double> k0(UnitCount + 1);
    for (int i = 1; i <= UnitCount; ++i) k0[i] = QuadK[i];
    const double qx0 = TuneX, qz0 = TuneZ, beta0 = BetaX[3];
    session_->AnswerModal<TTuneFitDlg>([&](TTuneFitDlg& d) {
        ChooseQfQd(d);
        Targets(d, qx0 + 0.02, qz0 + 0.02);
        Click(*d.Button1);
        ChooseQfQd(d);
        Targets(d, qx0 - 0.03, qz0 + 0.05);
        Click(*d.Button1);
        EXPECT_NE(QuadK[1], k0[1]);
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitTune")));
    for (int i = 1; i <= UnitCount; ++i) EXPECT_EQ(QuadK[i], k0[i]) << i;
    ExpectClose(TuneX, qx0, 1e-12, 1e-12, "the same lattice gives the same optics");
    ExpectClose(TuneZ, qz0, 1e-12, 1e-12, "the same lattice gives the same optics");
    ExpectClose(BetaX[3], beta0, 1e-12, 1e-12, "the same lattice gives the same optics");
    EXPECT_EQ(TableId, 3);
    EXPECT_NE(DisplayCode.view(), "FP") << "a reset is not an accepted fit";
    for (int k : {109, 111, 132}) EXPECT_FALSE(fs::exists(TempFileName(k)));
}

TEST_F(TuneFitTest, ResetBeforeAnyComputeReadsNoFileAndAMissingCopyAsksTheUserToCheck) {
    OpenRing();
    // Before a Compute: outcome 2, no file is read (a removed copy goes unnoticed).
    session_->AnswerModal<TTuneFitDlg>([&](TTuneFitDlg& d) {
        fs::remove(TempFileName(109));
        Click(*d.CancelBtn);
    });
    EXPECT_EQ(RunLauncher("ExecTuneFitDlg", Ring_Window), 2);
    EXPECT_TRUE(session_->Messages().empty());

    // After a Compute a removed copy fails the restore: the store's message, then "PLEASE CHECK".
    const double qx0 = TuneX, qz0 = TuneZ;
    session_->AnswerModal<TTuneFitDlg>([&](TTuneFitDlg& d) {
        ChooseQfQd(d);
        Targets(d, qx0 + 0.02, qz0 + 0.02);
        Click(*d.Button1);
        fs::remove(TempFileName(109));
        Click(*d.CancelBtn);
    });
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitTune")));
    ASSERT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"ABORTING", "PLEASE CHECK"}));
    EXPECT_NE(session_->Messages()[1].Text.find("Error when reading temporary files."), std::string::npos);
}

// Every way out of the tune and chromaticity fits but OK gives the strengths of the opening back once a Compute
// has changed them: "Reset original values", Esc, which presses it, and the close box alike. The lattice is then
// the one the window's results were made for, and no fit is recorded.
TEST_F(TuneFitTest, ResetEscAndTheCloseBoxAfterAComputeGiveTheStrengthsBack) {
    OpenRing();
    const auto strengths = [] {
        std::vector<double> v;
        for (int i = 1; i <= UnitCount; ++i) v.insert(v.end(), {QuadK[i], SextK[i]});
        return v;
    };
    const std::vector<double> opening = strengths();
    const double qx0 = TuneX, qz0 = TuneZ, cx0 = ChromX, cz0 = ChromZ;
    struct Way {
        const char* Name;
        void (*Leave)(TTuneFitDlg&);
    };
    const Way ways[] = {
        {"Reset original values", [](TTuneFitDlg& d) { Click(*d.CancelBtn); }},
        {"Esc", [](TTuneFitDlg& d) { PressKey(*d.Edit1, VK_ESCAPE); }},
        {"the close box", [](TTuneFitDlg& d) { CloseBox(d); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.Name);
        // Both series to the targets, then out of the dialog the way of the case.
        const auto fitAndLeave = [&](TTuneFitDlg& d, double x, double z) {
            ChooseQfQd(d);
            Targets(d, x, z);
            Click(*d.Button1);
            EXPECT_NE(strengths(), opening);
            way.Leave(d);
        };
        session_->AnswerModal<TTuneFitDlg>([&](TTuneFitDlg& d) { fitAndLeave(d, qx0 + 0.02, qz0 + 0.02); });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitTune")));
        EXPECT_NE(DisplayCode.view(), "FP") << "no fit is recorded";
        session_->AnswerModal<TSextFitDlg>([&](TSextFitDlg& d) { fitAndLeave(d, cx0 + 1, cz0 + 1); });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitChrom")));
        EXPECT_EQ(session_->PendingModalAnswers(), 0);
        EXPECT_EQ(strengths(), opening);
        ExpectClose(TuneX, qx0, 1e-12, 1e-12, "the same lattice gives the same optics");
        ExpectClose(TuneZ, qz0, 1e-12, 1e-12, "the same lattice gives the same optics");
        ExpectClose(ChromX, cx0, 1e-12, 1e-12, "the same lattice gives the same chromaticity");
        ExpectClose(ChromZ, cz0, 1e-12, 1e-12, "the same lattice gives the same chromaticity");
        EXPECT_NE(DisplayCode.view(), "FC") << "no fit is recorded";
        EXPECT_EQ(TableId, 3);
        for (int k : {109, 110, 111, 132}) EXPECT_FALSE(fs::exists(TempFileName(k))) << k;
    }
}

// With space charge on, the strengths given back take the space-charge passes a fit ends with, so that the ring
// has the optics it had before the fit, not those of one pass from the fitted beam sizes (6e-5 in Qx here).
TEST_F(TuneFitTest, WithSpaceChargeTheStrengthsGivenBackGiveTheOpticsOfBefore) {
    int status = 1;
    EnergyProfile(status, true);  // the emittances along the ring, as the beam's confirmation leaves them
    OpenRing();
    session_->AnswerModal<TIncohSpCh_Dlg>([](TIncohSpCh_Dlg& d) {
        Pick(*d.RadioButton1);
        TypeText(*d.Edit1, "0.5");
        Pick(*d.RadioButton6);
        Click(*d.OKBtn);
    });
    session_->AnswerModal<TSpChConv_Dlg>([](TSpChConv_Dlg& d) {
        for (int k = 0; k < 3; ++k) Click(*d.Button1);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("IncohSpch2D_ON")));
    ASSERT_TRUE(IncoherentSpaceChargeOn);
    const double qx0 = TuneX, qz0 = TuneZ, beta0 = BetaX[3];
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "the close box" : "Reset original values");
        session_->AnswerModal<TTuneFitDlg>([&](TTuneFitDlg& d) {
            ChooseQfQd(d);
            Targets(d, qx0 + 0.05, qz0 + 0.05);
            Click(*d.Button1);
            EXPECT_GT(TuneX - qx0, 0.04);
            if (closeBox) CloseBox(d);
            else Click(*d.CancelBtn);
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitTune")));
        // The space-charge passes converge to the same optics from either side to far below a tune's digits.
        ExpectClose(TuneX, qx0, 0, 1e-8, "the optics of the same lattice and beam");
        ExpectClose(TuneZ, qz0, 0, 1e-8, "the optics of the same lattice and beam");
        ExpectClose(BetaX[3], beta0, 1e-8, 0, "the optics of the same lattice and beam");
    }
}

TEST_F(TuneFitTest, OneSeriesInBothSlotsIsDegenerateOncePerCompute) {
    OpenRing();
    const double qx0 = TuneX, qz0 = TuneZ;
    const double kd = QuadK[Members("QD")[0]];
    session_->AnswerModal<TTuneFitDlg>([&](TTuneFitDlg& d) {
        // The same series in both slots, the second typed as the note proposes.
        ClickListItem(*d.ListBox1, Entry(d, "QF"));
        TypeText(*d.Edit4, "1");
        Targets(d, qx0 - 0.02, qz0 + 0.01);
        session_->AnswerMessageBox(IDOK);
        Click(*d.Button1);
        EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"DEGENERATE"})) << session_->MessageTexts()[0];
        session_->AnswerMessageBox(IDOK);
        Click(*d.Button1);
        EXPECT_EQ(session_->MessageCaptions().size(), 2u) << "once per Compute";
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitTune")));
    EXPECT_EQ(QuadK[Members("QD")[0]], kd);
}

TEST_F(TuneFitTest, OneSeriesMovesTowardsTheNearestPointOfItsResponseLine) {
    OpenRing();
    const double qx0 = TuneX, qz0 = TuneZ;
    const double kd = QuadK[Members("QD")[0]];
    // A target that QF alone can only approach: the fit moves QF only and brings the working point closer.
    const double tx = qx0 - 0.02, tz = qz0 + 0.01;
    session_->AnswerModal<TTuneFitDlg>([&](TTuneFitDlg& d) {
        // The same series in both slots, the second typed as the note proposes.
        ClickListItem(*d.ListBox1, Entry(d, "QF"));
        TypeText(*d.Edit4, "1");
        Targets(d, tx, tz);
        session_->AnswerMessageBox(IDOK);
        Click(*d.Button1);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitTune")));
    EXPECT_EQ(QuadK[Members("QD")[0]], kd) << "the second slot's series is not moved";
    EXPECT_LT(std::hypot(TuneX - tx, TuneZ - tz), std::hypot(qx0 - tx, qz0 - tz));
}

TEST_F(TuneFitTest, BadInputIsRefusedInTheCheckOrderWithFocusAndNothingChanged) {
    OpenRing();
    const double k1 = QuadK[1];
    // Fields Edit1..Edit6, the expected message text and the field that gets the focus.
    const struct {
        std::vector<std::string> fields;
        std::string text;
        int focus;
    } cases[] = {
        {{"0", "0.2", "1", "5", "0.001", "0.001"}, "Parameter cannot be negative or zero.", 1},
        {{"0.2", "-1", "1", "5", "0.001", "0.001"}, "Parameter cannot be negative or zero.", 2},
        {{"0.2", "0.2", "1.5", "5", "0.001", "0.001"}, "Cannot decipher integer number.\r\nField: Index of 1st unit or unit in 1st series", 3},
        {{"0.2", "0.2", "1", "999", "0.001", "0.001"}, "Index out of range of lattice.", 4},
        {{"0.2", "0.2", "2", "5", "0.001", "0.001"}, "First unit/series does not have a k-gradient value.", 3},
        {{"0.2", "0.2", "1", "2", "0.001", "0.001"}, "Second unit/series does not have a k-gradient value.", 4},
        {{"0.2", "0.2", "1", "5", "2*3", "0.001"}, "Cannot decipher parameter value.\r\nField: Step-size for 1st unit/series", 5},
        {{"0.2", "0.2", "1", "5", "0.001", "0"}, "Parameter cannot be zero.", 6},
    };
    session_->AnswerModal<TTuneFitDlg>([&](TTuneFitDlg& d) {
        TEdit* edits[] = {d.Edit1, d.Edit2, d.Edit3, d.Edit4, d.Edit5, d.Edit6};
        for (const auto& c : cases) {
            for (int k = 0; k < 6; ++k) TypeText(*edits[k], c.fields[k]);
            session_->ClearMessages();
            session_->AnswerMessageBox(IDOK);
            Click(*d.Button1);
            ASSERT_EQ(session_->Messages().size(), 1u) << c.text;
            EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT") << c.text;
            EXPECT_EQ(session_->Messages()[0].Text, c.text);
            EXPECT_EQ(d.ActiveControl(), edits[c.focus - 1]) << c.text;
            EXPECT_EQ(d.ModalResult(), 0);
            EXPECT_FALSE(d.FitComputed) << c.text;
        }
        Click(*d.CancelBtn);
    });
    EXPECT_EQ(RunLauncher("ExecTuneFitDlg", Ring_Window), 2);
    EXPECT_EQ(QuadK[1], k1);
}

TEST_F(TuneFitTest, ATargetBeyondStabilityRestoresTheIterationStart) {
    OpenRing();
    std::vector<double> k0(UnitCount + 1);
    for (int i = 1; i <= UnitCount; ++i) k0[i] = QuadK[i];
    session_->AnswerModal<TTuneFitDlg>([&](TTuneFitDlg& d) {
        ChooseQfQd(d);
        // More than half a turn per cell in each of the 16 cells: no stable solution.
        Targets(d, 16 * 0.6, 16 * 0.6);
        session_->AnswerMessageBox(IDOK);
        Click(*d.Button1);
        ASSERT_EQ(session_->Messages().size(), 1u) << TuneX << " " << TuneZ << " " << UnitCount;
        EXPECT_EQ(session_->Messages()[0].Caption.rfind("UNSTABLE-", 0), 0u) << session_->Messages()[0].Caption;
        EXPECT_NE(session_->Messages()[0].Text.find("The original values will be reset."), std::string::npos);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitTune")));
    for (int i = 1; i <= UnitCount; ++i) EXPECT_EQ(QuadK[i], k0[i]) << "the first iteration's start";
    EXPECT_TRUE(PeriodicSolution);
}

TEST_F(TuneFitTest, LinePhaseAdvancesReachTheTargets) {
    BetaX[1] = 10;
    BetaZ[1] = 5;
    session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
    ASSERT_NE(Line_Window, nullptr);
    session_->ClearMessages();
    const double mx = TuneX + 0.03, mz = TuneZ - 0.03;
    session_->AnswerModal<TTuneFitDlg>([&](TTuneFitDlg& d) {
        EXPECT_EQ(d.Caption(), "2-PARAMETER FIT FOR PHASES ADVANCES");
        EXPECT_EQ(d.Label9->Caption(), "mux");
        EXPECT_EQ(d.Label1->Caption(), "Horizontal phase advance, [rad] =");
        ChooseQfQd(d);
        Targets(d, mx, mz);
        Click(*d.Button1);
        EXPECT_LE(std::fabs(TuneX - mx), 1e-6) << d.Label18->Caption();
        EXPECT_LE(std::fabs(TuneZ - mz), 1e-6) << d.Label19->Caption();
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/tune_fit_line.png");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("FitPhase")));
    EXPECT_EQ(DisplayCode.view(), "FP");
    ElemMatrices(false);
    int status = 0;
    PropagateTwiss(1, UnitCount, status);
    ExpectClose(TuneX, mx, 0, FitTol, "phase advances of the fitted line");
    ExpectClose(TuneZ, mz, 0, FitTol, "phase advances of the fitted line");
}

}  // namespace
}  // namespace latticor::testing
