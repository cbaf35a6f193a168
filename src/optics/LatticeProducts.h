// Products of element matrices along the lattice: the full 6x6 product over a stretch (wrapping round the end
// of a ring), the decoupled horizontal and vertical plane-block products, the longitudinal product with the
// dispersion-corrected R56, and the small block routines shared by the sigma-matrix code.
#pragma once

#include <array>

#include "core/OrbitAxis.h"
#include "optics/MatrixStore.h"

namespace latticor {

// Stretch convention: b >= a takes units a..b; b < a wraps, a..N then 1..b; a = b is unit a alone.
// Plane blocks: rows 1-2, columns 1-3 of a record (position, slope; columns position, slope, dp/p), with an
// implied third row (0, 0, 1).

// M := R(b) x ... x R(a) over the stretch.
void MatrixProductRange(int a, int b, TMatrix6& M);
// M := the product over the stretch of the units' matrices with their rows 5 and 6 those of the unit matrix:
// the motion of a particle whose momentum deviation and path length are held fixed. Its 4x4 block is the product
// of the units' 4x4 blocks, column 6 the dispersion the stretch generates, as the coupled Teng-Edwards, sigma
// and dispersion propagation step them; the full product differs from it wherever an RF cavity turns the path
// length into a momentum change (R65), which feeds the dispersion back into the transverse rows.
void TransverseProductRange(int a, int b, TMatrix6& M);
// Scales the 4x4 block of M to determinant 1 and returns the factor applied, or 0 (M unchanged) when the
// determinant is not positive. A cavity that makes up the radiation loss damps both planes alike (adiabatic
// damping): the one-turn block is then sqrt(p0 / p1) times a symplectic block, whose modes the ring has.
double ScaleToUnitDeterminant4(TMatrix6& M);
// MX, MZ := the horizontal and vertical plane-block products over the stretch; ROTPL units after the first are
// skipped, and a coupling unit (CouplingUnitAsDrift) counts as a drift when the lattice holds coupling elements or
// rotation planes.
void DecoupledProductRange(int a, int b, TMatrix6& MX, TMatrix6& MZ);
// M := R(a) with its dispersion-corrected R56, then its longitudinal block premultiplied by the longitudinal
// blocks of the following units (ROTPL skipped).
void LongProductRange(int a, int b, TMatrix6& M);
// The whole-lattice product of units 1..n into slot n+1 and its decoupled plane blocks into slot n+2.
void StoreLatticeProducts(int n);
// M := R(i) x M.
void PremultElemMatrix(int i, TMatrix6& M);
// MX, MZ premultiplied by the plane blocks of unit i (scaled by PlaneBlockScales), or by a drift's where the lattice
// scan found coupling or rotated units and CouplingUnitAsDrift takes the unit as one.
void PremultPlaneBlocks(int i, TMatrix6& MX, TMatrix6& MZ);
// The longitudinal block of M premultiplied by [[R55, R56c], [R65, R66]] of unit i.
void PremultLongBlock(int i, TMatrix6& M);
// MX, MZ := the plane blocks of unit i, as PremultPlaneBlocks takes them; a SKEWQ or SOLEN unit gives drift blocks
// of its length also before the lattice scan.
void LoadDecoupledBlocks(int i, TMatrix6& MX, TMatrix6& MZ);
// Whether the uncoupled optics (the periodic product and the Twiss propagation alike) take unit i as a drift of its
// length, its coupling left to the coupling coefficients: a skew quadrupole or a solenoid, and, while the lattice
// holds coupling or rotated units, a unit whose matrix couples the planes (a rotation plane keeps its blocks). On a
// lattice without rotated units a magnet of a kind that keeps the planes apart couples only by rounding of a roll of
// a multiple of pi/2 or by a roll the rebuild about an off-axis orbit gave it (to the orbit, where the orbit leaves
// the mid-plane, or to a feed-down's phase): it keeps its plane blocks, the normal part of its gradient, unless its
// own roll makes it a skew quadrupole (a thick one rebuilt as a quadrupole rolled by pi/4).
bool CouplingUnitAsDrift(int i);
// The factors (x, z) by which the uncoupled optics scale the 2x2 plane blocks of unit i where it is not taken as a
// drift: for a magnet that CouplingUnitAsDrift keeps by its blocks although its matrix couples the planes, 1/sqrt
// of each block's determinant, which the coupling moves from 1 at its second order, so that the blocks are
// symplectic as the Twiss functions need and the functions carried around a ring close on the periodic ones; 1
// for every other unit (and position past the last unit, and before the lattice scan found coupling).
std::array<double, 2> PlaneBlockScales(int i);
// Whether PlaneBlockScales may give a factor other than 1 on the lattice as scanned: coupling found, no rotated
// units.
bool PlaneBlocksScaled();
// The roll [rad] of the magnet at i against the lattice: its unit's, less the roll of its unit against the
// magnet's own frame that a path kept by the rebuild about an off-axis orbit holds.
inline double MagnetOwnRoll(int i) { return RollAngle[i] + AxisRoll[i]; }
// On a lattice with coupling elements and without rotated units, the skew part of the gradient that its own roll
// gives a quadrupole, bend or thin quadrupole at i (k sin 2psi, normalised, m-2 for a thick magnet, m-1 for a thin
// one), which the coupling coefficients take as a skew quadrupole's; 0 for any other unit.
double SkewPartOfRoll(int i);
// Writes MX and MZ into slot i with every transverse cross-plane entry and R15..R45 set to 0; rows 5 and 6 of
// the slot are left as they are.
void StoreDecoupledMatrix(const TMatrix6& MX, const TMatrix6& MZ, int i);
// All 36 entries of slot src copied to slot dst.
void CopyElemMatrix(int src, int dst);
// A := A x B over the upper-left n x n blocks.
void MultiplyMatrixN(int n, const TMatrix6& B, TMatrix6& A);
// Transposes the upper-left n x n block in place; nothing for n < 2 or n > 6.
void TransposeMatrixN(int n, TMatrix6& M);
// S := M S M^T over the upper-left 4x4 blocks; the other entries of S keep their values.
void TransformMatrix4(const TMatrix6& M, TMatrix6& S);
// Sigma11[i] .. Sigma44[i] := the upper-left 4x4 block of M.
void StoreSigmaMatrix(const TMatrix6& M, int i);
// The upper-left 4x4 block of M := the sigma matrix of position i; the other entries of M keep their values.
void LoadSigmaMatrix(int i, TMatrix6& M);
// R51 DispX + R52 DispPrimeX + R53 DispZ + R54 DispPrimeZ + R56 of unit i, the dispersion at its entrance.
double DispersionCorrectedR56(int i);

}  // namespace latticor
