// Longitudinal Twiss-like functions of a bunched beam (beta, alpha, phase advance and emittance in the
// (l, dp/p) plane) for a ring from its periodic solution and for a line from its entry values, the synchrotron
// tune, and the RF adjustment that sets cavity voltages and synchronous phases so that a ring closes in momentum.
#pragma once

namespace latticor {

// Energy gain of the RF cavities of positions a..b (the beam kernel supplies it): writes MomentumOffset up to b
// and the synchronous phases of the following cavities of the section, returns MomentumOffset[b].
using TCavitySectionGainFn = double (*)(int a, int b);
// Energy-straggling growth of the longitudinal functions over a group of scatterer slices starting at pos:
// status 1 done, 2 not a scatterer, 3 the beam stopped (pos then the stopping position).
using TScatterLongGrowthFn = void (*)(int& pos, int& status, int set);
void SetCavitySectionGain(TCavitySectionGainFn fn);
void SetScatterLongGrowth(TScatterLongGrowthFn fn);

// Forms the longitudinal one-turn block with the dispersion-corrected R56 (stored in slot N+3 when the tables
// hold it) and returns its half trace cosS; when |cosS| < 1 the periodic BetaLong[1], AlphaLong[1] of that block are written. Sets
// LongPeriodicSolution. A unit whose longitudinal block is singular is refused (RefuseSingularLongBlocks) before
// anything is written, where the one-turn block gives no solution or is not plainly invertible.
void PeriodicLongTwiss(double& cosS);
// Propagates the longitudinal functions from a through b (a = b: 1..N) and sets TuneY. status 1 done,
// 2 refused (b < a, nothing written), 3 an absorber stopped the beam.
void PropagateLongTwiss(int a, int b, int& status);
// Carries the longitudinal values at `from` back to `to` (< from); MuLong[from] := 0 in every case.
// status 1 done, 2 refused when coupling elements, rotation planes or scatterers are present,
// BackEmittanceBeyondLimit (TwissPropagation.h) when the emittance carried back passes the limit of every
// emittance.
void BackPropagateLongTwiss(int from, int to, int& status);

// Adjusts voltages and synchronous phases of a ring section by section so that the momentum closes.
// status 3 when it cannot (a section without voltage, no sign change over the phase bracket, or the phase
// search reached its iteration cap); 1 after a phase search; left as the caller set it when nothing had to be
// adjusted or the lattice holds no cavity.
void AdjustRingRf(int& status);
// Phase search of the RF section first..last whose energy balance starts at position start; lowerBracket:
// phases in (-pi/2, pi/2), else (pi/2, 3 pi/2) [rad]. status 1 found, 3 no sign change or the cap was reached.
void AdjustCavityPhase(int start, int first, int last, int& status, bool lowerBracket);
// Bisection of the phase search between phase1 and phase2 [rad] until |offset| <= tol; returns the phase and
// the momentum offset there. Gives up after BisectionCap halvings: the result is then false.
constexpr int BisectionCap = 200;
bool BisectCavityPhase(int start, int first, int last, double phase1, double phase2, double offsetAtPhase1,
                       double tol, double& offset, double& phase);
// SyncPhase[first] := phase [rad], then the momentum offset at the section end.
double SectionOffsetAtPhase(int start, int first, int last, double phase);

}  // namespace latticor
