// The integration steps of each slice of an RF element cut into several units, shared by the element
// matrices, the energy profile and the tracker so that the three integrate the same steps.
#pragma once

namespace latticor {

// The steps of slice j = 1..slices of an RF element integrated in steps steps: every step is integrated, the
// remainder of steps / slices going one each to the first slices.
int RfSliceSteps(int steps, int slices, int j);

}  // namespace latticor
