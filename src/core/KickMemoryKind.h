// The owner of the shared kick memory: the dipole, quadrupole and skew-quadrupole kicks take turns in KickMemory,
// and the kind whose values it holds is kept here, changed only together with the values.
#pragma once

#include "core/Globals.h"

namespace latticor {

// The kind of kicks KickMemory holds; None for a memory that holds no kicks (all values 0).
enum class TKickKind : int { None, Dipole, Quad, Skew };

// The kind holding KickMemory.
TKickKind KickMemoryKind();
// Whether kind (not None) holds KickMemory.
bool KickMemoryHolds(TKickKind kind);
// Whether a kind other than kind holds KickMemory, whose values then are not kicks of kind.
bool KickMemoryHeldByOther(TKickKind kind);

// The one change of the owner: KickMemory passes to kind, and when kind is not the kind holding it the values go
// with the old kind (both members of positions 1..N + 1 and the rest of the table cleared), so that no kind ever
// takes another's values and a memory held by none is empty. Passing it to its holder keeps the values.
void GiveKickMemoryTo(TKickKind kind);
// GiveKickMemoryTo(kind), then clears the results built on the memory (the follow-up of the kind's data-sheet
// table: 6 dipole, 9 quadrupole, 21 skew-quadrupole kicks).
void SetKickMemoryKind(TKickKind kind);
// Clears both members of every transverse kick in KickMemory, positions 1..N + 1 (the lattice exit N + 1 holds
// the exit half of the last unit's error kicks); the kind keeps the memory.
void ClearKickMemory();

// The kind and the values of the kick memory as they are now, put back together by Restore.
class TKickMemoryHold {
public:
    TKickMemoryHold();
    void Restore() const;

private:
    TKickKind kind_;
    PosPairTable values_;
};

}  // namespace latticor
