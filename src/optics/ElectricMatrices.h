// First-order matrix builders of the electrostatic units: bends (EBEND, and EPOLE of order -1, 0, 1), thin-gap
// deflectors (EDEFL) and multipoles (EPOLE).
#pragma once

namespace latticor {

// Electrostatic bend with toroidal electrodes of transverse curvature c [1/m] (its auxiliary set; 0 for
// cylindrical electrodes): bend-plane K = h^2 (2 - beta^2) - c h, other plane K = c h. An EPOLE of order 1 or -1
// is the bend of its frame (EDipoleAngleXOf, EDipoleAngleZOf), with h = knL / L in these strengths.
void EBendMatrix(int i, double AoverM);
// Thin-gap deflector over the chord of its parabolic path.
void EDeflectorMatrix(int i, double AoverM);
// Electrostatic multipole: dipoles as bends, quadrupoles as (skew) quadrupoles, higher orders as drifts.
void EMultipoleMatrix(int i, double AoverM);

}  // namespace latticor
