// The refusal of a one-turn matrix that has no inverse, before the periodic solutions write anything: such a
// matrix comes from a unit whose own matrix is singular (a zero or undefined matrix), and a "solution" taken from
// it would be arbitrary. The refusal names the first such unit and the lattice. The units are looked through only
// where the one-turn block itself is not plainly invertible or gives no solution (OneTurnBlockInvertible), so that
// a solution that succeeds costs no walk over the lattice.
#pragma once

#include <cmath>

namespace latticor {

// Whether a one-turn block (row-major, 2x2 or 4x4) is plainly invertible: its determinant is finite and above a
// millionth of 1 plus the sum of the magnitudes of its terms (its Leibniz products). A unit of a singular
// matrix leaves the product a determinant below 1e-12 times the other units' (ratios of momenta), or of 0 but for
// the product's rounding, some 1e-13 of those terms; a regular ring's is a ratio of momenta near 1 and of the
// order of its terms. OneTurnDeterminantPlain takes the determinant and that sum.
inline bool OneTurnDeterminantPlain(double det, double terms) {
    // A determinant that is not a number fails the comparison; an infinite one has terms of infinite sum.
    constexpr double share = 1e-6;
    return std::fabs(det) > share * (1.0 + terms);
}
inline bool OneTurnBlockInvertible(double a, double b, double c, double d) {
    return OneTurnDeterminantPlain(a * d - b * c, std::fabs(a * d) + std::fabs(b * c));
}
bool OneTurnBlockInvertible(const double (&m)[16]);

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
