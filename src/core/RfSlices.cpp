// The integration steps of each slice of an RF element.
#include "core/RfSlices.h"

namespace latticor {

int RfSliceSteps(int steps, int slices, int j) { return steps / slices + (j <= steps % slices ? 1 : 0); }

}  // namespace latticor
