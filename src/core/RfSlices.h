// The integration steps of each slice of an RF element cut into several units, and the steps and length of an
// RF cavity, shared by the element matrices, the energy profile and the tracker so that the three integrate the
// same field in the same steps.
#pragma once

namespace latticor {

// The steps of slice j = 1..slices of an RF element integrated in steps steps: every step is integrated, the
// remainder of steps / slices going one each to the first slices.
int RfSliceSteps(int steps, int slices, int j);

// The RF cavity whose first unit is at position i as every integrator takes it: one gap, of its cavity set
// (< 1: none, the default field, 12 steps, one slice, the unit's length), its slices clipped to the lattice, its
// whole length [m] and the steps that integrate it (at least 1; one for a cavity of no length, a thin gap).
struct TCavityElement {
    int Set = -1;
    int Slices = 1;
    int Steps = 12;
    double Length = 0;
};
TCavityElement CavityElementAt(int i);

}  // namespace latticor
