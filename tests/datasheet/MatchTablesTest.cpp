// Table 14 on the data sheet and the matching-variable marks: choosing, releasing, renumbering and finding
// variables and their links, series of namesakes and the limit of 24 variables.
#include <string>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "datasheet/CellTexts.h"
#include "datasheet/MatchMarks.h"
#include "datasheet/PaintSheet.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/SheetPaintSupport.h"

namespace latticor::testing {
namespace {

const std::string None = "<none>";
const std::string NoData(NoDataText);

// The marks the matching reset makes: lengths free everywhere, gradients free at the quadrupoles, moves free.
class MatchTablesTest : public SheetPaintTest {
protected:
    void SetUp() override {
        SheetPaintTest::SetUp();
        for (int p = 1; p <= UnitCount; ++p)
            for (int k = 1; k <= 9; ++k) {
                const bool free = k == 1 || k == 9 || (k == 6 && UnitType[p] == "QUADR") || k == 2;
                MatchCellText[p][k] = free ? FreeMark : NotApplicableMark;
                MatchCellVar[p][k] = 0;
            }
        StatusFlags[MatchParamsSet] = true;
    }

    static std::string Mark(int p, int k) { return MatchCellText[p][k].str(); }
    static std::pair<int, int> Variable(int n) {
        int p = 0, k = 0;
        FindMatchVariable(n, p, k);
        return {p, k};
    }
    static std::pair<int, int> Link(int n) {
        int p = 0, k = 0;
        FindVariableLink(n, p, k);
        return {p, k};
    }
    // A link of variable n at (p, k), as the link command of the data sheet sets it.
    static void SetLink(int p, int k, int n, double ratio) {
        MatchCellText[p][k] = "Link V" + StrInt(n, 2);
        MatchCellVar[p][k] = -n;
        MatchLinkRatio[n] = ratio;
    }
};

TEST_F(MatchTablesTest, MarksAndLimitsOfTable14) {
    MatchCellText[2][6] = " VAR.12 ";
    MatchCellVar[2][6] = 12;
    MatchLimitsAt[2][7] = -0.5;        // class 4 lower: logical column 19
    MatchLimitsAt[2][8] = -1234.5678;  // class 4 upper: logical column 20
    ShowTable(14);
    EXPECT_EQ(Title(), "SELECTION OF MATCHING PARAMETERS");
    EXPECT_EQ(TableRows, 4);
    EXPECT_EQ(HeadLine(1)[5], "Grad k,kL");
    ExpectCells({
        {2, 9, " VAR.12 ", " VAR.12 " + std::string(9, ' ')},
        {2, 4, "  Free  ", "  Free  " + std::string(9, ' ')},
        {1, 9, "   --   ", "   --   " + std::string(9, ' ')},
        {2, 19, " -0.5000", "          -0.5000"},
        {2, 20, "-1234.57", "       -1234.5678"},  // too long for 8 characters: rounded to fewer decimals
        {2, 13, "  0.0000", "           0.0000"},
        {2, 25, std::string(EndMark), std::string(EndText)},
        {5, 4, None, NoData},
    });
    // The marks are centred in their cells.
    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    const TTextLogEntry* e = EntryIn(sheet.Canvas(), CellRects[9][2]);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->Format & DT_CENTER);
}

TEST_F(MatchTablesTest, ReleasingTheSecondOfThreeVariablesRenumbersMarksLinksAndRatios) {
    EXPECT_EQ(Variable(1), std::make_pair(0, 0));
    EXPECT_EQ(Link(1), std::make_pair(0, 0));
    ToggleMatchVariable(1, 1, true);
    ToggleMatchVariable(2, 6, true);
    ToggleMatchVariable(4, 9, true);  // a move in the lattice is renumbered like any other kind
    EXPECT_EQ(MatchVarCount, 3);
    EXPECT_EQ(Mark(4, 9), " VAR. 3 ");
    SetLink(3, 2, 2, 0.7);
    SetLink(3, 1, 3, 0.5);
    MatchLinkRatio[1] = 0.25;
    EXPECT_EQ(Link(3), std::make_pair(3, 1));

    ToggleMatchVariable(2, 6, false);
    EXPECT_EQ(MatchVarCount, 2);
    EXPECT_EQ(Mark(2, 6), "  Free  ");
    EXPECT_EQ(MatchCellVar[2][6], 0);
    EXPECT_EQ(Mark(3, 2), "  Free  ");  // the released variable's link went with it
    EXPECT_EQ(Mark(1, 1), " VAR. 1 ");
    EXPECT_EQ(Mark(4, 9), " VAR. 2 ");
    EXPECT_EQ(MatchCellVar[4][9], 2);
    EXPECT_EQ(Mark(3, 1), "Link V 2");
    EXPECT_EQ(MatchCellVar[3][1], -2);
    EXPECT_EQ(Variable(3), std::make_pair(0, 0));
    EXPECT_EQ(Variable(2), std::make_pair(4, 9));
    EXPECT_EQ(Link(2), std::make_pair(3, 1));
    EXPECT_EQ(Link(3), std::make_pair(0, 0));
    // The ratios follow their variables: the old third link's ratio is now the second's.
    EXPECT_EQ(MatchLinkRatio[1], 0.25);
    EXPECT_EQ(MatchLinkRatio[2], 0.5);
    EXPECT_EQ(MatchLinkRatio[3], 0.0);

    // Releasing a link clears its ratio and keeps the variables.
    ToggleMatchVariable(3, 1, false);
    EXPECT_EQ(Mark(3, 1), "  Free  ");
    EXPECT_EQ(MatchLinkRatio[2], 0.0);
    EXPECT_EQ(MatchVarCount, 2);
    EXPECT_EQ(Mark(4, 9), " VAR. 2 ");
}

TEST_F(MatchTablesTest, NamesakesCarryTheSameMarks) {
    for (int p = 1; p <= 4; ++p) UnitName[p] = "QS";
    ToggleMatchVariable(3, 1, true);
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(Mark(p, 1), " VAR. 1 ") << p;
    EXPECT_EQ(Variable(1), std::make_pair(1, 1));
    ToggleMatchVariable(2, 1, false);
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(Mark(p, 1), "  Free  ") << p;
    EXPECT_EQ(MatchVarCount, 0);
}

TEST_F(MatchTablesTest, DoubleClickChoosesReleasesAndRefusesTheTwentyFifth) {
    EXPECT_EQ(MatchParamDoubleClick(2, 9), TMatchClick::Refresh);
    EXPECT_EQ(Mark(2, 6), " VAR. 1 ");
    EXPECT_EQ(MatchParamDoubleClick(1, 9), TMatchClick::Refresh);  // not applicable: ignored
    EXPECT_EQ(Mark(1, 6), "   --   ");
    EXPECT_EQ(MatchParamDoubleClick(2, 9), TMatchClick::Refresh);
    EXPECT_EQ(Mark(2, 6), "  Free  ");
    EXPECT_EQ(MatchVarCount, 0);
    EXPECT_EQ(MatchParamDoubleClick(2, 14), TMatchClick::CellInput);

    MatchVarCount = 24;
    Session boxes;  // after the reset, whose handler fails on any message box
    boxes.AnswerMessageBox(IDOK);
    EXPECT_EQ(MatchParamDoubleClick(3, 4), TMatchClick::Refused);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].Text, "Too many variables. The maximum number of matching variables =    24");
    EXPECT_EQ(boxes.Messages()[0].Caption, "STOP");
    EXPECT_EQ(Mark(3, 1), "  Free  ");
    EXPECT_EQ(MatchVarCount, 24);

    // At the limit a release still goes through, and a limit cell still takes its input.
    MatchVarCount = 0;
    ASSERT_EQ(MatchParamDoubleClick(2, 9), TMatchClick::Refresh);
    ASSERT_EQ(Mark(2, 6), " VAR. 1 ");
    MatchVarCount = 24;
    EXPECT_EQ(MatchParamDoubleClick(2, 14), TMatchClick::CellInput);
    EXPECT_EQ(MatchParamDoubleClick(2, 9), TMatchClick::Refresh);
    EXPECT_EQ(Mark(2, 6), "  Free  ");
    EXPECT_EQ(MatchVarCount, 23);
    EXPECT_EQ(boxes.Messages().size(), 1u) << "no second refusal";
}

}  // namespace
}  // namespace latticor::testing
