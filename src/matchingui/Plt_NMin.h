// The minimisation window: the matching table against the wanted values, the mismatch factor, a help box and
// the optics along the line, with the touches that run the minimisers, scale the steps and save the lattice.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "graphs/Wnd_Grph.h"

namespace latticor {

class TMinWnd : public TGraphWindow {
public:
    explicit TMinWnd(TComponent* owner);
    ~TMinWnd() override;

    int DisplayMode = 1;  // 1 Twiss, 2 emittances, 3 beam widths
    std::string RunStatusText;  // how the last run ended: the minimiser's word, shown in the footer
    int FrameLeft = 0, UpperFrameY = 0, LowerFrameY = 0, FrameWidth = 0, FrameUnitHeight = 0;
    // The pen position of the progress trace.
    int TraceX = 0, TraceY = 0;

    void OnCreate_Min();
    void SetFrameGeometry();
    void HandleTouch1U() override;
    void HandleTouch2U() override {}
    void HandleTouch3U() override;
    void HandleTouch3L() override;
    void HandleTouch4U() override;
    void HandleTouch4L() override;
    void HandleTouch6U() override {}
    void HandleTouch7U() override;
    void HandleTouch7L() override {}
    void HandleTouch8U() override {}
    void HandleTouch8L(bool) override {}
    void HandleTouch9U() override;
    void HandleTouch9L() override;
    void HandleTouch11U() override;
    void HandleTouch11L() override {}
    void HandleTouch12U() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override {}
    void HandleTouch15U() override;
    void HandleTouch15L() override;
    void HandleTouch16U() override;
    void PaintPlot() override;
    // The footer in the plot's colours, with the note on stopping while a run goes on.
    void PaintFooter() override;

    // Sets the full scales of a graph kind and the total length, and invalidates the graph.
    void RescaleGraph(int mode);
    // The curves of one graph kind.
    void DrawDisplayCurves(TCanvas& canvas, int mode);
    struct TCurve {
        TPenSpec Pen;
        std::vector<TPoint> Points;
    };
    std::vector<TCurve> DisplayCurves(int mode) const;
    // Ends a run in progress: captions back to "Run 1" .. "Run 4", the stop hint erased.
    void StopRun();
    // One cycle of the direct search with its progress drawn on the graph canvas.
    void RunDirectCycle(TCanvas& canvas);
    // One call of the simplex, conjugate-gradient or vector-direction search (run 2, 3 or 4).
    void RunSearchCall(TCanvas& canvas, int run);
    // The spread of each variable over the simplex as bars under the factor box.
    void DrawSimplexSpread(TCanvas& canvas, const double* spread, int n, double lowest);
    // A direction as a star of n rays under the factor box, its largest component in yellow.
    void DrawDirectionStar(TCanvas& canvas, const double* direction, int n);

    // Run 1's drawing on its panels (the trace panel, the factor box and the top strip), which the closing of
    // each cycle clears again: it is held back and drawn when a frame is due and when the run ends.
    void ClearRunPanels();
    void DrawOnPanels(std::function<void(TCanvas&)> draw);
    void ShowRunPanels(TCanvas& canvas);

private:
    // Runs until the run ends or is stopped, then names the end (RunStatusText) in the footer.
    void StartRun(int touch, int run);
    // The footer's strip of the stop hint and of the word that ends a run.
    TRect FooterNoteRect() const;

    // The opening of every run's cycle; false when the factor says the line is matched. With held the panels'
    // drawing is held back (ClearRunPanels).
    bool OpenCycle(TCanvas& canvas, int touch, const char* name, double& factor, bool held);
    // Rewrites the value box of the opening with factor.
    void WriteFactor(TCanvas& canvas, double factor);
    void RunPanels(TCanvas& canvas);
    void SetCaptions(int touch, const std::string& text);
    void PaintTable(TCanvas& c);
    void PaintHelp(TCanvas& c);
    void PaintGraph(TCanvas& c);

    static void DrawCurves(TCanvas& canvas, const std::vector<TCurve>& curves);
    // The curves that closed a direct-search cycle, drawn after them when the run goes on.
    void DrawCycleCurves(TCanvas& canvas);

    bool panelsCleared_ = false;  // the panels' clearing is held back
    bool curvesAfter_ = false;    // the curves were drawn after that clearing
    std::vector<std::function<void(TCanvas&)>> panelDrawing_;
    std::vector<TCurve> lastCurves_;  // the curves last drawn by DrawCycleCurves
    bool curvesStand_ = false;        // nothing was drawn over them since
};

inline TMinWnd* MinWnd = nullptr;

}  // namespace latticor
