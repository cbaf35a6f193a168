// The integration steps of each slice of an RF element, and the steps and length of an RF cavity.
#include "core/RfSlices.h"

#include <algorithm>

#include "core/AuxSets.h"
#include "core/Globals.h"

namespace latticor {

int RfSliceSteps(int steps, int slices, int j) { return steps / slices + (j <= steps % slices ? 1 : 0); }

TCavityElement CavityElementAt(int i) {
    TCavityElement e;
    e.Set = CavitySetOfUnit(i);
    if (e.Set >= 1) {
        e.Slices = AuxCavitySets[e.Set].Slices;
        e.Steps = AuxCavitySets[e.Set].Steps;
    }
    e.Slices = std::clamp(e.Slices, 1, std::max(1, UnitCount + 1 - i));
    // The cavity is as long as its units.
    e.Length = e.Set >= 1 ? SlicedElementLength(i, e.Slices, AuxCavitySets[e.Set].TotalLength) : UnitLength[i];
    // A cavity of no length is a thin gap, crossed in one step.
    e.Steps = e.Length == 0 ? 1 : std::max(e.Steps, 1);
    return e;
}

}  // namespace latticor
