// EPS body of the loss histogram.
#include "eps/EpsLossHistogram.h"

#include <vector>

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "eps/EpsCurveKit.h"
#include "eps/EpsPrimitives.h"

namespace latticor {

// Draws losses per unit as filled bars along the lattice, horizontal ones about a base line at y =
// 1400 and vertical ones about 400, with the lattice bar between them at 938. Grids, axes and
// titles come first; then the running path length gives the unit edges that both the lattice bar
// and the loss bars use. The counts are read from ResultPairsX and ResultPairsZ, which must be
// filled beforehand.
void EpsLossHistogram(int& /*status*/, TEpsFile& file, int /*positionCount*/, double upperVMax, double upperHMax,
                      int horzGridIntervals, int vertGridIntervals, bool showUpper, bool showLower) {
    // Only the graphs inside the bounding box are drawn.
    if (!showUpper && !showLower) showUpper = showLower = true;
    if (showUpper) EpsGraphGrid(file, false, 200, 1400, 0, 2000, 400, 400, horzGridIntervals, vertGridIntervals);
    if (showLower) EpsGraphGrid(file, false, 200, 400, 0, 2000, 400, 400, horzGridIntervals, vertGridIntervals);
    EpsDistanceAxis(file, 1, UnitCount, showUpper, showLower, true, false);
    EpsVerticalAxisNumbers(file, "[#]", "[#]", upperVMax, -upperVMax, upperVMax, -upperVMax, showUpper, showLower);

    file.Line("gsave");
    file.Line("/Helvetica findfont 55 scalefont setfont");
    if (showUpper) Label(file, 600, 1825, "Horizontal losses: +ve right wall, -ve left wall");
    if (showLower) Label(file, 600, 825, "Vertical losses: +ve upper wall, -ve lower wall");
    file.Line("grestore");

    file.Line("gsave");
    file.Line(" 0 setgray");
    file.LineWidth(AxisLineWidth * 4);
    file.MoveTo(200, 938);
    file.LineToStroke(2200, 938);
    file.Line("grestore");

    // Without a length every edge falls on x = 200 and the bars have no width.
    const double sx = upperHMax > 0 ? 2000 / upperHMax : 0;
    const double sy = 400 / upperVMax;
    // The leading 200 is the left edge of the first unit, so unit i spans xs[i - 1] to xs[i].
    std::vector<long long> xs{200};
    double s = 0;
    for (int i = 1; i <= UnitCount; ++i) {
        s += UnitLength[i];
        xs.push_back(200 + Round(s * sx));
    }
    for (int i = 1; i <= UnitCount; ++i) EpsLatticeBar(file, static_cast<int>(xs[i - 1]), static_cast<int>(xs[i]), 938, i, 0, 0);

    file.Line("gsave");
    file.Line(MonochromeOutput ? " 0 setgray" : "1 0 0 setrgbcolor");
    // The sign of v gives the direction: with upperVMax 50, sy is 8, so 10 rises 80 above the base
    // and -10 falls 80 below it.
    auto bar = [&](long long x0, long long x1, int base, double v) {
        long long h = 0;
        if (!EpsCoordinate(v * sy, h)) return;  // a count that is not a number draws no bar
        const long long y = base + h;
        file.Line(" newpath ");
        file.MoveTo(x0, base);
        file.LineTo(x0, y);
        file.LineTo(x1, y);
        file.LineTo(x1, base);
        file.Line("closepath fill");
    };
    for (int i = 1; i <= UnitCount; ++i) {
        if (showUpper) {
            // Both entries of a pair share the base and the width of the unit, so opposite signs
            // stand above and below the line while equal signs would overlap.
            bar(xs[i - 1], xs[i], 1400, ResultPairsX[2 * i - 1]);
            bar(xs[i - 1], xs[i], 1400, ResultPairsX[2 * i]);
        }
        if (showLower) {
            bar(xs[i - 1], xs[i], 400, ResultPairsZ[2 * i - 1]);
            bar(xs[i - 1], xs[i], 400, ResultPairsZ[2 * i]);
        }
    }
    file.Line("grestore");
}

}  // namespace latticor
