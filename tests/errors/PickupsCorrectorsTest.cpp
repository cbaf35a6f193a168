// Monitor and corrector families, the lists of a new owner and the global tables built from them.
#include "errors/PickupsCorrectors.h"

#include <string>
#include <vector>

#include "ErrorsFixtures.h"

namespace latticor::testing {
namespace {

// Pins how monitors and correctors are picked from a lattice for one plane. Most tests append
// units, let InitPickupCorrectorLists fill a set of per-family status lists, change some entries,
// and call FindMonitorsAndCorrectors, which rewrites the global position, status and count tables
// that are then checked. The order matters: the lists are counted from the lattice, so units must
// exist before the lists are filled, and the global tables follow a changed list only after
// another call for that plane.
class PickupsCorrectorsTest : public ErrorsTest {
protected:
    // D HPU QF VCORR HVPU QD HVCOR HCORR VPU: positions 1..9.
    static void MixedLattice() {
        for (const char* t : {"DRIFT", "HPU", "QUADR", "VCORR", "HVPU", "QUADR", "HVCOR", "HCORR", "VPU"})
            AddUnit(std::string("U") + t, t, 0.1);
    }
    // The correction tables count from 1, so entries 1..count are copied and anything beyond the
    // count is ignored.
    static std::vector<int> Positions(const TCorrectionInts& pos, int count) {
        std::vector<int> v;
        for (int k = 1; k <= count; ++k) v.push_back(pos[k]);
        return v;
    }
};

TEST_F(PickupsCorrectorsTest, FamiliesByPlaneRoleAndMode) {
    MixedLattice();
    TPickupCorrectorLists lists;
    InitPickupCorrectorLists(lists);
    struct Case {
        char plane;
        bool monitorsByType, correctorsByType;
        std::vector<int> monitors, correctors;
    };
    // By type, a plane takes its own units plus the combined ones: HVPU at 5 and HVCOR at 7 appear
    // in both planes. With a flag false the family is the quadrupoles at 3 and 6, whichever the
    // plane.
    const Case cases[] = {
        {'H', true, true, {2, 5}, {7, 8}},
        {'V', true, true, {5, 9}, {4, 7}},
        {'H', false, true, {3, 6}, {7, 8}},
        {'V', true, false, {5, 9}, {3, 6}},
        {'H', false, false, {3, 6}, {3, 6}},  // every quadrupole both monitor and corrector
    };
    // The same lists serve all cases, so each call must replace the global tables of the case
    // before, including when the families change size or mode.
    for (const Case& c : cases) {
        lists.UseTypes(c.plane, PuRole::Monitor) = c.monitorsByType;
        lists.UseTypes(c.plane, PuRole::Corrector) = c.correctorsByType;
        FindMonitorsAndCorrectors(c.plane, lists);
        EXPECT_EQ(Positions(MonitorPos, MonitorCount), c.monitors) << c.plane << c.monitorsByType;
        EXPECT_EQ(Positions(CorrectorPos, CorrectorCount), c.correctors) << c.plane << c.correctorsByType;
        for (int k = 1; k <= MonitorCount; ++k) EXPECT_EQ(MonitorStatus[k], 1);
        for (int k = 1; k <= CorrectorCount; ++k) EXPECT_EQ(CorrectorStatus[k], 1);
    }
}

TEST_F(PickupsCorrectorsTest, ANewOwnerCountsFamiliesAndOffersTheFirst103) {
    MixedLattice();
    for (int k = 1; k <= 110; ++k) AddUnit("BPM", "HPU", 0.0);
    TPickupCorrectorLists lists;
    // A leftover status, placed before the lists are filled, shows that filling overwrites old
    // entries; entry 50 is expected to be 1 below.
    lists.Status('V', PuRole::Corrector, false)[50] = -1;
    InitPickupCorrectorLists(lists);
    EXPECT_EQ(lists.Plane, 'H');
    // HPU at 2, HVPU at 5 and the 110 added at 10..119 make 112, and the count stops at 103.
    EXPECT_EQ(lists.Count('H', PuRole::Monitor, true), 103) << "112 units, at most 103 available";
    EXPECT_EQ(lists.Count('V', PuRole::Monitor, true), 2);
    EXPECT_EQ(lists.Count('H', PuRole::Corrector, false), 2);
    EXPECT_TRUE(lists.TypesPresent('V', PuRole::Corrector));
    EXPECT_TRUE(lists.UseTypes('H', PuRole::Monitor));
    for (char plane : {'H', 'V'})
        for (PuRole role : {PuRole::Monitor, PuRole::Corrector})
            for (bool byType : {true, false}) {
                // The statuses do not depend on the family's size: even a family of two units has
                // 1 in entries 1..103 and -3 in 104..123.
                const TCorrectionInts& l = lists.Status(plane, role, byType);
                EXPECT_EQ(l[1], 1);
                EXPECT_EQ(l[50], 1);
                EXPECT_EQ(l[103], 1);
                EXPECT_EQ(l[104], -3);
                EXPECT_EQ(l[123], -3);
            }
    FindMonitorsAndCorrectors('H', lists);
    EXPECT_EQ(MonitorCount, 103);
    // Monitors 1 and 2 are at 2 and 5, and from the third on monitor k sits at k + 7, so the 103rd
    // is at 110.
    EXPECT_EQ(MonitorPos[103], 9 + 101) << "the 103rd horizontal monitor";

    // A lattice without horizontal correctors offers only the backup mode.
    ResetAllTables();
    AddUnit("Q", "QUADR", 0.2);
    AddUnit("P", "HPU", 0.0);
    InitPickupCorrectorLists(lists);
    EXPECT_FALSE(lists.TypesPresent('H', PuRole::Corrector));
    // With no HCORR or HVCOR in the lattice the type mode is switched off by the filling itself,
    // and the quadrupole at 1 becomes the only corrector.
    EXPECT_FALSE(lists.UseTypes('H', PuRole::Corrector));
    FindMonitorsAndCorrectors('H', lists);
    EXPECT_EQ(CorrectorCount, 1);
    EXPECT_EQ(CorrectorPos[1], 1);
}

TEST_F(PickupsCorrectorsTest, StatusesSkipRemovedUnitsAndKeepTheOthers) {
    MixedLattice();
    for (int k = 1; k <= 4; ++k) AddUnit("C", "HCORR", 0.0);  // positions 10..13
    TPickupCorrectorLists lists;
    InitPickupCorrectorLists(lists);
    TCorrectionInts& mon = lists.Status('H', PuRole::Monitor, true);
    mon[1] = 0;  // HPU at 2: zero-set
    mon[2] = -3;  // HVPU at 5: removed
    // List entries go by order within the family, not by lattice position: the six horizontal
    // correctors at 7, 8, 10, 11, 12, 13 are entries 1..6.
    TCorrectionInts& cor = lists.Status('H', PuRole::Corrector, true);
    cor[1] = -1;  // HVCOR at 7
    cor[2] = -3;  // HCORR at 8
    cor[3] = -2;  // HCORR at 10
    cor[5] = 7;   // no status of the lists: left out
    FindMonitorsAndCorrectors('H', lists);
    EXPECT_EQ(Positions(MonitorPos, MonitorCount), (std::vector<int>{2}));
    EXPECT_EQ(MonitorStatus[1], 0);
    // Entry 2 (position 8) is removed and entry 5 (position 12) has an unknown status, so the four
    // others close up without gaps.
    EXPECT_EQ(Positions(CorrectorPos, CorrectorCount), (std::vector<int>{7, 10, 11, 13}));
    EXPECT_EQ(CorrectorStatus[1], -1);
    // Statuses move along with their units: entry 3 of the list, position 10, becomes corrector 2
    // and brings its -2.
    EXPECT_EQ(CorrectorStatus[2], -2);
    EXPECT_EQ(CorrectorStatus[3], 1);
    EXPECT_EQ(CorrectorStatus[4], 1);
    EXPECT_EQ(CorrectorPos[5], 0) << "rebuilt from scratch";
    // The vertical plane has its own lists: the HVPU at 5 is a vertical monitor still.
    FindMonitorsAndCorrectors('V', lists);
    EXPECT_EQ(Positions(MonitorPos, MonitorCount), (std::vector<int>{5, 9}));
}

TEST_F(PickupsCorrectorsTest, UnitsBeyondThe123rdOfAFamilyAreLeftOut) {
    for (int k = 1; k <= 130; ++k) AddUnit("P", "VPU", 0.0);
    TPickupCorrectorLists lists;
    InitPickupCorrectorLists(lists);
    TCorrectionInts& mon = lists.Status('V', PuRole::Monitor, true);
    // The lists end at entry 123, so the units at 124..130 have no status and cannot be chosen,
    // even though 30 earlier removals leave room for them.
    for (int o = 1; o <= 123; ++o) mon[o] = o <= 30 ? -3 : 1;  // 93 kept, units 31..123
    FindMonitorsAndCorrectors('V', lists);
    EXPECT_EQ(MonitorCount, 93);
    EXPECT_EQ(MonitorPos[1], 31);
    EXPECT_EQ(MonitorPos[93], 123);
}

}  // namespace
}  // namespace latticor::testing
