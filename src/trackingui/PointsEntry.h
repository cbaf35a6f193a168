// The "Points" touch of the distribution and map windows: one particle typed in, or a particle or map file
// read, appended to the particle store.
#pragma once

namespace latticor {

class TComponent;

// The points dialog, then the coordinate dialog or the open dialog; typed coordinates are normalised ones when
// normalised is set and are de-normalised at lattice position `position`. A file that cannot be read is shown
// under "STOP". Returns true when particles were added (stored and live count them).
bool AddPointsThroughDialogs(TComponent* owner, bool normalised, int position, int& stored, int& live);

}  // namespace latticor
