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
    void HandleTouch11U() override {}
    void HandleTouch11L() override {}
    void HandleTouch12U() override {}
    void HandleTouch14U() override;
    void HandleTouch14L() override;
    void PaintPlot() override;
    void PaintFooter() override;
    // Prints the page on the printer; false when a stored graph could not be read (the job is then ended).
    bool PrintGraph();

    // One frame of the page (screen or paper): where and with what the plot is drawn.
    struct TPage {
        TCanvas* Canvas = nullptr;
        bool OnScreen = true;
        int Left = 0, Width = 0, BetaAxisY = 0, BetaHeight = 0, DispAxisY = 0, DispHalfHeight = 0;
        int Unit = 10, HorzBox = 100, VertBox = 100;
        const TFont* Font = nullptr;
        TColor TitleColour = 0, BarColour = 0;
        int BarHeight = 20, BarDash = 6, BarGap = 10, CurveDash = 0;
    };
    // The curve of table joining its values at the element boundaries first .. last + 1, clipped.
    void DrawTwissCurve(TCanvas& canvas, const TPenSpec& pen, int first, int last, int clipFirst, int clipLast,
                        double s0, const PosTable& table, int frameLeft, int axisY, int frameWidth, int frameHeight,
                        double hMin, double hMax, double vMax, bool dashed, int dash);
    // Frames, labels, lattice bars and curves of the page; false when a stored graph could not be read.
    bool DrawTwissPage(const TPage& page, bool printer);
};

// The newest transverse Twiss window.
inline TTwissTranWnd* TwissTranWnd = nullptr;

}  // namespace latticor
