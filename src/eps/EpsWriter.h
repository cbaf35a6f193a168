// The EPS writer of the plot windows: the file frame (header comments, bounding box, coordinate frame,
// trailer), the choice of the body by the display code, and the stored-graph loop that the curve bodies share.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/EpsResults.h"

namespace latticor {

// The results of WriteGraphEps (EpsWritten ..) and their texts (EpsResultText) are in core/EpsResults.h.

// Writes the plot that DisplayCode names as an Encapsulated PostScript file fileName, rebuilt from the stored
// graphs and the arguments of the window:
//   first, last               the lattice range shown (RangeFirst, RangeLast);
//   upperVMax .. lowerVMin     the vertical full scales and minima of the two graphs (0 where a window has none);
//   upperHMax .. lowerHMin     the horizontal ranges;
//   graphNumber               GraphCount when allGraphs is set, else CurrentGraph;
//   positionCount             PlotPositions;
//   wall                      ShowWall, or the window's own flag in that place;
//   normalised, showUpper, showLower, showDispersion, the grid intervals: the window's fields.
// The file is built in memory and written only when the whole plot was drawn: through a new file beside the
// target, renamed over it, so that a failed write leaves any old file of that name as it was. status:
// EpsWritten, EpsGraphUnreadable, EpsNoRoutine (no drawing for the code, including codes whose plot has no
// body), EpsZeroFullScale, EpsGraphsLeftOut, or EpsFileFailure of the file routine's status when the file could
// not be created, written or renamed.
void WriteGraphEps(int& status, int first, int last, double upperVMax, double lowerVMax, double upperVMin,
                   double lowerVMin, double upperHMax, double lowerHMax, double upperHMin, double lowerHMin,
                   int graphNumber, int positionCount, bool allGraphs, bool wall, const std::string& fileName,
                   bool normalised, bool showUpper, bool showLower, bool showDispersion, int horzGridIntervals,
                   int vertGridIntervals);

// The bounding-box comment line of a display code and show flags, or nothing for a code without EPS form.
std::optional<std::string> EpsBoundingBoxLine(std::string_view code, bool showUpper, bool showLower,
                                              bool showDispersion);

// Shows the failure of an EPS write under the caption "ERROR": EpsResultText of the result, otherText for a
// result it does not know; EpsWritten shows nothing.
void ReportEpsResult(int result, std::string_view otherText = "Reason not found.");

// One stored graph as the loop hands it to a body: its number, the header read from its file, and whether
// the read succeeded (when it did not, the tables are as they stood).
struct TStoredGraph {
    int Number = 0;
    bool FirstOfLoop = false;
    bool Read = false;
    int Count = 0, ClipFirst = 0, ClipLast = 0;
    double HalfWidths[9] = {};  // dipole, quadrupole, sextupole, RF, solenoid, thin lens, monitor, EBEND, EQUAD
    bool Flag = false;
};

// The stored graphs graphNumber (or 1..graphNumber when allGraphs) of the family, each read into the global
// tables (offset 0, kept) and then handed to draw. replaceHalfWidths: the graph's nine element half widths
// replace the current ones. An unreadable graph is reported by the store and still drawn from the tables as
// they stand; status is 0 when every graph was read, else non-zero. Graph numbers outside 1..25 are not read.
void EpsStoredGraphLoop(int& status, int family, int graphNumber, bool allGraphs, bool replaceHalfWidths,
                        const std::function<void(const TStoredGraph&)>& draw);

}  // namespace latticor
