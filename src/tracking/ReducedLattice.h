// The reduced lattice of the Poincare maps: every linear stretch of the ring condensed to one matrix unit, the
// non-linear units and the map unit copied, stored behind the lattice and rotated to begin at the map unit.
#pragma once

namespace latticor {

// Per-position optics carried by each reduced row from the lattice position where its unit begins.
constexpr int ReducedRowValueCount = 17;

// Builds the reduced lattice into slots UnitCount+4 .. ExtraRowsLast, its exit row "EXIT" at ExtraRowsLast+1
// (with the product of all reduced rows) and the decoupled product at ExtraRowsLast+2. MapPosition (1..N) is
// the unit at whose entrance the map is taken; it becomes -1, with nothing written, when the tables have no
// room (they hold the reduced lattice of every lattice of up to MaxUnits units). The element matrices
// and optics of the lattice must be current. With passages (the map turn of normal precision) the particles cross
// the magnets integrated for their momentum: those magnets keep rows of their own. Without (the turn about a
// closed orbit of high precision, by matrices) only the non-linear units and the map unit do.
void BuildReducedLattice(int& MapPosition, bool passages = true);

// The lattice unit that reduced row `row` copies (the map unit and the non-linear units), 0 for a condensed
// stretch or a row outside the reduced lattice last built.
int ReducedRowUnit(int row);

// True when unit i ends a linear stretch of the reduced lattice for a map taken at mapPosition: a sextupole
// strength, a multipole of order 3 or more (normal or skew), the map unit itself, and with passages a bend,
// quadrupole, skew quadrupole, solenoid or electrostatic unit that the tracking passes for the particle's momentum,
// a magnet rebuilt about an off-axis orbit among them.
bool IsReducedStopUnit(int i, int mapPosition, bool passages = true);

}  // namespace latticor
