// Combining the slices of divided units: every run of consecutive units that share a name is merged back into
// one unit as long as the run, named after the run with the slice count in braces ("D1{3}").
#pragma once

#include <vector>

namespace latticor {

// Merges every run of exactly count units named like row a, from row a to UnitCount, into one unit each;
// UnitCount falls by count - 1 per merged run. A type that cannot be merged changes nothing, nor does a run
// through which a rebuilt lattice's orbit passes off the magnets' axes (CarriesAxisPath). The merged unit keeps
// row a's fields with the fringe integrals of the run's two ends (the entry face of its first slice, the exit
// face of its last), the sum of the run's kicks and the misalignments of the run's first slice, and the series'
// auxiliary sets under its new name (copied when the old name still occurs).
void CombineRun(int a, int count);

// Merges the runs of lattice units 1..UnitCount (the real count) whose length is not 0 and whose type is not
// one that is sliced by its auxiliary data, a user matrix, an electrostatic deflector or an RBEND.
void CombineDividedUnits();

// Whether rows 1..5001 hold a unit of a kind that the subdivision commands never cut (RF cavities, RFQ cells,
// scatterers, user matrices, electrostatic deflectors, helical elements, wigglers) or, withRBend, an RBEND,
// which combining never merges.
bool HoldsUncutKinds(bool withRBend);

// The first rows of the runs of slices that CombineDividedUnits leaves as they are only because a rebuilt
// lattice's orbit passes through them off the magnets' axes; asked after the combining.
std::vector<int> PathRunsLeftWhole();

}  // namespace latticor
