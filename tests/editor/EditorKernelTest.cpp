// The editor's row work without its window: the line memories, the line commands at the 5001-unit limit,
// renaming with auxiliary sets, the lattice check with its fault codes and cursor columns, the bracket
// expansion with the mirror treatment, and the slices of cut magnets through them all.
#include <string>
#include <vector>

#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/MagnetSlices.h"
#include "core/Reset.h"
#include "editor/BracketExpansion.h"
#include "editor/Combining.h"
#include "editor/LatticeCheck.h"
#include "editor/LineCommands.h"
#include "editor/LineMemories.h"
#include "editor/SliceGroups.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Fixture for row work on the program's global tables. Nothing here opens the editor window: a
// test fills rows, calls a command and reads the tables back. A Session is held throughout, since
// some commands answer through message boxes whose reply is prepared in advance.
class EditorKernelTest : public LatticorTest {
protected:
    // The two line memories and the paste count are globals, so they are emptied here. Otherwise
    // Entry(n) and Top() would count lines from an earlier test. The identity column order makes a
    // logical column and its place on the sheet the same number.
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<Session>();
        DeletedLineMemory.Clear();
        PasteMemory.Clear();
        PasteLineCount = 0;
        for (int k = 1; k <= 44; ++k) ColumnOrder[k] = k;
    }
    // Row i: a drift named name of length len.
    static void Drift(int i, const std::string& name, double len = 1.0) {
        // Row 0 is copied in first as the template, so kicks, strengths or chamber values left in
        // row i do not survive. The three assignments must come after it or they would be
        // overwritten.
        CopyUnitRow(i, 0);
        UnitName[i] = name;
        UnitType[i] = "DRIFT";
        UnitLength[i] = len;
    }
    // Both ends are included: Names(1, 5) gives five names.
    static std::vector<std::string> Names(int from, int to) {
        std::vector<std::string> v;
        for (int i = from; i <= to; ++i) v.push_back(UnitName[i].str());
        return v;
    }
    std::unique_ptr<Session> session_;
};

// The memory is a stack with its newest line as Entry 1. Rows are stored from the top down, so the
// last row of a deleted block ends up newest, and bringing the block back must reverse that order.
TEST_F(EditorKernelTest, DeletedLinesComeBackInTheirOrder) {
    for (int i = 1; i <= 10; ++i) Drift(i, "D" + std::to_string(i));
    DeleteRows(2, 4, true);  // D2 D3 D4
    // The rows below have closed up by now, so rows 2 and 3 hold D5 and D6. The memory then reads
    // D6, D5, D4, D3, D2.
    DeleteRows(2, 3, true);  // D5 D6
    EXPECT_EQ(DeletedLineMemory.Entry(1).Name(), "D6");
    EXPECT_EQ(DeletedLineMemory.Entry(2).Name(), "D5");
    EXPECT_EQ(DeletedLineMemory.Entry(3).Name(), "D4");
    EXPECT_EQ(DeletedLineMemory.Entry(5).Name(), "D2");
    EXPECT_EQ(Names(1, 5), (std::vector<std::string>{"D1", "D7", "D8", "D9", "D10"}));
    MoveRowBlock(2, MaxPositions - 2, 2, true);  // room for two lines
    // UndeleteStore fills rows and makes no room itself, which is why the block move comes first.
    // Rows 2 and 3 receive D5 and D6 in lattice order, and both leave the memory: Top falls from 5
    // to 3 and D4 becomes Entry 1.
    UndeleteStore(2, 3, 2);
    EXPECT_EQ(Names(1, 4), (std::vector<std::string>{"D1", "D5", "D6", "D7"}));
    EXPECT_EQ(DeletedLineMemory.Entry(1).Name(), "D4");
    EXPECT_EQ(DeletedLineMemory.Entry(3).Name(), "D2");
    EXPECT_EQ(DeletedLineMemory.Top(), 3);

    // Undelete with an empty memory inserts a cleared line.
    DeletedLineMemory.Clear();
    // Unlike UndeleteStore, UndeleteAt shifts the rows itself: D5 moves from row 2 to row 3. An
    // empty memory is no failure, so the result is true.
    ASSERT_TRUE(UndeleteAt(2));
    EXPECT_EQ(UnitType[2], BlankType);
    EXPECT_EQ(UnitName[3], "D5");
}

TEST_F(EditorKernelTest, AFullMemoryDropsTheOldestLinesAndTheirOrphanSets) {
    for (int i = 1; i <= 55; ++i) Drift(i, "L" + std::to_string(i));
    UnitType[1] = "SCATR";
    UnitName[1] = "FOIL";
    UnitType[2] = "SCATR";
    UnitName[2] = "KEPT";
    Drift(60, "");
    UnitName[60] = "KEPT";
    UnitType[60] = "SCATR";
    AuxScatterSets[1].Name = "FOIL";
    AuxScatterSets[2].Name = "KEPT";
    // Rows 1 to 50 go in with FOIL first, so FOIL is Entry 50, KEPT Entry 49 and L50 Entry 1. No
    // set is dropped yet, because both names are still in the memory.
    DeleteRows(1, 50, true);  // the memory is full: FOIL and KEPT are its oldest entries
    EXPECT_EQ(DeletedLineMemory.Top(), 50);
    // Five more lines, L51 to L55, push out the five oldest: FOIL, KEPT, L3, L4 and L5. L50 slides
    // from Entry 1 to Entry 6. A set survives while its name is in the lattice or in the memory,
    // so only FOIL's goes and KEPT's closes up into slot 1.
    DeleteRows(1, 5, true);
    EXPECT_EQ(DeletedLineMemory.Entry(6).Name(), "L50") << "the newest lines of the first deletion";
    EXPECT_EQ(DeletedLineMemory.Top(), 50);
    EXPECT_EQ(AuxScatterSets[1].Name, "KEPT") << "a unit of that name is still in the lattice";
    EXPECT_EQ(AuxScatterSets[2].Name, BlankName) << "FOIL left both the memory and the lattice";

    // Deleting 60 lines keeps the last 50 of them.
    DeletedLineMemory.Clear();
    for (int i = 1; i <= 60; ++i) Drift(i, "M" + std::to_string(i));
    // Entry k holds M(61-k) afterwards: M60 is Entry 1 and M11 is Entry 50. M1 to M10 find no
    // place.
    DeleteRows(1, 60, true);
    EXPECT_EQ(DeletedLineMemory.Entry(1).Name(), "M60");
    EXPECT_EQ(DeletedLineMemory.Entry(50).Name(), "M11");
}

TEST_F(EditorKernelTest, PasteLimitMessageAndBracketPair) {
    // The selection counts both end rows, so 1 to 51 is 51 lines, one more than the memory holds.
    // With the last row at 50 the test below passes without a message.
    SelRowFirst = 1;
    SelRowLast = 51;
    session_->AnswerMessageBox(IDOK);
    EXPECT_TRUE(PasteLimitExceeded());
    EXPECT_EQ(session_->MessageTexts().at(0),
              "Selected lines (   51) exceed the internal Copy/Cut & Paste memory (   50).  PROCEED IN STAGES.");
    EXPECT_EQ(session_->MessageCaptions().at(0), "NO ACTION");
    SelRowLast = 50;
    EXPECT_FALSE(PasteLimitExceeded());

    for (int i = 1; i <= 15; ++i) Drift(i, "D" + std::to_string(i));
    // The opening line takes row 10, the three enclosed rows move to 11 to 13, the closing line
    // takes row 14 and D13 goes from 13 to 15. The repeat count is written right-aligned in three
    // characters after the brackets.
    ASSERT_TRUE(EncloseRows(10, 12, 3));
    EXPECT_EQ(UnitType[10], "((   ");
    EXPECT_EQ(Names(11, 13), (std::vector<std::string>{"D10", "D11", "D12"}));
    EXPECT_EQ(UnitType[14], "))  3");
    // Each row owns two horizontal wall entries, 2i-1 and 2i. A bracket line is no element, so its
    // wall is zero and its chamber letter blank.
    EXPECT_EQ(WallsX[2 * 14], 0.0);
    EXPECT_EQ(ChamberShape2[14], ' ');
    EXPECT_EQ(UnitName[15], "D13");

    UnitName[6] = "X";
    // The two numbers name a block of rows left out of the search. X stands in row 6, inside 5 to
    // 7, so it is not found elsewhere; the range 0 to 0 leaves out no unit, and D4 in row 4 lies
    // outside the block.
    EXPECT_FALSE(UnitNameUsedElsewhere("X", 5, 7));
    EXPECT_TRUE(UnitNameUsedElsewhere("X", 0, 0));
    EXPECT_TRUE(UnitNameUsedElsewhere("D4", 5, 7));
}

// Kicks and misalignments are kept in arrays beside the unit table, with two kick entries a row at
// 2i-1 and 2i. A row move that forgot them would leave them attached to whichever unit arrived
// there.
TEST_F(EditorKernelTest, MovedRowsTakeTheirKicksAndMisalignments) {
    for (int i = 1; i <= 6; ++i) Drift(i, "D" + std::to_string(i));
    KickMemory[2 * 4 - 1] = 0.004;
    MisalignX[4] = 0.0004;
    // Two rows go in at row 2, so D4 moves from row 4 to row 6 and its kick from entry 7 to entry
    // 11.
    ASSERT_TRUE(InsertRows(2, 2));
    EXPECT_EQ(UnitName[6], "D4");
    EXPECT_EQ(KickMemory[2 * 6 - 1], 0.004);
    EXPECT_EQ(MisalignX[6], 0.0004);
    EXPECT_EQ(KickMemory[2 * 2 - 1], 0.0) << "inserted rows start without kicks";
    DeleteRows(2, 3, true);
    EXPECT_EQ(MisalignX[4], 0.0004);
    // The line count is set before storing. PasteStore then copies row 4 into the memory from
    // place 1 on, and PasteAt inserts it before row 1.
    PasteLineCount = 1;
    PasteStore(4, 4, 1);
    PasteAt(1);
    EXPECT_EQ(UnitName[1], "D4");
    EXPECT_EQ(MisalignX[1], 0.0004) << "a pasted line brings the kicks it was copied with";
}

// With every place taken, a command that would push the last unit off the end must refuse before
// it moves anything. The distinct name in the last row shows whether a refused command shifted the
// table.
TEST_F(EditorKernelTest, CommandsAtTheUnitLimitAreRefusedAndChangeNothing) {
    for (int i = 1; i <= MaxUnits; ++i) {
        UnitType[i] = "DRIFT";
        UnitName[i] = "D";
    }
    UnitName[MaxUnits] = "LAST";
    EXPECT_FALSE(InsertRows(10, 1));
    EXPECT_FALSE(UndeleteAt(10));
    EXPECT_FALSE(EncloseRows(10, 12, 2));
    EXPECT_FALSE(PasteFits(10, 1, 0, 0));
    // What counts is the net growth: pasted lines less the selected rows they replace. Three for
    // rows 10 to 12 adds nothing, four adds one and is refused. The range 0, 0 above means no
    // selection, so even a single line does not fit.
    EXPECT_TRUE(PasteFits(10, 3, 10, 12)) << "three lines replaced by three";
    EXPECT_FALSE(PasteFits(10, 4, 10, 12));
    EXPECT_EQ(UnitName[MaxUnits], "LAST");
    EXPECT_EQ(UnitType[MaxUnits + 1], BlankType);
    EXPECT_TRUE(InsertRows(MaxUnits + 1, 1)) << "rows after the last unit move nothing";
    // Removing LAST frees exactly one place. The insertion at row 10 then succeeds and moves the
    // unit before it, a D, into the last row.
    DeleteRows(MaxUnits, MaxUnits, true);
    EXPECT_TRUE(InsertRows(10, 1));
    EXPECT_EQ(UnitName[MaxUnits], "D");
}

TEST_F(EditorKernelTest, RenamedSeriesKeepsItsSetsAndOrphansGoOnLeaving) {
    Drift(1, "CAV");
    UnitType[1] = "RFCAV";
    Drift(2, "CAV");
    UnitType[2] = "RFCAV";
    Drift(3, "CAVITY");
    AuxCavitySets[1].Name = "CAV";
    AuxCavitySets[1].Steps = 30;
    AuxScatterSets[1].Name = "GONE1";
    AuxScatterSets[2].Name = "GONE2";
    AuxScatterSets[3].Name = "CAVITY";
    AuxEBendSets[1].Name = "EB";
    // The result is the number of units renamed. Their auxiliary set is found by name, so it must
    // be renamed with them, or the next orphan sweep would remove it and its 30 steps.
    EXPECT_EQ(RenameUnits("CAV", "RF1"), 2) << "CAVITY begins with the name but is another name";
    EXPECT_EQ(UnitName[3], "CAVITY");
    EXPECT_EQ(AuxCavitySets[1].Name, "RF1");
    DropOrphanAuxSets();
    EXPECT_EQ(AuxCavitySets[1].Name, "RF1");
    EXPECT_EQ(AuxCavitySets[1].Steps, 30);
    // Removing a set moves the following ones up a slot. A sweep that stepped on after removing
    // GONE1 would pass over GONE2, which has just taken its place. The surviving set is held by
    // the name alone, as unit 3 is a drift.
    EXPECT_EQ(AuxScatterSets[1].Name, "CAVITY") << "both consecutive orphans went";
    EXPECT_EQ(AuxScatterSets[2].Name, BlankName);
    EXPECT_EQ(AuxEBendSets[1].Name, BlankName);
}

// ---- Lattice check ---------------------------------------------------------------------------------------------

struct TUnitSpec {
    std::string type;
    double length = 1.0;
    // A plain function pointer, so the lambdas in the tables below cannot capture anything; the
    // row number is passed in. Null means the unit needs only its type and length.
    void (*extra)(int) = nullptr;
};

// Writes the units into rows 1 onward and names them U1, U2 and so on by row, bracket lines
// included. A lattice beginning with a bracket therefore has U2 as its first real unit.
void Build(const std::vector<TUnitSpec>& units) {
    ResetLatticeData(1, false);
    for (std::size_t k = 0; k < units.size(); ++k) {
        const int i = static_cast<int>(k) + 1;
        CopyUnitRow(i, 0);
        UnitName[i] = "U" + std::to_string(i);
        UnitType[i] = units[k].type;
        UnitLength[i] = units[k].length;
        // Runs last so that it can change what was set above, the name, type and length included.
        if (units[k].extra) units[k].extra(i);
    }
    // The count is deliberately not the real one. CheckLatticeData has to find the end of the
    // lattice itself: it sets the true count when it passes and leaves MaxUnits when it reports a
    // fault.
    UnitCount = MaxUnits + 1;
}

TEST_F(EditorKernelTest, EachFaultGivesItsCodeRowAndCursorColumn) {
    struct Case {
        const char* name;
        std::vector<TUnitSpec> units;
        // Expected fault code, row, and logical column before any reordering of the sheet.
        int code, row, place;
    };
    // Each lattice is the smallest that brings out its fault. Cavity rules that compare with an
    // earlier cavity need two of them. A bracket left open is reported in the row after the last
    // unit, where the closing line is missed: row 3 for two units. The length 1e-320 is above
    // zero, so it gets the code for tiny lengths and not that for a zero one.
    const Case cases[] = {
        {"negative length", {{"DRIFT"}, {"DRIFT", -1}}, 1, 2, 4},
        {"length too short to compute with",
         {{"DRIFT"}, {"SBEND", 1e-320, [](int i) { BendAngleX[i] = 0.1; }}}, 45, 2, 4},
        {"length too long to compute with", {{"DRIFT"}, {"DRIFT", 1e308}}, 46, 2, 4},
        {"length just above 1E6 m", {{"DRIFT"}, {"QUADR", 1.000001e6, [](int i) { QuadK[i] = -1e-12; }}}, 46, 2, 4},
        {"zero-length quadrupole", {{"QUADR", 0}}, 2, 1, 4},
        {"closing line first", {{"))  2", 0}}, 3, 1, 3},
        {"bracket left open", {{"((", 0}, {"DRIFT"}}, 4, 3, 3},
        {"not a type", {{"BPM"}}, 5, 1, 3},
        {"QS without strengths", {{"QS"}}, 5, 1, 3},
        {"sector edge angle", {{"SBEND", 1, [](int i) { EdgeAngle2[i] = 0.8; }}}, 6, 1, 8},
        {"empty lattice", {}, 7, 1, 4},
        {"bends in both planes", {{"SBEND", 1, [](int i) { BendAngleX[i] = BendAngleZ[i] = 0.1; }}}, 8, 1, 5},
        {"electric bends in both planes", {{"EBEND", 1, [](int i) { EBendAngleX[i] = EBendAngleZ[i] = 0.1; }}}, 8, 1, 18},
        {"sector dipole over 2.1", {{"SBEND", 1, [](int i) { BendAngleZ[i] = 2.5; }}}, 9, 1, 6},
        {"rectangular dipole over 1.4", {{"RBEND", 1, [](int i) { BendAngleX[i] = 1.5; }}}, 10, 1, 5},
        {"repetition unreadable", {{"((", 0}, {")", 0}}, 12, 2, 3},
        {"repetition 100", {{"((", 0}, {"))100", 0}}, 13, 2, 3},
        {"fringe integral", {{"QUADR"}, {"SBEND", 1, [](int i) { FringeInt[i] = 1.5; }}}, 14, 2, 31},
        {"exit face's fringe integral", {{"QUADR"}, {"SBEND", 1, [](int i) { SetFaceFringeInts(i, 0.5, -0.1); }}},
         14, 2, 29},  // the exit face's own column
        {"multipole order 0", {{"MPOLE", 0}}, 17, 1, 13},
        {"negative half gap", {{"QUADR", 1, [](int i) { HalfGap[i] = -0.01; }}}, 18, 1, 30},
        {"electric multipole of zero length",
         {{"EPOLE", 0, [](int i) { MultipoleOrder[i] = 2; }}}, 19, 1, 4},
        {"thin dipole over 2.1", {{"MPOLE", 0, [](int i) { MultipoleOrder[i] = 1; MultipoleKnL[i] = 3; }}}, 25, 1, 12},
        {"electric bend without angle", {{"EBEND"}}, 26, 1, 18},
        {"first cavity phase", {{"RFCAV", 1, [](int i) { RFFrequency[i] = 1; SyncPhase[i] = 4; }}}, 27, 1, 25},
        {"frequency zero", {{"RFCAV"}}, 28, 1, 24},
        {"RFQ typo", {{"RFQ9"}}, 29, 1, 3},
        {"negative mode", {{"RFCAV", 1, [](int i) { CavityMode[i] = -1; RFFrequency[i] = 1; }}}, 34, 1, 26},
        {"mode and phase", {{"RFCAV", 1, [](int i) { RFFrequency[i] = 1; }},
                            {"RFCAV", 1, [](int i) { RFFrequency[i] = 1; CavityMode[i] = 1; SyncPhase[i] = 0.5; }}},
         36, 2, 25},
        {"vertical dipole with sextupole", {{"SBEND", 1, [](int i) { BendAngleZ[i] = 0.1; SextK[i] = 1; }}}, 37, 1, 10},
        {"phase-locked frequency", {{"RFCAV", 1, [](int i) { RFFrequency[i] = 1; }},
                                    {"RFCAV", 1, [](int i) { RFFrequency[i] = 2; CavityMode[i] = 1; }}},
         38, 2, 24},
        {"thin lens with length", {{"THINQ", 0.5}}, 39, 1, 4},
        {"deflector over 0.2", {{"EDEFL", 1, [](int i) { EBendAngleZ[i] = 0.3; HalfGap[i] = 0.1; }}}, 40, 1, 19},
        {"RFQ modulation", {{"RFQC1", 1, [](int i) { VaneModulation[i] = 0.9; RFFrequency[i] = 1; }}}, 42, 1, 28},
        {"electric quadrupole without gap", {{"EQUAD", 1, [](int i) { HalfGap[i] = 0; }}}, 44, 1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAllTables();
        // Faults are tried one after another on the same globals, so the order is put back to
        // identity before the two columns are exchanged for this case.
        for (int k = 1; k <= 44; ++k) ColumnOrder[k] = k;
        ColumnOrder[25] = 26;  // a moved column: the cursor follows the logical column's place
        ColumnOrder[26] = 25;
        Build(c.units);
        TLatticeFault fault;
        EXPECT_FALSE(CheckLatticeData(false, fault));
        EXPECT_EQ(fault.Code, c.code);
        EXPECT_EQ(fault.Row, c.row);
        // Maps the expected logical column to its place under the exchange: a phase fault, column
        // 25, must put the cursor at 26, and a mode fault, column 26, at 25. Other columns stay
        // where they are.
        const int place = c.place == 25 ? 26 : c.place == 26 ? 25 : c.place;
        EXPECT_EQ(fault.Place, place);
        EXPECT_EQ(UnitCount, MaxUnits);
        EXPECT_FALSE(LatticeFaultText(c.code).empty());
    }
    // The code chooses the opening word: 5 is a fault, 26 a warning. The unit number is
    // right-aligned, so 12 and 3 end in the same position.
    EXPECT_EQ(LatticeFaultCaption(5, 12), "FAULT IN LATTICE DATA : IN UNIT    12");
    EXPECT_EQ(LatticeFaultCaption(26, 3), "WARNING FOR LATTICE DATA : IN UNIT     3");
    EXPECT_EQ(LatticeFaultText(6), "Edge angles in sector dipoles are restricted to +/-0.7 radian.");
    EXPECT_EQ(LatticeFaultText(45), "Elements cannot have lengths between 0 and 1E-150 m.");
    EXPECT_EQ(LatticeFaultText(46), "Elements cannot be longer than 1E6 m.");
}

TEST_F(EditorKernelTest, CheckNormalisesTypesAndDerivesValues) {
    // Input as a user might type it: lower case, alternative type names and values that the check
    // must replace. The two DIP units differ only in the exit edge. With 0.1 at both ends, half of
    // the 0.2 bend, the unit becomes RBEND; with no exit edge it becomes SBEND.
    Build({{"qf"},
           {"puh", 0},
           {"DIP", 1, [](int i) { BendAngleX[i] = 0.2; EdgeAngle1[i] = EdgeAngle2[i] = 0.1; }},
           {"DIP", 1, [](int i) { BendAngleX[i] = 0.2; EdgeAngle1[i] = 0.1; }},
           {"rbend", 1, [](int i) { BendAngleX[i] = 0.4; EdgeAngle1[i] = 0.05; QuadK[i] = 0.3; SyncPhase[i] = 1; }},
           {"edefl", 1, [](int i) { EBendAngleX[i] = 0.1; HalfGap[i] = 0.02; }},
           {"RFCAV", 1, [](int i) { RFFrequency[i] = 1; }},
           {"RFCAV", 1, [](int i) { RFFrequency[i] = 1; CavityMode[i] = 1; }},
           {"RFQC1", 1, [](int i) { RFFrequency[i] = 2; VaneModulation[i] = -1.5; }},
           {"((", 0},
           {"drift"},
           {")) -2", 0}});
    // A chamber without width gets the default walls of -0.1 and 0.1. An unknown shape letter
    // becomes R, while a known one is only put in upper case.
    WallsX[1] = WallsX[2] = 0;
    ChamberShape1[1] = 'x';
    ChamberShape2[1] = 'e';
    TLatticeFault fault;
    ASSERT_TRUE(CheckLatticeData(false, fault)) << fault.Code;
    const std::vector<std::string> keys = {"QUADR", "HPU",   "RBEND", "SBEND", "RBEND", "EDEFL",
                                           "RFCAV", "RFCAV", "RFQC1", "((   ", "DRIFT", ")) -2"};
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(UnitType[i], keys[i - 1]) << i;
    EXPECT_EQ(UnitCount, 12);
    EXPECT_EQ(WallsX[1], -0.1);
    EXPECT_EQ(WallsX[2], 0.1);
    EXPECT_EQ(ChamberShape1[1], 'R');
    EXPECT_EQ(ChamberShape2[1], 'E');
    // Half of the 0.4 bend angle replaces the 0.05 that was entered.
    EXPECT_EQ(EdgeAngle1[5], 0.2) << "an RBEND's edges follow its angle";
    EXPECT_EQ(EdgeAngle2[5], 0.2);
    EXPECT_EQ(QuadK[5], 0.3);
    EXPECT_EQ(SyncPhase[5], 0.0) << "a value the key does not use is cleared";
    // The deflector takes nothing at its entry and its whole angle, 0.1, at its exit.
    EXPECT_EQ(EdgeAngle1[6], 0.0);
    EXPECT_EQ(EdgeAngle2[6], 0.1);
    EXPECT_EQ(SyncPhase[8], 999.0) << "the phase of a later cavity follows from its mode";
    // A negative modulation is accepted and stored by its size, so -1.5 becomes 1.5; the case of
    // 0.9 in the fault table is refused.
    EXPECT_EQ(VaneModulation[9], 1.5);
    EXPECT_EQ(UnitGroupCode[9] & 1, 1);
    // The check also fills the bracket tables, counted from 1, which ExpandFirstBracket works
    // from. Here the pair in rows 10 and 12 has the repeat count -2 read from the closing line's
    // type.
    EXPECT_EQ(BracketCount, 1);
    EXPECT_EQ(BracketOpenRow[1], 10);
    EXPECT_EQ(BracketCloseRow[1], 12);
    EXPECT_EQ(BracketRepeat[1], -2);

    // A bend keeps the fringe integrals of both faces; a unit of another type has none, at either face.
    Build({{"SBEND", 1, [](int i) { BendAngleX[i] = 0.1; SetFaceFringeInts(i, 0.5, 0.2); }},
           {"QUADR", 1, [](int i) { SetFaceFringeInts(i, 0.5, 0.2); }}});
    ASSERT_TRUE(CheckLatticeData(false, fault)) << fault.Code;
    EXPECT_EQ(FringeInt[1], 0.5);
    EXPECT_EQ(ExitFringeInt(1), 0.2);
    EXPECT_EQ(FringeInt[2], 0.0);
    EXPECT_EQ(ExitFringeInt(2), 0.0);

    // The sector-dipole limit is not applied for a subdivision.
    ResetAllTables();
    for (int k = 1; k <= 44; ++k) ColumnOrder[k] = k;
    Build({{"SBEND", 1, [](int i) { BendAngleX[i] = 2.5; }}});
    // The first argument marks a subdivision. It lifts the 2.1 limit for SBEND, so 2.5 passes
    // here, yet the electric bend of the same angle below still gives code 9.
    EXPECT_TRUE(CheckLatticeData(true, fault));
    Build({{"EBEND", 1, [](int i) { EBendAngleX[i] = 2.5; HalfGap[i] = 0.1; }}});
    EXPECT_FALSE(CheckLatticeData(true, fault));
    EXPECT_EQ(fault.Code, 9);

    // Thirty brackets pass, the thirty-first is a fault.
    std::vector<TUnitSpec> many;
    // None of these brackets is closed. Code 11 comes at row 31, so the count of brackets is
    // tested before the end of the lattice could give the code for an open one.
    for (int k = 0; k < 31; ++k) many.push_back({"((", 0});
    Build(many);
    EXPECT_FALSE(CheckLatticeData(false, fault));
    EXPECT_EQ(fault.Code, 11);
    EXPECT_EQ(fault.Row, 31);
}

// ---- Bracket expansion ------------------------------------------------------------------------------------------

// Types: "A".."Z" drifts named so, "(" opening, ")n" closing with count n.
std::vector<std::string> Expand(const std::vector<std::string>& lines, bool& helical, int& passes) {
    std::vector<TUnitSpec> units;
    for (const std::string& l : lines) {
        if (l == "(") units.push_back({"((", 0});
        else if (l[0] == ')') units.push_back({"))" + l.substr(1), 0});
        else units.push_back({"DRIFT"});
    }
    // Build numbers the names by row, so the drifts get their letters afterwards. Bracket lines
    // keep their U names, which would show up in the result if one were left behind.
    Build(units);
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k] != "(" && lines[k][0] != ')') UnitName[static_cast<int>(k) + 1] = lines[k];
    passes = 0;
    helical = false;
    TLatticeFault fault;
    // Each pass needs a fresh check, because an expansion moves rows and makes the bracket tables
    // out of date. The last check finds no bracket and leaves the true UnitCount for the loop
    // below. A lattice fault also ends the loop, and the names are then returned as they stand.
    while (CheckLatticeData(false, fault) && BracketCount > 0) {
        if (!ExpandFirstBracket(helical)) return {"REFUSED"};
        ++passes;
    }
    std::vector<std::string> out;
    for (int i = 1; i <= UnitCount; ++i) out.push_back(UnitName[i].str());
    return out;
}

TEST_F(EditorKernelTest, BracketsRepeatInvertReflectAndErase) {
    using V = std::vector<std::string>;
    struct Case {
        V lines, result;
    };
    // A count n repeats the lines, 0 removes them, -1 reverses them, and -2 gives the lines
    // followed by their reflection. Nested brackets multiply: B inside two pairs of count 2
    // appears four times. The reflected drifts keep their plain names, since a drift is the same
    // from either end.
    const Case cases[] = {
        {{"(", "A", "B", ")3"}, {"A", "B", "A", "B", "A", "B"}},
        {{"X", "(", "A", "B", ")1", "Y"}, {"X", "A", "B", "Y"}},
        {{"X", "(", "A", "B", ")0", "Y"}, {"X", "Y"}},
        {{"(", "A", "B", "C", ")-1", "Y"}, {"C", "B", "A", "Y"}},
        {{"(", "A", "B", "C", ")-2"}, {"A", "B", "C", "C", "B", "A"}},
        {{"(", "A", "(", "B", ")2", ")2"}, {"A", "B", "B", "A", "B", "B"}},
        {{"(", "A", ")2", "(", "B", ")-2"}, {"A", "A", "B", "B"}},
    };
    for (const Case& c : cases) {
        bool helical = false;
        int passes = 0;
        EXPECT_EQ(Expand(c.lines, helical, passes), c.result);
    }
}

TEST_F(EditorKernelTest, MirrorTreatmentAndRoom) {
    Build({{"((", 0},
           {"SBEND", 1, [](int i) { EdgeAngle1[i] = 0.1; EdgeAngle2[i] = 0.2; BendAngleX[i] = 0.3; }},
           {"MHELB"},
           {"))-2", 0}});
    UnitName[2] = "BEND";
    TLatticeFault fault;
    bool helical = false;
    // Needed before the expansion, as it fills the bracket tables. The four rows left afterwards
    // are the bend, the helical unit, its reflection and the reflected bend in row 4.
    ASSERT_TRUE(CheckLatticeData(false, fault));
    ASSERT_TRUE(ExpandFirstBracket(helical));
    // The flag reports that a helical unit was among the reflected lines; MirrorUnit is handed the
    // same flag.
    EXPECT_TRUE(helical);
    EXPECT_EQ(UnitName[4], "BEND!!");
    // Seen from the other end the faces change places: 0.1 and 0.2 become 0.2 and 0.1.
    EXPECT_EQ(EdgeAngle1[4], 0.2);
    EXPECT_EQ(EdgeAngle2[4], 0.1);
    EXPECT_EQ(UnitName[1], "BEND");
    // Twelve characters fill the name. The mark takes two, so K and L are lost for good: removing
    // the mark later gives back ten characters, not twelve.
    UnitName[4] = "ABCDEFGHIJKL";
    MirrorUnit(4, helical);
    EXPECT_EQ(UnitName[4], "ABCDEFGHIJ!!") << "a full name loses two characters for the mark";
    MirrorUnit(4, helical);
    EXPECT_EQ(UnitName[4], "ABCDEFGHIJ") << "a second reflection takes the mark away";
    // A bend whose faces differ only in their fringe integrals, sector or rectangular, changes its faces too.
    for (const char* type : {"SBEND", "RBEND"}) {
        SCOPED_TRACE(type);
        UnitType[4] = type;
        // Equal edge angles leave the fringe integrals as the only difference between the faces.
        EdgeAngle1[4] = EdgeAngle2[4] = 0.15;
        SetFaceFringeInts(4, 0.5, 0.0);
        UnitName[4] = "B";
        MirrorUnit(4, helical);
        EXPECT_EQ(UnitName[4], "B!!");
        EXPECT_EQ(FringeInt[4], 0.0);
        EXPECT_EQ(ExitFringeInt(4), 0.5);
        // The name already carries the mark from the reflection above. Were this bend treated as
        // reflected again, the mark would be taken away and the name would read B.
        SetFaceFringeInts(4, 0.5, 0.5);
        MirrorUnit(4, helical);
        EXPECT_EQ(UnitName[4], "B!!") << "a bend of equal faces is the same either way";
    }

    // 100 lines repeated 99 times in a lattice of 200 units would overflow; an expansion to 5000 is accepted.
    std::vector<TUnitSpec> units(202, TUnitSpec{"DRIFT"});
    units[0] = {"((", 0};
    units[101] = {"))", 0};
    units[101].type = ")) 99";
    // Rows 2 to 101 are repeated and rows 103 to 202 follow, so the result would need 100 * 99 +
    // 100 = 10000 rows, about twice what the table holds.
    Build(units);
    ASSERT_TRUE(CheckLatticeData(false, fault));
    EXPECT_FALSE(ExpandFirstBracket(helical));
    EXPECT_EQ(UnitType[102], ")) 99") << "nothing moved";
    units.assign(102, TUnitSpec{"DRIFT"});
    units[0] = {"((", 0};
    units[51] = {")) 99", 0};  // 50 lines 99 times plus 50 units after: 5000
    Build(units);
    ASSERT_TRUE(CheckLatticeData(false, fault));
    // 50 * 99 = 4950 rows from the bracket and 50 behind it. The two bracket lines disappear, so
    // they do not count toward the 5000.
    EXPECT_TRUE(ExpandFirstBracket(helical));
    EXPECT_EQ(UnitCount, 5000);
}

// Reversing the lines borrows the deleted-line memory as working space, so a user's undelete lines
// are affected by an expansion.
TEST_F(EditorKernelTest, InversionUsesTheDeletedLineMemory) {
    for (int i = 1; i <= 50; ++i) Drift(i, "M" + std::to_string(i));
    DeleteRows(1, 50, true);
    Build({{"((", 0}, {"DRIFT"}, {"DRIFT"}, {"DRIFT"}, {"))-1", 0}});
    TLatticeFault fault;
    bool helical = false;
    ASSERT_TRUE(CheckLatticeData(false, fault));
    ASSERT_TRUE(ExpandFirstBracket(helical));
    EXPECT_EQ(Names(1, 3), (std::vector<std::string>{"U4", "U3", "U2"}));
    // Only M1 is lost although three lines were reversed: one place is borrowed at a time and
    // given back, which leaves M50 as the newest entry.
    EXPECT_EQ(DeletedLineMemory.Top(), 49) << "a full memory loses its oldest line";
    EXPECT_EQ(DeletedLineMemory.Entry(1).Name(), "M50");
}

TEST_F(EditorKernelTest, SliceChecksBringRunsToTheirSetsCount) {
    // Writes a run of rows with one name and one length, which is how the slices of a scatterer
    // stand in the lattice.
    auto scatterer = [](int first, int count, double len) {
        for (int i = first; i < first + count; ++i) {
            CopyUnitRow(i, 0);
            UnitName[i] = "FOIL";
            UnitType[i] = "SCATR";
            UnitLength[i] = len;
        }
    };
    AuxScatterSets[1].Name = "FOIL";
    AuxScatterSets[1].TotalLength = 1.0;
    AuxScatterSets[1].Slices = 4;
    // Two slices of 0.5 m make up the set's 1 m, but the set asks for four. The run is rewritten
    // as 4 * 0.25 m and the drift moves from row 3 to row 5. Status 1 means that the check went
    // through.
    scatterer(1, 2, 0.5);
    Drift(3, "D");
    int status = 0;
    CheckScatterGroups(status);
    EXPECT_EQ(status, 1);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(UnitLength[i], 0.25) << i;
    EXPECT_EQ(UnitName[5], "D");
    EXPECT_EQ(UnitCount, MaxUnits);

    session_.reset();
    ResetAllTables();
    session_ = std::make_unique<Session>();
    AuxScatterSets[1].Name = "FOIL";
    AuxScatterSets[1].TotalLength = 1.0;
    AuxScatterSets[1].Slices = 4;
    // Three slices of 0.5 m are 1.5 m, no whole number of 1 m foils. The run is rounded up to two
    // foils of four slices, rows 1 to 8, and the message and status 2 tell the caller to stop.
    scatterer(1, 3, 0.5);  // one slice pasted in
    session_->AnswerMessageBox(IDOK);
    CheckScatterGroups(status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(session_->MessageCaptions().back(), "STOP");
    EXPECT_EQ(UnitName[8], "FOIL");
    EXPECT_EQ(UnitType[9], BlankType);

    // Two foils of one name side by side, re-sliced: each keeps its kicks at its entrance (those of an inner
    // slice join them) and is misaligned over all its slices; the unit behind moves with its kicks.
    for (int slices : {4, 1}) {
        SCOPED_TRACE(slices);
        session_.reset();
        ResetAllTables();
        session_ = std::make_unique<Session>();
        AuxScatterSets[1].Name = "FOIL";
        AuxScatterSets[1].TotalLength = 1.0;
        AuxScatterSets[1].Slices = slices;
        scatterer(1, 4, 0.5);
        Drift(5, "D");
        // The foils are rows 1 to 2 and 3 to 4. The first has kicks on both its slices, which must
        // add up to 1.2e-4 at its entrance; the second has a kick in the other plane and a
        // momentum kick at its own entrance.
        KickMemory[2 * 1 - 1] = 1e-4, KickMemory[2 * 2 - 1] = 2e-5, KickMemory[2 * 3] = 3e-4;
        MomentumKickMemory[3] = 1e-3, KickMemory[2 * 5] = 4e-4;
        MisalignX[1] = MisalignX[2] = 1e-3, MisalignX[3] = MisalignX[4] = 2e-3;
        CheckScatterGroups(status);
        EXPECT_EQ(status, 1);
        // First row of the second foil and row of the drift after re-slicing: 5 and 9 for four
        // slices, 2 and 3 for one. The table thus grows in one round and shrinks in the other.
        const int second = 1 + slices, drift = 1 + 2 * slices;
        EXPECT_EQ(UnitName[drift], "D");
        for (int k = 1; k < drift; ++k) {
            SCOPED_TRACE(k);
            // Compared with a tolerance because this value is a sum, 1e-4 + 2e-5, which may round.
            // The others are moved unchanged and must be exact.
            EXPECT_DOUBLE_EQ(KickMemory[2 * k - 1], k == 1 ? 1.2e-4 : 0.0);
            EXPECT_EQ(KickMemory[2 * k], k == second ? 3e-4 : 0.0);
            EXPECT_EQ(MomentumKickMemory[k], k == second ? 1e-3 : 0.0);
            EXPECT_EQ(MisalignX[k], k < second ? 1e-3 : 2e-3);
        }
        EXPECT_EQ(KickMemory[2 * drift], 4e-4);
        // Nothing may be left behind or copied twice in the row after the drift.
        EXPECT_EQ(KickMemory[2 * (drift + 1)], 0.0);
    }

    // A purge removes a set with nothing but defaults.
    AuxCavitySets[1] = ClearedCavitySet();
    AuxCavitySets[1].Name = "C1";
    AuxCavitySets[2] = ClearedCavitySet();
    AuxCavitySets[2].Name = "C2";
    AuxCavitySets[2].Steps = 13;
    // A name alone does not count as content, so C1 goes. C2 differs from the defaults by its step
    // count, stays, and moves up into slot 1.
    PurgeCavitySets();
    EXPECT_EQ(AuxCavitySets[1].Name, "C2");
    EXPECT_EQ(AuxCavitySets[2].Name, BlankName);
}

// ---- Slices of cut magnets ---------------------------------------------------------------------------------------

// Rows 1.. : quadrupoles "Q" of 0.5 m, one letter a row, the same letter for the slices of one magnet.
void Magnets(const std::string& letters) {
    ResetLatticeData(1, false);
    for (std::size_t k = 0; k < letters.size(); ++k) {
        const int i = static_cast<int>(k) + 1;
        CopyUnitRow(i, 0);
        UnitName[i] = "Q";
        UnitType[i] = "QUADR";
        UnitLength[i] = 0.5;
        // The flag ties a row to the one above it. For "aab" the rows get false, true, false: one
        // magnet of two slices, then a separate one.
        SliceOfPrevious[i] = k > 0 && letters[k] == letters[k - 1];
    }
    // The true count, unlike in Build, because the callers read the rows back without a lattice
    // check.
    UnitCount = static_cast<int>(letters.size());
}

// The magnets of rows 1..n as Magnets writes them, from "a" on ('.' a row of another unit).
std::string MagnetsOf(int n) {
    std::string s;
    // One before 'a', so that the first magnet's step below brings it to 'a'.
    char c = 'a' - 1;
    for (int i = 1; i <= n; ++i) {
        if (!(UnitName[i] == "Q")) {
            s += '.';
            continue;
        }
        // A row that does not continue the row above starts the next letter. Letters follow the
        // order of magnets and not their origin: "abbc" without its middle magnet reads "ab", not
        // "ac".
        if (!SlicesOfOneMagnet(i)) ++c;
        s += c;
    }
    return s;
}

TEST_F(EditorKernelTest, TheSlicesOfACutMagnetStayOneAndSeparateMagnetsApart) {
    // Quadrupoles of one series side by side, some cut into slices: every line command keeps each magnet whole
    // where its slices stay together and never joins two of them.
    struct Case {
        const char* Name;
        const char* Before;
        void (*Command)();
        const char* After;
    };
    // The flag refers to the row above, so each command must correct it where rows meet anew. In
    // "aaabb" without row 4, the last slice would otherwise count as part of the first magnet. A
    // row put inside a magnet splits it: the slices behind the gap become a magnet of their own.
    const Case cases[] = {
        {"the first slice deleted", "aaabb", [] { DeleteRows(1, 1, true); }, "aabb"},
        {"a magnet's first slice deleted after another", "aaabb", [] { DeleteRows(4, 4, true); }, "aaab"},
        {"an inner slice deleted", "aaabb", [] { DeleteRows(2, 2, true); }, "aabb"},
        {"a magnet deleted between two", "abbc", [] { DeleteRows(2, 3, true); }, "ab"},
        {"a deleted first slice back in its place", "aaab",
         [] {
             DeleteRows(1, 1, true);
             UndeleteAt(1);
         },
         "aaab"},
        {"a row inserted inside a magnet", "aaab",
         [] {
             InsertRows(2, 1);
             // Named and typed as a Q so that it could be mistaken for a slice of its neighbours.
             // It must read as a separate magnet, giving a, b, cc, d.
             UnitName[2] = "Q";
             UnitType[2] = "QUADR";
         },
         "abccd"},
        {"slices pasted after their magnet", "aab",
         [] {
             PasteLineCount = 2;
             PasteStore(1, 2, 1);
             PasteAt(3);
         },
         "aabbc"},
        {"slices pasted inside a magnet", "aaa",
         [] {
             PasteLineCount = 2;
             // Both stored rows are inner slices tied to the row above. The first must lose that
             // tie when pasted, or it would join row 1.
             PasteStore(2, 3, 1);
             PasteAt(2);
         },
         "abbcc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PasteMemory.Clear();
        DeletedLineMemory.Clear();
        Magnets(c.Before);
        // Confirms that writing and reading agree before the command is judged by them.
        ASSERT_EQ(MagnetsOf(UnitCount), c.Before);
        c.Command();
        // The length of the expected text sets how many rows are read, so the result does not
        // depend on UnitCount after the command.
        EXPECT_EQ(MagnetsOf(static_cast<int>(std::string(c.After).size())), c.After);
    }
}

TEST_F(EditorKernelTest, BracketsCopyMirrorAndInvertCutMagnetsWhole) {
    // Each copy of bracketed lines is a magnet apart from the one before it; mirrored and inverted, a cut magnet
    // stays one.
    struct Case {
        const char* Name;
        const char* Magnets;
        int Repeat;
        const char* After;
    };
    // Mirrored, "aab" is followed by its reflection b, a, a. The two b rows meet in the middle but
    // are different magnets, hence "aabcdd". Inverted, the cut magnet comes last and is still one:
    // "abb".
    const Case cases[] = {
        {"repeated", "aab", 3, "aabccdeef"},
        {"mirrored", "aab", -2, "aabcdd"},
        {"inverted", "aab", -1, "abb"},
        {"one magnet inverted", "aaa", -1, "aaa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DeletedLineMemory.Clear();
        const std::string m = c.Magnets;
        // The dots reserve a row at each end for the bracket lines and keep the first magnet from
        // being tied to the row above. Both rows are then overwritten from row 0, which removes
        // the name Q.
        Magnets("." + m + ".");
        CopyUnitRow(1, 0);
        UnitType[1] = "((";
        const int close = static_cast<int>(m.size()) + 2;
        CopyUnitRow(close, 0);
        // The count fills three characters, so 3 gives "))  3" and -2 gives ")) -2", the form in
        // which the check reads it.
        UnitType[close] = "))" + StrInt(c.Repeat, 3);
        UnitCount = close;
        bool helical = false;
        TLatticeFault fault;
        ASSERT_TRUE(CheckLatticeData(false, fault));
        ASSERT_EQ(BracketCount, 1);
        ASSERT_TRUE(ExpandFirstBracket(helical));
        EXPECT_EQ(MagnetsOf(UnitCount), c.After);
    }
}

TEST_F(EditorKernelTest, CombiningJoinsTheSlicesOfEachMagnetOnly) {
    // Two cut quadrupoles of one series side by side become two, not one of their joint length.
    Magnets("aaabb");
    // Slices are joined by their ties and not by equal names alone. Five rows of 0.5 m become 3 *
    // 0.5 = 1.5 m and 2 * 0.5 = 1 m, with the number of joined slices in braces after each name.
    CombineDividedUnits();
    ASSERT_EQ(UnitCount, 2);
    EXPECT_EQ(Names(1, 2), (std::vector<std::string>{"Q{3}", "Q{2}"}));
    EXPECT_EQ(UnitLength[1], 1.5);
    EXPECT_EQ(UnitLength[2], 1.0);
}

}  // namespace
}  // namespace latticor::testing
