// The owner of the shared kick memory, changed only together with the values it owns.
#include "core/KickMemoryKind.h"

#include "core/Reset.h"
#include "core/ShellServices.h"

namespace latticor {

namespace {

TKickKind Owner = TKickKind::None;

// The data-sheet table of each kind's kicks.
int KindTable(TKickKind kind) {
    switch (kind) {
        case TKickKind::Dipole: return 6;
        case TKickKind::Quad: return 9;
        case TKickKind::Skew: return 21;
        case TKickKind::None: break;
    }
    return 0;
}

}  // namespace

TKickKind KickMemoryKind() { return Owner; }

bool KickMemoryHolds(TKickKind kind) { return kind != TKickKind::None && Owner == kind; }

bool KickMemoryHeldByOther(TKickKind kind) { return Owner != TKickKind::None && Owner != kind; }

void GiveKickMemoryTo(TKickKind kind) {
    if (kind != Owner) KickMemory.Fill(0);
    Owner = kind;
}

void SetKickMemoryKind(TKickKind kind) {
    GiveKickMemoryTo(kind);
    if (const int table = KindTable(kind)) InvalidateResults(table);
}

void ClearKickMemory() {
    for (int k = 1; k <= 2 * (UnitCount + 1); ++k) KickMemory[k] = 0;
}

TKickMemoryHold::TKickMemoryHold() : kind_(Owner), values_(KickMemory) {}

void TKickMemoryHold::Restore() const {
    Owner = kind_;
    KickMemory = values_;
}

}  // namespace latticor
