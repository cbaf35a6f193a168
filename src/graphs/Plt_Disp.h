// The dispersion plot window: (D, D') traces of both planes in phase space, or D along s with the lattice bar
// in real space, plain or normalised by the square root of beta.
#pragma once

#include "graphs/Wnd_Grph.h"

namespace latticor {

class TDispWnd : public TGraphWindow {
public:
    explicit TDispWnd(TComponent* owner);

    void OnCreate_Disp();
    void HandleTouch3L() override;
    void HandleTouch4U() override;
    void HandleTouch11U() override;
    void HandleTouch11L() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override;
    void PaintFooter() override;

    // Dispersion of one plane along s, joining the values at the element boundaries, clipped.
    void CDispGraph(TCanvas& canvas, const TPenSpec& pen, int first, int last, int clipFirst, int clipLast,
                    double s0, bool horizontal, int frameLeft, int axisY, int frameWidth, int halfHeight, double hMin,
                    double hMax, double vMax);
    // The (D, D') trace of one plane through positions first .. last + 1.
    void PDispGraph(TCanvas& canvas, const TPenSpec& pen, int first, int last, bool horizontal, int centreX,
                    int centreY, int halfWidth, int halfHeight, double hMax, double vMax);

protected:
    bool DrawPage(const TPlotPage& p) override;

private:
    void RestoreScales();
    // D (and D') of a plane at position i, normalised when asked; false where the normalisation is undefined.
    bool Value(bool horizontal, int i, double& d, double& dp) const;
};

inline TDispWnd* DispWnd = nullptr;

}  // namespace latticor
