// The drawing pieces that every EPS body shares: the colour statement, the grid and axes of a graph frame,
// the distance labels of the s axis, the numbers of the vertical axes and the lattice-bar symbol of one unit.
// Each writes whole lines into the plot's EPS text and leaves the graphics state as it found it.
#pragma once

#include <string>
#include <string_view>

#include "eps/EpsFile.h"
#include "platform/Graphics.h"

namespace latticor {

// "r g b setrgbcolor" of a colour (a system colour first resolved), each channel byte b written as b / 256
// with three decimals in five characters.
std::string EpsColourString(TColor colour);
// The colour line of stored graph g drawn in one colour: black in monochrome output, else the line colours
// 1 .. 8 and the general line colour beyond.
std::string EpsGraphColourLine(int g);

// Grid and axes of one frame spanning originX - left .. originX + right and originY - lower .. originY + upper
// (drawing units): horizontalIntervals + 1 vertical lines, verticalIntervals + 1 horizontal lines (none for a
// count of 0), then, unless noAxes, the two axes through the origin.
void EpsGraphGrid(TEpsFile& file, bool noAxes, int originX, int originY, int left, int right, int lower, int upper,
                  int horizontalIntervals, int verticalIntervals);

// The distances [m] at the two ends of the plotted range first..last and the title "Dist. [m]" beside the s
// axis of each shown graph. wrap: positions beyond the lattice stand for the units of later turns. The Twiss
// layout has the upper s axis at y 1000, the other layout at 1400; the lower axis is at 400 in both.
void EpsDistanceAxis(TEpsFile& file, int first, int last, bool showUpper, bool showLower, bool wrap,
                     bool twissLayout);

// Numbers the left edges of the upper (axis 1400) and lower (axis 400) signed graphs: top value, unit, 0 and
// bottom value of each shown graph.
void EpsVerticalAxisNumbers(TEpsFile& file, std::string_view upperUnit, std::string_view lowerUnit,
                            double upperTop, double upperBottom, double lowerTop, double lowerBottom,
                            bool showUpper, bool showLower);

// The symbol of the unit at position - wrapOffset between x0 and x1 on the bar line y (drawing units), in the
// colour of an even or odd turn. Drifts and markers write nothing.
void EpsLatticeBar(TEpsFile& file, int x0, int x1, int y, int position, int wrapOffset, int turn);

}  // namespace latticor
