// Insertion of the eddy-current units.
#include "beam/EddyUnits.h"

#include <numbers>
#include <string>

#include "beam/UnitInsertion.h"
#include "core/AuxSets.h"
#include "core/Globals.h"

namespace latticor {

// Ties eddy-current data sets to magnets and brackets those magnets with thin multipoles. All
// functions work on the shared one-based unit tables, and a set belongs to a magnet through its
// name. Insertion renumbers the units behind it, so an index taken before EddyCurrentsOn may
// afterwards point at another unit.
bool IsEddyMagnet(int i) { return UnitType[i] == "SBEND" || UnitType[i] == "RBEND" || UnitType[i] == "QUADR"; }

int EddySetNumber(int i) {
    const int k = EddySetOfUnit(i);
    return k >= 1 ? k : 0;
}

int AnchorEddySetsByName() {
    int k = 1;
    while (k <= AuxSetCount && !(AuxEddySets[k].Name == BlankName)) {
        int first = 0;
        for (int i = 1; i <= UnitCount && first == 0; ++i)
            if (UnitName[i] == AuxEddySets[k].Name && IsEddyMagnet(i)) first = i;
        if (first == 0) {
            DeleteEddySet(k, AuxEddySets[k].Name.view());  // the next set moves up into k
            continue;
        }
        AuxEddySets[k].UnitIndex = first;
        ++k;
    }
    // The loop ends with k one past the last set kept, so no sets give 0.
    return k - 1;
}

void EddyCurrentsOn(int& status) {
    for (int i = 1; i <= UnitCount; ++i) {
        const bool bend = UnitType[i] == "SBEND" || UnitType[i] == "RBEND";
        if (!bend && !(UnitType[i] == "QUADR")) continue;
        if (UnitCount >= 5000) {
            status = EddyUnitsNoRoom;
            return;
        }
        const int s = EddySetNumber(i);
        if (s == 0) continue;
        if (UnitCount >= 4998) {
            status = EddyUnitsNoRoom;
            return;
        }
        const std::string outer = InsertedUnitName(s, 4, '~', bend ? "ecDE" : "ecOC");
        const std::string inner = InsertedUnitName(s, 4, '~', bend ? "ecSX" : "ecQU");
        const int outerOrder = bend ? 5 : 4, innerOrder = bend ? 3 : 2;
        // A vertical bend's units act in its own plane: rolled by pi/2.
        const double roll = bend && BendAngleZ[i] != 0 ? std::numbers::pi / 2 : 0.0;
        // From here row i no longer holds the magnet, which is why its type, set and roll are read
        // above. With the magnet at 10, the first pair takes 10 and 11, the magnet moves to 12 and
        // the second pair takes 13 and 14.
        MoveUnitRowsUp(i, 2, false);
        MakeThinMultipole(i, outerOrder, outer, 0, false);
        MakeThinMultipole(i + 1, innerOrder, inner, 0, false);
        MoveUnitRowsUp(i + 3, 2, false);
        MakeThinMultipole(i + 3, innerOrder, inner, 0, false);
        MakeThinMultipole(i + 4, outerOrder, outer, 0, false);
        for (const int k : {i, i + 1, i + 3, i + 4}) RollAngle[k] = roll;
        i += 4;  // on to the unit that followed the magnet
    }
}

}  // namespace latticor
