// The common part of the plots of single-particle orbits along s (trajectories, closed orbits): the plane
// cycle, the page of two frames with their labels, lattice bars that alternate their colour by turn, the wall,
// the "linear optics" note and the loop over the shown stored graphs.
#pragma once

#include <functional>
#include <string>

#include "graphs/Wnd_Grph.h"

namespace latticor {

class TOrbitGraphWindow : public TGraphWindow {
public:
    using TGraphWindow::TGraphWindow;

    // Where and with what one page (screen or paper) is drawn.
    struct TPage {
        TCanvas* Canvas = nullptr;
        bool Printer = false;
        int Left = 0, Width = 0, UpperAxis = 0, LowerAxis = 0, HalfHeight = 0;
        int LeftCentre = 0, RightCentre = 0, PanelAxis = 0, HalfSide = 0;
        int Unit = 10, LabelWidth = 100;
        const TFont* Font = nullptr;
        TColor TitleColour = 0, BarColour1 = 0, BarColour2 = 0;
        int BarHeight = 20, BarDash = 6, BarGap = 10;
    };
    TPage ScreenPage();
    TPage PrinterPage();

    // Sets the normal and pressed caption of a touch.
    void SetTouch(int index, const std::string& text);
    // The plane cycle of touch index: both -> upper only -> lower only -> both; the caption names the view
    // that the next press gives (captions[0] both, [1] upper only, [2] lower only).
    void CyclePlanes(int index, const std::string (&captions)[3]);

    // Grids, s labels and vertical labels (titles upperUnit, lowerUnit; lower values times lowerFactor) of the
    // shown frames along s.
    void DrawRealSpaceFrame(const TPage& p, const std::string& upperUnit, const std::string& lowerUnit,
                            double lowerFactor);
    // The lattice bar of each shown frame over RangeFirst..RangeLast, each without the other plane's monitors
    // and correctors; even turns in BarColour1, odd turns in BarColour2.
    void DrawPlaneBars(const TPage& p);
    // "Note: Linear optics" centred in the box beside the main axis.
    void DrawLinearOpticsNote(TCanvas& canvas);
    // Loads each shown stored graph and hands it to draw with its pen; false when one could not be read.
    bool ForEachShownGraph(bool printer, const std::function<void(int g, const TPenSpec& pen)>& draw);
    // The start position of the trajectory in the tables (kept in pair 5003 of OrbitX by the tracker).
    static int TrajectoryStart();
    // Runs the EPS write of the shown plot with the window's fields; result 1 when it was written.
    int WriteEps(bool wall);

    // The window's page on the screen with the legend footer, and on paper; PrintGraph is false when the print
    // did not start or a stored graph could not be read.
    void PaintPlot() override;
    void PaintFooter() override;
    bool PrintGraph();

protected:
    // Draws the whole plot onto one page; false when a stored graph could not be read.
    virtual bool DrawPage(const TPage& p) = 0;
};

}  // namespace latticor
