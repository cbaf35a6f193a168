// The refusal of a one-turn matrix that has no inverse, at the entry of the periodic solutions: such a matrix
// comes from a unit whose own matrix is singular (a zero or undefined matrix), and a "solution" taken from it
// would be arbitrary. The refusal names the first such unit and the lattice.
#pragma once

namespace latticor {

// Refuses (RefuseUndefined) the decoupled one-turn matrix when a unit's horizontal or vertical plane block, as
// the decoupled product takes it, has a determinant of 0 or not a number, naming the first such unit.
void RefuseSingularPlaneBlocks();

// Refuses the transverse one-turn matrix when a unit's transverse 4x4 block has a determinant of 0 or not a
// number, naming the first such unit.
void RefuseSingularTransverse();

// Whether a 2x2 plane block of a unit (a b / c d) has no inverse: a determinant below 1e-12, or not a number.
bool SingularPlaneBlock(double a, double b, double c, double d);
// Refuses the propagation of the Twiss functions through unit i, whose plane block is singular, naming the unit
// and the lattice.
[[noreturn]] void RefuseSingularStep(int i);

// Refuses the longitudinal one-turn matrix when a unit's longitudinal block (R55, R56 with its dispersion
// correction, R65, R66), as the longitudinal product takes it, has a determinant of 0 or not a number.
void RefuseSingularLongBlocks();

}  // namespace latticor
