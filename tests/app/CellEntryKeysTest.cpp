// The keyboard round a cell's entry box in every working window that opens one, with the whole program: the box
// gives the keyboard back to the sheet it was opened from (not to the main form), the next click moves the
// cursor, the next Enter opens the box again, and each value lands in the cell the user chose.
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ProgramWalk.h"
#include "analysis/AnalysisWindow.h"
#include "analysis/InptLine.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "datasheet/CellTexts.h"
#include "platform/Canvas.h"
#include "datasheet/SheetGeometry.h"
#include "editor/InptData.h"
#include "frame/Wnd_Qarn.h"
#include "matchingui/Dlg_BCon.h"
#include "platform/Testing.h"

namespace latticor::testing {
namespace {

TPoint CellCentre(int column, int row) {
    const TRect& r = CellRects[column][row];
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// The screen column (4..10) that shows a logical column, or 0.
int ScreenColumnOf(int logical) {
    for (int c = 4; c <= 10; ++c)
        if (LogicalColumnAt(FirstDataColumn + c - 1) == logical) return c;
    return 0;
}

// The paint box of a screen column: the index columns 1..3 or the data columns.
TPaintBox& SheetPart(TQuarn_Window& w, int column) { return column <= 3 ? *w.PaintData1 : *w.PaintData2; }

// The text a cell of the sheet shows: the last one drawn into it, without its padding.
std::string Shown(TQuarn_Window& w, int row, int column) {
    const TRect& cell = CellRects[column][row];
    const auto& log = SheetPart(w, column).Canvas().TextLog();
    for (auto e = log.rbegin(); e != log.rend(); ++e) {
        const TPoint at = e->InRect ? TPoint{(e->Rect.Left + e->Rect.Right) / 2, (e->Rect.Top + e->Rect.Bottom) / 2}
                                    : TPoint{e->X + 1, e->Y + 1};
        if (at.X >= cell.Left && at.X < cell.Right && at.Y >= cell.Top && at.Y < cell.Bottom &&
            e->Text.find_first_not_of(' ') != std::string::npos)
            return e->Text.substr(e->Text.find_first_not_of(' '), e->Text.find_last_not_of(' ') + 1);
    }
    return "nothing";
}

// One working window that opens the entry box: how the sheet is made ready, the logical column typed into (2 and
// 3: the name and type columns), the screen rows chosen in turn, and whether Enter opens the box there (elsewhere
// the double click does).
struct TEntryWindow {
    const char* name;
    const char* window;
    std::function<void(TQuarn_Window&, Session&)> ready;
    int logical;
    std::vector<int> rows;
    bool enterOpens;
    std::function<void(Session&)> afterEntry = nullptr;  // answers the dialogs that follow an entry
};

void PrintTo(const TEntryWindow& e, std::ostream* out) { *out << e.name; }

void NothingToDo(TQuarn_Window&, Session&) {}
void LatticeTable(TQuarn_Window& w, Session&) { w.ShowLatticeTable(); }
void DirectEditingOn(TQuarn_Window& w, Session&) {
    DirectEditing = true;
    w.ShowLatticeTable();
}
void BoundaryConditions(TQuarn_Window& w, Session& s) {
    s.AnswerModal<TBoundCond_Dlg>([](TBoundCond_Dlg& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*dynamic_cast<TAnalysisWindow&>(w).Item("BoundCon")));
    ASSERT_EQ(TableId, 15);
}

const TEntryWindow EntryWindows[] = {
    {"EditWindow", "edit", NothingToDo, 4, {2, 4, 6, 5}, true},
    {"EditWindowNames", "edit", NothingToDo, 2, {2, 4, 6, 5}, true},
    {"MatchingLattice", "mtch", LatticeTable, 4, {2, 4, 6, 5}, true},
    {"MatchingBoundaryConditions", "mtch", BoundaryConditions, 7, {2, 3, 5, 6}, true},
    {"KickWindowHorizontal", "kick", NothingToDo, 5, {2, 4, 6, 5}, true},
    {"KickWindowVertical", "kick", NothingToDo, 7, {5, 2}, true},
    {"MisalignmentWindow", "algn", NothingToDo, 4, {2, 4, 6, 5}, false},
    // The ring and line windows recalculate after the entry and show their results.
    {"RingDirectEditing", "ring", DirectEditingOn, 4, {2}, false},
    {"LineDirectEditing", "line", DirectEditingOn, 4, {2}, false,
     // The line runs its input again after the entry.
     [](Session& s) { s.AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); }); }},
};

class CellEntryKeysTest : public ProgramWalkTest, public ::testing::WithParamInterface<TEntryWindow> {
protected:
    void TearDown() override {
        DirectEditing = false;
        ProgramWalkTest::TearDown();
    }
};

TEST_P(CellEntryKeysTest, TheKeyboardIsBackInTheSheetAfterTheEntryBoxAndEachValueLandsInTheCellChosen) {
    const TEntryWindow& e = GetParam();
    Prepare(e.window);
    if (HasFatalFailure()) return;
    auto& w = dynamic_cast<TQuarn_Window&>(*Current());
    e.ready(w, *session_);
    if (HasFatalFailure()) return;
    ProcessEvents();
    const int column = e.logical <= 3 ? e.logical : ScreenColumnOf(e.logical);
    ASSERT_GT(column, 0);
    w.SetFocus();
    ProcessEvents();
    ASSERT_TRUE(w.Active());
    for (std::size_t k = 0; k < e.rows.size(); ++k) {
        const int row = e.rows[k];
        SCOPED_TRACE("screen row " + std::to_string(row));
        const double value = 0.3 + 0.01 * double(k);
        const std::string text = e.logical <= 3 ? "QN" + std::to_string(k) : std::to_string(value);
        // The click moves the cursor, also right after a value was entered by Enter.
        const TPoint p = CellCentre(column, row);
        Click(SheetPart(w, column), p.X, p.Y);
        EXPECT_EQ(CursorRow, row);
        EXPECT_EQ(CursorColumn, column);
        session_->AnswerModal<TInputDialog>([text](TInputDialog& d) {
            TypeText(*d.Edit1, text);
            PressKey(*d.Edit1, VK_RETURN);
        });
        if (e.afterEntry) e.afterEntry(*session_);
        // The key goes where the user's keyboard is: to the window that has it.
        ASSERT_NE(Screen->ActiveForm(), nullptr);
        if (e.enterOpens) QueueKey(*Screen->ActiveForm(), VK_RETURN);
        else DoubleClick(SheetPart(w, column), p.X, p.Y);
        ProcessEvents();
        ASSERT_EQ(session_->PendingModalAnswers(), 0) << "the entry box did not open";
        EXPECT_TRUE(w.Active()) << "the keyboard left the sheet";
        EXPECT_FALSE(Main_Form->Active()) << "the main form took the keyboard";
        const std::string shown = Shown(w, row, column);
        // A number is shown to at least four places.
        if (e.logical <= 3) EXPECT_EQ(shown, text);
        else EXPECT_NEAR(std::strtod(shown.c_str(), nullptr), value, 1e-4) << "the cell shows \"" << shown << "\"";
    }
    // The arrow typed next moves the cursor on the sheet.
    const int last = CursorRow;
    ASSERT_NE(Screen->ActiveForm(), nullptr);
    QueueKey(*Screen->ActiveForm(), VK_DOWN);
    ProcessEvents();
    EXPECT_EQ(CursorRow, last + 1);
}

INSTANTIATE_TEST_SUITE_P(EveryWindowWithAnEntryBox, CellEntryKeysTest, ::testing::ValuesIn(EntryWindows),
                         [](const ::testing::TestParamInfo<TEntryWindow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace latticor::testing
