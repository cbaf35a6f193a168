// EPS body of the tune diagram.
#include "eps/EpsTuneDiagram.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "eps/EpsPrimitives.h"
#include "optics/ResonanceLines.h"

namespace latticor {

namespace {

// Draws a square chart of horizontal against vertical tune or phase advance, in layers: frame and
// labels, resonance lines, then the points of the off-axis orbits with a line joining them. The
// working window decides what appears. The main window shows tunes with resonance lines but no
// orbit points, a closed ring shows both, and other cases show the orbit points in radians without
// resonance lines.
constexpr double Pi = std::numbers::pi;

// The EPS colour and line width of an order's lines (the printer pens of the tune diagram).
TColor OrderColour(int n, bool difference) {
    switch (n) {
        case 7: return EpsColourLine8;
        case 6: return EpsColourLine6;
        case 5: return EpsColourLine7;
        case 4: return EpsColourLine1;
        case 3: return EpsColourLine4;
        // Second-order sum lines share the colour of third order and are told apart by their
        // width, 8 against 4.
        case 2: return difference ? EpsColourLine3 : EpsColourLine4;
        case 1: return EpsColourLine2;
        default: return EpsColourGeneralLine;
    }
}
int OrderWidth(int n) { return n == 1 ? 12 : n == 2 ? 8 : 4; }

}  // namespace

void EpsTuneDiagram(int&, TEpsFile& file, int maxOrder, double qxMax, double qxMin, double qzMax, double qzMin,
                    int horzGridIntervals, int vertGridIntervals) {
    const std::string_view window = WorkingWindow.view();
    const bool tunes = window == "main" || (window == "ring" && ClosedRing);
    // The frame spans 200..2200 by -1400..600. At least one interval is asked for, because a count
    // of 0 would leave out the border lines too.
    EpsGraphGrid(file, true, 200, -1400, 0, 2000, 0, 2000, std::max(horzGridIntervals, 1),
                 std::max(vertGridIntervals, 1));
    file.Line("gsave");
    file.Line("/Helvetica findfont 55 scalefont setfont");
    file.MoveTo(1000, 650);
    file.Show(tunes ? "TUNE DIAGRAM" : "BETATRON PHASE DIAGRAM");
    file.Line("/Helvetica findfont 45 scalefont setfont");
    file.MoveTo(-230, 580);
    file.Show(StrFixed(qzMax, 9, 4));
    file.MoveTo(-230, -1420);
    file.Show(StrFixed(qzMin, 9, 4));
    file.MoveTo(120, -1480);
    file.Show(StrFixed(qxMin, 9, 4));
    file.MoveTo(1980, -1480);
    file.Show(StrFixed(qxMax, 9, 4));
    file.MoveTo(tunes ? 1000 : 900, -1560);
    file.Show(tunes ? "Horizontal Tune" : "Horizontal Phase [rad]");
    file.MoveTo(-230, -360);
    file.Show("Vertical");
    file.MoveTo(-230, -430);
    file.Show(tunes ? "Tune" : "Phase [rad]");
    file.Line("grestore");
    const TTuneChart chart{qxMin, qxMax, qzMin, qzMax};
    // X and Y divide by the two ranges, so an unusable chart ends here with only its frame and
    // labels.
    if (!chart.Valid()) return;
    // With a range of 4 to 5, a tune of 4.25 lands at 200 + 500 = 700.
    auto X = [&](double qx) { return 200 + Round((qx - qxMin) * 2000 / (qxMax - qxMin)); };
    auto Y = [&](double qz) { return -1400 + Round((qz - qzMin) * 2000 / (qzMax - qzMin)); };
    if (tunes) {
        file.Line("gsave");
        for (const TResonanceSegment& s : ResonanceSegments(chart, maxOrder)) {
            file.Line(MonochromeOutput ? " 0 setgray" : EpsColourString(OrderColour(s.Order, s.Difference)));
            file.LineWidth(OrderWidth(s.Order));
            // The dash pattern persists from one line to the next, so solid lines have to reset it
            // explicitly.
            file.Line(s.Difference ? "[30 20] 0 setdash" : "[] 0 setdash");
            file.MoveTo(X(s.X1), Y(s.Z1));
            file.LineToStroke(X(s.X2), Y(s.Z2));
        }
        file.Line("grestore");
    }
    if (window == "main" || OffAxisCount < 1) return;
    struct TPointXY {
        long long X, Y;
    };
    std::vector<TPointXY> points;
    // Phase advances are in radians and a tune is their number of full turns: 8.5 pi becomes 4.25.
    auto shown = [&](double mu) { return tunes ? 0.5 * mu / Pi : mu; };
    file.Line("gsave");
    file.Line(MonochromeOutput ? " 0 setgray" : EpsColourString(EpsColourLine1));
    for (int i = 1; i <= OffAxisCount; ++i) {
        const TOrbitRecord& r = OffAxisOrbits[i];
        const long long x = X(shown(r.PhaseX)), y = Y(shown(r.PhaseZ));
        // Half the side of the square: orbits without momentum deviation stand out with 30 units
        // against 20.
        const long long h = r.DpP == 0 ? 15 : 10;
        file.Line(" newpath ");
        file.MoveTo(x - h, y - h);
        file.LineTo(x + h, y - h);
        file.LineTo(x + h, y + h);
        file.LineTo(x - h, y + h);
        file.Line("closepath fill");
        points.push_back({x, y});
    }
    // Sorting by x makes the joining line run from left to right whatever the order of the orbits;
    // points with equal x keep their orbit order.
    std::stable_sort(points.begin(), points.end(), [](const TPointXY& a, const TPointXY& b) { return a.X < b.X; });
    if (points.size() > 1) {
        file.Line(MonochromeOutput ? " 0 setgray" : EpsColourString(EpsColourLine5));
        file.MoveTo(points.front().X, points.front().Y);
        // The first and last points are handled outside the loop, so with two points it does
        // nothing and the line is a single stroke.
        for (std::size_t k = 1; k + 1 < points.size(); ++k) file.LineTo(points[k].X, points[k].Y);
        file.LineToStroke(points.back().X, points.back().Y);
    }
    file.Line("grestore");
}

}  // namespace latticor
