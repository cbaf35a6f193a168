// EPS body of the loss histogram of distribution tracking (display code L1): the particles lost on the left
// and right walls of each unit above and below the base line of the upper graph, those on the lower and upper
// walls in the lower graph, with the lattice bar between the graphs. Drawn from the result tables alone.
#pragma once

#include "eps/EpsFile.h"

namespace latticor {

// upperVMax: full scale in lost particles of both graphs; upperHMax: the lattice length [m] the s axis spans.
// showUpper, showLower: the graphs the bounding box holds (neither stands for both). status is left as given;
// positionCount is not used.
void EpsLossHistogram(int& status, TEpsFile& file, int positionCount, double upperVMax, double upperHMax,
                      int horzGridIntervals, int vertGridIntervals, bool showUpper, bool showLower);

}  // namespace latticor
