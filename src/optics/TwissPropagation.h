// Uncoupled linear optics along the lattice: the periodic Twiss functions and dispersion of a ring or matched
// section from the decoupled one-turn matrix, their forward propagation with phase advances, emittances,
// momentum spread and transmission, the backward propagation of a transfer line's entry values, and the tunes.
#pragma once

namespace latticor {

// Multiple-scattering growth of the Twiss values over a group of scatterer slices starting at pos (the beam
// kernel supplies it): status 1 done, 2 not a scatterer, 3 the beam stopped, pos then the stopping position.
using TScatterTwissGrowthFn = void (*)(int& pos, int& status, int set);
// Installs the scattering growth used by PropagateTwiss; without it a scatterer of real material stops the
// propagation with an error instead of being passed without its scattering.
void SetScatterTwissGrowth(TScatterTwissGrowthFn fn);

// Periodic start values at position 1 from the decoupled one-turn matrix in slot N+2. cosX, cosZ: the half
// traces, returned in every case. Sets PeriodicSolution; writes nothing when a half trace has magnitude >= 1. A
// one-turn matrix made singular by a unit is refused (RefuseSingularPlaneBlocks) before anything is written; the
// units are looked through only where a half trace is not below 1 or a block is not plainly invertible.
void PeriodicTwiss(double& cosX, double& cosZ);

// Propagates the values at position a through units a..b (a = b: the whole lattice 1..N). status 1 done,
// 2 refused (b < a, nothing written), 3 an absorber stopped the beam. Sets the tunes (or total phase advances).
void PropagateTwiss(int a, int b, int& status);

// Carries the Twiss values and dispersion at position `from` back to position `to` (< from). status 1 done,
// 2 refused when coupling elements, rotation planes or scatterers are present, BackEmittanceBeyondLimit when an
// emittance carried back through RF units passes the limit of every emittance (EmittanceRefusal): the entry
// would hold a beam no file or dialog takes, and the tables written are not to be used.
constexpr int BackEmittanceBeyondLimit = 4;
void BackPropagateTwiss(int from, int to, int& status);

}  // namespace latticor
