// The data sheet of a working window at a screen width of 1024 with 24 rows, over a 60-unit lattice: keys and
// scroll bars, mouse selection with the auto-scroll timer, column-head dragging, the copied text block in the
// clipboard and the notebook, the go-to dialog and the table and graph choice.
#include <regex>
#include <string>
#include <vector>

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/LatticeFile.h"
#include "core/WindowRegistry.h"
#include "datasheet/CellTexts.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/StatusBoxes.h"
#include "frame/Dlg_GoTo.h"
#include "frame/Notebook.h"
#include "frame/RefQuarn.h"
#include "frame/TableChoice.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"
#include "support/MenuShortcuts.h"
#include "support/TestSupport.h"

#include "MainWindowFixture.h"

namespace latticor {
namespace {

// Sixty units fill two and a half screens of 24 rows, so scrolling, paging and clamping at the end
// all have room to show. Row 61 is the exit row and 62 the row after the end, which is also the
// furthest TopRow that paging and the wheel reach.
constexpr int Units = 60;
// Scroll positions count from 0 and TopRow from 1, so a bar at VMax (61) stands for TopRow 62.
// That is why the key cases expect VMax + 1 at the end of the table.
constexpr int VMax = Units + 1;  // vertical scroll maximum: the table's rows (the units and the exit row)

// Fixture that fills the global lattice arrays, opens the main window over them and shows the
// lattice table. The tests steer the sheet through globals such as TopRow and the Sel bounds and
// call RefreshDisplay to bring the window into line with them, so every test must set the state it
// depends on.
class SheetTest : public testing::MainWindowTest {
protected:
    // The arrays, UnitCount and the LatticePresent flag are set before OpenMainWindow, so the
    // window finds a complete lattice. TopRow goes to -1, outside any table, before the table is
    // chosen, so it does not count as a view worth keeping.
    void SetUp() override {
        MainWindowTest::SetUp();
        WorkingWindow = "main";
        for (int i = 1; i <= Units; ++i) {
            CopyUnitRow(i, 0);
            // Even units are quadrupoles and odd ones drifts. Unit 2 is QF with strength -1.5,
            // unit 4 is QD with +1.5 and unit 5 is the drift D5. The copy tests rely on these
            // names and types for units 2 and 5.
            const bool quad = i % 2 == 0;
            UnitName[i] = quad ? (i % 4 == 0 ? "QD" : "QF") : "D" + std::to_string(i);
            UnitAlias[i] = quad ? "quadrupole number " + std::to_string(i) : "drift";
            UnitType[i] = quad ? "QUADR" : "DRIFT";
            // Each drift gets its own length, 1.01 for unit 1 and 1.05 for unit 5, so a text taken
            // from the wrong drift row does not match.
            UnitLength[i] = quad ? 0.25 : 1.0 + 0.01 * i;
            if (quad) QuadK[i] = i % 4 == 0 ? 1.5 : -1.5;
        }
        UnitCount = Units;
        StatusFlags[LatticePresent] = true;
        notebook_ = MakeForm<TNotebookWnd>(nullptr);
        NotebookWnd = notebook_.get();
        OpenMainWindow();
        TopRow = -1;
        window_->ShowLatticeTable();
    }
    // The main window goes before the notebook, and NotebookWnd is cleared before its owner
    // releases the form, so neither global points at a destroyed window. The base class comes
    // last, mirroring SetUp.
    void TearDown() override {
        window_.reset();
        Main_Window = nullptr;
        NotebookWnd = nullptr;
        notebook_.reset();
        ClearWindowRegistry();
        MainWindowTest::TearDown();
    }
    TMain_Window& W() { return *window_; }
    void Key(WORD key, TShiftState shift = {}) { testing::PressKey(W(), key, shift); }
    // Centre of data-panel cell (screen column 4..10, screen row).
    static int CellX(int column) { return (column - 4) * 100 + 50; }
    // Rows are 20 pixels high: CellY(3) is 50 and CellY(24) is 470. The 24 rows end at 480, so a
    // larger y lies below the sheet and a negative one above it.
    static int CellY(int row) { return (row - 1) * 20 + 10; }
    // The sheet has either a cursor cell or a selection, and 0 means none, so the bounds are
    // cleared first. The cursor holds screen positions, while the Sel bounds hold table rows and
    // column places: with TopRow 11, screen row 24 is table row 34.
    void SetCursor(int row, int column) {
        SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
        CursorRow = row;
        CursorColumn = column;
    }
    // Splits at each CR LF, which ends a line rather than separating two. A text that ends in one
    // pair gives no extra entry, while one that ends in two pairs gives a last empty string; the
    // block tests use this to see the closing blank line.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t k; (k = text.find("\r\n", start)) != std::string::npos; start = k + 2)
            lines.push_back(text.substr(start, k - start));
        if (start < text.size()) lines.push_back(text.substr(start));
        return lines;
    }
    // Takes a table row and a column place, not screen positions. After a column has been moved,
    // the same place therefore gives another column's text. The result is a copy, independent of
    // the shared CellTextBuffer.
    static std::string Cell(int row, int place) {
        CellText(row, place, true);
        return CellTextBuffer;
    }
    // Fills up on the right and never cuts: a text already at or beyond the width comes back
    // unchanged.
    static std::string Padded(std::string s, std::size_t width) {
        if (s.size() < width) s.append(width - s.size(), ' ');
        return s;
    }

    // Owns the form; the global NotebookWnd is only a plain pointer to it.
    std::unique_ptr<TNotebookWnd> notebook_;
};

TEST_F(SheetTest, KeysMoveTheSheetAsTheKeyMapSays) {
    struct Case {
        const char* What;
        int Top, First, Row, Column;  // state before
        WORD Key;
        TShiftState Shift;
        int WantTop, WantFirst, WantRow, WantColumn;
    };
    const TShiftState none{}, ctrl(ssCtrl), shift(ssShift);
    // A page is 22 rows, two fewer than the screen shows: 1 goes to 23 and 50 to 28. From 56 the
    // sum 78 is cut to 62, and from 10 the result -12 is raised to 1. Screen column s shows place
    // First + s - 1, so with First at 30 the ninth column shows place 38, the last one of this
    // table.
    const Case cases[] = {
        {"page down", 1, 1, 5, 5, VK_NEXT, none, 23, 1, 5, 5},
        {"page down stops at the end of the table", VMax - 5, 1, 5, 5, VK_NEXT, none, VMax + 1, 1, 5, 5},
        {"page up stops at row 1", 10, 1, 5, 5, VK_PRIOR, none, 1, 1, 5, 5},
        {"page up", 50, 1, 5, 5, VK_PRIOR, none, 28, 1, 5, 5},
        {"ctrl+end goes to the exit row", 1, 1, 5, 5, VK_END, ctrl, Units + 1, 1, 5, 5},
        {"ctrl+home", 40, 3, 5, 5, VK_HOME, ctrl, 1, 3, 5, 5},
        {"end puts the last column in the ninth screen column", 7, 1, 5, 5, VK_END, none, 7, 30, 5, 5},
        {"shift+end is end", 7, 1, 5, 5, VK_END, shift, 7, 30, 5, 5},
        {"home", 7, 12, 5, 5, VK_HOME, none, 7, 1, 5, 5},
        {"down moves the cursor", 1, 1, 5, 5, VK_DOWN, none, 1, 1, 6, 5},
        {"down on the last screen row scrolls", 1, 1, 24, 5, VK_DOWN, none, 2, 1, 24, 5},
        {"down at the last position does nothing", VMax + 1, 1, 24, 5, VK_DOWN, none, VMax + 1, 1, 24, 5},
        {"up on the first row of the table does nothing", 1, 1, 1, 5, VK_UP, none, 1, 1, 1, 5},
        {"up on screen row 1 scrolls", 9, 1, 1, 5, VK_UP, none, 8, 1, 1, 5},
        {"left moves into the index columns", 1, 1, 5, 4, VK_LEFT, none, 1, 1, 5, 3},
        {"left on column 1 scrolls", 1, 4, 5, 1, VK_LEFT, none, 1, 3, 5, 1},
        {"left on column 1 of the first data column does nothing", 1, 1, 5, 1, VK_LEFT, none, 1, 1, 5, 1},
        {"right on column 10 scrolls", 1, 1, 5, 10, VK_RIGHT, none, 1, 2, 5, 10},
        {"right at the last data column does nothing", 1, 36, 5, 10, VK_RIGHT, none, 1, 36, 5, 10},
    };
    for (const Case& c : cases) {
        TopRow = c.Top;
        FirstDataColumn = c.First;
        SetCursor(c.Row, c.Column);
        // The globals were written behind the window's back, so the sheet and its bars are brought
        // up to date before the key arrives.
        W().RefreshDisplay(false);
        Key(c.Key, c.Shift);
        EXPECT_EQ(TopRow, c.WantTop) << c.What;
        EXPECT_EQ(FirstDataColumn, c.WantFirst) << c.What;
        EXPECT_EQ(CursorRow, c.WantRow) << c.What;
        EXPECT_EQ(CursorColumn, c.WantColumn) << c.What;
        EXPECT_EQ(W().VD_Scroll->Position(), TopRow - 1) << c.What;
        EXPECT_EQ(W().HD_Scroll->Position(), FirstDataColumn - 1) << c.What;
    }

    // With the beam ion confirmed table 1 has 44 columns: end leaves place 44 in screen column 9.
    BeamIonConfirmed = true;
    // The last case above leaves FirstDataColumn at 36, which is also the value expected below.
    // Without this reset the check would pass even if the key did nothing. Place 44 in screen
    // column 9 gives 44 - 9 + 1 = 36.
    FirstDataColumn = 1;
    W().RefreshDisplay(false);
    Key(VK_END);
    EXPECT_EQ(FirstDataColumn, 36);

    // Multi-turn rows of the tracking table: ctrl+end and the end button go to the last stored turn.
    MultiTurn = true;
    StoredTurns = 3;
    TopRow = 1;
    TableId = 5;
    W().RefreshDisplay(false);
    Key(VK_END, ctrl);
    // Three stored turns of 60 units and the exit row make 181. The button stops three rows
    // earlier, at 178, which puts row 181 in screen row 4.
    EXPECT_EQ(TopRow, 3 * Units + 1);
    testing::Click(*W().GoToTop);
    EXPECT_EQ(TopRow, 1);
    testing::Click(*W().GoToEnd);
    EXPECT_EQ(TopRow, 3 * Units - 2);
    // Back to single-turn rows and table 1, so that the button's target is again counted from the
    // 60 units alone.
    MultiTurn = false;
    TableId = 1;
    W().RefreshDisplay(false);
    testing::Click(*W().GoToEnd);
    EXPECT_EQ(TopRow, Units - 2) << "the last unit stands in screen row 4";
    WorkingWindow = "edit";
    testing::Click(*W().GoToEnd);
    EXPECT_EQ(TopRow, Units - 3) << "the edit window counts the units and leaves the exit row below";
}

// Negative notches turn towards the user and raise TopRow. From row 11, one notch gives 14, two
// notches back give 5, five back would give -4 and stop at 1, and forty forward would give 131 and
// stop at 62. With shift the same notches move FirstDataColumn by one each and leave TopRow alone.
TEST_F(SheetTest, WheelScrollsThreeRowsANotchAndWithShiftAColumn) {
    struct Case {
        const char* What;
        TControl* Over;
        int Notches;
        TShiftState Shift;
        int WantTop, WantFirst;
    };
    const Case cases[] = {
        {"towards the user over the data", W().PaintData2, -1, {}, 14, 5},
        {"two notches away over the index", W().PaintData1, 2, {}, 5, 5},
        {"away at the top stops at row 1", W().PaintData2, 5, {}, 1, 5},
        {"with shift over the column heads", W().PaintTitle2, -2, ssShift, 11, 7},
        {"with shift back", W().PaintData2, 1, ssShift, 11, 4},
        {"towards the user at the end stops at the table's end", W().PaintData2, -40, {}, Units + 2, 5},
    };
    for (const Case& c : cases) {
        TopRow = 11;
        FirstDataColumn = 5;
        W().RefreshDisplay(false);
        testing::MouseWheel(*c.Over, c.Notches, c.Shift);
        EXPECT_EQ(TopRow, c.WantTop) << c.What;
        EXPECT_EQ(FirstDataColumn, c.WantFirst) << c.What;
        EXPECT_EQ(W().VD_Scroll->Position(), TopRow - 1) << c.What;
    }
}

TEST_F(SheetTest, VerticalThumbShowsWhereTheSheetStandsAndDraggingItScrollsThere) {
    TScrollBar& bar = *W().VD_Scroll;
    EXPECT_EQ(bar.Max(), Units + 1) << "the bar spans the table's rows";
    TopRow = 1;
    W().RefreshDisplay(false);
    const TRect top = testing::ScrollBarThumb(bar);
    // Row 30 is bar position 29 of 61, a little under half way, hence the tolerance of a tenth of
    // the bar's height in the check of the thumb's centre.
    TopRow = Units / 2;
    W().RefreshDisplay(false);
    const TRect middle = testing::ScrollBarThumb(bar);
    // Row 62 puts the bar at its maximum of 61, the lowest place the thumb can take.
    TopRow = Units + 2;
    W().RefreshDisplay(false);
    const TRect end = testing::ScrollBarThumb(bar);
    EXPECT_LT(top.Top, middle.Top);
    EXPECT_LT(middle.Top, end.Top);
    const int centre = (middle.Top + middle.Bottom) / 2;
    EXPECT_NEAR(centre, bar.Height() / 2, bar.Height() / 10) << "half way down the table, half way down the bar";
    EXPECT_GT(top.Height(), bar.Height() / 8) << "the thumb's length shows the part of the table in view";

    // Dragging the thumb 200 px down moves the sheet down by that share of the table.
    TopRow = 1;
    // The thumb must be back at the top before its rectangle is read, because the drag has to
    // start on the thumb itself and the expected row is counted from row 1.
    W().RefreshDisplay(false);
    const TRect t = testing::ScrollBarThumb(bar);
    const int x = bar.Width() / 2, y = (t.Top + t.Bottom) / 2;
    testing::Drag(bar, {x, y}, {x, y + 200}, 8);
    // Each arrow is taken to be as long as the bar is wide. What remains is the distance the thumb
    // can cover between position 0 and the maximum.
    const int travel = bar.Height() - 2 * bar.Width() - t.Height();  // the track less the arrows and the thumb
    // The share of the travel times the maximum, counted from row 1. With a travel of 400 pixels
    // this would be 1 + 200 * 61 / 400 = 31. The lower limit of 1 keeps the division valid, and
    // the tolerance of 4 rows absorbs pixel rounding.
    const int want = 1 + 200 * bar.Max() / std::max(travel, 1);
    EXPECT_NEAR(TopRow, want, 4);
    EXPECT_EQ(bar.Position(), TopRow - 1);
    const TRect after = testing::ScrollBarThumb(bar);
    EXPECT_NEAR(after.Top - t.Top, 200, 4) << "the thumb followed the mouse";
}

TEST_F(SheetTest, AWindowMadeOverAShownTableStartsWithItsBarsOnIt) {
    // As when the editor hands the lattice back: the main window is made again over the lattice table, with the
    // row count the editor left behind.
    TopRow = 20;
    FirstDataColumn = 3;
    // A deliberately wrong row count. OpenMainWindow alone has to replace it with 61 and set both
    // bars from TopRow and FirstDataColumn, since no table is chosen afterwards.
    TableRows = MaxPositions - 1;
    window_.reset();
    Main_Window = nullptr;
    PrevWorkingWindow = "edit";
    OpenMainWindow();
    EXPECT_EQ(TableRows, Units + 1);
    EXPECT_EQ(W().VD_Scroll->Max(), Units + 1) << "the bar spans the table's rows";
    EXPECT_EQ(W().VD_Scroll->Position(), 19);
    EXPECT_EQ(W().HD_Scroll->Position(), 2);
}

TEST_F(SheetTest, EveryMenuShortcutWorksWhereverTheFocusSits) {
    // The lower bound makes the test fail if the helper finds next to no shortcuts to try.
    EXPECT_GT(testing::CheckEveryMenuShortcut(W()), 5);
}

TEST_F(SheetTest, ScrollBarsMoveTheSheetAndRepaintIt) {
    TCanvas& index = W().PaintData1->Canvas();
    // The log keeps earlier paintings too, so it is emptied first. The texts found below can then
    // only come from the repaint that the scroll bar caused.
    index.ClearTextLog();
    W().VD_Scroll->SetPosition(40);
    // Position 40 puts row 41 on top. The 24 screen rows then cover 41 to 64, so the exit row 61
    // with its End text is in view.
    EXPECT_EQ(TopRow, 41);
    EXPECT_TRUE(index.HasText("   41"));
    EXPECT_TRUE(index.HasText("   61")) << "the exit row";
    EXPECT_TRUE(index.HasText("End"));
    W().HD_Scroll->SetPosition(5);
    EXPECT_EQ(FirstDataColumn, 6);
    W().HD_Scroll->SetPosition(99);
    EXPECT_EQ(FirstDataColumn, 36) << "the bar clamps into its range";
    // Nothing moves on a special screen.
    TableId = -2;
    // On an ordinary table position 0 would bring row 1 to the top. With a special TableId neither
    // the bar nor the page key may change TopRow.
    W().VD_Scroll->SetPosition(0);
    EXPECT_EQ(TopRow, 41);
    Key(VK_NEXT);
    EXPECT_EQ(TopRow, 41);
}

// One sequence in which each step builds on the bounds left by the one before: rows with Alt and
// up or down, a block with Shift, columns with Alt and left or right. A step put in between
// changes every later expectation.
TEST_F(SheetTest, KeyboardSelectionsGrowAndCollapse) {
    SetCursor(3, 5);
    W().RefreshDisplay(false);
    Key(VK_DOWN, ssAlt);  // a row selection starts on the cursor row and takes the next at once
    EXPECT_EQ(SelRowFirst, 3);
    EXPECT_EQ(SelRowLast, 4);
    EXPECT_EQ(SelColFirst, 0);
    EXPECT_EQ(CursorRow, 0);
    Key(VK_DOWN, ssAlt);
    Key(VK_DOWN, ssAlt);
    EXPECT_EQ(SelRowLast, 6);
    Key(VK_UP, ssAlt);
    EXPECT_EQ(SelRowLast, 5);

    // The block starts at SelRowLast of the row selection, which is 5 by now, not at the row where
    // that selection began.
    Key(VK_RIGHT, ssShift);  // a block at the row end, from column 2, that takes column 3
    EXPECT_EQ(SelRowFirst, 5);
    EXPECT_EQ(SelColFirst, 2);
    EXPECT_EQ(SelColLast, 3);
    Key(VK_RIGHT, ssShift);
    EXPECT_EQ(SelColLast, 4) << "crosses from the type column into the first data column";
    Key(VK_DOWN, ssShift);
    EXPECT_EQ(SelRowLast, 6);

    // The arrow is used up by the collapse: the cursor lands on the end of the block, row 6 and
    // column 4. Had it moved as well, it would stand in column 3.
    Key(VK_LEFT);  // an arrow collapses the selection to a cursor cell at its end
    EXPECT_EQ(SelRowFirst, 0);
    EXPECT_EQ(SelColFirst, 0);
    EXPECT_EQ(CursorRow, 6);
    EXPECT_EQ(CursorColumn, 4);

    Key(VK_RIGHT, ssAlt);  // a column selection starts at the cursor column and takes the next
    EXPECT_EQ(SelColFirst, 4);
    EXPECT_EQ(SelColLast, 5);
    EXPECT_EQ(SelAnchorColumn, 4);
    // Six more steps take the end from 5 to 11. With the first data column at 1 the sheet shows
    // places up to 10, so it has to move on by one to keep place 11 in view.
    for (int k = 0; k < 6; ++k) Key(VK_RIGHT, ssAlt);
    EXPECT_EQ(SelColLast, 11);
    EXPECT_EQ(FirstDataColumn, 2) << "the end walked past screen column 10";
    std::string l1, l2;
    SelectionBoxTexts(l1, l2);
    EXPECT_EQ(l1, "Columns: 4 - 11");

    // Shift+Down at the bottom row scrolls with the end.
    TopRow = 1;
    FirstDataColumn = 1;
    SelColFirst = SelColLast = 5;
    SelRowFirst = 20;
    SelRowLast = 24;
    // With TopRow 1, table row 24 is the last one on the screen. Extending the selection to 25
    // must therefore move TopRow to 2.
    W().RefreshDisplay(false);
    Key(VK_DOWN, ssShift);
    EXPECT_EQ(TopRow, 2);
    EXPECT_EQ(SelRowLast, 25);
}

TEST_F(SheetTest, EnterActsOnlyInTheEditingWindows) {
    CursorRow = CursorColumn = 0;
    SelRowFirst = SelRowLast = 2;
    Key(VK_RETURN);
    EXPECT_TRUE(session_->Messages().empty()) << "nothing in the main window";
    WorkingWindow = "edit";
    // The message box is modal, so its answer has to be waiting before the key is pressed.
    session_->AnswerMessageBox(IDOK);
    Key(VK_RETURN);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->MessageTexts()[0], "Select a single cell to enter data");
    EXPECT_EQ(session_->MessageCaptions()[0], "STOP");
    EXPECT_TRUE(session_->Messages()[0].Flags & MB_ICONERROR);
    int doubleClicks = 0;
    // Replaces the window's own handler with a counter. This shows that Enter goes through the
    // double-click event, and it keeps the real handler from running.
    W().PaintData2->OnDblClick = [&](TObject*) { ++doubleClicks; };
    // Also clears the row selection that led to the message above; Enter needs a single cursor
    // cell.
    SetCursor(2, 6);
    Key(VK_RETURN);
    EXPECT_EQ(doubleClicks, 1) << "Enter on a data cell is its double click";
}

TEST_F(SheetTest, MouseClicksAndDragsSelect) {
    TPaintBox& data = *W().PaintData2;
    testing::Click(data, CellX(6), CellY(3));
    EXPECT_EQ(CursorRow, 3);
    EXPECT_EQ(CursorColumn, 6);
    EXPECT_EQ(SelRowFirst, 0) << "a click leaves a cursor cell, not a one-cell block";
    EXPECT_EQ(SelColFirst, 0);
    EXPECT_FALSE(W().QNTimer1->Enabled());

    // From pixel (250, 50) to (450, 110), that is from column 6, row 3 to column 8, row 6. With
    // TopRow and FirstDataColumn at 1, screen positions and table places are the same.
    testing::Drag(data, {CellX(6), CellY(3)}, {CellX(8), CellY(6)});
    EXPECT_EQ(SelRowFirst, 3);
    EXPECT_EQ(SelRowLast, 6);
    EXPECT_EQ(SelColFirst, 6);
    EXPECT_EQ(SelColLast, 8);
    EXPECT_EQ(CursorRow, 0);
    EXPECT_FALSE(W().QNTimer1->Enabled());
    // The highlight is painted: the block's cells were last written in yellow, the cells beside it in black.
    const TCanvas& c = data.Canvas();
    // Runs through the whole log and keeps the last match, because a cell is written again at each
    // repaint and only the latest colour is on the screen. The starting value is neither yellow
    // nor black, so a cell that was never written fails both checks.
    auto lastColour = [&c](int column, int row) {
        TColor colour = 0x123456;
        for (const TTextLogEntry& e : c.TextLog())
            if (e.InRect && e.Rect == CellRects[column][row]) colour = e.Color;
        return colour;
    };
    EXPECT_EQ(lastColour(7, 4), clYellow);
    EXPECT_EQ(lastColour(8, 6), clYellow);
    EXPECT_EQ(lastColour(9, 4), clBlack);
    EXPECT_EQ(lastColour(6, 2), clBlack);

    testing::Click(*W().PaintData1, 20, CellY(9));  // index column 1 selects the whole row
    EXPECT_EQ(SelRowFirst, 9);
    EXPECT_EQ(SelRowLast, 9);
    EXPECT_EQ(SelColFirst, 0);
    EXPECT_EQ(CursorRow, 0) << "releasing a row click clears the cursor";
    EXPECT_EQ(CursorColumn, 0);

    TopRow = 50;
    // From TopRow 50, screen row 20 would be table row 69, well past row 62. The press still sets
    // the cursor, which is a screen position, but starts no selection.
    W().RefreshDisplay(false);
    testing::MouseDown(data, CellX(5), CellY(20));  // below the row after the table's end
    EXPECT_EQ(CursorRow, 20);
    EXPECT_EQ(SelRowFirst, 0);
    EXPECT_FALSE(W().QNTimer1->Enabled()) << "no drag starts there";
    testing::MouseUp(data, CellX(5), CellY(20));

    // A drag in the index panel from the name column into the data panel.
    TopRow = 1;
    W().RefreshDisplay(false);
    // Coordinates count from the index panel, which is 250 pixels wide, and keep doing so when the
    // pointer leaves it. 250 + CellX(5) is 400, which lies in data column 5.
    testing::Drag(*W().PaintData1, {100, CellY(2)}, {250 + CellX(5), CellY(4)});
    EXPECT_EQ(SelRowFirst, 2);
    EXPECT_EQ(SelRowLast, 4);
    EXPECT_EQ(SelColFirst, 2);
    EXPECT_EQ(SelColLast, 5);
}

TEST_F(SheetTest, DragBeyondTheEdgesScrollsWithTheTimer) {
    TPaintBox& data = *W().PaintData2;
    testing::MouseDown(data, CellX(5), CellY(5));
    EXPECT_TRUE(W().QNTimer1->Enabled());
    EXPECT_EQ(W().QNTimer1->Interval(), 500);
    struct Step {
        int Y, Rows;
    };
    // The speed depends on how many 20-pixel rows the pointer is outside the panel: 485 is in the
    // first row below and gives 1, 505 in the second gives 5, 525 in the third gives 10, and
    // further out it stays at 10. Above the panel the same steps are negative, and inside it is 0.
    for (const Step& s : {Step{485, 1}, Step{505, 5}, Step{525, 10}, Step{700, 10}, Step{-5, -1}, Step{-25, -5},
                          Step{-45, -10}, Step{200, 0}}) {
        testing::MouseMove(data, CellX(5), s.Y);
        EXPECT_EQ(W().AutoScrollRows, s.Rows) << s.Y;
    }
    testing::MouseMove(data, CellX(5), 525);  // three rows below: 10 rows per tick
    EXPECT_EQ(SelRowLast, 24);
    // The tick is fired by hand, so nothing waits for the 500 ms. It moves the sheet and the
    // selection end together: TopRow goes from 1 to 11 and the end from 24 to 34, which is again
    // the last screen row.
    testing::FireTimer(*W().QNTimer1);
    EXPECT_EQ(SelRowLast, 34);
    EXPECT_EQ(TopRow, 11);
    EXPECT_EQ(W().VD_Scroll->Position(), 10);
    testing::FireTimer(*W().QNTimer1);
    EXPECT_EQ(TopRow, 21);
    testing::MouseMove(data, CellX(5), 485);  // one row below: one row
    testing::FireTimer(*W().QNTimer1);
    EXPECT_EQ(TopRow, 22);
    EXPECT_EQ(SelRowLast, 45);
    testing::MouseMove(data, CellX(5), -45);  // above: back up, at most to row 1
    testing::FireTimer(*W().QNTimer1);
    EXPECT_EQ(TopRow, 12);
    testing::FireTimer(*W().QNTimer1);
    // From row 12 the first of these ticks leads to 2, and the second would lead to -8 and stops
    // at 1. The selection began in row 5 and now ends in row 1, so the last row may be smaller
    // than the first during a drag.
    testing::FireTimer(*W().QNTimer1);
    EXPECT_EQ(TopRow, 1);
    EXPECT_EQ(SelRowLast, 1);
    testing::FireTimer(*W().QNTimer1);
    EXPECT_EQ(TopRow, 1);

    // Right of the data panel: one data column per tick, the end going along.
    testing::MouseMove(data, 750, CellY(6));
    EXPECT_EQ(W().AutoScrollColumns, 1);
    EXPECT_EQ(SelColLast, 10);
    testing::FireTimer(*W().QNTimer1);
    EXPECT_EQ(FirstDataColumn, 2);
    EXPECT_EQ(SelColLast, 11);
    // The index panel takes the 250 pixels left of the data panel: -300 is beyond it and scrolls,
    // while -100 is still over its name column, place 2.
    testing::MouseMove(data, -300, CellY(6));
    EXPECT_EQ(W().AutoScrollColumns, -1) << "left of the index panel";
    testing::MouseMove(data, -100, CellY(6));
    EXPECT_EQ(W().AutoScrollColumns, 0) << "over the index panel";
    EXPECT_EQ(SelColLast, 2);

    // The sheet has stood at FirstDataColumn 2 since the tick on the right, so screen column 7 is
    // place 2 + 7 - 1 = 8.
    testing::MouseUp(data, CellX(7), CellY(6));
    EXPECT_FALSE(W().QNTimer1->Enabled());
    EXPECT_EQ(W().AutoScrollRows, 0);
    EXPECT_EQ(SelRowFirst, 5);
    EXPECT_EQ(SelRowLast, 6);
    EXPECT_EQ(SelColFirst, 5);
    EXPECT_EQ(SelColLast, 8);
    const int top = TopRow;
    testing::FireTimer(*W().QNTimer1);
    EXPECT_EQ(TopRow, top) << "the timer is off after the release";

    // Near the table's end the pointer below the sheet extends to the row after the end without scrolling.
    TopRow = 50;
    // Rows 50 to 73 are in view, which includes the table's end. There is nothing to scroll to,
    // and the selection end is held at row 62 however far down the pointer goes.
    W().RefreshDisplay(false);
    testing::MouseDown(data, CellX(5), CellY(2));
    testing::MouseMove(data, CellX(5), 700);
    EXPECT_EQ(W().AutoScrollRows, 0);
    EXPECT_EQ(SelRowLast, Units + 2);
    testing::MouseUp(data, CellX(5), 700);
    EXPECT_EQ(SelRowLast, Units + 2);
}

TEST_F(SheetTest, DraggingAColumnHeadReordersTheColumns) {
    TPaintBox& heads = *W().PaintTitle2;
    const int row = 2;
    std::vector<std::string> before;
    // The texts of row 2 serve as fingerprints of the columns: before[0] belongs to place 4, so
    // place p is found at index p - 4.
    for (int place = 4; place <= 12; ++place) before.push_back(Cell(row, place));
    // A head is 100 pixels wide and the box sits at its right end: data column 5 covers 100 to 200
    // and its box is hit at 193. A press there starts a column move, while a press elsewhere on
    // the head starts a selection.
    const auto boxX = [](int column) { return (column - 3) * 100 - 7; };  // the number box of a data column

    // Dropping on its own place changes nothing.
    testing::Drag(heads, {boxX(5), 30}, {boxX(5) - 40, 20});
    for (int place = 4; place <= 12; ++place) EXPECT_EQ(Cell(row, place), before[std::size_t(place - 4)]);
    EXPECT_EQ(heads.Cursor(), crDefault);

    testing::MouseDown(heads, boxX(5), 30);
    EXPECT_TRUE(W().ColumnDragActive);
    EXPECT_EQ(W().DraggedColumnPlace, 5);
    EXPECT_EQ(heads.Cursor(), crDrag);
    testing::MouseMove(heads, 450, 20);
    EXPECT_EQ(SelColLast, 5) << "a head drag moves no selection";
    testing::MouseUp(heads, 450, 20);  // dropped on place 8
    EXPECT_FALSE(W().ColumnDragActive);
    EXPECT_EQ(heads.Cursor(), crDefault);
    EXPECT_EQ(Cell(row, 8), before[5 - 4]) << "the dragged column now stands at place 8";
    // Taking the column out of place 5 and putting it in at 8 moves the three between one place
    // left: what stood at 6, 7 and 8 is now at 5, 6 and 7. Places 4 and 9 lie outside the move and
    // keep their columns.
    for (int place = 5; place <= 7; ++place) EXPECT_EQ(Cell(row, place), before[std::size_t(place + 1 - 4)]);
    EXPECT_EQ(Cell(row, 4), before[0]);
    EXPECT_EQ(Cell(row, 9), before[9 - 4]);
    EXPECT_EQ(SelColFirst, 8);
    EXPECT_EQ(SelColLast, 8);

    // Dragged left past the data panel the sheet scrolls by the timer; dropped in the first data column.
    FirstDataColumn = 3;
    W().RefreshDisplay(false);
    // With FirstDataColumn 3, screen column 6 shows place 3 + 6 - 1 = 8, the column dropped there
    // just before. After one tick the first data column is 2, so a drop in screen column 4 means
    // place 5, its original one.
    testing::MouseDown(heads, boxX(6), 30);  // place 8
    EXPECT_EQ(W().DraggedColumnPlace, 8);
    testing::MouseMove(heads, -300, 20);
    EXPECT_EQ(W().AutoScrollColumns, -1);
    testing::FireTimer(*W().QNTimer1);
    EXPECT_EQ(FirstDataColumn, 2);
    testing::MouseUp(heads, -300, 20);  // clamped to screen column 4: place 5
    EXPECT_EQ(Cell(row, 5), before[5 - 4]) << "back where it started";

    // A plain click on a head selects that column; dragging over the heads extends it.
    FirstDataColumn = 1;
    W().RefreshDisplay(false);
    testing::Drag(heads, {150, 10}, {350, 10});
    EXPECT_EQ(SelColFirst, 5);
    EXPECT_EQ(SelColLast, 7);
    EXPECT_EQ(SelRowFirst, 0);
    EXPECT_EQ(CursorColumn, 0);
    testing::Drag(*W().PaintTitle1, {100, 10}, {250 + 150, 10});
    EXPECT_EQ(SelColFirst, 2);
    EXPECT_EQ(SelColLast, 5);
    std::string l1, l2;
    SelectionBoxTexts(l1, l2);
    // The index columns are named one by one and the data columns as a range, even when one drag
    // covers both.
    EXPECT_EQ(l1, "Columns: 2, 3 and  4 -  5");
}

// A line is broken only after a cell has taken it past 235 characters: 13 cells of 18 make 234 and
// still fit, the 14th makes 252 and ends the line. The corners are given in reverse to check that
// the block is copied in ascending order all the same.
TEST_F(SheetTest, CopiedBlockHasTheFixedColumnWidthsAndWraps) {
    // 3 rows x 15 data columns: the 14th cell passes 235 characters, the 15th goes on a continuation line.
    SelRowFirst = 3;
    SelRowLast = 1;
    SelColFirst = 18;
    SelColLast = 4;
    ASSERT_TRUE(testing::ClickMenu(*W().CopyClip));
    std::vector<std::string> lines = Lines(Clipboard()->AsText());
    // Two heading lines, two lines for each of the three rows and the closing empty line make 9.
    // Row r therefore stands at indexes 2r and 2r + 1.
    ASSERT_EQ(lines.size(), 2u + 3 * 2 + 1);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"))) << lines[0];
    EXPECT_EQ(lines[1], "DATA SELECTED FROM SCREEN");
    for (int r = 1; r <= 3; ++r) {
        const std::string& first = lines[std::size_t(2 * r)];
        const std::string& rest = lines[std::size_t(2 * r + 1)];
        ASSERT_EQ(first.size(), 14u * 18);
        for (int k = 0; k < 14; ++k) EXPECT_EQ(first.substr(std::size_t(18 * k), 18), Padded(Cell(r, 4 + k), 18));
        EXPECT_EQ(rest, Padded(Cell(r, 18), 18));
    }
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(Cell(1, 4), "     1.0100000000") << "the length of the first drift";

    // A whole row: index, name and type columns of 6, 13 and 6 characters, then the data columns.
    SelColFirst = SelColLast = 0;
    SelRowFirst = SelRowLast = 2;
    W().CopySelectionToClipboard();
    lines = Lines(Clipboard()->AsText());
    // The 25 characters of the index columns and 11 cells make 223, and the 12th cell brings the
    // line to 241 and ends it. The remaining 23 of the 35 data columns split into 14 and 9.
    ASSERT_EQ(lines.size(), 2u + 3 + 1);  // 38 columns: 25 + 12 x 18, 14 x 18, 9 x 18
    EXPECT_EQ(lines[2].substr(0, 25), "    2 QF           QUADR ");
    EXPECT_EQ(lines[2].size(), 25u + 12 * 18);
    EXPECT_EQ(lines[3].size(), 14u * 18);
    EXPECT_EQ(lines[4].size(), 9u * 18);
    ShowAlias = true;  // the alias column is 31 wide
    W().CopySelectionToClipboard();
    lines = Lines(Clipboard()->AsText());
    EXPECT_EQ(lines[2].substr(0, 43), "    2 " + Padded("quadrupole number 2", 31) + "QUADR ");
    // The alias widens the start to 43 characters, so one cell fewer fits: 43 + 11 * 18 is again
    // 241.
    EXPECT_EQ(lines[2].size(), 43u + 11 * 18);
    ShowAlias = false;

    // A cursor cell copies just its text.
    SetCursor(2, 4);
    W().CopySelectionToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), Cell(2, 4) + "\r\n");
    // Nothing selected and no cursor: nothing is copied and the clipboard keeps its text.
    CursorRow = CursorColumn = 0;
    // The text from the copy before acts as a marker: a copy without a selection or cursor must
    // not even empty the clipboard.
    W().CopySelectionToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), Cell(2, 4) + "\r\n");
    // A selected summary box.
    SummaryBoxSelected = true;
    W().CopySelectionToClipboard();
    lines = Lines(Clipboard()->AsText());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "SUMMARY CHART");
    EXPECT_EQ(lines[2], "");
}

TEST_F(SheetTest, MenusFromTheKeyboardLeaveTheSheetCursorAlone) {
    SetCursor(5, 5);
    Key('F', ssAlt);
    EXPECT_EQ(testing::OpenMenu(), W().FileM);
    Key(VK_ESCAPE);
    Key('H', ssAlt);
    ASSERT_EQ(testing::OpenMenu(), W().Help);
    EXPECT_EQ(testing::HighlightedMenuItem(), W().Content);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(testing::HighlightedMenuItem(), W().AboutQUARN);
    Key(VK_UP);
    EXPECT_EQ(testing::HighlightedMenuItem(), W().Refs);
    EXPECT_EQ(CursorRow, 5) << "the arrows moved in the menu, not on the sheet";
    EXPECT_EQ(CursorColumn, 5);
    // The answer has to be queued before Enter opens the modal dialog. It closes the dialog by its
    // own button, after which no menu may be left open.
    session_->AnswerModal<TReferenceQN>([](TReferenceQN& d) { testing::Click(*d.FinishedButton); });
    Key(VK_RETURN);
    EXPECT_EQ(session_->ModalCaptions().back(), "REFERENCES  USED  FOR  LATTICOR");
    EXPECT_EQ(testing::OpenMenu(), nullptr);
    Key(VK_F10);
    EXPECT_EQ(testing::OpenMenu(), W().Options);
    Key(VK_ESCAPE);
    EXPECT_EQ(testing::OpenMenu(), nullptr);
    EXPECT_EQ(CursorRow, 5);
    // Proves that the arrow keys went to the menu only while it was open: the same key now moves
    // the sheet cursor from 5 to 6.
    Key(VK_DOWN);
    EXPECT_EQ(CursorRow, 6) << "with the menu closed the sheet has the arrows again";
}

TEST_F(SheetTest, CopyToTheNotebookAppendsTheSameBlock) {
    NotebookLines = {"earlier note"};
    SelRowFirst = 5;
    SelRowLast = 6;
    SelColFirst = 2;
    SelColLast = 5;
    ASSERT_TRUE(testing::ClickMenu(*W().KopyNote));
    const std::vector<std::string> notes = NotebookWnd->RichEdit1->Lines().ToVector();
    // The earlier note, two heading lines, two rows and the closing blank line. With four columns
    // no row is long enough to wrap.
    ASSERT_EQ(notes.size(), 1u + 2 + 2 + 1);
    EXPECT_EQ(notes[0], "earlier note");
    EXPECT_EQ(notes[2], "DATA SELECTED FROM SCREEN");
    EXPECT_EQ(notes[3], Padded("D5", 13) + "DRIFT " + Padded(Cell(5, 4), 18) + Padded(Cell(5, 5), 18));
    EXPECT_EQ(notes[5], "");
    // The stored lines and the text shown in the notebook window must stay the same, or one of
    // them would lose the appended block.
    EXPECT_EQ(NotebookLines, notes);
}

TEST_F(SheetTest, CopyingAndPaintingChangeNoData) {
    BeamIonConfirmed = true;
    IonName = "proton";
    RestMass = 0.938272;
    MassNumber = 1;
    ChargeState = 1;
    for (int i = 1; i <= Units + 2; ++i) {
        KinEnergy[i] = 1.0;
        // Matches the kinetic energy and the rest mass: the total energy is 1.938272, and the root
        // of its square less 0.938272 squared is about 1.696.
        Momentum[i] = 1.696;
    }
    // These two do not belong together, since a gamma of 1.25 goes with a beta of 0.6. Calculating
    // either one from the other would change it and be caught by the comparison below.
    RelBeta = 0.5;
    RelGamma = 1.25;
    MagRigidity = 7.0;
    W().RefreshDisplay(false);
    std::vector<double> lengths, strengths;
    // Runs two rows past the units, over the exit row and the row after the end, so that a write
    // just behind the lattice is noticed too.
    for (int i = 1; i <= Units + 2; ++i) {
        lengths.push_back(UnitLength[i]);
        strengths.push_back(QuadK[i]);
    }
    testing::Click(*W().SelectAll);
    EXPECT_EQ(SelRowFirst, 1);
    EXPECT_EQ(SelRowLast, Units + 1);
    W().CopySelectionToClipboard();
    // The second copy runs with the other setting, so both forms of the values are written out
    // before the arrays are compared.
    ShowNormalised = !ShowNormalised;
    W().CopySelectionToNotebook();
    W().PaintData2->Repaint();
    testing::ProcessEvents();
    for (int i = 1; i <= Units + 2; ++i) {
        EXPECT_EQ(UnitLength[i], lengths[std::size_t(i - 1)]) << i;
        EXPECT_EQ(QuadK[i], strengths[std::size_t(i - 1)]) << i;
    }
    EXPECT_EQ(RelBeta, 0.5);
    EXPECT_EQ(RelGamma, 1.25);
    EXPECT_EQ(MagRigidity, 7.0);
    testing::Click(*W().SelectAll);  // a second press clears the selection
    EXPECT_EQ(SelRowFirst, 0);
    EXPECT_EQ(CursorRow, 1);
    EXPECT_EQ(CursorColumn, 2);
}

TEST_F(SheetTest, ScrollToLineAndTheGoToDialog) {
    // The row is far beyond the 60 units and is accepted all the same. It comes to stand in the
    // last screen row: 5003 - 23 = 4980. Column 0 selects the whole row instead of setting a
    // cursor.
    W().ScrollToLine(5003, 0);
    EXPECT_EQ(TopRow, 4980);
    EXPECT_EQ(SelRowFirst, 5003);
    EXPECT_EQ(CursorRow, 0);
    struct Case {
        int Column, First, CursorColumn;
    };
    // The view jumps to certain first columns and the cursor makes up the rest: first column plus
    // cursor column less 1 gives the requested place, as in 8 + 6 - 1 = 13 or 36 + 9 - 1 = 44. A
    // First of -1 marks the case without a column, where FirstDataColumn is not checked.
    for (const Case& c : {Case{0, -1, 0}, Case{2, 1, 2}, Case{10, 1, 10}, Case{13, 8, 6}, Case{20, 13, 8},
                          Case{36, 33, 4}, Case{40, 33, 8}, Case{42, 36, 7}, Case{44, 36, 9}}) {
        // No case expects 20, so each one with a column has to move the view itself.
        FirstDataColumn = 20;
        W().ScrollToLine(30, c.Column);
        EXPECT_EQ(TopRow, 30);
        if (c.First > 0) {
            EXPECT_EQ(FirstDataColumn, c.First) << c.Column;
            EXPECT_EQ(CursorColumn, c.CursorColumn) << c.Column;
            EXPECT_EQ(CursorRow, 1);
            EXPECT_EQ(SelRowFirst, 0);
        } else {
            EXPECT_EQ(SelRowFirst, 30);
            EXPECT_EQ(CursorColumn, 0);
        }
    }

    // A row outside 1..5003 asks; bad entries keep the dialog open with their messages.
    session_->AnswerMessageBoxes({IDOK, IDOK});
    // The three answers are used in order, one for each time the dialog asks: a text that is no
    // number, then 62, one past the exit row, then a valid 45. The first two each use up one of
    // the queued message box answers.
    session_->AnswerModal<TLineDialog>([](TLineDialog& d) {
        EXPECT_EQ(d.Caption(), "GO  TO ...");
        EXPECT_EQ(d.Edit1->Text(), "1");
        d.Edit1->SetText("x7");
        d.OKButton->Click();
    });
    session_->AnswerModal<TLineDialog>([](TLineDialog& d) {
        d.Edit1->SetText("62");  // beyond the exit row
        d.OKButton->Click();
    });
    session_->AnswerModal<TLineDialog>([](TLineDialog& d) {
        d.Edit1->SetText("45");
        d.OKButton->Click();
    });
    W().ScrollToLine(6000, 0);
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{"Cannot decipher integer number.\r\nField: Enter element index / line number",
                                        "Index out of range of lattice."}));
    EXPECT_EQ(session_->MessageCaptions()[0], "PLEASE RE-EDIT");
    EXPECT_EQ(TopRow, 45);
    EXPECT_EQ(SelRowFirst, 45);
    EXPECT_EQ(W().VD_Scroll->Position(), 44);

    session_->AnswerModal<TLineDialog>([](TLineDialog& d) { d.CancelButton->Click(); });
    ASSERT_TRUE(testing::ClickMenu(*W().GoToLIne));
    EXPECT_EQ(TopRow, 45) << "cancel changes nothing";
}

TEST_F(SheetTest, TableChoiceSetsTheButtonsTheViewAndTheDisplayCode) {
    EXPECT_EQ(TableId, 1);
    EXPECT_EQ(DisplayCode.view(), "SU");
    EXPECT_TRUE(W().NormToggle->Enabled());
    EXPECT_TRUE(W().LayoutCycle->Enabled());
    EXPECT_FALSE(W().CurrentGraph->Enabled());

    TopRow = 10;
    FirstDataColumn = 5;
    SetCursor(3, 6);
    W().ShowGeometryTable();
    EXPECT_EQ(TableId, 4);
    EXPECT_EQ(DisplayCode.view(), "SG");
    EXPECT_EQ(PrevDisplayCode.view(), "SU");
    EXPECT_EQ(TopRow, 10) << "a view within the lattice is kept";
    EXPECT_EQ(FirstDataColumn, 5);
    EXPECT_EQ(CursorColumn, 6);
    EXPECT_FALSE(W().CurrentGraph->Enabled()) << "no plot window of the geometry is registered";
    EXPECT_FALSE(W().NormToggle->Enabled());
    EXPECT_FALSE(W().LayoutCycle->Enabled());
    // Registering the name is enough to enable the button when the table is shown again. The maker
    // supplies no window.
    RegisterGraphWindow("TGeomWnd", [](TComponent*) -> TForm* { return nullptr; });
    W().ShowGeometryTable();
    EXPECT_TRUE(W().CurrentGraph->Enabled());

    VisibleRows = 24;
    // Row 4990 now lies within the lattice, but below the limit of 4980 a full screen no longer
    // fits. The view is then not kept, and sheet and cursor return to their starting places.
    UnitCount = 5000;
    TopRow = 4990;  // above 5004 - 24
    W().ShowMatrixTable();
    EXPECT_EQ(TopRow, 1);
    EXPECT_EQ(FirstDataColumn, 1);
    EXPECT_EQ(CursorRow, 1);
    EXPECT_EQ(CursorColumn, 2);
    UnitCount = Units;

    // The condensed rows begin at row 62, and there are only four of them.
    ExtraRowsFirst = Units + 2;  // condensed rows kept behind the lattice
    ExtraRowsCount = 4;
    TopRow = 10;
    W().ShowCondensedTwissTable();
    EXPECT_EQ(TableId, 12);
    EXPECT_EQ(TopRow, 1) << "the condensed tables always start at row 1";
    EXPECT_EQ(DisplayCode.view(), "SM") << "and leave the display code";
    StatusFlags[OffAxisOrbitValid] = true;
    W().ShowOrbitTable();
    EXPECT_EQ(TableId, 13);
    StatusFlags[OffAxisOrbitValid] = false;
    // The same call shows table 13 while the off-axis orbit is valid and table 22 otherwise, so
    // the flag is read at each call.
    W().ShowOrbitTable();
    EXPECT_EQ(TableId, 22);
    EXPECT_EQ(DisplayCode.view(), "OX");

    // The layout cycle: table 3 without longitudinal results has it disabled; table 28 returns to table 3.
    W().ShowTwissTable();
    EXPECT_TRUE(TransverseLayout);
    EXPECT_FALSE(W().LayoutCycle->Enabled());
    // From here on there are valid results, so the longitudinal table can be shown. The button's
    // caption names the layout it leads to, not the one on the screen.
    StatusFlags[TwissValid] = true;
    W().ShowLongTwissTable();
    EXPECT_FALSE(TransverseLayout);
    EXPECT_EQ(W().LayoutCycle->Caption(), "Trans.");
    testing::Click(*W().LayoutCycle);
    EXPECT_EQ(TableId, 3);
    EXPECT_TRUE(TransverseLayout);
    EXPECT_EQ(W().LayoutCycle->Caption(), "Long.");

    // On table 1 it switches the column order between the layouts.
    W().ShowLatticeTable();
    ASSERT_TRUE(TransverseLayout);
    EXPECT_EQ(ColumnOrder[23], 23);
    // Here the button rearranges columns and leaves the table alone: entry 23 of the order changes
    // from 23 to 5 while TableId stays 1.
    testing::Click(*W().LayoutCycle);
    EXPECT_FALSE(TransverseLayout);
    EXPECT_EQ(ColumnOrder[23], 5);
    EXPECT_EQ(W().LayoutCycle->Caption(), "Trans.");
    EXPECT_EQ(TableId, 1);
}

TEST_F(SheetTest, GraphButtonOpensTheRegisteredPlotOfTheTable) {
    std::vector<std::string> opened;
    // Keeps the plot windows alive, as the makers below hand out plain pointers. The makers refer
    // to these local lists, and TearDown clears the registry that holds them.
    std::vector<std::unique_ptr<TForm>> windows;
    for (const char* name : {"TGeomWnd", "TCO_Wnd", "TTrackTranWnd"})
        RegisterGraphWindow(name, [&opened, &windows, name](TComponent*) -> TForm* {
            opened.push_back(name);
            windows.push_back(MakeForm<TForm>(nullptr));
            return windows.back().get();
        });
    StatusFlags[GeometryValid] = true;
    W().ShowGeometryTable();
    testing::Click(*W().CurrentGraph);
    EXPECT_EQ(opened, std::vector<std::string>{"TGeomWnd"});
    EXPECT_EQ(DisplayCode.view(), "G1") << "set before the plot window is made";
    EXPECT_TRUE(windows.back()->Visible());
    EXPECT_EQ(W().CurrentGraph->Caption(), "Graph");

    W().ShowOrbitTable();  // table 22
    // Table 22 has two plots, and the working window at the moment of the click decides: ring
    // opens TCO_Wnd and line opens TTrackTranWnd.
    WorkingWindow = "ring";
    testing::Click(*W().CurrentGraph);
    WorkingWindow = "line";
    testing::Click(*W().CurrentGraph);
    EXPECT_EQ(opened, (std::vector<std::string>{"TGeomWnd", "TCO_Wnd", "TTrackTranWnd"}));

    // A plot that no graph window has registered opens nothing and leaves the display code.
    StatusFlags[TwissValid] = true;
    W().ShowTwissTable();
    testing::Click(*W().CurrentGraph);
    // The count stays at 3 because no maker ran, and the display code is still the one set by the
    // Twiss table.
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(DisplayCode.view(), "SD");
    W().ShowLatticeTable();
    testing::Click(*W().CurrentGraph);  // disabled on table 1
    EXPECT_EQ(opened.size(), 3u);
}

}  // namespace
}  // namespace latticor
