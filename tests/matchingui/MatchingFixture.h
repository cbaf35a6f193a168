// The start of the numerical matching window tests: a FODO transfer line with the line window analysed and the
// matching window opened from it, the variables and exit conditions chosen as a user does, and Run 1 of the
// minimisation window driven to the match. The benchmarks of the window use the same start.
#pragma once

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "AnalysisFixture.h"
#include "analysis/InptLine.h"
#include "analysis/Wnd_Line.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/WindowRegistry.h"
#include "datasheet/MatchMarks.h"
#include "datasheet/SheetGeometry.h"
#include "editor/EditorWindows.h"
#include "editor/InptData.h"
#include "frame/Wnd_Main.h"
#include "matchingui/Dlg_BCon.h"
#include "matchingui/MatchingWindows.h"
#include "matchingui/Plt_NMin.h"
#include "matchingui/Wnd_Anal.h"
#include "matchingui/Wnd_Mtch.h"
#include "matching/Dlg_Lnk1.h"
#include "matching/MatchState.h"
#include "platform/Testing.h"

namespace latticor::testing {


// The FODO line: four quadrupole series between drifts, entry beta 8 m / 3 m, alpha 0.5 / -0.3.
inline TRefCase FodoLine() {
    TRefCase c;
    c.Mass = 0.938272;
    c.Energy = 2.0;
    c.Pc = std::sqrt(c.Energy * c.Energy - c.Mass * c.Mass);
    const double k1l[4] = {0.35, -0.4, 0.3, -0.25};
    const char* names[4] = {"QF", "QD", "QF2", "QD2"};
    for (int q = 0; q < 4; ++q) {
        c.Elements.push_back({"D" + std::to_string(q + 1), "DRIFT", 2.0});
        c.Elements.push_back({names[q], "QUADRUPOLE", 0.5, 0, k1l[q]});
    }
    c.Elements.push_back({"DEND", "DRIFT", 1.5});
    return c;
}
constexpr double EntryBx = 8, EntryAx = 0.5, EntryBz = 3, EntryAz = -0.3;

class MatchingWindowTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
        RegisterMatchingWindows();
        RegisterEditorWindows();
        ASSERT_TRUE(Start());
        LoadRefCase(FodoLine());
        session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) {
            TypeText(*d.Edit1, "8");
            TypeText(*d.Edit2, "0.5");
            TypeText(*d.Edit3, "3");
            TypeText(*d.Edit4, "-0.3");
            TypeText(*d.Edit5, "0");
            TypeText(*d.Edit6, "0");
            TypeText(*d.Edit7, "0");
            TypeText(*d.Edit8, "0");
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
        ASSERT_NE(Line_Window, nullptr);
        ASSERT_TRUE(ClickMenu(*Line_Window->Item("NMatch")));
        ProcessEvents();
        ASSERT_NE(Mtch_Window, nullptr);
        ASSERT_EQ(WorkingWindow.view(), "mtch");
    }
    void TearDown() override {
        MinWnd = nullptr;
        Mtch_Window = nullptr;
        Anal_Window = nullptr;
        AnalysisTest::TearDown();
    }
    TMenuItem& Item(const char* name) { return *Mtch_Window->Item(name); }
    static void Png(TForm& f, const std::string& name) {
        ProcessEvents();
        SaveWindowPng(f, std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name + ".png");
    }
    // The four quadrupole series as variables, chosen on table 14 through the marks of its double click.
    void ChooseQuadrupoles() {
        ASSERT_TRUE(ClickMenu(Item("ChoiceVar")));
        EXPECT_EQ(TableId, 14);
        for (int p : {2, 4, 6, 8}) {
            EXPECT_EQ(MatchCellText[p][6].view(), FreeMark);
            DoubleCell(9, p);
            EXPECT_EQ(MatchCellVar[p][6], p / 2);
        }
        EXPECT_EQ(MatchVarCount, 4);
    }
    // Exit betas and alphas wanted at their present values, weighted 10, on table 15.
    void WeightExitTwiss(bool accept = true) {
        session_->AnswerModal<TBoundCond_Dlg>([accept](TBoundCond_Dlg& d) { Click(accept ? *d.OKBtn : *d.CancelBtn); });
        ASSERT_TRUE(ClickMenu(Item("BoundCon")));
        if (!accept) return;
        EXPECT_EQ(TableId, 15);
        for (int q = 1; q <= 4; ++q) {
            session_->AnswerModal<TInputDialog>([](TInputDialog& d) {
                TypeText(*d.Edit1, "10");
                Click(*d.OKBtn);
            });
            DoubleCell(7, 3 * q);
            EXPECT_EQ(MatchConditions[q][12], 10.0);
        }
    }
    // The quadrupoles as variables and the exit Twiss weighted, then the quadrupoles moved off the solution by
    // factor; the wanted values stay those of the solution.
    void DetuneMatchedSection(double factor) {
        ChooseQuadrupoles();
        WeightExitTwiss();
        for (int p : {2, 4, 6, 8}) QuadK[p] *= factor;
        RefreshMatchOptics();
    }
    // The minimisation window at each of two screens, opened with the drawing tools and units of the screen, the
    // check run on it and the window left by Back: the working area of a 1,024 x 768 screen under a title bar
    // (where the narrower font face is used), then a 1,600 x 1,000 screen.
    void AtEachScreen(const std::function<void(TMinWnd&)>& check) {
        for (const auto& [width, height] : {std::pair{1024, 729}, std::pair{1600, 1000}}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            SetScreenSize(width, height);
            ScaleToScreen();
            CreateDrawingTools();
            ASSERT_TRUE(ClickMenu(Item("Mini")));
            ASSERT_NE(MinWnd, nullptr);
            check(*MinWnd);
            MouseDown(*MinWnd->Touch[TouchU(16)], 5, 5);
            MouseUp(*MinWnd->Touch[TouchU(16)], 5, 5);
            ProcessEvents();
        }
    }
    // A double click on screen cell (column, row) of the data panel.
    void DoubleCell(int column, int row) {
        const TRect& r = CellRects[column][row];
        DoubleClick(*Mtch_Window->PaintData2, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        ProcessEvents();
    }
    // Run 1 pressed until the mismatch factor is below 1e-10: a watcher presses Stop once it is, or once a whole
    // cycle has moved nothing (the steps then are too coarse for the valley: the steps are divided by 10 and Run 1
    // pressed again), at most 12 times. Returns the number of runs; with afterStop, adds the seconds from each
    // Stop to the end of its run (the closing of the cycle, the optics pass, the display hold, the rescaling).
    static int RunOneUntilMatched(TMinWnd& w, double* afterStop = nullptr);
};

}  // namespace latticor::testing
