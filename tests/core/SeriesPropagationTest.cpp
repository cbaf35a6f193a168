// Series propagation: renamed units join their series, edited fields reach every member, per-unit columns
// only on request, and a member of the other definition takes the edited unit's strengths.
#include <functional>
#include <string>
#include <vector>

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

// Units read from one file: a name joins its series only where the unit holds the series' kind and data (what a
// series edit carries, not the per-unit columns); the others get names of their own, one per set of equal data,
// unique in the lattice and of at most 12 characters, and the edit of one series no longer reaches the other.
TEST_F(SeriesPropagationTest, UnitsReadJoinASeriesOnlyWhereTheyHoldItsData) {
    struct Unit {
        const char* name;
        const char* type;
        double length, k;
        std::function<void(int)> more;
        const char* renamed;  // the name after the rule
    };
    const auto none = [](int) {};
    const std::vector<Unit> units = {
        {"DRIFT", "DRIFT", 0.5, 0, none, "DRIFT"},
        {"DRIFT", "DRIFT", 1.5, 0, none, "DRIFT.3"},  // DRIFT.2 is taken by unit 10
        {"DRIFT", "DRIFT", 0.5, 0, none, "DRIFT"},
        {"DRIFT", "DRIFT", 1.5, 0, none, "DRIFT.3"},
        {"DRIFT", "QUADR", 1.5, 0, none, "DRIFT.4"},  // another kind
        {"QF", "QUADR", 0.5, -1, [](int i) { RollAngle[i] = 0.1, WallsX[2 * i] = 0.05, SyncPhase[i] = 1; }, "QF"},
        {"QF", "QUADR", 0.5, -1, [](int i) { RollAngle[i] = 0.2, ChamberShape1[i] = 'E'; }, "QF"},  // per unit
        {"ABCDEFGHIJKL", "DRIFT", 1, 0, none, "ABCDEFGHIJKL"},
        {"ABCDEFGHIJKL", "DRIFT", 2, 0, none, "ABCDEFGHIJ.2"},
        {"DRIFT.2", "DRIFT", 3, 0, none, "DRIFT.2"},
        {"", "DRIFT", 4, 0, none, ""},  // blank names are no series
        {"", "DRIFT", 5, 0, none, ""},
        {"QF", "QUADR", 0.5, -1, [](int i) { NormalisedDef[i] = false; }, "QF.2"},  // the same number in T/m
        {"Z", "QUADR", 1, -0.0, none, "Z"},
        {"Z", "QUADR", 1, 0.0, none, "Z"},
    };
    UnitCount = static_cast<int>(units.size());
    for (int i = 1; i <= UnitCount; ++i) {
        const Unit& u = units[static_cast<std::size_t>(i - 1)];
        UnitName[i] = u.name;
        UnitType[i] = u.type;
        UnitLength[i] = u.length;
        QuadK[i] = u.k;
        u.more(i);
    }
    const std::vector<TSeriesRename> renames = SeparateUnequalSeries(1, UnitCount, UnitCount, true);
    for (int i = 1; i <= UnitCount; ++i)
        EXPECT_EQ(UnitName[i].str(), units[static_cast<std::size_t>(i - 1)].renamed) << i;
    const auto lines = [](const char* units, int reference, const char* to) {
        return std::vector<std::string>{units, std::string("  not the kind or data of unit ") +
                                                   std::to_string(reference) + " of that name: renamed " + to + "," +
                                                   (std::string(units).starts_with("Units") ? " a series of their own."
                                                                                            : " a series of its own.")};
    };
    std::vector<std::string> want;
    for (const auto& l :
         {lines("Units 2 and 4 named DRIFT:", 1, "DRIFT.3"), lines("Unit 5 named DRIFT:", 1, "DRIFT.4"),
          lines("Unit 9 named ABCDEFGHIJKL:", 8, "ABCDEFGHIJ.2"), lines("Unit 13 named QF:", 6, "QF.2")})
        want.insert(want.end(), l.begin(), l.end());
    EXPECT_EQ(SeriesRenameLines(renames), want);
    // The user's edit of the first drift reaches its own series only.
    UnitLength[1] = 0.6;
    SetUnitParameter(1, 4, UnitCount, false, false);
    EXPECT_EQ(UnitLength[3], 0.6);
    EXPECT_EQ(UnitLength[2], 1.5);
    EXPECT_EQ(UnitLength[4], 1.5);
    EXPECT_EQ(RollAngle[7], 0.2) << "the rule changes no data";
}

// A renamed unit takes a copy of the auxiliary set of the name it was read with; a full table is said.
TEST_F(SeriesPropagationTest, RenamedUnitsTakeACopyOfTheirAuxiliarySet) {
    for (int i : {1, 2}) {
        UnitName[i] = "M";
        UnitType[i] = "MATRX";
        UnitLength[i] = i;
    }
    AuxMatrixSets[1].Name = "M";
    AuxMatrixSets[1].Matrix[1] = 0.5;
    std::vector<TSeriesRename> r = SeparateUnequalSeries(1, 2, 2, true);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].AuxSetsLost);
    EXPECT_EQ(UnitName[2].str(), "M.2");
    EXPECT_EQ(MatrixSetOfUnit(2), 2);
    EXPECT_EQ(AuxMatrixSets[2].Matrix[1], 0.5);
    EXPECT_EQ(MatrixSetOfUnit(1), 1);

    UnitName[2] = "M";
    for (int k = 1; k <= AuxSetCount; ++k) AuxMatrixSets[k].Name = "S" + std::to_string(k);
    AuxMatrixSets[1].Name = "M";
    r = SeparateUnequalSeries(1, 2, 2, true);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].AuxSetsLost);
    EXPECT_EQ(SeriesRenameLines(r).back(), "  Its auxiliary data could not be copied to M.2: the table is full.");
}

// Past ten renames the list counts the others, and how many of them lost their auxiliary data.
TEST_F(SeriesPropagationTest, ManyRenamesAreCountedPastTheFirstTen) {
    std::vector<TSeriesRename> renames(13);
    for (std::size_t k = 0; k < renames.size(); ++k) {
        renames[k] = {"N" + std::to_string(k), "N" + std::to_string(k) + ".2", {static_cast<int>(2 * k + 2)},
                      static_cast<int>(2 * k + 1), k == 11};
    }
    const std::vector<std::string> lines = SeriesRenameLines(renames);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[18], "Unit 20 named N9:");
    EXPECT_EQ(lines[20], "3 more series of units of another kind or data were renamed in the same way (the Edit "
                         "Window shows their names); 1 of them without their auxiliary data, the table being full.");
    renames.resize(11);
    EXPECT_EQ(SeriesRenameLines(renames).back(), "1 more series of units of another kind or data was renamed in the "
                                                 "same way (the Edit Window shows their names).");
}

// Units inserted from a file meet the lattice's series: one of a name the lattice holds joins it only with its
// data, the others of that name keep one series of their own under a new name, and names the lattice does not hold
// keep their file's series as they are.
TEST_F(SeriesPropagationTest, InsertedUnitsAreCheckedAgainstTheLatticesSeries) {
    MakeQF(1, -1);
    MakeQF(3, -1);
    MakeQF(4, -1);  // inserted, 4..8
    MakeQF(5, -2);
    MakeQF(6, -3);
    for (int i : {7, 8}) UnitName[i] = "NEW", UnitLength[i] = i;
    const std::vector<TSeriesRename> r = SeparateUnequalSeries(4, 8, 10, false);
    const char* names[] = {"QF", "D2", "QF", "QF", "QF.2", "QF.2", "NEW", "NEW", "D9", "D10"};
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(UnitName[i].str(), names[i - 1]) << i;
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Positions, std::vector<int>({5, 6}));
    EXPECT_EQ(r[0].Reference, 1);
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
