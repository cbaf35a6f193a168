// The orbit tables as a tracking window found them when it opened: its particles and closed orbits pass through
// them while it tracks, and it gives them back when it closes, so that the trajectory and closed-orbit tables of
// the working window show again what they showed before (the stored lattice copies keep only the transverse
// pairs of the units, not the exit nor the longitudinal pairs).
#pragma once

#include "core/Globals.h"

namespace latticor {

class TKeptOrbitTables {
public:
    TKeptOrbitTables() : x_(OrbitX), z_(OrbitZ), long_(OrbitLong) {}
    void Restore() const {
        OrbitX = x_;
        OrbitZ = z_;
        OrbitLong = long_;
    }

private:
    PosPairTable x_, z_, long_;
};

}  // namespace latticor
