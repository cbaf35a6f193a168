// The one description of the lattice row: every table of a row set to a distinct value survives copy, move,
// exchange, roll-back, the whole-row table store and the lattice file; a failed read changes nothing; counts
// that drive loops are refused when a file brings them out of range.
#include "core/UnitRow.h"

#include <set>
#include <string>
#include <type_traits>

#include "FileTestSupport.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/Reset.h"
#include "core/TempStore.h"

namespace latticor::testing {
namespace {

// Reals survive the program's own files to 15 significant digits.
constexpr double FileRel = 1e-14;

// The value of table k (its place in the description) for a row filled with seed s.
template <class T>
void SetSlot(T& t, int row, int k, int s) {
    const double v = 1000.0 * s + k + 0.25;
    if constexpr (IsPairTable<T>) {
        t[2 * row - 1] = v;
        t[2 * row] = -v;
    } else {
        using V = std::remove_cvref_t<decltype(t[row])>;
        if constexpr (std::is_same_v<V, double>) t[row] = v;
        else if constexpr (std::is_same_v<V, int>) t[row] = 1000 * s + k;
        else if constexpr (std::is_same_v<V, bool>) t[row] = (s + k) % 2 == 1;
        else if constexpr (std::is_same_v<V, char>) t[row] = static_cast<char>('A' + (s + k) % 26);
        else t[row] = "S" + std::to_string(s) + "K" + std::to_string(k);
    }
}

// Whether the slot of table k at row holds the value of seed s.
template <class T>
bool HoldsSlot(const T& t, int row, int k, int s, double rel = 0) {
    T want{};
    SetSlot(want, row, k, s);
    if constexpr (IsPairTable<T>) {
        return std::abs(t[2 * row - 1] - want[2 * row - 1]) <= rel * std::abs(want[2 * row - 1]) &&
               std::abs(t[2 * row] - want[2 * row]) <= rel * std::abs(want[2 * row]);
    } else {
        using V = std::remove_cvref_t<decltype(t[row])>;
        if constexpr (std::is_same_v<V, double>) return std::abs(t[row] - want[row]) <= rel * std::abs(want[row]);
        else return t[row] == want[row];
    }
}

// Fills every table of row with seed s (only those of role when given).
void FillRow(int row, int s) {
    int k = 0;
    ForEachRowTable([&](auto& t, RowRole) { SetSlot(t, row, ++k, s); });
}

// The description places of the tables of row whose values are not those of seed s for their role.
std::set<int> Mismatches(int row, int sUnit, int sInput, int sResult, double rel = 0) {
    std::set<int> bad;
    int k = 0;
    ForEachRowTable([&](auto& t, RowRole r) {
        ++k;
        const int s = r == RowRole::UnitData ? sUnit : r == RowRole::UnitInput ? sInput : sResult;
        if (!HoldsSlot(t, row, k, s, rel)) bad.insert(k);
    });
    return bad;
}

using UnitRowTest = FileTest;

TEST_F(UnitRowTest, TheDescriptionHoldsEveryTableOnceWithItsRole) {
    std::set<const void*> seen;
    int pairs = 0;
    ForEachRowTable([&](auto& t, RowRole) {
        EXPECT_TRUE(seen.insert(&t).second) << "a table listed twice";
        if constexpr (IsPairTable<std::remove_reference_t<decltype(t)>>) ++pairs;
    });
    EXPECT_EQ(RowTableCount(RowRole::UnitData), 40);
    EXPECT_EQ(RowTableCount(RowRole::UnitInput), 19);
    EXPECT_EQ(RowTableCount(RowRole::Result), 36 + 16 + 16 + 9 + 9);
    EXPECT_EQ(pairs, 2 + 1 + 8 + 9)
        << "walls; kicks; the orbit's path through a magnet in and across its bend plane, the magnet's own values "
           "and the row's it was made for; orbits, survey and result pairs";
}

TEST_F(UnitRowTest, CopyMoveAndExchangeKeepEveryTable) {
    for (int r = 1; r <= 6; ++r) FillRow(r, r);

    CopyUnitRow(2, 5);
    EXPECT_EQ(Mismatches(2, 5, 2, 2), std::set<int>{}) << "the copy takes the unit data only";
    EXPECT_EQ(Mismatches(5, 5, 5, 5), std::set<int>{});

    FillRow(2, 2);
    ExchangeRows(1, 3, true);
    EXPECT_EQ(Mismatches(1, 3, 3, 1), std::set<int>{}) << "results stay at their position";
    EXPECT_EQ(Mismatches(3, 1, 1, 3), std::set<int>{});
    ExchangeRows(1, 3, false);
    EXPECT_EQ(Mismatches(1, 1, 3, 1), std::set<int>{}) << "without input the kicks stay";

    for (int r = 1; r <= 6; ++r) FillRow(r, r);
    MoveRowBlock(2, 4, 2, true);
    for (int r = 4; r <= 6; ++r) EXPECT_EQ(Mismatches(r, r - 2, r - 2, r), std::set<int>{}) << "row " << r;
    EXPECT_EQ(Mismatches(2, 2, 2, 2), std::set<int>{}) << "rows left behind keep their values";
    MoveRowBlock(4, 6, -3, true);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(Mismatches(r, r + 1, r + 1, r), std::set<int>{}) << "row " << r;

    FillRow(MaxPositions - 1, 8);
    FillRow(MaxPositions, 9);
    MoveRowBlock(MaxPositions - 1, MaxPositions, 1, true);  // the last row falls off the tables
    EXPECT_EQ(Mismatches(MaxPositions, 8, 8, 9), std::set<int>{}) << "the row before the last moved into it";
}

TEST_F(UnitRowTest, ClearedRowsAreNewUnitsWithoutKicks) {
    Settings.NewHalfGap = 0.033;
    Settings.NewChamberShape = 'E';
    FillRow(4, 4);
    ClearUnitAndInput(4);
    EXPECT_EQ(UnitName[4], BlankName);
    EXPECT_EQ(UnitType[4], BlankType);
    EXPECT_EQ(UnitAlias[4], "");
    EXPECT_TRUE(NormalisedDef[4]);
    EXPECT_EQ(HalfGap[4], 0.033);
    EXPECT_EQ(ChamberShape3[4], 'E');
    EXPECT_EQ(QuadK[4], 0.0);
    EXPECT_EQ(RFFrequency[4], 0.0);
    EXPECT_EQ(KickMemory[7], 0.0);
    EXPECT_EQ(MisalignTilt[4], 0.0);
    EXPECT_EQ(BetaX[4], 1000.0 * 4 + 40 + 19 + 36 + 1 + 0.25) << "results are not a unit's to clear";

    ResetLatticeData(3, false);
    int k = 0;
    bool allClear = true;
    ForEachRowTable([&](auto& t, RowRole r) {
        ++k;
        if (r == RowRole::UnitData) return;
        if constexpr (IsPairTable<std::remove_reference_t<decltype(t)>>) allClear = allClear && t[8] == 0 && t[7] == 0;
        else allClear = allClear && t[4] == 0;
    });
    EXPECT_TRUE(allClear) << "the reset clears every kick, misalignment and result";
}

TEST_F(UnitRowTest, RollBackRestoresEveryTable) {
    for (int r = 1; r <= 3; ++r) FillRow(r, r);
    TStateBackup backup;
    backup.KeepRowTables();
    for (int r = 1; r <= 3; ++r) FillRow(r, 7);
    backup.Restore();
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(Mismatches(r, r, r, r), std::set<int>{}) << "row " << r;
}

// A backup of the leading rows writes back exactly those rows of every table, pair tables included, and
// leaves the rows beyond them as they are now; no rows keeps nothing.
TEST_F(UnitRowTest, RollBackOfLeadingRowsRestoresThoseRowsOnly) {
    for (int rows : {0, 1, 2, 4}) {
        SCOPED_TRACE(rows);
        for (int r = 1; r <= 5; ++r) FillRow(r, r);
        TStateBackup backup;
        backup.KeepRowTables(rows);
        for (int r = 1; r <= 5; ++r) FillRow(r, 9);
        backup.Restore();
        for (int r = 1; r <= rows; ++r) EXPECT_EQ(Mismatches(r, r, r, r), std::set<int>{}) << "row " << r;
        for (int r = rows + 1; r <= 5; ++r) EXPECT_EQ(Mismatches(r, 9, 9, 9), std::set<int>{}) << "row " << r;
    }
}

// Copies of leading rows reuse the block of an earlier copy: a smaller copy in a larger block, a copy made
// while another lives (nested roll-backs, the inner one refused) and a larger one after both each write back
// their own rows.
TEST_F(UnitRowTest, RollBacksInReusedBlocksRestoreTheirOwnRows) {
    for (int r = 1; r <= 6; ++r) FillRow(r, r);
    { TStateBackup big; big.KeepRowTables(6); }  // leaves its block for the next copy
    TStateBackup outer;
    outer.KeepRowTables(3);
    for (int r = 1; r <= 6; ++r) FillRow(r, 8);
    {
        TStateBackup inner;
        inner.KeepRowTables(5);
        for (int r = 1; r <= 6; ++r) FillRow(r, 9);
        inner.Restore();
    }
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(Mismatches(r, 8, 8, 8), std::set<int>{}) << "inner, row " << r;
    EXPECT_EQ(Mismatches(6, 9, 9, 9), std::set<int>{});
    outer.Restore();
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(Mismatches(r, r, r, r), std::set<int>{}) << "outer, row " << r;
    for (int r = 4; r <= 5; ++r) EXPECT_EQ(Mismatches(r, 8, 8, 8), std::set<int>{}) << "outer, row " << r;
    TStateBackup last;
    last.KeepRowTables(MaxPositions - 1);
    for (int r = 1; r <= 6; ++r) FillRow(r, 2);
    last.Restore();
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(Mismatches(r, r, r, r), std::set<int>{}) << "last, row " << r;
}

TEST_F(UnitRowTest, WholeRowTableStoreKeepsEveryUnitTable) {
    // Each row's path made for the row it holds, as a rebuild leaves it: a bend of one plane.
    for (int r = 1; r <= 3; ++r) {
        FillRow(r, r);
        BendAngleZ[r] = 0;
        TieAxisPathToRow(r);
    }
    int status = 0;
    SaveTempTables(status, 100, 101, 3);
    ASSERT_EQ(status, 1);
    for (int r = 1; r <= 3; ++r) FillRow(r, 8);
    int count = 0;
    LoadTempTables(status, 100, 101, count, -1);
    ASSERT_EQ(status, 1);
    EXPECT_EQ(count, 3);
    // The orbit's path through a magnet and the magnet's own values come back with the unit data, made for the
    // row read with them; the kicks and misalignments stay.
    std::set<int> pathPlaces, rowPlaces;
    int k = 0, bendZPlace = 0;
    ForEachRowTable([&](auto& t, RowRole) {
        ++k;
        if (static_cast<const void*>(&t) == static_cast<const void*>(&BendAngleZ)) bendZPlace = k;
        for (const void* p : {static_cast<const void*>(&AxisOffset), static_cast<const void*>(&AxisSlope),
                              static_cast<const void*>(&AxisCross), static_cast<const void*>(&AxisCrossSlope),
                              static_cast<const void*>(&AxisRoll), static_cast<const void*>(&AxisMagnet),
                              static_cast<const void*>(&AxisFaces), static_cast<const void*>(&AxisMomentum)})
            if (static_cast<const void*>(&t) == p) pathPlaces.insert(k);
        for (const void* p : {static_cast<const void*>(&AxisRowAngles), static_cast<const void*>(&AxisRowFaces),
                              static_cast<const void*>(&AxisRowLength), static_cast<const void*>(&AxisRowNormalised)})
            if (static_cast<const void*>(&t) == p) rowPlaces.insert(k);
    });
    ASSERT_EQ(pathPlaces.size(), 8u);
    ASSERT_EQ(rowPlaces.size(), 4u);
    std::set<int> changed = pathPlaces;
    changed.insert(rowPlaces.begin(), rowPlaces.end());
    changed.insert(bendZPlace);
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(Mismatches(r, r, 8, 8, FileRel), changed) << "row " << r;
        EXPECT_TRUE(AxisPathInForce(r)) << "row " << r;
        k = 0;
        ForEachRowTable([&](auto& t, RowRole) {
            ++k;
            if (pathPlaces.count(k)) {
                EXPECT_TRUE(HoldsSlot(t, r, k, r, FileRel)) << "row " << r << ", table " << k;
            }
        });
    }
}

// The tables that the format 4.0 record fills from its group of four, by type key; every other unit table is
// carried for every type.
std::set<const void*> GroupTablesOf(const std::string& key) {
    if (key == "THINQ") return {&ThinQuadKL};
    if (key == "MPOLE") return {&MultipoleKnL, &MultipoleOrder};
    if (key == "EPOLE") return {&EMultipoleKnL, &MultipoleOrder};
    if (key == "SKEWQ") return {&SkewQuadK};
    if (key == "SOLEN") return {&SolenoidK, &SolenoidEnd1, &SolenoidEnd2};
    if (key == "EBEND") return {&EBendAngleX, &EBendAngleZ};
    if (key == "EQUAD") return {&EQuadK};
    if (key == "RFCAV") return {&RFVoltage, &SyncPhase, &CavityMode, &RFFrequency};
    return {&BendAngleX, &BendAngleZ, &EdgeAngle1, &EdgeAngle2};
}
const std::set<const void*> AllGroupTables = {
    &ThinQuadKL, &MultipoleKnL, &MultipoleOrder, &EMultipoleKnL, &SkewQuadK, &SolenoidK, &SolenoidEnd1,
    &SolenoidEnd2, &EBendAngleX, &EBendAngleZ, &EQuadK, &RFVoltage, &SyncPhase, &CavityMode, &RFFrequency,
    &BendAngleX, &BendAngleZ, &EdgeAngle1, &EdgeAngle2};

TEST_F(UnitRowTest, LatticeFileRoundTripKeepsEveryUnitTableItsTypeCarries) {
    const std::string keys[] = {"QUADR", "THINQ", "MPOLE", "EPOLE", "SKEWQ", "SOLEN", "EBEND", "EQUAD", "RFCAV"};
    int n = 0;
    for (const std::string& key : keys) {
        ++n;
        FillRow(n, n);
        UnitType[n] = key;
        MultipoleOrder[n] = 3;
        SolenoidEnd1[n] = -1;
        SolenoidEnd2[n] = 1;
    }
    UnitCount = n;
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("row.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    ResetAllTables();
    ReadLatticeFile(Path("row.lat"), status, false);
    ASSERT_EQ(status, 0);
    for (int i = 1; i <= n; ++i) {
        SCOPED_TRACE(keys[i - 1]);
        const std::set<const void*> group = GroupTablesOf(keys[i - 1]);
        int k = 0;
        ForEachRowTable(RowRole::UnitData, [&](auto& t) {
            ++k;
            const void* p = &t;
            if (p == &UnitType || p == &MultipoleOrder || p == &SolenoidEnd1 || p == &SolenoidEnd2) return;
            // An exit face's own fringe integral is a value of the unit only where it is in force.
            if (p == &FringeIntExit && !ExitFringeOwn[i]) return;
            // A slice's mark means something only after a unit of its name and type, which these rows are not.
            if (p == &SliceOfPrevious) return;
            const bool carried = !AllGroupTables.count(p) || group.count(p);
            if (carried) {
                EXPECT_TRUE(HoldsSlot(t, i, k, i, FileRel)) << "table " << k << " lost";
            }
        });
        if (group.count(&MultipoleOrder)) {
            EXPECT_EQ(MultipoleOrder[i], 3);
        }
        if (group.count(&SolenoidEnd1)) {
            EXPECT_EQ(SolenoidEnd2[i] - SolenoidEnd1[i], 2);
        }
    }
}

// ---- A failed read changes nothing; counts from a file are bounded --------------------------------------------

class FailedReadTest : public UnitRowTest {
protected:
    // A checked lattice with every auxiliary kind, written by the program after change() has altered it.
    template <class F>
    std::string WriteWith(F change) {
        UnitCount = 2;
        UnitType[1] = "RFCAV";
        UnitName[1] = "CAV";
        UnitType[2] = "SCATR";
        UnitName[2] = "FOIL";
        LatticeChecked = true;
        AuxCavitySets[1].Name = "CAV";
        AuxScatterSets[1].Name = "FOIL";
        AuxScatterSets[1].Material = "Copper";
        AuxHelDipoleSets[1].Name = "HEL";
        AuxHelQuadSets[1].Name = "HQ";
        AuxWigglerSets[1].Name = "WIG";
        change();
        SaveFormat = 4.0;
        int status = -1;
        WriteLatticeFile(Path("f.lat"), status, false, 0);
        EXPECT_EQ(status, 0);
        ResetAllTables();
        return Path("f.lat");
    }
    // Distinct state before the read that the read must leave exactly so.
    void PrepareState() {
        for (int r = 1; r <= 4; ++r) FillRow(r, r);
        UnitCount = 4;
        LatticeName = "mine";
        IonName = "my ion";
        ChargeState = 3;
        LatticeChecked = true;
        StatusFlags[TwissValid] = true;
        AuxCavitySets[2].Name = "KEEP";
        AuxRFQData.Steps = 30;
        NotebookLines = {"mine"};
    }
    void ExpectStateKept() {
        for (int r = 1; r <= 4; ++r) EXPECT_EQ(Mismatches(r, r, r, r), std::set<int>{}) << "row " << r;
        EXPECT_EQ(UnitType[5], BlankType);
        EXPECT_EQ(UnitCount, 4);
        EXPECT_EQ(LatticeName, "mine");
        EXPECT_EQ(IonName, "my ion");
        EXPECT_EQ(ChargeState, 3);
        EXPECT_TRUE(LatticeChecked);
        EXPECT_TRUE(StatusFlags[TwissValid]);
        EXPECT_FALSE(StatusFlags[LatticePresent]);
        EXPECT_EQ(AuxCavitySets[1].Name, BlankName);
        EXPECT_EQ(AuxCavitySets[2].Name, "KEEP");
        EXPECT_EQ(AuxRFQData.Steps, 30);
        EXPECT_EQ(NotebookLines, std::vector<std::string>{"mine"});
    }
};

TEST_F(FailedReadTest, CountsOutsideTheirRangesAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        void (*change)();
        int status;
    };
    const Case cases[] = {
        {"cavity steps 2147483647", [] { AuxCavitySets[1].Steps = 2147483647; }, 1003},
        {"cavity steps 0", [] { AuxCavitySets[1].Steps = 0; }, 1003},
        {"cavity slices above steps", [] { AuxCavitySets[1].Slices = 13; }, 1003},
        {"scatterer steps 1000", [] { AuxScatterSets[1].Steps = 1000; }, 1003},
        {"scatterer slices -1", [] { AuxScatterSets[1].Slices = -1; }, 1003},
        {"RFQ steps huge", [] { AuxRFQData.Steps = 2000000000; }, 1003},
        {"RFQ slices 0", [] { AuxRFQData.Slices = 0; }, 1003},
        {"helical dipole slices 0", [] { AuxHelDipoleSets[1].Slices = 0; }, 1003},
        {"helical quadrupole slices huge", [] { AuxHelQuadSets[1].Slices = 99999; }, 1003},
        {"wiggler slices above the unit limit", [] { AuxWigglerSets[1].Slices = MaxUnits + 1; }, 1003},
        {"largest counts accepted",
         [] {
             AuxCavitySets[1].Steps = AuxCavitySets[1].Slices = MaxIntegrationSteps;
             AuxScatterSets[1].Steps = AuxScatterSets[1].Slices = MaxIntegrationSteps;
             AuxWigglerSets[1].Slices = MaxUnits;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAllTables();
        const std::string file = WriteWith(c.change);
        PrepareState();
        int status = -1;
        ReadLatticeFile(file, status, false);
        EXPECT_EQ(status, c.status);
        if (c.status != 0) {
            ExpectStateKept();
        } else {
            EXPECT_EQ(AuxCavitySets[1].Steps, MaxIntegrationSteps);
            EXPECT_EQ(UnitCount, 2);
        }
    }
}

TEST_F(FailedReadTest, EveryFailureStatusRestoresTheWholeState) {
    const std::string file = WriteWith([] {});
    const std::string good = ReadAll(file);
    auto lines = Lines(good);
    struct Case {
        const char* name;
        std::string content;
        int status;
    };
    auto with = [&](std::size_t at, const std::string& v) {
        auto l = lines;
        l[at] = v;
        return Crlf(l);
    };
    const std::size_t firstLength = 6 + 3;  // header, then name, alias and type of unit 1
    const Case cases[] = {
        {"bad number in a unit", with(firstLength, "1.2.3"), 106},
        {"bad number in the beam block", with(6 + 2 * 21 + 3, "x"), 106},
        {"file cut inside the notebook count", good.substr(0, good.size() - 5), StatusLastLineOpen},
        {"file cut after the units", Crlf({lines.begin(), lines.begin() + 6 + 2 * 21}), StatusFileEndsEarly},
        {"newer format", with(4, "437"), 1001},
        {"eddy count 26", with(6 + 2 * 21 + 3 + 53, "26"), 1003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAllTables();
        WriteAll(Path("g.lat"), c.content);
        PrepareState();
        int status = -1;
        ReadLatticeFile(Path("g.lat"), status, false);
        EXPECT_EQ(status, c.status);
        ExpectStateKept();
    }
}

}  // namespace
}  // namespace latticor::testing
