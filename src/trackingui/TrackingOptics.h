// The optics recomputation of the tracking window and its dialogs after the lattice was restored or
// subdivided: coupled or uncoupled as the analysis is, with the stages whose tables are valid.
#pragma once

namespace latticor {

class TComponent;

// Returns the status of CalcOptics or CalcCoupledOptics (1 done).
int RecomputeTrackingOptics(TComponent* owner);

}  // namespace latticor
