// EPS bodies of the lattice functions along s: the transverse Twiss plot (betatron functions above, dispersion
// below; display codes GT, GZ and GB) and the dispersion plot (horizontal above, vertical below; code DC),
// both redrawn from the Twiss and dispersion graphs of the graph store with the lattice bar on their axes.
#pragma once

#include "eps/EpsFile.h"

namespace latticor {

// The graph-store family of the Twiss and dispersion windows.
constexpr int TwissGraphFamily = 400;

// upperVMax: beta full scale [m] of the frame y 1000..2000; lowerVMax: dispersion full scale [m] of the frame
// 0..800 about the axis 400 (drawn with showDispersion). showHorizontal and showVertical choose the planes.
// status: 0 when every stored graph was read. positionCount is not used.
void EpsTwissPlot(int& status, TEpsFile& file, int first, double upperVMax, double lowerVMax, int last,
                  int graphNumber, int positionCount, int horzGridIntervals, int vertGridIntervals, bool allGraphs,
                  bool showHorizontal, bool showVertical, bool showDispersion);

// upperVMax, lowerVMax: full scales [m, or m^1/2 when normalised] of the horizontal frame (axis 1400) and the
// vertical frame (axis 400). normalised draws D / sqrt(beta); a position where that is undefined (beta <= 0)
// leaves a gap in the curve.
void EpsDispersionPlot(int& status, TEpsFile& file, int first, double upperVMax, double lowerVMax, int last,
                       int graphNumber, int positionCount, int horzGridIntervals, int vertGridIntervals,
                       bool allGraphs, bool showHorizontal, bool showVertical, bool normalised);

}  // namespace latticor
