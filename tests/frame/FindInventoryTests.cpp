// Find and count, the inventory and go-to from the main window's Tables menu; the double click on a data cell;
// the Options, Aids and Output items that answer from the lattice in memory.
#include <string>

#include "beamui/ConfirmI.h"
#include "core/Globals.h"
#include "core/WindowRegistry.h"
#include "datasheet/SheetGeometry.h"
#include "frame/Dlg_GoTo.h"
#include "frame/FindUnit.h"
#include "frame/Inventor.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"

#include "MainWindowFixture.h"

namespace latticor {
namespace {

class FindTest : public testing::MainWindowTest {
protected:
    void TearDown() override {
        // The launchers the tests register hold references to their local variables, so none may
        // stay behind once a test body has ended.
        ClearWindowRegistry();
        MainWindowTest::TearDown();
    }
    TMain_Window& W() { return *window_; }
    static void SetUnit(int i, const char* name, const char* type) {
        UnitName[i] = name;
        UnitType[i] = type;
        UnitLength[i] = 0.5;
    }
    // D QF1 D QD1 qf1 QF B QF1 and the lattice table shown.
    void ShowSmallLattice() {
        const char* names[] = {"D", "QF1", "D", "QD1", "qf1", "QF", "B", "QF1"};
        const char* types[] = {"DRIFT", "QUADR", "DRIFT", "QUADR", "QUADR", "QUADR", "SBEND", "QUADR"};
        // The arrays count from 0 and the unit tables from 1: QF1 lands at 2 and 8, QD1 at 4, qf1
        // at 5, QF at 6 and B at 7. The tests below rely on these positions.
        for (int i = 1; i <= 8; ++i) SetUnit(i, names[i - 1], types[i - 1]);
        ShowLattice(8);
    }
    void ShowLattice(int n) {
        // The count and the flag must be set before the window opens on them; the menus are
        // updated last, when the table is already shown.
        UnitCount = n;
        StatusFlags[LatticePresent] = true;
        OpenMainWindow();
        W().ShowLatticeTable();
        TableRows = TableRowCount(1);
        W().UpdateMenus();
    }
    // Runs Find and count with the search text, answering each "Find next" box with the answers in order.
    void Find(const std::string& text, int basis, std::initializer_list<int> answers) {
        session_->AnswerModal<TUnitDialog>([=](TUnitDialog& d) {
            d.RadioGroup1->SetItemIndex(basis);
            testing::TypeText(*d.Edit1, text);
            testing::Click(*d.OKBtn);
        });
        // Each match takes one answer, and a search that runs past the last match takes one more
        // for the box with the total.
        session_->AnswerMessageBoxes(answers);
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(testing::ClickMenu(*W().FindCount));
    }
};

TEST_F(FindTest, FindProposesTheCursorUnitAndStepsThroughTheMatches) {
    ShowSmallLattice();
    // Row 4 holds QD1, the name the dialog is expected to propose.
    CursorRow = 4;
    CursorColumn = 5;
    std::string proposed;
    session_->AnswerModal<TUnitDialog>([&](TUnitDialog& d) {
        proposed = d.Edit1->Text();
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
        testing::Click(*d.CancelBtn);
    });
    ASSERT_TRUE(testing::ClickMenu(*W().FindCount));
    EXPECT_EQ(proposed, "QD1");

    // The ? stands for exactly one character and case counts, so Q?1 matches units 2, 4 and 8 but
    // neither QF nor qf1. IDNO stops at the first.
    Find("Q?1", 0, {IDNO});
    EXPECT_EQ(SelRowFirst, 2) << "the first match, QF1, selected";
    EXPECT_EQ(CursorRow, 0);
    session_->ClearMessages();
    // Each search begins again at the lattice start: one IDYES leads from 2 to 4. Had it gone on
    // from the selected row 2, it would have ended at 8.
    Find("Q?1", 0, {IDYES, IDNO});
    EXPECT_EQ(SelRowFirst, 4) << "the next match, QD1";
    session_->ClearMessages();
    Find("Q?1", 0, {IDYES, IDYES, IDYES, IDOK});
    const auto& m = session_->Messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].Caption, "NUMBER OF UNITS FOUND SO FAR =    1");
    EXPECT_EQ(m[0].Text, "Find next instance of: Q?1");
    EXPECT_EQ(m[2].Caption, "NUMBER OF UNITS FOUND SO FAR =    3");
    EXPECT_EQ(m[3].Caption, "UNITS WITH NAME: Q?1");
    EXPECT_EQ(m[3].Text, "Number found =     3") << "QF1 twice and QD1, not qf1";
    EXPECT_EQ(SelRowFirst, 8);

    session_->ClearMessages();
    // Basis 2 compares the type instead of the name; the only SBEND is unit 7, hence one IDYES and
    // the closing IDOK.
    Find("SBEND", 2, {IDYES, IDOK});
    EXPECT_EQ(session_->Messages().back().Caption, "UNITS OF TYPE: SBEND");
    EXPECT_EQ(SelRowFirst, 7);
}

TEST_F(FindTest, GoToSelectsTheRowFromF3) {
    ShowSmallLattice();
    session_->AnswerModal<TLineDialog>([](TLineDialog& d) {
        testing::TypeText(*d.Edit1, "9");  // the exit row N + 1
        testing::Click(*d.OKButton);
    });
    testing::PressKey(W(), VK_F3);
    EXPECT_EQ(SelRowFirst, 9);
    EXPECT_EQ(SelRowLast, 9);
    EXPECT_EQ(TopRow, 9);
}

TEST_F(FindTest, InventoryListsFamiliesAndChoosesWithoutMovingTheStart) {
    ShowSmallLattice();
    // A start other than 1 makes an unwanted move to the chosen row, or a reset, visible.
    StartPosition = 3;
    std::vector<std::string> families, custom;
    session_->AnswerModal<TInventoryWnd>([&](TInventoryWnd& w) {
        EXPECT_EQ(w.ListBox1->Items().Count(), 25);
        EXPECT_EQ(w.StaticText1->Caption(), "1st index____Name____No. in family");
        testing::ClickListItem(*w.ListBox1, 5);  // "Magnetic quadrupoles"
        for (int k = 0; k < w.ListBox2->Items().Count(); ++k) families.push_back(w.ListBox2->Items()[k]);
        EXPECT_EQ(w.StaticText1->Caption(), "1st index____Name____No. in series");
        testing::ClickListItem(*w.ListBox1, 17);  // no RF cavities
        EXPECT_EQ(w.ListBox2->Items()[0], "None");
        testing::DoubleClickListItem(*w.ListBox2, 0);
        EXPECT_EQ(w.ModalResult(), mrNone) << "double clicking \"None\" does nothing";
        testing::ClickListItem(*w.ListBox1, 5);
        // List items count from 0, so item 2 is the third line, qf1, whose first index 5 becomes
        // the selected row.
        testing::DoubleClickListItem(*w.ListBox2, 2);  // QD1
    });
    ASSERT_TRUE(testing::ClickMenu(*W().Inventory));
    // Families are grouped by exact name in order of first appearance, each with its first index
    // and its size: QF1 at 2 and 8 gives index 2 and count 2.
    const std::vector<std::string> expected = {"    2____QF1___    2", "    4____QD1___    1", "    5____qf1___    1",
                                               "    6____QF___    1"};
    EXPECT_EQ(families, expected);
    EXPECT_EQ(SelRowFirst, 5) << "the third line, qf1 at 5";
    EXPECT_EQ(StartPosition, 3) << "browsing the inventory never moves the analysis start";

    session_->AnswerModal<TInventoryWnd>([&](TInventoryWnd& w) {
        // Choosing item 0 opens the search dialog from within the inventory, so its answer is
        // queued inside the outer one, before the click.
        session_->AnswerModal<TUnitDialog>([](TUnitDialog& d) {
            testing::TypeText(*d.Edit1, "Q?1");
            testing::Click(*d.OKBtn);
        });
        testing::ClickListItem(*w.ListBox1, 0);
        for (int k = 0; k < w.ListBox2->Items().Count(); ++k) custom.push_back(w.ListBox2->Items()[k]);
        EXPECT_EQ(w.StaticText1->Caption(), "Index_____Name/Alias/Type");
        testing::Click(*w.CloseBtn);
    });
    // The first visit left row 5 selected; setting 1 shows whether closing selects anything.
    SelRowFirst = 1;
    ASSERT_TRUE(testing::ClickMenu(*W().Inventory));
    EXPECT_EQ(custom, (std::vector<std::string>{"    2____QF1", "    4____QD1", "    8____QF1"}));
    EXPECT_EQ(SelRowFirst, 1) << "closed without a choice: nothing selected anew";
    EXPECT_EQ(StartPosition, 3);
}

TEST_F(FindTest, InventorySelectsTheChosenRowNearTheLatticeEnd) {
    for (int i = 1; i <= 5001; ++i) SetUnit(i, "D", "DRIFT");
    SetUnit(5000, "QEND", "QUADR");
    ShowLattice(5001);
    session_->AnswerModal<TInventoryWnd>([](TInventoryWnd& w) {
        testing::ClickListItem(*w.ListBox1, 5);
        EXPECT_EQ(w.ListBox2->Items()[0], " 5000____QEND___    1");
        testing::DoubleClickListItem(*w.ListBox2, 0);
    });
    ASSERT_TRUE(testing::ClickMenu(*W().Inventory));
    EXPECT_EQ(SelRowFirst, 5000);
    // Row 5000 is too near the end to stand at the top, so the table stops scrolling earlier.
    EXPECT_EQ(TopRow, 5004 - VisibleRows) << "the last full page";
    EXPECT_EQ(StartPosition, 1);
}

TEST_F(FindTest, DoubleClickOnALatticeCellOpensTheElementSummary) {
    ShowSmallLattice();
    int opened = 0;
    RegisterPositionLauncher("ExecElementDlg1", [&](TComponent*, int position) {
        opened = position;
        return 1;
    });
    TopRow = 2;
    // Rows are 20 pixels high, so y = 50 falls in the third; with TopRow 2 that is unit 2 + 3 - 1
    // = 4.
    testing::DoubleClick(*W().PaintData2, 250, 2 * 20 + 10);  // screen row 3, a data column
    EXPECT_EQ(opened, 4);
    opened = 0;
    testing::DoubleClick(*W().PaintData1, 60, 10);  // the index columns of screen row 1
    EXPECT_EQ(opened, 2);
}

TEST_F(FindTest, DoubleClickInTheKickWindowOnlyOpensTheKickColumns) {
    ShowSmallLattice();
    int inputs = 0;
    RegisterLauncher("ExecInputDialog", [&](TComponent*) {
        ++inputs;
        return 2;
    });
    WorkingWindow = "kick";
    TopRow = 1;
    CursorRow = 2;
    for (int place = 4; place <= 8; ++place) {
        CursorColumn = place;  // first data column 1: screen column = place
        // The handler is called directly and takes its cell from CursorRow and CursorColumn, not
        // from a mouse position.
        W().OnDblClick_Data2(nullptr);
    }
    EXPECT_EQ(inputs, 2) << "logical columns 5 and 7 only";
    WorkingWindow = "main";
}

TEST_F(FindTest, AidsPrintingAndTheBeamItemAnswerFromTheLattice) {
    ShowSmallLattice();
    LatticeChecked = true;
    W().UpdateMenus();
    EXPECT_TRUE(W().SetPartKEM->Enabled());
    EXPECT_TRUE(W().RFperf->Enabled());
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK});
    ASSERT_TRUE(testing::ClickMenu(*W().RFperf));
    ASSERT_TRUE(testing::ClickMenu(*W().RFQperf));
    TableId = -2;
    ASSERT_TRUE(testing::ClickMenu(*W().PrintDsply));
    const auto& m = session_->Messages();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].Caption, "THIS ROUTINE IS NOT APPLICABLE");
    EXPECT_EQ(m[0].Text, "There are no RF cavities in lattice.");
    EXPECT_EQ(m[1].Text, "There are no RFQs in the lattice.");
    EXPECT_EQ(m[2].Caption, "STOP");
    EXPECT_EQ(m[2].Text, "No data found for printing");

    int cavityAid = 0;
    RegisterLauncher("ExecCavityPerf", [&](TComponent*) { return ++cavityAid; });
    // With one cavity in the lattice the same menu item starts the aid instead of showing the
    // message.
    SetUnit(3, "CAV", "RFCAV");
    ASSERT_TRUE(testing::ClickMenu(*W().RFperf));
    EXPECT_EQ(cavityAid, 1);

    // The beam item: the dialog under its own caption; a change is confirmed by the beam-limit check of the
    // checked lattice.
    BeamIonConfirmed = false;
    // Set beforehand so that the accepted dialog can be seen to clear it.
    StatusFlags[1] = true;
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { testing::Click(*d.ContinueBtn); });
    ASSERT_TRUE(testing::ClickMenu(*W().SetPartKEM));
    EXPECT_EQ(session_->ModalCaptions().back(), "SET/CHANGE BEAM ION AND ENERGY");
    // The expected value depends on whether a limit check is attached to the window: without one
    // the beam stays unconfirmed.
    EXPECT_EQ(BeamIonConfirmed, bool(W().BeamLimitsCheck)) << "confirmed when the limits were checked";
    EXPECT_FALSE(StatusFlags[1]);
    EXPECT_EQ(TableId, 1);
}

TEST_F(FindTest, ReturnFromTheEditorConfirmsTheBeamOfFieldDefinedUnits) {
    // The tables are filled without ShowLattice because opening the window itself asks the
    // question, so units, flags and the dialog's answer must all be in place first.
    for (int i = 1; i <= 4; ++i) SetUnit(i, "Q", "QUADR");
    UnitCount = 4;
    // One unit of the four with this flag off is enough to bring up the question.
    NormalisedDef[2] = false;
    LatticeChecked = true;
    BeamIonConfirmed = true;
    PrevWorkingWindow = "edit";
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { testing::CloseBox(d); });
    OpenMainWindow();
    EXPECT_EQ(session_->ModalCaptions().back(), "CONFIRM BEAM ION");
    EXPECT_FALSE(BeamIonConfirmed) << "a refusal leaves the beam unconfirmed";
}

}  // namespace
}  // namespace latticor
