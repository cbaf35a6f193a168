// The integration steps of each slice of an RF element cut into several units, and the cells and steps of an RF
// cavity, shared by the element matrices, the energy profile and the tracker so that the three integrate the
// same field in the same steps.
#pragma once

namespace latticor {

// The steps of slice j = 1..slices of an RF element integrated in steps steps: every step is integrated, the
// remainder of steps / slices going one each to the first slices.
int RfSliceSteps(int steps, int slices, int j);

// The cells of an RF cavity of length L [m] at frequency fMHz for a particle of speed beta [c]: a cavity
// longer than one synchronous cell (half the distance beta lambda the particle travels in one RF period) is a
// standing-wave structure of round(2 L / (beta lambda)) cells in pi mode; at least 1.
int CavityCells(double L, double fMHz, double beta);
// The steps that integrate a cavity of `cells` cells given `steps` (at least 1): a structure of several cells
// takes at least 12 a cell, so that every step resolves the field of its cell and the RF period the particle
// sees in it; a single gap takes the steps given.
int CavityIntegrationSteps(int steps, int cells);

// The RF cavity whose first unit is at position i as every integrator takes it: its cavity set (< 1: none, the
// default field, 12 steps, one slice, the unit's length), its slices clipped to the lattice, its whole length
// [m], its cells for the reference momentum p [GeV/c per nucleon] at its entrance, and the steps that integrate
// them (one for a cavity of no length, a thin gap).
struct TCavityElement {
    int Set = -1;
    int Slices = 1;
    int Steps = 12;
    int Cells = 1;
    double Length = 0;
};
TCavityElement CavityElementAt(int i, double p);

}  // namespace latticor
