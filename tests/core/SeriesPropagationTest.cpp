// Series propagation: renamed units join their series, edited fields reach every member, per-unit columns
// only on request, and a member of the other definition takes the edited unit's strengths.
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/SeriesPropagation.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

class SeriesPropagationTest : public testing::LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        UnitCount = 10;
        for (int i = 1; i <= UnitCount; ++i) {
            UnitName[i] = "D" + std::to_string(i);
            UnitType[i] = "DRIFT";
        }
    }
    void MakeQF(int i, double k) {
        UnitName[i] = "QF";
        UnitType[i] = "QUADR";
        UnitLength[i] = 0.5;
        QuadK[i] = k;
    }
};

TEST_F(SeriesPropagationTest, RenamedUnitTakesTheFirstMembersRow) {
    MakeQF(2, -1.2);
    MakeQF(9, -9.9);
    WallsX[2 * 2] = 0.07;
    UnitName[7] = "QF";
    SetUnitParameter(7, 2, UnitCount, false, true);
    EXPECT_EQ(UnitType[7], "QUADR");
    EXPECT_EQ(QuadK[7], -1.2);
    EXPECT_EQ(UnitLength[7], 0.5);
    EXPECT_EQ(WallsX[2 * 7], 0.07);
    EXPECT_EQ(QuadK[9], -9.9);  // only the first member is used
}

TEST_F(SeriesPropagationTest, EditedFieldReachesEveryMemberAndOnlyThem) {
    MakeQF(2, -1.0);
    MakeQF(5, -1.0);
    MakeQF(8, -1.0);
    QuadK[5] = -1.4;
    UnitLength[3] = 0.3;
    SetUnitParameter(5, 9, UnitCount, false, false);
    EXPECT_EQ(QuadK[2], -1.4);
    EXPECT_EQ(QuadK[8], -1.4);
    EXPECT_EQ(QuadK[3], 0.0);
    SetUnitParameter(8, 9, 7, false, false);  // count limits the members reached
    UnitLength[5] = 0.6;
    SetUnitParameter(5, 4, 7, false, false);
    EXPECT_EQ(UnitLength[2], 0.6);
    EXPECT_EQ(UnitLength[8], 0.5);
}

TEST_F(SeriesPropagationTest, MemberOfTheOtherDefinitionTakesAllStrengths) {
    MakeQF(2, -1.0);
    MakeQF(6, 7.5);  // field-defined: T/m
    NormalisedDef[6] = false;
    SextK[6] = 40;
    BendAngleX[2] = 0.01;
    SextK[2] = 2.5;
    QuadK[2] = -1.3;
    SetUnitParameter(2, 9, UnitCount, false, false);
    EXPECT_TRUE(NormalisedDef[6]);
    EXPECT_EQ(QuadK[6], -1.3);
    EXPECT_EQ(SextK[6], 2.5);  // not left in T/m2 under the normalised flag
    EXPECT_EQ(BendAngleX[6], 0.01);
}

TEST_F(SeriesPropagationTest, PerUnitColumnsOnlyOnRequest) {
    MakeQF(2, -1.0);
    MakeQF(4, -1.0);
    RollAngle[2] = 0.1;
    WallsZ[2 * 2] = 0.02;
    SetUnitParameter(2, 32, UnitCount, false, false);
    EXPECT_EQ(RollAngle[4], 0.0);
    SetUnitParameter(2, 32, UnitCount, false, true);
    EXPECT_EQ(RollAngle[4], 0.1);
    SetUnitParameter(2, 37, UnitCount, false, true);
    EXPECT_EQ(WallsZ[2 * 4], 0.02);
    EXPECT_EQ(WallsZ[2 * 4 - 1], -0.1);
}

TEST_F(SeriesPropagationTest, TypeChangeDeletesTheSetOnce) {
    for (int i : {3, 4}) {
        UnitName[i] = "SC";
        UnitType[i] = "SCATR";
    }
    AuxScatterSets[1].Name = "OTHER";
    AuxScatterSets[2].Name = "SC";
    AuxScatterSets[3].Name = "LAST";
    UnitType[3] = "DRIFT";
    SetUnitParameter(3, 3, UnitCount, false, false);
    EXPECT_EQ(UnitType[4], "DRIFT");
    EXPECT_EQ(AuxScatterSets[1].Name, "OTHER");
    EXPECT_EQ(AuxScatterSets[2].Name, "LAST");
    EXPECT_EQ(FreeScatterSet(), 3);
}

TEST_F(SeriesPropagationTest, SheetPlacesAndColumnOrder) {
    MakeQF(5, -1.0);
    MakeQF(6, -1.0);
    // Logical column 9 (QuadK) shown at place 4; screen column 4 with FirstDataColumn 1 is place 4.
    ColumnOrder[9] = 4;
    ColumnOrder[4] = 9;
    TopRow = 3;
    QuadK[5] = -2.0;
    UnitLength[5] = 0.9;
    SetUnitParameter(3, 4, UnitCount, true, false);  // screen row 3 is position 5
    EXPECT_EQ(QuadK[6], -2.0);
    EXPECT_EQ(UnitLength[6], 0.5);
}

TEST_F(SeriesPropagationTest, NothingForAliasesBlankNamesAndEmptyColumns) {
    MakeQF(2, -1.0);
    MakeQF(4, -1.0);
    ShowAlias = true;
    UnitName[7] = "QF";
    SetUnitParameter(7, 2, UnitCount, false, true);
    EXPECT_EQ(UnitType[7], "DRIFT");
    ShowAlias = false;
    UnitName[1] = BlankName;
    UnitName[3] = BlankName;
    UnitLength[1] = 4;
    SetUnitParameter(1, 4, UnitCount, false, true);
    EXPECT_EQ(UnitLength[3], 0.0);
    RFVoltage[2] = 5;
    SetUnitParameter(2, 22, UnitCount, false, true);
    EXPECT_EQ(RFVoltage[4], 0.0);
}

TEST_F(SeriesPropagationTest, MatchMarksAreShared) {
    MakeQF(2, -1.0);
    MakeQF(4, -1.0);
    MatchCellText[2][6] = "Var  1";
    MatchCellVar[2][6] = 1;
    ShareMatchMarks(2);
    EXPECT_EQ(MatchCellText[4][6], "Var  1");
    EXPECT_EQ(MatchCellVar[4][6], 1);
    EXPECT_EQ(MatchCellVar[3][6], 0);
    EXPECT_NO_THROW(ShareMatchMarks(MatchMarkPositions + 1));
}

}  // namespace
}  // namespace latticor
