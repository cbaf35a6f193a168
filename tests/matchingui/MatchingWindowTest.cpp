// Numerical matching as a user runs it: a FODO transfer line with its quadrupoles moved off a known solution,
// variables chosen on table 14, exit conditions weighted on table 15, Run 1 in the minimisation window, and back
// to the line window; the refusals, the dialogs' checks, the step touches and the links table.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <utility>

#include "MatchingFixture.h"
#include "analysis/InptLine.h"
#include "analysis/Wnd_Line.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/TempStore.h"
#include "core/NumberText.h"
#include "core/Layout.h"
#include "matchingui/Wnd_Anal.h"
#include "core/WindowRegistry.h"
#include "datasheet/MatchMarks.h"
#include "datasheet/SheetGeometry.h"
#include "editor/EditorWindows.h"
#include "editor/InptData.h"
#include "frame/Wnd_Main.h"
#include "matching/DirectSearch.h"
#include "matching/MatchObjective.h"
#include "matching/MatchState.h"
#include "matchingui/Dlg_BCon.h"
#include "matchingui/Dlg_Link.h"
#include "matchingui/Dlg_Step.h"
#include "matchingui/MatchingWindows.h"
#include "matchingui/Plt_NMin.h"
#include "matchingui/Wnd_Mtch.h"
#include "matching/Dlg_Lnk1.h"
#include "support/MenuShortcuts.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// The test's own transport of (beta, alpha) through the line: thick quadrupoles (k < 0 focusing in x) and drifts.
void Transport(double k, double l, bool x, double& beta, double& alpha) {
    const double K = x ? -k : k;  // focusing strength of the plane
    double m11, m12, m21, m22;
    if (K > 0) {
        const double s = std::sqrt(K);
        m11 = std::cos(s * l), m12 = std::sin(s * l) / s, m21 = -s * std::sin(s * l), m22 = m11;
    } else if (K < 0) {
        const double s = std::sqrt(-K);
        m11 = std::cosh(s * l), m12 = std::sinh(s * l) / s, m21 = s * std::sinh(s * l), m22 = m11;
    } else {
        m11 = 1, m12 = l, m21 = 0, m22 = 1;
    }
    const double gamma = (1 + alpha * alpha) / beta;
    const double b = m11 * m11 * beta - 2 * m11 * m12 * alpha + m12 * m12 * gamma;
    const double a = -m11 * m21 * beta + (m11 * m22 + m12 * m21) * alpha - m12 * m22 * gamma;
    beta = b;
    alpha = a;
}
void ExitOptics(double& bx, double& ax, double& bz, double& az) {
    bx = EntryBx, ax = EntryAx, bz = EntryBz, az = EntryAz;
    for (int i = 1; i <= UnitCount; ++i) {
        const bool quad = UnitType[i].view() == "QUADR";
        Transport(quad ? QuadK[i] : 0, UnitLength[i], true, bx, ax);
        Transport(quad ? QuadK[i] : 0, UnitLength[i], false, bz, az);
    }
}


TEST_F(MatchingWindowTest, RunOneMatchesFodoLineAndBackKeepsIt) {
    EXPECT_EQ(Mtch_Window->Caption(), "NUMERICAL MATCHING");
    EXPECT_EQ(UnitName[UnitCount + 3].view().substr(0, 10), "Beta-x [m]");
    EXPECT_EQ(UnitName[UnitCount + 3 + 24].view().substr(0, 10), "mu-x [rad]");
    ChooseQuadrupoles();
    Png(*Mtch_Window, "matching_window_table14");
    WeightExitTwiss();
    Png(*Mtch_Window, "matching_window_table15");
    // Move the quadrupoles off the solution; the wanted values stay those of the solution.
    for (int p : {2, 4, 6, 8}) QuadK[p] *= 1.03;
    RefreshMatchOptics();
    ASSERT_TRUE(ClickMenu(Item("Mini")));
    ASSERT_NE(MinWnd, nullptr);
    TMinWnd& w = *MinWnd;
    EXPECT_EQ(w.Caption(), "MATCHING  BY  MINIMISATION");
    EXPECT_GT(MismatchFactor(), 1.0);
    Png(w, "minimisation_before_run");
    RunOneUntilMatched(w);
    EXPECT_FALSE(w.Busy);
    const double f = MismatchFactor();
    EXPECT_LT(f, 1e-10);
    EXPECT_EQ(w.Touch[TouchU(3)]->Caption(), "Run 1");
    double bx, ax, bz, az;
    ExitOptics(bx, ax, bz, az);
    const double tol = std::sqrt(std::max(f, 1e-30) / 10) + 1e-9;  // a weighted square below f
    EXPECT_NEAR(bx, BetaX[UnitCount + 3], tol);
    EXPECT_NEAR(ax, AlphaX[UnitCount + 3], tol);
    EXPECT_NEAR(bz, BetaZ[UnitCount + 3], tol);
    EXPECT_NEAR(az, AlphaZ[UnitCount + 3], tol);
    w.Graph->Canvas().ClearTextLog();
    w.Graph->Invalidate();
    Png(w, "minimisation_after_run");

    // Back, then back to the line window with the matched lattice on its Twiss table.
    MouseDown(*w.Touch[TouchU(16)], 5, 5);
    MouseUp(*w.Touch[TouchU(16)], 5, 5);
    const double matchedQF = QuadK[2];
    ASSERT_TRUE(ClickMenu(Item("Prior")));
    ProcessEvents();
    EXPECT_EQ(WorkingWindow.view(), "line");
    EXPECT_EQ(TableId, 3);
    EXPECT_EQ(UnitName[UnitCount + 3], BlankName);
    EXPECT_EQ(LatticeCopyCount, 1);
    EXPECT_DOUBLE_EQ(QuadK[2], matchedQF);
    // The first lattice copy, which "Recover original lattice..." reads, is the matched lattice.
    QuadK[2] = 0;
    int status = 0, count = 0;
    LoadTempTables(status, 190, 191, count, 1);
    ASSERT_EQ(status, 1);
    EXPECT_DOUBLE_EQ(QuadK[2], matchedQF);
}

// The note on stopping stands in the plot's colours in the footer while Run 1 goes on, and it is gone once the
// run has ended (on the white of the footer's own colour it was yellow on white, and it stayed).
TEST_F(MatchingWindowTest, TheStopNoteIsReadableDuringARunAndGoneAfterIt) {
    ChooseQuadrupoles();
    WeightExitTwiss();
    for (int p : {2, 4, 6, 8}) QuadK[p] *= 1.03;
    RefreshMatchOptics();
    ASSERT_TRUE(ClickMenu(Item("Mini")));
    ASSERT_NE(MinWnd, nullptr);
    TMinWnd& w = *MinWnd;
    TCanvas& footer = w.GraphFooter->Canvas();
    footer.ClearTextLog();
    const std::string note = "\"STOP\" button will await end of cycle";
    bool busy = false;
    TColor ground = clWhite, written = clWhite;
    TRect box{};
    QueueUserAction([&] {
        busy = w.Busy;
        ground = footer.Pixel(2, 2);
        for (const TTextLogEntry& e : footer.TextLog())
            if (e.Text == note) {
                written = LoggedFont(e).Color();
                box = DrawnTextBox(e);
            }
    });
    RunOneUntilMatched(w);
    ProcessEvents();
    ASSERT_TRUE(busy) << "seen during the run";
    EXPECT_EQ(ground, ColorToRGB(ScreenColourBackground)) << "the footer in the plot's background";
    EXPECT_EQ(written, ColorToRGB(ScreenColourLine1));
    EXPECT_NE(written, ground);
    ASSERT_GT(box.Width(), 0);
    auto noteLeft = [&] {
        int left = 0;
        for (int x = box.Left; x < box.Right; ++x)
            for (int y = std::max(0, box.Top); y < std::min(box.Bottom, footer.Height()); ++y)
                if (footer.Pixel(x, y) != ColorToRGB(ScreenColourBackground)) ++left;
        return left;
    };
    EXPECT_EQ(noteLeft(), 0) << "pixels of the note left after the stopped run";
    // Run 1 again on the matched line ends at its first cycle, without a stop; the footer then names that end
    // in place of the note.
    footer.ClearTextLog();
    MouseDown(*w.Touch[TouchU(3)], 5, 5);
    MouseUp(*w.Touch[TouchU(3)], 5, 5);
    ProcessEvents();
    EXPECT_FALSE(w.Busy);
    ASSERT_FALSE(footer.TextLog().empty());
    EXPECT_EQ(footer.TextLog().back().Text, "Matched") << "the last text of the footer after the run that ended matched";
}

// Minimisation runs as a user repeats them: the lattice moved off the solution, Run 1 stopped by the Stop touch
// after a few cycles and resumed, ten times over. Each run lowers the mismatch or keeps it; the heap in use
// after the tenth repetition is within 1 % of that after the first.
TEST_F(MatchingWindowTest, MinimisationStoppedAndResumedTenTimesKeepsItsMemory) {
    ChooseQuadrupoles();
    WeightExitTwiss();
    ASSERT_TRUE(ClickMenu(Item("Mini")));
    ASSERT_NE(MinWnd, nullptr);
    TMinWnd& w = *MinWnd;
    // A watcher that presses Stop at its cycles-th visit while the run processes its messages.
    constexpr unsigned Watch = WM_USER + 78;
    int visits = 0, cycles = 0;
    w.SetMessageHandler(Watch, [&](TMessage&) {
        if (!w.Busy) return;
        if (++visits >= cycles) {
            MouseDown(*w.Touch[TouchU(3)], 5, 5);
            MouseUp(*w.Touch[TouchU(3)], 5, 5);
            return;
        }
        PostMessage(&w, Watch);
    });
    auto run = [&](int stopAt) {
        visits = 0;
        cycles = stopAt;
        PostMessage(&w, Watch);
        MouseDown(*w.Touch[TouchU(3)], 5, 5);
        MouseUp(*w.Touch[TouchU(3)], 5, 5);
        EXPECT_FALSE(w.Busy);
        EXPECT_EQ(w.Touch[TouchU(3)]->Caption(), "Run 1");
        EXPECT_GE(visits, stopAt) << "the run went on until the Stop";
    };
    std::size_t first = 0;
    for (int rep = 1; rep <= 10; ++rep) {
        SCOPED_TRACE(rep);
        for (int p : {2, 4, 6, 8}) QuadK[p] *= 1.03;
        RefreshMatchOptics();
        const double start = MismatchFactor();
        ASSERT_GT(start, 0.0);
        run(2);
        const double stopped = MismatchFactor();
        EXPECT_LE(stopped, start);
        run(4);
        EXPECT_LE(MismatchFactor(), stopped) << "the resumed run goes on from where the stopped one ended";
        w.Graph->Canvas().ClearDrawLog();
        w.Graph->Canvas().ClearTextLog();
        ProcessEvents();
        // The toolkit's font cache would count the fonts of earlier tests, which it frees on its own timer.
        EmptyToolkitCaches();
        if (rep == 1) first = HeapInUse();

        if (rep == 10) {
            const double change = (double(HeapInUse()) - double(first)) / double(first);
            EXPECT_LT(std::abs(change), 0.01) << "heap after the first repetition " << first << " bytes";
        }
    }
}

TEST_F(MatchingWindowTest, RefusalsAndAlreadyMatched) {
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(Item("Mini")));
    ChooseQuadrupoles();
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(Item("Mini")));
    WeightExitTwiss();
    ASSERT_TRUE(ClickMenu(Item("Mini")));
    ASSERT_NE(MinWnd, nullptr);
    session_->AnswerMessageBox(IDOK);
    MouseDown(*MinWnd->Touch[TouchU(3)], 5, 5);
    MouseUp(*MinWnd->Touch[TouchU(3)], 5, 5);
    const auto& m = session_->Messages();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].Text, "No matching variables have been chosen.");
    EXPECT_EQ(m[1].Text, "No boundary conditions have been activated.");
    EXPECT_EQ(m[0].Caption, "NO ACTION");
    EXPECT_EQ(m[2].Text.substr(0, 24), "Line is already matched.");
    EXPECT_EQ(MinWnd->Touch[TouchU(3)]->Caption(), "Run 1");
}

TEST_F(MatchingWindowTest, OutOfRangeNoScrollsToLimitColumn) {
    ChooseQuadrupoles();
    MatchLimitsAt[4][8] = QuadK[4] - 0.1;  // upper gradient limit below the value of variable 2 (at line 4)
    session_->AnswerMessageBoxes({IDNO, IDOK});
    ASSERT_TRUE(ClickMenu(Item("PrintDsply")));
    ASSERT_EQ(session_->Messages().size(), 2u);
    EXPECT_EQ(session_->Messages()[1].Text, "No data found for printing");
    EXPECT_EQ(session_->Messages()[0].Caption, "BEFORE CONTINUING: Variable  2 is out of range at line    4");
    EXPECT_EQ(TopRow, 4);
    EXPECT_EQ(ColumnOrder[FirstDataColumn + 3], 19);
    session_->AnswerMessageBox(IDYES);
    const double exitBeta = BetaX[UnitCount + 1];
    WeightExitTwiss();
    EXPECT_NE(BetaX[UnitCount + 1], exitBeta) << "the optics recalculated with the clamped gradient";
    EXPECT_DOUBLE_EQ(QuadK[4], MatchLimitsAt[4][8]) << "Yes clamps to the nearer bound";
}

TEST_F(MatchingWindowTest, DialogChecksAndStepTouches) {
    // Boundary conditions: 0 and N+2 are out of range, N+1 is accepted; nothing stored on a refusal.
    session_->AnswerModal<TBoundCond_Dlg>([](TBoundCond_Dlg& d) {
        Click(*d.CheckBox10);
        TypeText(*d.Edit1, "x");
        Click(*d.OKBtn);
    });
    session_->AnswerModal<TBoundCond_Dlg>([](TBoundCond_Dlg& d) {
        TypeText(*d.Edit1, std::to_string(UnitCount + 2));
        Click(*d.OKBtn);
        EXPECT_FALSE(MidPoint1On);
        Png(d, "boundary_conditions_dialog");
    });
    session_->AnswerModal<TBoundCond_Dlg>([](TBoundCond_Dlg& d) {
        Click(*d.CheckBox2);
        Click(*d.CheckBox3);
        EXPECT_FALSE(d.CheckBox2->Checked());
        TypeText(*d.Edit1, std::to_string(UnitCount + 1));
        Click(*d.OKBtn);
    });
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(ClickMenu(Item("BoundCon")));
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{"Cannot decipher parameter value.\r\nField: Enter lattice indice",
                                        "Index out of range of lattice."}));
    EXPECT_TRUE(MidPoint1On);
    EXPECT_EQ(MidPoint1, UnitCount + 1);
    EXPECT_TRUE(OppositeAlphasAtExit);
    session_->ClearMessages();

    // Steps: the bounds in order; 0.201 accepted.
    session_->AnswerModal<TSteps_Dlg>([](TSteps_Dlg& d) {
        EXPECT_EQ(d.Edit5->Text(), "Not needed");
        TypeText(*d.Edit1, "1.5");
        Click(*d.OKBtn);
        EXPECT_DOUBLE_EQ(StepLength, 0.1);
        Png(d, "steps_dialog");
    });
    session_->AnswerModal<TSteps_Dlg>([](TSteps_Dlg& d) {
        TypeText(*d.Edit1, "1");
        TypeText(*d.Edit2, "0.2011");
        Click(*d.OKBtn);
    });
    session_->AnswerModal<TSteps_Dlg>([](TSteps_Dlg& d) {
        TypeText(*d.Edit2, "0.201");
        TypeText(*d.Edit4, "-0.005");
        Click(*d.OKBtn);
    });
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(ClickMenu(Item("Step")));
    EXPECT_EQ(session_->MessageTexts(), (std::vector<std::string>{"Step is too large. Reduce to less than 1 m.",
                                                                  "Step is too large. Reduce to less than 0.2 rad."}));
    EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT");
    EXPECT_DOUBLE_EQ(StepLength, 1);
    EXPECT_DOUBLE_EQ(StepAngle, 0.201);

    // x 10 caps, x 0.1 divides.
    ChooseQuadrupoles();
    WeightExitTwiss();
    QuadK[2] *= 1.01;
    ASSERT_TRUE(ClickMenu(Item("Mini")));
    TMinWnd& w = *MinWnd;
    StepAngle = 0.2;
    StepScatterer = -0.005;
    w.RunTouch(TouchL(9));
    EXPECT_DOUBLE_EQ(StepAngle, 0.25);
    EXPECT_DOUBLE_EQ(StepScatterer, -0.01);
    w.RunTouch(TouchU(9));
    EXPECT_DOUBLE_EQ(StepAngle, 0.025);
    EXPECT_EQ(w.TouchCaption[2 * TouchU(11)], "") << "EWT only with scatterers in use";
    w.RunTouch(TouchU(11));
    EXPECT_EQ(w.DisplayMode, 1);
    ScatUseEmittances = true;
    for (int mode : {2, 3, 1}) {
        w.RunTouch(TouchU(11));
        EXPECT_EQ(w.DisplayMode, mode);
        EXPECT_EQ(w.TouchCaption[2 * TouchU(12)], mode == 3 ? "Wall" : "");
    }
}

TEST_F(MatchingWindowTest, StopDuringFirstPassAndCloseBoxStops) {
    DetuneMatchedSection(1.05);
    ASSERT_TRUE(ClickMenu(Item("Mini")));
    TMinWnd& w = *MinWnd;
    const double k6 = QuadK[6], k8 = QuadK[8];
    constexpr unsigned StopMsg = WM_USER + 78;
    bool stillMatching = false;
    w.SetMessageHandler(StopMsg, [&](TMessage&) {
        // The matching window's commands do nothing while the run goes on; Stop on another run touch ends it.
        ASSERT_TRUE(ClickMenu(Item("Prior")));
        CloseBox(*Mtch_Window);
        stillMatching = WorkingWindow.view() == "mtch" && Mtch_Window->Visible();
        MouseDown(*w.Touch[TouchL(4)], 5, 5);
        MouseUp(*w.Touch[TouchL(4)], 5, 5);
    });
    PostMessage(&w, StopMsg);
    w.Graph->Canvas().ClearDrawLog();
    // A frame is due when the run starts, so that the strokes before the stop are shown.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    MouseDown(*w.Touch[TouchU(3)], 5, 5);
    MouseUp(*w.Touch[TouchU(3)], 5, 5);
    EXPECT_FALSE(w.Busy);
    EXPECT_TRUE(stillMatching);
    // The closing of the cycle draws the trace panel again after the last trace stroke.
    const auto& draws = w.Graph->Canvas().DrawLog();
    std::size_t lastStroke = 0, lastPanel = 0;
    for (std::size_t k = 0; k < draws.size(); ++k) {
        if (draws[k].Kind == dkLine && draws[k].PenWidth == 6) lastStroke = k;
        if (draws[k].Kind == dkRectangle && draws[k].Points.size() == 2 &&
            draws[k].Points[0] == TPoint{RightPanelX - GraphUnit20, UpperAxisY + GraphUnit10} &&
            draws[k].Points[1] == TPoint{GraphWidth - GraphUnit20, LowerAxisY + HalfFrameHeight})
            lastPanel = k;
    }
    EXPECT_GT(lastStroke, 0u);
    EXPECT_GT(lastPanel, lastStroke);
    EXPECT_DOUBLE_EQ(QuadK[6], k6);
    EXPECT_DOUBLE_EQ(QuadK[8], k8);
    for (int t : {TouchU(3), TouchL(3), TouchU(4), TouchL(4)}) EXPECT_EQ(w.Touch[t]->Caption().substr(0, 4), "Run ");
    EXPECT_EQ(w.TouchCaption[2 * TouchL(4) + 1], " Run 4");

    // The close box during a run stops it.
    w.SetMessageHandler(StopMsg, [&](TMessage&) { CloseBox(w); });
    PostMessage(&w, StopMsg);
    MouseDown(*w.Touch[TouchU(3)], 5, 5);
    MouseUp(*w.Touch[TouchU(3)], 5, 5);
    EXPECT_FALSE(w.Busy);
    EXPECT_FALSE(w.Visible());
}

TEST_F(MatchingWindowTest, LinksTableTexts) {
    ASSERT_TRUE(ClickMenu(Item("ChoiceVar")));
    DoubleCell(9, 2);
    DoubleCell(9, 4);
    // The QF2 gradient linked to variable 2 (QD), as the link marks of table 14 record it.
    MatchCellText[6][6] = "Link V 2";
    MatchCellVar[6][6] = -2;
    MatchLinkRatio[2] = -0.5;
    session_->AnswerModal<TLinks_Dlg>([](TLinks_Dlg& d) {
        EXPECT_EQ(d.Caption(), "LINKS");
        EXPECT_EQ(d.StaticText[1]->Caption(), "No link");
        EXPECT_EQ(d.StaticText[25]->Caption(), "None");
        EXPECT_EQ(d.StaticText[49]->Caption().substr(0, 12), "Gradient  QF");
        EXPECT_EQ(d.StaticText[2]->Caption().substr(0, 13), "Gradient  QF2");
        EXPECT_EQ(d.StaticText[26]->Caption(), "   -0.5000");
        EXPECT_EQ(d.StaticText[50]->Caption().substr(0, 12), "Gradient  QD");
        EXPECT_EQ(d.StaticText[3]->Caption(), "");
        EXPECT_EQ(d.StaticText[51]->Caption(), "");
        Png(d, "links_table");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(Item("Links")));
    EXPECT_EQ(MatchLinks[2].Position, 6);
    EXPECT_EQ(MatchLinks[1].Position, 0);
}

TEST_F(MatchingWindowTest, RightButtonLinksACellToTheNewestVariable) {
    ASSERT_TRUE(ClickMenu(Item("ChoiceVar")));
    const auto rightPress = [](int column, int row) {
        const TRect& r = CellRects[column][row];
        MouseDown(*Mtch_Window->PaintData2, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, mbRight);
        ProcessEvents();
    };
    // Each refusal in its order, nothing changed by any of them.
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK, IDOK});
    rightPress(9, 4);  // no variable yet
    DoubleCell(9, 2);  // QF gradient: variable 1
    rightPress(9, 2);  // a chosen cell
    rightPress(4, 4);  // a length against a gradient
    rightPress(9, 1);  // "   --   ": a drift has no gradient, nothing at all
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{"No prior variable selected to link to.",
                                        "This variable is not \"Free\". \r\nFirst deselect variable, then reselect it as "
                                        "a LINK with RH mouse button.",
                                        "These variables are incompatible for linking.\r\nYou can link pairs of drifts, "
                                        "bending angles, edge angles and gradients."}));
    EXPECT_EQ(session_->Messages()[1].Caption, "NOT FREE");
    EXPECT_EQ(session_->Messages()[2].Caption, "INCOMPATIBLE");
    EXPECT_EQ(MatchCellText[4][6].view(), FreeMark);
    session_->ClearMessages();

    // Cancel links nothing; OK with -0.5 links QD (and its namesakes) to variable 1.
    session_->AnswerModal<TLink_Dlg>([](TLink_Dlg& d) { Click(*d.CancelBtn); });
    rightPress(9, 4);
    EXPECT_EQ(MatchCellVar[4][6], 0);
    session_->AnswerModal<TLink_Dlg>([](TLink_Dlg& d) {
        EXPECT_EQ(d.Label2->Caption(), "Ratio of (Link VAR)/(VAR 1)=");
        TypeText(*d.Edit1, "-0.5");
        Click(*d.OKBtn);
    });
    rightPress(9, 4);
    EXPECT_EQ(MatchCellText[4][6].view(), "Link V 1");
    EXPECT_EQ(MatchCellVar[4][6], -1);
    EXPECT_DOUBLE_EQ(MatchLinkRatio[1], -0.5);
    Png(*Mtch_Window, "matching_window_link");
    // A second link of the same variable is refused.
    session_->AnswerMessageBox(IDOK);
    rightPress(9, 6);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "EXISTING LINK");
    EXPECT_EQ(MatchCellVar[6][6], 0);

    // The link acts in the runs: a step of variable 1 moves QD by -0.5 times QF's new value.
    CollectMatchVariables();
    EXPECT_EQ(MatchLinks[1].Position, 4);
    bool ok = false;
    SetMatchVariable(ok, 1, QuadK[2] * 1.01);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(QuadK[4], -0.5 * QuadK[2]);
}

// Runs 2 to 4 on the FODO line: each lowers the factor; a stop queued during the run ends the call at the run's
// working point, recalculated; the window's drawings of the run (spread bars, direction star) on its canvas.
TEST_F(MatchingWindowTest, RunsTwoToFourLowerTheFactorAndStopAtTheWorkingPoint) {
    DetuneMatchedSection(1.03);
    ASSERT_TRUE(ClickMenu(Item("Mini")));
    TMinWnd& w = *MinWnd;
    struct TRun {
        int touch;
        const char* name;
        int stopAfter;  // watcher calls, one per iteration of the run
        const char* png;
    };
    const TRun runs[] = {{TouchL(3), "Run 2", 30, "minimisation_run2_spread"},
                         {TouchU(4), "Run 3", 10, "minimisation_run3_star"},
                         {TouchL(4), "Run 4", 3, nullptr}};
    constexpr unsigned Watch = WM_USER + 79;
    for (const TRun& r : runs) {
        SCOPED_TRACE(r.name);
        const double before = MismatchFactor();
        int calls = 0;
        w.SetMessageHandler(Watch, [&](TMessage&) {
            if (!w.Busy) return;
            if (++calls < r.stopAfter) {
                PostMessage(&w, Watch);
                return;
            }
            if (r.png) Png(w, r.png);
            MouseDown(*w.Touch[r.touch], 5, 5);
            MouseUp(*w.Touch[r.touch], 5, 5);
        });
        PostMessage(&w, Watch);
        w.Graph->Canvas().ClearDrawLog();
        MouseDown(*w.Touch[r.touch], 5, 5);
        MouseUp(*w.Touch[r.touch], 5, 5);
        EXPECT_FALSE(w.Busy);
        EXPECT_EQ(calls, r.stopAfter);
        EXPECT_EQ(w.Touch[r.touch]->Caption(), r.name);
        const double after = MismatchFactor();
        EXPECT_LT(after, before);
        // The tables describe the lattice as the run left it.
        RefreshMatchOptics();
        EXPECT_DOUBLE_EQ(MismatchFactor(), after);
        const auto& draws = w.Graph->Canvas().DrawLog();
        const auto drawn = [&](auto pred) { return std::any_of(draws.begin(), draws.end(), pred); };
        if (r.touch == TouchL(3)) {
            EXPECT_TRUE(drawn([](const TDrawLogEntry& d) { return d.Kind == dkLine && d.PenColor == PrinterPenLine3.Color; }))
                << "spread bars";
        }
        if (r.touch == TouchU(4)) {
            EXPECT_TRUE(drawn([](const TDrawLogEntry& d) { return d.Kind == dkPolyline && d.PenColor == 0x008000; }))
                << "direction star";
        }
    }
}

bool Apart(const TRect& a, const TRect& b) {
    return a.Right <= b.Left || b.Right <= a.Left || a.Bottom <= b.Top || b.Bottom <= a.Top;
}

// Run 1's trace as a user sees it frame by frame: the line "Cycle n Mismatch Factor=" after a pass stays inside
// the trace panel and clear of the numbers of the variables.
TEST_F(MatchingWindowTest, RunOneCycleLinesKeepClearOfTheVariableNumbers) {
    DetuneMatchedSection(1.03);
    // At the narrower screen a line does not fit the panel and is written on two.
    AtEachScreen([&](TMinWnd& w) {
        TCanvas& c = w.Graph->Canvas();
        constexpr unsigned Watch = WM_USER + 81;
        const auto cycleLines = [&c] {
            int n = 0;
            for (const TTextLogEntry& e : c.TextLog()) n += e.Text.starts_with("Cycle ");
            return n;
        };
        // Every held drawing is shown at once; once the first pass has written its line, the run is stopped
        // during the second pass, which ends the cycle.
        w.SetMessageHandler(Watch, [&](TMessage&) {
            if (!w.Busy) return;
            w.ShowRunPanels(c);
            if (cycleLines() > 0) {
                MouseDown(*w.Touch[TouchU(3)], 5, 5);
                MouseUp(*w.Touch[TouchU(3)], 5, 5);
                return;
            }
            PostMessage(&w, Watch);
        });
        c.ClearTextLog();
        PostMessage(&w, Watch);
        MouseDown(*w.Touch[TouchU(3)], 5, 5);
        MouseUp(*w.Touch[TouchU(3)], 5, 5);
        w.SetMessageHandler(Watch, nullptr);
        ASSERT_FALSE(w.Busy);
        // The cycle lines with the factors written under them, and the variable numbers.
        std::vector<TRect> numbers, lines;
        const auto& log = c.TextLog();
        for (std::size_t k = 0; k < log.size(); ++k) {
            const TTextLogEntry& e = log[k];
            if (!e.InRect || e.Rect.Left < RightPanelX - GraphUnit20 || e.Rect.Top <= UpperAxisY + GraphUnit40)
                continue;
            if (e.Text.starts_with("Cycle ")) {
                lines.push_back(DrawnTextBox(e));
                if (e.Text.ends_with("=") && k + 1 < log.size()) lines.push_back(DrawnTextBox(log[k + 1]));
            } else if (e.Text.size() == 2) {
                numbers.push_back(DrawnTextBox(e));
            }
        }
        ASSERT_FALSE(lines.empty());
        ASSERT_GE(numbers.size(), 4u) << "the numbers of the four variables";
        const TRect panel{RightPanelX - GraphUnit20, UpperAxisY + GraphUnit40, GraphWidth - GraphUnit20,
                          LowerAxisY + HalfFrameHeight};
        for (const TRect& l : lines) {
            EXPECT_TRUE(l.Left > panel.Left && l.Right < panel.Right && l.Top > panel.Top && l.Bottom < panel.Bottom)
                << "a cycle line from x " << l.Left << " to " << l.Right << " leaves the trace panel";
            for (const TRect& n : numbers)
                EXPECT_TRUE(Apart(l, n)) << "a cycle line at y " << l.Top << " over a number at y " << n.Top;
        }
    });
}

// Runs 2 to 4 write the factor again at every step: each time on a cleared box, never a heading over a heading.
TEST_F(MatchingWindowTest, FactorBoxIsClearedBeforeItsHeadingIsWrittenAgain) {
    DetuneMatchedSection(1.03);
    ASSERT_TRUE(ClickMenu(Item("Mini")));
    TMinWnd& w = *MinWnd;
    TCanvas& c = w.Graph->Canvas();
    constexpr unsigned Watch = WM_USER + 82;
    int calls = 0;
    w.SetMessageHandler(Watch, [&](TMessage&) {
        if (!w.Busy) return;
        if (++calls < 20) {
            PostMessage(&w, Watch);
            return;
        }
        MouseDown(*w.Touch[TouchL(3)], 5, 5);
        MouseUp(*w.Touch[TouchL(3)], 5, 5);
    });
    c.ClearTextLog();
    c.ClearDrawLog();
    PostMessage(&w, Watch);
    MouseDown(*w.Touch[TouchL(3)], 5, 5);
    MouseUp(*w.Touch[TouchL(3)], 5, 5);
    w.SetMessageHandler(Watch, nullptr);
    ASSERT_FALSE(w.Busy);
    std::vector<TRect> headings;
    for (const TTextLogEntry& e : c.TextLog())
        if (e.Text.starts_with("Mismatch Factor=")) headings.push_back(DrawnTextBox(e));
    ASSERT_GE(headings.size(), 3u) << "the factor is written at the opening and at the steps";
    const auto covers = [](const TDrawLogEntry& d, const TRect& t) {
        if ((d.Kind != dkFillRect && d.Kind != dkRectangle) || d.BrushStyle != bsSolid ||
            d.BrushColor != TColor(ScreenColourBackground) || d.Points.size() != 2)
            return false;
        const TPoint a = d.Points[0], b = d.Points[1];
        return std::min(a.X, b.X) <= t.Left && std::max(a.X, b.X) >= t.Right && std::min(a.Y, b.Y) <= t.Top &&
               std::max(a.Y, b.Y) >= t.Bottom;
    };
    for (const TRect& h : headings) {
        int clearings = 0;
        for (const TDrawLogEntry& d : c.DrawLog()) clearings += covers(d, h);
        EXPECT_GE(clearings, int(headings.size())) << "a heading drawn " << headings.size() << " times on a box cleared "
                                                  << clearings << " times smears";
    }
}

// The help beside the graphs is written whole inside its panel at either screen: no line runs past the end of the
// room it is given.
TEST_F(MatchingWindowTest, HelpLinesFitTheirPanelAtEitherScreen) {
    ChooseQuadrupoles();
    WeightExitTwiss();
    AtEachScreen([&](TMinWnd& w) {
        TCanvas& c = w.Graph->Canvas();
        c.ClearTextLog();
        w.RepaintPlot();
        ProcessEvents();
        int lines = 0;
        for (const TTextLogEntry& e : c.TextLog()) {
            if (!e.InRect || e.Rect.Left != RightPanelX || e.Rect.Top <= UpperAxisY + GraphUnit40) continue;
            ++lines;
            const TRect box = DrawnTextBox(e);
            EXPECT_LE(box.Right, e.Rect.Right) << "\"" << e.Text << "\" is cut off";
        }
        EXPECT_GE(lines, 12) << "the help lines";
    });
}

TEST_F(MatchingWindowTest, SimplexRefusesAPinnedVariable) {
    ChooseQuadrupoles();
    WeightExitTwiss();
    QuadK[2] *= 1.03;
    RefreshMatchOptics();
    // Variable 3 (QF2 at line 6) may not move at all.
    MatchLimitsAt[6][7] = MatchLimitsAt[6][8] = QuadK[6];
    ASSERT_TRUE(ClickMenu(Item("Mini")));
    TMinWnd& w = *MinWnd;
    const double k[4] = {QuadK[2], QuadK[4], QuadK[6], QuadK[8]};
    session_->AnswerMessageBox(IDOK);
    MouseDown(*w.Touch[TouchL(3)], 5, 5);
    MouseUp(*w.Touch[TouchL(3)], 5, 5);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Text, "Limits are too tight for variable   3");
    EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE EDIT");
    EXPECT_FALSE(w.Busy);
    EXPECT_EQ(w.Touch[TouchL(3)]->Caption(), "Run 2");
    int i = 0;
    for (int p : {2, 4, 6, 8}) EXPECT_NEAR(QuadK[p], k[i++], 1e-15) << "line " << p;
}

// With every variable held at its value by its limits the gradient of Run 3 is zero: the run ends by itself,
// names the end in the footer and leaves the lattice as it was. (A watcher presses Stop after 50 rounds of the
// window's run loop, so a run that went on would end too, later, unnamed.)
TEST_F(MatchingWindowTest, RunThreeEndsWhenTheGradientVanishes) {
    DetuneMatchedSection(1.03);
    for (int p : {2, 4, 6, 8}) MatchLimitsAt[p][7] = MatchLimitsAt[p][8] = QuadK[p];
    ASSERT_TRUE(ClickMenu(Item("Mini")));
    TMinWnd& w = *MinWnd;
    const double k[4] = {QuadK[2], QuadK[4], QuadK[6], QuadK[8]};
    const double before = MismatchFactor();
    ASSERT_GT(before, 1e-6);
    constexpr unsigned Watch = WM_USER + 80;
    int rounds = 0;
    w.SetMessageHandler(Watch, [&](TMessage&) {
        if (!w.Busy) return;
        if (++rounds < 50) {
            PostMessage(&w, Watch);
            return;
        }
        MouseDown(*w.Touch[TouchU(4)], 5, 5);
        MouseUp(*w.Touch[TouchU(4)], 5, 5);
    });
    PostMessage(&w, Watch);
    w.GraphFooter->Canvas().ClearTextLog();
    MouseDown(*w.Touch[TouchU(4)], 5, 5);
    MouseUp(*w.Touch[TouchU(4)], 5, 5);
    EXPECT_FALSE(w.Busy);
    EXPECT_LT(rounds, 50) << "the run ended before the Stop";
    EXPECT_EQ(w.Touch[TouchU(4)]->Caption(), "Run 3");
    EXPECT_EQ(w.RunStatusText, "Zero gradient");
    const auto& texts = w.GraphFooter->Canvas().TextLog();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().Text, "Zero gradient") << "the footer names the end";
    int i = 0;
    for (int p : {2, 4, 6, 8}) EXPECT_EQ(QuadK[p], k[i++]) << "line " << p;
    EXPECT_DOUBLE_EQ(MismatchFactor(), before);
}

// The texts the minimisation window's paint drew, with their rectangles.

std::vector<TTextLogEntry> PaintedTexts(TMinWnd& w) {
    TCanvas& c = w.Graph->Canvas();
    c.ClearTextLog();
    c.ClearDrawLog();
    w.PaintPlot();
    return c.TextLog();
}

TEST_F(MatchingWindowTest, MinimisationDisplayTableAndFactor) {
    ChooseQuadrupoles();
    WeightExitTwiss();
    ASSERT_TRUE(ClickMenu(Item("Mini")));
    TMinWnd& w = *MinWnd;
    const int n = UnitCount;
    // Texts of the value rows of the matching table: row k (1..) starts at GraphUnit20 + GraphUnit2 + (k-1) GraphUnit20.
    const auto rowTexts = [&](const std::vector<TTextLogEntry>& log, int k) {
        std::vector<std::string> v;
        const int y = GraphUnit20 + GraphUnit2 + (k - 1) * GraphUnit20;
        for (const auto& e : log)
            if (e.InRect && e.Rect.Top == y && e.Rect.Left >= GraphUnit100 + GraphUnit10 && e.Rect.Left < RightPanelX)
                v.push_back(e.Text);
        return v;
    };
    const auto count = [](const std::vector<TTextLogEntry>& log, const std::string& t) {
        int k = 0;
        for (const auto& e : log) k += e.Text == t;
        return k;
    };
    struct Case {
        bool mid1, mid2;
        int rows;
    };
    for (const Case& c : {Case{false, false, 3}, Case{true, false, 5}, Case{true, true, 7}}) {
        MidPoint1On = c.mid1;
        MidPoint2On = c.mid2;
        MidPoint1 = 3;
        MidPoint2 = 5;
        const auto log = PaintedTexts(w);
        EXPECT_EQ(count(log, "Actual") + count(log, "Desired"), c.rows) << c.mid1 << c.mid2;
        EXPECT_FALSE(rowTexts(log, c.rows).empty()) << "the last row";
        EXPECT_TRUE(rowTexts(log, c.rows + 1).empty());
    }
    MidPoint1On = MidPoint2On = false;

    // Wanted values only where weighted; the special conditions replace them, opposite alphas winning.
    WeightExitBetaZ = 0;
    WeightExitAlphaX = WeightExitAlphaZ = 0;
    BetaZ[n + 3] = 123;
    auto desired = rowTexts(PaintedTexts(w), 3);
    EXPECT_EQ(desired, (std::vector<std::string>{StrFixed(BetaX[n + 3], 9, 3)}));
    EqualBetasAtExit = true;
    WeightExitAlphaX = 1;
    EqualAlphasAtExit = OppositeAlphasAtExit = true;
    desired = rowTexts(PaintedTexts(w), 3);
    EXPECT_EQ(desired, (std::vector<std::string>{" bx= bz  ", " ax=-az  "}));
    EqualBetasAtExit = EqualAlphasAtExit = OppositeAlphasAtExit = false;

    const auto log = PaintedTexts(w);
    std::string factor;
    for (const auto& e : log)
        if (e.Text.starts_with("Mismatch Factor=")) factor = e.Text.substr(16);
    EXPECT_EQ(factor.size(), 12u);
    EXPECT_EQ(factor, StrSci(MismatchFactor(), 12));
    EXPECT_EQ(count(log, "mux"), 1) << "phases without scatterers";
    EXPECT_EQ(count(log, "E W T   =   Cycles the graphs of"), 0);

    // A line of no length: frames and labels, no curve and no lattice bar.
    for (int i = 1; i <= n; ++i) UnitLength[i] = 0;
    w.RescaleGraph(1);
    PaintedTexts(w);
    int polylines = 0;
    for (const auto& d : w.Graph->Canvas().DrawLog()) polylines += d.Kind == dkPolyline;
    EXPECT_EQ(polylines, 0);
    EXPECT_EQ(w.UpperHMax, 0.0);
}

TEST_F(MatchingWindowTest, SaveAsWritesTheMatchedLattice) {
    ChooseQuadrupoles();
    WeightExitTwiss();
    QuadK[2] = -0.777;
    ASSERT_TRUE(ClickMenu(Item("Mini")));
    const std::string file = (dir_ / "matched.lat").string();
    session_->AnswerFileDialog([&](TFileDialog& d) {
        EXPECT_EQ(d.Title, "SAVE LATTICE DATA");
        EXPECT_EQ(d.DefaultExt, "lat");
        d.FileName = file;
        return true;
    });
    MinWnd->RunTouch(TouchU(14));
    EXPECT_EQ(LatticeName.view(), "matched");
    EXPECT_EQ(Settings.LatticePath, file);
    QuadK[2] = 0;
    int status = -1;
    ReadLatticeFile(file, status, false);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(QuadK[2], -0.777);

    // Saved again over that file: No to the question keeps it, and the dialog opened again is cancelled.
    QuadK[2] = -0.5;
    session_->AnswerFileDialog(file);
    session_->CancelFileDialog();
    session_->AnswerMessageBox(IDNO);
    MinWnd->RunTouch(TouchU(14));
    EXPECT_EQ(session_->MessageCaptions().back(), "SAVE LATTICE DATA");
    ReadLatticeFile(file, status, false);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(QuadK[2], -0.777) << "the file was kept";
}

TEST_F(MatchingWindowTest, AnalyticWindowCommandsGoBack) {
    ASSERT_TRUE(ClickMenu(Item("Prior")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "line");
    ASSERT_TRUE(WorkingWindowRegistered("anal"));
    Line_Window->SwitchTo("anal", true);
    ProcessEvents();
    EXPECT_EQ(WorkingWindow.view(), "anal");
    EXPECT_EQ(PrevWorkingWindow.view(), "line");
    ASSERT_NE(Anal_Window, nullptr);
    EXPECT_EQ(Anal_Window->Caption(), "ANALYTIC MATCHING");
    ASSERT_TRUE(ClickMenu(*Anal_Window->Item("Doublet (search)...")));
    ProcessEvents();
    EXPECT_EQ(WorkingWindow.view(), "line") << "a command requests the switch back";
    Line_Window->SwitchTo("anal", true);
    ProcessEvents();
    EXPECT_EQ(Anal_Window->Item("Quit_QUARN")->Caption(), "&Quit Latticor");
    session_->ClearMessages();
    session_->AnswerMessageBox(IDNO);
    ASSERT_TRUE(ClickMenu(*Anal_Window->Item("Quit_QUARN")));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
    EXPECT_EQ(WorkingWindow.view(), "quit");
}

TEST_F(MatchingWindowTest, EveryMenuShortcutOfTheMatchingWindowsWorksWhereverTheFocusSits) {
    EXPECT_GE(CheckEveryMenuShortcut(*Mtch_Window), 8);
    ASSERT_TRUE(ClickMenu(Item("Prior")));
    ProcessEvents();
    Line_Window->SwitchTo("anal", true);
    ProcessEvents();
    ASSERT_NE(Anal_Window, nullptr);
    EXPECT_EQ(CheckEveryMenuShortcut(*Anal_Window), 7);
}

TEST_F(MatchingWindowTest, ScatterersSwitchRowsNineAndTenToEmittances) {
    const int n = UnitCount;
    EXPECT_TRUE(MatchPhases);
    EXPECT_EQ(UnitName[n + 3 + 27].view().substr(0, 10), "mu-z [rad]");
    EXPECT_EQ(UnitAlias[n + 3 + 25].view().substr(0, 6), "Wanted");
    ASSERT_TRUE(ClickMenu(Item("Prior")));
    ProcessEvents();
    ScatterersPresent = ScatterersOn = true;
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("NMatch")));
    ProcessEvents();
    EXPECT_TRUE(ScatUseEmittances);
    EXPECT_FALSE(MatchPhases);
    EXPECT_EQ(UnitName[n + 3 + 24].view(), "Ex[Pi mm mr]");
    EXPECT_EQ(UnitName[n + 3 + 27].view(), "Ez[Pi mm mr]");
    session_->AnswerModal<TSteps_Dlg>([](TSteps_Dlg& d) {
        EXPECT_TRUE(d.Edit6->Enabled()) << "the scatterer step is needed now";
        EXPECT_EQ(d.Edit6->Text(), "0.0010000000");
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(Item("Step")));
}

}  // namespace
}  // namespace latticor::testing
