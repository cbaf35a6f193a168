// The betatron resonance lines of a tune diagram: every line i Qx + j Qz = p (i, j >= 0, i + j = n) of the
// orders n = 1..9 and the coupling difference lines Qx - Qz = k, clipped to a rectangular chart of tunes. The
// screen, the printed page and the EPS file draw the same list.
#pragma once

#include <vector>

namespace latticor {

// One clipped resonance line in tune coordinates, from (X1, Z1) to (X2, Z2).
struct TResonanceSegment {
    int Order = 0;            // n of the line; 2 for the difference lines
    bool Difference = false;  // a line Qx - Qz = k
    double X1 = 0, Z1 = 0, X2 = 0, Z2 = 0;
};

// The chart qxMin..qxMax (abscissa) by qzMin..qzMax (ordinate). A chart of zero or negative width in either
// tune has no lines.
struct TTuneChart {
    double QxMin = 0, QxMax = 1, QzMin = 0, QzMax = 1;
    bool Valid() const { return QxMax > QxMin && QzMax > QzMin; }
};

// Lines of order n with non-negative coefficients that cross the chart. The straight lines n Qx = p and
// n Qz = p are kept on the chart's edges too; a slanted line that only touches a corner is not.
void SumResonanceSegments(std::vector<TResonanceSegment>& out, const TTuneChart& chart, int n);
// The lines Qx - Qz = k for every integer k whose line crosses the chart.
void DifferenceResonanceSegments(std::vector<TResonanceSegment>& out, const TTuneChart& chart);
// All lines of the orders maxOrder down to 1 in drawing order (higher orders first; for order 2 the difference
// lines before the sum lines). maxOrder is held to 0..9.
std::vector<TResonanceSegment> ResonanceSegments(const TTuneChart& chart, int maxOrder);

}  // namespace latticor
