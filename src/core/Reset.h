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
// Clears both members of every transverse kick in KickMemory, positions 1..N + 1: the lattice exit N + 1
// holds the exit half of the last unit's error kicks.
void ClearKickMemory();
// True when a kick kind other than that of flag (DipoleKicksSet, QuadKicksSet or SkewKicksSet) holds the shared
// KickMemory, whose values then are not kicks of flag's kind.
bool KickMemoryHeldByOther(int flag);
// Clears KickMemory, with the "KICKS PURGED" box, when another kind than that of flag holds it, so that a
// command working on flag's kind never takes those values for its own; true when it did.
bool PurgeForeignKicks(int flag);
// Marks KickMemory as holding the kicks of flag's kind (DipoleKicksSet, QuadKicksSet or SkewKicksSet): sets
// flag and clears the other kinds' flags and the results built on the memory.
void SetKickMemoryKind(int flag);

}  // namespace latticor
