// Beta modulation by the thin quadrupole kicks of the kick memory: per position the beta change with the kicks
// (absolute and relative) and the change of the total phase advance, for table 8 and its plot.
#pragma once

namespace latticor {

// OrbitX / OrbitZ pairs 1..N+1 := (delta beta [m], delta beta / beta); first member of pair N+2 := the change of
// Mu[N+1] [rad]; -999.0 everywhere when the perturbed ring has no periodic solution. The unperturbed optics are
// back in the tables afterwards.
void BetatronModulation();

}  // namespace latticor
