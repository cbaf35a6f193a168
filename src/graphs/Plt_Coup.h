// The linear coupling plot window: the difference-resonance coefficient C and the sum-resonance coefficient K
// as vectors in the complex plane, stepped along the lattice, or after a coupling fit with the chain of the
// fitted families' contributions and the final vectors.
#pragma once

#include "graphs/Wnd_Grph.h"

namespace latticor {

class TCouplingWnd : public TGraphWindow {
public:
    explicit TCouplingWnd(TComponent* owner);

    bool ShowCorrections = false;
    bool CorrectionsPending = true;
    // The full scale of the four half ranges computed at creation (enlarged once by the fitted chain).
    double FullScale = 1;

    void OnCreate_Coup();
    // Display code "FJ": the window shows a coupling fit.
    static bool FitMode();

    void HandleTouch3U() override;
    void HandleTouch4L() override;
    void HandleTouch5U() override;
    void HandleTouch5L() override;
    void HandleTouch6U() override;
    void HandleTouch6L() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override;
    void PaintPlot() override;
    void PaintFooter() override;
    TPlotPage PrinterPage() override;

protected:
    bool DrawPage(const TPlotPage& p) override;

private:
    struct TVectorStyle;
    static TVectorStyle ScreenStyle();
    static TVectorStyle PrinterStyle();
    void DrawPage(const TPlotPage& p, const TVectorStyle& v);
};

inline TCouplingWnd* CouplingWnd = nullptr;

}  // namespace latticor
