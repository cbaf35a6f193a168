// Reset of the global tables to the empty state, deletion of the run's temporary files by category, and the
// clearing of dataset flags that depend on a changed dataset.
#pragma once

namespace latticor {

// from >= 1: clears positions from..5003 of every per-position table; from <= 0: the whole reset.
void ResetLatticeData(int from, bool atStartUp);
void DeleteTempFiles(bool latticeCopies, bool trajectories, bool orbits, bool twiss, bool envelopes, bool wVectors,
                     bool geometry);
// d: number of the data-sheet table whose dataset changed.
void InvalidateResults(int d);

}  // namespace latticor
