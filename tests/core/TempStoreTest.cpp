// Temporary table store: file names, layouts, modes and failures.
#include "core/TempStore.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "FileTestSupport.h"
#include "core/Globals.h"
#include "core/OrbitAxis.h"

namespace latticor::testing {
namespace {

// Saves and loads work on the program-wide row tables, so the round-trip tests overwrite those
// tables between the two calls; otherwise values left in memory would pass for values read from
// the file.
class TempStoreTest : public FileTest {};

TEST_F(TempStoreTest, FileNamesCarryTheStemAndThreeDigits) {
    EXPECT_EQ(TempFileName(101), dir_ + "/QN123101.tmp");
    EXPECT_EQ(TempFileName(700), dir_ + "/QN123700.tmp");
    EXPECT_NE(EddyLatticeCopyFile, 201) << "the eddy-current lattice copy and trajectory graph 1 are apart";
}

// With no units the store is just its count line. Loading it must still replace the caller's
// count, here 7 by 0, and must leave row 1 alone, so "X" survives.
TEST_F(TempStoreTest, EmptyCountWritesOneLine) {
    int status = 0;
    SaveTempTables(status, 100, 101, 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadAll(TempFileName(101)), "0\r\n");
    int count = 7;
    UnitName[1] = "X";
    LoadTempTables(status, 100, 101, count, 1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(UnitName[1], "X");
}

TEST_F(TempStoreTest, WholeRowsRoundTrip) {
    UnitCount = 2;
    for (int i = 1; i <= 2; ++i) {
        // One name is short and the other has twelve characters, so that both padding and cutting
        // would show. The alias starts with a blank and holds a byte above 127, which must come
        // back unchanged.
        UnitName[i] = i == 1 ? "Q" : "LONGNAME1234";
        UnitAlias[i] = " alias \xE9";
        UnitType[i] = "QUADR";
        UnitLength[i] = 1.0 / 3.0;
        QuadK[i] = -0.7;
        MultipoleOrder[i] = -2;
        SolenoidEnd2[i] = -999;
        UnitGroupCode[i] = 121;
        RFFrequency[i] = 352.2;
        ChamberShape1[i] = 'E';
        ChamberShape4[i] = 'D';
        WallsZ[2 * i] = 0.033;
        NormalisedDef[i] = i == 1;
    }
    int status = 0;
    SaveTempTables(status, 100, 101, 2);
    ASSERT_EQ(status, 1);
    const auto lines = Lines(ReadAll(TempFileName(101)));
    // The count line is followed by 39 lines for each unit, 79 in all. Unit 1 takes indices 1 to
    // 39 and unit 2 takes 40 to 78, so the same field lies 39 apart: NormalisedDef is at 38 for
    // unit 1 and at 77 for unit 2.
    ASSERT_EQ(lines.size(), 1u + 2u * 39u);
    EXPECT_EQ(lines[1], "Q") << "no trailing blanks";
    // The four chamber shapes of a unit share one line. Only the first and fourth were set above,
    // so the two letters R between them are the values the tables already held.
    EXPECT_EQ(lines[33], "ERRD");
    EXPECT_EQ(lines[38], "1");
    EXPECT_EQ(lines[77], "0");
    for (int i = 1; i <= 2; ++i) {
        UnitName[i] = "";
        UnitAlias[i] = "";
        UnitLength[i] = 0;
        MultipoleOrder[i] = 0;
        RFFrequency[i] = 0;
        ChamberShape4[i] = 'R';
        NormalisedDef[i] = true;
    }
    int count = 0;
    // Mode -1 reads the store and then erases it, but only after a good read; ModesAndFailures
    // shows the file staying when the read fails.
    LoadTempTables(status, 100, 101, count, -1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(std::filesystem::exists(TempFileName(101))) << "read and erased";
    EXPECT_EQ(UnitName[1], "Q");
    EXPECT_EQ(UnitName[2], "LONGNAME1234");
    EXPECT_EQ(UnitAlias[2], " alias \xE9");
    // One third has no exact decimal form of 15 digits, so it needs a tolerance, while 352.2 is
    // short enough to return as the same double and is compared exactly.
    ExpectClose(UnitLength[2], 1.0 / 3.0, 1e-14, 0.0, "15 digits in the file");
    EXPECT_EQ(MultipoleOrder[1], -2);
    EXPECT_EQ(RFFrequency[2], 352.2);
    EXPECT_EQ(ChamberShape4[2], 'D');
    EXPECT_TRUE(NormalisedDef[1]);
    EXPECT_FALSE(NormalisedDef[2]);
}

TEST_F(TempStoreTest, LatticeCopyKindsShareTheirLayoutWithOrbits) {
    UnitCount = 1;
    UnitName[1] = "A";
    OrbitX[1] = 1e-3;
    OrbitX[2] = -2e-3;
    OrbitZ[1] = 3e-3;
    OrbitZ[2] = -4e-3;
    int status = 0;
    SaveTempTables(status, 190, 192, 1);
    ASSERT_EQ(status, 1);
    // A lattice copy has 43 lines for each unit: the 39 of a whole row and four orbit values, two
    // each from OrbitX and OrbitZ. One unit and the count line give 44.
    EXPECT_EQ(Lines(ReadAll(TempFileName(192))).size(), 44u);
    OrbitX.Fill(0);
    OrbitZ.Fill(0);
    UnitName[1] = "B";
    int count = 0;
    // The file was saved as kind 190 and is read as kind 191, which works only while both kinds
    // keep the same layout.
    LoadTempTables(status, 191, 192, count, 1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(UnitName[1], "A");
    EXPECT_EQ(OrbitZ[2], -4e-3);
    EXPECT_TRUE(std::filesystem::exists(TempFileName(192))) << "mode 1 keeps the file";
}

// A lattice rebuilt about an orbit keeps the orbit's path through its magnets after the units; a copy without
// a path has the layout of one without the block and clears a path in memory when read.
TEST_F(TempStoreTest, WholeRowCopiesCarryTheOrbitPathOfTheirLattice) {
    UnitCount = 2;
    UnitName[1] = "B";
    // Offsets and slopes alternate, and each unit has two places in a pair table, 2i-1 for its
    // entry and 2i for its exit. For k = 2, the exit of unit 1, the offset is path[2] and the
    // slope path[3]; unit 2 gets zeros.
    const double path[8] = {1e-3, 2e-3, -1.0 / 3.0 * 1e-3, 4e-4, 0, 0, 0, 0};
    for (int k = 1; k <= 4; ++k) {
        AxisOffset[k] = path[2 * (k - 1)];
        AxisSlope[k] = path[2 * (k - 1) + 1];
    }
    // The magnet's own angle, length, faces and the orbit's momentum divisor of unit 1.
    const double own[5] = {0.2617993877991494, 1.4040082, 0.1308996938995747, -0.05, 0.997};
    AxisMagnet[1] = own[0], AxisMagnet[2] = own[1], AxisFaces[1] = own[2], AxisFaces[2] = own[3];
    AxisMomentum[1] = own[4];
    // The tie records the row each path was made for. It comes after the last change to the rows,
    // so the save finds no edit that it would have to carry into the path.
    for (int i = 1; i <= 2; ++i) TieAxisPathToRow(i);
    int status = 0;
    SaveTempTables(status, 190, 192, 2);
    ASSERT_EQ(status, 1);
    const auto lines = Lines(ReadAll(TempFileName(192)));
    // The block adds a heading and nine lines for each unit: two values each of offset, slope,
    // magnet and faces, and one momentum divisor. That gives 1 + 86 + 1 + 18 = 106 lines, with the
    // heading at index 87.
    ASSERT_EQ(lines.size(), 1u + 2u * 43u + 1u + 2u * 9u);
    EXPECT_EQ(lines[87], "AXIS PATH");
    EXPECT_EQ(lines[88], " 1.00000000000000E-0003") << "offset at the entry of unit 1";
    for (auto* t : {&AxisOffset, &AxisSlope, &AxisMagnet, &AxisFaces}) t->Fill(0);
    AxisMomentum.Fill(0);
    UnitName[1] = "X";
    int count = 0;
    LoadTempTables(status, 190, 192, count, 1);
    ASSERT_EQ(status, 1);
    EXPECT_EQ(UnitName[1], "B");
    // The store keeps 15 significant digits.
    for (int k = 1; k <= 4; ++k) {
        ExpectClose(AxisOffset[k], path[2 * (k - 1)], 1e-14, 1e-300, "offset");
        ExpectClose(AxisSlope[k], path[2 * (k - 1) + 1], 1e-14, 1e-300, "slope");
    }
    const double back[5] = {AxisMagnet[1], AxisMagnet[2], AxisFaces[1], AxisFaces[2], AxisMomentum[1]};
    for (int k = 0; k < 5; ++k) ExpectClose(back[k], own[k], 1e-14, 0, "the magnet's own values");
    EXPECT_EQ(AxisMagnet[3], 0.0);
    EXPECT_EQ(AxisMomentum[2], 0.0);

    // With all five tables at zero there is no path to keep, so the next save must leave out the
    // heading as well as the values.
    for (auto* t : {&AxisOffset, &AxisSlope, &AxisMagnet, &AxisFaces}) t->Fill(0);
    AxisMomentum.Fill(0);
    SaveTempTables(status, 190, 191, 2);
    ASSERT_EQ(status, 1);
    EXPECT_EQ(Lines(ReadAll(TempFileName(191))).size(), 1u + 2u * 43u) << "no path, no block";
    // Index 3 is the entry of unit 2. This leftover path must be cleared by reading a copy that
    // has no block, or it would be taken for part of the loaded lattice.
    AxisOffset[3] = 5e-3;
    LoadTempTables(status, 190, 191, count, 1);
    ASSERT_EQ(status, 1);
    EXPECT_EQ(AxisOffset[3], 0.0) << "the copy's lattice has no path";
    EXPECT_EQ(AxisMagnet[1], 0.0) << "nor the magnet's own values";
    LoadTempTables(status, 190, 192, count, 1);
    EXPECT_EQ(AxisOffset[1], 1e-3);
    AxisOffset[1] = 7e-3;
    // Kind 109 holds only QuadK, so neither its save nor its load may touch the 7 mm offset just
    // set.
    SaveTempTables(status, 109, 149, 2);
    LoadTempTables(status, 109, 149, count, 1);
    EXPECT_EQ(AxisOffset[1], 7e-3) << "a single table leaves the path alone";
}

// A magnet edited after the rebuild keeps its path, which follows the edit: a whole-row copy keeps the path made
// for the edited row (the magnet's own face moved by the edit), so that it reads back as it was; a magnet whose
// bend was turned into the other plane is an ordinary unit of its row and keeps none.
TEST_F(TempStoreTest, WholeRowCopiesKeepThePathOfAMagnetEditedAfterTheRebuildMadeForTheEditedRow) {
    UnitCount = 3;
    for (int i = 1; i <= 3; ++i) {
        UnitName[i] = "B";
        UnitType[i] = "SBEND";
        UnitLength[i] = 1.5;
        BendAngleX[i] = 0.2;
        AxisOffset[2 * i - 1] = 1e-3;
        AxisMagnet[2 * i - 1] = 0.2, AxisMagnet[2 * i] = 1.5, AxisMomentum[i] = 0.997;
        TieAxisPathToRow(i);
    }
    // The edits must follow TieAxisPathToRow: made earlier, they would belong to the recorded row
    // and nothing would have to move. The magnet's own face was 0, so an edit of 0.01 takes it to
    // 0.01.
    EdgeAngle1[2] = 0.01;
    BendAngleZ[3] = BendAngleX[3], BendAngleX[3] = 0;
    int status = 0;
    SaveTempTables(status, 190, 192, 3);
    ASSERT_EQ(status, 1);
    // Both the row's face and the magnet's own face are spoiled in memory, so the 0.01 expected
    // for each below can only come from the file.
    EdgeAngle1[2] = 0;
    AxisFaces[3] = 0.5;
    int count = 0;
    LoadTempTables(status, 190, 192, count, 1);
    ASSERT_EQ(status, 1);
    EXPECT_EQ(EdgeAngle1[2], 0.01);
    EXPECT_TRUE(AxisPathInForce(1));
    EXPECT_EQ(AxisOffset[1], 1e-3);
    EXPECT_TRUE(AxisPathInForce(2)) << "the edited magnet's path";
    EXPECT_EQ(AxisFaces[3], 0.01) << "its own face, moved by the edit";
    EXPECT_EQ(AxisMagnetNow(2).Face1, 0.01);
    EXPECT_FALSE(CarriesAxisPath(3)) << "a bend turned into the other plane";
    EXPECT_EQ(AxisMagnet[6], 0.0);
}

TEST_F(TempStoreTest, SingleTableKindsHoldOnlyTheirTable) {
    UnitCount = 2;
    QuadK[1] = 0.5;
    QuadK[2] = -0.5;
    UnitName[1] = "Q";
    int status = 0;
    SaveTempTables(status, 109, 149, 2);
    ASSERT_EQ(status, 1);
    // Each value stands on its own line, and a positive number has a blank where the minus sign
    // would be, so the texts keep equal width.
    EXPECT_EQ(Lines(ReadAll(TempFileName(149))),
              (std::vector<std::string>{"2", " 5.00000000000000E-0001", "-5.00000000000000E-0001"}));
    QuadK[1] = 9;
    UnitName[1] = "Z";
    int count = 0;
    // Mode 2 also removes the file after a good read.
    LoadTempTables(status, 109, 149, count, 2);
    EXPECT_EQ(QuadK[1], 0.5);
    EXPECT_EQ(UnitName[1], "Z");
    EXPECT_FALSE(std::filesystem::exists(TempFileName(149)));
}

// A store cut short (a full disk, another program) is refused as a whole: neither a unit, the orbit path nor
// the count is taken from it.
TEST_F(TempStoreTest, AStoreCutShortLeavesTheTablesAsTheyWere) {
    struct Case {
        const char* name;
        int kind;
        int droppedLines;  // at the end of the store; -1 cuts it in the middle of a line half-way through
    };
    // A single-table store has one line for each unit after the count, so dropping one line of
    // kind 104 leaves a count of 3 followed by two values.
    const Case cases[] = {
        {"whole rows cut in the second unit", 100, 50},
        {"whole rows cut half-way in a line", 100, -1},
        {"one table cut before its last unit", 104, 1},
        {"lattice copy cut in its orbit path", 190, 2},
    };
    AnswerBoxes(IDOK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitCount = 3;
        for (int i = 1; i <= 3; ++i) {
            UnitName[i] = "STORED";
            UnitType[i] = "QUADR";
            UnitLength[i] = 0.25 * i;
            QuadK[i] = -0.5;
            OrbitX[2 * i - 1] = 1e-3;
            AxisOffset[2 * i - 1] = 2e-3;
        }
        int status = 0;
        SaveTempTables(status, c.kind, 101, 3);
        ASSERT_EQ(status, 1);
        std::string cut = ReadAll(TempFileName(101));
        if (c.droppedLines < 0) {
            cut.resize(cut.size() / 2);
        } else {
            // The search starts three characters from the end to pass over the final line break
            // and find the one before it; adding 2 keeps that break. For "3\r\na\r\n" it finds
            // position 1 and leaves "3\r\n", so the store ends at a whole line.
            for (int k = 0; k < c.droppedLines; ++k) cut.resize(cut.rfind("\r\n", cut.size() - 3) + 2);
        }
        WriteAll(TempFileName(101), cut);

        for (int i = 1; i <= 3; ++i) {
            UnitName[i] = "PRESENT";
            UnitLength[i] = 9.0;
            QuadK[i] = 0.1;
            OrbitX[2 * i - 1] = -4e-3;
            AxisOffset[2 * i - 1] = -5e-3;
        }
        // File 150 records the tables just before the failing read. Kind 190 is used for every
        // case because it covers units, orbits and path together; saving again to 151 afterwards
        // and comparing the texts shows any table that was partly overwritten.
        SaveTempTables(status, 190, 150, 3);
        ASSERT_EQ(status, 1);
        int count = 77;
        LoadTempTables(status, c.kind, 101, count, 1);
        EXPECT_EQ(status, 3);
        EXPECT_EQ(boxes_.back().caption, "ABORTING");
        EXPECT_TRUE(boxes_.back().text.ends_with("\r\nFile: " + TempFileName(101))) << boxes_.back().text;
        EXPECT_EQ(count, 77);
        SaveTempTables(status, 190, 151, 3);
        ASSERT_EQ(status, 1);
        EXPECT_EQ(ReadAll(TempFileName(151)), ReadAll(TempFileName(150))) << "every table of the units as it was";
    }
}

TEST_F(TempStoreTest, ModesAndFailures) {
    AnswerBoxes(IDOK);
    int status = 0, count = 5;
    // Mode 0 only erases, so a missing file already meets its purpose, whereas mode 1 below needs
    // the contents and must fail.
    LoadTempTables(status, 100, 333, count, 0);
    EXPECT_EQ(status, 1) << "erasing a missing file is no failure";
    EXPECT_TRUE(boxes_.empty());

    LoadTempTables(status, 100, 333, count, 1);
    EXPECT_EQ(status, 3);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "ABORTING");
    EXPECT_EQ(boxes_[0].text, "No such file or directory.\r\nFile: " + TempFileName(333)) << "the system's reason";

    // A read that fails in mode -1 is reported as a failure and keeps the file.
    WriteAll(TempFileName(334), "2\r\n 1.0E+0000\r\n");
    LoadTempTables(status, 104, 334, count, -1);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, FileStatusText(StatusFileEndsEarly) + "\r\nFile: " + TempFileName(334))
        << "the store it concerns";
    EXPECT_TRUE(std::filesystem::exists(TempFileName(334)));

    WriteAll(TempFileName(335), "1\r\nabc\r\n");
    LoadTempTables(status, 104, 335, count, 1);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(boxes_.back().text, "Invalid numeric format.\r\nFile: " + TempFileName(335));

    // No values follow the count, yet the message is about the index and not about an early end,
    // so the count must be checked before any unit is read.
    WriteAll(TempFileName(336), "5004\r\n");
    LoadTempTables(status, 104, 336, count, 1);
    EXPECT_EQ(status, 3) << "more units than the tables hold";
    EXPECT_EQ(boxes_.back().text, "Index out of range of lattice.\r\nFile: " + TempFileName(336));

    // A store far larger than any the program writes is refused before it is read, with its file and the limit.
    std::ofstream(TempFileName(338)).put('1');
    std::filesystem::resize_file(TempFileName(338), MaxTempStoreBytes + 1);
    LoadTempTables(status, 104, 338, count, 1);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(boxes_.back().text, "The file holds more than 64 MB, far more than any file of its kind: it has not "
                                  "been read.\r\nFile: " + TempFileName(338));

    // The folder does not exist, so even a store without units fails when saved. The stem is set
    // back below before the last case needs a writable path.
    Settings.TempFileStem = dir_ + "/no-such-dir/QN123";
    SaveTempTables(status, 104, 101, 0);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(boxes_.back().caption, "ABORTING");

    Settings.TempFileStem = dir_ + "/QN123";
    WriteAll(TempFileName(337), "0\r\n");
    LoadTempTables(status, 100, 337, count, 0);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(std::filesystem::exists(TempFileName(337)));
}

}  // namespace
}  // namespace latticor::testing
