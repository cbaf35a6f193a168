// Graph store: header and family layouts, multi-turn positions, the read redirections and the load modes.
#include "core/GraphStore.h"

#include <filesystem>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "core/Globals.h"
#include "core/TempStore.h"

namespace latticor::testing {
namespace {

// Checks a numbered temporary store that keeps a graph between a save and a later load: 13 header
// lines, then point data whose layout depends on the family. Most tests fill the global tables,
// call Save, overwrite the tables and read back through Load. Since the tables are global, that
// overwriting step is what proves a value came from the file. Status 1 means success and 3 a
// refusal, after which tables and header must be as they were.
class GraphStoreTest : public FileTest {
protected:
    // Save does not write these defaults, so a count still at -1 and half-widths of 0 show that a
    // load left its out arguments alone.
    struct Header {
        int count = -1, first = -1, last = -1;
        double hw[9] = {};
        bool flag = false;
    };
    // Mode 1 is the full read and mode 2 leaves the kicks out. Mode -1 deletes the file after a
    // successful read; mode 0 does too, but fills no header and fails without a message. The
    // offset shifts the positions that receive the points.
    int Load(int family, int number, int offset, Header& h, int mode) {
        int status = 0;
        LoadTempGraph(status, family, number, offset, h.count, h.first, h.last, h.hw[0], h.hw[1], h.hw[2], h.hw[3],
                      h.hw[4], h.hw[5], h.hw[6], h.hw[7], h.hw[8], h.flag, mode);
        return status;
    }
    int Save(int family, int number, int count, bool flag = true) {
        int status = 0;
        SaveTempGraph(status, family, number, count, 2, count - 1, 0.5, 0.4, 0.3, 0.6, 0.75, 0.2, 0.1, 0.3, 0.25,
                      flag);
        return status;
    }
};

// A family with no point layout stores the header alone: count, first, last, nine half-widths and
// the flag make 3 + 9 + 1 = 13 lines.
TEST_F(GraphStoreTest, HeaderRoundTripAndUnknownFamilyHoldsOnlyIt) {
    ASSERT_EQ(Save(999, 300, 4), 1);
    const auto lines = Lines(ReadAll(TempFileName(300)));
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "4");
    EXPECT_EQ(lines[2], "3");
    EXPECT_EQ(lines[12], "1");
    Header h;
    EXPECT_EQ(Load(999, 300, 0, h, 1), 1);
    EXPECT_EQ(h.count, 4);
    EXPECT_EQ(h.first, 2);
    EXPECT_EQ(h.last, 3);
    EXPECT_EQ(h.hw[3], 0.6);
    EXPECT_EQ(h.hw[8], 0.25);
    EXPECT_TRUE(h.flag);
}

// With 31 points on 10 units, point p takes its lattice data from position (p - 1) % 10 + 1: point
// 25 gets the kick of position 5 and point 31 the bend of position 1. The orbit is stored for each
// point of all turns.
TEST_F(GraphStoreTest, MultiTurnGraphTakesLatticeDataFromTheFirstTurn) {
    UnitCount = 10;
    for (int i = 1; i <= 10; ++i) {
        UnitType[i] = i % 2 ? "QUADR" : "DRIFT";
        BendAngleX[i] = 0.01 * i;
        SurveyX[2 * i - 1] = 1.0 * i;
        KickMemory[2 * i] = -1e-4 * i;
    }
    for (int i = 1; i <= 31; ++i) OrbitX[2 * i - 1] = 1e-3 * i;
    MultiTurn = true;
    ASSERT_EQ(Save(200, 201, 31), 1);
    const auto lines = Lines(ReadAll(TempFileName(201)));
    // This family writes 20 lines per point with the type key as the tenth, so point 21 begins
    // after 13 + 20 * 20 lines.
    ASSERT_EQ(lines.size(), 13u + 31u * 20u);
    // Point 21 is position 1 of the third turn.
    EXPECT_EQ(lines[13 + 20 * 20 + 9], "QUADR");

    OrbitX.Fill(0);
    BendAngleX.Fill(0);
    Header h;
    EXPECT_EQ(Load(200, 201, 0, h, -1), 1);
    EXPECT_FALSE(std::filesystem::exists(TempFileName(201)));
    EXPECT_EQ(h.count, 31);
    ExpectClose(OrbitX[2 * 31 - 1], 0.031, 1e-14, 0.0, "file digits");
    EXPECT_EQ(BendAngleX[11], 0.01) << "positions 11 to 31 receive the first turn's data";
    EXPECT_EQ(BendAngleX[31], 0.01);
    EXPECT_EQ(BendAngleX[30], 0.1);
    EXPECT_EQ(KickMemory[2 * 25], -5e-4);
    // No units appear beyond the lattice; the stored types stay available to the plots.
    EXPECT_EQ(UnitType[11], BlankType);
    EXPECT_EQ(UnitType[3], "QUADR");
    EXPECT_EQ(GraphUnitType[21], "QUADR");
    EXPECT_EQ(GraphUnitType[30], "DRIFT");
    EXPECT_EQ(CountUnits(), 10);
}

// Point i arrives with beta in entry 2i - 1 and alpha in entry 2i, so point 2 fills entries 3 and
// 4. BetaX[2] is changed after the save to show that the current functions are not overwritten.
TEST_F(GraphStoreTest, ReferenceTwissArrivesAsPairsBesideTheCurrentOnes) {
    for (int i = 1; i <= 3; ++i) {
        BetaX[i] = 10.0 + i;
        BetaZ[i] = 20.0 + i;
        AlphaX[i] = -1.0 * i;
        AlphaZ[i] = 1.0 * i;
    }
    ASSERT_EQ(Save(450, 451, 3, false), 1);
    BetaX[2] = 99.0;
    Header h;
    EXPECT_EQ(Load(450, 451, 0, h, 1), 1);
    EXPECT_FALSE(h.flag);
    EXPECT_EQ(ResultPairsX[3], 12.0);
    EXPECT_EQ(ResultPairsX[4], -2.0);
    EXPECT_EQ(ResultPairsZ[3], 22.0);
    EXPECT_EQ(ResultPairsZ[4], 2.0);
    EXPECT_EQ(BetaX[2], 99.0);
}

// Both tables are spoiled once and the same store is loaded twice, so the second load also shows
// that a mode 2 read keeps the file.
TEST_F(GraphStoreTest, OrbitCorrectionModeTwoKeepsTheKicks) {
    UnitCount = 2;
    for (int i = 1; i <= 3; ++i) {
        OrbitX[2 * i - 1] = 0.1 * i;
        KickMemory[2 * i - 1] = 0.01 * i;
    }
    ASSERT_EQ(Save(300, 300, 3), 1);
    OrbitX.Fill(0);
    KickMemory.Fill(7.0);
    Header h;
    EXPECT_EQ(Load(300, 300, 0, h, 2), 1);
    EXPECT_EQ(OrbitX[5], 0.3);
    EXPECT_EQ(KickMemory[1], 7.0);
    EXPECT_EQ(Load(300, 300, 0, h, 1), 1);
    EXPECT_EQ(KickMemory[5], 0.03);
}

// With offset 10, point 1 lands at position 11 and entry 4 of the survey pairs moves to 2 * 12 =
// 24. The type reaches GraphUnitType only, as position 11 lies beyond the lattice's two units.
TEST_F(GraphStoreTest, GeometryReadsAtAnOffset) {
    UnitCount = 2;
    UnitType[1] = "SBEND";
    UnitType[2] = "DRIFT";
    UnitLength[1] = 2.0;
    SurveyZ[4] = 0.25;
    ASSERT_EQ(Save(600, 601, 3), 1);
    Header h;
    EXPECT_EQ(Load(600, 601, 10, h, 1), 1);
    EXPECT_EQ(UnitLength[11], 2.0);
    EXPECT_EQ(SurveyZ[2 * 12], 0.25);
    EXPECT_EQ(GraphUnitType[11], "SBEND");
    EXPECT_EQ(UnitType[11], BlankType);
    AnswerBoxes(IDOK);
    // Three points would end at MaxPositions - 2 + 3, one past the last position.
    EXPECT_EQ(Load(600, 601, MaxPositions - 2, h, 1), 3) << "the graph would run past the tables";
}

// A stored graph cut by 1 to 40 bytes, inside its last number or its last line end: refused with the tables as
// they were, or, when only its line end went, read as the whole store is; never read with what a cut number left.
TEST_F(GraphStoreTest, AGraphCutInsideItsLastLineIsRefusedOrReadWhole) {
    AnswerBoxes(IDOK);
    UnitCount = 3;
    for (int i = 1; i <= 3; ++i) {
        BetaX[i] = 10.0 + i / 3.0;
        DispX[i] = 0.5 - i / 7.0;
        UnitType[i] = "QUADR";
        UnitLength[i] = 1.5;
    }
    ASSERT_EQ(Save(400, 401, 3), 1);
    const std::string whole = ReadAll(TempFileName(401));
    auto tables = [] {
        std::vector<double> v;
        for (int i = 1; i <= 4; ++i) v.insert(v.end(), {BetaX[i], AlphaX[i], DispX[i], BetaZ[i], UnitLength[i]});
        return v;
    };
    auto spoil = [] {
        for (int i = 1; i <= 4; ++i) BetaX[i] = AlphaX[i] = DispX[i] = BetaZ[i] = UnitLength[i] = -9.0;
    };
    spoil();
    Header h;
    // The reference is itself a load, because the file keeps a limited number of digits and the
    // comparison in the loop is exact.
    ASSERT_EQ(Load(400, 401, 0, h, 1), 1);
    const std::vector<double> read = tables();
    int refused = 0;
    // A line end is two bytes, so cuts 1 and 2 can still be read whole; the other 38 of the 40
    // take at least one character of a number.
    for (std::size_t cut = 1; cut <= 40; ++cut) {
        SCOPED_TRACE(cut);
        WriteAll(TempFileName(401), whole.substr(0, whole.size() - cut));
        spoil();
        const std::vector<double> before = tables();
        Header g;
        const int status = Load(400, 401, 0, g, 1);
        if (status == 1) {
            EXPECT_EQ(tables(), read);
        } else {
            ++refused;
            EXPECT_EQ(status, 3);
            EXPECT_EQ(tables(), before);
            EXPECT_EQ(g.count, -1);
        }
    }
    EXPECT_GE(refused, 38) << "only the cuts of the last line end leave every number whole";
}

// A stored graph cut short is refused as a whole: the header, the points and the type keys stay as they were.
TEST_F(GraphStoreTest, AGraphCutShortLeavesTheTablesAndHeaderAsTheyWere) {
    struct Case {
        const char* name;
        int family, droppedLines;  // lines dropped at the end of the store
    };
    const Case cases[] = {
        {"Twiss functions cut in the last point", 400, 3},
        {"geometry cut in the second point", 600, 15},
        {"header cut in its half-widths", 400, 32},
    };
    AnswerBoxes(IDOK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitCount = 3;
        for (int i = 1; i <= 3; ++i) {
            BetaX[i] = 10.0 + i;
            DispX[i] = 0.5;
            UnitType[i] = "QUADR";
            UnitLength[i] = 1.5;
            SurveyX[2 * i - 1] = 3.0 * i;
        }
        ASSERT_EQ(Save(c.family, 401, 3), 1);
        std::string cut = ReadAll(TempFileName(401));
        // The search starts just before the final line end and so finds the previous one, which
        // the added 2 keeps. Each pass drops one whole line: of lines a and b, a remains with its
        // line end.
        for (int k = 0; k < c.droppedLines; ++k) cut.resize(cut.rfind("\r\n", cut.size() - 3) + 2);
        WriteAll(TempFileName(401), cut);

        for (int i = 1; i <= 3; ++i) {
            BetaX[i] = -1.0;
            DispX[i] = -2.0;
            UnitType[i] = "DRIFT";
            GraphUnitType[i] = "DRIFT";
            UnitLength[i] = 7.0;
            SurveyX[2 * i - 1] = -3.0;
        }
        // Store 402 records the tables before the refused load and 403 after it, so equal bytes
        // mean that nothing this family stores has changed.
        ASSERT_EQ(Save(c.family, 402, 3), 1);
        Header h;
        EXPECT_EQ(Load(c.family, 401, 0, h, 1), 3);
        EXPECT_EQ(boxes_.back().text, FileStatusText(StatusFileEndsEarly) + "\r\nFile: " + TempFileName(401));
        EXPECT_EQ(h.count, -1);
        EXPECT_EQ(h.first, -1);
        EXPECT_EQ(h.hw[0], 0.0);
        EXPECT_FALSE(h.flag);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(GraphUnitType[i].str(), "DRIFT") << i;
        ASSERT_EQ(Save(c.family, 403, 3), 1);
        EXPECT_EQ(ReadAll(TempFileName(403)), ReadAll(TempFileName(402))) << "the graph's tables as they were";
    }
}

TEST_F(GraphStoreTest, ModesForMissingFiles) {
    Header h;
    EXPECT_EQ(Load(400, 401, 0, h, 0), 3) << "mode 0 fails without a message";
    AnswerBoxes(IDOK);
    EXPECT_EQ(Load(400, 401, 0, h, -1), 3);
    // One box after two failed loads proves that the mode 0 failure raised none.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "ABORTING");
    ASSERT_EQ(Save(400, 401, 2), 1);
    EXPECT_EQ(Load(400, 401, 0, h, 0), 1);
    EXPECT_FALSE(std::filesystem::exists(TempFileName(401)));
    EXPECT_EQ(h.count, -1) << "mode 0 leaves the out arguments";
    WriteAll(TempFileName(402), "3\r\n1\r\n3\r\n");
    EXPECT_EQ(Load(400, 402, 0, h, -1), 3);
    EXPECT_TRUE(std::filesystem::exists(TempFileName(402))) << "a failed read keeps the file";
}

}  // namespace
}  // namespace latticor::testing
