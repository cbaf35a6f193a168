// Subdivision of units into consecutive slices of the same kind, so that results and plots can be had
// inside long elements and space-charge kicks can be applied often enough.
#pragma once

namespace latticor {

// allUnits false: every eligible unit named as the unit at unitIndex is cut into sliceCount slices.
// allUnits true: every eligible unit is cut into the fewest slices no longer than maxSliceLength [m] (> 0).
// Eligible: a length other than 0 and a type other than RFCAV, RFQC1..RFQC8, SCATR, MATRX, EDEFL, MHELB, MHELQ,
// DWIGG. Slices of a normalised bend share its angle; end slices of a bend with edge angles and of a solenoid
// keep the element's ends and get names of their own (name + "<" and name + ">"). The rows after a cut unit
// move with their kicks and misalignments; the cut unit's kicks stay once, on its own row (the last slice), and
// every slice is misaligned as the unit was.
// status 1 when the call ended normally; 3 when the lattice could not be saved first, or when the slices do
// not fit or no end-slice name can be made: the lattice is then restored as it was.
void SubdivideUnits(int& status, int unitIndex, bool allUnits, double maxSliceLength, int sliceCount);

}  // namespace latticor
