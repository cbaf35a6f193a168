// The misalignment memory's random and systematic additions: five per-unit tables (shifts [m], angles and tilt
// [rad]) that the element tracker applies when asked to. Callers reseed the generator; these routines never do.
#pragma once

#include <string_view>

namespace latticor {

// Adds, at every position of the series (an empty name, "ALL" or "all" selects every unit but drifts, any
// other name the units of exactly that name), five draws TruncGaussRandom(cut, amplitude) in the order
// MisalignX, MisalignZ, MisalignXAngle, MisalignZAngle, MisalignTilt. Shows "No members of series were found
// in the lattice" under "WARNING" when no unit was selected; returns the number of positions changed.
int AddRandomMisalignments(std::string_view series, double cut, double shiftX, double shiftZ, double angleX,
                           double angleZ, double tilt);
// Adds the five values themselves to the same tables of every position of the series.
int AddSystematicMisalignments(std::string_view series, double shiftX, double shiftZ, double angleX, double angleZ,
                               double tilt);
// The five tables at positions 1..N set to 0.
void ClearMisalignments();
// The misalignment memory and both misalignment error sets cleared: tables 0, series names 12 blanks, every
// number 0 including the random set's Cut (the misalignment window's purge).
void PurgeMisalignmentMemory();

}  // namespace latticor
