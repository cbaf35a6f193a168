// Products of element matrices along the lattice: the full 6x6 product over a stretch (wrapping round the end
// of a ring), the decoupled horizontal and vertical plane-block products, the longitudinal product with the
// dispersion-corrected R56, and the small block routines shared by the sigma-matrix code.
#pragma once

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
// skipped, and a unit with transverse cross-plane terms counts as a drift when the lattice holds coupling
// elements or rotation planes.
void DecoupledProductRange(int a, int b, TMatrix6& MX, TMatrix6& MZ);
// M := R(a) with its dispersion-corrected R56, then its longitudinal block premultiplied by the longitudinal
// blocks of the following units (ROTPL skipped).
void LongProductRange(int a, int b, TMatrix6& M);
// The whole-lattice product of units 1..n into slot n+1 and its decoupled plane blocks into slot n+2.
void StoreLatticeProducts(int n);
// M := R(i) x M.
void PremultElemMatrix(int i, TMatrix6& M);
// MX, MZ premultiplied by the plane blocks of unit i (the coupled-unit rule of DecoupledProductRange).
void PremultPlaneBlocks(int i, TMatrix6& MX, TMatrix6& MZ);
// The longitudinal block of M premultiplied by [[R55, R56c], [R65, R66]] of unit i.
void PremultLongBlock(int i, TMatrix6& M);
// MX, MZ := the plane blocks of unit i; a SKEWQ or SOLEN unit gives drift blocks of its length.
void LoadDecoupledBlocks(int i, TMatrix6& MX, TMatrix6& MZ);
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
