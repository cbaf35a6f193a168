// The high-precision rebuild of the Poincare map lattice: for a new dp/p the off-momentum closed orbit is
// found on the full lattice, the lattice is rebuilt round it at the off-momentum reference momentum and the
// reduced lattice is made again from the map unit; particles are then tracked about that orbit.
#pragma once

#include <functional>

#include "tracking/MapTurn.h"

namespace latticor {

class TComponent;

// Codes of a rebuild beside MapTurnDone and those of the one-turn map (101 off-momentum matrices failed,
// 618 no room for the reduced rows, 100 the nominal strengths could not be restored).
enum : int {
    MapRebuildStoreUnreadable = 1100,  // the lattice of store 191 could not be read back, or the strengths saved
    MapRebuildNoRoomForOrbitUnits = 619,
    MapRebuildOrbitNotClosed = 1101,
};

// The reference at position 1 when the map window opened: kinetic energy [GeV per nucleon], momentum [GeV/c
// per nucleon] and the beam's momentum offset there, and whether that lattice was rebuilt about an off-axis orbit.
// Every rebuild starts from it, so off-momentum factors never accumulate, and the window gives it back with the
// lattice it opened on.
struct TMapReference {
    double KinEnergy = 0, Momentum = 0, MomentumOffset = 0;
    bool OffAxisOrbit = false;  // the lattice the window opened on was rebuilt about an off-axis orbit
    void Capture();
    void Restore() const;
};

// Rebuilds for s.StepDpP, the dp/p at the map unit against the magnets' reference momentum there: the lattice the
// map window opened on (store MapLatticeFile, unitCount units), its optics, the off-momentum closed orbit of the
// turn from the map unit to itself (the units before it take the momentum the turn brings round), closed with
// the energy profile's offsets against the map unit in the strengths at every dp/p, 0 included (closeRefused is
// asked when a plane did not close: true ends the rebuild with MapRebuildOrbitNotClosed), the lattice round that
// orbit at the orbit's momentum, with its energy profile from the orbit's momentum at unit 1, and the reduced
// lattice from the map unit, found again by its name behind the orbit units inserted before it; MapClosedOrbit
// becomes the orbit at the map unit. Returns MapTurnDone or a failure code.
int RebuildHighPrecision(TMapTurnState& s, TComponent* owner, int unitCount, const TMapReference& reference,
                         const std::function<bool(double dpp)>& closeRefused);

}  // namespace latticor
