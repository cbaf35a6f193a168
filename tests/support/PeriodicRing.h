// The periodic optics of the ring in the tables as the ring window's uncoupled analysis has them, for the tests
// of the libraries that build on the optics: the periodic Twiss functions at the start, propagated through every
// unit. The element matrices must be computed before.
#pragma once

#include "core/Globals.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {

// True when the ring has a periodic solution and the propagation through its units succeeded.
inline bool PeriodicRingOptics() {
    WorkingWindow = "ring";
    ClosedRing = true;
    double cx = 0, cz = 0;
    PeriodicTwiss(cx, cz);
    if (!PeriodicSolution) return false;
    int status = 0;
    PropagateTwiss(1, UnitCount, status);
    return status == 1;
}

}  // namespace latticor::testing
