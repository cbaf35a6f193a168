// The path of the reference orbit through magnets that it crosses off their own axes, kept per position with
// the unit (as its kicks and misalignments are) for a lattice rebuilt about an off-axis or distorted orbit.
#pragma once

#include "core/Globals.h"

namespace latticor {

// The orbit's offset [m] and slope [rad] from the magnet's axis in the bend plane, [2i-1] at the entry of
// position i, [2i] at its exit; zero for every other unit.
inline PosPairTable AxisOffset;
inline PosPairTable AxisSlope;

}  // namespace latticor
