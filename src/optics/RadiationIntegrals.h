// The five synchrotron-radiation integrals of a ring summed over its lattice from the current Twiss tables:
// I1 (momentum compaction), I2 and I3 from the bends, wigglers and helical dipoles, I4 per bending plane and I5
// from the dispersion and Twiss functions through the bends.
#pragma once

namespace latticor {

// I1 [m], I2 [m-1], I3 [m-2]. I1 = C / GammaTransition^2, 0 when the transition energy is imaginary (-1) or
// undefined (0).
void RadiationIntegralsBends(double& I1, double& I2, double& I3);
// I4 of the horizontal and of the vertical bends [m-1] (edges included) and I5 [m-1], from exact averages of
// D and H over each bend body under D'' + K D = h (horizontal) or -h (vertical).
void RadiationIntegralsTwiss(double& I4x, double& I4z, double& I5);
// The same with I5 split into the shares of the horizontal (I5x) and the vertical bends (I5z), I5 = I5x + I5z.
void RadiationIntegralsTwiss(double& I4x, double& I4z, double& I5, double& I5x, double& I5z);

}  // namespace latticor
