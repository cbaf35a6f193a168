// The tune and dispersion fits as a user runs them from the ring window: a FODO ring whose quadrupoles in two
// cells form series of their own, so that the tunes and the dispersion at one point can be set apart; targets
// typed, Compute, OK; a degenerate choice and the input checks.
#include <cmath>
#include <filesystem>

#include "analysis/AnalysisFixture.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "core/TempStore.h"
#include "core/WindowRegistry.h"
#include "frame/Wnd_Main.h"
#include "matching/FitCommon.h"
#include "matching/Fit_Dsp.h"
#include "matching/MatchingDialogs.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

class DispersionFitTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
        RegisterMatchingDialogs();
        ASSERT_TRUE(Start());
        TRefCase c = ReadRefCase("fodo_sbend");
        // The reference ring has Qx = 3.98, where the dispersion, which grows as 1 / sin(pi Qx), changes fastest
        // and a fit crossing the integer cannot converge: weaker focusing quadrupoles bring Qx near 3.75.
        for (TRefElement& e : c.Elements)
            if (e.Name == "QF") e.K1L *= 0.95;
        // Cells 5 and 13 (of 16, 8 units each) get their own focusing and defocusing series.
        for (int cell : {4, 12}) {
            c.Elements[static_cast<std::size_t>(8 * cell)].Name = "QFS";
            c.Elements[static_cast<std::size_t>(8 * cell + 4)].Name = "QDS";
        }
        LoadRefCase(c);
        session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
    }
    static int First(const std::string& name) {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitName[i] == name) return i;
        ADD_FAILURE() << name;
        return 1;
    }
    static int Entry(TDxTuneFitDlg& d, const std::string& name) {
        for (int k = 0; k < d.ListBox1->Items().Count(); ++k)
            if (d.ListBox1->Items()[k].ends_with("___" + name)) return k;
        ADD_FAILURE() << name << " not in the inventory";
        return 0;
    }
    // Optics of the lattice table analysed afresh.
    static void FreshOptics() {
        ElemMatrices(false);
        double cx = 0, cz = 0;
        PeriodicTwiss(cx, cz);
        int status = 0;
        PropagateTwiss(1, UnitCount, status);
    }
    // The quantities of the ring with the series scaled by the factors, the strengths then put back.
    static std::array<double, 4> ScaledOptics(const std::vector<std::pair<std::string, double>>& scale, int p) {
        std::vector<double> k0(UnitCount + 1);
        for (int i = 1; i <= UnitCount; ++i) k0[i] = QuadK[i];
        for (const auto& [name, f] : scale)
            for (int i = 1; i <= UnitCount; ++i)
                if (UnitName[i] == name) QuadK[i] *= f;
        FreshOptics();
        const std::array<double, 4> y{TuneX, TuneZ, DispX[p], DispPrimeX[p]};
        for (int i = 1; i <= UnitCount; ++i) QuadK[i] = k0[i];
        FreshOptics();
        return y;
    }
};

TEST_F(DispersionFitTest, TunesAndDispersionReachTargetsAtAChosenPointAndAtTheExit) {
    const int n = UnitCount;
    const int qfs = First("QFS");
    // A suppressor-like target: Dx at the entrance of the first QFS well below its present value, the tunes
    // near the present ones; it comes from a lattice with other strengths, so the fit can reach it. With four
    // series dDx/ds joins, at the same point and at the exit N+1. The finite-difference steps of each
    // iteration are the increments of the one before, which converges faster than linearly but, for the 30%
    // drop of Dx, needs one step more than the four of one Compute: the user presses Compute again.
    const struct {
        const char* item;
        int position;
        std::vector<std::pair<std::string, double>> scale;
        std::vector<std::string> series;
        const char* code;
        int computes;  // presses of Compute
    } cases[] = {
        {"FitTuneD", qfs, {{"QF", 1.003}, {"QD", 0.997}, {"QFS", 0.85}}, {"QF", "QD", "QFS"}, "FE", 2},
        {"FitTuneDD", qfs, {{"QF", 0.998}, {"QD", 1.003}, {"QFS", 0.9}, {"QDS", 1.1}}, {"QF", "QD", "QFS", "QDS"}, "FD", 1},
        {"FitTuneDD", n + 1, {{"QF", 0.998}, {"QD", 1.002}, {"QFS", 0.9}, {"QDS", 0.9}}, {"QF", "QD", "QFS", "QDS"}, "FD", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " at " + std::to_string(c.position));
        const int m = int(c.series.size());
        const std::array<double, 4> start{TuneX, TuneZ, DispX[c.position], DispPrimeX[c.position]};
        ASSERT_GT(std::fabs(TuneX - std::round(TuneX)), 0.15) << "the working point stays clear of the integer";
        std::array<double, 4> target = ScaledOptics(c.scale, c.position);
        if (c.position == qfs) {
            EXPECT_LT(target[2], 0.9 * start[2]) << "the target lowers Dx markedly";
        }
        session_->AnswerModal<TDxTuneFitDlg>([&](TDxTuneFitDlg& d) {
            EXPECT_EQ(d.ParameterCount(), m);
            EXPECT_EQ(d.Edit1->Text(), FitNumberText(TuneX));
            EXPECT_EQ(d.Edit8->Text(), FitNumberText(DispX[1])) << "the dispersion at position 1";
            for (const std::string& s : c.series) ClickListItem(*d.ListBox1, Entry(d, s));
            TypeText(*d.Edit1, FitNumberText(target[0]));
            TypeText(*d.Edit2, FitNumberText(target[1]));
            TypeText(*d.Edit7, std::to_string(c.position));
            TypeText(*d.Edit8, FitNumberText(target[2]));
            if (m == 4) TypeText(*d.Edit11, FitNumberText(target[3]));
            // The typed targets are rounded to 6 decimals: those are the values to reach.
            const double want[4] = {std::stod(d.Edit1->Text()), std::stod(d.Edit2->Text()), std::stod(d.Edit8->Text()),
                                    m == 4 ? std::stod(d.Edit11->Text()) : 0};
            for (int k = 1; k <= c.computes; ++k) {
                Click(*d.Button1);
                if (k < c.computes) {
                    EXPECT_LT(std::fabs(DispX[c.position] - want[2]), 1e-4) << "close after one";
                }
            }
            EXPECT_TRUE(session_->Messages().empty()) << session_->MessageTexts()[0];
            const double got[4] = {TuneX, TuneZ, DispX[c.position], DispPrimeX[c.position]};
            for (int k = 0; k < m; ++k) {
                EXPECT_LE(std::fabs(got[k] - want[k]), 1e-6) << "quantity " << k;
                EXPECT_EQ(d.Residual[k]->Caption(), FitNumberText(got[k] - want[k])) << "obtained minus desired";
            }
            SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/dispersion_fit_" + std::to_string(m) + ".png");
            Click(*d.OKBtn);
            for (int k = 0; k < m; ++k) target[static_cast<std::size_t>(k)] = want[k];
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item(c.item)));
        EXPECT_EQ(session_->PendingModalAnswers(), 0);
        EXPECT_EQ(DisplayCode.view(), c.code);
        EXPECT_EQ(TableId, 3);
        // Every member of each series carries its fitted value, and the lattice analysed afresh has the targets.
        for (const std::string& s : c.series)
            for (int i = 1; i <= n; ++i)
                if (UnitName[i] == s) {
                    EXPECT_EQ(QuadK[i], QuadK[First(s)]) << s << " " << i;
                }
        FreshOptics();
        const double fresh[4] = {TuneX, TuneZ, DispX[c.position], DispPrimeX[c.position]};
        for (int k = 0; k < m; ++k) ExpectClose(fresh[k], target[static_cast<std::size_t>(k)], 0, 1e-6, "fresh analysis");
        session_->ClearMessages();
    }
}

TEST_F(DispersionFitTest, DegenerateSeriesAreReportedOnEveryComputeAndChangeNothing) {
    std::vector<double> k0(UnitCount + 1);
    for (int i = 1; i <= UnitCount; ++i) k0[i] = QuadK[i];
    const double qx0 = TuneX;
    for (const char* item : {"FitTuneD", "FitTuneDD"}) {
        SCOPED_TRACE(item);
        session_->AnswerModal<TDxTuneFitDlg>([&](TDxTuneFitDlg& d) {
            // QF twice: by its first unit from the inventory and by another member typed in.
            ClickListItem(*d.ListBox1, Entry(d, "QF"));
            ClickListItem(*d.ListBox1, Entry(d, "QD"));
            TypeText(*d.Edit9, std::to_string(First("QF") + 8));
            if (d.Edit12) TypeText(*d.Edit12, std::to_string(First("QFS")));
            TypeText(*d.Edit1, FitNumberText(qx0 + 0.05));
            session_->AnswerMessageBoxes({IDOK, IDOK});
            Click(*d.Button1);
            Click(*d.Button1);
            ASSERT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"DEGENERATE", "DEGENERATE"}));
            EXPECT_EQ(session_->MessageTexts()[0],
                      d.ParameterCount() == 3
                          ? "Variables are degenerate (same influence on fit). Try chnaging the variables one by one."
                          : "Variables are degenerate (same influence on fit). Try changing the variables one by one.");
            for (int i = 1; i <= UnitCount; ++i) ASSERT_EQ(QuadK[i], k0[i]) << i;
            EXPECT_EQ(d.Obtained[0]->Caption(), FitNumberText(qx0)) << "the present values are shown";
            Click(*d.CancelBtn);
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item(item)));
        session_->ClearMessages();
    }
}

// The close box after a Compute of either fit gives the strengths of the opening back, as "Reset original
// values" and Esc do: the window records no fit and shows the optics of the lattice it had.
TEST_F(DispersionFitTest, TheCloseBoxAfterAComputeGivesTheStrengthsBack) {
    std::vector<double> k0(UnitCount + 1);
    for (int i = 1; i <= UnitCount; ++i) k0[i] = QuadK[i];
    const double qx0 = TuneX, qz0 = TuneZ;
    for (const char* item : {"FitTuneD", "FitTuneDD"}) {
        SCOPED_TRACE(item);
        session_->AnswerModal<TDxTuneFitDlg>([&](TDxTuneFitDlg& d) {
            const char* series[] = {"QF", "QD", "QFS", "QDS"};
            for (int k = 0; k < d.ParameterCount(); ++k) ClickListItem(*d.ListBox1, Entry(d, series[k]));
            TypeText(*d.Edit1, FitNumberText(qx0 + 0.01));
            Click(*d.Button1);
            EXPECT_LE(std::fabs(TuneX - (qx0 + 0.01)), 1e-5);
            EXPECT_NE(QuadK[First("QF")], k0[First("QF")]);
            CloseBox(d);
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item(item)));
        for (int i = 1; i <= UnitCount; ++i) ASSERT_EQ(QuadK[i], k0[i]) << i;
        ExpectClose(TuneX, qx0, 1e-12, 1e-12, "the same lattice gives the same optics");
        ExpectClose(TuneZ, qz0, 1e-12, 1e-12, "the same lattice gives the same optics");
        EXPECT_NE(DisplayCode.view(), std::string(item) == "FitTuneD" ? "FE" : "FD") << "no fit is recorded";
        EXPECT_EQ(TableId, 3);
    }
}

TEST_F(DispersionFitTest, ATargetBeyondStabilityRestoresTheIterationStart) {
    std::vector<double> k0(UnitCount + 1);
    for (int i = 1; i <= UnitCount; ++i) k0[i] = QuadK[i];
    session_->AnswerModal<TDxTuneFitDlg>([&](TDxTuneFitDlg& d) {
        for (const char* s : {"QF", "QD", "QFS"}) ClickListItem(*d.ListBox1, Entry(d, s));
        // More than half a turn per cell in each of the 16 cells: no stable solution.
        TypeText(*d.Edit1, "9.6");
        TypeText(*d.Edit2, "9.6");
        session_->AnswerMessageBox(IDOK);
        Click(*d.Button1);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption.rfind("UNSTABLE-", 0), 0u) << session_->Messages()[0].Caption;
        EXPECT_NE(session_->Messages()[0].Text.find("The original values will be reset."), std::string::npos);
        for (int i = 1; i <= UnitCount; ++i) EXPECT_EQ(QuadK[i], k0[i]) << "the first iteration's start";
        EXPECT_TRUE(PeriodicSolution);
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitTuneD")));
}

TEST_F(DispersionFitTest, BothFitsNeedAClosedRing) {
    ClosedRing = false;
    for (const char* item : {"FitTuneD", "FitTuneDD"}) {
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item(item)));
        ASSERT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"NO ACTION"})) << item;
        EXPECT_EQ(session_->Messages()[0].Text, "Lattice must be a closed ring.");
        EXPECT_FALSE(fs::exists(TempFileName(109))) << "no dialog, no copies";
    }
}

TEST_F(DispersionFitTest, BadInputIsRefusedInTheCheckOrderWithFocus) {
    const int n = UnitCount;
    const std::string qf = std::to_string(First("QF")), qd = std::to_string(First("QD")),
                      qfs = std::to_string(First("QFS")), qds = std::to_string(First("QDS"));
    // Edit1, Edit2, Edit7, Edit8, Edit11, units (Edit3, Edit4, Edit9, Edit12), steps (Edit5, Edit6, Edit10,
    // Edit13); the text and the field that gets the focus.
    const struct {
        std::vector<std::string> f;
        std::string text;
        int focus;  // index into the field list
    } cases[] = {
        {{"0", "4", "1", "1", "0", qf, qd, qfs, qds, "0.001", "0.001", "0.001", "0.001"}, "Parameter cannot be negative or zero.", 0},
        {{"4", "4", "1.5", "1", "0", qf, qd, qfs, qds, "0.001", "0.001", "0.001", "0.001"}, "Cannot decipher integer number.\r\nField: Index of position for Dx", 2},
        {{"4", "4", "0", "1", "0", qf, qd, qfs, qds, "0.001", "0.001", "0.001", "0.001"}, "Index out of range of lattice.", 2},
        {{"4", "4", std::to_string(n + 2), "1", "0", qf, qd, qfs, qds, "0.001", "0.001", "0.001", "0.001"}, "Index out of range of lattice.", 2},
        {{"4", "4", "1", "-1", "0", qf, qd, qfs, "x", "0.001", "0.001", "0.001", "0.001"}, "Cannot decipher integer number.\r\nField: Index of 4th unit or unit in 4th series", 8},
        {{"4", "4", "1", "-1", "0", qf, qd, qfs, std::to_string(n + 1), "0.001", "0.001", "0.001", "0.001"}, "Index out of range of lattice.", 8},
        {{"4", "4", "1", "-1", "0", qf, qd, "2", qds, "0.001", "0.001", "0.001", "0.001"}, "Third unit/series does not have a k-gradient value.", 7},
        {{"4", "4", "1", "-1", "0", qf, qd, qfs, qds, "0.001", "1e", "0.001", "0.001"}, "Cannot decipher parameter value.\r\nField: Step-size for 2nd unit/series", 10},
        {{"4", "4", "1", "-1", "0", qf, qd, qfs, qds, "0.001", "0.001", "0.001", "0"}, "Parameter cannot be zero.", 12},
    };
    session_->AnswerModal<TDxDDxTuneFitDlg>([&](TDxTuneFitDlg& d) {
        TEdit* edits[] = {d.Edit1, d.Edit2, d.Edit7, d.Edit8, d.Edit11, d.Edit3, d.Edit4, d.Edit9, d.Edit12,
                          d.Edit5, d.Edit6, d.Edit10, d.Edit13};
        for (const auto& c : cases) {
            for (int k = 0; k < 13; ++k) TypeText(*edits[k], c.f[static_cast<std::size_t>(k)]);
            session_->ClearMessages();
            session_->AnswerMessageBox(IDOK);
            Click(*d.Button1);
            ASSERT_EQ(session_->Messages().size(), 1u) << c.text;
            EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT") << c.text;
            EXPECT_EQ(session_->Messages()[0].Text, c.text);
            EXPECT_EQ(d.ActiveControl(), edits[c.focus]) << c.text;
            EXPECT_FALSE(d.FitComputed) << c.text;
        }
        EXPECT_EQ(d.ModalResult(), 0);
        Click(*d.CancelBtn);
    });
    EXPECT_EQ(RunLauncher("ExecDxDDxTuneFitDlg", Ring_Window), 2);
}

TEST_F(DispersionFitTest, FiveInventoryClicksCycleThroughTheFourSlots) {
    session_->AnswerModal<TDxDDxTuneFitDlg>([&](TDxTuneFitDlg& d) {
        for (const char* s : {"QF", "QD", "QFS", "QDS", "QD"}) ClickListItem(*d.ListBox1, Entry(d, s));
        EXPECT_EQ(std::stoi(d.Edit3->Text()), First("QD")) << "the fifth click fills slot 1 again";
        EXPECT_EQ(std::stoi(d.Edit4->Text()), First("QD"));
        EXPECT_EQ(std::stoi(d.Edit9->Text()), First("QFS"));
        EXPECT_EQ(std::stoi(d.Edit12->Text()), First("QDS"));
        EXPECT_EQ(d.Edit13->Text(), FitNumberText(std::max(0.001 * std::fabs(QuadK[First("QDS")]), 0.001)));
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/dispersion_fit_slots.png");
        Click(*d.CancelBtn);
    });
    EXPECT_EQ(RunLauncher("ExecDxDDxTuneFitDlg", Ring_Window), 2);
}

}  // namespace
}  // namespace latticor::testing
