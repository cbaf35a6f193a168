// The transverse envelope plot window: the horizontal and vertical beam envelopes along s (display code "GE",
// graph family 500) and a cross-section mode showing aperture and beam at one position, in real space or as
// phase-space ellipses, with stepping, go-to and an animation on the window's timer.
#pragma once

#include "graphs/OrbitGraphs.h"

namespace latticor {

class TEnvelopeTranWnd : public TOrbitGraphWindow {
public:
    explicit TEnvelopeTranWnd(TComponent* owner);

    bool CrossSectionMode = false;
    bool EllipticalBeam = true;
    bool CoupledEnvelope = false;
    const TPenSpec* ShapePen = nullptr;

    void OnCreate_Envelope();
    void OnTimer() override;
    void HandleTouch1U() override;
    void HandleTouch2U() override;
    void HandleTouch2L() override;
    void HandleTouch3U() override;
    void HandleTouch3L() override;
    void HandleTouch4U() override;
    void HandleTouch6U() override;
    void HandleTouch6L() override;
    void HandleTouch7U() override;
    void HandleTouch7L() override;
    void HandleTouch8U() override;
    void HandleTouch8L(bool Internal) override;
    void HandleTouch10U() override;
    void HandleTouch11U() override;
    void HandleTouch11L() override {}
    void HandleTouch12U() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override;
    void PaintPlot() override;

    // The real-space beam shape at position d in the panel centred on (cx, cy) with half side half; x full
    // scale xMax, z full scale zMax.
    void DrawBeamCrossSection(TCanvas& canvas, const TPenSpec& pen, double xMax, double zMax, int d, int cx, int cy,
                              int half);
    // The x-x' and z-z' beam ellipses of position a in the panels centred on (leftX, y) and (rightX, y).
    void DrawPhaseSpaceEllipses(TCanvas& canvas, const TPenSpec& pen, double xMax, double xpMax, double zMax,
                                double zpMax, int half, int leftX, int rightX, int y, int a);
    // The note of the plot by the optics it comes from ("" for none).
    static std::string EnvelopeNote();

private:
    void StopAnimation();
    void ShowRealSpaceSetup();
    void ShowPhaseSpaceSetup();
    void RefreshModeTouches();
    bool DrawPage(const TPlotPage& p) override;
    bool DrawEnvelopePage(const TPlotPage& p);
    void DrawCrossSectionPage(const TPlotPage& p, const TPenSpec& beamPen);
};

inline TEnvelopeTranWnd* EnvelopeTranWnd = nullptr;

}  // namespace latticor
