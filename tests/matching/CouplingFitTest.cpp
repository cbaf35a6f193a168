// The coupling fit and the decoupling of the one-turn matrix as a user runs them from the ring window: a FODO
// ring with four short skew quadrupoles in place of drifts; the choice dialog, units from the inventories,
// wanted values typed, Compute, and what each outcome leaves in the window.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>

#include "analysis/AnalysisFixture.h"
#include "analysis/DlgTrMat.h"
#include "analysis/FitCommands.h"
#include "datasheet/SheetGeometry.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "core/TempStore.h"
#include "core/WindowRegistry.h"
#include "frame/Wnd_Main.h"
#include "matching/CouplingFit.h"
#include "matching/DecouplingFit.h"
#include "matching/FitCommon.h"
#include "matching/Fit_Cou.h"
#include "matching/Fit_Cou3.h"
#include "matching/Fit_Cou5.h"
#include "matching/Fit_Tune.h"
#include "matching/MatchingDialogs.h"
#include "optics/ElementMatrices.h"
#include "optics/TengEdwards.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// Skew quadrupoles 0.1 m long in the middle of four drifts of the 16-cell ring, [1/m^2].
struct TSkew {
    // Zero-based indices into the reference ring counted as eight elements to a cell: element j
    // lies in cell j / 8, slot j % 8, so {1, 1} means j = 9.
    int cell, slot;
    const char* name;
    // Signed skew gradient. OpenRing writes it to SkewQuadK after loading, so it never passes
    // through the reference case.
    double k;
};
// The entries must stay in ascending ring order. OpenRing walks the ring once and compares each
// element only with the next entry still to be placed (j = 9, 27, 53, 87 here), so an entry out of
// order would never match and would hold back those after it.
constexpr TSkew Skews[] = {{1, 1, "SQ1", 0.02}, {3, 3, "SQ2", -0.01}, {6, 5, "SQ3", 0.015}, {10, 7, "SQ4", 0.01}};

// Each test works the same way: OpenRing builds and analyses the ring, the answers for the coming
// dialogs are queued in the order the dialogs will open, and a menu click then runs them.
// Expectations inside a queued lambda see the dialog while it is open, those after the click see
// what it left in the globals.
class CouplingFitTest : public AnalysisTest {
protected:
    // The screenshot folder is made here because the tests save window pictures into it, and the
    // matching dialogs are registered before Start so that the menu commands find them.
    void SetUp() override {
        AnalysisTest::SetUp();
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
        RegisterMatchingDialogs();
        ASSERT_TRUE(Start());
    }
    // The ring with the skew quadrupoles given (all four when count is 4), analysed by the perturbation
    // method (exact = false) or the Teng-Edwards functions.
    // more queues the answers of dialogs that follow the input dialog.
    void OpenRing(int count, bool exact, const std::function<void()>& more = {}) {
        // The reference case is edited in memory only, so each test begins with a fresh copy of
        // it.
        TRefCase c = ReadRefCase("fodo_sbend");
        // Weaker focusing quadrupoles move Qx from 3.98 to near 3.75, away from the integer resonance where the
        // periodic sigma matrix of the exact analysis closes badly.
        for (TRefElement& el : c.Elements)
            if (el.Name == "QF") el.K1L *= 0.95;
        // The ring is rebuilt in a second list because each replaced drift becomes three elements,
        // which would shift the indices j that cell and slot are taken from.
        std::vector<TRefElement> e;
        int k = 0;
        for (std::size_t j = 0; j < c.Elements.size(); ++j) {
            const int cell = int(j) / 8, slot = int(j) % 8;
            // The test k < count must come first: once the fourth skew quadrupole is placed k is
            // 4, and Skews[4] lies past the end of the table. With count 1 the other three drifts
            // stay whole.
            const bool skew = k < count && cell == Skews[k].cell && slot == Skews[k].slot;
            if (!skew) {
                e.push_back(c.Elements[j]);
                continue;
            }
            // The 0.5 m drift becomes 0.2 + 0.1 + 0.2 m, so the circumference and the places of
            // all other elements are unchanged. The halves get names of their own, DSA1 and DSA2
            // for the first drift, DSB1 and DSB2 for the second.
            TRefElement d = c.Elements[j];
            d.L = 0.2;
            d.Name = std::string("DS") + char('A' + k) + "1";
            e.push_back(d);
            // The copy is still a drift apart from name and length. The name is what the loop over
            // the loaded units uses to find it again and give it its type and gradient.
            TRefElement s = d;
            s.Name = Skews[k].name;
            s.L = 0.1;
            e.push_back(s);
            d.Name = std::string("DS") + char('A' + k) + "2";
            e.push_back(d);
            // Advanced only after the second half is named, because both the letter of the halves
            // and the entry of Skews depend on k.
            ++k;
        }
        c.Elements = e;
        LoadRefCase(c);
        // The unit arrays count from 1. All four entries are looked for even when fewer were
        // placed; a name that is not in the ring simply matches no unit.
        for (int i = 1; i <= UnitCount; ++i)
            for (const TSkew& s : Skews)
                if (UnitName[i] == s.name) {
                    UnitType[i] = "SKEWQ";
                    SkewQuadK[i] = s.k;
                }
        // Has to follow the change of unit types, so that the scan meets the SKEWQ units and not
        // the drifts that were loaded.
        ScanLatticeContents();
        // Queued before the menu click because the dialog is modal and runs inside ClickMenu.
        // RadioGroup2 is tested for null first, and its click handler is called by hand after the
        // index is set so that the dialog acts on the choice.
        session_->AnswerModal<TInput_RingDlg1>([exact](TInput_RingDlg1& d) {
            if (d.RadioGroup2) {
                d.RadioGroup2->SetItemIndex(exact ? 1 : 0);
                d.OnClick_RadioGroup2(d.RadioGroup2);
            }
            Click(*d.OKBtn);
        });
        if (more) more();
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
        ASSERT_EQ(CoupledAnalysis, exact);
        // The tests check for an empty message list or an exact count, so anything reported during
        // the analysis is dropped here.
        session_->ClearMessages();
    }
    // Gives the first unit of that name, counted from 1; for a series such as QF that is its first
    // member. An unknown name records a failure and returns 1, which keeps callers that index the
    // unit arrays within range.
    static int Position(const std::string& name) {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitName[i] == name) return i;
        ADD_FAILURE() << name;
        return 1;
    }
    // Finds the zero-based row of a series in an inventory list. The three underscores belong to
    // the compared ending, so a longer name that merely ends in the same letters does not match. A
    // missing name records a failure and falls back to row 0.
    template <class D>
    static int Entry(TListBox& list, const std::string& name) {
        for (int k = 0; k < list.Items().Count(); ++k)
            if (list.Items()[k].ends_with("___" + name)) return k;
        ADD_FAILURE() << name << " not in the inventory";
        return 0;
    }
    // Answers the choice dialog with the groups and the single-harmonic mode.
    void Choose(bool difference, bool sum, bool tunes) {
        // The flags are captured by value because the lambda runs only at the later menu click,
        // when the parameters of Choose are gone. The dialog answers in the tests capture by
        // reference, which works because the click happens in the same scope.
        session_->AnswerModal<TFitCoupQxzDlg>([=](TFitCoupQxzDlg& d) {
            if (difference) Click(*d.CheckBox1);
            if (sum) Click(*d.CheckBox2);
            if (tunes) Click(*d.CheckBox3);
            Click(*d.OKBtn);
        });
    }
    // After a coupling analysis OrbitX holds the difference coefficient as pairs of real part
    // (part 0) and imaginary part (part 1). Position p starts at 2p - 1, so position 20 uses
    // entries 39 and 40.
    static double C(int p, int part) { return OrbitX[2 * p - 1 + part]; }
    // The sum coefficient, stored in OrbitZ with the same layout of pairs.
    static double K(int p, int part) { return OrbitZ[2 * p - 1 + part]; }
};

// The three cases run on one ring without a reset between them. Each accepted fit keeps its
// strengths, so the second case starts from the SQ1 and SQ2 the first one left, and the third from
// all four changed values.
TEST_F(CouplingFitTest, DifferenceSumAndBothReachTheWantedCoefficients) {
    OpenRing(4, false);
    ASSERT_TRUE(Ring_Window->Item("FitCoupling")->Enabled());
    const struct {
        bool difference, sum;
        // In the order of the fields Edits[2] to Edits[5]: real and imaginary part of C, then real
        // and imaginary part of K. The two entries of a group that is not chosen are typed but not
        // checked.
        double wanted[4];
        const char* caption;
    } cases[] = {
        {true, false, {0, 0, 0, 0}, "2-PARAMETER FIT FOR DIFFERENCE COUPLING"},
        {false, true, {0, 0, 0.002, -0.001}, "2-PARAMETER FIT FOR SUM COUPLING"},
        {true, true, {0.001, 0.0005, 0, 0}, "4-PARAMETER FIT FOR DIFFERENCE AND SUM COUPLING WITH TUNE CONTROL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const int p = 20;
        // Queued ahead of the fit dialog because the choice dialog opens first and the answers are
        // taken in that order.
        Choose(c.difference, c.sum, false);
        session_->AnswerModal<TFitCoupQxz2Dlg>([&](TFitCoupQxz2Dlg& d) {
            EXPECT_EQ(d.Caption(), c.caption);
            EXPECT_EQ(d.Edits[6]->Visible(), false) << "no tune group";
            TypeText(*d.Edits[1], std::to_string(p));
            const char* order[4] = {"SQ1", "SQ2", "SQ3", "SQ4"};
            // Picks two series for each chosen group: difference alone takes k = 0 and 1 (SQ1,
            // SQ2), sum alone k = 2 and 3 (SQ3, SQ4), both together all four. Each click on the
            // inventory fills the next unit row.
            for (int k = c.difference ? 0 : 2; k < (c.sum ? 4 : 2); ++k)
                ClickListItem(*d.ListBox1, Entry<TFitCoupQxz2Dlg>(*d.ListBox1, order[k]));
            for (int k = 0; k < 4; ++k) TypeText(*d.Edits[2 + k], FitNumberText(c.wanted[k]));
            // In this dialog Button3 is Compute, Button1 accepts the fit and Button2 is Reset. The
            // decoupling dialogs use the same names for other actions.
            Click(*d.Button3);
            // The text after the stream operator is evaluated only when the expectation fails, so
            // the first message is not read from an empty list.
            EXPECT_TRUE(session_->Messages().empty()) << session_->MessageTexts()[0];
            EXPECT_EQ(d.ListBox1->ItemIndex(), -1) << "the next click starts afresh";
            if (c.difference) {
                EXPECT_LE(std::fabs(C(p, 0) - c.wanted[0]), 1e-6);
                EXPECT_LE(std::fabs(C(p, 1) - c.wanted[1]), 1e-6);
                // Both sides are formatted by the same function, so the caption must agree to the
                // last printed digit and not just within a tolerance.
                EXPECT_EQ(d.Residuals[0]->Caption(), FitNumberText(C(p, 0) - c.wanted[0])) << "obtained minus wanted";
            }
            if (c.sum) {
                EXPECT_LE(std::fabs(K(p, 0) - c.wanted[2]), 1e-6);
                EXPECT_LE(std::fabs(K(p, 1) - c.wanted[3]), 1e-6);
            }
            SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR "/coupling_fit_") +
                                 (c.difference ? "d" : "") + (c.sum ? "s" : "") + ".png");
            Click(*d.Button1);
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitCoupling")));
        // No answer left over means that both the choice dialog and the fit dialog really opened;
        // without this the expectations inside the lambdas could be skipped unnoticed.
        EXPECT_EQ(session_->PendingModalAnswers(), 0);
        EXPECT_TRUE(StatusFlags[CouplingValid]);
        EXPECT_TRUE(StatusFlags[CouplingModesValid]);
        EXPECT_EQ(TableId, 19);
        EXPECT_EQ(CoupFitDiff, c.difference);
        EXPECT_EQ(CoupFitSum, c.sum);
        // The recorded data must name the position that was typed, not the default the dialog
        // opened with.
        EXPECT_EQ(CouplingData.CoupPosition, p);
        // The series moved alike in the coefficient table the window shows.
        if (c.difference) {
            ExpectClose(CouplingData.FinalReC, c.wanted[0], 0, 1e-6, "recorded C");
        }
        if (c.sum) {
            ExpectClose(CouplingData.FinalImK, c.wanted[3], 0, 1e-6, "recorded K");
        }
        // These are the numbered temporary tables that must not outlive the command. A file left
        // behind would show that the fit ended without tidying up.
        for (int k : {114, 115, 109, 111}) EXPECT_FALSE(fs::exists(TempFileName(k)));
    }
}

// No Compute is pressed. The test checks the present coefficient that the dialog writes into its
// wanted fields on opening, against the first-order formula for a single source.
TEST_F(CouplingFitTest, OneThinSkewQuadrupoleStartsAtTheFirstOrderCoefficient) {
    OpenRing(1, false);
    const int s = Position("SQ1");
    Choose(true, false, false);
    session_->AnswerModal<TFitCoupQxz2Dlg>([&](TFitCoupQxz2Dlg& d) {
        // Observed at the skew quadrupole itself: |C| = sqrt(betax betaz) k L / (2 pi), the beta functions at
        // its middle (a 0.1 m element in a 0.5 m drift: the ends differ by well under 1%).
        const double beta = std::sqrt(0.25 * (BetaX[s] + BetaX[s + 1]) * (BetaZ[s] + BetaZ[s + 1]));
        // With k = 0.02 and a length of 0.1 m this is the mean beta value times 0.002 / 6.283, or
        // about 3.18e-4 for each metre of beta.
        const double expected = beta * Skews[0].k * 0.1 / (2 * std::numbers::pi);
        EXPECT_EQ(d.Edits[1]->Text(), "1");
        // Only the modulus is compared, so the way the phase divides the coefficient between real
        // and imaginary part has no influence on the check.
        const double re = std::stod(d.Edits[2]->Text()), im = std::stod(d.Edits[3]->Text());
        ExpectClose(std::hypot(re, im), expected, 2e-3, 2e-6, "first-order coefficient");
        Click(*d.Button2);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitCoupling")));
    EXPECT_FALSE(StatusFlags[CouplingValid]) << "Reset before any Compute records nothing";
}

TEST_F(CouplingFitTest, WithTuneControlTheFitStopsBelowTheResidualAndTheRingHasTheObtainedTunes) {
    OpenRing(4, false);
    // Taken once, before the loop. The four-parameter fit is accepted, so the six-parameter pass
    // starts from a ring that already has nearly these tunes and mainly has to remove the sum
    // coupling as well.
    const double qx = TuneX + 0.01, qz = TuneZ - 0.015;
    for (bool sum : {false, true}) {
        SCOPED_TRACE(sum ? "six parameters" : "four parameters");
        Choose(true, sum, true);
        // Declared outside the lambda so that the tunes reached in the dialog can be compared with
        // a new analysis after it has closed.
        double obtainedQx = 0, obtainedQz = 0;
        session_->AnswerModal<TFitCoupQxz2Dlg>([&](TFitCoupQxz2Dlg& d) {
            EXPECT_EQ(d.Caption(), sum ? "6-PARAMETER FIT FOR DIFFERENCE AND SUM COUPLING WITH TUNE CONTROL"
                                       : "4-PARAMETER FIT FOR DIFFERENCE COUPLING WITH TUNE CONTROL");
            for (const char* n : {"SQ1", "SQ2", "SQ3", "SQ4"}) {
                // The third character is the number of the series, so without the sum group the
                // loop ends at SQ3 and only SQ1 and SQ2 are picked.
                if (!sum && n[2] > '2') break;
                ClickListItem(*d.ListBox1, Entry<TFitCoupQxz2Dlg>(*d.ListBox1, n));
            }
            // The second inventory fills the two rows for the tunes. QF and QD act on the two
            // planes in different proportion, which the fit needs to move both tunes
            // independently.
            ClickListItem(*d.ListBox2, Entry<TFitCoupQxz2Dlg>(*d.ListBox2, "QF"));
            ClickListItem(*d.ListBox2, Entry<TFitCoupQxz2Dlg>(*d.ListBox2, "QD"));
            for (int k = 2; k <= 5; ++k) TypeText(*d.Edits[k], "0");
            TypeText(*d.Edits[6], FitNumberText(qx));
            TypeText(*d.Edits[7], FitNumberText(qz));
            Click(*d.Button3);
            // The residual is the root of the sum of squares over all fitted quantities. The
            // wanted tunes are read back from the edits, so the rounding of the typed text does
            // not count as an error of the fit. The coefficients are taken at position 1, which
            // the dialog offers by default.
            double r2 = std::pow(C(1, 0), 2) + std::pow(C(1, 1), 2) + std::pow(TuneX - std::stod(d.Edits[6]->Text()), 2) +
                        std::pow(TuneZ - std::stod(d.Edits[7]->Text()), 2);
            if (sum) r2 += std::pow(K(1, 0), 2) + std::pow(K(1, 1), 2);
            EXPECT_LT(std::sqrt(r2), 1e-4);
            obtainedQx = TuneX;
            obtainedQz = TuneZ;
            // The labels 0 to 3 belong to the coefficients, so the tunes begin at index 4 even
            // when the sum group is absent.
            EXPECT_EQ(d.Obtained[4]->Caption(), FitNumberText(TuneX));
            if (sum) SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR "/coupling_fit_dst.png"));
            Click(*d.Button1);
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitCoupling")));
        EXPECT_TRUE(CoupFitTunes);
        // The matrices are rebuilt from the strengths first, then the periodic solution, then the
        // propagation, since each step starts from the result of the one before. TuneX and TuneZ
        // then come from the lattice itself and not from what the dialog last stored.
        ElemMatrices(false);
        double cx = 0, cz = 0;
        PeriodicTwiss(cx, cz);
        int status = 0;
        PropagateTwiss(1, UnitCount, status);
        ExpectClose(TuneX, obtainedQx, 0, 1e-9, "the ring analysed afresh");
        ExpectClose(TuneZ, obtainedQz, 0, 1e-9, "the ring analysed afresh");
    }
}

// The outcomes follow each other on one ring, and each part relies on the one before having put
// the strengths back to k0.
TEST_F(CouplingFitTest, EachOutcomeDoesWhatTheWindowPromises) {
    OpenRing(4, false);
    // One element more than there are units, so that k0 can be indexed from 1 like SkewQuadK;
    // element 0 stays unused.
    std::vector<double> k0(UnitCount + 1);
    for (int i = 1; i <= UnitCount; ++i) k0[i] = SkewQuadK[i];
    // One complete Compute for the difference coupling with SQ1 and SQ3. It presses no closing
    // button, so each caller chooses its own way out of the dialog.
    auto fit = [&](TFitCoupQxz2Dlg& d) {
        ClickListItem(*d.ListBox1, Entry<TFitCoupQxz2Dlg>(*d.ListBox1, "SQ1"));
        ClickListItem(*d.ListBox1, Entry<TFitCoupQxz2Dlg>(*d.ListBox1, "SQ3"));
        TypeText(*d.Edits[2], "0");
        TypeText(*d.Edits[3], "0");
        Click(*d.Button3);
    };
    // Reset after two Computes: every skew strength back, the coupling flags cleared, the Twiss table.
    StatusFlags[CouplingValid] = StatusFlags[CouplingModesValid] = true;
    Choose(true, false, false);
    session_->AnswerModal<TFitCoupQxz2Dlg>([&](TFitCoupQxz2Dlg& d) {
        fit(d);
        // The second Compute starts from strengths already changed by the first. Reset therefore
        // has to return to the values at opening and not to those before the last Compute.
        TypeText(*d.Edits[2], "0.001");
        Click(*d.Button3);
        // Makes sure the fit has moved a strength; otherwise the comparison after the reset would
        // hold without anything being restored.
        EXPECT_NE(SkewQuadK[Position("SQ1")], k0[Position("SQ1")]);
        Click(*d.Button2);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitCoupling")));
    for (int i = 1; i <= UnitCount; ++i) EXPECT_EQ(SkewQuadK[i], k0[i]) << i;
    // Both flags were set to true before the dialog opened, so false here can only come from the
    // command.
    EXPECT_FALSE(StatusFlags[CouplingValid]);
    EXPECT_FALSE(StatusFlags[CouplingModesValid]);
    EXPECT_EQ(TableId, 3);

    // Before any Compute: nothing read, nothing recorded.
    Choose(false, true, false);
    session_->AnswerModal<TFitCoupQxz2Dlg>([&](TFitCoupQxz2Dlg& d) {
        // The file is taken away on purpose: if Reset tried to read it without a preceding
        // Compute, the failure would appear as a message, and the test expects none.
        fs::remove(TempFileName(114));
        Click(*d.Button2);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitCoupling")));
    EXPECT_TRUE(session_->Messages().empty());
    EXPECT_FALSE(StatusFlags[CouplingValid]);

    // A removed copy after a Compute: "PLEASE CHECK".
    Choose(true, false, false);
    session_->AnswerModal<TFitCoupQxz2Dlg>([&](TFitCoupQxz2Dlg& d) {
        fit(d);
        fs::remove(TempFileName(115));
        Click(*d.Button2);
    });
    // Two boxes are answered in advance, but only the caption of the last message is checked.
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitCoupling")));
    ASSERT_FALSE(session_->Messages().empty());
    EXPECT_EQ(session_->Messages().back().Caption, "PLEASE CHECK");
    session_->ClearMessages();

    // The close box after a Compute is the reset, for the coupling fit and the decoupling alike: the skew
    // strengths of the opening, no coupling result recorded, and the window shows the optics of that lattice.
    const std::vector<double> opening(k0.begin() + 1, k0.end());
    // Copies units 1 to UnitCount without element 0, which gives vectors that can be compared with
    // opening as a whole. The comparison is exact, so a restore must bring back the same bits.
    const auto skews = [] { return std::vector<double>(&SkewQuadK[1], &SkewQuadK[1] + UnitCount); };
    ASSERT_EQ(skews(), opening) << "the copy read back after the removed one";
    StatusFlags[CouplingValid] = StatusFlags[CouplingModesValid] = true;
    Choose(true, false, false);
    session_->AnswerModal<TFitCoupQxz2Dlg>([&](TFitCoupQxz2Dlg& d) {
        fit(d);
        // Shows that there is something to undo before the close box is pressed.
        EXPECT_NE(skews(), opening);
        CloseBox(d);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitCoupling")));
    EXPECT_EQ(skews(), opening);
    EXPECT_FALSE(StatusFlags[CouplingValid]);
    EXPECT_FALSE(StatusFlags[CouplingModesValid]);
    EXPECT_EQ(TableId, 3);
    session_->AnswerModal<TDecoupMatrixDlg>([&](TDecoupMatrixDlg& d) {
        for (const char* n : {"SQ1", "SQ2", "SQ3", "SQ4"}) ClickListItem(*d.ListBox1, Entry<TDecoupMatrixDlg>(*d.ListBox1, n));
        Click(*d.Button1);
        EXPECT_NE(skews(), opening);
        CloseBox(d);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DecoupMat")));
    EXPECT_EQ(session_->PendingModalAnswers(), 0) << "no one-turn matrix of a decoupling is shown";
    EXPECT_EQ(skews(), opening);
    // The table is the same whether a decoupling is accepted or abandoned, so the display code is
    // what tells the two apart: only an accepted one leaves DJ.
    EXPECT_NE(DisplayCode.view(), "DJ");
    EXPECT_EQ(TableId, 34);
    for (int k : {109, 111, 114, 115}) EXPECT_FALSE(fs::exists(TempFileName(k))) << k;
}

TEST_F(CouplingFitTest, ChoiceDialogHarmonicsAndTheTunesAloneLeadToTheTuneFit) {
    OpenRing(4, false);
    // Cancelled: the nearest harmonics stay, both summed flags are clear.
    DiffResSummed = SumResSummed = true;
    session_->AnswerModal<TFitCoupQxzDlg>([&](TFitCoupQxzDlg& d) {
        EXPECT_FALSE(d.GroupBox3->Visible());
        // The harmonic fields of a group are expected to show once its box is ticked, with the
        // single-harmonic mode preselected.
        Click(*d.CheckBox1);
        Click(*d.CheckBox2);
        EXPECT_TRUE(d.GroupBox1->Visible());
        EXPECT_TRUE(d.RadioButton1->Checked());
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR "/coupling_choice.png"));
        // Text that is not a number must be refused. The answer to the message box is queued
        // before OK is clicked, because the box opens inside that click.
        TypeText(*d.Edit1, "x");
        session_->AnswerMessageBox(IDOK);
        Click(*d.OKBtn);
        EXPECT_EQ(session_->Messages().back().Text, "Cannot decipher integer number.\r\nField: Qx - Qz");
        // A modal result of 0 means the dialog is still open after the refusal, so the user can
        // correct the field.
        EXPECT_EQ(d.ModalResult(), 0);
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitCoupling")));
    // The nearest harmonic is the tune difference or sum rounded to the closest integer; a sum of
    // 7.4, for example, gives 7.
    EXPECT_EQ(DiffResonanceP, int(std::nearbyint(TuneX - TuneZ)));
    EXPECT_EQ(SumResonanceP, int(std::nearbyint(TuneX + TuneZ)));
    EXPECT_FALSE(DiffResSummed || SumResSummed);

    // Only the tunes: the plain tune fit, no coupling flag.
    Choose(false, false, true);
    // The tune fit dialog opens in place of the coupling fit dialog, and this answer is used up
    // only if it does.
    session_->AnswerModal<TTuneFitDlg>([&](TTuneFitDlg& d) { Click(*d.CancelBtn); });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitCoupling")));
    EXPECT_EQ(session_->PendingModalAnswers(), 0) << "the tune fit dialog opened";
    EXPECT_FALSE(StatusFlags[CouplingValid]);
}

TEST_F(CouplingFitTest, ARingWindowCreatedWithTheCodeFJResumesTheFitAtItsDialogs) {
    // Handed over to the skew-kick editor, the fit left "FJ"; the ring window the editor returns to opens the
    // choice dialog at once, without the closed-ring test.
    OpenRing(4, false);
    Ring_Window->Close();
    // Lets the closing of the old ring window finish before a new one is created under the same
    // global pointer.
    ProcessEvents();
    DisplayCode = "FJ";
    ClosedRing = false;
    bool asked = false;
    session_->AnswerModal<TFitCoupQxzDlg>([&](TFitCoupQxzDlg& d) {
        asked = true;
        Click(*d.CancelBtn);
    });
    // The choice dialog opens while this call is running, so its answer has to be queued
    // beforehand; no menu is clicked in this test.
    TForm* w = CreateRegisteredWindow("ring", Main_Window);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(asked);
    // The request to resume is used up by this one opening and must not start the fit a second
    // time.
    EXPECT_FALSE(Ring_Window->ResumePending);
}

TEST_F(CouplingFitTest, BadInputIsRefusedInTheCheckOrder) {
    OpenRing(4, false);
    const int n = UnitCount;
    // Unit 1 is used as the gradient unit. The cases rely on it having a k-gradient and no skew
    // field: it is refused in the first skew row but accepted in the fifth row, where the check
    // goes on to the sixth.
    const std::string sq1 = std::to_string(Position("SQ1")), sq2 = std::to_string(Position("SQ2")), qf = "1",
                      qd = std::to_string(Position("QD"));
    // Edit1 position, Edit2..Edit7 wanted, Edit8..Edit13 units, Edit14..Edit19 steps (difference and tunes).
    const struct {
        // Zero-based, so f[k - 1] goes into Edits[k]. Position N + 1 passes in the second case,
        // where the complaint is about the next field, while a unit index of N + 1 is refused in
        // the fourth. The blank fields belong to the sum group, which is not chosen, and raise no
        // message.
        std::vector<std::string> f;  // Edit1 .. Edit19
        std::string text;
        // Index in Edits of the field that must have the focus after the refusal.
        int focus;
    } cases[] = {
        {{"0", "0", "0", "0", "0", "4", "4", sq1, sq2, "", "", qf, qd, "0.001", "0.001", "0.001", "0.001", "0.001", "0.001"}, "Index out of range of lattice.", 1},
        {{std::to_string(n + 1), "a", "0", "0", "0", "4", "4", sq1, sq2, "", "", qf, qd, "0.001", "0.001", "0.001", "0.001", "0.001", "0.001"}, "Cannot decipher parameter value.\r\nField: C real", 2},
        {{"1", "0", "0", "0", "0", "0", "4", sq1, sq2, "", "", qf, qd, "0.001", "0.001", "0.001", "0.001", "0.001", "0.001"}, "Parameter cannot be negative or zero.", 6},
        {{"1", "0", "0", "0", "0", "4", "4", sq1, std::to_string(n + 1), "", "", qf, qd, "0.001", "0.001", "0.001", "0.001", "0.001", "0.001"}, "Index out of range of lattice.", 9},
        {{"1", "0", "0", "0", "0", "4", "4", qf, sq2, "", "", qf, qd, "0.001", "0.001", "0.001", "0.001", "0.001", "0.001"}, "First unit/series does not have a skew-grad. or axial field value.", 8},
        {{"1", "0", "0", "0", "0", "4", "4", sq1, sq2, "", "", qf, sq1, "0.001", "0.001", "0.001", "0.001", "0.001", "0.001"}, "Sixth unit/series does not have a k-gradient value.", 13},
        {{"1", "0", "0", "0", "0", "4", "4", sq1, sq2, "", "", qf, qd, "0.001", "0", "", "", "0.001", "0.001"}, "Parameter cannot be zero.", 15},
    };
    Choose(true, false, true);
    session_->AnswerModal<TFitCoupQxz2Dlg>([&](TFitCoupQxz2Dlg& d) {
        for (const auto& c : cases) {
            // Every field is typed again for each case, so the error of one case cannot mask that
            // of the next.
            for (int k = 1; k <= 19; ++k) TypeText(*d.Edits[k], c.f[static_cast<std::size_t>(k - 1)]);
            session_->ClearMessages();
            session_->AnswerMessageBox(IDOK);
            Click(*d.Button3);
            ASSERT_EQ(session_->Messages().size(), 1u) << c.text;
            EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT");
            EXPECT_EQ(session_->Messages()[0].Text, c.text);
            EXPECT_EQ(d.ActiveControl(), d.Edits[c.focus]) << c.text;
            // A refused input must not count as a Compute, since that would change what Reset does
            // afterwards.
            EXPECT_FALSE(d.FitComputed);
        }
        Click(*d.Button2);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitCoupling")));
}

TEST_F(CouplingFitTest, DecouplingClearsTheCouplingBlockAtTheChosenPosition) {
    OpenRing(4, false);
    ASSERT_TRUE(Ring_Window->Item("DecoupMat")->Enabled());
    const int p = 5;
    double before[4];
    OneTurnCouplingBlock(p, before);
    // The nested hypot is the root of the sum of the four squares. The lower limit proves that the
    // ring is clearly coupled at p, ten times above the 1e-3 each element must fall below after
    // the fit.
    ASSERT_GT(std::hypot(std::hypot(before[0], before[1]), std::hypot(before[2], before[3])), 1e-2);
    session_->AnswerModal<TDecoupMatrixDlg>([&](TDecoupMatrixDlg& d) {
        EXPECT_EQ(d.Caption(), "4-PARAMETER FIT TO DECOUPLE SINGLE-TURN MATRIX");
        TypeText(*d.Edit7, std::to_string(p));
        for (const char* n : {"SQ1", "SQ2", "SQ3", "SQ4"}) ClickListItem(*d.ListBox1, Entry<TDecoupMatrixDlg>(*d.ListBox1, n));
        Click(*d.Button1);
        EXPECT_TRUE(session_->Messages().empty()) << session_->MessageTexts()[0];
        // The wanted elements are zero, so obtained minus wanted is the obtained value itself. The
        // caption is expected to carry it with the opposite sign, formatted alike.
        EXPECT_EQ(d.Residual[0]->Caption(), FitNumberText(-std::stod(d.Obtained[0]->Caption())));
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR "/decoupling.png"));
        // In this dialog Button1 is Compute, Button2 accepts and Button3 is Reset, unlike in the
        // coupling fit dialog.
        Click(*d.Button2);
    });
    int shownEntry = 0, shownExit = 0;
    // The matrix window opens only after the accepted dialog has closed, so its answer is second
    // in the queue. The indices are copied out because the form is gone once the command returns.
    session_->AnswerModal<TTrMat>([&](TTrMat& m) {
        shownEntry = m.EntryIndex;
        shownExit = m.ExitIndex;
        SaveWindowPng(m, std::string(LATTICOR_SCREENSHOT_DIR "/decoupling_matrix.png"));
        CloseBox(m);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DecoupMat")));
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
    EXPECT_EQ(shownEntry, p);
    EXPECT_EQ(shownExit, p - 1);
    EXPECT_EQ(TableId, 34);
    EXPECT_EQ(DisplayCode.view(), "DJ");
    // The one-turn matrix at p multiplied out here from the element matrices, p round to p - 1.
    ElemMatrices(false);
    TMatrix6 M = TMatrix6::Identity();
    for (int k = 0; k < UnitCount; ++k) {
        // Goes once round the ring with 1-based indices: for p = 5 the units are 5, 6 up to N,
        // then 1 to 4, so the last factor is unit p - 1.
        const int i = (p - 1 + k) % UnitCount + 1;
        TMatrix6 R, T;
        LoadElemMatrix(i, R);
        for (int a = 1; a <= 6; ++a)
            for (int b = 1; b <= 6; ++b) {
                double s = 0;
                // Each new element matrix multiplies from the left, as the beam meets it later.
                // The product goes to T because M is still being read.
                for (int c = 1; c <= 6; ++c) s += R(a, c) * M(c, b);
                T(a, b) = s;
            }
        M = T;
    }
    for (auto [a, b] : {std::pair{1, 3}, {1, 4}, {2, 3}, {2, 4}}) EXPECT_LT(std::fabs(M(a, b)), 1e-3) << a << b;
}

TEST_F(CouplingFitTest, DecouplingWithOneSeriesTwiceIsSingularAndTheExitIsPositionOne) {
    OpenRing(4, false);
    const int n = UnitCount;
    std::vector<double> k0(n + 1);
    for (int i = 1; i <= n; ++i) k0[i] = SkewQuadK[i];
    session_->AnswerModal<TDecoupMatrixDlg>([&](TDecoupMatrixDlg& d) {
        for (const char* s : {"SQ1", "SQ2", "SQ3", "SQ4"}) ClickListItem(*d.ListBox1, Entry<TDecoupMatrixDlg>(*d.ListBox1, s));
        // Overwrites the second row, so rows 1 and 2 name the same series. Two variables with the
        // same effect make the equations of the fit singular.
        TypeText(*d.Edit4, std::to_string(Position("SQ1")));
        session_->AnswerMessageBox(IDOK);
        Click(*d.Button1);
        ASSERT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"RE-SETTING ORIGINAL VALUES"}));
        EXPECT_EQ(session_->Messages()[0].Text, "Variables are degenerate (i.e. same influence on fit).");
        // The failed fit must leave every strength at its starting value while the dialog is still
        // open, before any Reset.
        for (int i = 1; i <= n; ++i) EXPECT_EQ(SkewQuadK[i], k0[i]) << i;
        // The exit N+1 decouples the matrix of position 1.
        session_->ClearMessages();
        // The end of the ring is the same place as its beginning, so N + 1 is accepted and turned
        // into position 1.
        TypeText(*d.Edit7, std::to_string(n + 1));
        // Puts a separate series back into the second row; without it the next Compute would be
        // singular again.
        TypeText(*d.Edit4, std::to_string(Position("SQ2")));
        Click(*d.Button1);
        double block[4];
        OneTurnCouplingBlock(1, block);
        EXPECT_LT(std::hypot(std::hypot(block[0], block[1]), std::hypot(block[2], block[3])), 1e-3);
        EXPECT_EQ(d.DecoupPosition, 1);
        Click(*d.Button3);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DecoupMat")));
    for (int i = 1; i <= n; ++i) EXPECT_EQ(SkewQuadK[i], k0[i]) << "reset " << i;
    EXPECT_EQ(TableId, 34);
}

// The one-turn matrix at p multiplied out here from the element matrices, p round to p - 1.
TMatrix6 OwnOneTurn(int p) {
    // The element matrices are brought up to date first, so the product belongs to the strengths
    // the command left.
    ElemMatrices(false);
    TMatrix6 M = TMatrix6::Identity();
    for (int k = 0; k < UnitCount; ++k) {
        const int i = (p - 1 + k) % UnitCount + 1;
        TMatrix6 R, T;
        LoadElemMatrix(i, R);
        for (int a = 1; a <= 6; ++a)
            for (int b = 1; b <= 6; ++b) {
                double s = 0;
                for (int c = 1; c <= 6; ++c) s += R(a, c) * M(c, b);
                T(a, b) = s;
            }
        M = T;
    }
    return M;
}

// Tests of the six-parameter dialog, which fits the four coupling elements and the two mode tunes
// together. They open the ring with the exact analysis, since the wanted values are set relative
// to TuneMode1 and TuneMode2.
class DecouplingTuneTest : public CouplingFitTest {
protected:
    // Rows 1-4 from the skew inventory, rows 5-6 from the gradient inventory.
    void PickSeries(TDecoupMatrixQDlg& d) {
        for (const char* n : {"SQ1", "SQ2", "SQ3", "SQ4"}) ClickListItem(*d.ListBox1, Entry<TDecoupMatrixQDlg>(*d.ListBox1, n));
        for (const char* n : {"QF", "QD"}) ClickListItem(*d.ListBox2, Entry<TDecoupMatrixQDlg>(*d.ListBox2, n));
    }
    // Takes three values per unit: the skew gradient, the gradient and the thin-lens strength,
    // which covers the kinds of strength this dialog can change here. Vectors are compared for
    // equality, so even a rounding difference counts as not restored.
    static std::vector<double> Strengths() {
        std::vector<double> v;
        for (int i = 1; i <= UnitCount; ++i) {
            v.push_back(SkewQuadK[i]);
            v.push_back(QuadK[i]);
            v.push_back(ThinQuadKL[i]);
        }
        return v;
    }
    // Fifteen significant digits, so that the tune typed into the dialog is practically the number
    // the test calculates with. The longest result, with sign, point and exponent, fits well into
    // 40 characters.
    static std::string Full(double x) {
        char b[40];
        std::snprintf(b, sizeof b, "%.15g", x);
        return b;
    }
};

TEST_F(DecouplingTuneTest, FitDecouplesAtThePositionWithTheWantedModeTunesAndOkKeepsIt) {
    OpenRing(4, true);
    ASSERT_TRUE(Ring_Window->Item("DecoupMatTune")->Enabled());
    const int p = 5;
    const double q1 = TuneMode1 + 0.03, q2 = TuneMode2 - 0.02;
    double before[4];
    OneTurnCouplingBlock(p, before);
    ASSERT_GT(std::hypot(std::hypot(before[0], before[1]), std::hypot(before[2], before[3])), 1e-2);
    // Starts above the limit so that the loop presses Compute at least once.
    double residual = 1;
    session_->AnswerModal<TDecoupMatrixQDlg>([&](TDecoupMatrixQDlg& d) {
        EXPECT_EQ(d.Caption(), "6-PARAMETER FIT TO DECOUPLE SINGLE-TURN MATRIX WITH TUNE CONTROL");
        EXPECT_EQ(d.Edit1->Text(), FitNumberText(TuneMode1));
        EXPECT_EQ(d.Edit5->Text(), "0.001");
        TypeText(*d.Edit7, std::to_string(p));
        TypeText(*d.Edit1, Full(q1));
        TypeText(*d.Edit2, Full(q2));
        PickSeries(d);
        EXPECT_EQ(std::stoi(d.Edit8->Text()), Position("QF"));
        EXPECT_EQ(std::stoi(d.Edit14->Text()), Position("QD"));
        EXPECT_EQ(d.NextSkewSlot, 1) << "four clicks go round the rows";
        // One Compute need not reach the limit. Each press goes on from the strengths of the
        // previous one, and the loop ends as soon as the residual is below 1e-3 or after six
        // presses, in which case the check after it fails.
        for (int press = 0; press < 6 && residual >= 1e-3; ++press) {
            Click(*d.Button1);
            ASSERT_TRUE(session_->Messages().empty()) << session_->MessageTexts()[0];
            residual = 0;
            // Adds the labels one by one in quadrature: the hypot of the running value and the
            // next residual is the root of the sum of all squares so far.
            for (TLabel* r : d.Residual) residual = std::hypot(residual, std::stod(r->Caption()));
        }
        EXPECT_LT(residual, 1e-3);
        EXPECT_EQ(d.Desired[4]->Caption(), FitNumberText(q1));
        EXPECT_EQ(d.Residual[4]->Caption(), FitNumberText(TuneMode1 - q1));
        EXPECT_EQ(d.ListBox2->ItemIndex(), -1);
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR "/decoupling_tune.png"));
        Click(*d.OKBtn);
    });
    // The matrix window that follows an accepted fit is only closed here; its contents are checked
    // in the four-parameter test.
    session_->AnswerModal<TTrMat>([&](TTrMat& m) { CloseBox(m); });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DecoupMatTune")));
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
    EXPECT_EQ(TableId, 34);
    EXPECT_TRUE(StatusFlags[TengEdwardsValid]);
    EXPECT_EQ(DisplayCode.view(), "DJ");
    const TMatrix6 M = OwnOneTurn(p);
    for (auto [a, b] : {std::pair{1, 3}, {1, 4}, {2, 3}, {2, 4}}) EXPECT_LT(std::fabs(M(a, b)), 1e-3) << a << b;
    // The eigenvalues of the 4x4 block: t = 2 cos 2 pi Q are the roots of
    // t^2 - tr(M) t + ((tr M)^2 - tr(M^2) - 4) / 2 = 0.
    double tr = 0, tr2 = 0;
    // Collects tr(M) and tr(M^2). An eigenvalue pair with sum t has squares adding up to t^2 - 2,
    // so tr(M) = t1 + t2 and tr(M^2) = t1^2 + t2^2 - 4, which gives the constant term as t1 t2.
    for (int a = 1; a <= 4; ++a) {
        tr += M(a, a);
        for (int c = 1; c <= 4; ++c) tr2 += M(a, c) * M(c, a);
    }
    // For t1 = 1 and t2 = -0.5, tr is 0.5 and tr2 is -2.75, so c0 = (0.25 + 2.75 - 4) / 2 = -0.5,
    // their product, and root = 1.5, their distance.
    const double c0 = (tr * tr - tr2 - 4) / 2, root = std::sqrt(tr * tr - 4 * c0);
    // Divided by 4 instead of 2 because t is twice the cosine; the numbers above give 0.5 and
    // -0.25.
    double t[2] = {(tr + root) / 4, (tr - root) / 4};
    double want[2] = {std::cos(2 * std::numbers::pi * q1), std::cos(2 * std::numbers::pi * q2)};
    // The roots do not tell which mode they belong to, so both pairs are sorted before they are
    // compared.
    std::sort(t, t + 2);
    std::sort(want, want + 2);
    EXPECT_NEAR(t[0], want[0], 3e-3);
    EXPECT_NEAR(t[1], want[1], 3e-3);
}

TEST_F(DecouplingTuneTest, ResetRestoresTheSavedStrengthsAndAMatchedRingIsLeftAlone) {
    OpenRing(4, true);
    const std::vector<double> saved = Strengths();
    session_->AnswerModal<TDecoupMatrixQDlg>([&](TDecoupMatrixQDlg& d) {
        PickSeries(d);
        // A wanted tune away from the present one makes sure that Compute has something to change.
        TypeText(*d.Edit1, Full(TuneMode1 + 0.02));
        Click(*d.Button1);
        EXPECT_NE(Strengths(), saved);
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DecoupMatTune")));
    EXPECT_EQ(Strengths(), saved);
    EXPECT_EQ(TableId, 34) << "result 3 shows the Teng-Edwards table";

    // Without skew gradients and with the ring's own mode tunes there is nothing to fit.
    session_->AnswerModal<TDecoupMatrixQDlg>([&](TDecoupMatrixQDlg& d) {
        PickSeries(d);
        // The strengths are zeroed with the dialog already open, after its copy of the originals
        // was saved. That is why closing it is expected to bring back saved and not the zeros.
        for (const char* n : {"SQ1", "SQ2", "SQ3", "SQ4"}) WriteCouplingStrength(Position(n), 0);
        double block[4];
        // Evaluates the ring again after the zeroing, so that the mode tunes typed next belong to
        // the uncoupled lattice and not to the one before.
        ASSERT_EQ(EvaluateDecoupling(1, 1, block), 1);
        TypeText(*d.Edit1, Full(TuneMode1));
        TypeText(*d.Edit2, Full(TuneMode2));
        const std::vector<double> zeroed = Strengths();
        session_->AnswerMessageBox(IDOK);
        Click(*d.Button1);
        ASSERT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"NO ACTION"}));
        EXPECT_EQ(session_->Messages()[0].Text, "Ring appears to be already matched.");
        EXPECT_EQ(Strengths(), zeroed);
        // A fit that never started leaves the result labels empty.
        EXPECT_EQ(d.Obtained[0]->Caption(), "");
        CloseBox(d);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DecoupMatTune")));
    EXPECT_EQ(Strengths(), saved) << "the close box restores too";

    // A saved table that has gone missing is reported, not taken for a restore.
    session_->ClearMessages();
    session_->AnswerModal<TDecoupMatrixQDlg>([&](TDecoupMatrixQDlg& d) {
        int status = 0, count = 0;
        // Loading the table out of turn takes it away, so the reset that follows finds nothing to
        // read back.
        LoadTempTables(status, 109, 109, count, 0);
        session_->AnswerMessageBox(IDOK);
        session_->AnswerMessageBox(IDOK);
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DecoupMatTune")));
    const std::vector<std::string> captions = session_->MessageCaptions();
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.back(), "PLEASE CHECK");
    EXPECT_EQ(session_->Messages().back().Text, FitReadFailureText);
}

TEST_F(DecouplingTuneTest, OneSeriesInTwoRowsIsSingularAndTheStrengthsOfTheStartStay) {
    OpenRing(4, true);
    const std::vector<double> saved = Strengths();
    session_->AnswerModal<TDecoupMatrixQDlg>([&](TDecoupMatrixQDlg& d) {
        PickSeries(d);
        // Rows 1 and 2 now name the same series. This dialog reports the singular case with
        // another text than the four-parameter one, but under the same caption.
        TypeText(*d.Edit4, std::to_string(Position("SQ1")));
        session_->AnswerMessageBox(IDOK);
        Click(*d.Button1);
        ASSERT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"RE-SETTING ORIGINAL VALUES"}));
        EXPECT_EQ(session_->Messages()[0].Text, "Matrix inversion failed.  Could be degenerate.  \r\nCheck that two "
                                                "correctors do not have identical effects.");
        // Checked before CancelBtn, so it is the failed fit that left the strengths alone and not
        // the reset.
        EXPECT_EQ(Strengths(), saved);
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DecoupMatTune")));
}

TEST_F(DecouplingTuneTest, BadInputIsRefusedInTheCheckOrderWithTheFocusOnTheField) {
    OpenRing(4, true);
    const std::vector<double> saved = Strengths();
    // One past the last unit. In the table n1 + "1" joins text: if n1 were 100 it would give 1001,
    // a position far outside the ring.
    const std::string n1 = std::to_string(UnitCount + 1), sq = std::to_string(Position("SQ1")),
                      qf = std::to_string(Position("QF"));
    // Field settings over a valid pick; the edit named by focus must get the focus.
    const struct {
        // The fields are named by text because the table is built before the dialog exists; the
        // list inside the lambda turns the name into the control.
        const char* edit;
        std::string value;
        std::string text;
    } cases[] = {
        {"Edit1", "x", "Cannot decipher parameter value.\r\nField: Normal mode tune 1 (horizontal tune once decoupled), Q1"},
        {"Edit2", "-1", "Parameter cannot be negative or zero."},
        {"Edit7", "0", "Index out of range of lattice."},
        {"Edit7", n1 + "1", "Index out of range of lattice."},
        {"Edit9", "3rd", "Cannot decipher integer number.\r\nField: Index of 3rd unit or unit in 3rd series"},
        {"Edit14", n1, "Index out of range of lattice."},
        {"Edit3", qf, "First unit/series does not have a skew-grad. or axial field value."},
        {"Edit12", qf, "Fourth unit/series does not have a skew-grad. or axial field value."},
        {"Edit8", sq, "Fifth unit/series does not have a k-gradient value."},
        {"Edit10", "0", "Parameter cannot be zero."},
        {"Edit15", "y", "Cannot decipher parameter value.\r\nField: Step-size for 6th unit/series"},
    };
    session_->AnswerModal<TDecoupMatrixQDlg>([&](TDecoupMatrixQDlg& d) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.edit) + " = " + c.value);
            // Refills the unit rows for each case. Four clicks in one list and two in the other
            // bring the next-row counters back to their start, so the series land in the same rows
            // every time.
            PickSeries(d);
            TypeText(*d.Edit1, FitNumberText(TuneMode1 + 0.01));
            TypeText(*d.Edit2, FitNumberText(TuneMode2));
            TypeText(*d.Edit7, "1");
            const std::pair<const char*, TEdit*> edits[] = {
                {"Edit1", d.Edit1}, {"Edit2", d.Edit2}, {"Edit7", d.Edit7},   {"Edit3", d.Edit3},
                {"Edit8", d.Edit8}, {"Edit9", d.Edit9}, {"Edit10", d.Edit10}, {"Edit12", d.Edit12},
                {"Edit14", d.Edit14}, {"Edit15", d.Edit15}};
            TEdit* e = nullptr;
            for (auto [name, edit] : edits)
                if (std::string_view(name) == c.edit) e = edit;
            // Catches a case that names a field absent from the list, before the pointer is used.
            ASSERT_NE(e, nullptr);
            TypeText(*e, c.value);
            session_->ClearMessages();
            session_->AnswerMessageBox(IDOK);
            Click(*d.Button1);
            ASSERT_EQ(session_->Messages().size(), 1u);
            EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT");
            EXPECT_EQ(session_->Messages()[0].Text, c.text);
            EXPECT_EQ(d.ActiveControl(), e);
            // The input is checked completely before the fit touches any strength, so a refusal
            // leaves the lattice as it was.
            EXPECT_EQ(Strengths(), saved);
            // The step fields are not refilled at the top of the loop, so the two that the cases
            // spoil are put back by hand.
            TypeText(*d.StepEdit(3), "0.001");
            TypeText(*d.StepEdit(6), "0.001");
        }
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DecoupMatTune")));
}

}  // namespace
}  // namespace latticor::testing
