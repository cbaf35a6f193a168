// The edit window's tools driven as a user drives them: global renaming, the repeat bracket, the chamber and
// gap tools, the subdivision of a series or of all units, combining, the import of a lattice file at the
// cursor line, a ring subdivided and combined again with its optics unchanged, and the sub-division offer
// with its undo as the ring window calls them.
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
#include "analysis/CalcDriver.h"
#include "core/AuxSets.h"
#include "core/LatticeFile.h"
#include "core/MagnetSlices.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "editor/DlgRenam.h"
#include "editor/DlgUndoD.h"
#include "editor/Dlg_DivL.h"
#include "editor/Div_Unit.h"
#include "editor/Div__All.h"
#include "editor/Mag_HGap.h"
#include "editor/RepNTime.h"
#include "editor/Vac_Cham.h"
#include "editor/Vac_Form.h"

namespace latticor::testing {
namespace {

// Drives the edit window's tools through their real menu items and checks the lattice tables and
// message boxes they leave behind. A test fills the global tables with Put, opens the window,
// places the cursor or a selection, queues the answers to the dialogs and boxes to come, and then
// calls Choose, which runs the tool to its end. The answers have to be queued first, because the
// dialogs open and close inside that call. The later tests build a small ring, compute its optics
// before and after a cut, and call the sub-division offer and its undo directly. Rows count from
// 1, and a table with two values per row keeps those of row i at 2 * i - 1 and 2 * i.
struct U {
    std::string name, type;
    double length;
};

// Rows 1.. get the units, every other row is a new unit's.
void Put(const std::vector<U>& units) {
    // Clearing goes up to MaxPositions and not just over the new units, so a test that puts
    // several lattices in turn finds no rows of a longer one behind a shorter one. UnitCount is
    // left alone: OpenEditWindow or the test itself sets it.
    for (int i = 1; i <= MaxPositions; ++i) CopyUnitRow(i, 0);
    int i = 0;
    for (const U& u : units) {
        ++i;
        UnitName[i] = u.name;
        UnitType[i] = u.type;
        UnitLength[i] = u.length;
        // Quadrupoles get a strength as a starting value. Tests that need another one overwrite
        // QuadK after Put.
        if (u.type == "QUADR") QuadK[i] = 0.5;
    }
}

std::string Names(int from, int to) {
    std::string s;
    // The bar follows each name, so an empty name still shows as a bar and the number of rows
    // compared can be read from the string: rows 1 and 2 give "D|QF|".
    for (int i = from; i <= to; ++i) s += UnitName[i].str() + "|";
    return s;
}

// Types text as a user does; an empty text deletes what the field held.
void Enter(TEdit& edit, std::string_view text) {
    TypeText(edit, text);
    if (text.empty()) PressKey(edit, VK_DELETE);
}

// Clicks item i of a radio group on its round button, where a user clicks.
void Pick(TRadioGroup& group, int i) {
    TRadioButton& b = *group.Buttons(i);
    Click(b, 8, b.Height() / 2);
}

// Clears row and column selections first, because the tools look at a selection as well as at the
// cursor. CursorRow counts from the top row shown, so with TopRow at 1 it equals the lattice row.
// Column 2 holds the names.
void Cursor(int row) {
    SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
    TopRow = 1;
    CursorRow = row;
    CursorColumn = 2;
}

// The cursor is taken away, so the selected rows are the one thing a tool can act on. With both
// column ends at 0 the selection is one of lines, not of columns.
void Select(int first, int last) {
    SelRowFirst = first;
    SelRowLast = last;
    SelColFirst = SelColLast = 0;
    CursorRow = CursorColumn = 0;
}

class EditToolsTest : public EditWindowTest {
protected:
    // mkdtemp writes the unique ending into its argument, so the pattern has to be a writable
    // array and not a string literal. The temporary stores and the file dialog's start directory
    // then lie in a directory of this test's own, and tests running side by side do not meet in
    // the same files.
    void SetUp() override {
        EditWindowTest::SetUp();
        char pattern[] = "/tmp/latticor-tools-XXXXXX";
        dir_ = mkdtemp(pattern);
        Settings.TempFileStem = dir_ + "/QN123";
        Settings.CurrentDir = dir_;
    }
    // The base class closes the window and ends the session first, and the directory goes
    // afterwards, so the window is not left alive over deleted files.
    void TearDown() override {
        EditWindowTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    // Shows the dialog a menu item opens and answers it with the functions given, in order.
    void Choose(TMenuItem& item) {
        // A failing ASSERT here leaves Choose but not the test that called it, so the checks after
        // the call still run. The last check catches the opposite of an unexpected dialog: an
        // answer queued for a dialog that did not open, which would otherwise be given to a later
        // one.
        ASSERT_TRUE(ClickMenu(item)) << item.Caption();
        ProcessEvents();
        EXPECT_EQ(session_->PendingModalAnswers(), 0) << "every dialog expected was shown";
    }
    // Without messages the text is empty instead of an access to the last element of an empty
    // list, so a test can compare at once and get a readable failure.
    std::string LastText() const {
        return session_->Messages().empty() ? std::string() : session_->MessageTexts().back();
    }
    std::string LastCaption() const {
        return session_->Messages().empty() ? std::string() : session_->MessageCaptions().back();
    }
    std::string dir_;
};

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
    // The table walks through the refusals in the order empty present name, unknown present name,
    // new name in use, and empty new name not confirmed. The focus tells which of the two fields
    // is at fault. The accepted case comes last and its lattice is used after the loop. QF to qf
    // shows that names differing in case alone are different names.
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
        // The session keeps its messages from case to case, so without this the accepted or
        // refused text of an earlier case could satisfy the checks below.
        session_->ClearMessages();
        for (int a : c.answers) session_->AnswerMessageBox(a);
        session_->AnswerModal<TGlobRenamDlg>([&](TGlobRenamDlg& d) {
            EXPECT_EQ(d.Edit1->Text(), "QF") << "the name of the cursor line";
            EXPECT_EQ(d.Edit2->Text(), "QF");
            Enter(*d.Edit1, c.present);
            Enter(*d.Edit2, c.wanted);
            // The address comparison picks out the first case, so the picture is taken once and
            // not overwritten by the later ones.
            if (&c == &cases[0]) SaveWindowPng(d, ScreenshotPath("renaming.png"));
            Click(*d.Button1);
            // Acceptance ends the dialog from within its own button. After a refusal the dialog is
            // still open and must be left with Cancel, or Choose would not return.
            if (c.accepted) return;
            EXPECT_EQ(d.ModalResult(), 0) << "the dialog stays open";
            ASSERT_NE(d.ActiveControl(), nullptr);
            EXPECT_EQ(d.ActiveControl()->Name(), c.focus);
            Click(*d.CancelBtn);
        });
        // The box with the number of renamed units comes after an accepted rename, in addition to
        // the answers listed in the case.
        if (c.accepted) session_->AnswerMessageBox(IDOK);
        Choose(*window_->Globalrename);
        EXPECT_EQ(LastCaption(), c.accepted ? "GLOBAL NAME CHANGE" : c.caption);
        if (!c.accepted) {
            EXPECT_EQ(LastText(), c.text);
        }
        EXPECT_EQ(Names(1, 4), c.accepted ? "D|qf|QD|qf|" : "D|QF|QD|QF|");
        if (c.accepted) {
            EXPECT_EQ(LastText(), "Number of units updated =    2");
        }
    }

    // An empty new name, confirmed: the series becomes unnamed units.
    session_->AnswerMessageBoxes({IDOK, IDOK});
    // The tables still hold D, qf, QD, qf from the accepted case, so the series QD has one member,
    // in row 3. The first queued box confirms the empty name, the second reports the count of 1.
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
    // The name is the link between the auxiliary set and the cavity: the set is in slot 1 while
    // the cavity is in row 2. The rename therefore has to change both names, and the step count of
    // 17 serves to recognise the set afterwards.
    AuxCavitySets[1].Name = "RF";
    AuxCavitySets[1].Steps = 17;
    OpenEditWindow();
    Cursor(2);
    session_->AnswerMessageBox(IDOK);
    session_->AnswerModal<TGlobRenamDlg>([](TGlobRenamDlg& d) {
        TypeText(*d.Edit2, "CAV");
        Click(*d.Button1);
    });
    Choose(*window_->Globalrename);
    EXPECT_EQ(UnitName[2], "CAV");
    // Leaving the editor for the main window is where a set whose name matches no series would
    // show up as an orphan. The check after the rename alone would not cover that.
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
    // The accepted values are the two ends of the range and the three around zero, the refused
    // ones the first value beyond each end. 2.5 fails as text, before the range is looked at, and
    // so gets another message.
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
        Select(2, 3);
        session_->ClearMessages();
        if (!c.accepted) session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TRepNTimeDlg>([&](TRepNTimeDlg& d) {
            EXPECT_EQ(d.Edit1->Text(), "1");
            TypeText(*d.Edit1, c.typed);
            if (&c == &cases[0]) SaveWindowPng(d, ScreenshotPath("repeat-count.png"));
            Click(*d.Button1);
            // An accepted count closes the dialog, so the checks of the refusal and the Cancel
            // below apply to a dialog that is still open.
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
        // The brackets are lines of their own, put in before and behind the block. With rows 2 and
        // 3 selected the opening one takes row 2, QF and D move to 3 and 4, the closing one takes
        // row 5 and B moves from 4 to 6.
        EXPECT_EQ(UnitType[2], "((   ");
        EXPECT_EQ(Names(3, 4), "QF|D|");
        // The count takes three characters, right-aligned, behind the closing brackets: -2 gives
        // ")) -2" and 99 gives ")) 99".
        EXPECT_EQ(UnitType[5], "))" + StrInt(std::stoi(c.typed), 3));
        EXPECT_EQ(UnitName[6], "B");
        // The selection follows the block and takes in its bracket lines, so rows 2 to 3 become
        // rows 2 to 5.
        EXPECT_EQ(SelRowFirst, 2);
        EXPECT_EQ(SelRowLast, 5);
    }

    // Now column 4 is selected and no row. The tool cannot take lines from that, and it says so
    // before opening its dialog, which is why no dialog answer is queued.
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
    // This clears the selection and the cursor alike, so the cursor is set again by hand on row 1.
    // The display is refreshed because the tables were changed behind the window's back.
    Select(0, 0);
    CursorRow = 1;
    CursorColumn = 2;
    window_->RefreshDisplay(false);
    // The first press selects rows 1 and 2, and the six after it add one row each, which ends at
    // row 8.
    for (int k = 0; k < 7; ++k) PressKey(*window_, VK_DOWN, ssShift);
    EXPECT_EQ(SelRowFirst, 1);
    EXPECT_EQ(SelRowLast, 8);
    session_->AnswerModal<TRepNTimeDlg>([](TRepNTimeDlg& d) {
        TypeText(*d.Edit1, "3");
        Click(*d.Button1);
    });
    Choose(*window_->Repntimes);
    EXPECT_EQ(UnitType[1], "((   ");
    // One bracket line before the block shifts D1 to D8 to rows 2 to 9. The closing line is row 1
    // + 8 + 1 = 10, and D9 follows in row 11.
    EXPECT_EQ(Names(2, 9), "D1|D2|D3|D4|D5|D6|D7|D8|");
    EXPECT_EQ(UnitType[10], "))  3");
    EXPECT_EQ(UnitName[11], "D9");
}

// ---- Chamber and gap tools ---------------------------------------------------------------------------------

// 24 units: QF, QDF, Q1F, QF1, QF12, an unnamed drift, D with alias x, QF again, then drifts D.
void ChamberLattice() {
    std::vector<U> u = {{"QF", "QUADR", 0.2},   {"QDF", "QUADR", 0.2}, {"Q1F", "QUADR", 0.2}, {"QF1", "QUADR", 0.2},
                        {"QF12", "QUADR", 0.2}, {"", "DRIFT", 1},      {"D", "DRIFT", 1},     {"QF", "QUADR", 0.2}};
    while (u.size() < 24) u.push_back({"D", "DRIFT", 1});
    // The first eight units are chosen for the search patterns and the drifts behind them fill the
    // lattice to 24. Row 6 gets BlankName afterwards, the mark the tables use for an unnamed unit,
    // where Put would leave an empty text. Two aliases, on rows 1 and 7, are enough to tell a
    // search by alias from one by name.
    Put(u);
    UnitName[6] = BlankName;
    UnitAlias[1] = "first";
    UnitAlias[7] = "x";
}

TEST_F(EditToolsTest, ChamberToolSelectsByNameAliasOrTypeWithTheWildCard) {
    struct Case {
        const char* what;
        int basis;
        const char* search;
        const char* first;
        const char* last;
        std::vector<int> rows;  // updated
    };
    std::vector<int> tail;
    for (int i = 10; i <= 20; ++i) tail.push_back(i);
    // The second column is the basis of the search: 0 name, 1 alias, 2 type. The question mark
    // stands for a run of characters of whatever length, none included: Q?F finds QF as well as
    // QDF and Q1F, but not QF1, which does not end in F. Without it the whole name must match, so
    // QF leaves QF12 out. The type search finds QUADR from lower-case letters. An empty row list
    // means all 24 rows.
    const Case cases[] = {
        {"? by name takes unnamed units too", 0, "?", "1", "24", {}},
        {"? by alias skips empty aliases", 1, "?", "1", "24", {1, 7}},
        {"Q?F", 0, "Q?F", "1", "24", {1, 2, 3, 8}},
        {"QF alone", 0, "QF", "1", "24", {1, 8}},
        {"type quadr", 2, "quadr", "1", "24", {1, 2, 3, 4, 5, 8}},
        {"indices exchanged", 0, "?", "20", "10", tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChamberLattice();
        OpenEditWindow();
        Cursor(1);
        std::vector<int> rows = c.rows;
        if (rows.empty())
            for (int i = 1; i <= 24; ++i) rows.push_back(i);
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TCustomChamDlg>([&](TCustomChamDlg& d) {
            EXPECT_EQ(d.Label20->Caption(), "[For full lattice enter indices 1 to    24]");
            EXPECT_EQ(d.Edit0->Text(), "QF");
            EXPECT_EQ(d.StaticText2->Caption(), "RRRR");
            Click(*d.RadioGroup0->Buttons(c.basis));
            TypeText(*d.Edit0, c.search);
            TypeText(*d.Edit5, c.first);
            TypeText(*d.Edit6, c.last);
            TypeText(*d.Edit1, "-0.03");
            TypeText(*d.Edit2, "0.04");
            TypeText(*d.Edit3, "-0.02");
            TypeText(*d.Edit4, "0.05");
            Pick(*d.RadioGroup1, 1);
            // A simple shape fills the letters of all four quarters at once, so one click on item
            // 1 turns RRRR into EEEE.
            EXPECT_EQ(d.StaticText2->Caption(), "EEEE");
            Click(*d.ApplyBtn);
            EXPECT_EQ(LastText(), StrInt(int(rows.size()), 5) + " units found and updated.");
            // The range was typed backwards, 20 to 10. The tool exchanges the two indices, shows
            // them in order, and updates the 11 rows from 10 to 20.
            if (std::string(c.first) == "20") {
                EXPECT_EQ(d.Edit5->Text(), "10");
                EXPECT_EQ(d.Edit6->Text(), "20");
            }
            Click(*d.Button2);
        });
        Choose(*window_->CustomCham);
        for (int i = 1; i <= 24; ++i) {
            // Rows outside the list must still have the walls and the shape of a new unit. This
            // catches a search that takes too many rows, which the count in the message alone
            // would not place.
            const bool updated = std::find(rows.begin(), rows.end(), i) != rows.end();
            // Two wall entries belong to a row: row 3 has its left wall at index 5 and its right
            // wall at index 6. The vertical pair is laid out the same way, with the lower wall
            // first.
            EXPECT_EQ(WallsX[2 * i - 1], updated ? -0.03 : Settings.NewWallXLeft) << i;
            EXPECT_EQ(WallsX[2 * i], updated ? 0.04 : Settings.NewWallXRight) << i;
            EXPECT_EQ(WallsZ[2 * i - 1], updated ? -0.02 : Settings.NewWallZLower) << i;
            EXPECT_EQ(WallsZ[2 * i], updated ? 0.05 : Settings.NewWallZUpper) << i;
            EXPECT_EQ(ChamberShape3[i], updated ? 'E' : 'R') << i;
        }
        EXPECT_EQ(FirstDataColumn, 28) << "the chamber columns are brought into view";
    }
}

TEST_F(EditToolsTest, ChamberToolRefusesBadEntriesAtTheirField) {
    struct Case {
        const char* field;  // edit to change from the proposal
        const char* text;
        const char* message;
        const char* focus;
    };
    // The entries are changed one at a time from what the dialog proposes. "both" stands for the
    // two horizontal walls, which are set equal to get a zero aperture. An aperture error puts the
    // focus on the first wall of the pair, though in the vertical case the second one was typed.
    // Index 25 is the first beyond the 24 units.
    const Case cases[] = {
        {"Edit2", "x", "Cannot decipher parameter value.\r\nField: Right wall position", "Edit2"},
        {"both", "0", "Horizontal aperture is zero. Wall positions may be inverted.", "Edit1"},
        {"Edit4", "-0.1", "Vertical aperture is zero. Wall positions may be inverted.", "Edit3"},
        {"Edit5", "0", "Parameter cannot be negative or zero.", "Edit5"},
        {"Edit6", "abc", "Cannot decipher parameter value.\r\nField: Enter index of last element", "Edit6"},
        {"Edit6", "25", "Index out of range of lattice.", "Edit6"},
    };
    ChamberLattice();
    OpenEditWindow();
    Cursor(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TCustomChamDlg>([&](TCustomChamDlg& d) {
            const std::string f = c.field;
            if (f == "both") {
                TypeText(*d.Edit1, c.text);
                TypeText(*d.Edit2, c.text);
            } else {
                TEdit* e = f == "Edit2" ? d.Edit2 : f == "Edit4" ? d.Edit4 : f == "Edit5" ? d.Edit5 : d.Edit6;
                TypeText(*e, c.text);
            }
            Click(*d.ApplyBtn);
            EXPECT_EQ(LastCaption(), "PLEASE RE-EDIT");
            EXPECT_EQ(LastText(), c.message);
            EXPECT_EQ(d.ModalResult(), 0);
            ASSERT_NE(d.ActiveControl(), nullptr);
            EXPECT_EQ(d.ActiveControl()->Name(), c.focus);
            // The refused dialog is left by its close box, so the next case opens a new one with
            // the proposals back in place.
            CloseBox(d);
        });
        Choose(*window_->CustomCham);
        // The refusals come before the first row is written: the right wall of each of the 24 rows
        // still has the value of a new unit.
        for (int i = 1; i <= 24; ++i) ASSERT_EQ(WallsX[2 * i], Settings.NewWallXRight) << i;
    }
}

TEST_F(EditToolsTest, CompoundShapesAndTheOneByOneQuestion) {
    ChamberLattice();
    OpenEditWindow();
    Select(1, 5);
    // The compound dialog starts from the letters shown; Apply brings its four letters back, Cancel none.
    session_->AnswerModal<TCustomChamDlg>([&](TCustomChamDlg& d) {
        EXPECT_EQ(d.Edit5->Text(), "    1");
        EXPECT_EQ(d.Edit6->Text(), "    5");
        // Item 1 makes the letters EEEE and item 4 opens the compound dialog on top of this one.
        // That inner dialog takes the first of the two TVacFormDlg answers queued further down,
        // before this call returns.
        Pick(*d.RadioGroup1, 1);
        Pick(*d.RadioGroup1, 4);
        EXPECT_EQ(d.StaticText2->Caption(), "RDES");
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), -1) << "the choice is cleared";
        SaveWindowPng(d, ScreenshotPath("chamber-tool.png"));
        // The choice was cleared after the first time, so the same item can be picked again. It
        // opens the compound dialog a second time, now with the answer that changes a quarter and
        // then cancels.
        Pick(*d.RadioGroup1, 4);
        EXPECT_EQ(d.StaticText2->Caption(), "RDES") << "Cancel keeps the letters";
        // Confirm one by one over QF, QDF, Q1F: Yes, Yes, Cancel.
        TypeText(*d.Edit0, "Q?F");
        // The pattern finds rows 1, 2 and 3 of the selected rows 1 to 5. Yes takes effect at once,
        // so rows 1 and 2 have their new shape when Cancel at row 3 ends the round, and Cancel
        // takes nothing back.
        session_->AnswerMessageBoxes({IDYES, IDYES, IDCANCEL});
        session_->ClearMessages();
        Click(*d.Button1);
        EXPECT_EQ(session_->Messages().size(), 3u) << "no summary after Cancel";
        // Yes, No, then the summary counts the Yes only.
        TypeText(*d.Edit0, "QF?");
        // QF? finds QF, QF1 and QF12, which are rows 1, 4 and 5. Row 1 is answered No and the
        // other two Yes, hence the count of 2, and the last answer is for the summary box.
        session_->AnswerMessageBoxes({IDNO, IDYES, IDYES, IDOK});
        Click(*d.Button1);
        EXPECT_EQ(LastText(), "    2 units found and updated.");
        // The messages were last cleared before the first round, which left three of them at
        // indices 0 to 2. Index 3 is therefore the first question of the second round.
        EXPECT_EQ(session_->MessageCaptions()[3], "Update this unit YES/NO?");
        EXPECT_EQ(session_->MessageTexts()[3], "Unit     1 QF first QUADR");
        Click(*d.Button2);
    });
    // The answers for the inner dialog are queued after the one for the outer dialog but before
    // Choose, which is when they begin to be used.
    session_->AnswerModal<TVacFormDlg>([](TVacFormDlg& f) {
        for (TRadioGroup* g : {f.RadioGroup1, f.RadioGroup2, f.RadioGroup3, f.RadioGroup4})
            EXPECT_EQ(g->ItemIndex(), 2) << "elliptical, as chosen before";
        EXPECT_TRUE(f.Images[3]->Visible());
        // The items stand for R, D, E and S in the order 0 to 3. Quarter 3 is not touched and
        // keeps its E, so the four letters become RDES.
        Pick(*f.RadioGroup1, 0);
        Pick(*f.RadioGroup2, 1);
        Pick(*f.RadioGroup4, 3);
        EXPECT_TRUE(f.Images[1]->Visible());
        EXPECT_FALSE(f.Images[3]->Visible());
        // The pictures are numbered from 1, four to a quarter: quarter q with item i shows picture
        // 4 * (q - 1) + i + 1. Quarter 2 with item 1 gives 6, quarter 3 with item 2 gives 11, and
        // quarter 4 with item 3 gives 16.
        EXPECT_TRUE(f.Images[6]->Visible());
        EXPECT_TRUE(f.Images[11]->Visible());
        EXPECT_TRUE(f.Images[16]->Visible());
        SaveWindowPng(f, ScreenshotPath("compound-chamber.png"));
        Click(*f.OKBtn);
    });
    session_->AnswerModal<TVacFormDlg>([](TVacFormDlg& f) {
        Pick(*f.RadioGroup1, 3);
        Click(*f.CancelBtn);
    });
    Choose(*window_->CustomCham);
    // Rows 1 and 2 were answered Yes in the first round and rows 4 and 5 in the second. Row 3 met
    // Cancel, and the No for row 1 in the second round leaves the shape it already had.
    const char* expected[] = {"RDES", "RDES", "RRRR", "RDES", "RDES"};
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string({ChamberShape1[i], ChamberShape2[i], ChamberShape3[i], ChamberShape4[i]}),
                  expected[i - 1]);
    }
}

TEST_F(EditToolsTest, GapToolSetsOnlyTheTypesThatTakeGapData) {
    Put({{"M", "MARK", 0},    {"QF", "QUADR", 0.2}, {"D", "DRIFT", 1}, {"B", "SBEND", 1},
         {"P", "HPU", 0},     {"T", "THINQ", 0},    {"E", "EPOLE", 0}, {"S", "SEXTU", 0.1}});
    // Different gaps in all rows show at once which row a tool has changed. The types that take
    // gap data here are the quadrupole in row 2, the bend in row 4 and the sextupole in row 8.
    for (int i = 1; i <= 8; ++i) HalfGap[i] = 0.01 * i;
    BendAngleX[4] = 0.1;
    OpenEditWindow();
    Cursor(1);
    struct Case {
        const char* search;
        const char* gap;
        const char* message;
        bool changed;
    };
    // The refusals come first and the accepted entry last, because the lattice is put in once for
    // the whole loop and the checks expect the first gaps until then. A search that finds nothing
    // and a search that finds the wrong types have messages of their own.
    const Case cases[] = {
        {"?", "-0.01", "Magnet gaps cannot be negative. Note zero means ignore gap.", false},
        {"?", "x", "Cannot decipher parameter value.\r\nField: For lenses enter radius of inscribed circle [m]", false},
        {"XYZ", "0.05", "No units found with criteria.", false},
        {"DRIFT", "0.05", "Units found but not types needing magnet gap data.", false},
        {"?", "0.05", "    3 units found and updated.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TCustomGapDlg>([&](TCustomGapDlg& d) {
            EXPECT_EQ(d.RadioGroup1->ItemIndex(), 2);
            EXPECT_EQ(d.Edit0->Text(), "QUADR") << "a first unit without gap data proposes a quadrupole";
            EXPECT_EQ(d.Edit1->Text(), "0.1");
            TypeText(*d.Edit0, c.search);
            TypeText(*d.Edit1, c.gap);
            Click(*d.ApplyBtn);
            EXPECT_EQ(LastText(), c.message);
            // The two refusals with a bad gap are told from the two with a bad search by the text
            // typed. An entry error sends the focus back to the gap, whereas a search without a
            // result is no such error.
            if (!c.changed && std::string(c.gap) != "0.05") {
                EXPECT_EQ(d.ActiveControl(), d.Edit1);
                EXPECT_EQ(LastCaption(), "PLEASE RE-EDIT");
            }
            Click(*d.OKBtn);
        });
        Choose(*window_->CustomGap);
        for (int i = 1; i <= 8; ++i) {
            // The question mark finds all eight units, but the gap goes to three of them and the
            // count in the message is of those three.
            const bool gapType = i == 2 || i == 4 || i == 8;
            EXPECT_EQ(HalfGap[i], c.changed && gapType ? 0.05 : 0.01 * i) << i;
        }
    }
    EXPECT_EQ(FirstDataColumn, 23) << "the half-gap column is brought into view";

    // A gap unit at the first index proposes its own type and gap; one by one asks for gap units only.
    Select(2, 8);
    session_->AnswerModal<TCustomGapDlg>([&](TCustomGapDlg& d) {
        EXPECT_EQ(d.Edit0->Text(), "QUADR");
        EXPECT_EQ(d.Edit1->Text(), "0.05");
        TypeText(*d.Edit0, "?");
        TypeText(*d.Edit1, "0");
        session_->ClearMessages();
        // Rows 2, 4 and 8 are asked about, which makes three questions and the summary, four
        // messages in all. The answers Yes, No, Yes leave the bend in row 4 with its 0.05 and set
        // the other two to zero, which is allowed and means that the gap is ignored.
        session_->AnswerMessageBoxes({IDYES, IDNO, IDYES, IDOK});
        Click(*d.Button1);
        EXPECT_EQ(session_->Messages().size(), 4u);
        EXPECT_EQ(session_->MessageTexts()[1].substr(0, 12), "Unit     4 B");
        EXPECT_EQ(LastText(), "    2 units found and updated.");
        SaveWindowPng(d, ScreenshotPath("gap-tool.png"));
        Click(*d.OKBtn);
    });
    Choose(*window_->CustomGap);
    EXPECT_EQ(HalfGap[2], 0.0);
    EXPECT_EQ(HalfGap[4], 0.05) << "answered No";
    EXPECT_EQ(HalfGap[8], 0.0);
    EXPECT_EQ(HalfGap[7], 0.07) << "a field-defined electric multipole keeps the gap its strength divides by";
}

// ---- Subdivision ------------------------------------------------------------------------------------------

TEST_F(EditToolsTest, ASeriesIsCutIntoTheSlicesAskedForWithItsKicksAndMisalignments) {
    Put({{"D", "DRIFT", 1}, {"Q1", "QUADR", 0.4}, {"D", "DRIFT", 1}, {"Q1", "QUADR", 0.4},
         {"D", "DRIFT", 1}, {"Q1", "QUADR", 0.4}, {"D", "DRIFT", 1}, {"Q1", "QUADR", 0.4}, {"E", "DRIFT", 2}});
    // The kick and the misalignment sit on the second Q1, with one cut unit before it, and another
    // kick on the last unit, with four cut units before it. This tells moving the data along from
    // spreading it over the slices.
    KickMemory[2 * 4 - 1] = 1e-4;
    MisalignX[4] = 2e-3;
    KickMemory[2 * 9] = 3e-4;
    OpenEditWindow();
    Cursor(2);
    struct Entry {
        const char* typed;
        const char* text;  // "" accepted
    };
    // The entries are queued as four dialog answers for a single menu choice. The first three are
    // refused with the focus back in the field, and the tool cuts once 3 is typed. 1 and 101 lie
    // just outside the range.
    const Entry entries[] = {{"1", "Number of slices should be in range 2 to 100"},
                             {"101", "Number of slices should be in range 2 to 100"},
                             {"2.5", "Cannot decipher integer number.\r\nField: Number of slices into which selected "
                                     "element is to be divided"},
                             {"3", ""}};
    for (const Entry& e : entries) {
        if (*e.text) session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TNumberSlices>([&](TNumberSlices& d) {
            if (&e == &entries[0]) {
                EXPECT_EQ(d.Edit1->Text(), "2");
                SaveWindowPng(d, ScreenshotPath("slice-count.png"));
            }
            TypeText(*d.Edit1, e.typed);
            Click(*d.SliceBtn);
            if (*e.text) {
                EXPECT_EQ(LastText(), e.text);
                EXPECT_EQ(LastCaption(), "PLEASE RE-EDIT");
                EXPECT_EQ(d.ActiveControl(), d.Edit1);
            }
        });
    }
    Choose(*window_->SubdivUnit);
    // Three slices add two rows for each of the four Q1, so 9 units become 17.
    EXPECT_EQ(CountUnits(), 9 + 4 * 2) << "the lattice grows by 4 (n - 1) rows";
    EXPECT_EQ(Names(1, 17), "D|Q1|Q1|Q1|D|Q1|Q1|Q1|D|Q1|Q1|Q1|D|Q1|Q1|Q1|E|");
    for (int i : {2, 3, 4, 6, 14, 16}) ExpectClose(UnitLength[i], 0.4 / 3, 1e-15, 0, "one division");
    // The second Q1 was row 4. The cut of the first one puts two more rows before it, so its
    // slices are rows 6 to 8. A misalignment belongs to the whole body and is copied to each of
    // them, whereas the kick acts once and stays on row 6 alone.
    for (int i = 6; i <= 8; ++i) EXPECT_EQ(MisalignX[i], 2e-3) << i;
    EXPECT_EQ(KickMemory[2 * 6 - 1], 1e-4) << "the kick stays at the unit's entrance, its first slice";
    EXPECT_EQ(KickMemory[2 * 8 - 1], 0.0);
    // Row 9 has all four cuts before it and lands at 9 + 4 * 2 = 17, so its second kick entry
    // moves from index 18 to 34.
    EXPECT_EQ(KickMemory[2 * 17], 3e-4) << "the units behind move with their kicks";
    // In the edit window UnitCount spans the editable rows and is not the length of the lattice,
    // which CountUnits gives. A tool has to put it back when done, or the rows behind the last
    // unit could no longer be edited.
    EXPECT_EQ(UnitCount, MaxUnits);
    EXPECT_FALSE(LatticeChecked);
    // The cursor row counts from the top row shown, so this sum is the lattice row the cursor
    // stands on.
    EXPECT_EQ(TopRow + CursorRow - 1, 1);
    EXPECT_EQ(SelRowFirst, 0);

    // Refusals before any check, and Cancel, change nothing.
    struct Refusal {
        int selFirst, selLast, colFirst;
        const char* caption;
        const char* text;
    };
    // A selected column and a block of two lines both fail to name one single unit. They are
    // refused with different captions, and no dialog answer is queued because the dialog does not
    // open.
    const Refusal refusals[] = {
        {0, 0, 4, "DE-SELECT COLUMNS", "Then select a box to mark element that is to be sub-divided."},
        {2, 3, 0, "DE-SELECT LINES/BLOCK", "Then select a single line/box to mark element that is to be sub-divided."},
    };
    for (const Refusal& r : refusals) {
        SelRowFirst = r.selFirst;
        SelRowLast = r.selLast;
        SelColFirst = SelColLast = r.colFirst;
        session_->AnswerMessageBox(IDOK);
        Choose(*window_->SubdivUnit);
        EXPECT_EQ(LastCaption(), r.caption);
        EXPECT_EQ(LastText(), r.text);
    }
    Cursor(1);
    session_->AnswerModal<TNumberSlices>([](TNumberSlices& d) { Click(*d.CancelBtn); });
    Choose(*window_->SubdivUnit);
    EXPECT_EQ(CountUnits(), 17);
    // Cancel passes through the same end as a cut: UnitCount is back at the size of the table even
    // though nothing was changed.
    EXPECT_EQ(UnitCount, MaxUnits);
}

TEST_F(EditToolsTest, AllUnitsAreCutToTheLongestSliceAllowed) {
    Put({{"D1", "DRIFT", 0.25}, {"D2", "DRIFT", 0.2}, {"D3", "DRIFT", 0.1}, {"M", "MARK", 0}});
    OpenEditWindow();
    Cursor(1);
    // Two boxes for the two bad entries, both within the one dialog, which stays open until 0.1 is
    // accepted.
    session_->AnswerMessageBoxes({IDOK, IDOK});
    session_->AnswerModal<TMaxSlice>([&](TMaxSlice& d) {
        EXPECT_EQ(d.Edit1->Text(), "0.025");
        SaveWindowPng(d, ScreenshotPath("slice-length.png"));
        for (const char* bad : {"0", "abc"}) {
            TypeText(*d.Edit1, bad);
            Click(*d.SliceBtn);
            EXPECT_EQ(d.ModalResult(), 0);
            EXPECT_EQ(LastText(), *bad == '0' ? "Parameter cannot be negative or zero."
                                              : "Cannot decipher parameter value.\r\nField: Maximum length into which "
                                                "elements can be divided [m]");
        }
        TypeText(*d.Edit1, "0.1");
        Click(*d.SliceBtn);
    });
    Choose(*window_->SubdivAll);
    // The number of slices is the smallest that keeps them within the limit. D1 needs three, since
    // 0.25 / 0.1 is 2.5, D2 needs exactly two of 0.1, and D3 and the marker of zero length stay as
    // they are.
    EXPECT_EQ(Names(1, 7), "D1|D1|D1|D2|D2|D3|M|");
    ExpectClose(UnitLength[1], 0.25 / 3, 1e-15, 0, "one division");
    EXPECT_EQ(UnitLength[4], 0.1);
    EXPECT_EQ(UnitLength[6], 0.1) << "a unit as long as the limit stays whole";
    EXPECT_EQ(session_->Messages().size(), 2u) << "no information without uncut kinds";
}

TEST_F(EditToolsTest, SubdivisionExplainsWhatItCannotCutAndRefusesWhatWouldNotFit) {
    // The kinds sliced by their auxiliary data or never cut: the "NO ACTION" text, nothing cut.
    struct Case {
        U unit;
        const char* text;
    };
    const Case cases[] = {
        {{"RF", "RFCAV", 0.5},
         "This unit is divided into   12 integration step(s) and is presented in the lattice in    1 slice(s).\r\n"
         "To change no. of integration steps or slices, go to \"Edit/enter advanced cavity data...\" in the "
         "Auxiliary_Data menu."},
        {{"S", "SCATR", 0.5},
         "This unit is divided into   20 integration step(s) and is presented in the lattice in    1 slice(s}.\r\n"
         "To change no. of integration steps or slices, go to \"Edit/enter data for scatterers...\" in the "
         "Auxiliary_data menu."},
        {{"W", "DWIGG", 0.5},
         "This unit is subdivided into    1 slice(s}.\r\nTo change no. of slices, go to \"Edit/enter additional data "
         "for wigglers/undulators...\" in the Auxiliary_Data menu."},
        {{"X", "MATRX", 0.5}, "User-defined matrices cannot be subdivided."},
        {{"Z", "DRIFT", 0.0}, "This unit has zero length and cannot be subdivided"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit.type);
        // The unit under test is in row 2, behind a drift, and the cursor goes there. The cavity
        // data are set in every case because Put fills in none.
        Put({{"D", "DRIFT", 1}, c.unit});
        RFVoltage[2] = 100;
        RFFrequency[2] = 10;
        OpenEditWindow();
        Cursor(2);
        session_->ClearMessages();
        session_->AnswerMessageBoxes({IDOK, IDOK});
        // Choose also checks here that no dialog answer is left over, and none was queued: the
        // tool ends with its message and does not ask for a number of slices.
        Choose(*window_->SubdivUnit);
        EXPECT_EQ(LastCaption(), "NO ACTION");
        EXPECT_EQ(LastText(), c.text);
        EXPECT_EQ(CountUnits(), 2);
        EXPECT_EQ(UnitCount, MaxUnits);
    }

    // 4990 units and a cut to 5001: refused as a whole.
    std::vector<U> many(4990, U{"D", "DRIFT", 1.0});
    // Index 4 of the list is row 5 of the tables, where the cursor goes. Its 12 slices would add
    // 11 rows, which makes 4990 + 11 = 5001.
    many[4] = {"L", "DRIFT", 12.0};
    Put(many);
    OpenEditWindow();
    Cursor(5);
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDOK, IDOK});
    session_->AnswerModal<TNumberSlices>([](TNumberSlices& d) {
        TypeText(*d.Edit1, "12");
        Click(*d.SliceBtn);
    });
    Choose(*window_->SubdivUnit);
    EXPECT_EQ(LastCaption(), "ORIGINAL VALUES WILL BE RESET");
    EXPECT_EQ(LastText(), "There are too many slices for the memory.");
    // The unit to be cut and its neighbour in row 6 are looked at as well as the count, since a
    // cut broken off halfway could leave the count right and the rows shifted.
    EXPECT_EQ(CountUnits(), 4990);
    EXPECT_EQ(UnitLength[5], 12.0);
    EXPECT_EQ(UnitName[6], "D");
    EXPECT_EQ(UnitCount, MaxUnits);
}

TEST_F(EditToolsTest, CuttingAllUnitsLeavesAScattererAndSaysSo) {
    Put({{"D", "DRIFT", 0.3}, {"S", "SCATR", 0.5}, {"D", "DRIFT", 0.3}});
    OpenEditWindow();
    Cursor(1);
    session_->AnswerMessageBoxes({IDOK, IDOK});
    session_->AnswerModal<TMaxSlice>([](TMaxSlice& d) {
        TypeText(*d.Edit1, "0.1");
        Click(*d.SliceBtn);
    });
    Choose(*window_->SubdivAll);
    // Each drift of 0.3 m gives three slices and the scatterer goes from row 2 to row 4 in one
    // piece. The information box appears because a unit of a kind that is not cut was met; the
    // test before this one, without such a unit, gets none.
    EXPECT_EQ(Names(1, 7), "D|D|D|S|D|D|D|");
    EXPECT_EQ(UnitLength[4], 0.5);
    EXPECT_EQ(LastCaption(), "INFORMATION");
    EXPECT_EQ(LastText(),
              "This routine cannot subdivide RF cavities, RFQs, Scatterers, Helical elements, Wiggler/Undulators,\r\n"
              "Electrostatic deflectors or User matrices.\r\n\n"
              "To subdivide -RF cavities, -RFQ cells, -Scatterers, -Helical elements or -Wiggler/Undulators go to the "
              "\"Auxiliary_data\" menu and click the relevant menu item...\".\r\n\n"
              "No solution is available for subdividing or combining User matrices and Electrostatic deflectors.");
}

// ---- Combining --------------------------------------------------------------------------------------------

TEST_F(EditToolsTest, CombiningMergesEveryRunIntoOneUnitNamedWithItsCount) {
    // The rows are laid out so that each run shows one rule: a plain run, a bend with marked end
    // slices, a name too long for the count, the same name R in two places, and kinds whose
    // strength has to be added up. R is in rows 12 to 14 and again in rows 16 to 19.
    std::vector<U> u = {{"D1", "DRIFT", 0.1}, {"D1", "DRIFT", 0.1}, {"D1", "DRIFT", 0.1}, {"M", "MARK", 0},
                        {"B<", "SBEND", 0.25}, {"B", "SBEND", 0.25},  {"B", "SBEND", 0.25},  {"B>", "SBEND", 0.25}};
    for (int k = 0; k < 3; ++k) u.push_back({"ABCDEFGHIJKL", "DRIFT", 0.2});
    for (int k = 0; k < 3; ++k) u.push_back({"R", "QUADR", 0.1});
    u.push_back({"X", "DRIFT", 1});
    for (int k = 0; k < 4; ++k) u.push_back({"R", "QUADR", 0.1});
    u.push_back({"S", "SOLEN", 0.5});
    u.push_back({"S", "SOLEN", 0.5});
    u.push_back({"E", "EBEND", 0.5});
    u.push_back({"E", "EBEND", 0.5});
    Put(u);
    for (int i = 5; i <= 8; ++i) BendAngleX[i] = 0.02;
    EdgeAngle1[5] = 0.01;
    EdgeAngle2[8] = 0.01;
    for (int i = 20; i <= 21; ++i) SolenoidK[i] = 0.1;
    for (int i = 22; i <= 23; ++i) EBendAngleX[i] = 0.05;
    // Two of the three R slices in rows 12 to 14 carry a kick, so the merged unit must hold their
    // sum, 1e-4 + 2e-4 = 3e-4. The misalignment is the same on all three and is kept, not added.
    KickMemory[2 * 13 - 1] = 1e-4;
    KickMemory[2 * 14 - 1] = 2e-4;
    MisalignZ[12] = MisalignZ[13] = MisalignZ[14] = 5e-4;
    // Two sets of different kinds carry the name E. Both have to follow when the series becomes
    // E{2}, or they would belong to a series that no longer exists.
    AuxEBendSets[1].Name = "E";
    AuxEBendSets[1].TransverseCurvature = 0.3;
    AuxEddySets[1].Name = "E";
    AuxEddySets[1].WallThickness = 0.002;
    MarkSlicesByNames(1, static_cast<int>(u.size()));  // the runs are slices, as a cut or an earlier build's file leaves them
    OpenEditWindow();
    Cursor(3);
    Choose(*window_->Combine);
    // The count goes in braces behind the name. The twelve-letter name gives up its last three
    // letters so that name and count together remain twelve characters long. The end slices B< and
    // B> hold the edge angles and stay apart, and the two runs of R are merged separately because
    // X lies between them.
    EXPECT_EQ(Names(1, 11), "D1{3}|M|B<|B{2}|B>|ABCDEFGHI{3}|R{3}|X|R{4}|S{2}|E{2}|");
    // 23 rows have become 11, and the row behind them must be empty so that no remains of the
    // longer lattice follow.
    EXPECT_EQ(UnitType[12], BlankType);
    struct Merged {
        int row;
        double length;
    };
    for (const Merged m : {Merged{1, 0.3}, {4, 0.5}, {6, 0.6}, {7, 0.3}, {9, 0.4}, {10, 1.0}, {11, 1.0}})
        ExpectClose(UnitLength[m.row], m.length, 1e-15, 0, "one sum of equal slices");
    // Lengths and bend angles add up over a run: two inner slices of 0.02 make 0.04, and two
    // electric ones of 0.05 make 0.1.
    EXPECT_EQ(BendAngleX[4], 0.04);
    EXPECT_EQ(EBendAngleX[11], 0.1);
    EXPECT_EQ(EdgeAngle1[3], 0.01) << "the end slices stay as they are";
    ExpectClose(KickMemory[2 * 7 - 1], 3e-4, 1e-15, 0, "the kicks of the run add up on the merged unit");
    EXPECT_EQ(MisalignZ[7], 5e-4);
    EXPECT_EQ(AuxEBendSets[1].Name, "E{2}") << "the electrode set goes with the merged series";
    EXPECT_EQ(AuxEddySets[1].Name, "E{2}");
    EXPECT_EQ(UnitCount, MaxUnits);
    EXPECT_FALSE(LatticeChecked);
    EXPECT_TRUE(session_->Messages().empty()) << "no kind that is never merged";

    // The sets survive the way back to the main window.
    ASSERT_TRUE(ClickMenu(*window_->Prior));
    ProcessEvents();
    EXPECT_EQ(AuxEBendSets[1].TransverseCurvature, 0.3);
}

// A run of slices that a rebuilt lattice's orbit crosses off their axes holds a path for each slice, which one
// merged unit could not: it is left as it is, and the message says which, while a run without one merges.
TEST_F(EditToolsTest, CombiningLeavesARunWithAnOrbitPathAsItIsAndSaysWhich) {
    Put({{"Q", "QUADR", 0.1}, {"Q", "QUADR", 0.1}, {"D", "DRIFT", 1}, {"P", "QUADR", 0.1}, {"P", "QUADR", 0.1}});
    // One slice of the run P, in row 4, carries path data. That is enough to keep the whole run of
    // two from being merged.
    AxisOffset[2 * 4 - 1] = 1e-3;
    AxisMagnet[2 * 4] = 0.1;
    MarkSlicesByNames(1, 5);  // the runs are slices, as a cut or an earlier build's file leaves them
    OpenEditWindow();
    Cursor(1);
    session_->AnswerMessageBox(IDOK);
    Choose(*window_->Combine);
    // Merging the two Q moves what follows up by one row, so the path data of row 4 are now looked
    // for in row 3. The message uses the new row number too.
    EXPECT_EQ(Names(1, 4), "Q{2}|D|P|P|");
    EXPECT_EQ(AxisOffset[2 * 3 - 1], 1e-3) << "the path stays with its slice";
    EXPECT_EQ(AxisMagnet[2 * 3], 0.1);
    ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"INFORMATION"});
    EXPECT_EQ(LastText(), "This run of slices was not combined: P at 3.\r\nThe lattice was rebuilt about an off-axis or "
                          "distorted orbit that crosses these slices off their axes, and each slice keeps the orbit's "
                          "path through it.");
}

// The subdivisions pass over the magnets that carry a rebuilt lattice's orbit path, and say which: the series of
// the unit chosen, or every magnet longer than the slice; the others are cut.
TEST_F(EditToolsTest, SubdivisionNamesTheMagnetsItLeavesWholeForTheirOrbitPaths) {
    const std::string reason = ".\r\nThe lattice was rebuilt about an off-axis or distorted orbit that crosses them off "
                               "their axes, and each keeps the orbit's path through it whole.";
    // The lattice is put in anew for each of the two subdivisions. Both B carry an orbit path
    // while C, a bend of the same length, has none, so the path and not the type of magnet
    // decides.
    auto put = [] {
        Put({{"D", "DRIFT", 1}, {"B", "SBEND", 2}, {"C", "SBEND", 2}, {"D", "DRIFT", 1}, {"B", "SBEND", 2}});
        for (int i : {2, 3, 5}) BendAngleX[i] = 0.1;
        for (int i : {2, 5}) {
            AxisOffset[2 * i - 1] = 1e-3;
            AxisMagnet[2 * i] = 2;
        }
    };
    // The series B, both of whose members carry a path: nothing is cut.
    put();
    OpenEditWindow();
    Cursor(2);
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK});
    session_->AnswerModal<TNumberSlices>([](TNumberSlices& d) {
        TypeText(*d.Edit1, "2");
        Click(*d.SliceBtn);
    });
    Choose(*window_->SubdivUnit);
    // Both members of the chosen series have a path, so no row is added and the message gives the
    // rows they had from the start, 2 and 5.
    EXPECT_EQ(Names(1, 5), "D|B|C|D|B|");
    EXPECT_EQ(LastCaption(), "INFORMATION");
    EXPECT_EQ(LastText(), "These magnets were not subdivided: B at 2, B at 5" + reason);
    // Every unit longer than 0.75 m: the drifts and C are cut, the two B named.
    put();
    OpenEditWindow();
    Cursor(1);
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK});
    session_->AnswerModal<TMaxSlice>([](TMaxSlice& d) {
        TypeText(*d.Edit1, "0.75");
        Click(*d.SliceBtn);
    });
    Choose(*window_->SubdivAll);
    // With a limit of 0.75 the drifts of 1 m become two slices and C of 2 m becomes three. The two
    // B stay whole but move to rows 3 and 9, and the message names them by these rows.
    EXPECT_EQ(Names(1, 9), "D|D|B|C|C|C|D|D|B|");
    EXPECT_EQ(LastText(), "These magnets were not subdivided: B at 3, B at 9" + reason);
}

TEST_F(EditToolsTest, CombiningTellsWhatItNeverMergesAndRefusesALatticeWithErrors) {
    Put({{"D", "DRIFT", 0.1}, {"D", "DRIFT", 0.1}, {"RB", "RBEND", 0.5}, {"RB", "RBEND", 0.5}});
    BendAngleX[3] = BendAngleX[4] = 0.01;
    OpenEditWindow();
    session_->AnswerMessageBox(IDOK);
    Choose(*window_->Combine);
    // The two bends of equal name and data stay separate because RBEND is one of the kinds that
    // are not merged. The drifts before them are merged all the same, and the box explains what
    // was left.
    EXPECT_EQ(Names(1, 3), "D{2}|RB|RB|");
    EXPECT_EQ(LastCaption(), "INFORMATION");
    EXPECT_EQ(LastText().substr(0, 99),
              "This routine cannot re-combine RF cavities, RFQs, Scatterers, Helical elements, Wiggler/Undulators,");

    // A quadrupole of zero length is the error here. The lattice is checked before the first run
    // is merged, so even the two drifts, which could be merged, stay as they are.
    Put({{"D", "DRIFT", 0.1}, {"D", "DRIFT", 0.1}, {"Q", "QUADR", 0.0}});
    OpenEditWindow();
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDOK, IDOK});
    Choose(*window_->Combine);
    EXPECT_EQ(LastCaption(), "LATTICE CONTAINS ERRORS");
    EXPECT_EQ(LastText(),
              "Once lattice errors have been corected, please relaunch the \"Goodies|Combine divided units\" routine.");
    EXPECT_EQ(Names(1, 3), "D|D|Q|");
    EXPECT_EQ(UnitCount, MaxUnits);
}

// ---- Import -----------------------------------------------------------------------------------------------

class ImportToolTest : public EditToolsTest {
protected:
    // A file of the units Q (a quadrupole) and F, then the edited lattice A, Q (the same quadrupole), B with a
    // kick on B.
    void SetUp() override {
        EditToolsTest::SetUp();
        Put({{"Q", "QUADR", 0.3}, {"F", "DRIFT", 2.0}});
        QuadK[1] = -0.7;
        // Put fills the rows but not UnitCount, so the number of units to write is set by hand
        // before the file is made.
        UnitCount = 2;
        SaveFormat = 4.0;
        int status = -1;
        WriteLatticeFile(File(), status, false, 0);
        ASSERT_EQ(status, 0);
        // The edited lattice replaces the one just written. Its Q has the length and strength of
        // the Q in the file, so the import can take the two for one series, and the kick on B
        // shows whether data move with their unit.
        Put({{"A", "DRIFT", 1}, {"Q", "QUADR", 0.3}, {"B", "DRIFT", 1}});
        QuadK[2] = -0.7;
        KickMemory[2 * 3] = 4e-4;
    }
    std::string File() const { return dir_ + "/piece.lat"; }
    // The file with its sixth header line (the unit count) or its format code replaced.
    std::string Variant(const std::string& name, int line, const std::string& text) const {
        std::ifstream in(File(), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        std::string s = all.str(), out;
        std::size_t p = 0;
        for (int k = 1; k < line; ++k) p = s.find('\n', p) + 1;
        const std::size_t e = s.find('\r', p);
        s.replace(p, e - p, text);
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << s;
        return path;
    }
    void Import(const std::string& path) {
        // The dialog's proposals are checked before the path is set. Returning true stands for
        // Open, and the import then goes on with the path in FileName.
        session_->AnswerFileDialog([this, path](TFileDialog& d) {
            EXPECT_EQ(d.Title, "Open lattice file");
            EXPECT_EQ(d.FileName, "*.lat");
            EXPECT_EQ(d.InitialDir, dir_);
            d.FileName = path;
            return true;
        });
        Choose(*window_->ImportQN);
    }
};

TEST_F(ImportToolTest, UnitsComeInAtTheCursorLineAndJoinTheirSeries) {
    OpenEditWindow();
    Cursor(1);
    Import(File());
    // The two units go in before the cursor line and the rest moves down by two. B goes from row 3
    // to row 5 and its kick with it, and the entry of row 3 is zero again, so the kick is moved
    // and not copied.
    EXPECT_EQ(Names(1, 5), "Q|F|A|Q|B|");
    EXPECT_EQ(QuadK[1], -0.7);
    EXPECT_EQ(KickMemory[2 * 5], 4e-4) << "the moved unit keeps its kick";
    EXPECT_EQ(KickMemory[2 * 3], 0.0);
    EXPECT_EQ(UnitGroupCode[1], UnitGroupCode[4]) << "the namesakes form one series";

    // Row 6 is the first empty row behind the five units, so this import appends the file to the
    // lattice.
    Cursor(6);
    Import(File());
    EXPECT_EQ(Names(1, 7), "Q|F|A|Q|B|Q|F|");
    EXPECT_EQ(UnitType[8], BlankType);

    // A namesake of other data is no member of the series: it comes in under a name of its own, and a box says so.
    for (int i : {1, 4, 6}) QuadK[i] = -0.9;
    Cursor(8);
    session_->AnswerMessageBox(IDOK);
    Import(File());
    EXPECT_EQ(Names(1, 9), "Q|F|A|Q|B|Q|F|Q.2|F|");
    EXPECT_EQ(QuadK[8], -0.7);
    EXPECT_EQ(LastCaption(), "INFORMATION");
    EXPECT_EQ(LastText(), "Unit 8 named Q:\r\n  not the kind or data of unit 1 of that name: renamed Q.2, a series "
                          "of its own.\r\nFile: " + File());

    // A column selection and a cancelled file dialog change nothing.
    SelRowFirst = SelRowLast = 0;
    SelColFirst = SelColLast = 5;
    session_->AnswerMessageBox(IDOK);
    Choose(*window_->ImportQN);
    EXPECT_EQ(LastCaption(), "DE-SELECT COLUMNS");
    EXPECT_EQ(LastText(), "Then select box or line at which lattice is to be inserted.");
    // The cancelled file dialog leaves the nine units as they were and brings up no box, so none
    // is answered here.
    Cursor(1);
    session_->CancelFileDialog();
    Choose(*window_->ImportQN);
    EXPECT_EQ(CountUnits(), 9);
}

TEST_F(ImportToolTest, BadCountsNewerFormatsAndSpaceWarnings) {
    OpenEditWindow();
    Cursor(2);
    struct Case {
        const char* what;
        int line;
        const char* text;
        std::vector<int> answers;
        const char* caption;  // of the last box
        const char* message;
        int units;  // after
    };
    const Case cases[] = {
        {"count -1", 6, "-1", {IDOK}, "ABORTING", "Index out of range of lattice.", 3},
        {"count 99999", 6, "99999", {IDOK}, "ABORTING", "Index out of range of lattice.", 3},
        // The file carries its beam block after the units, which the records would read on into.
        {"count beyond the records", 6, "5", {IDOK}, "ABORTING",
         "The file holds fewer units than its head says: it has been cut short or edited. Nothing has been taken "
         "from it.",
         3},
        {"newer format refused", 5, "437", {IDCANCEL}, "CONTINUE?",
         "WARNING - File was made by a more recent version and may not execute correctly.", 3},
        {"newer format accepted", 5, "437", {IDOK}, "CONTINUE?",
         "WARNING - File was made by a more recent version and may not execute correctly.", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lattice is put back for each case but the cursor is not moved, so the imports go in
        // at row 2 as set above.
        Put({{"A", "DRIFT", 1}, {"Q", "QUADR", 0.3}, {"B", "DRIFT", 1}});
        QuadK[2] = -0.7;
        session_->ClearMessages();
        for (int a : c.answers) session_->AnswerMessageBox(a);
        const std::string file = Variant("v.lat", c.line, c.text);
        Import(file);
        // As many messages as answers means that one box ended the matter, without a second error
        // message on top of the first.
        EXPECT_EQ(session_->Messages().size(), c.answers.size());
        EXPECT_EQ(LastCaption(), c.caption);
        // A refusal names the file.
        EXPECT_EQ(LastText(), std::string(c.message) + (LastCaption() == "ABORTING" ? "\r\nFile: " + file : ""));
        EXPECT_EQ(CountUnits(), c.units);
        // The import at row 2 pushes Q down by the two units of the file, to row 4. After a
        // refusal it is still in row 2.
        EXPECT_EQ(UnitName[c.units == 3 ? 2 : 4], "Q");
    }
    // A path the system refuses, or that is no regular file, is named with the reason; nothing waits on a FIFO.
    {
        // Opening a FIFO for reading blocks in the usual mode until a writer comes. An import that
        // did not look at the kind of file first would hang here instead of failing.
        const FifoWithoutWriter fifo(dir_ + "/pipe.lat");
        std::filesystem::create_directory(dir_ + "/folder.lat");
        const std::pair<std::string, std::string> refused[] = {
            {fifo.Path(), "This is not a regular file (it is a device, a FIFO or a socket): only regular files are "
                          "read and written."},
            {dir_ + "/folder.lat", "Is a directory."},
            {dir_ + "/missing.lat", "No such file or directory."}};
        for (const auto& [file, reason] : refused) {
            SCOPED_TRACE(file);
            Put({{"A", "DRIFT", 1}, {"Q", "QUADR", 0.3}, {"B", "DRIFT", 1}});
            session_->ClearMessages();
            session_->AnswerMessageBox(IDOK);
            Import(file);
            // The whole list of messages is compared, so exactly one box may appear, and it holds
            // both the reason and the path.
            EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{reason + "\r\nFile: " + file});
            EXPECT_EQ(CountUnits(), 3);
        }
    }

    // Room for fewer units than the file holds: the warnings, Cancel changes nothing, OK takes what fits.
    std::vector<U> many(5000, U{"D", "DRIFT", 1.0});
    Put(many);
    // The last unit gets a name of its own, so it can be seen below that it is still in its place
    // after the import behind it.
    UnitName[5000] = "LAST";
    session_->ClearMessages();
    // With 5000 units present the two of the file do not both fit. Cancel at this first warning
    // has to end the import before a row is touched.
    session_->AnswerMessageBox(IDCANCEL);
    Cursor(1);
    Import(File());
    EXPECT_EQ(LastText(), "Insufficent space for both lattices. If import is continued some units will be lost.");
    EXPECT_EQ(session_->Messages().size(), 1u) << "no error message after a cancelled warning";
    EXPECT_EQ(CountUnits(), 5000);
    EXPECT_EQ(UnitName[1], "D");
    // A count beyond the file's records is found before any warning.
    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    const std::string shortFile = Variant("short.lat", 6, "5");
    Import(shortFile);
    // The file claims five units but holds two. Just the error about the count may appear, so the
    // records are checked before the question of space comes up.
    EXPECT_EQ(session_->MessageTexts(),
              std::vector<std::string>{ErrorCodeText(StatusFewerUnits) + "\r\nFile: " + shortFile});
    EXPECT_EQ(CountUnits(), 5000);
    session_->AnswerMessageBoxes({IDOK, IDOK});
    // The insertion point is row 4991 + 11 - 1 = 5001, right behind the last unit. Both space
    // warnings come up and are answered with OK, then Q goes into row 5001 and F is lost.
    TopRow = 4991;
    CursorRow = 11;
    Import(File());
    EXPECT_EQ(LastText(),
              "Insufficent space for imported lattice after insertion point. If import is continued some units will "
              "be lost.");
    EXPECT_EQ(Names(5000, 5001), "LAST|Q|") << "what fits behind the insertion point";
    EXPECT_EQ(UnitType[5002], BlankType);
}

// ---- A ring cut and combined again ------------------------------------------------------------------------

// Eight FODO cells with sector bends whose edge angles make them rectangular: QF D B D QD D B D.
void FodoRing(double skewLength = 0, double solenoidLength = 0) {
    // The skew quadrupole goes into the first cell and the solenoid into the second, each in place
    // of the first drift. The drift behind it is shortened by its length: 0.12 m leaves 0.88 m, so
    // the ring keeps its length. An added element makes the ring 65 units instead of 64.
    std::vector<U> u;
    for (int c = 0; c < 8; ++c) {
        u.push_back({"QF", "QUADR", 0.4});
        if (c == 0 && skewLength > 0) {
            u.push_back({"SK", "SKEWQ", skewLength});
            u.push_back({"DS", "DRIFT", 1.0 - skewLength});
        } else if (c == 1 && solenoidLength > 0) {
            u.push_back({"SO", "SOLEN", solenoidLength});
            u.push_back({"DO", "DRIFT", 1.0 - solenoidLength});
        } else {
            u.push_back({"D", "DRIFT", 1.0});
        }
        // The first letter of the name decides the type and the length: B is a bend of 2 m, Q a
        // quadrupole of 0.4 m, and what is left a drift of 1 m.
        for (const char* q : {"B", "D", "QD", "D", "B", "D"}) u.push_back({q, q[0] == 'B' ? "SBEND" : q[0] == 'Q' ? "QUADR" : "DRIFT", q[0] == 'B' ? 2.0 : q[0] == 'Q' ? 0.4 : 1.0});
    }
    Put(u);
    // Two bends in each of eight cells make sixteen, and 16 * pi / 8 closes the ring at 2 pi. Half
    // the bend angle at either edge gives the rectangular shape.
    const double angle = std::numbers::pi / 8;
    for (int i = 1; i <= int(u.size()); ++i) {
        if (UnitType[i] == "QUADR") QuadK[i] = UnitName[i] == "QF" ? -0.8 : 0.8;
        if (UnitType[i] == "SBEND") {
            BendAngleX[i] = angle;
            EdgeAngle1[i] = EdgeAngle2[i] = angle / 2;
            FringeInt[i] = 0;
        }
    }
    UnitCount = int(u.size());
}

struct RingOptics {
    double tuneX = 0, tuneZ = 0, length = 0, angle = 0;
    std::vector<double> s, betaX, betaZ;  // at the entrance of each unit
};

// The periodic solution of the lattice units 1..CountUnits() as the ring window computes it.
RingOptics Optics() {
    // The optics are computed as in the ring window, which needs another window name and the true
    // number of units. Both are changed back at the end so that the edit tools can go on with the
    // open window, which lets the tests call this between two menu choices.
    const std::string window = WorkingWindow.str();
    WorkingWindow = "ring";
    UnitCount = CountUnits();
    int status = 0;
    CalcOptics(status, nullptr, true, true, true, false);
    EXPECT_EQ(status, 1);
    RingOptics o;
    const int n = UnitCount;
    // These are phase advances in radians at the exit of the last unit, not divided by 2 pi.
    o.tuneX = MuX[n + 1];
    o.tuneZ = MuZ[n + 1];
    for (int i = 1; i <= n; ++i) {
        // The length is added after the entry is made, so s holds the entrance of each unit and
        // begins with 0.
        o.s.push_back(o.length);
        o.betaX.push_back(BetaX[i]);
        o.betaZ.push_back(BetaZ[i]);
        o.length += UnitLength[i];
        o.angle += BendAngleX[i];
    }
    WorkingWindow = window;
    UnitCount = MaxUnits;
    return o;
}

// The optics of a cut or combined ring against the original one: length and bend angle to 1e-12, the phase
// advances and the betas at the entrance of every original unit (the first slice of it) to 1e-10.
void ExpectSameOptics(const RingOptics& a, const RingOptics& b, const char* stage) {
    SCOPED_TRACE(stage);
    ExpectClose(b.length, a.length, 1e-12, 0, "a sum of slice lengths");
    ExpectClose(b.angle, a.angle, 1e-12, 0, "a sum of slice angles");
    ExpectClose(b.tuneX, a.tuneX, 1e-10, 0, "products of some thousand slice matrices");
    ExpectClose(b.tuneZ, a.tuneZ, 1e-10, 0, "products of some thousand slice matrices");
    // Both lists of positions ascend, so j moves forward alone and skips the entrances of inner
    // slices. The margin of 1e-9 absorbs the rounding of the summed slice lengths, which would
    // otherwise make j pass the slice it looks for.
    std::size_t j = 0;
    for (std::size_t k = 0; k < a.s.size(); ++k) {
        while (j < b.s.size() && b.s[j] < a.s[k] - 1e-9) ++j;
        ASSERT_LT(j, b.s.size());
        ASSERT_NEAR(b.s[j], a.s[k], 1e-9) << "a slice starts where unit " << k + 1 << " starts";
        ExpectClose(b.betaX[j], a.betaX[k], 1e-10, 0, "the same periodic solution");
        ExpectClose(b.betaZ[j], a.betaZ[k], 1e-10, 0, "the same periodic solution");
    }
}

TEST_F(EditToolsTest, ARingCutTo5cmAndCombinedAgainKeepsItsOptics) {
    FodoRing();
    const RingOptics original = Optics();
    // Guards the comparisons that follow: two rings without phase advance would agree with each
    // other and prove nothing.
    ASSERT_GT(original.tuneX, 0.5);
    ExpectClose(original.angle, 2 * std::numbers::pi, 1e-14, 0, "sixteen bends of pi/8");

    OpenEditWindow();
    Cursor(1);
    session_->AnswerModal<TMaxSlice>([](TMaxSlice& d) {
        TypeText(*d.Edit1, "0.05");
        Click(*d.SliceBtn);
    });
    Choose(*window_->SubdivAll);
    // At 0.05 m a quadrupole gives 8 slices, a drift 20 and a bend 40. A cell has two quadrupoles,
    // four drifts and two bends, so 16 + 80 + 80 = 176 rows, and the ring has 1408.
    EXPECT_EQ(CountUnits(), 8 * (2 * 8 + 4 * 20 + 2 * 40));
    EXPECT_EQ(Names(1, 9), "QF|QF|QF|QF|QF|QF|QF|QF|D|");
    // QF and the first drift take 8 + 20 = 28 rows, so row 29 is the first slice of the first
    // bend, marked as the entrance because it holds the edge angle.
    EXPECT_EQ(UnitName[29], "B<");
    ExpectSameOptics(original, Optics(), "cut");

    Choose(*window_->Combine);
    // The 40 slices of a bend come back as three units, the two ends with their edges and the 38
    // between them. A cell thus has 12 rows instead of the 8 it had before the cut, and the optics
    // must agree nonetheless.
    EXPECT_EQ(Names(1, 8), "QF{8}|D{20}|B<|B{38}|B>|D{20}|QD{8}|D{20}|");
    EXPECT_EQ(CountUnits(), 8 * 12);
    ExpectSameOptics(original, Optics(), "combined");
}

// ---- The sub-division offer and its undo ----------------------------------------------------------------------

class DivisionOfferTest : public EditToolsTest {
protected:
    // A ring with valid optics as the ring window has it, two lattice copies and three off-axis orbits.
    void Ring(double skew, double solenoid) {
        // The optics are valid before the offer is made, so what is found afterwards can be laid
        // to the cut. Two stored copies and three orbits are set up because a cut makes them out
        // of date. The kick on row 20 lies behind the elements to be cut and shows whether data
        // move along.
        FodoRing(skew, solenoid);
        n_ = UnitCount;
        WorkingWindow = "ring";
        int status = 0;
        CalcOptics(status, nullptr, true, true, true, true);
        ASSERT_EQ(status, 1);
        SaveTempTables(status, 190, 191, UnitCount);
        SaveTempTables(status, 190, 192, UnitCount);
        LatticeCopyCount = 2;
        OffAxisCount = OffAxisCurrent = 3;
        Settings.LatticePath = dir_ + "/RING.lat";
        KickMemory[2 * 20] = 7e-5;
    }
    // Answers the offer: the limit typed, then Exercise, Continue or Cancel.
    void Offer(const char* limit, TButton* TDiv_LatticeDlg::*button, bool exercise = true) {
        // The button is handed over as a pointer to a member because the dialog object does not
        // exist until the offer opens it. If Exercise already closed the dialog, the second button
        // is not pressed, since its result would replace the first.
        session_->AnswerModal<TDiv_LatticeDlg>([=](TDiv_LatticeDlg& d) {
            TypeText(*d.Edit1, limit);
            if (exercise) Click(*d.Button1);
            if (d.ModalResult() == 0) Click(*(d.*button));
        });
    }
    static int StoredUnits(int file) {
        // The temporary store begins with its number of units. A file that cannot be opened leaves
        // -1, which no expected count equals.
        std::ifstream in(TempFileName(file));
        int n = -1;
        in >> n;
        return n;
    }
    int n_ = 0;
};

TEST_F(DivisionOfferTest, ExercisingTheOfferCutsTheClassAndRecalculates) {
    Ring(0.12, 0);
    session_->AnswerMessageBoxes({IDOK, IDOK});
    session_->AnswerModal<TDiv_LatticeDlg>([&](TDiv_LatticeDlg& d) {
        EXPECT_EQ(d.Caption(), "SUB-DIVISION OF LATTICE");
        EXPECT_EQ(d.Label2->Caption(), "for skew quads and solenoids [m]=");
        EXPECT_EQ(d.Label4->Caption(), "0.050000");
        EXPECT_EQ(d.Label5->Caption(), "0.120000");
        EXPECT_EQ(d.Edit1->Text(), "0.050000");
        // Both bad limits are refused within the same dialog, with the focus back in the field,
        // before a good limit is accepted.
        for (const char* bad : {"0", "abc"}) {
            TypeText(*d.Edit1, bad);
            Click(*d.Button1);
            EXPECT_EQ(d.ModalResult(), 0) << bad;
            EXPECT_EQ(d.ActiveControl(), d.Edit1);
        }
        EXPECT_EQ(session_->MessageTexts(),
                  (std::vector<std::string>{"Parameter cannot be negative or zero.",
                                            "Cannot decipher parameter value.\r\nField: If desired, edit limit for "
                                            "maximum size of slice [m]"}));
        TypeText(*d.Edit1, "0.05");
        SaveWindowPng(d, ScreenshotPath("subdivision-offer.png"));
        Click(*d.Button1);
    });
    // Kicks at the entrance of the skew quadrupole that is cut and at the lattice exit, and its misalignment.
    KickMemory[2 * 2 - 1] = 3e-5;
    // The kicks and this misalignment are set after the dialog answer was queued but before the
    // offer runs, so the cut finds them in place. The exit of the lattice has an entry of its own
    // at n_ + 1, behind the last unit.
    MisalignX[2] = 1e-3;
    KickMemory[2 * (n_ + 1) - 1] = 2e-5;
    int result = 0;
    ExecDiv_LatticeDlg(nullptr, result, 'C');
    // The results seen in these tests are 1 for continuing without a cut, 2 for a cancelled or
    // refused offer, 3 for a failed recalculation and 4 for a cut with new optics.
    EXPECT_EQ(result, 4);
    EXPECT_EQ(Names(1, 5), "QF|SK|SK|SK|DS|") << "trunc(0.12 / 0.05) + 1 slices";
    // The first slice keeps the kick and the three slices share the misalignment, as in the
    // subdivision from the edit menu.
    for (int j = 2; j <= 4; ++j) {
        EXPECT_EQ(KickMemory[2 * j - 1], j == 2 ? 3e-5 : 0.0) << "at the entrance, on the first slice: " << j;
        EXPECT_EQ(MisalignX[j], 1e-3) << j;
    }
    // Three slices in place of one add two rows, so the exit moves from n_ + 1 to n_ + 3 and the
    // kick of row 20 to row 22.
    EXPECT_EQ(KickMemory[2 * (n_ + 3) - 1], 2e-5) << "the kick of the exit at the new exit";
    EXPECT_EQ(KickMemory[2 * 22], 7e-5);
    EXPECT_EQ(UnitCount, n_ + 2);
    EXPECT_EQ(SliceLengthSkewSol, 0.05) << "the next offer suggests the limit used";
    EXPECT_TRUE(StatusFlags[TwissValid]);
    EXPECT_TRUE(StatusFlags[SigmaValid]);
    // The two copies and the orbits belonged to the uncut rows. One copy is left, holding the cut
    // lattice, and the second file is gone, while store 190 keeps the uncut lattice for the undo.
    EXPECT_EQ(LatticeCopyCount, 1);
    EXPECT_EQ(StoredUnits(191), n_ + 2) << "the cut lattice is the one to recover";
    EXPECT_FALSE(std::filesystem::exists(TempFileName(192)));
    EXPECT_EQ(StoredUnits(190), n_) << "the lattice from before the offer";
    EXPECT_EQ(OffAxisCount, 1);
    // The one orbit left is that of the new optics, so its phase equals the phase at the new exit.
    EXPECT_EQ(OffAxisOrbits[1].PhaseX, MuX[n_ + 3]);
    EXPECT_EQ(Settings.LatticePath, dir_ + "/RIN*.lat");

    // "Undo" later brings back the lattice from before the offer.
    session_->AnswerModal<TRevSubDiv_Dlg>([](TRevSubDiv_Dlg& d) {
        EXPECT_EQ(d.Caption(), "REVERSE  SUB-DIVISION");
        Click(*d.OKBtn);
    });
    // Row 3 is an inner slice now but will be the drift DS after the undo. The kick must not stay
    // at the row number: it has to go to the unit the slice belongs to, on top of the 3e-5 already
    // at its entrance.
    KickMemory[2 * 3 - 1] = 1e-5;  // a kick given to an inner slice meanwhile
    ExecRevSubDiv_Dlg(nullptr);
    // The undo takes the two rows out again, so the kick of row 22 returns to row 20 and that of
    // the exit to n_ + 1. The places they leave must be zero, or they would act on other units.
    EXPECT_EQ(UnitCount, n_);
    EXPECT_EQ(Names(1, 3), "QF|SK|DS|");
    EXPECT_EQ(UnitType[n_ + 1], BlankType);
    // The kicks and misalignments are back at their units: those of the slices at the unit's entrance.
    ExpectClose(KickMemory[2 * 2 - 1], 4e-5, 1e-15, 0, "the two kicks added up");
    EXPECT_EQ(KickMemory[2 * 3 - 1], 0.0);
    EXPECT_EQ(MisalignX[2], 1e-3);
    EXPECT_EQ(MisalignX[3], 0.0);
    EXPECT_EQ(KickMemory[2 * 20], 7e-5);
    EXPECT_EQ(KickMemory[2 * 22], 0.0);
    EXPECT_EQ(KickMemory[2 * (n_ + 1) - 1], 2e-5) << "the kick of the exit at the old exit";
    EXPECT_EQ(KickMemory[2 * (n_ + 3) - 1], 0.0);

    // Without that store it falls back on the lattice to recover, with a warning; "Leave" changes nothing.
    std::filesystem::remove(TempFileName(190));
    session_->ClearMessages();
    // Without store 190 the undo takes the copy in store 191, which is the cut lattice. That is
    // why the count below is n_ + 2 again and not n_.
    session_->AnswerMessageBoxes({IDOK, IDOK});
    session_->AnswerModal<TRevSubDiv_Dlg>([](TRevSubDiv_Dlg& d) { Click(*d.OKBtn); });
    ExecRevSubDiv_Dlg(nullptr);
    EXPECT_EQ(LastCaption(), "WARNING");
    EXPECT_EQ(LastText(), "Cannot retrieve lattice from before last sub-division. Continuing with present lattice.");
    EXPECT_EQ(UnitCount, n_ + 2);
    session_->AnswerModal<TRevSubDiv_Dlg>([](TRevSubDiv_Dlg& d) { Click(*d.CancelBtn); });
    ExecRevSubDiv_Dlg(nullptr);
    EXPECT_EQ(UnitCount, n_ + 2);
}

TEST_F(DivisionOfferTest, WhileAnOrbitIsSetTheOfferIsRefusedAndNothingChanges) {
    // Either kind of orbit alone must stop the offer. The loop runs over the addresses of the two
    // global flags, and each pass builds the ring anew.
    for (bool* orbit : {&OffAxisOrbitOn, &DistortedOrbitOn}) {
        Ring(0.12, 0);
        const std::string names = Names(1, UnitCount);
        const int copies = LatticeCopyCount;
        *orbit = true;
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        int result = 0;
        ExecDiv_LatticeDlg(nullptr, result, 'C');
        *orbit = false;
        // The flag is switched off before the first check, so a failing ASSERT cannot leave it set
        // for a later test. The result is 2, the same as for Cancel.
        EXPECT_EQ(result, 2);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "NO ACTION");
        EXPECT_NE(session_->Messages()[0].Text.find("reset the central orbit"), std::string::npos);
        EXPECT_EQ(Names(1, UnitCount), names);
        EXPECT_EQ(LatticeCopyCount, copies);
    }
}

TEST_F(DivisionOfferTest, TheOfferWithoutCuttingAndFailedRecalculations) {
    struct Case {
        const char* what;
        double solenoid;
        bool exercise;
        bool cancel;
        int result;
        const char* names;  // rows 9..13 afterwards
    };
    // Rows 9 to 13 begin with the second cell, which holds the solenoid, because the first cell
    // has eight units. The cut makes three rows of the solenoid, two more than before, with its
    // ends marked by < and >.
    const Case cases[] = {
        {"solenoid cut by its own rule", 0.2, true, false, 4, "QF|SO<|SO|SO>|DO|"},
        {"cancel alone", 0.2, false, true, 2, "QF|SO|DO|B|D|"},
        {"continue alone", 0.2, false, false, 1, "QF|SO|DO|B|D|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ring(0, c.solenoid);
        Offer("0.1", c.cancel ? &TDiv_LatticeDlg::CancelBtn : &TDiv_LatticeDlg::OKBtn, c.exercise);
        int result = 0;
        ExecDiv_LatticeDlg(nullptr, result, 'C');
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Names(9, 13), c.names);
        EXPECT_EQ(UnitCount, c.result == 4 ? n_ + 2 : n_);
        // The row behind the last unit must be empty in either case, so no remains of a longer
        // lattice are left there.
        EXPECT_EQ(UnitType[UnitCount + 1], BlankType);
        EXPECT_EQ(KickMemory[2 * (c.result == 4 ? 22 : 20)], 7e-5) << "kicks move with their units";
        EXPECT_EQ(LatticeCopyCount, c.result == 4 ? 1 : 2);
    }

    // A recalculation that fails after the cut: result 3 and "UNFORESEEN ERROR", the lattice stays cut. Both
    // roads, the uncoupled one and the coupled one.
    for (bool coupled : {false, true}) {
        SCOPED_TRACE(coupled ? "coupled" : "uncoupled");
        Ring(0.12, 0);
        // The strength of QF is raised after Ring has computed valid optics. The offer therefore
        // opens as usual, and the failure comes in the recalculation that follows the cut.
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitName[i] == "QF") QuadK[i] *= 1.6;
        // The two flags tell the offer which optics were valid, and with them which calculation to
        // repeat. Setting one and clearing the other sends the loop down each road once.
        StatusFlags[TwissValid] = !coupled;
        StatusFlags[TengEdwardsValid] = coupled;
        session_->ClearMessages();
        session_->AnswerMessageBoxes({IDOK, IDOK});
        Offer("0.05", &TDiv_LatticeDlg::OKBtn);
        int result = 0;
        ExecDiv_LatticeDlg(nullptr, result, 'C');
        EXPECT_EQ(result, 3);
        ASSERT_EQ(session_->Messages().size(), 2u);
        EXPECT_EQ(LastCaption(), "UNFORESEEN ERROR");
        EXPECT_EQ(LastText(), "Lattice may be damaged or lost. It may be necessary to use \"Recovery of original "
                              "lattice\" in Menu \"File\".");
        // The failure does not undo the cut. The two copies from before are not replaced either,
        // and the recovery named in the message can still go back to them.
        EXPECT_EQ(UnitCount, n_ + 2);
        EXPECT_EQ(LatticeCopyCount, 2) << "the copies of before stay";
    }
}

TEST_F(DivisionOfferTest, ALongitudinalFailureAfterTheCoupledRoadIsAFailureToo) {
    FodoRing(0.12, 0);
    n_ = UnitCount;
    WorkingWindow = "line";
    // A line has no periodic solution, so its optics start from betas given at the entrance.
    BetaX[1] = BetaZ[1] = 10;
    int status = 0;
    CalcCoupledOptics(status, nullptr, true, true, true, false);
    ASSERT_EQ(status, 1);
    ASSERT_TRUE(StatusFlags[TengEdwardsValid]);
    StatusFlags[TwissValid] = false;
    // The zero is set after the first optics run has succeeded and the coupled road has been
    // chosen by clearing the other flag. The transverse part can then be repeated, and the
    // longitudinal part behind it is the one that fails.
    BetaLong[1] = 0;  // a line without a longitudinal entry value
    session_->AnswerMessageBoxes({IDOK, IDOK});
    Offer("0.05", &TDiv_LatticeDlg::OKBtn);
    int result = 0;
    ExecDiv_LatticeDlg(nullptr, result, 'C');
    EXPECT_EQ(result, 3) << "not 4, which the callers take for success";
    // Two boxes in this order: the error of the longitudinal part itself, then the one the offer
    // adds because its recalculation failed. The lattice stays cut, two rows longer.
    EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"ERROR", "UNFORESEEN ERROR"}));
    EXPECT_EQ(UnitCount, n_ + 2);
}

}  // namespace
}  // namespace latticor::testing
