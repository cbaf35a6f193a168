// The W-vector plot window: the chromatic W-vector W = b + j a of both planes as curves in the complex plane,
// one point per lattice position, kept in the graph store so that several calculations can be overlaid.
#pragma once

#include "graphs/Wnd_Grph.h"

namespace latticor {

// The graph-store family of the W-vector plots.
constexpr int WVectorGraphFamily = 475;

class TWVectorWnd : public TGraphWindow {
public:
    explicit TWVectorWnd(TComponent* owner);

    void OnCreate_WVec();
    void HandleTouch3U() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override;
    void PaintPlot() override;
    void PaintFooter() override;
    TPlotPage PrinterPage() override;

    // The curve of one plane ('H': ResultPairsX, 'V': ResultPairsZ) through positions first .. last + 1, b
    // along x and a along y about the panel centre (x0, axisY).
    void DrawWVectorCurve(TCanvas& canvas, const TPenSpec& pen, int first, int last, char plane, int x0, int axisY,
                          int halfWidth, int halfHeight, double hMax, double vMax);

protected:
    bool DrawPage(const TPlotPage& p) override;
};

inline TWVectorWnd* WVectorWnd = nullptr;

}  // namespace latticor
