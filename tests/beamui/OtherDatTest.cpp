// The other-basic-data dialog on a FODO ring: averages by both integrations, extremes, path length and time of
// flight against the test's own sums, the copied block, the index fields (refusals, order only at computing)
// and the stop for a stretch without length.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "BeamDataDialogsFixture.h"
#include "beam/OrbitFixtures.h"
#include "beamui/AidRelat.h"
#include "beamui/BeamDataDialogs.h"
#include "beamui/OtherDat.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "platform/Dialogs.h"

namespace latticor::testing {
namespace {

// Drives the dialog through scripted answers and compares its captions with values the tests work
// out from the lattice tables. A typical test builds a lattice, analyses it as a ring, hands Run a
// callback that types and clicks, and does its remaining checks once the dialog has closed. What
// those later checks need is therefore copied out as strings or small records inside the callback.
// Message box answers must be queued before Run, because the boxes appear while the callback is
// still working.
class OtherDatTest : public BeamDataDialogTest {
protected:
    // The answer is registered before the dialog is opened, since the launcher runs it as a modal
    // window. Callbacks capture the test's locals by reference and fill them before Run returns,
    // and they end with a click on QuitBtn so that the dialog closes.
    void Run(std::function<void(TOtherDataDlg&)> answer) {
        session_->AnswerModal<TOtherDataDlg>(std::move(answer));
        ExecOtherDataDlg(owner_.get());
    }
    // Copies the captions in display order, so the tests address results by zero-based position: 0
    // is the beta-x average, 6 and 7 its largest and smallest value, 14 the path length and 15 the
    // time.
    static std::vector<std::string> Results(TOtherDataDlg& d) {
        std::vector<std::string> v;
        for (TStaticText* t : d.ResultTexts) v.push_back(t->Caption());
        return v;
    }
    // std::stod skips the leading blanks of a fixed-width caption but throws on text such as " not
    // available ", so entries 1 and 3 may only be passed from the numerical results.
    static double Number(const std::string& text) { return std::stod(text); }
};

TEST_F(OtherDatTest, RingAveragesExtremesLengthAndTime) {
    BuildFodoRing(8);
    ASSERT_NO_FATAL_FAILURE(AnalyseRing());
    const int N = UnitCount;
    // Kept before the dialog opens, both to work out the expected time and to show afterwards that
    // computing left RelBeta unchanged.
    const double beta = RelBeta;
    std::vector<std::string> analytic, numerical, stretch;
    std::string header, clipboard;
    Run([&](TOtherDataDlg& d) {
        header = d.StaticText17->Caption();
        EXPECT_EQ(d.Edit1->Text(), "1");
        EXPECT_EQ(d.Edit2->Text(), std::to_string(N));
        EXPECT_EQ(Results(d), std::vector<std::string>(16, "~ ~"));
        Click(*d.ComputeBtn);
        analytic = Results(d);
        // Copied before the radio group is touched, because a new choice clears the captions and
        // the block is compared with the analytic results below.
        Click(*d.ClipboardBtn);
        clipboard = Clipboard()->AsText();
        d.RadioGroup1->SetItemIndex(0);
        EXPECT_EQ(Results(d), std::vector<std::string>(16, "~ ~")) << "a new choice clears the results";
        Click(*d.ComputeBtn);
        numerical = Results(d);
        // Units 9 to 16 make up one whole cell of eight units, so its averages must equal those of
        // the full ring.
        TypeText(*d.Edit1, "9");
        TypeText(*d.Edit2, "16");
        Click(*d.ComputeBtn);
        stretch = Results(d);
        Click(*d.QuitBtn);
    });
    EXPECT_EQ(header, "Total no. of elements is     64");
    EXPECT_EQ(analytic[1], " not available ");
    EXPECT_EQ(analytic[3], " not available ");
    // Entries 1 and 3 are left out because the analytic integration gives no number for them.
    for (int k : {0, 2, 4, 5})
        ExpectClose(Number(numerical[k]), Number(analytic[k]), 1e-3, 2e-6,
                    "average " + std::to_string(k + 1) + ": the cubic end-point rule over 0.5 to 2 m magnets");
    // sqrt(beta) averages lie between the root of the smallest and of the largest beta.
    EXPECT_GT(Number(numerical[1]), std::sqrt(Number(numerical[7])));
    EXPECT_LT(Number(numerical[1]), std::sqrt(Number(numerical[6])));
    double maxBx = -1e9, minBx = 1e9, maxDx = -1e9, minDz = 1e9;
    // Runs to N + 1 because 64 units have 65 boundaries; stopping at N would miss an extreme at
    // the end of the last unit.
    for (int i = 1; i <= N + 1; ++i) {
        maxBx = std::fmax(maxBx, BetaX[i]);
        minBx = std::fmin(minBx, BetaX[i]);
        maxDx = std::fmax(maxDx, DispX[i]);
        minDz = std::fmin(minDz, DispZ[i]);
    }
    // Comparing with StrFixed text checks the width of 12 and the six decimals as well as the
    // value.
    EXPECT_EQ(analytic[6], StrFixed(maxBx, 12, 6));
    EXPECT_EQ(analytic[7], StrFixed(minBx, 12, 6));
    EXPECT_EQ(analytic[10], StrFixed(maxDx, 12, 6));
    EXPECT_EQ(analytic[13], StrFixed(minDz, 12, 6));
    // One cell is 1 m of half-metre units, 2 m of four more and 4 m of two 2 m units, 7 m in all,
    // so eight cells give 56 m.
    const double C = 8 * (2 * 0.5 + 4 * 0.5 + 2 * 2.0);
    EXPECT_EQ(analytic[14], StrFixed(C, 12, 6));
    // Length over speed gives seconds, and 1e6 turns them into microseconds; 56 m at beta = 1
    // would take about 0.1868.
    EXPECT_EQ(analytic[15], StrFixed(C / (beta * 299792458.0) * 1e6, 12, 6));
    EXPECT_EQ(RelBeta, beta) << "the beam's working values are left as they were";
    // Units 9..16 are the second cell, the same averages (the cells are equal).
    EXPECT_EQ(stretch[14], StrFixed(C / 8, 12, 6));
    ExpectClose(Number(stretch[0]), Number(numerical[0]), 1e-9, 1e-6, "a periodic cell: the printed digits");
    EXPECT_EQ(DisplayCode, "SO");

    std::vector<std::string> got;
    std::string::size_type p = 0;
    while (p < clipboard.size()) {
        // Stepping over both characters of the line end keeps an empty line as an empty entry,
        // which is how got[18] comes about.
        const auto e = clipboard.find("\r\n", p);
        got.push_back(clipboard.substr(p, e - p));
        p = e + 2;
    }
    // One line for the time, one for the title, sixteen results and a closing empty line make 19,
    // so result k stands in line k + 2.
    ASSERT_EQ(got.size(), 19u);
    // Only the length can be checked, as the time differs from run to run.
    EXPECT_EQ(got[0].size(), 8u) << "the time of day: " << got[0];
    EXPECT_EQ(got[1], "OTHER BASIC DATA:");
    EXPECT_EQ(got[2], "Average beta-x [m] = " + analytic[0]);
    EXPECT_EQ(got[3], "Average of square root of beta-x [m1/2] =  not available ");
    EXPECT_EQ(got[17], "Revolution/transit time [1E-6 s] =" + analytic[15]);
    EXPECT_EQ(got[18], "");
}

TEST_F(OtherDatTest, IndicesAreCheckedAsTypedAndOrderedWhenComputing) {
    BuildFodoRing(8);
    ASSERT_NO_FATAL_FAILURE(AnalyseRing());
    // A snapshot of the stored indices beside the texts of their fields, because a refused entry
    // makes the two differ.
    struct Seen {
        int from, to;
        std::string edit1, edit2;
    };
    std::vector<Seen> seen;
    std::vector<bool> focusBack;
    std::string notebookCopy;
    // One answer for each expected message: the "x", the 65, and the computing attempt with both
    // still in the fields.
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK});
    Run([&](TOtherDataDlg& d) {
        auto look = [&] { seen.push_back({d.From, d.To, d.Edit1->Text(), d.Edit2->Text()}); };
        TypeText(*d.Edit1, "5");
        TypeText(*d.Edit2, "12");  // "1" then "12": no exchange while typing
        look();
        Click(*d.ComputeBtn);
        look();
        // Reversed on purpose: 7 and 5 are each valid, and computing must exchange the stored
        // indices and the texts of both fields.
        TypeText(*d.Edit1, "7");
        TypeText(*d.Edit2, "5");
        Click(*d.ComputeBtn);
        look();
        TypeText(*d.Edit1, "x");  // 1004 at once
        focusBack.push_back(d.ActiveControl() == d.Edit1);
        TypeText(*d.Edit2, "65");  // 1003: above N = 64
        focusBack.push_back(d.ActiveControl() == d.Edit2);
        look();
        Click(*d.ComputeBtn);  // the fields as they stand are refused: 1004 for Edit1
        focusBack.push_back(d.ActiveControl() == d.Edit1);
        EXPECT_EQ(d.ResultTexts[0]->Caption(), "~ ~");
        // Equal indices are a valid stretch of one unit.
        TypeText(*d.Edit1, "3");
        TypeText(*d.Edit2, "3");
        Click(*d.ComputeBtn);
        look();
        // Emptied first so that the count of 19 covers only the lines written by this click.
        NotebookLines.clear();
        Click(*d.NotebookBtn);
        notebookCopy = NotebookLines.size() == 19 ? NotebookLines[16] : "";
        Click(*d.QuitBtn);
    });
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].from, 5);
    EXPECT_EQ(seen[0].to, 12);
    EXPECT_EQ(seen[1].from, 5);
    EXPECT_EQ(seen[1].to, 12);
    EXPECT_EQ(seen[2].from, 5) << "exchanged when computing";
    EXPECT_EQ(seen[2].to, 7);
    EXPECT_EQ(seen[2].edit1, "5");
    EXPECT_EQ(seen[2].edit2, "7");
    EXPECT_EQ(seen[3].from, 5) << "a refused entry keeps the index";
    EXPECT_EQ(seen[3].to, 6) << "typed key by key: 6 was taken, 65 refused";
    EXPECT_EQ(seen[4].from, 3);
    EXPECT_EQ(seen[4].to, 3);
    EXPECT_EQ(focusBack, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>(3, "PLEASE RE-EDIT")));
    const std::string unreadable = "Cannot decipher parameter value.\r\nField: From entry to element index no.";
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{unreadable, "Index out of range of lattice.", unreadable}));
    // A single unit: its own length, a 2 m bend.
    EXPECT_EQ(notebookCopy, "Length of beam path [m] =     2.000000");
}

// The marker between two drifts has length 0, so a stretch from unit 2 to unit 2 leaves nothing to
// average over. The dialog must report this once and keep its placeholders instead of showing
// numbers.
TEST_F(OtherDatTest, StretchWithoutLengthStops) {
    SetNamedBeam(1, 1.0);
    AddUnit("D", "DRIFT", 1.0);
    AddUnit("M", "MARK", 0.0);
    AddUnit("D", "DRIFT", 1.0);
    session_->AnswerMessageBox(IDOK);
    std::vector<std::string> results;
    Run([&](TOtherDataDlg& d) {
        TypeText(*d.Edit1, "2");
        TypeText(*d.Edit2, "2");
        Click(*d.ComputeBtn);
        results = Results(d);
        Click(*d.QuitBtn);
    });
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "STOP");
    EXPECT_EQ(session_->Messages()[0].Text, "No results, length of lattice is zero");
    EXPECT_EQ(results, std::vector<std::string>(16, "~ ~"));
}

TEST_F(OtherDatTest, Screenshot) {
    BuildFodoRing(8);
    ASSERT_NO_FATAL_FAILURE(AnalyseRing());
    Run([&](TOtherDataDlg& d) {
        // The numerical choice fills the two averages that the analytic one reports as not
        // available.
        d.RadioGroup1->SetItemIndex(0);
        Click(*d.ComputeBtn);
        SaveWindowPng(d, Screenshot("other_basic_data"));
        Click(*d.QuitBtn);
    });
}

}  // namespace
}  // namespace latticor::testing

namespace latticor::testing {
namespace {

// The ring and line windows open both dialogs by their launchers' names.
TEST_F(OtherDatTest, LaunchersByName) {
    BuildFodoRing(8);
    ASSERT_NO_FATAL_FAILURE(AnalyseRing());
    // The launchers can be found by name only after this call, so it has to come before the
    // lookups.
    RegisterBeamDataDialogs();
    ASSERT_TRUE(LauncherRegistered("ExecOtherDataDlg"));
    ASSERT_TRUE(LauncherRegistered("ExecRelativisticDlg"));
    session_->AnswerModal<TOtherDataDlg>([](TOtherDataDlg& d) { Click(*d.QuitBtn); });
    EXPECT_EQ(RunLauncher("ExecOtherDataDlg", owner_.get()), 1);
    EXPECT_EQ(DisplayCode, "SO");
    // Starts as true so that the check below also fails if the callback never runs.
    bool okEnabled = true;
    session_->AnswerModal<TRelativisticDlg>([&](TRelativisticDlg& d) {
        okEnabled = d.OKBtn->Enabled();
        PressKey(*d.Edit1, VK_ESCAPE);
    });
    // Leaving with Escape gives 2, whereas the Quit button of the other dialog gave 1.
    EXPECT_EQ(RunLauncher("ExecRelativisticDlg", owner_.get()), 2);
    EXPECT_FALSE(okEnabled) << "opened from the ring window";
    EXPECT_EQ(session_->ModalCaptions(), (std::vector<std::string>{"OTHER  BASIC  DATA", "RELATIVISTIC  BEAM  DATA"}));
}

}  // namespace
}  // namespace latticor::testing
