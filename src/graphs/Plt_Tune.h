// The tune diagram window: the working points of the stored orbits among the betatron resonance lines (or, for
// a line or matched section, the phase advances), and the tunes against the momentum deviation, on screen and
// on paper, with its own scaling dialog.
#pragma once

#include <vector>

#include "graphs/Wnd_Grph.h"

namespace latticor {

class TTuneWindow : public TGraphWindow {
public:
    explicit TTuneWindow(TComponent* owner);

    bool ShowTunePlane = true;
    double QxMin = 1, QxMax = 2, QzMin = 1, QzMax = 2;
    double UpperVMin = 0, LowerVMin = 0;
    int MaxResonanceOrder = 6;
    int SavedGraphLineWidth = 1, SavedAxisLineWidth = 2, SavedGridLineWidth = 1;

    void OnCreate_Tune();
    void OnClose_Tune(TCloseAction& action);
    // True in the main window and in the ring window of a closed ring: tunes and resonance lines are shown.
    static bool ResonanceKind();

    void HandleTouch1U() override;
    void HandleTouch3U() override;
    void HandleTouch6U() override;
    void HandleTouch7U() override;
    void HandleTouch7L() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override;
    void PaintFooter() override;
    TPlotPage PrinterPage() override;

    // The resonance lines of one order n (sum lines) and the dashed difference lines, in the square of side L
    // with bottom-left corner (x0, y0).
    void DrawSumResonances(TCanvas& canvas, const TPenSpec& pen, int n, int L, int y0, int x0);
    void DrawDifferenceResonances(TCanvas& canvas, const TPenSpec& pen, int dash, int gap, int L, int y0, int x0);
    // The footer strip naming the pen of each order up to highestOrder.
    void DrawOrderLegend(TCanvas& canvas, const TFont& font, int highestOrder, int xOffset, int y, TColor colour);

protected:
    bool DrawPage(const TPlotPage& p) override;
    void FinishPrintedPage(const TPlotPage& p) override;

private:
    struct TTuneStyle;
    static TTuneStyle ScreenStyle();
    TTuneStyle PrinterStyle() const;
    void SetDefaultLimits();
    void DrawTuneDiagramView(const TPlotPage& p, const TTuneStyle& t);
    void DrawMomentumView(const TPlotPage& p, const TTuneStyle& t);
    void DrawResonanceLines(const TPlotPage& p, const TTuneStyle& t);
    void RefreshViewTouches();
    // The pixel of (qx, qz) in the square of side L with bottom-left corner (x0, y0).
    TPoint ChartPixel(double qx, double qz, int L, int y0, int x0) const;
};

inline TTuneWindow* TuneWindow = nullptr;

}  // namespace latticor
