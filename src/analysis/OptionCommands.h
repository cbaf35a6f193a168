// The calculation options of the ring and line windows: two-dimensional space charge of a coasting beam
// (incoherent or coherent) and synchrotron radiation, switched on and off with the recalculation of the optics.
#pragma once

namespace latticor {

class TAnalysisWindow;

// Clears both space-charge switches, the image and cage switches and the space-charge strengths.
void ClearSpaceChargeSwitches();

// The equilibrium emittances of a ring with radiation at the lattice entrance: horizontal and vertical [pi mm
// mrad] and longitudinal [pi mm dp/p, with the longitudinal functions at position 1].
struct TEquilibriumEmittances {
    double X = 0, Z = 0, Long = 0;
    int Status = 0;  // RadiationDone, or RadiationNoModes (X and Z left 0)
};
// The transverse emittances from the radiation integrals of the ring (RingRadiationIntegrals): of each plane
// with its own bends' share of I5, or of each normal mode of a ring whose units couple the planes (Long left 0).
TEquilibriumEmittances EquilibriumTransverse();
// The longitudinal emittance from the momentum spread of the radiation equilibrium and the longitudinal
// functions at position 1: eps = 1e6 sigma_dp^2 beta_L / (1 + alpha_L^2).
double EquilibriumLongitudinal();

}  // namespace latticor
