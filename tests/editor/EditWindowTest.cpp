// The edit window driven as a user drives it, offscreen: a FODO cell typed into an empty lattice through the
// cell input, repeated with a bracket, checked and expanded, and taken back to the main window; the line
// commands with their memories; the element data editor and its summary; screenshots for a person to look at.
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "beam/EnergyProfile.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/DrawingTools.h"
#include "core/WindowRegistry.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "core/Reset.h"
#include "core/Startup.h"
#include "core/WindowRegistry.h"
#include "datasheet/CellTexts.h"
#include "datasheet/SheetGeometry.h"
#include "editor/DlgElem1.h"
#include "editor/DlgElem2.h"
#include "editor/EditorWindows.h"
#include "support/MenuShortcuts.h"
#include "editor/InptData.h"
#include "editor/LineMemories.h"
#include "editor/PostEdit.h"
#include "editor/Wnd_Edit.h"
#include "frame/FrameWindows.h"
#include "optics/ElementMatrices.h"
#include "frame/Notebook.h"
#include "frame/UserTitl.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"
#include "shell/MainForm.h"
#include "shell/Program.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"
#include "EditFixture.h"

namespace latticor::testing {
namespace {

// Three fixtures cover the edit window from the inside out: the sheet itself, the element dialogs
// opened from it, and a started program that goes from the main window to the editor and back. The
// lattice lives in global arrays such as UnitName, UnitLength and QuadK, so a test acts through
// cells, menus and dialogs and then reads those arrays directly. Answers to message boxes, file
// dialogs and modal dialogs have to be queued on the session before the click or key that opens
// them, because the checks after that action expect the dialog to be over. Cursor and selection
// globals count screen rows and unit rows, and several tests set them by hand instead of clicking.
TEST_F(EditWindowTest, AFodoCellIsTypedRepeatedCheckedAndExpanded) {
    OpenEditWindow();
    EXPECT_EQ(window_->Caption(), "EDIT WINDOW");
    EXPECT_EQ(TableId, 1);
    TypeFodo();
    EXPECT_EQ(UnitName[2], "QF");
    EXPECT_EQ(UnitType[2], "quad") << "types are kept as typed until the check";
    EXPECT_EQ(QuadK[2], -1.2);
    EXPECT_EQ(QuadK[4], 1.2) << "the expression 2*0.6";
    EXPECT_EQ(UnitLength[3], 2.0);
    EXPECT_EQ(UnitType[6], "))  3");
    SaveWindowPng(*window_, ScreenshotPath("edit-window-typed.png"));

    // The flag proves that the handler ran. Its expectations sit inside the callback, so a
    // question that never opened would otherwise leave them unchecked without failing the test.
    bool afterEditShown = false;
    session_->AnswerModal<TAfterEditDlg>([&](TAfterEditDlg& d) {
        afterEditShown = true;
        EXPECT_EQ(d.Caption(), "RETURN  TO  MAIN  WINDOW ?");
        EXPECT_EQ(d.Label1->Caption(), "LATTICE DATA IS OK.");
        EXPECT_FALSE(d.Label3->Visible());
        SaveWindowPng(d, ScreenshotPath("after-edit-dialog.png"));
        Click(*d.NoBtn);
    });
    ASSERT_TRUE(ClickMenu(*window_->CheckDecom));
    ASSERT_TRUE(afterEditShown);
    EXPECT_EQ(UnitCount, MaxUnits) << "No keeps the user in the editor";
    // Answering No has to leave the sheet at full size. The expanded lattice has only 12 units,
    // and a count left at 12 would stop the user from typing below them.
    EXPECT_EQ(TableRows, TableRowCount(1)) << "with every row of the table on the sheet";
    EXPECT_GT(TableRows, 5000);
    EXPECT_FALSE(LatticeChecked);
    const std::vector<std::string> cell = {"QF", "D", "QD", "D"};
    // Four units repeated three times fill rows 1 to 12. Row 11, for example, gives (11 - 1) % 4 =
    // 2 and so QD, while odd rows are quadrupoles and even rows drifts. The bracket rows are gone,
    // and the typed "quad" has become QUADR.
    for (int i = 1; i <= 12; ++i) {
        EXPECT_EQ(UnitName[i], cell[(i - 1) % 4]) << i;
        EXPECT_EQ(UnitType[i], (i - 1) % 2 == 0 ? "QUADR" : "DRIFT") << i;
    }
    // Row 13 is the first after 4 x 3 units, so a blank type here shows that the repetition
    // stopped in time and that no bracket row was left behind.
    EXPECT_EQ(UnitType[13], BlankType);
    EXPECT_EQ(QuadK[11], 1.2);
    SaveWindowPng(*window_, ScreenshotPath("edit-window-expanded.png"));
}

// The question after a check goes back to the main window on Yes (or Enter) alone: its close box stays, as No
// and Esc do.
TEST_F(EditWindowTest, TheCloseBoxOfTheQuestionAfterACheckStaysInTheEditor) {
    OpenEditWindow();
    TypeFodo();
    // The answer closes the dialog by its close box instead of a button, so the dialog's default
    // result is what decides between staying and leaving.
    session_->AnswerModal<TAfterEditDlg>([](TAfterEditDlg& d) { CloseBox(d); });
    ASSERT_TRUE(ClickMenu(*window_->CheckDecom));
    EXPECT_EQ(WorkingWindow.view(), "edit");
    EXPECT_TRUE(window_->Visible());
    EXPECT_EQ(UnitCount, MaxUnits);
    EXPECT_FALSE(LatticeChecked);
}

TEST_F(EditWindowTest, FaultsPutTheCursorOnTheCellAndShowTheirText) {
    OpenEditWindow();
    TEdit_Window& w = *window_;
    // Only a name and a type are typed. The length stays zero, which a quadrupole may not have, so
    // the check has exactly one fault to report.
    TypeCell(w, *session_, 1, 2, "Q1");
    TypeCell(w, *session_, 1, 3, "QUADR");
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*w.CheckNodecom));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->MessageCaptions()[0], "FAULT IN LATTICE DATA : IN UNIT     1");
    EXPECT_EQ(session_->MessageTexts()[0],
              "Only drifts, magnetic thin lenses, markers, pickups, correctors, matrices, rotation planes and RF "
              "cavities can have zero length.");
    // CursorRow counts from the top of the visible sheet, so the unit under the cursor is TopRow +
    // CursorRow - 1. With TopRow 5 and CursorRow 3 that would be unit 7.
    EXPECT_EQ(TopRow + CursorRow - 1, 1);
    EXPECT_EQ(CursorColumn, 4) << "the length cell";
    EXPECT_EQ(UnitCount, MaxUnits);

    // A bad expression is reported and stores nothing; an unchanged strength label applies nothing.
    session_->ClearMessages();
    // The messages were cleared first, so the caption comparison below also proves that a single
    // bad entry raises one box and not a second one when the cell input closes.
    session_->AnswerMessageBox(IDOK);
    TypeCell(w, *session_, 1, 4, "2*(0.5");
    EXPECT_EQ(UnitLength[1], 0.0);
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"PLEASE RE-EDIT"}) << "one box";
    EXPECT_EQ(session_->MessageTexts().back(),
              "Cannot decipher parameter value.\r\nError. Too many opening brackets.\r\nField: the cell of unit 1 (Q1)");
}

TEST_F(EditWindowTest, LineCommandsKeepTheirMemories) {
    for (int i = 1; i <= 8; ++i) {
        // CopyUnitRow takes the destination first and the source second. Row 0 serves as the
        // template, so the columns that the test does not set start from the same values in each
        // unit.
        CopyUnitRow(i, 0);
        UnitName[i] = "D" + std::to_string(i);
        UnitType[i] = "DRIFT";
        // Names and lengths both follow the row number, which lets a later check tell from the
        // name alone where a moved line came from.
        UnitLength[i] = i;
    }
    OpenEditWindow();
    TEdit_Window& w = *window_;
    auto select = [](int first, int last) {
        SelRowFirst = first;
        SelRowLast = last;
        // Zero in the column range means that no columns are selected. This matters because the
        // line commands refuse a selection made of columns alone, as the end of this test shows.
        SelColFirst = SelColLast = 0;
    };
    select(2, 3);
    ASSERT_TRUE(ClickMenu(*w.Copylines));
    EXPECT_EQ(PasteLineCount, 2);
    EXPECT_EQ(UnitName[2], "D2") << "copying changes nothing";
    select(0, 0);
    // This is the inverse of the unit formula: the screen row of unit 6 is 6 - TopRow + 1. With no
    // row range selected, the paste goes in at the cursor and pushes the old line down, so D6
    // moves from row 6 to row 8.
    CursorRow = 6 - TopRow + 1;
    ASSERT_TRUE(ClickMenu(*w.Pastelines));
    EXPECT_EQ(UnitName[6], "D2");
    EXPECT_EQ(UnitName[7], "D3");
    EXPECT_EQ(UnitName[8], "D6");
    EXPECT_EQ(TopRow + CursorRow - 1, 6);

    select(1, 1);
    ASSERT_TRUE(ClickMenu(*w.DelLines));
    // Deleting row 1 leaves D2 D3 D4 D5 D2 D3 D6 D7 D8. The deleted D1 goes to the undelete
    // memory, which is separate from the paste memory.
    EXPECT_EQ(UnitName[1], "D2");
    select(4, 5);
    ASSERT_TRUE(ClickMenu(*w.Cutlines));
    // The cut takes D5 and D2 out of rows 4 and 5, so the pasted D3 moves up to row 4. The two cut
    // lines replace the earlier copy in the paste memory.
    EXPECT_EQ(UnitName[4], "D3");
    EXPECT_EQ(DeletedLineMemory.Entry(1).Name(), "D1") << "a cut does not touch the undelete memory";
    select(0, 0);
    CursorRow = 1 - TopRow + 1;
    ASSERT_TRUE(ClickMenu(*w.UndelLines));
    EXPECT_EQ(UnitName[1], "D1");
    // Undelete takes its line off the memory, so the entry count is back at zero and a second
    // undelete would have nothing to restore.
    EXPECT_EQ(DeletedLineMemory.Top(), 0);
    ASSERT_TRUE(ClickMenu(*w.Inslines));
    // The blank line goes in above the cursor's unit. The sheet now starts with a blank row, then
    // D1, D2 and D3, which is the order the replacement below relies on.
    EXPECT_EQ(UnitType[1], BlankType);
    EXPECT_EQ(UnitName[2], "D1");

    // Pasting with a row range replaces it; the replaced lines become undeletable.
    select(2, 3);
    // Rows 2 and 3 hold D1 and D2 at this point, and the two cut lines take their place. D1 ends
    // in entry 2 of the undelete memory although it was the upper of the two rows.
    ASSERT_TRUE(ClickMenu(*w.Pastelines));
    EXPECT_EQ(UnitName[2], "D5") << "the cut lines D5 and D2 are in the paste memory";
    EXPECT_EQ(UnitName[3], "D2");
    EXPECT_EQ(DeletedLineMemory.Entry(2).Name(), "D1");

    // A column range alone is refused with the command's text.
    SelRowFirst = SelRowLast = 0;
    // With the row range at zero and only column 5 selected, the command has no lines to act on.
    // It must explain itself and must not fall back to the cursor row.
    SelColFirst = SelColLast = 5;
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*w.DelLines));
    EXPECT_EQ(session_->MessageCaptions().back(), "COLUMNS SELECTED");
    EXPECT_EQ(session_->MessageTexts().back(), "Select the line(s) to be deleted.");

    // At the unit limit a paste is refused and the lattice stays as it was.
    for (int i = 1; i <= MaxUnits; ++i) {
        UnitType[i] = "DRIFT";
        UnitName[i] = "F";
    }
    // The distinct name on the last unit is a sentinel: inserting even one line would push it off
    // the end or into the slot after MaxUnits, and both places are checked.
    UnitName[MaxUnits] = "LAST";
    select(0, 0);
    CursorRow = 1;
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*w.Pastelines));
    EXPECT_EQ(session_->MessageCaptions().back(), "NO ACTION");
    EXPECT_EQ(UnitName[MaxUnits], "LAST");
    EXPECT_EQ(UnitType[MaxUnits + 1], BlankType);
    // Inserting a blank line needs a free row just as a paste does, so it is refused at the limit
    // too and needs its own queued answer.
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*w.Inslines));
    EXPECT_EQ(UnitName[MaxUnits], "LAST");
}

TEST_F(EditWindowTest, EntriesSpreadToTheSeriesAsTheirColumnSays) {
    for (int i : {1, 3}) {
        // Units 1 and 3 share the name Q with a drift between them. A series is found by name, so
        // its members need not be neighbours.
        CopyUnitRow(i, 0);
        UnitName[i] = "Q";
        UnitType[i] = "QUADR";
        UnitLength[i] = 0.2;
    }
    CopyUnitRow(2, 0);
    UnitName[2] = "D";
    UnitType[2] = "DRIFT";
    OpenEditWindow();
    TEdit_Window& w = *window_;
    TypeCell(w, *session_, 1, 9, "0.8");
    EXPECT_EQ(QuadK[3], 0.8) << "a strength goes to every unit of the name";

    // The per-unit columns go to the series only when the user asks for it.
    FirstDataColumn = 37 - 9;  // the upper wall in screen column 10
    TypeCell(w, *session_, 1, 10, "0.05", true);
    // WallsZ holds two values for each unit, the lower wall at 2i - 1 and the upper at 2i. Index 2
    // is therefore the upper wall of unit 1 and index 6 that of unit 3.
    EXPECT_EQ(WallsZ[2], 0.05);
    EXPECT_EQ(WallsZ[6], Settings.NewWallZUpper) << "only the selected unit";
    // The dialog is answered by hand here because the choice between the unit alone and the whole
    // series is what is tested: RadioButton2 extends the entry to the units of the same name.
    session_->AnswerModal<TInputDialog>([](TInputDialog& d) {
        EXPECT_TRUE(d.RadioButton1->Checked()) << "a per-unit column offers the unit alone first";
        TypeText(*d.Edit1, "0.07");
        Click(*d.RadioButton2);
        Click(*d.OKBtn);
    });
    const TPoint p = CellCentre(10, 1);
    DoubleClick(*w.PaintData2, p.X, p.Y);
    ProcessEvents();
    EXPECT_EQ(WallsZ[2], 0.07);
    EXPECT_EQ(WallsZ[6], 0.07) << "all units of the same name";
}

TEST_F(EditWindowTest, DraggingDownTheUnitNumbersSelectsThoseRows) {
    OpenEditWindow();
    TypeFodo();
    TEdit_Window& w = *window_;
    // With the sheet scrolled to the top, screen rows and unit numbers agree, so the expected
    // selection can be read straight from the mouse positions.
    TopRow = 1;
    w.RefreshDisplay(false);
    // Rows are ScreenUnit20 high and the points lie at mid-height. Four full rows plus a half land
    // in row 5, which keeps the drag clear of the row borders.
    const int x = ScreenUnit50 / 2, y1 = ScreenUnit20 / 2, y5 = 4 * ScreenUnit20 + ScreenUnit20 / 2;
    Drag(*w.PaintData1, {x, y1}, {x, y5});
    EXPECT_EQ(SelRowFirst, 1);
    EXPECT_EQ(SelRowLast, 5);
    EXPECT_EQ(SelColFirst, 0) << "whole rows";
    // A selected range takes the place of the cursor: zero means that no cell is current, so the
    // line commands work on the range.
    EXPECT_EQ(CursorRow, 0);
    // Upwards from row 6 to row 2.
    Drag(*w.PaintData1, {x, y5 + ScreenUnit20}, {x, y1 + ScreenUnit20});
    // The range is kept in the order of the drag and is not sorted. Code that reads SelRowFirst
    // and SelRowLast has to expect the first to be larger than the last.
    EXPECT_EQ(SelRowFirst, 6);
    EXPECT_EQ(SelRowLast, 2);
}

TEST_F(EditWindowTest, EveryMenuShortcutWorksWhereverTheFocusSits) {
    OpenEditWindow();
    // The helper returns how many shortcuts it tried, and the lower bound keeps the test from
    // passing on a window whose menu offered none.
    EXPECT_GT(CheckEveryMenuShortcut(*window_), 3);
}

TEST_F(EditWindowTest, EveryMenuItemIsEnabled) {
    OpenEditWindow();
    TEdit_Window& w = *window_;
    int items = 0;
    // A named std::function is needed because the lambda calls itself for submenus, and it
    // captures itself by reference for that purpose.
    std::function<void(TMenuItem&)> walk = [&](TMenuItem& menu) {
        for (int k = 0; k < menu.Count(); ++k) {
            TMenuItem& item = *menu.Items(k);
            if (item.IsLine()) continue;
            ++items;
            EXPECT_TRUE(item.Enabled()) << item.Caption();
            // Only an item without children must carry a command. An item with children just opens
            // its submenu, so a missing handler is no error there.
            if (item.Count() == 0) {
                EXPECT_TRUE(bool(item.OnClick)) << item.Caption() << " has no command";
            }
            walk(item);
        }
    };
    walk(w.EditWndMenu->Items());
    // The seven top menus are counted as items too, giving 7 + 32 = 39. Separators are skipped, so
    // adding or removing a real item means changing this number.
    EXPECT_EQ(items, 39) << "7 menus and their 32 items";
}

// ---- Element data editor and summary ------------------------------------------------------------------------

class ElementDialogTest : public EditWindowTest {};

TEST_F(ElementDialogTest, QuadrupoleInNormalisedAndFieldFormAndItsSummary) {
    OpenEditWindow();
    TEdit_Window& w = *window_;
    session_->AnswerModal<TElementDlg2>([](TElementDlg2& d) {
        // Type and name are typed in a raw form on purpose. After Button1 the type has become its
        // full upper-case keyword, and the name has lost the underscore and the exclamation mark.
        TypeText(*d.Edit3, "quad");
        TypeText(*d.Edit1, "Q_F1!");
        Click(*d.Button1);
        EXPECT_EQ(d.Edit3->Text(), "QUADR");
        EXPECT_EQ(d.Edit1->Text(), "QF1");
        EXPECT_EQ(d.Label9->Caption(), "Norm. k-quad. [m-2] =");
        TypeText(*d.Edit4, "0.5");
        TypeText(*d.Edit9, "-1.25");
        TypeText(*d.Edit21, "rrss");
        EXPECT_EQ(d.Edit21->Text(), "RRSS");
        SaveWindowPng(d, ScreenshotPath("element-editor.png"));
        Click(*d.OKBtn);
    });
    // Column 1 holds the unit numbers, and a double click there opens the dialog for the whole
    // unit instead of the input for one cell.
    const TPoint p = CellCentre(1, 1);
    DoubleClick(*w.PaintData1, p.X, p.Y);
    ProcessEvents();
    EXPECT_EQ(UnitName[1], "QF1");
    EXPECT_EQ(UnitType[1], "QUADR");
    EXPECT_EQ(UnitLength[1], 0.5);
    EXPECT_EQ(QuadK[1], -1.25);
    EXPECT_TRUE(NormalisedDef[1]);
    // The four letters of RRSS describe the chamber's quadrants in order, so the last S must reach
    // the array of the fourth quadrant.
    EXPECT_EQ(ChamberShape4[1], 'S');

    // The same unit in field form: the row is relabelled and cleared when the definition changes.
    session_->AnswerModal<TElementDlg2>([](TElementDlg2& d) {
        Click(*d.Button1);
        Click(*d.RadioGroup1->Buttons(1));
        EXPECT_EQ(d.Label9->Caption(), "Quad. gr. dBz/dx [T m-1] =");
        // The strength is cleared when the definition changes, because -1.25 was a normalised
        // value in m-2 and would mean something else when read as a gradient in T/m.
        EXPECT_EQ(d.Edit9->Text(), "0.00");
        TypeText(*d.Edit9, "-3.5");
        Click(*d.OKBtn);
    });
    // The dialog is run directly here, without the double click. The way in by mouse was already
    // covered above.
    ExecElementDlg2(nullptr, 1);
    EXPECT_FALSE(NormalisedDef[1]);
    EXPECT_EQ(QuadK[1], -3.5);

    // The summary shows both forms once the beam is confirmed.
    BeamIonConfirmed = true;
    // The conversion between gradient and normalised strength depends on the momentum, so a
    // positive value is put in only where none is set.
    Momentum[1] = Momentum[1] > 0 ? Momentum[1] : 1.0;
    // The expected number comes from the program's own conversion. The test therefore pins that
    // the summary shows this value, not that the conversion itself is right.
    const double k = QuadKOf(1);
    session_->AnswerModal<TElementDlg1>([k](TElementDlg1& d) {
        EXPECT_EQ(d.StaticText3->Caption(), "QUADR  (magnetic quadrupole)");
        EXPECT_EQ(d.GridLabel[3][0]->Caption(), "Norm. k-quad. [m-2] =");
        EXPECT_EQ(d.GridValue[3][0]->Caption(), FloatToStr(k));
        EXPECT_EQ(d.GridLabel[3][1]->Caption(), "Quad. gr. dBz/dx [T m-1] =");
        EXPECT_EQ(d.GridValue[3][1]->Caption(), "-3.5");
        EXPECT_FALSE(d.Label100->Visible());
        SaveWindowPng(d, ScreenshotPath("element-summary.png"));
        Click(*d.OKBtn);
    });
    ExecElementDlg1(nullptr, 1);
    BeamIonConfirmed = false;
    session_->AnswerModal<TElementDlg1>([](TElementDlg1& d) {
        // The gradient is the stored value, whereas the normalised strength needs a known beam.
        // Without a confirmed beam the summary shows a pointer to the note in Label100 instead of
        // a number.
        EXPECT_EQ(d.GridValue[3][0]->Caption(), "* See below");
        EXPECT_TRUE(d.Label100->Visible());
        Click(*d.OKBtn);
    });
    ExecElementDlg1(nullptr, 1);
}

TEST_F(ElementDialogTest, ARefusedOkLeavesTheUnitByteForByte) {
    CopyUnitRow(1, 0);
    UnitName[1] = "B1";
    UnitType[1] = "SBEND";
    UnitLength[1] = 1.0;
    BendAngleX[1] = 0.1;
    // Unit 2 is a full copy of unit 1, name included, which makes it the series that an accepted
    // OK would also change.
    CopyUnitRow(2, 1);
    OpenEditWindow();
    TSavedRow before1, before2;
    before1.Take(1);
    before2.Take(2);
    struct Case {
        const char* name;
        // A plain function pointer picks the field, because the dialog and its edits do not exist
        // yet when the table is built. Lambdas without captures convert to it.
        TEdit* (*field)(TElementDlg2&);
        const char* text;
        const char* message;
    };
    // Each case puts one bad value into an otherwise valid unit. 0.05 is a legal angle by itself
    // and fails only because the unit already bends by 0.1 in the other plane. 1e-320 and 1e308
    // are both representable as doubles, so the length limits must reject them and not the number
    // parser.
    const Case cases[] = {
        {"both planes", [](TElementDlg2& d) { return d.Edit7; }, "0.05", "Cannot bend in both planes at the same time."},
        {"bad length", [](TElementDlg2& d) { return d.Edit4; }, "1.0.0",
         "Cannot decipher parameter value.\r\nField: Length [m]"},
        {"negative length", [](TElementDlg2& d) { return d.Edit4; }, "-1", "Parameter cannot be negative."},
        {"length too short to compute with", [](TElementDlg2& d) { return d.Edit4; }, "1e-320",
         "Elements cannot have lengths between 0 and 1E-150 m."},
        {"length too long to compute with", [](TElementDlg2& d) { return d.Edit4; }, "1e308",
         "Elements cannot be longer than 1E6 m."},
        {"walls", [](TElementDlg2& d) { return d.Edit16; }, "-0.1", "Horizontal aperture is negative or zero."},
        {"form", [](TElementDlg2& d) { return d.Edit21; }, "RRS", "4th quadrant contains illegal character."},
        {"negative gap", [](TElementDlg2& d) { return d.Edit8; }, "-0.01",
         "Gap cannot be negative. Note: Zero means ignore gap."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        // Capturing the case by reference is sound because the dialog opens and closes within
        // ExecElementDlg2 below, in the same pass of the loop.
        session_->AnswerModal<TElementDlg2>([&c](TElementDlg2& d) {
            Click(*d.Button1);
            TypeText(*d.Edit1, "B1");
            Click(*d.Button1);
            // The alias is a valid change made together with the bad one. If OK stored fields one
            // by one before checking them all, the alias would remain in the unit and the
            // comparison would catch it.
            TypeText(*d.Edit2, "a new alias");
            TypeText(*c.field(d), c.text);
            Click(*d.OKBtn);
            EXPECT_EQ(d.ModalResult(), 0) << "the dialog stays open";
            // The refused OK leaves the modal result at 0, so the dialog is still running and
            // needs Cancel to end it.
            Click(*d.CancelBtn);
        });
        ExecElementDlg2(nullptr, 1);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->MessageTexts()[0], c.message);
        TSavedRow after1, after2;
        after1.Take(1);
        after2.Take(2);
        EXPECT_TRUE(after1 == before1) << "the unit is as it was";
        EXPECT_TRUE(after2 == before2) << "and so is its series";
    }
}

// The fields show the digits that fit; an OK without a change keeps every digit of the unit and its series,
// and a field typed anew takes the value typed.
TEST_F(ElementDialogTest, AnOkWithoutAChangeKeepsEveryDigit) {
    CopyUnitRow(1, 0);
    UnitName[1] = "B1";
    UnitType[1] = "SBEND";
    // The values carry more digits than a field can show. Reading the shown text back on OK would
    // round them, and the exact row comparison would then fail.
    UnitLength[1] = 1.23456789012345678;
    BendAngleX[1] = 0.0981747704246810387;
    EdgeAngle1[1] = 0.0490873852123405;
    EdgeAngle2[1] = -0.0123456789012345;
    QuadK[1] = -0.412345678901234;
    HalfGap[1] = 0.0312345678901234;
    RollAngle[1] = 1.23456789012345e-4;
    WallsX[1] = -0.0512345678901234, WallsX[2] = 0.0512345678901234;
    WallsZ[1] = -0.0212345678901234, WallsZ[2] = 0.0212345678901234;
    CopyUnitRow(2, 1);
    OpenEditWindow();
    TSavedRow before1, before2;
    before1.Take(1);
    before2.Take(2);
    // This guards the test itself: if the field could show the whole number, an OK that re-read
    // its text would pass unnoticed.
    ASSERT_NE(Trim(FittedCell(BendAngleX[1])), FloatToStr(BendAngleX[1])) << "the field cannot show every digit";
    session_->AnswerModal<TElementDlg2>([](TElementDlg2& d) {
        Click(*d.Button1);
        Click(*d.OKBtn);
    });
    ExecElementDlg2(nullptr, 1);
    TSavedRow after1, after2;
    after1.Take(1);
    after2.Take(2);
    EXPECT_TRUE(after1 == before1) << "the unit is as it was";
    EXPECT_TRUE(after2 == before2) << "and so is its series";

    session_->AnswerModal<TElementDlg2>([](TElementDlg2& d) {
        Click(*d.Button1);
        TypeText(*d.Edit4, "1.5");
        Click(*d.OKBtn);
    });
    ExecElementDlg2(nullptr, 1);
    EXPECT_EQ(UnitLength[1], 1.5);
    EXPECT_EQ(UnitLength[2], 1.5) << "the series takes the new length";
    // Only the edited field may be written. The length came from the text, while the angle must
    // still have the digits that the field could not show.
    EXPECT_EQ(BendAngleX[1], 0.0981747704246810387) << "an unchanged field keeps its value";
}

// ---- The whole way: main window, edit window, back ------------------------------------------------------------

class EditorProgramTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<Session>();
        // The template has to be a writable array, because mkdtemp replaces the X characters in
        // place with the name of the directory it creates.
        char templ[] = "/tmp/latticor-edit-XXXXXX";
        dir_ = mkdtemp(templ);
        config_.emplace(dir_.string());
        RegisterFrameWindows();
        RegisterEditorWindows();
    }
    void TearDown() override {
        // The run ends first, while the session and the configuration directory still exist for
        // its clean-up. The directory is removed last, after the object that points the
        // configuration at it has gone.
        EndRun();
        session_.reset();
        config_.reset();
        ClearWindowRegistry();
        fs::remove_all(dir_);
    }
    // Ends the program's run: its main form, its run directory and the exit clean-up.
    static void EndRun() { EndProgramRun(); }
    // Starts the program at a screen of 1024 x 1024, with the lattice file when one is given; a run started
    // before is ended first.
    bool Start(std::string latticeFile = {}) {
        EndRun();
        SetScreenSize(1024, 1024);
        std::string program = "latticor";
        // The pointers refer to the local string and to the parameter taken by value, and both
        // live until StartProgram returns.
        std::vector<char*> argv = {program.data()};
        if (!latticeFile.empty()) argv.push_back(latticeFile.data());
        TStartOptions options;
        options.LayoutCells = &LayoutCells;
        options.SplashMilliseconds = 0;
        return StartProgram(int(argv.size()), argv.data(), options);
    }
    std::unique_ptr<Session> session_;
    fs::path dir_;
    std::optional<ScopedConfigHome> config_;
};

// Quitting from the editor asks "SAVE FIRST?" for the lattice being edited, by each way of quitting; the file
// saved holds the units of the lattice, not every row of the sheet, and with them the beam, the auxiliary sets
// and the notebook of the lattice that the edit left unchecked.
TEST_F(EditorProgramTest, QuittingWithAnEditedLatticeAsksToSaveItFirst) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"));
    ASSERT_NE(Main_Window, nullptr);
    // The beam energy, the emittance, the auxiliary data and the notebook lie outside the unit
    // rows. They are changed here so that the reread at the end can show that the save carried
    // them along.
    KinEnergy[1] = 3.0;
    EmittanceX[1] = 2.0;
    AuxRFQData.Steps = 40;
    NotebookLines = {"a note of the day"};
    // The count must be taken before the editor opens, since the editor raises UnitCount to the
    // number of editable rows.
    const int units = UnitCount;
    ASSERT_GT(units, 1);
    int quads = 0;
    // Each match adds one, giving the size of the series of unit 1. The length typed later should
    // reach exactly that many units.
    for (int i = 1; i <= units; ++i) quads += UnitName[i] == UnitName[1];

    PressKey(*Main_Window, 'E', ssCtrl);
    ProcessEvents();
    auto* edit = dynamic_cast<TEdit_Window*>(Main_Form->WorkingWindowInstance("edit"));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->Visible());
    TypeCell(*edit, *session_, 1, 4, "0.3");
    ASSERT_EQ(UnitLength[1], 0.3);
    const std::vector<std::string> asked = {"SAVE FIRST?"};

    // Ctrl+Q, Cancel: the editor stays, every row still editable.
    session_->AnswerMessageBox(IDCANCEL);
    PressKey(*edit, 'Q', ssCtrl);
    ProcessEvents();
    ASSERT_EQ(session_->MessageCaptions(), asked);
    EXPECT_EQ(session_->MessageTexts().back(), "Before closing, would you like to save this lattice and Notebook?");
    EXPECT_EQ(WorkingWindow.view(), "edit");
    EXPECT_TRUE(edit->Visible());
    // The saved lattice must have the real number of units, yet after an abandoned quit the sheet
    // needs its full row count back, or the lower rows could not be edited.
    EXPECT_EQ(UnitCount, MaxPositions - 1);

    // Options > Quit, Yes, the file dialog cancelled, No to "Quit anyway?": the editor stays as it was.
    session_->ClearMessages();
    // The two answers are used in order, with the file dialog between them: Yes to saving, the
    // dialog cancelled, then No to quitting without a save.
    session_->AnswerMessageBoxes({IDYES, IDNO});
    session_->CancelFileDialog();
    ASSERT_TRUE(ClickMenu(*edit->QuitQN));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>({"SAVE FIRST?", "SAVE NOT COMPLETED"}));
    ASSERT_EQ(WorkingWindow.view(), "edit");
    EXPECT_EQ(UnitCount, MaxPositions - 1);

    // The close box, Yes and a file: the lattice is written, then the program ends.
    session_->ClearMessages();
    const std::string saved = (dir_ / "edited.lat").string();
    session_->AnswerMessageBox(IDYES);
    session_->AnswerFileDialog(saved, 1);
    CloseBox(*edit);
    EXPECT_EQ(session_->MessageCaptions(), asked);
    EXPECT_EQ(WorkingWindow.view(), "quit");
    ASSERT_TRUE(fs::exists(saved));

    // Memory is cleared before reading, so what the checks find can only have come from the file.
    ResetLatticeData(0, false);
    int status = -1;
    ReadLatticeFile(saved, status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(UnitCount, units) << "the units of the lattice, not the rows of the sheet";
    int changed = 0;
    for (int i = 1; i <= UnitCount; ++i) changed += UnitName[i] == UnitName[1] && UnitLength[i] == 0.3;
    EXPECT_EQ(changed, quads) << "the new length went to every unit of the name";
    EXPECT_FALSE(LatticeChecked);
    EXPECT_EQ(KinEnergy[1], 3.0);
    EXPECT_EQ(EmittanceX[1], 2.0);
    EXPECT_EQ(AuxRFQData.Steps, 40);
    EXPECT_EQ(NotebookLines, std::vector<std::string>{"a note of the day"});
}

// The lattice of a file taken into the editor and quitted there asks nothing while it is as the file holds it:
// a length typed and typed back is no change.
TEST_F(EditorProgramTest, QuittingTheLatticeOfAFileAsItWasAsksNothing) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"));
    const double length = UnitLength[1];
    PressKey(*Main_Window, 'E', ssCtrl);
    ProcessEvents();
    auto* edit = dynamic_cast<TEdit_Window*>(Main_Form->WorkingWindowInstance("edit"));
    ASSERT_NE(edit, nullptr);
    TypeCell(*edit, *session_, 1, 4, "0.3");
    ASSERT_EQ(UnitLength[1], 0.3);
    // The cancelled quit shows that the 0.3 counted as a change. Without this step, the silent
    // quit at the end could also pass if changes were never noticed.
    session_->AnswerMessageBox(IDCANCEL);
    PressKey(*edit, 'Q', ssCtrl);
    ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
    session_->ClearMessages();
    // The length is typed back as text with one decimal. The assertion that follows demands the
    // identical double, since the comparison with the file is only meaningful if the value was
    // restored exactly.
    TypeCell(*edit, *session_, 1, 4, StrFixed(length, 3, 1));
    ASSERT_EQ(UnitLength[1], length);
    PressKey(*edit, 'Q', ssCtrl);
    EXPECT_TRUE(session_->MessageCaptions().empty());
    EXPECT_EQ(WorkingWindow.view(), "quit");
}

TEST_F(EditorProgramTest, QuittingANewLatticeWithNothingTypedAsksNothing) {
    ASSERT_TRUE(Start());
    session_->AnswerModal<TUsrTitle>([](TUsrTitle& d) { Click(*d.OKButton); });
    ASSERT_TRUE(ClickMenu(*Main_Window->NewFile));
    auto* edit = dynamic_cast<TEdit_Window*>(Main_Form->WorkingWindowInstance("edit"));
    ASSERT_NE(edit, nullptr);
    PressKey(*edit, 'Q', ssCtrl);
    EXPECT_TRUE(session_->MessageCaptions().empty());
    EXPECT_EQ(WorkingWindow.view(), "quit");
}

TEST_F(EditorProgramTest, TheExpandedLatticeReturnsToTheMainWindowAndCanBeSaved) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Main_Window, nullptr);
    // The data sheet finds the dialog by this registered name, so the registration must have
    // survived the program start.
    ASSERT_TRUE(LauncherRegistered("ExecInputDialog")) << "the editor offers its dialogs to the data sheet";

    // The main window's New command asks for a title and hands over to the editor.
    session_->AnswerModal<TUsrTitle>([](TUsrTitle& d) {
        TypeText(*d.Edit1, "FODO typed in the editor");
        Click(*d.OKButton);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->NewFile));
    ProcessEvents();
    EXPECT_EQ(UnitCount, MaxUnits + 1) << "every row is editable";
    auto* edit = dynamic_cast<TEdit_Window*>(Main_Form->WorkingWindowInstance("edit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit, Edit_Window);

    Session& s = *session_;
    TypeCell(*edit, s, 1, 3, "((");
    TypeCell(*edit, s, 2, 2, "QF");
    TypeCell(*edit, s, 2, 3, "QF");
    TypeCell(*edit, s, 2, 4, "0.4");
    TypeCell(*edit, s, 2, 9, "-1.5");
    TypeCell(*edit, s, 3, 2, "L");
    TypeCell(*edit, s, 3, 3, "DRIFT");
    TypeCell(*edit, s, 3, 4, "3");
    // A negative repeat count mirrors every second pass. The cell QF L is run forwards and then
    // backwards, which gives QF L L QF.
    TypeCell(*edit, s, 4, 3, ")) -2");
    s.AnswerModal<TAfterEditDlg>([](TAfterEditDlg& d) { Click(*d.YesBtn); });
    ASSERT_TRUE(ClickMenu(*edit->CheckDecom));
    ProcessEvents();

    EXPECT_EQ(WorkingWindow, "main");
    EXPECT_EQ(PrevWorkingWindow, "edit");
    ASSERT_NE(Main_Window, nullptr);
    EXPECT_TRUE(Main_Window->Visible());
    EXPECT_EQ(TableId, 1);
    EXPECT_EQ(UnitCount, 4);
    EXPECT_TRUE(LatticeChecked);
    EXPECT_TRUE(StatusFlags[LatticePresent]);
    const std::vector<std::string> names = {"QF", "L", "L", "QF"};
    for (int i = 1; i <= 4; ++i) {
        // CellText leaves its result in the global CellTextBuffer, so the buffer has to be read
        // before the next call overwrites it.
        CellText(i, 2, true);
        EXPECT_EQ(Trim(CellTextBuffer), names[i - 1]) << "table 1 row " << i;
    }
    // The slot after the last unit holds the sum of the lengths: with four units it is slot 5,
    // with 2 x 0.4 + 2 x 3 = 6.8 m.
    EXPECT_DOUBLE_EQ(UnitLength[5], 2 * 0.4 + 2 * 3.0) << "the total length in the exit slot";

    SaveFormat = 4.0;
    int status = -1;
    const std::string file = (dir_ / "fodo.lat").string();
    WriteLatticeFile(file, status, false, 0);
    ASSERT_EQ(status, 0);
    ResetLatticeData(0, false);
    ReadLatticeFile(file, status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(UnitCount, 4);
    EXPECT_EQ(UnitName[4], "QF");
    EXPECT_EQ(QuadK[4], -1.5);
    // The checked state is stored with the lattice: a file written after a successful check comes
    // back checked, unlike the one saved straight from the editor.
    EXPECT_TRUE(LatticeChecked);
    EXPECT_EQ(UserTitle, "FODO typed in the editor");
    SaveWindowPng(*Main_Window, ScreenshotPath("main-window-after-edit.png"));
}

// The length of a cavity edited in the editor, by its unit's dialog or by its length cell, is the cavity's: the
// example ring's 0.5 m cavity made 0.451 m gains at 200 MHz, and focuses, as a cavity read at that length does,
// and the lattice check keeps the length typed. (The unit's dialog had left the cavity's data at the length it had
// when they were made, which the check then gave back to the unit: 0.5 m.)
TEST_F(EditorProgramTest, ACavitysLengthEditedIsItsLengthInItsPhysics) {
    constexpr double length = 0.451;
    const std::string file = std::string(LATTICOR_EXAMPLES) + "/rf-ring.lat";
    constexpr int cav = 3;
    // The gain [keV] and the horizontal focusing R21 [1/m] of the cavity at 200 MHz, the ramp set.
    const auto physics = [] {
        // The lambda sets up the frequency, the field definition and the RF switch itself, because
        // it is called again after rereads of the file and must start from the same state.
        InstallRFStepRoutines();
        UnitGroupCode[cav] |= 1;
        RFFrequency[cav] = 200, NormalisedDef[cav] = false;
        RFOn = true;
        int status = 0;
        EnergyProfile(status, true);
        // An EXPECT is used because this lambda returns a value, and the fatal ASSERT forms work
        // only in functions returning void.
        EXPECT_EQ(status, ProfileDone);
        ElemMatrices(false);
        // The factor 1e6 turns the energy difference from GeV into keV. The profile is computed
        // before the matrices so that R21 belongs to the energies just found.
        return std::pair{(KinEnergy[cav + 1] - KinEnergy[cav]) * 1e6, R21[cav]};
    };
    const auto reread = [&file] {
        // The status starts at -1, so a read that never set it would fail the check. A failed
        // ASSERT leaves only this lambda, which is why the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        int status = -1;
        ReadLatticeFile(file, status, false);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(UnitType[cav], "RFCAV");
        ASSERT_EQ(UnitLength[cav], 0.5);
    };
    ASSERT_TRUE(Start(file));
    ASSERT_NO_FATAL_FAILURE(reread());
    // The reference sets the length in both places that hold it, the unit and its cavity set. The
    // editor must keep the same pair in step.
    UnitLength[cav] = AuxCavitySets[CavitySetOfUnit(cav)].TotalLength = length;
    const auto [gain, focusing] = physics();

    for (const bool dialog : {true, false}) {
        SCOPED_TRACE(dialog ? "the unit's dialog" : "the length cell");
        // Rereading gives both passes a cavity of 0.5 m again. Otherwise the second pass would
        // start at 0.451 m and prove nothing.
        ASSERT_NO_FATAL_FAILURE(reread());
        PressKey(*Main_Window, 'E', ssCtrl);
        ProcessEvents();
        auto* edit = dynamic_cast<TEdit_Window*>(Main_Form->WorkingWindowInstance("edit"));
        ASSERT_NE(edit, nullptr);
        if (dialog) {
            session_->AnswerModal<TElementDlg2>([](TElementDlg2& d) {
                Click(*d.Button1);
                TypeText(*d.Edit4, StrFixed(length, 5, 3));
                Click(*d.OKBtn);
            });
            const TPoint p = CellCentre(1, cav);
            DoubleClick(*edit->PaintData1, p.X, p.Y);
            ProcessEvents();
        } else {
            TypeCell(*edit, *session_, cav, 4, StrFixed(length, 5, 3));
        }
        // An answer still pending would mean that the unit's dialog never opened, and it would
        // then be left in the queue ahead of the answer to the check's question.
        ASSERT_EQ(session_->PendingModalAnswers(), 0);
        ASSERT_EQ(UnitLength[cav], length);
        session_->AnswerModal<TAfterEditDlg>([](TAfterEditDlg& d) { Click(*d.YesBtn); });
        ASSERT_TRUE(ClickMenu(*edit->CheckDecom));
        ProcessEvents();
        ASSERT_EQ(WorkingWindow, "main");
        EXPECT_EQ(UnitLength[cav], length) << "the check keeps the length typed";
        // The check takes a cavity's length from its set, so a set left at 0.5 m would undo the
        // edit at this point.
        EXPECT_EQ(AuxCavitySets[CavitySetOfUnit(cav)].TotalLength, length);
        const auto [g, f] = physics();
        // The same arithmetic on the same values.
        EXPECT_EQ(g, gain) << "the gain [keV]";
        EXPECT_EQ(f, focusing) << "the focusing [1/m]";
    }
}

}  // namespace
}  // namespace latticor::testing
