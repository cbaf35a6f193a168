// The common part of the orbit plots along s.
#include "graphs/OrbitGraphs.h"

#include <algorithm>
#include <cmath>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "graphs/GraphKit.h"

namespace latticor {

// Gives orbit plots along s their common axis labels, opening view, note, trajectory start and
// footer. OpenAlongS sets one horizontal range for both frames, with the clip limits and full
// scales, and then lays out the window. DrawRealSpaceFrame labels the axes from those same range
// fields.
void TOrbitGraphWindow::DrawRealSpaceFrame(const TPlotPage& p, const std::string& upperUnit,
                                           const std::string& lowerUnit, double lowerFactor) {
    DrawFrames(p, false, AlongS(upperUnit, UpperHMin, UpperHMax, UpperVMax),
               AlongS(lowerUnit, LowerHMin, LowerHMax, lowerFactor * LowerVMax));
}

void TOrbitGraphWindow::OpenAlongS(double length, int clipFirst, double upperVMax, double lowerVMax) {
    // The fallback keeps the range from being empty, as positions are scaled to pixels by dividing
    // by its span.
    RealSpaceHRange = {0, length > 0 ? length : 1.0};
    RealSpaceGrid = {10, 4};
    ScaleLayout = 2;
    ClipFirst = clipFirst;
    ClipLast = PlotPositions;
    UpperHMin = LowerHMin = RealSpaceHRange[0];
    UpperHMax = LowerHMax = RealSpaceHRange[1];
    UpperVMax = upperVMax;
    LowerVMax = lowerVMax;
    HorzGridIntervals = 10;
    VertGridIntervals = 4;
    LayoutGraphWindow();
}

void TOrbitGraphWindow::DrawLinearOpticsNote(TCanvas& canvas) {
    canvas.Font().Assign(DataFontItalic);
    canvas.Font().SetColor(ScreenColourText);
    DrawLabel(canvas, "Note: Linear optics",
              {CentrePanelX, MainAxisY, CentrePanelX + 2 * GraphUnit200, MainAxisY + GraphUnit20}, DT_CENTER,
              clNone);
}

int TOrbitGraphWindow::TrajectoryStart() {
    const double s = OrbitX[2 * 5003 - 1];
    // The position is stored as a double: 12.4 gives 12, 0 gives 1 and 9000 gives 5003. The finite
    // test must precede the cast, because converting NaN to int is undefined.
    return std::isfinite(s) ? std::max(1, static_cast<int>(std::nearbyint(std::clamp(s, 1.0, 5003.0)))) : 1;
}

void TOrbitGraphWindow::PaintFooter() { PaintLegendFooter("Graph ", 1); }

}  // namespace latticor
