// Monitor and corrector families, the owners' status lists and the global monitor and corrector tables.
#include "errors/PickupsCorrectors.h"

#include <string_view>

#include "core/Globals.h"

namespace latticor {

bool InPickupFamily(int i, char plane, PuRole role, bool byType) {
    const std::string_view t = UnitType[i].view();
    // The backup mode ignores plane and role, so one quadrupole can serve as monitor and corrector
    // in both planes.
    if (!byType) return t == "QUADR";
    const bool h = plane == 'H';
    if (role == PuRole::Monitor) return h ? (t == "HPU" || t == "HVPU") : (t == "VPU" || t == "HVPU");
    return h ? (t == "HCORR" || t == "HVCOR") : (t == "VCORR" || t == "HVCOR");
}

int PickupFamilySize(char plane, PuRole role, bool byType) {
    int n = 0;
    for (int i = 1; i <= UnitCount; ++i)
        if (InPickupFamily(i, plane, role, byType)) ++n;
    return n;
}

void InitPickupCorrectorLists(TPickupCorrectorLists& lists) {
    lists.Plane = 'H';
    for (char plane : {'H', 'V'}) {
        for (PuRole role : {PuRole::Monitor, PuRole::Corrector}) {
            for (bool byType : {true, false}) {
                TCorrectionInts& list = lists.Status(plane, role, byType);
                // Entries are filled whatever the family's size; those past its last unit are
                // harmless, since CollectFamily reads an entry only when it meets a unit for it.
                for (int o = 1; o <= CorrectionListSize; ++o) list[o] = o <= SolverSize ? 1 : -3;
                const int size = PickupFamilySize(plane, role, byType);
                // A family of 110 units counts as 103, matching the entries that start as 1.
                lists.Count(plane, role, byType) = size < SolverSize ? size : SolverSize;
            }
            lists.TypesPresent(plane, role) = PickupFamilySize(plane, role, true) > 0;
            // Without any unit of the proper type the choice starts as false, which selects the
            // quadrupoles.
            lists.UseTypes(plane, role) = lists.TypesPresent(plane, role);
        }
    }
}

namespace {

// Walks the family of the plane's chosen mode and enters the units whose status is kept.
template <typename Keep>
int CollectFamily(char plane, PuRole role, const TPickupCorrectorLists& lists, TCorrectionInts& pos,
                  TCorrectionInts& status, Keep keep) {
    const bool byType = lists.UseTypes(plane, role);
    const TCorrectionInts& list = lists.Status(plane, role, byType);
    // The whole table is cleared first, so a shorter selection leaves no positions of an earlier
    // one behind its count.
    for (int k = 1; k <= CorrectionListSize; ++k) {
        pos[k] = 0;
        status[k] = 0;
    }
    int count = 0, o = 0;
    for (int i = 1; i <= UnitCount && count < SolverSize; ++i) {
        if (!InPickupFamily(i, plane, role, byType)) continue;
        // The index advances for every family unit, before the status is tested, so that entries
        // stay tied to their units: with statuses 1, -3, 1 the third unit reads list[3] but is
        // stored at pos[2].
        if (++o > CorrectionListSize) break;  // no list entry beyond the 123rd unit of a family
        const int s = list[o];
        if (!keep(s)) continue;
        ++count;
        pos[count] = i;
        status[count] = s;
    }
    return count;
}

}  // namespace

void FindMonitorsAndCorrectors(char plane, const TPickupCorrectorLists& lists) {
    MonitorCount = CollectFamily(plane, PuRole::Monitor, lists, MonitorPos, MonitorStatus,
                                 [](int s) { return s == 1 || s == 0; });
    // Available correctors enter with status 1, which PickBestCorrector does not regard as a
    // candidate; ResetCorrectorCandidates has to turn them into 0 before a selection.
    CorrectorCount = CollectFamily(plane, PuRole::Corrector, lists, CorrectorPos, CorrectorStatus,
                                   [](int s) { return s == 1 || s == -1 || s == -2; });
}

}  // namespace latticor
