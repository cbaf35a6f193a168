// Thin units inserted for off-axis and distorted orbits and for eddy currents: names, places, orders and
// strengths, the kick pairs that move with the rows, and the room limits.
#include <numbers>
#include <string>
#include <vector>

#include "BeamFixtures.h"
#include "beam/EddyUnits.h"
#include "beam/OrbitUnits.h"
#include "core/OrbitAxis.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Checks, against rows written out by hand, what InsertOrbitUnits and EddyCurrentsOn do to the
// unit tables. A test fills the global tables through Build or LongLattice, writes kicks, eddy
// sets or orbit paths at fixed positions, runs an inserter and compares names, orders, strengths,
// status and UnitCount. Positions count from 1, and a quantity with two values per unit sits at 2i
// - 1 and 2i, so a pair that follows its unit shifts by two places per row inserted ahead of it.
// Because the tables are shared, a test that runs several lattices calls ResetAllTables between
// them.
struct Unit {
    std::string type;
    double quadK = 0;
    int order = 0;
    double length = -1;  // below 0: 0 for thin lenses and multipoles, 1 m for every other unit
};

// Units named U1, U2, ... of the given types.
void Build(const std::vector<Unit>& units) {
    for (const Unit& u : units) {
        const double byType = u.type == "THINQ" || u.type == "MPOLE" ? 0 : 1;
        // The name is formed from UnitCount before the row exists, so on cleared tables it equals
        // the new position: the fifth unit is U5.
        const int i = AddUnit("U" + std::to_string(UnitCount + 1), u.type, u.length >= 0 ? u.length : byType);
        QuadK[i] = u.quadK;
        MultipoleOrder[i] = u.order;
        // Orders 0 and 1 get this strength too, so a multipole that receives no units is passed
        // over for its order and not for a strength of zero.
        if (u.type == "MPOLE") MultipoleKnL[i] = 0.5;
    }
}

// n drifts named U1 .. Un.
std::vector<Unit> Drifts(int n) { return std::vector<Unit>(static_cast<std::size_t>(n), Unit{"DRIFT"}); }

std::vector<std::string> Names() {
    std::vector<std::string> v;
    for (int i = 1; i <= UnitCount; ++i) v.push_back(UnitName[i].str());
    return v;
}

// A long lattice of n drifts, written row by row.
void LongLattice(int n) {
    for (int i = 1; i <= n; ++i) {
        // Row 0 supplies the remaining columns, so type and name must be written after the copy or
        // they would be lost again.
        CopyUnitRow(i, 0);
        UnitType[i] = "DRIFT";
        UnitName[i] = "D";
    }
    UnitCount = n;
}

class InsertedUnitsTest : public LatticorTest {};

// Comparing the complete list of names settles place and order at once. An inserted name is a
// position padded with % to five characters, then a two-letter tag. The position is the magnet's
// own once the rows before it are in: in the line of gradient magnets the EN unit takes row 1, so
// U1 moves to 2 and the unit is called %%%%2EN, while U4 ends at 7 and gives %%%%7EN and %%%%7EX.
TEST_F(InsertedUnitsTest, OrbitUnitsByPlaceAndName) {
    struct Case {
        const char* what;
        std::vector<Unit> lattice;
        bool withKicks, fringe;
        const char* window;
        std::vector<std::string> names;
    };
    // The place counts from 1 as in the tables. The lattice is taken by value, so calls can be
    // nested to change two units of one lattice.
    auto with = [](std::vector<Unit> u, int at, Unit x) {
        u[static_cast<std::size_t>(at - 1)] = x;
        return u;
    };
    // A multipole of order n gets units for the orders below n: order 3 gives VB, HB and QU, order
    // 5 adds SX and OC, and order 2 gives the two dipoles alone. EN and EX stand where a gradient
    // begins or ends, so two adjoining slices of -0.4 have none between them. In a ring the last
    // and first units are neighbours, which leaves the seam between U3 and U1 without units.
    const Case cases[] = {
        {"nothing to insert", with(Drifts(4), 2, {"QUADR", 0.5}), true, false, "line", {"U1", "U2", "U3", "U4"}},
        {"a thin quadrupole at 5 of 10", with(Drifts(10), 5, {"THINQ"}), false, false, "line",
         {"U1", "U2", "U3", "U4", "U5", "%%%%5VB", "%%%%5HB", "U6", "U7", "U8", "U9", "U10"}},
        {"a skew quadrupole of no length", with(Drifts(2), 1, {"SKEWQ", 0, 0, 0}), false, false, "line",
         {"U1", "%%%%1VB", "%%%%1HB", "U2"}},
        // One of a length follows the orbit as a magnet does.
        {"a skew quadrupole of a length", with(Drifts(2), 1, {"SKEWQ"}), false, false, "line", {"U1", "U2"}},
        {"a sextupole multipole at 2", with(Drifts(3), 2, {"MPOLE", 0, 3}), false, false, "line",
         {"U1", "U2", "%%%%2VB", "%%%%2HB", "%%%%2QU", "U3"}},
        {"a decapole", with(Drifts(2), 1, {"MPOLE", 0, 5}), false, false, "line",
         {"U1", "%%%%1VB", "%%%%1HB", "%%%%1QU", "%%%%1SX", "%%%%1OC", "U2"}},
        {"multipoles without feed-down", with(with(Drifts(3), 1, {"MPOLE", 0, 1}), 2, {"MPOLE", 0, 0}), false, false,
         "line", {"U1", "U2", "U3"}},
        // Off the axis a skew multipole has the lower orders of both kinds, as a normal one has.
        {"skew multipoles", with(with(Drifts(3), 1, {"MPOLE", 0, -3}), 2, {"MPOLE", 0, -2}), false, false, "line",
         {"U1", "%%%%1VB", "%%%%1HB", "%%%%1QU", "U2", "%%%%5VB", "%%%%5HB", "U3"}},
        {"gradient magnets in a line", {{"QUADR", -0.4}, {"QUADR", -0.4}, {"DRIFT"}, {"SBEND", 0.1}, {"DRIFT"}}, false,
         true, "line", {"%%%%2EN", "U1", "U2", "%%%%3EX", "U3", "%%%%7EN", "U4", "%%%%7EX", "U5"}},
        {"a quadrupole over the seam of a ring", {{"QUADR", 0.3}, {"DRIFT"}, {"QUADR", 0.3}}, false, true, "ring",
         {"U1", "%%%%1EX", "U2", "%%%%5EN", "U3"}},
        {"fringe units need a gradient", {{"QUADR"}, {"SBEND"}, {"DRIFT"}}, false, true, "line", {"U1", "U2", "U3"}},
        {"fringe correction off", {{"QUADR", 0.3}, {"DRIFT"}}, false, false, "line", {"U1", "U2"}},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        Build(c.lattice);
        // Window and fringe switch are set after the reset, so that the case's own values are in
        // force during the insertion.
        WorkingWindow = c.window;
        QuadFringeCorrection = c.fringe;
        int status = 0;
        InsertOrbitUnits(status, c.withKicks);
        EXPECT_EQ(status, OrbitUnitsInserted) << c.what;
        EXPECT_EQ(Names(), c.names) << c.what;
        for (int i = 1; i <= UnitCount; ++i) {
            const std::string name = UnitName[i].str();
            // The lattice's own names start with U and the inserted ones with %, so one character
            // tells them apart.
            if (name[0] == 'U') continue;
            const std::string tag = name.substr(5);
            // A negative order means a skew multipole, so VB is -1 and HB is 1. The kick tags HK
            // and VK would fall through to 4, but they do not occur here: the one case that asks
            // for kicks has none stored.
            const int order = tag == "VB" ? -1 : tag == "HB" ? 1 : tag == "QU" || tag == "EN" || tag == "EX" ? 2
                              : tag == "SX" ? 3 : 4;
            EXPECT_EQ(UnitType[i], "MPOLE") << c.what << " " << name;
            EXPECT_EQ(MultipoleOrder[i], order) << c.what << " " << name;
            EXPECT_EQ(MultipoleKnL[i], 0.0) << c.what << " " << name;
            EXPECT_EQ(UnitLength[i], 0.0) << c.what << " " << name;
            EXPECT_TRUE(NormalisedDef[i]) << c.what << " " << name;
        }
    }
}

// The names reveal that kick units go in before those of the thin lenses. When U8's pair is named,
// U8 stands at 14, behind the two pairs of U4 and U5; the VB and HB units added after U5 later
// push it to 16, but the names keep the 14.
TEST_F(InsertedUnitsTest, KickUnitsCarryTheKicksAndTheKickPairsMove) {
    Build(Drifts(10));
    UnitType[5] = "THINQ";
    UnitLength[5] = 0;
    KickMemory[7] = 1e-3;    // horizontal kick of U4
    KickMemory[10] = -2e-3;  // vertical kick of U5 (the thin quadrupole)
    KickMemory[16] = 3e-3;   // vertical kick of U8
    int status = 0;
    InsertOrbitUnits(status, true);
    EXPECT_EQ(status, OrbitUnitsInserted);
    const std::vector<std::string> names = {"U1", "U2", "U3", "%%%%6HK", "%%%%6VK", "U4", "%%%%9HK", "%%%%9VK",
                                            "U5", "%%%%9VB", "%%%%9HB", "U6", "U7", "%%%14HK", "%%%14VK", "U8",
                                            "U9", "U10"};
    EXPECT_EQ(Names(), names);
    struct Kick {
        int position;
        int order;
        double knL, kx, kz;
    };
    // A kicked unit gets both HK and VK even when one plane has no kick, as row 5 with strength 0
    // shows. The stored kick stays with its unit as well: U4 moves from row 4 to row 6, so its
    // value goes from KickMemory[7] to KickMemory[11].
    for (const Kick& k : {Kick{4, 1, 1e-3, 0, 0}, Kick{5, -1, 0, 0, 0}, Kick{6, 0, 0, 1e-3, 0},
                          Kick{7, 1, 0, 0, 0}, Kick{8, -1, -2e-3, 0, 0}, Kick{9, 0, 0, 0, -2e-3},
                          Kick{10, -1, 0, 0, 0}, Kick{14, 1, 0, 0, 0}, Kick{15, -1, 3e-3, 0, 0},
                          Kick{16, 0, 0, 0, 3e-3}, Kick{18, 0, 0, 0, 0}}) {
        // Order 0 marks the lattice's own units, for which the kick pair alone is compared.
        if (k.order != 0) {
            EXPECT_EQ(MultipoleOrder[k.position], k.order) << k.position;
            EXPECT_EQ(MultipoleKnL[k.position], k.knL) << k.position;
        }
        EXPECT_EQ(KickMemory[2 * k.position - 1], k.kx) << k.position;
        EXPECT_EQ(KickMemory[2 * k.position], k.kz) << k.position;
    }
}

// The exit is position N + 1 and has a kick pair although no unit stands there: 21 and 22 for 10
// units. With four units inserted the exit becomes 15 and its pair 29 and 30.
TEST_F(InsertedUnitsTest, LatticeExitKicksGetUnitsAfterTheLastUnitAndMoveToTheNewExit) {
    Build(Drifts(10));
    KickMemory[7] = 1e-3;    // horizontal kick of U4: two units go in before it
    KickMemory[21] = 4e-4;   // the lattice exit 11
    KickMemory[22] = -5e-4;
    int status = 0;
    InsertOrbitUnits(status, true);
    ASSERT_EQ(status, OrbitUnitsInserted);
    const std::vector<std::string> names = {"U1", "U2", "U3", "%%%%6HK", "%%%%6VK", "U4", "U5", "U6",
                                            "U7", "U8", "U9", "U10", "%%%15HK", "%%%15VK"};
    // The test ends here on a mismatch, because the fixed positions below have a meaning for this
    // list alone.
    ASSERT_EQ(Names(), names) << "the exit's pair after the last unit, named by the new exit 15";
    EXPECT_EQ(MultipoleKnL[13], 4e-4);
    EXPECT_EQ(MultipoleKnL[14], -5e-4);
    EXPECT_EQ(KickMemory[29], 4e-4) << "at the new exit 15";
    EXPECT_EQ(KickMemory[30], -5e-4);
    // Row 11 was the exit and is now U9, so an exit pair that had been copied instead of moved
    // would show up at KickMemory[21] and KickMemory[22].
    for (int i = 11; i <= 14; ++i) {
        EXPECT_EQ(KickMemory[2 * i - 1], 0.0) << "U9, U10 and the new units have no kick: " << i;
        EXPECT_EQ(KickMemory[2 * i], 0.0) << i;
    }
}

// Room is tested before an insertion, so the count may pass 5000: two units added at 4999 give
// 5001. Rows that went in before a refusal stay, which is why the second thin quadrupole stops at
// 5000 and not at 4998. Multipoles have a tighter limit: at 4998 units even order 1, which would
// add nothing, is refused, and order 5 is refused at 4997, where its five units would make 5002.
TEST_F(InsertedUnitsTest, OrbitUnitsStopWhenTheLatticeIsFull) {
    struct Case {
        const char* what;
        int n;
        Unit at3, at5;
        int kickAt;  // the kicked position, 0 for none, -1 for the lattice exit N + 1
        bool fringe;
        int status, finalCount;
    };
    const Case cases[] = {
        {"thin quadrupole at 5000 units", 5000, {"THINQ"}, {"DRIFT"}, 0, false, OrbitUnitsNoRoom, 5000},
        {"thin quadrupole at 4999 units", 4999, {"THINQ"}, {"DRIFT"}, 0, false, OrbitUnitsInserted, 5001},
        {"second thin quadrupole beyond room", 4998, {"THINQ"}, {"THINQ"}, 0, false, OrbitUnitsNoRoom, 5000},
        {"quadrupole multipole at 4998 units", 4998, {"MPOLE", 0, 2}, {"DRIFT"}, 0, false,
         OrbitUnitsNoRoomMultipole, 4998},
        {"dipole multipole at 4998 units", 4998, {"MPOLE", 0, 1}, {"DRIFT"}, 0, false, OrbitUnitsNoRoomMultipole,
         4998},
        {"quadrupole multipole at 4997 units", 4997, {"MPOLE", 0, 2}, {"DRIFT"}, 0, false, OrbitUnitsInserted,
         4999},
        {"octupole at 4997 units", 4997, {"MPOLE", 0, 4}, {"DRIFT"}, 0, false, OrbitUnitsInserted, 5001},
        {"decapole at 4997 units", 4997, {"MPOLE", 0, 5}, {"DRIFT"}, 0, false, OrbitUnitsNoRoomMultipole, 4997},
        {"decapole at 4996 units", 4996, {"MPOLE", 0, 5}, {"DRIFT"}, 0, false, OrbitUnitsInserted, 5001},
        {"kick at 5000 units", 5000, {"DRIFT"}, {"DRIFT"}, 3, false, OrbitUnitsNoRoom, 5000},
        // The kick units fit, but the multipole test that follows refuses any MPOLE once 4998 units are reached.
        {"kick at 4999 units", 4999, {"DRIFT"}, {"DRIFT"}, 3, false, OrbitUnitsNoRoomMultipole, 5001},
        {"kick at 4995 units", 4995, {"DRIFT"}, {"DRIFT"}, 3, false, OrbitUnitsInserted, 4997},
        {"exit kick at 5000 units", 5000, {"DRIFT"}, {"DRIFT"}, -1, false, OrbitUnitsNoRoom, 5000},
        {"exit kick at 4995 units", 4995, {"DRIFT"}, {"DRIFT"}, -1, false, OrbitUnitsInserted, 4997},
        {"fringe at 5000 units", 5000, {"QUADR", 0.2}, {"DRIFT"}, 0, true, OrbitUnitsNoRoom, 5000},
        {"fringe at 4999 units", 4999, {"QUADR", 0.2}, {"DRIFT"}, 0, true, OrbitUnitsInserted, 5001},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        LongLattice(c.n);
        // The list needs elements of one type, here pair<int, Unit>, so both places are
        // overwritten in each case, a plain drift included.
        for (auto [i, u] : {std::pair{3, c.at3}, std::pair{5, c.at5}}) {
            UnitType[i] = u.type;
            QuadK[i] = u.quadK;
            MultipoleOrder[i] = u.order;
        }
        // The guard matters because kickAt 0 would give index -1. For the exit of 5000 units the
        // index is 2 * 5001 - 1 = 10001.
        if (c.kickAt != 0) KickMemory[2 * (c.kickAt < 0 ? c.n + 1 : c.kickAt) - 1] = 1e-4;
        WorkingWindow = "line";
        QuadFringeCorrection = c.fringe;
        int status = 0;
        InsertOrbitUnits(status, c.kickAt != 0);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(UnitCount, c.finalCount) << c.what;
    }
}

// An inserted name holds the set's number padded with ~ to four characters, then ec and a tag for
// the order. The units mirror each other about the magnet with the higher order outside: 5, 3,
// bend, 3, 5 and 4, 2, quadrupole, 2, 4. A set is found by the unit's name, so both slices called
// U2 use set 3.
TEST_F(InsertedUnitsTest, EddyUnitsAroundMagnetsWithSets) {
    Build({{"DRIFT"}, {"SBEND"}, {"QUADR"}, {"SEXTU"}, {"MPOLE", 0, 3}, {"SBEND"}, {"DRIFT"}});
    UnitName[6] = "U2";  // a second slice of the bend series
    // The names given first match no unit, so the sets renamed below are the ones that can be
    // found. Number 12 also tests a name with two digits.
    for (int k = 1; k <= 12; ++k) AuxEddySets[k].Name = "OTHER" + std::to_string(k);
    AuxEddySets[3].Name = "U2";
    AuxEddySets[12].Name = "U3";
    AuxEddySets[5].Name = "U4";  // a sextupole gets no units
    AuxEddySets[6].Name = "U5";  // nor does a thin multipole
    KickMemory[3] = 7e-4;        // the kick pairs stay where they are
    BendAngleZ[6] = 0.02;        // the second slice bends vertically: its units act in its own plane
    EXPECT_EQ(EddySetNumber(2), 3);
    EXPECT_EQ(EddySetNumber(1), 0);
    int status = 1;
    EddyCurrentsOn(status);
    EXPECT_EQ(status, 1) << "status kept when there was room";
    const std::vector<std::string> names = {"U1",       "~~~3ecDE", "~~~3ecSX", "U2",       "~~~3ecSX", "~~~3ecDE",
                                            "~~12ecOC", "~~12ecQU", "U3",       "~~12ecQU", "~~12ecOC", "U4",
                                            "U5",       "~~~3ecDE", "~~~3ecSX", "U2",       "~~~3ecSX", "~~~3ecDE",
                                            "U7"};
    EXPECT_EQ(Names(), names);
    // A 0 stands for one of the lattice's own units and is skipped. The list ends with the last
    // unit of the quadrupole, at row 11.
    const int orders[] = {0, 5, 3, 0, 3, 5, 4, 2, 0, 2, 4};
    for (int i = 1; i <= 11; ++i) {
        if (orders[i - 1] == 0) continue;
        EXPECT_EQ(UnitType[i], "MPOLE") << i;
        EXPECT_EQ(MultipoleOrder[i], orders[i - 1]) << i;
        EXPECT_EQ(MultipoleKnL[i], 0.0) << i;
    }
    // The pair at 3 and 4 still belongs to position 2, now the first inserted unit, while the bend
    // has gone to 4, whose pair starts at 7. InsertOrbitUnits, by contrast, moves the pairs with
    // their units.
    EXPECT_EQ(KickMemory[3], 7e-4);
    EXPECT_EQ(KickMemory[7], 0.0);
    for (int i : {2, 3, 5, 6, 7, 8, 10, 11}) EXPECT_EQ(RollAngle[i], 0.0) << i;
    // A quarter turn puts the units into the vertical plane. These rows surround the second slice,
    // which ends up at 16.
    for (int i : {14, 15, 17, 18}) EXPECT_DOUBLE_EQ(RollAngle[i], std::numbers::pi / 2) << i;

    ResetAllTables();
    Build(Drifts(3));
    AuxEddySets[1].Name = "U2";
    // The set names a drift, which gets no units, and the unusual start value must come back
    // unchanged.
    status = 5;
    EddyCurrentsOn(status);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(UnitCount, 3);
}

// A magnet of a lattice rebuilt about an orbit (a lattice kept from an off-axis orbit) keeps its path when units
// are inserted before it, and the inserted units have none.
TEST_F(InsertedUnitsTest, InsertedUnitsLeaveEachMagnetItsOrbitPath) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to a plain function pointer, so two inserters with
        // different arguments can share one loop.
        void (*insert)();
        int bend;  // the bend's position after the insertion
    };
    // Either way two rows land ahead of the bend and move it from 2 to 4: VB and HB behind the
    // thin quadrupole, or the order 5 and order 3 units in front of the bend.
    const Case cases[] = {
        {"orbit units",
         [] {
             int status = 0;
             InsertOrbitUnits(status, false);
         },
         4},
        {"eddy-current units",
         [] {
             int status = 1;
             EddyCurrentsOn(status);
         },
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAllTables();
        Build({{"THINQ"}, {"SBEND", 0.4}, {"DRIFT"}});
        AuxEddySets[1].Name = "U2";
        // Unit 2 owns the pairs at 3 and 4 and the single AxisMomentum[2]; after the move they
        // belong at 7, 8 and 4. The two values of offset, slope and magnet differ, so a swap
        // within one of the compared pairs would be noticed.
        AxisOffset[3] = 2e-3, AxisOffset[4] = 1e-3, AxisSlope[3] = 1e-4, AxisSlope[4] = -1e-4;
        AxisMagnet[3] = 0.2, AxisMagnet[4] = 1, AxisFaces[3] = 0.1, AxisFaces[4] = 0.1, AxisMomentum[2] = 0.998;
        c.insert();
        ASSERT_EQ(UnitName[c.bend], "U2");
        EXPECT_EQ(AxisOffset[2 * c.bend - 1], 2e-3);
        EXPECT_EQ(AxisSlope[2 * c.bend], -1e-4);
        EXPECT_EQ(AxisMagnet[2 * c.bend], 1.0);
        EXPECT_EQ(AxisFaces[2 * c.bend - 1], 0.1);
        EXPECT_EQ(AxisMomentum[c.bend], 0.998);
        for (int i = 1; i <= UnitCount; ++i) {
            if (i == c.bend) continue;
            // Row 2, the bend's old place, holds an inserted unit in both cases, so a path left
            // behind there would be caught.
            EXPECT_FALSE(CarriesAxisPath(i) || AxisMagnet[2 * i] != 0 || AxisMomentum[i] != 0) << i;
        }
    }
}

TEST_F(InsertedUnitsTest, EddyUnitsStopWhenTheLatticeIsFull) {
    struct Case {
        int n;
        bool withSet;
        int status, finalCount;
    };
    // A magnet with a set adds four units, so 4997 ends at 5001 and 4998 is refused. At 5000 units
    // a magnet is refused even without a set, while at 4999 it passes and the status keeps its 1.
    for (const Case& c : {Case{5000, false, EddyUnitsNoRoom, 5000}, Case{4998, true, EddyUnitsNoRoom, 4998},
                          Case{4997, true, 1, 5001}, Case{4999, false, 1, 4999}}) {
        ResetAllTables();
        LongLattice(c.n);
        UnitType[4] = "QUADR";
        UnitName[4] = "Q";
        if (c.withSet) AuxEddySets[1].Name = "Q";
        int status = 1;
        EddyCurrentsOn(status);
        EXPECT_EQ(status, c.status) << c.n;
        EXPECT_EQ(UnitCount, c.finalCount) << c.n;
    }
}

}  // namespace
}  // namespace latticor::testing
