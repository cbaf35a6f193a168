// The common part of the plots of single-particle orbits along s (trajectories, closed orbits): the frames
// with their labels, the "linear optics" note, the trajectory's start and the legend footer.
#pragma once

#include <string>

#include "graphs/Wnd_Grph.h"

namespace latticor {

class TOrbitGraphWindow : public TGraphWindow {
public:
    using TGraphWindow::TGraphWindow;

    // Grids and labels of the shown frames along s (titles upperUnit, lowerUnit; lower values times
    // lowerFactor).
    void DrawRealSpaceFrame(const TPlotPage& p, const std::string& upperUnit, const std::string& lowerUnit,
                            double lowerFactor);
    // The opening view along s over length [m] (1 m when not positive): clipped from clipFirst on, with the
    // given vertical full scales and a grid of 10 x 4.
    void OpenAlongS(double length, int clipFirst, double upperVMax, double lowerVMax);
    // "Note: Linear optics" centred in the box beside the main axis.
    void DrawLinearOpticsNote(TCanvas& canvas);
    // The start position of the trajectory in the tables (kept in pair 5003 of OrbitX by the tracker).
    static int TrajectoryStart();

    void PaintFooter() override;
};

}  // namespace latticor
