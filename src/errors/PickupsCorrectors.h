// Beam position monitors and orbit correctors of a plane: the families they are drawn from, the status lists
// that an owner window keeps for them, and the builder of the global monitor and corrector tables.
#pragma once

#include "core/Tables.h"
#include "errors/CalcLat7.h"

namespace latticor {

// Monitor list statuses: 1 used, 0 zero-set ("SetZero"), -3 removed. Corrector list statuses: 1 available,
// -1 discounted and removed ("Dis-Rem"), -2 discounted and usable ("Dis-Use"), -3 removed.
enum class PuRole { Monitor = 0, Corrector = 1 };

// True when unit i belongs to the family of the plane ('H', otherwise vertical) and role: by type HPU/HVPU,
// VPU/HVPU, HCORR/HVCOR or VCORR/HVCOR, or in the backup mode every QUADR.
bool InPickupFamily(int i, char plane, PuRole role, bool byType);
// The number of units of that family among positions 1..N.
int PickupFamilySize(char plane, PuRole role, bool byType);

// The monitor and corrector status lists of one owner window: entry o of a list belongs to the o-th unit of
// its family in lattice order; units beyond the 123rd of a family have no entry and are never used.
struct TPickupCorrectorLists {
    char Plane = 'H';  // the plane being corrected

    TCorrectionInts& Status(char plane, PuRole role, bool byType) { return status_[ListIndex(plane, role, byType)]; }
    const TCorrectionInts& Status(char plane, PuRole role, bool byType) const {
        return status_[ListIndex(plane, role, byType)];
    }
    // Number of available units of the family (at most 103), shown as the total available.
    int& Count(char plane, PuRole role, bool byType) { return count_[ListIndex(plane, role, byType)]; }
    int Count(char plane, PuRole role, bool byType) const { return count_[ListIndex(plane, role, byType)]; }
    // The lattice holds at least one unit of the by-type family.
    bool& TypesPresent(char plane, PuRole role) { return typesPresent_[PairIndex(plane, role)]; }
    bool TypesPresent(char plane, PuRole role) const { return typesPresent_[PairIndex(plane, role)]; }
    // The user's choice: true the element types, false the quadrupole entries (backup mode).
    bool& UseTypes(char plane, PuRole role) { return useTypes_[PairIndex(plane, role)]; }
    bool UseTypes(char plane, PuRole role) const { return useTypes_[PairIndex(plane, role)]; }

private:
    static int PairIndex(char plane, PuRole role) { return (plane == 'H' ? 0 : 2) + static_cast<int>(role); }
    static int ListIndex(char plane, PuRole role, bool byType) {
        return 2 * PairIndex(plane, role) + (byType ? 0 : 1);
    }
    Table<TCorrectionInts, 0, 7> status_;
    Table<int, 0, 7> count_;
    Table<bool, 0, 3> typesPresent_;
    Table<bool, 0, 3> useTypes_;
};

// The lists of a new owner for the current lattice: entries 1..103 = 1 and 104..123 = -3 in all eight
// lists, the family counts (at most 103 each), the presence flags, the by-type choices equal to the presence
// flags, and the plane 'H'.
void InitPickupCorrectorLists(TPickupCorrectorLists& lists);

// Rebuilds MonitorCount, MonitorPos, MonitorStatus, CorrectorCount, CorrectorPos and CorrectorStatus for the
// plane from the lists of its chosen modes, in beam order: monitors of status 1 or 0, correctors of status 1,
// -1 or -2; removed units are skipped, and at most 103 of each are taken.
void FindMonitorsAndCorrectors(char plane, const TPickupCorrectorLists& lists);

}  // namespace latticor
