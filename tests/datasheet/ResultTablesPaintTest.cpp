// Tables 2, 3 and 4 on the data sheet: titles, heads, painted rows, cell texts and the summary boxes of the
// Twiss table.
#include <string>

#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "datasheet/CellTexts.h"
#include "datasheet/HeaderPainters.h"
#include "datasheet/PaintSheet.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/SheetPaintSupport.h"
#include "datasheet/SummaryBoxes.h"
#include "datasheet/TableCatalogue.h"
#include "optics/Chromaticity.h"

namespace latticor::testing {
namespace {

// Puts ones on the diagonal of the 6 x 6 matrix at positions 1 to UnitCount + 1, the last being
// the exit row. The other coefficients keep what they hold, so a test sets the ones it wants
// itself.
void IdentityMatrices() {
    for (int p = 1; p <= UnitCount + 1; ++p)
        for (int a = 1; a <= 6; ++a) RTable(a, a)[p] = 1.0;
}

// The 36 coefficients fill places 4 to 39 matrix row by matrix row, so place = 4 + 6 * (row - 1) +
// (column - 1): R12 is place 5, R31 is 16 and R41 is 22. Place 40 then carries the end mark, and
// place 41 has no data.
TEST_F(SheetPaintTest, MatrixTableHeadsRowsAndTexts) {
    IdentityMatrices();
    R12[1] = 1.0;
    R31[2] = 0.25;
    R41[2] = -0.5;
    R12[5] = 4.0;  // whole-lattice product
    ShowTable(2);
    EXPECT_EQ(Title(), "MATRIX COEFFICIENTS (On-Axis)");

    TBitmap heads(700, 40);
    PaintColumnHeaders(heads.Canvas(), 1, 0);
    const char* first[] = {"hh11", "hh12", "hv11", "hv12", "hs11", "hs12", "hh21"};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(TextIn(heads.Canvas(), CellRects[4 + k][1]), first[k]);
    EXPECT_EQ(TextIn(heads.Canvas(), CellRects[4][2]), "<none>");

    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    EXPECT_EQ(CellAt(sheet.Canvas(), 4, 1), "         1.000000");
    EXPECT_EQ(CellAt(sheet.Canvas(), 5, 1), "         1.000000");
    EXPECT_EQ(CellAt(sheet.Canvas(), 6, 1), "         0.000000");
    EXPECT_EQ(CellAt(sheet.Canvas(), 5, 5), "         4.000000");

    // Column 16 is vh11 = R31, column 22 vh21 = R41.
    EXPECT_EQ(Text(2, 16), "     0.2500000000");
    EXPECT_EQ(Text(2, 22), "    -0.5000000000");
    EXPECT_EQ(Text(2, 40), EndText);
    EXPECT_EQ(Text(2, 41), NoDataText);

    // Screen column c shows place c + FirstDataColumn - 1, so column 4 shows 37 (sv22), column 6
    // shows 39 (ss22) and column 7 shows 40, the end. The offset given to PaintColumnHeaders below
    // is FirstDataColumn - 1 for the same reason.
    FirstDataColumn = 34;  // places 37..43
    TBitmap end(700, 480);
    PaintDataSheet(end.Canvas());
    EXPECT_EQ(CellAt(end.Canvas(), 7, 1), std::string(EndMark));
    EXPECT_EQ(CellAt(end.Canvas(), 8, 1), "<none>");
    TBitmap endHeads(700, 40);
    PaintColumnHeaders(endHeads.Canvas(), 1, FirstDataColumn - 1);
    EXPECT_EQ(TextIn(endHeads.Canvas(), CellRects[4][1]), "sv22");
    EXPECT_EQ(TextIn(endHeads.Canvas(), CellRects[6][1]), "ss22");
    EXPECT_EQ(TextIn(endHeads.Canvas(), CellRects[7][1]), "End");

    // A coefficient too wide for six decimals in the cell's pixels loses its decimals on the screen; its text
    // keeps 17 characters.
    R11[3] = 12345678901.0;
    // R11 is place 4, which stands in screen column 4 only while the first data column is 1. With
    // six decimals the number would take 18 characters; five decimals give 11 + 1 + 5 = 17.
    FirstDataColumn = 1;
    TBitmap wide(700, 480);
    PaintDataSheet(wide.Canvas());
    EXPECT_EQ(Trim(CellAt(wide.Canvas(), 4, 3)), "12345678901");
    EXPECT_EQ(Text(3, 4), "12345678901.00000");
}

// Twiss values of a small line at the entrance of every unit.
void FillTwiss() {
    // The bound reads UnitCount, so a test that lengthens the lattice must do so before this call.
    // With the fixture's four units the exit row 5 gets BetaX = 15 and MuX = 1.
    for (int p = 1; p <= UnitCount + 1; ++p) {
        BetaX[p] = 10.0 + p;
        AlphaX[p] = -0.5 * p;
        MuX[p] = 0.25 * (p - 1);
        EmittanceX[p] = 1.0;
        DispX[p] = 0.125 * (p - 1);
        DispPrimeX[p] = 0.01;
        BetaZ[p] = 20.0 - p;
        MuZ[p] = 0.2 * (p - 1);
        Transmission[p] = 1.0;
        KinEnergy[p] = 1.0;
        MomentumSpread[p] = 0.001;
    }
    // TuneX differs on purpose from the exit phase of MuX (0.25 against 1 for four units), so the
    // summary tests can tell which of the two a box reads.
    TuneX = 0.25;
    TuneZ = 0.2;
    ChromX = -1.2345;
    ChromZ = -2.5;
    StatusFlags[TwissValid] = true;
}

// Painted cells and copied texts differ in their decimals. On the screen the decimals shrink as
// the number grows, here five for 0.01, four for 0.5 and three for 12, while the copied text of
// the same 12 has ten.
TEST_F(SheetPaintTest, TwissTableHeadsRowsAndTexts) {
    FillTwiss();
    ShowTable(3);
    TreatedAs = "transfer line";
    EXPECT_EQ(Title(), "TRANSVERSE TWISS PARAMETERS (On-Axis)");

    TBitmap heads(700, 40);
    PaintColumnHeaders(heads.Canvas(), 1, 0);
    const char* quantity[] = {"Length", "Beta-x", "Alpha-x", "Mu-x", "Emitt-x", "Dx", "dDx/ds"};
    const char* unit[] = {"[m]", "[m]", "<none>", "[rad]", "[Pi mm mrad]", "[m]", "<none>"};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(TextIn(heads.Canvas(), CellRects[4 + k][1]), quantity[k]);
        EXPECT_EQ(TextIn(heads.Canvas(), CellRects[4 + k][2]), unit[k]);
    }

    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    const TCanvas& c = sheet.Canvas();
    EXPECT_EQ(CellAt(c, 4, 2), "           0.5000");
    EXPECT_EQ(CellAt(c, 5, 2), "           12.000");
    EXPECT_EQ(CellAt(c, 6, 2), "          -1.0000");
    // Row 5 is UnitCount + 1, where MuX = 0.25 * (5 - 1) = 1.
    EXPECT_EQ(CellAt(c, 7, 5), "           1.0000");  // exit
    EXPECT_EQ(CellAt(c, 10, 1), "          0.01000");
    EXPECT_EQ(Text(2, 5), "    12.0000000000");
    // Place 11 is a gap inside the table, not its end: data go on as far as place 24, and EndText
    // comes only at 25.
    EXPECT_EQ(Text(1, 11), NoDataText);
    EXPECT_EQ(Text(1, 24), "     0.0010000000");
    EXPECT_EQ(Text(1, 25), EndText);

    // Scatterers make the phases invalid; a bunched beam hides the momentum spread.
    ScatterersPresent = true;
    BunchedBeam = true;
    TBitmap marked(700, 480);
    PaintDataSheet(marked.Canvas());
    EXPECT_EQ(CellAt(marked.Canvas(), 7, 2), "    Not valid    ");
    EXPECT_EQ(Text(2, 7), "Phase not valid with scatterers");
    EXPECT_EQ(Text(2, 15), "Phase not valid with scatterers");
    // The hidden momentum spread leaves an empty place behind and the columns do not close up.
    // With 18 as the first data column, place 24 falls in screen column 7, which stays blank in
    // rows and heads, and the end mark remains at place 25 in column 8.
    EXPECT_EQ(Text(2, 24), NoDataText);
    FirstDataColumn = 18;  // places 21..27
    TBitmap right(700, 480);
    PaintDataSheet(right.Canvas());
    EXPECT_EQ(CellAt(right.Canvas(), 7, 1), "<none>");
    EXPECT_EQ(CellAt(right.Canvas(), 8, 1), std::string(EndMark));
    TBitmap rightHeads(700, 40);
    PaintColumnHeaders(rightHeads.Canvas(), 1, FirstDataColumn - 1);
    EXPECT_EQ(TextIn(rightHeads.Canvas(), CellRects[7][1]), "<none>");
    EXPECT_EQ(TextIn(rightHeads.Canvas(), CellRects[8][1]), "End");
    EXPECT_EQ(Title(), "TRANSVERSE TWISS PARAMETERS (On-Axis)");  // present but switched off
    // Two separate flags are at work: ScatterersPresent alone has already made the phases invalid
    // above, but the title changes only once ScatterersOn is set too.
    ScatterersOn = true;
    EXPECT_EQ(Title(), "TRANSVERSE TWISS PARAMETERS WITH SCATTERING");
}

// The texts of a summary box by (line, column).
std::string BoxText(const TCanvas& c, const TSummaryLines& lines, int line, int column) {
    // The layout is indexed by column first, the reverse of this function's argument order.
    const TRect r = lines[column][line];
    std::string found = "<none>";
    // The rectangle has to agree on all four sides, unlike in EntryIn, which accepts a narrower
    // one. If several entries match, the last one logged wins.
    for (const TTextLogEntry& e : c.TextLog())
        if (e.InRect && e.Rect == r) found = e.Text;
    return found;
}

// One layout serves all three paintings, because the table and its scroll position stay the same
// while TreatedAs and the lattice values change.
TEST_F(SheetPaintTest, TwissSummaryBoxesOfLineMatchedSectionAndRing) {
    FillTwiss();
    ShowTable(3);
    TreatedAs = "transfer line";
    TSummaryLines lines;
    // ShowTable has to come first, since the box is placed under the last row of the table it sets
    // up.
    LayoutSummaryBox(lines, 2);
    // Five table rows, the exit in screen row 5: the box starts two free rows under it, at screen row 8.
    EXPECT_EQ(lines[1][1].Top, 7 * 20);
    EXPECT_EQ(lines[1][3].Top, 9 * 20);
    EXPECT_EQ(lines[3][3].Right, 590) << "the values end inside the frame, which ends at 600";

    TBitmap line(700, 480);
    PaintDataSheet(line.Canvas());
    const TCanvas& l = line.Canvas();
    EXPECT_EQ(BoxText(l, lines, 1, 1), "CENTRAL ORBIT");
    EXPECT_EQ(BoxText(l, lines, 2, 1), "Transfer line");
    EXPECT_EQ(BoxText(l, lines, 3, 1), "Length of beam line");
    EXPECT_EQ(BoxText(l, lines, 3, 2), "[m] = ");
    EXPECT_EQ(BoxText(l, lines, 3, 3), "           4.0000");
    EXPECT_EQ(BoxText(l, lines, 4, 1), "Horizontal phase advance");
    // This is TuneX as stored, not the exit phase MuX[5], which is 1 here.
    EXPECT_EQ(BoxText(l, lines, 4, 3), "         0.250000");
    EXPECT_EQ(BoxText(l, lines, 6, 2), "dmux/dp/p = ");
    EXPECT_EQ(BoxText(l, lines, 6, 3), "           -1.234");  // -1.2345 to three decimals, half to even
    EXPECT_EQ(BoxText(l, lines, 12, 1), "<none>");

    TreatedAs = "matched section";
    RepeatsForRing = 4;
    // The matched section works out its ring tune from the exit phase, so MuX[5] is changed and
    // TuneX is left alone.
    MuX[5] = 1.5;
    TBitmap matched(700, 480);
    PaintDataSheet(matched.Canvas());
    const TCanvas& m = matched.Canvas();
    EXPECT_EQ(BoxText(m, lines, 2, 1), "Matched section");
    EXPECT_EQ(BoxText(m, lines, 9, 1), "   4 periods make a ring");
    EXPECT_EQ(BoxText(m, lines, 9, 2), "Qx =   0.955");  // 4 x 1.5 / 2 pi
    // ChromZ is scaled to the whole ring in the same way as the phase: 4 x (-2.5) / 2 pi =
    // -1.5915, shown as -1.592.
    EXPECT_EQ(BoxText(m, lines, 12, 2), "dQz/dp/p =  -1.592");

    // A ring without bends has no momentum compaction: gamma transition is infinite.
    TreatedAs = "circular machine";
    UnitType[3] = "DRIFT";
    // Unit 3 is the only bend in the fixture's lattice, so clearing its type and angle leaves the
    // ring without any.
    BendAngleX[3] = 0;
    TBitmap ring(700, 480);
    PaintDataSheet(ring.Canvas());
    const TCanvas& r = ring.Canvas();
    EXPECT_EQ(BoxText(r, lines, 2, 1), "Circular machine");
    EXPECT_EQ(BoxText(r, lines, 3, 1), "Circumference");
    EXPECT_EQ(BoxText(r, lines, 4, 2), "Qx = ");
    EXPECT_EQ(BoxText(r, lines, 7, 2), "dQz/dp/p = ");
    // For a ring ChromZ is shown as stored, whereas the matched section scaled the same -2.5 by 4
    // / 2 pi.
    EXPECT_EQ(BoxText(r, lines, 7, 3), "           -2.500");
    EXPECT_EQ(BoxText(r, lines, 8, 1), "Gamma transition is Infinite");
    // The sentence takes the place of label, unit and number, so the value column of this line is
    // left undrawn.
    EXPECT_EQ(BoxText(r, lines, 8, 3), "<none>");
    // The red frame is as tall as the box's eight lines, not sixteen.
    const TDrawLogEntry* frame = nullptr;
    // The frame is recognised by its red pen and its two corner points, the first at the top left
    // and the second at the bottom right. The last such rectangle in the log is kept.
    for (const TDrawLogEntry& e : r.DrawLog())
        if (e.Kind == dkRectangle && e.PenColor == RedPen.Color() && e.Points.size() == 2) frame = &e;
    // An ASSERT is needed here, because the next lines read through the pointer and must not run
    // when no frame was drawn.
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Points[0].Y, lines[1][1].Top);
    EXPECT_EQ(frame->Points[1].Y, lines[1][8].Bottom + ScreenUnit4);
    // A long label is not cut by the unit column: its rectangle reaches to the unit's.
    EXPECT_EQ(lines[1][9].Right, lines[2][9].Right);
}

// On the screens the sheet is scaled to (a 1,024 x 768 screen narrows it below 1,024 units), every text of the
// ring's summary box, with the chromaticities of an off-axis orbit, stays inside the red frame and clear of the
// texts beside it on its line.
TEST_F(SheetPaintTest, RingSummaryTextsStayInsideTheFrameOnSmallAndLargeScreens) {
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1600, 1000}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        // The fixture laid everything out for a width of 1,024, so each pass redoes the scaling,
        // drawing tools, fonts and cells for its own screen before the box is placed.
        SetScreenSize(width, height);
        ScaleToScreen();
        CreateDrawingTools();
        ScaleDataFonts();
        LayoutCells();
        FillTwiss();
        // These tunes must follow FillTwiss, which would otherwise overwrite them with 0.25 and
        // 0.2.
        TuneX = 1.5910834;
        TuneZ = 0.8184381;
        UnitLength[5] = 43.2;
        OffAxisOrbits[1].PhaseX = 1.0;
        // Copied after PhaseX is set, so the two orbits agree in everything except the PhaseX and
        // DpP given next: 0.001 more phase on an orbit with dp/p = 1e-4.
        OffAxisOrbits[2] = OffAxisOrbits[1];
        OffAxisOrbits[2].PhaseX = 1.001;
        OffAxisOrbits[2].DpP = 1e-4;
        OffAxisCurrent = 2;
        StatusFlags[OffAxisOrbitValid] = true;
        TreatedAs = "circular machine";
        ClosedRing = true;
        WorkingWindow = "ring";
        ShowTable(3);
        TSummaryLines lines;
        LayoutSummaryBox(lines, 2);
        TBitmap sheet(1100, 700);
        PaintDataSheet(sheet.Canvas());
        const TCanvas& c = sheet.Canvas();
        const TDrawLogEntry* frame = nullptr;
        for (const TDrawLogEntry& e : c.DrawLog())
            if (e.Kind == dkRectangle && e.PenColor == RedPen.Color() && e.Points.size() == 2) frame = &e;
        ASSERT_NE(frame, nullptr);
        const int left = frame->Points[0].X, right = frame->Points[1].X;
        int texts = 0;
        for (int line = 1; line <= 16; ++line) {
            // Starts empty for each line, so that only texts standing side by side are compared
            // with each other.
            std::vector<TRect> drawn;
            for (const TTextLogEntry& e : c.TextLog()) {
                // A text counts as part of the line when its rectangle begins at the line's top,
                // whatever its column or width. Entries made only of blanks are left out, as they
                // show nothing and have no extent to test.
                if (!e.InRect || e.Rect.Top != lines[1][line].Top || e.Text.find_first_not_of(' ') == std::string::npos)
                    continue;
                // Blanks on the side a text is aligned away from show as nothing; the others take their room.
                TTextLogEntry trimmed = e;
                if (e.Format & (DT_RIGHT | DT_CENTER)) trimmed.Text.erase(0, trimmed.Text.find_first_not_of(' '));
                if (!(e.Format & DT_RIGHT)) trimmed.Text.erase(trimmed.Text.find_last_not_of(' ') + 1);
                const TRect box = DrawnTextBox(trimmed);
                ++texts;
                EXPECT_GT(box.Left, left) << "\"" << e.Text << "\" starts at " << box.Left;
                EXPECT_LT(box.Right, right) << "\"" << e.Text << "\" ends at " << box.Right << ", the frame at " << right;
                // Two neighbouring texts may share an edge, hence the <=, while the checks against
                // the frame are strict.
                for (const TRect& other : drawn)
                    EXPECT_TRUE(box.Right <= other.Left || other.Right <= box.Left)
                        << "\"" << e.Text << "\" runs into a text beside it on line " << line;
                drawn.push_back(box);
            }
        }
        // Without this count the test would pass on an empty box, since the checks above run only
        // for texts that were found. Two titles and six rows of three make 20.
        EXPECT_GE(texts, 20) << "the titles, six rows of three and the off-axis lines";
    }
}

TEST_F(SheetPaintTest, TengEdwardsSummaryBoxShowsTheModeChromaticitiesOfTheRingRoad) {
    FillTwiss();
    TuneMode1 = 2.8121471;
    TuneMode2 = 2.4086488;
    ChromX = -2.1089043;
    ChromZ = -2.3498142;
    StatusFlags[TengEdwardsValid] = true;
    ShowTable(34);
    TSummaryLines lines;
    LayoutSummaryBox(lines, 2);
    // One way of reaching the box: the working window, whether the ring is closed, and the labels
    // expected for the two modes. An empty label marks the case that must show no chromaticity at
    // all.
    struct Road {
        const char* window;
        bool closed;
        const char* mode1;
        const char* mode2;
    };
    for (const Road& road : {Road{"ring", true, "dQ1/dp/p = ", "dQ2/dp/p = "},
                             Road{"ring", false, "dmu1/dp/p = ", "dmu2/dp/p = "}, Road{"line", false, "", ""}}) {
        SCOPED_TRACE(std::string(road.window) + (road.closed ? " closed" : " open"));
        WorkingWindow = road.window;
        ClosedRing = road.closed;
        TBitmap sheet(700, 480);
        PaintDataSheet(sheet.Canvas());
        const TCanvas& c = sheet.Canvas();
        EXPECT_EQ(BoxText(c, lines, 6, 1), "Mode 1 quasi-horizontal");
        if (*road.mode1 == 0) {
            // A coupled line's road has no chromaticity.
            EXPECT_EQ(BoxText(c, lines, 9, 1), "<none>");
            EXPECT_EQ(BoxText(c, lines, 10, 3), "<none>");
            continue;
        }
        EXPECT_EQ(BoxText(c, lines, 9, 1), "Teng-Edwards chromaticities:");
        EXPECT_EQ(BoxText(c, lines, 10, 1), "Mode 1 quasi-horizontal");
        EXPECT_EQ(BoxText(c, lines, 10, 2), road.mode1);
        // Both ring cases expect the same numbers, ChromX and ChromZ to three decimals; closing
        // the ring changes only the label from dmu to dQ.
        EXPECT_EQ(BoxText(c, lines, 10, 3), "           -2.109");
        EXPECT_EQ(BoxText(c, lines, 11, 1), "Mode 2 quasi-vertical");
        EXPECT_EQ(BoxText(c, lines, 11, 2), road.mode2);
        EXPECT_EQ(BoxText(c, lines, 11, 3), "           -2.350");
    }
    // A tune on an integer left them uncomputed: the box says so instead of showing the zeros the road left.
    ChromX = ChromZ = 0;
    ModeChromaticityFailed = true;
    // The loop ended on the "line" window, whose box has no chromaticity lines, so the ring has to
    // be put back before the message can appear.
    WorkingWindow = "ring";
    ClosedRing = true;
    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    EXPECT_EQ(BoxText(sheet.Canvas(), lines, 9, 1), "Teng-Edwards chromaticities:");
    EXPECT_EQ(BoxText(sheet.Canvas(), lines, 10, 3), "   not calculated");
    EXPECT_EQ(BoxText(sheet.Canvas(), lines, 11, 3), "   not calculated");
    // The flag is a global that outlives this test body, so it is put back by hand.
    ModeChromaticityFailed = false;
}

TEST_F(SheetPaintTest, SpaceChargeSummaryFollowsTheRingBox) {
    FillTwiss();
    ShowTable(3);
    TreatedAs = "transfer line";
    IncoherentSpaceChargeOn = true;
    OffAxisOrbits[1].PhaseX = 1.25;
    OffAxisOrbits[1].PhaseZ = 0.75;
    SpChFormFactor = 1.33;
    IonName = "proton";
    ChargeState = 1;
    BeamCurrent = 0.02;
    TSummaryLines lines;
    LayoutSummaryBox(lines, 2);
    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    const TCanvas& c = sheet.Canvas();
    EXPECT_EQ(BoxText(c, lines, 1, 1), "CENTRAL ORBIT WITH INCOH. SPACE CHARGE");
    EXPECT_EQ(BoxText(c, lines, 11, 1), "Ex [Pi mm mrad]=   1.000");
    // The blanks before the tune would carry it beyond the box: the number keeps its digits without them.
    EXPECT_EQ(BoxText(c, lines, 11, 2), "Non-sp.ch.mux =1.250000");
    EXPECT_EQ(BoxText(c, lines, 13, 1), "Parabolic 2-D beam");
    EXPECT_EQ(BoxText(c, lines, 13, 3), "No images");
    EXPECT_EQ(BoxText(c, lines, 14, 1), "Ibeam [A]=    0.020000");
    EXPECT_EQ(BoxText(c, lines, 14, 2), "proton");
    EXPECT_EQ(BoxText(c, lines, 15, 2), "Charge state=   1");
}

// The box is painted only while TableRows < TopRow + VisibleRows - 2. With 29 units and the exit
// there are 30 rows: TopRow = 10 gives 30 < 32 and the box appears, while TopRow = 8 gives 30 <
// 30, the first value to fail.
TEST_F(SheetPaintTest, SummaryBoxOnlyWithTwoFreeRowsUnderTheTable) {
    UnitCount = 29;
    // Starts at unit 5, so the total length that the fixture stored at UnitLength[5] is replaced
    // by the length of a real unit.
    for (int i = 5; i <= 29; ++i) {
        CopyUnitRow(i, 0);
        UnitType[i] = "DRIFT";
        UnitLength[i] = 1.0;
    }
    FillTwiss();
    ShowTable(3);
    TreatedAs = "transfer line";
    // Has to follow ShowTable, which sets TopRow back to 1.
    TopRow = 10;  // 30 rows: 30 < 10 + 24 - 2
    TBitmap shown(700, 480);
    PaintDataSheet(shown.Canvas());
    EXPECT_TRUE(shown.Canvas().HasText("Transfer line"));
    TopRow = 8;
    TBitmap hidden(700, 480);
    PaintDataSheet(hidden.Canvas());
    EXPECT_FALSE(hidden.Canvas().HasText("Transfer line"));
    // Shows that the table itself was painted, so the missing box is not just the result of an
    // empty sheet.
    EXPECT_TRUE(hidden.Canvas().HasText("           1.0000"));
}

TEST_F(SheetPaintTest, GeometryTableHeadsRowsAndTexts) {
    for (int p = 1; p <= 5; ++p) {
        // A pair table keeps two numbers for each position p, at 2p - 1 and 2p. For SurveyX these
        // are the coordinate and the horizontal angle, so row 3 shows 1.5 at place 4 and 0.03 at
        // place 7.
        SurveyX[2 * p - 1] = 0.5 * p;
        SurveyX[2 * p] = 0.01 * p;
        SurveyZ[2 * p - 1] = 0.0;
    }
    StatusFlags[GeometryValid] = true;
    ShowTable(4);
    EXPECT_EQ(Title(), "LATTICE GEOMETRY (On-Axis)");

    TBitmap heads(700, 40);
    PaintColumnHeaders(heads.Canvas(), 1, 0);
    const char* quantity[] = {"Survey-X", "Survey-Y", "Survey-Z", "Horiz. angle", "Roll angle", "Elevation",
                              "Length"};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(TextIn(heads.Canvas(), CellRects[4 + k][1]), quantity[k]);
    EXPECT_EQ(TextIn(heads.Canvas(), CellRects[7][2]), "[rad]");

    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    EXPECT_EQ(CellAt(sheet.Canvas(), 4, 3), "           1.5000");
    EXPECT_EQ(CellAt(sheet.Canvas(), 7, 3), "          0.03000");

    FirstDataColumn = 8;  // places 11..17
    TBitmap right(700, 480);
    PaintDataSheet(right.Canvas());
    const TCanvas& r = right.Canvas();
    // Screen column c now shows place c + 7. The bend is unit 3, and the two units before it are
    // 1.0 and 0.5 long, which gives 1.5.
    EXPECT_EQ(CellAt(r, 4, 3), "           1.5000");   // distance to the bend's entrance
    // The bend is 2 m long and turns by 0.1 rad, so rho = 2 / 0.1 = 20 and the chord is 40 *
    // sin(0.05) = 1.9992. The angle itself is at place 14 and the radius at place 16, both read
    // below.
    EXPECT_EQ(CellAt(r, 5, 3), "           1.9992");   // chord 2 rho sin(theta / 2), rho = 20 m
    EXPECT_EQ(CellAt(r, 5, 2), "           0.5000");   // a straight unit's chord is its length
    EXPECT_EQ(CellAt(r, 4, 5), "           4.0000");   // exit: total length
    EXPECT_EQ(CellAt(r, 5, 5), "<none>");              // no chord on the exit row
    EXPECT_EQ(CellAt(r, 6, 3), "<none>");              // empty column 13
    EXPECT_EQ(CellAt(r, 7, 3), "         0.100000");
    EXPECT_EQ(CellAt(r, 9, 3), "          20.0000");
    EXPECT_EQ(Text(5, 12), "     4.0000000000");
    // 20 * (1 - cos(0.05)) = 0.02499479, slightly under 25 mm.
    EXPECT_EQ(Text(3, 18), "     0.0249947921");   // sagitta rho (1 - cos(theta / 2))
    EXPECT_EQ(Text(3, 20), EndText);
    EXPECT_EQ(Text(3, 21), NoDataText);
}

}  // namespace
}  // namespace latticor::testing
