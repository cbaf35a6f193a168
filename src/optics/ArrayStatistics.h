// Scans of the per-position tables (extremes, means, rms deviations, the same at the beam-position monitors),
// axis rounding for plots, chamber extents, normalised coordinates and dispersion, and beam half-widths.
#pragma once

#include "core/Globals.h"

namespace latticor {

// Sentinels of the monitor statistics over a range without monitors.
constexpr double NoPickupMax = -9999.0;
constexpr double NoPickupValue = 9999.0;

// Extremes scan start..end + 1 (callers pass N to include the exit slot); means and rms deviations scan
// start..end. column: 1 the first member of a pair, 2 the second. The tables are only read.
double ArrayMax(const PosTable& a, int start, int end);
double ArrayMin(const PosTable& a, int start, int end);
int IntArrayMax(const PosIntTable& a, int start, int end);
double PairArrayMax(const PosPairTable& a, int start, int end, int column);
double PairArrayMin(const PosPairTable& a, int start, int end, int column);
double PairArraySpan(const PosPairTable& a, int start, int end, int column);
double PairArrayAbsMax(const PosPairTable& a, int start, int end, int column);
// Extremes of the normalised member (X or X') of pairs (u, u'); with MultiTurn the Twiss values of the same
// unit on the first turn.
double NormPairArrayMaxX(const PosPairTable& a, int start, int end, int column);
double NormPairArrayMinX(const PosPairTable& a, int start, int end, int column);
double NormPairArrayMaxZ(const PosPairTable& a, int start, int end, int column);
double NormPairArrayMinZ(const PosPairTable& a, int start, int end, int column);
double ArrayMean(const PosTable& a, int start, int end);
double PairArrayMean(const PosPairTable& a, int start, int end, int column);
double ArrayRmsDev(const PosTable& a, int start, int end, double v);
double PairArrayRmsDev(const PosPairTable& a, int start, int end, int column, double v);

// Orbit readings (first member of OrbitX or OrbitZ) at HPU, VPU and HVPU units.
double PickupMax(int start, int end, bool horizontal);
double PickupMin(int start, int end, bool horizontal);
double PickupSpan(int start, int end, bool horizontal);
double PickupMean(int start, int end, bool horizontal);
double PickupRmsDev(int start, int end, bool horizontal, double v);

// The full scale of an axis for a largest magnitude |x|: the first value of the ladder 0.10 D, 0.15 D, .. 1.00 D
// (D a power of ten) at least a tenth of a ladder step above |x|, so that a curve's maximum lies inside the
// frame (0.3 gives 0.35, 10 gives 15, 23.4 gives 25); 0 gives 1.
double NiceAxisStep(double x);
// Rounds max and min to an axis of 11 steps.
void NiceAxisRange(double& max, double& min);
// Symmetric plot limit from the extremes of the chosen member of X and Z over start..end + 1.
void OrbitPlotLimit(double& limit, const PosPairTable& x, const PosPairTable& z, int start, int end, int column,
                    bool normalised);

// Largest chamber half-apertures [m] over the lattice, plain and divided by sqrt(beta) [m^0.5].
void ApertureExtent(double& hx, double& hz);
void NormalisedApertureExtent(double& hx, double& hz);
double NormRightWallMax();
double NormLeftWallMin();
double NormUpperWallMax();
double NormLowerWallMin();

// Normalised dispersion at position i: Dn = D / sqrt(beta), Dn' = sqrt(beta) D' + alpha D / sqrt(beta).
void NormalisedDispersion(double& dnX, double& dnXp, double& dnZ, double& dnZp, int i);
// In place, at position I - J: X = x / sqrt(beta), X' = sqrt(beta) x' + alpha x / sqrt(beta), and the inverse.
void NormaliseCoords(double& x, double& xp, double& z, double& zp, int I, int J);
void DenormaliseCoords(double& x, double& xp, double& z, double& zp, int I, int J);
void NormaliseX(double& u, double& up, int I, int J);
void NormaliseZ(double& u, double& up, int I, int J);
void NormaliseLong(double& u, double& up, int I, int J);

// One-sigma half-widths [mm] from beta [m] and the emittance [pi mm mrad], or from the sigma matrix when the
// lattice holds coupling elements or rotation planes.
double HalfWidthX(int i);
double HalfWidthZ(int i);
double HalfLengthLong(int i);
double HalfSpreadLong(int i);
// Envelope half-widths [m]: the one-sigma values times the numbers of standard deviations.
void EnvelopeHalfWidths(double& hx, double& hz, int i);
void LongEnvelopeHalfWidths(double& hl, double& hd, int i);
// Half-widths [m] from the dispersion and half the full momentum spread.
void DispersionHalfWidths(double& dx, double& dz, int i);

}  // namespace latticor
