// The element-matrix pass: the first-order 6x6 matrix of every unit by its type, series reuse, the thin
// quadrupole kicks of the kick memory, and the whole-lattice products in the slots behind the last unit.
#pragma once

namespace latticor {

// Slots 1..N of the matrix tables by unit type (a series member whose definition and entry energy equal the
// first member's shares its matrix where the type allows), the quadrupole kicks when withKicks and kicks are set, then the full product in slot N+1
// and the decoupled product in slot N+2.
void ElemMatrices(bool withKicks);
// The matrix of position i alone, without reuse and without products; the last unit takes the exit kicks too.
void ElemMatrix(int i, bool withKicks);
// True when the matrix of the first earlier unit of the same name and roll was copied into slot i; it is
// copied only when that unit's definition and entry energy equal those of i.
bool ReuseEarlierMatrix(int i);
// The thin quadrupole kicks (kx, kz) [m-1] of the kick memory at the entrance of unit i: R(i) := R(i) x K,
// each plane's lens applied when its own kick is not 0.
void ApplyQuadKicks(int i);
// The thin quadrupole kicks of the lattice exit N + 1, after the last unit: R(N) := K x R(N).
void ApplyExitQuadKicks();
// The thin quadrupole kicks of every position 1..N + 1.
void ApplyAllQuadKicks();
// The matrix of a ROTPL unit: the frame rotation by its RollAngle.
void RotationPlaneMatrix(int i);

}  // namespace latticor
