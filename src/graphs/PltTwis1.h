// The transverse Twiss plot window: horizontal and vertical beta functions above, dispersion below, each frame
// with the lattice bar; plain ("GT"), Teng-Edwards ("GZ") and bunched-beam ("GB") variants.
#pragma once

#include "graphs/Wnd_Grph.h"

namespace latticor {

class TTwissTranWnd : public TGraphWindow {
public:
    explicit TTwissTranWnd(TComponent* owner);

    void OnCreate_Twiss();
    void HandleTouch3U() override;
    void HandleTouch4U() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override;
    void PaintFooter() override;
    TPlotPage PrinterPage() override;

    // The curve of table over RangeFirst..RangeLast joining its values at the element boundaries, clipped to
    // ClipFirst..ClipLast, in frame f (values up to vMax at halfHeight pixels); dashed with dash > 0.
    void DrawTwissCurve(TCanvas& canvas, const TPenSpec& pen, double s0, const PosTable& table, const TPlotFrame& f,
                        int halfHeight, double hMin, double hMax, double vMax, int dash);
    // The screen pen of the horizontal or vertical curves of stored graph g (1..4).
    static const TPenSpec& ScreenPen(int g, bool horizontal);

protected:
    bool DrawPage(const TPlotPage& p) override;
    void FinishPrintedPage(const TPlotPage& p) override;
};

// The newest transverse Twiss window.
inline TTwissTranWnd* TwissTranWnd = nullptr;

}  // namespace latticor
