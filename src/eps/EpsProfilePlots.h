// EPS body of the beam-profile plots along s: transverse trajectories (display code GH), longitudinal
// trajectories (GK), closed orbits (GO), transverse envelopes (GE) and the longitudinal envelope in its five
// units (E5 m, E6 ns, E7 RF degrees, E8 dp/p, E9 keV), redrawn from the stored graphs of their family with the
// lattice bar and, on request, the chamber walls.
#pragma once

#include <string_view>

#include "eps/EpsFile.h"

namespace latticor {

// upperVMax, lowerVMax: full scales of the upper graph (axis 1400) and the lower graph (axis 400), in the
// unit the code shows (m, m^1/2 when normalised; for GK the lower scale is dp/p, written in per mille).
// status: 0 when every stored graph was read. positionCount is not used.
void EpsProfilePlot(int& status, TEpsFile& file, int first, double upperVMax, double lowerVMax, int last,
                    int graphNumber, int positionCount, int horzGridIntervals, int vertGridIntervals,
                    bool allGraphs, bool wall, bool showUpper, bool showLower, bool normalised);

// The chamber walls of the unit at position - wrapOffset between x0 and x1 as step outlines (su, sl drawing
// units per metre, or per m^1/2 when normalised).
void EpsWallProfile(TEpsFile& file, int position, int wrapOffset, double x0, double x1, double su, double sl,
                    int last, bool showUpper, bool showLower, bool normalised);

}  // namespace latticor
