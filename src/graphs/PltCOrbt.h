// The closed-orbit plot window: the horizontal and vertical closed orbit of OrbitX and OrbitZ along s, plain
// or normalised, with the wall, the monitor and corrector marks and, for an orbit measured at the monitors,
// bars at the monitors; "COCorr." runs the orbit correction on a set-up the window keeps and stores the
// corrected orbit as a new graph. Display code "GO".
#pragma once

#include "errors/PickupsCorrectors.h"
#include "graphs/OrbitGraphs.h"

namespace latticor {

class TCO_Wnd : public TOrbitGraphWindow {
public:
    explicit TCO_Wnd(TComponent* owner);

    // The correction set-up handed to and back from the correction dialog.
    TPickupCorrectorLists Lists;
    int MinCorrectors = 1, MaxCorrectors = 2;
    bool ShowPickupsCorrectors = false;
    bool MeasuredOrbitHorizontal = false;

    void OnCreate_CO();
    void HandleTouch3U() override;
    void HandleTouch4U() override;
    void HandleTouch11L() override;
    void HandleTouch12U() override;
    void HandleTouch12L() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override;

    // Vertical bars from the zero line to the orbit (code 'X' horizontal, 'Z' vertical) at the monitors of
    // that plane among positions start..end + 1 inside clipFirst..clipLast.
    void DrawMonitorBars(TCanvas& canvas, const TPenSpec& pen, char code, bool normalised, int x0, int axisY,
                         int width, int halfHeight, double hMin, double hMax, double vMax, int start, int end,
                         int clipFirst, int clipLast);

private:
    void ApplyScales();
    void DrawMarkers(const TPlotPage& p);
    bool DrawPage(const TPlotPage& p) override;
};

// The newest closed-orbit window.
inline TCO_Wnd* CO_Wnd = nullptr;

}  // namespace latticor
