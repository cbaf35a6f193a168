// EPS body of the tune diagram (display code GQ): the chart frame with its limits, the resonance lines up to
// the window's highest order from the same segment list the screen draws, and the working points of the
// stored orbits, drawn from the current tables.
#pragma once

#include "eps/EpsFile.h"

namespace latticor {

// The chart qxMin..qxMax by qzMin..qzMax (tunes, or phases [rad] of a line) fills the square x 200..2200,
// y -1400..600. maxOrder: the highest resonance order drawn. The resonance lines are drawn in the main window
// and for a closed ring, the working points everywhere but in the main window. A chart of zero width in
// either direction gets its frame and labels only. status keeps the value 0 that the writer gave it.
void EpsTuneDiagram(int& status, TEpsFile& file, int maxOrder, double qxMax, double qxMin, double qzMax,
                    double qzMin, int horzGridIntervals, int vertGridIntervals);

}  // namespace latticor
