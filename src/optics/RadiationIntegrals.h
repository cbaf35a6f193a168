// The five synchrotron-radiation integrals of a ring summed over its lattice from the current Twiss tables:
// I1 (momentum compaction), I2 and I3 from the bends, wigglers and helical dipoles, I4 per bending plane and I5
// from the dispersion and Twiss functions through the bends.
#pragma once

namespace latticor {

// I1 [m], I2 [m-1], I3 [m-2]. I1 is the lattice's own compaction integral from its dispersion tables (for a ring
// C / GammaTransition^2 of its analysis), whatever analysis set GammaTransition last.
void RadiationIntegralsBends(double& I1, double& I2, double& I3);
// I4 of the horizontal and of the vertical bends [m-1] (edges included) and I5 [m-1], from exact averages of
// D and H over each bend body under D'' + K D = h (horizontal) or -h (vertical).
void RadiationIntegralsTwiss(double& I4x, double& I4z, double& I5);
// The same with I5 split into the shares of the horizontal (I5x) and the vertical bends (I5z), I5 = I5x + I5z.
void RadiationIntegralsTwiss(double& I4x, double& I4z, double& I5, double& I5x, double& I5z);

// The weights of the directions across the bends (each bend's y_t, the direction of its photons' opening angle
// that no dispersion excites), 2x2 in (x, z) with trace 1, each magnetic bend weighed by its share of I3; a
// lattice without such bends counts as flat (wzz = 1).
void AcrossBendWeights(double& wxx, double& wxz, double& wzz);

// The radiation integrals of the two normal modes of a ring whose units couple x and z, from the one-turn
// matrix of its element matrices (not from the Twiss tables): mode k's I4 from its own part of the periodic
// dispersion, I5 from its invariant H_k of the whole dispersion, the integral over the ring of its beta across
// the bends (AcrossBendWeights) and its tune. Mode 1 is the one with the larger share of x.
struct TModeRadiationIntegrals {
    double I4[2]{};     // [m-1]
    double I5[2]{};     // [m-1]
    double IBeta[2]{};  // [m2]
    double Tune[2]{};   // fractional tunes in [0, 1)
};
constexpr int ModeIntegralsDone = 0;
constexpr int ModeIntegralsUncoupled = 1;     // no unit couples the planes: the lab planes' integrals hold
constexpr int ModeIntegralsNoModes = 2;       // the one-turn block has no two separate stable modes
constexpr int ModeIntegralsNoDispersion = 3;  // the one-turn block leaves the dispersion undefined
// Returns the status; out is written only with ModeIntegralsDone.
int RadiationIntegralsModes(TModeRadiationIntegrals& out);

}  // namespace latticor
