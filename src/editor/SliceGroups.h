// Sliced element groups: the checks that bring every run of slices of an RF cavity, RFQ cell, scatterer,
// helical dipole, helical quadrupole or wiggler to the slice count of its data (repairing runs that editing
// has broken), and the purges that delete auxiliary sets holding nothing but default data.
#pragma once

namespace latticor {

// status 1: nothing was wrong; 2: a run was repaired and the kind's "STOP" message shown. UnitCount is the
// real count while they run and 5001 afterwards.
void CheckScatterGroups(int& status);
void CheckCavityGroups(int& status);
void CheckHelDipoleGroups(int& status);
void CheckHelQuadGroups(int& status);
void CheckWigglerGroups(int& status);
// oldSlices: the RFQ slice count before the RFQ dialog changed it. status 3: no RFQ cell in the lattice.
void CheckRFQGroups(int& status, int oldSlices);

void PurgeScatterSets();
void PurgeMatrixSets();
void PurgeCavitySets();
void PurgeHelDipoleSets();
void PurgeEBendSets();
void PurgeHelQuadSets();
void PurgeWigglerSets();

}  // namespace latticor
