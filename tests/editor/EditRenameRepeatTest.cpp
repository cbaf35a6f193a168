// Global renaming of a series, a renamed cavity series keeping its set, and repeat counts reaching the bracket
// line.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "EditFixture.h"
#include "EditToolsFixture.h"
#include "analysis/CalcDriver.h"
#include "core/AuxSets.h"
#include "core/LatticeFile.h"
#include "core/MagnetSlices.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "editor/Div_Unit.h"
#include "editor/Div__All.h"
#include "editor/DlgRenam.h"
#include "editor/DlgUndoD.h"
#include "editor/Dlg_DivL.h"
#include "editor/Mag_HGap.h"
#include "editor/RepNTime.h"
#include "editor/Vac_Cham.h"
#include "editor/Vac_Form.h"

namespace latticor::testing {
namespace {

// ---- Renaming and repeat counts ---------------------------------------------------------------------------

TEST_F(EditToolsTest, RenamingRefusesWhatItCannotDoAndRenamesTheSeries) {
    struct Case {
        const char* present;
        const char* wanted;
        std::vector<int> answers;  // message boxes of the Re-Name press
        const char* caption;       // of the last box ("" none)
        const char* text;
        bool accepted;
        const char* focus;  // the field with the focus after a refusal
    };
    // Names that differ in case count as different: QF to qf is accepted, whereas QF to QD is
    // refused because QD is in use. Five spaces and an empty text are refused alike.
    const Case cases[] = {
        {"     ", "X", {IDOK}, "PRESENT NAME IS EMPTY", "Cannot name unnamed units this way.", false, "Edit1"},
        {"", "X", {IDOK}, "PRESENT NAME IS EMPTY", "Cannot name unnamed units this way.", false, "Edit1"},
        {"QX", "X", {IDOK}, "PLEASE RE-EDIT", "Present name does not exist.", false, "Edit1"},
        {"QF", "QD", {IDOK}, "PLEASE RE-EDIT", "New name already exists.", false, "Edit2"},
        {"QF", "  ", {IDCANCEL}, "PLEASE CONFIRM",
         "New name is empty. This will turn unit(s) into individual unnamed units.", false, "Edit2"},
        {"QF", "qf", {}, "", "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.present) + " -> " + c.wanted);
        Put({{"D", "DRIFT", 1}, {"QF", "QUADR", 0.2}, {"QD", "QUADR", 0.2}, {"QF", "QUADR", 0.2}});
        OpenEditWindow();
        Cursor(2);
        // With the old messages gone, LastCaption and LastText report this case and not the one
        // before it.
        session_->ClearMessages();
        // Boxes and dialogs take their answers from what was queued beforehand, so the answers
        // must be in place before Choose opens the dialog.
        for (int a : c.answers) session_->AnswerMessageBox(a);
        session_->AnswerModal<TGlobRenamDlg>([&](TGlobRenamDlg& d) {
            EXPECT_EQ(d.Edit1->Text(), "QF") << "the name of the cursor line";
            EXPECT_EQ(d.Edit2->Text(), "QF");
            Enter(*d.Edit1, c.present);
            Enter(*d.Edit2, c.wanted);
            if (&c == &cases[0]) SaveWindowPng(d, ScreenshotPath("renaming.png"));
            Click(*d.Button1);
            // An accepted name ends the dialog, so Cancel is pressed after a refusal only.
            if (c.accepted) return;
            EXPECT_EQ(d.ModalResult(), 0) << "the dialog stays open";
            ASSERT_NE(d.ActiveControl(), nullptr);
            EXPECT_EQ(d.ActiveControl()->Name(), c.focus);
            Click(*d.CancelBtn);
        });
        // A successful rename reports its count in one more box, which needs an answer of its own.
        if (c.accepted) session_->AnswerMessageBox(IDOK);
        Choose(*window_->Globalrename);
        EXPECT_EQ(LastCaption(), c.accepted ? "GLOBAL NAME CHANGE" : c.caption);
        if (!c.accepted) {
            EXPECT_EQ(LastText(), c.text);
        }
        // Both QF rows change together and QD between them stays, while a refusal leaves the four
        // names as they were.
        EXPECT_EQ(Names(1, 4), c.accepted ? "D|qf|QD|qf|" : "D|QF|QD|QF|");
        if (c.accepted) {
            EXPECT_EQ(LastText(), "Number of units updated =    2");
        }
    }

    // An empty new name, confirmed: the series becomes unnamed units.
    session_->AnswerMessageBoxes({IDOK, IDOK});
    // The lattice is still D, qf, QD, qf from the last case, so QD is a series of one unit. The
    // two boxes are the confirmation and the count.
    session_->AnswerModal<TGlobRenamDlg>([](TGlobRenamDlg& d) {
        Enter(*d.Edit1, "QD");
        Enter(*d.Edit2, "");
        Click(*d.Button1);
    });
    Choose(*window_->Globalrename);
    EXPECT_EQ(UnitName[3], BlankName);
    EXPECT_EQ(LastText(), "Number of units updated =    1");
}

TEST_F(EditToolsTest, ARenamedCavitySeriesKeepsItsSetWhenTheEditorIsLeft) {
    Put({{"D", "DRIFT", 1}, {"RF", "RFCAV", 0.5}, {"D", "DRIFT", 1}});
    RFVoltage[2] = 100;
    RFFrequency[2] = 10;
    // The set in slot 1 is tied to the cavity in row 2 by the name RF, not by the row number.
    AuxCavitySets[1].Name = "RF";
    AuxCavitySets[1].Steps = 17;
    OpenEditWindow();
    Cursor(2);
    session_->AnswerMessageBox(IDOK);
    session_->AnswerModal<TGlobRenamDlg>([](TGlobRenamDlg& d) {
        // The dialog already proposes the cursor line's name as the present one, so typing the new
        // name is enough.
        TypeText(*d.Edit2, "CAV");
        Click(*d.Button1);
    });
    Choose(*window_->Globalrename);
    EXPECT_EQ(UnitName[2], "CAV");
    // Leaving the editor is the step under test: the set must still have a series of its name at
    // that point.
    ASSERT_TRUE(ClickMenu(*window_->Prior));
    ProcessEvents();
    EXPECT_EQ(AuxCavitySets[1].Name, "CAV") << "the set went with its series and is no orphan";
    EXPECT_EQ(AuxCavitySets[1].Steps, 17);
}

TEST_F(EditToolsTest, RepeatCountsReachTheBracketLine) {
    struct Case {
        const char* typed;
        bool accepted;
        const char* text;  // refusal message
    };
    // Both ends of the range, -2 and 99, are accepted, and the first value beyond each end is
    // refused. A fraction fails earlier, as text that is no integer.
    const Case cases[] = {
        {"-2", true, ""},  {"-1", true, ""}, {"0", true, ""}, {"1", true, ""}, {"99", true, ""},
        {"-3", false, "Number of repeats must be in the range -2 to 99"},
        {"100", false, "Number of repeats must be in the range -2 to 99"},
        {"2.5", false, "Cannot decipher integer number.\r\nField: Enter number of repeats desired"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Put({{"A", "DRIFT", 1}, {"QF", "QUADR", 0.2}, {"D", "DRIFT", 1}, {"B", "DRIFT", 1}});
        OpenEditWindow();
        // Rows 2 and 3 are QF and D. The bracket pair goes around them, so A stays in row 1 and B
        // moves from row 4 to row 6.
        Select(2, 3);
        session_->ClearMessages();
        if (!c.accepted) session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TRepNTimeDlg>([&](TRepNTimeDlg& d) {
            EXPECT_EQ(d.Edit1->Text(), "1");
            TypeText(*d.Edit1, c.typed);
            if (&c == &cases[0]) SaveWindowPng(d, ScreenshotPath("repeat-count.png"));
            Click(*d.Button1);
            if (c.accepted) return;
            EXPECT_EQ(LastCaption(), "PLEASE RE-EDIT");
            EXPECT_EQ(LastText(), c.text);
            EXPECT_EQ(d.ActiveControl(), d.Edit1);
            Click(*d.CancelBtn);
        });
        Choose(*window_->Repntimes);
        if (!c.accepted) {
            EXPECT_EQ(Names(1, 4), "A|QF|D|B|");
            continue;
        }
        EXPECT_EQ(UnitType[2], "((   ");
        EXPECT_EQ(Names(3, 4), "QF|D|");
        // The count is right-aligned in three characters after the brackets: 1 gives "))  1" and
        // 99 gives ")) 99".
        EXPECT_EQ(UnitType[5], "))" + StrInt(std::stoi(c.typed), 3));
        EXPECT_EQ(UnitName[6], "B");
        // The selection grows with the block, from rows 2 to 3 to rows 2 to 5, and so takes in
        // both bracket lines.
        EXPECT_EQ(SelRowFirst, 2);
        EXPECT_EQ(SelRowLast, 5);
    }

    // A selected column names no lines to repeat. The tool answers with a box and opens no dialog,
    // so no dialog answer is queued.
    SelRowFirst = SelRowLast = 0;
    SelColFirst = SelColLast = 4;
    session_->AnswerMessageBox(IDOK);
    Choose(*window_->Repntimes);
    EXPECT_EQ(LastCaption(), "DE-SELECT COLUMNS");
    EXPECT_EQ(LastText(), "Then select the line(s) to be repeated.");
}

// Shift+Down from the cursor takes the next row with its first press, as in any sheet: seven presses from row 1
// select rows 1 to 8, and "Repeat 'n' times" brackets those eight.
TEST_F(EditToolsTest, SevenShiftDownsFromTheFirstRowRepeatEightRows) {
    std::vector<U> units;
    for (int k = 1; k <= 10; ++k) units.push_back({"D" + std::to_string(k), "DRIFT", 1});
    Put(units);
    OpenEditWindow();
    // Any selection is cleared and the cursor put on row 1 by hand, so the first press starts from
    // a bare cursor.
    Select(0, 0);
    CursorRow = 1;
    CursorColumn = 2;
    window_->RefreshDisplay(false);
    // The first press already selects rows 1 and 2, so seven presses reach row 1 + 7 = 8. Were the
    // first press to take the cursor row alone, the block would end at row 7.
    for (int k = 0; k < 7; ++k) PressKey(*window_, VK_DOWN, ssShift);
    EXPECT_EQ(SelRowFirst, 1);
    EXPECT_EQ(SelRowLast, 8);
    session_->AnswerModal<TRepNTimeDlg>([](TRepNTimeDlg& d) {
        TypeText(*d.Edit1, "3");
        Click(*d.Button1);
    });
    Choose(*window_->Repntimes);
    EXPECT_EQ(UnitType[1], "((   ");
    // The opening bracket takes row 1, so D1 to D8 sit in rows 2 to 9, the closing bracket in row
    // 10 and D9 in row 11.
    EXPECT_EQ(Names(2, 9), "D1|D2|D3|D4|D5|D6|D7|D8|");
    EXPECT_EQ(UnitType[10], "))  3");
    EXPECT_EQ(UnitName[11], "D9");
}

}  // namespace
}  // namespace latticor::testing
