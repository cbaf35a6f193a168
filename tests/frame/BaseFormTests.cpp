// The working-window base form at a screen width of 1024: component rectangles, the welcome screen, the
// status and selection boxes, and the panel buttons.
#include <string>
#include <vector>

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/StatusBoxes.h"
#include "frame/UserTitl.h"
#include "frame/Wnd_Main.h"
#include "platform/HelpWindow.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

#include "MainWindowFixture.h"

namespace latticor {
namespace {

// Drives the open main window and checks what it shows: control bounds, captions, text logged by
// the canvases, and the global table state. The tests mostly write the core globals directly, then
// call a paint or text function, or send mouse and menu input, and compare the result. Answers to
// modal dialogs and message boxes are queued on the session before the click that raises them,
// since that click returns only after the box has closed. Several tests carry their globals from
// one step to the next, so the order of steps and of table rows matters.
class BaseFormTest : public testing::MainWindowTest {
protected:
    // The test bodies dereference window_ without a check, so the window has to be open before
    // they start; the base fixture is set up first.
    void SetUp() override {
        MainWindowTest::SetUp();
        OpenMainWindow();
    }
};

TEST_F(BaseFormTest, ComponentsSitAtTheDesignPositions) {
    TMain_Window& w = *window_;
    struct Case {
        TControl* Control;
        TRect Bounds;  // left, top, right, bottom
    };
    // Turns left, top, width and height into the corner form of BoundsRect: box(310, 4, 172, 24)
    // becomes {310, 4, 482, 28}.
    auto box = [](int l, int t, int wd, int h) { return TRect{l, t, l + wd, t + h}; };
    // The main areas adjoin, so moving one means moving its neighbours: Data1 ends at 42 + 250 =
    // 292 where Data2 begins, Data2 ends at 292 + 700 = 992 where VD_Scroll begins, and both end
    // at 190 + 480 = 670 where the bottom row begins.
    const Case cases[] = {
        {w.Header1, box(0, 0, 1016, 90)},       {w.ZoomBevel, box(8, 32, 254, 48)},
        {w.Bevel01, box(310, 4, 172, 24)},      {w.Bevel02, box(485, 4, 172, 24)},
        {w.Bevel03, box(660, 4, 172, 24)},      {w.Bevel04, box(835, 4, 172, 24)},
        {w.Bevel05, box(310, 32, 172, 24)},     {w.Bevel08, box(835, 32, 172, 24)},
        {w.Bevel09, box(310, 60, 172, 24)},     {w.Bevel12, box(835, 60, 172, 24)},
        {w.Header2, box(42, 90, 930, 58)},      {w.Title1, box(42, 150, 250, 40)},
        {w.Title2, box(292, 150, 700, 40)},     {w.Data1, box(42, 190, 250, 480)},
        {w.Data2, box(292, 190, 700, 480)},     {w.QuitQUARN, box(0, 90, 42, 60)},
        {w.PaintQuitQN, box(2, 2, 38, 56)},     {w.AliasToggle, box(0, 150, 42, 40)},
        {w.Panel1, box(0, 190, 42, 40)},        {w.GridToggle, box(0, 230, 42, 40)},
        {w.Panel2, box(0, 270, 42, 40)},        {w.NormToggle, box(0, 310, 42, 40)},
        {w.Panel3, box(0, 350, 42, 40)},        {w.LayoutCycle, box(0, 390, 42, 40)},
        {w.Panel4, box(0, 430, 42, 160)},       {w.NotesToggle, box(0, 590, 42, 40)},
        {w.KeyAccess, box(0, 630, 42, 20)},     {w.DebugWtch, box(0, 650, 42, 20)},
        {w.Serial_Ver, box(0, 670, 60, 20)},    {w.Elements, box(60, 670, 60, 20)},
        {w.Disclaimer, box(120, 670, 172, 20)}, {w.CurrentGraph, box(972, 90, 44, 60)},
        {w.SelectAll, box(992, 150, 25, 20)},   {w.GoToTop, box(992, 170, 25, 20)},
        {w.GoToEnd, box(992, 670, 25, 20)},     {w.HD_Scroll, box(292, 670, 700, 20)},
        {w.VD_Scroll, box(992, 190, 25, 480)},  {w.ProgressPanel, box(310, 265, 440, 112)},
        {w.ProgressBar, box(20, 34, 400, 25)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Control->BoundsRect(), c.Bounds) << c.Control->Name();
    // The bottom row starts at 670 and is 20 high, which gives 690.
    EXPECT_EQ(w.ClientHeight(), 690);
    EXPECT_EQ(w.Width(), 1024);
    EXPECT_FALSE(w.ProgressPanel->Visible());
    EXPECT_EQ(w.Serial_Ver->Caption(), "V  4.0");
    EXPECT_EQ(w.Elements->Caption(), "    0");
    EXPECT_EQ(w.HD_Scroll->Max(), 35);
    // At this height 24 rows are visible, so the range stops 24 short of 5017. A page step of 23
    // is one row less than a screenful and keeps one row in sight.
    EXPECT_EQ(w.VD_Scroll->Max(), 5017 - 24);
    EXPECT_EQ(w.VD_Scroll->LargeChange(), 23);
}

TEST_F(BaseFormTest, RowsFollowTheHeightWithinTwelveAndFortyEight) {
    // At 690 the data panel is 480 high, which makes 24 rows of 20 pixels. Heights of 300 and 5000
    // fall outside the limits and are held at 12 and 48.
    EXPECT_EQ(RowsForHeight(690), 24);
    EXPECT_EQ(RowsForHeight(300), 12);
    EXPECT_EQ(RowsForHeight(5000), 48);
    VisibleRows = 12;
    LayoutCells(1);
    // The first index is the column, the second the row. Rows are 20 pixels apart and cells 18
    // high, so row 12 runs from 11 * 20 + 1 = 221 to 239. Column 4 starts at 2 although column 2
    // starts at 52: x is counted anew for the right-hand columns.
    EXPECT_EQ(CellRects[4][12], (TRect{2, 221, 99, 239}));
    EXPECT_EQ(CellRects[2][1], (TRect{52, 1, 189, 19}));
}

TEST_F(BaseFormTest, WelcomeScreenTextsAreCentredInTheDataPanel) {
    TCanvas& c = window_->PaintData2->Canvas();
    // Drops whatever was logged before, so that the entries examined below come from this one
    // Paint call.
    c.ClearTextLog();
    window_->PaintData2->Paint();
    struct Expect {
        const char* Text;
        TRect Rect;
    };
    // The boxes are 40 high and stack without a gap: 20 to 60, 60 to 100, 100 to 140. The log
    // keeps the box and the format flags, so centring is checked without measuring fonts.
    const Expect expected[] = {{"Welcome to Latticor", {0, 20, 450, 60}},
                               {"for the interactive design", {0, 60, 450, 100}},
                               {"of Rings and Transfer Lines", {0, 100, 450, 140}}};
    for (const Expect& e : expected) {
        // Without this flag a text that was never drawn would pass, because the inner loop checks
        // nothing when no entry matches.
        bool found = false;
        for (const TTextLogEntry& t : c.TextLog())
            if (t.Text == e.Text) {
                found = true;
                EXPECT_TRUE(t.InRect);
                EXPECT_EQ(t.Rect, e.Rect) << e.Text;
                EXPECT_TRUE(t.Format & DT_CENTER);
                EXPECT_TRUE(t.Format & DT_VCENTER);
                EXPECT_EQ(t.Color, 0x800000u);
                EXPECT_TRUE(t.FontStyle.Contains(fsBold) && t.FontStyle.Contains(fsItalic));
            }
        EXPECT_TRUE(found) << e.Text;
    }
}

TEST_F(BaseFormTest, StatusBoxShowsTheLatticeAndBeamState) {
    TableId = 1;
    StatusFlags[LatticePresent] = true;
    LatticeChecked = true;
    LatticeCompressed = true;
    BeamIonConfirmed = true;
    IonName = "proton";
    KinEnergy[1] = 1.5;
    ChromaticityFormula = 1;
    // Fitted but switched off is a state of its own and gives "RF equipment off".
    RFPresent = true;
    RFOn = false;
    TCanvas& c = window_->PaintHeader1->Canvas();
    c.ClearTextLog();
    window_->PaintHeader1->Paint();
    const std::vector<std::string> texts = c.Texts();
    for (const char* t : {"Selection:", "Status:", "Lattice OK with ion", "Beam ion: proton", "Quad fringe-field Off",
                          " 1.500000 [GeV/n](entry)", "TL chromaticity eqn", "Non-space charge optics",
                          "RF equipment off"})
        EXPECT_TRUE(c.HasText(t)) << t;
    EXPECT_FALSE(c.HasText("Eddy currents Off")) << "shown only with valid Twiss data";
    EXPECT_FALSE(c.HasText("On-axis orbit"));

    std::string text;
    struct Case {
        int Row, Column;
        std::function<void()> Set;
        bool Shown;
        const char* Text;
    };
    // The rows run in order and change only what differs from the state left by the row before, so
    // they cannot be reordered or removed singly. For the lattice field, editing outranks a
    // missing lattice, and then come unchecked, compressed and checked. Likewise the distorted
    // orbit hides the off-axis orbit: one row sets both, the next clears the first and the second
    // appears.
    const Case cases[] = {
        {1, 1, [] { WorkingWindow = "edit"; }, true, "Editing lattice"},
        {1, 1, [] { WorkingWindow = "main"; StatusFlags[LatticePresent] = false; }, true, "No lattice in memory"},
        {1, 1, [] { StatusFlags[LatticePresent] = true; LatticeChecked = false; LatticeCompressed = false; }, true,
         "Lattice unchecked"},
        {1, 1, [] { LatticeCompressed = true; }, true, "Lattice compressed"},
        {1, 1, [] { LatticeChecked = true; BeamIonConfirmed = false; }, true, "Lattice OK"},
        {1, 3, [] { BeamIonConfirmed = true; SynchrotronRadiationOn = true; }, true, "Synchrotron radiation On"},
        {1, 4, [] { StatusFlags[TwissValid] = true; EddyCurrentsActive = true; }, true, "Eddy currents On"},
        {2, 3, [] { DistortedOrbitOn = true; OffAxisOrbitOn = true; }, true, "Distorted orbit"},
        {2, 3, [] { DistortedOrbitOn = false; }, true, "Off-axis orbit"},
        {2, 4, [] { ScatterersPresent = false; }, false, ""},
        {2, 4, [] { ScatterersPresent = true; ScatterersOn = false; }, true, "Scattering off"},
        {3, 2, [] { CoherentSpaceChargeOn = true; }, true, "Coh. space charge"},
        {3, 3, [] { RotationPlanesPresent = true; }, true, "Coupled optics"},
        {3, 1, [] { ChromaticityFormula = 2; }, true, "VXT chromaticity eqn"},
    };
    for (const Case& k : cases) {
        k.Set();
        EXPECT_EQ(StatusFieldText(k.Row, k.Column, text), k.Shown) << k.Text;
        // For a field that is not shown only the return value counts; the content of text is not
        // checked then.
        if (k.Shown) {
            EXPECT_EQ(text, k.Text);
        }
    }
}

TEST_F(BaseFormTest, SelectionBoxDescribesTheSelection) {
    TableId = 1;
    UnitCount = 3;
    TopRow = 1;
    FirstDataColumn = 1;
    struct Case {
        int ColFirst, ColLast, Anchor, RowFirst, RowLast;
        const char* Line1;
        const char* Line2;
    };
    // Zero rows mean whole columns, zero columns mean whole lines, and both pairs set mean a
    // block. Column ends may come in reverse: 12 and 2 read as 2 to 12, where the columns below 4
    // are named singly and the rest form a range, "2, 3, and  4 - 12". Line ends are printed as
    // given, so 50 and 20 stay "50 -   20".
    const Case cases[] = {
        {5, 12, 4, 0, 0, "Columns: 5 - 12", ""},
        {12, 2, 4, 0, 0, "Columns: 2, 3, and  4 - 12", ""},
        {1, 9, 4, 0, 0, "Columns: 1, 2, 3 and  4 -  9", ""},
        {3, 9, 4, 0, 0, "Columns: 3, and  4 -  9", ""},
        {0, 0, 0, 50, 20, "Lines:   50 -   20", ""},
        {1, 3, 4, 2, 7, "Block: Columns: 1 -  3", "             Lines:      2 -    7"},
        {4, 8, 4, 2, 7, "Block: Columns: 4 -  8", "             Lines:     2 -    7"},
        {10, 2, 4, 2, 7, "Block: Columns: 2, 3 and  4 - 10", "             Lines    2 -    7"},
    };
    std::string l1, l2;
    for (const Case& k : cases) {
        SelColFirst = k.ColFirst;
        SelColLast = k.ColLast;
        SelAnchorColumn = k.Anchor;
        SelRowFirst = k.RowFirst;
        SelRowLast = k.RowLast;
        SelectionBoxTexts(l1, l2);
        // The comparison is exact, so the padding and punctuation, which differ between the forms,
        // are part of what is checked.
        EXPECT_EQ(l1, k.Line1);
        EXPECT_EQ(l2, k.Line2);
    }
    // With no selection left, the text depends on the table and, further down, on the cursor.
    SelColFirst = SelColLast = SelRowFirst = SelRowLast = 0;
    TableId = -2;
    SelectionBoxTexts(l1, l2);
    EXPECT_EQ(l1, "-----No Data-----");

    // The cursor on the chamber column of table 1.
    TableId = 1;
    // A unit has four shape letters, shown in the order 1 to 4: unit 1 reads RREE and counts as
    // compound. Four equal letters, as in unit 2, shrink to one letter with its name.
    ChamberShape1[1] = ChamberShape2[1] = 'R';
    ChamberShape3[1] = ChamberShape4[1] = 'E';
    ChamberShape1[2] = ChamberShape2[2] = ChamberShape3[2] = ChamberShape4[2] = 'S';
    // The place is FirstDataColumn + CursorColumn - 1, here 30 + 4 - 1 = 33.
    FirstDataColumn = 30;  // place 33 in screen column 4
    CursorColumn = 4;
    CursorRow = 1;
    SelectionBoxTexts(l1, l2);
    EXPECT_EQ(l1, "RREE= Compound shape");
    CursorRow = 2;
    SelectionBoxTexts(l1, l2);
    EXPECT_EQ(l1, "S= Super-elliptical");
    // The call also leaves its text in the shared CellTextBuffer, so anything kept there before is
    // overwritten.
    EXPECT_EQ(CellTextBuffer, "S= Super-elliptical");

    // A cursor in the summary box of a table that has one.
    TableId = 3;
    TopRow = 1;
    // UnitCount is still 3 and TopRow is 1, so screen row 8 lies below the last unit.
    CursorRow = 8;
    CursorColumn = 6;
    SelectionBoxTexts(l1, l2);
    EXPECT_EQ(l1, "Summary box");
}

TEST_F(BaseFormTest, PanelButtonsToggleOnReleaseOnly) {
    TMain_Window& w = *window_;
    TableId = 1;
    GridLines = false;
    testing::MouseDown(*w.GridToggle, 5, 5);
    // The leading space belongs to the pressed look. GridLines must not change until the button is
    // released.
    EXPECT_EQ(w.GridToggle->Caption(), " Grid");
    EXPECT_FALSE(GridLines);
    testing::MouseUp(*w.GridToggle, 5, 5);
    EXPECT_EQ(w.GridToggle->Caption(), "Grid");
    EXPECT_TRUE(GridLines);
    testing::Click(*w.AliasToggle);
    EXPECT_TRUE(ShowAlias);
    EXPECT_EQ(w.AliasToggle->Caption(), "Name");
    // ShowAlias is true at this point, so a click that still toggled would turn it false and be
    // noticed.
    TableId = -2;
    testing::Click(*w.AliasToggle);
    EXPECT_TRUE(ShowAlias) << "nothing but the look on a special screen";
    EXPECT_EQ(w.AliasToggle->Caption(), "Name");
    // Serial_Ver and Elements show another text only while the mouse button is down; the release
    // restores the first one and no setting is involved.
    testing::MouseDown(*w.Serial_Ver, 5, 5);
    EXPECT_EQ(w.Serial_Ver->Caption(), "L334");
    testing::MouseUp(*w.Serial_Ver, 5, 5);
    EXPECT_EQ(w.Serial_Ver->Caption(), "V  4.0");
    testing::MouseDown(*w.Elements, 5, 5);
    EXPECT_EQ(w.Elements->Caption(), " 5000");
    testing::MouseUp(*w.Elements, 5, 5);
    EXPECT_EQ(w.Elements->Caption(), "    0");
}

TEST_F(BaseFormTest, UserTitleLineOpensTheDialogExceptOnTheWelcomeScreen) {
    TMain_Window& w = *window_;
    TableId = -2;
    testing::Click(*w.PaintHeader2, 100, 50);  // nothing: no dialog may open
    EXPECT_TRUE(session_->ModalCaptions().empty());
    TableId = 1;
    session_->AnswerModal<TUsrTitle>([](TUsrTitle& d) {
        // Longer than the title can hold: of the 80 characters, 69 arrive in UserTitle and the
        // rest are cut without a message.
        d.Edit1->SetText(std::string(80, 'x'));
        d.OKButton->Click();
    });
    testing::Click(*w.PaintHeader2, 100, 50);
    EXPECT_EQ(session_->ModalCaptions().size(), 1u);
    EXPECT_EQ(UserTitle.view(), std::string(69, 'x'));
}

// The Tables menu brings back the lattice table and shows the kick and misalignment tables of a checked
// lattice; a lattice not checked gets the reason instead.
TEST_F(BaseFormTest, TablesMenuShowsTheLatticeKickAndMisalignmentTables) {
    TMain_Window& w = *window_;
    UnitCount = 3;
    for (int i = 1; i <= 3; ++i) {
        UnitName[i] = "D";
        UnitType[i] = "DRIFT";
        UnitLength[i] = 1;
    }
    StatusFlags[LatticePresent] = true;
    StatusFlags[MatricesValid] = true;
    LatticeChecked = true;
    // The enabled state of the items is worked out here, so the flags have to be set first.
    w.UpdateMenus();
    const struct {
        TMenuItem* Item;
        int Table;
    } cases[] = {{w.LattTable, 1},  {w.DKckTable, 6},     {w.QKckTable, 9},
                 {w.SkKckTable, 21}, {w.MomKckTable, 31}, {w.MisAlignTble, 16}};
    for (const auto& c : cases) {
        // Going back to table 2 before each item makes sure that the table number seen after the
        // click comes from that click, not from the case before.
        w.ShowMatrixTable();
        ASSERT_EQ(TableId, 2);
        ASSERT_TRUE(c.Item->Enabled()) << c.Item->Caption();
        EXPECT_TRUE(testing::ClickMenu(*c.Item));
        EXPECT_EQ(TableId, c.Table) << c.Item->Caption();
    }
    // LattTable needs only a lattice in memory, so it can still be clicked. The refusal comes as a
    // message, and TableId stays at 2.
    LatticeChecked = false;
    w.ShowMatrixTable();
    session_->AnswerMessageBox(IDOK);
    EXPECT_TRUE(testing::ClickMenu(*w.LattTable));
    EXPECT_EQ(TableId, 2);
    // Stops the test here if there is no message, before element 0 is read.
    ASSERT_EQ(session_->MessageCaptions().size(), 1u);
    EXPECT_EQ(session_->MessageCaptions()[0], "LATTICE HAS NOT BEEN CHECKED AND MAY HAVE ERRORS");
}

TEST_F(BaseFormTest, MenuItemsFollowTheDatasetFlags) {
    TMain_Window& w = *window_;
    EXPECT_FALSE(w.SaveFile->Enabled());
    EXPECT_TRUE(w.Quit_QUARN->Enabled());
    EXPECT_TRUE(w.Content->Enabled());
    EXPECT_TRUE(w.AboutQUARN->Enabled());
    // Takes the three items out of the pending set so that the dataset flags alone decide about
    // them. DipKick is left alone and stays disabled even with a lattice present.
    w.PendingItems.erase(w.LattTable);
    w.PendingItems.erase(w.GeomTable);
    w.PendingItems.erase(w.RFperf);
    StatusFlags[LatticePresent] = true;
    w.UpdateMenus();
    EXPECT_TRUE(w.LattTable->Enabled());
    EXPECT_FALSE(w.RFperf->Enabled()) << "needs a checked lattice";
    EXPECT_FALSE(w.GeomTable->Enabled());
    EXPECT_TRUE(w.SaveFile->Enabled());
    EXPECT_FALSE(w.DipKick->Enabled()) << "its window is not in this build";
    LatticeChecked = true;
    StatusFlags[GeometryValid] = true;
    w.UpdateMenus();
    EXPECT_TRUE(w.RFperf->Enabled());
    EXPECT_TRUE(w.GeomTable->Enabled());
    // LatticeChecked and GeometryValid stay true, which shows that RFperf needs the lattice
    // present as well as checked.
    StatusFlags[LatticePresent] = false;
    w.UpdateMenus();
    EXPECT_FALSE(w.LattTable->Enabled());
    EXPECT_FALSE(w.RFperf->Enabled());

    session_->AnswerMessageBox(IDOK);
    EXPECT_TRUE(testing::ClickMenu(*w.AnalCalc));
    EXPECT_EQ(session_->MessageTexts().back(), "Not included in this version. Please download Version 3.5");
    // The help opens in a window of its own, without a box.
    EXPECT_TRUE(testing::ClickMenu(*w.Content));
    // The one message is that of AnalCalc, so opening the help has added none.
    EXPECT_EQ(session_->Messages().size(), 1u);
    ASSERT_NE(HelpWindowInstance(), nullptr);
    EXPECT_TRUE(HelpWindowInstance()->Visible());
    // The help window is reached through a global instance, not through window_, so it is released
    // here rather than left for later tests.
    FreeHelpWindow();
}

}  // namespace
}  // namespace latticor
