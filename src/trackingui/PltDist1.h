// The distribution tracking window "TRANSVERSE  DISTRIBUTION  TRACKING": a beam of up to 10000 macro-particles
// created with the beam dialogs or read from files, tracked element by element (many turns in a ring) with
// ramps, ramped kicks, direct space charge and multi-turn injection, and shown in real or phase space.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "graphs/Wnd_Grph.h"
#include "tracking/DistribStep.h"
#include "tracking/EllipseStats.h"
#include "trackingui/Dlg_Beam.h"
#include "trackingui/Dlg_Segm.h"
#include "trackingui/Dlg__MTI.h"
#include "trackingui/DlgBmlet.h"
#include "trackingui/KeptOrbitTables.h"

namespace latticor {

class TDistribTranWnd : public TGraphWindow, private TStepObserver {
public:
    explicit TDistribTranWnd(TComponent* owner);
    ~TDistribTranWnd() override;

    // The run state and the element step; the counters of the store live there.
    TDistributionTracker Tracker;
    int& StoredParticles = Tracker.StoredParticles;
    int& LiveParticles = Tracker.LiveParticles;
    int& ElementsTracked = Tracker.ElementsTracked;

    int SavedUnitCount = 0;
    TKeptOrbitTables KeptOrbits;
    std::string SavedLatticeFileName;
    bool ProjectionsShown = false, LossesView = false, InjectionMode = false, InjectionSketchShown = false;
    double LossesScale = 10.0;
    int DialogOutcome = 1;
    TBeamDefinition Beam;
    TCentre BeamletStart{}, BeamletEnd{};
    TSegmentCorners SegmentCorners{{{-0.005, 5e-5}, {-0.005, -5e-5}, {0.005, 5e-5}, {0.005, -5e-5}}};
    TInjectionParams Injection;
    int RealSpaceCentreX = 0;
    // The fitted, matched and custom ellipse overlays of the phase-space view.
    TEllipseOverlays Ellipses;
    // The projection histograms of the last paint with projections (1-based, 50 bins).
    std::array<int, ProjectionBins + 1> HistX{}, HistXp{}, HistZ{}, HistZp{};
    // Read-outs: live particles and turns, the ramped kicks, the unit at the beam.
    struct TReadouts {
        TLabel *Stored, *Live, *TurnsCaption, *Turns, *MomentumRamp, *FieldRamp, *Name, *Alias, *Type, *Index;
        std::array<TLabel*, 4> KickCaption, Kick;
        TLabel* KickPlanes;
    };
    // Real space in PanelA, PanelB, PanelC; phase space in Panel1, Panel2, Panel3.
    TReadouts RealReadouts{}, PhaseReadouts{};
    // Every row of the read-out panels, placed at the window's scale once the window is laid out.
    struct TReadoutRow {
        TLabel *Name, *Value;
        int Row;
        bool NearCaption;  // the value stands nearer its caption (the element panel)
    };
    std::vector<TReadoutRow> readoutRows_;
    // The caption and value labels of a read-out panel, one row per caption; the captions are returned in
    // captions.
    std::vector<TLabel*> ReadoutLabels(TPanel* panel, std::initializer_list<const char*> names, bool nearCaptions,
                                       std::vector<TLabel*>* captions = nullptr);
    // The status line over the footer: the view, the particle counts and the element at the beam, set with the
    // read-outs at every step.
    TLabel* StatusLine = nullptr;
    // Scales of real space (position, angle) and of normalised phase space.
    double RealScale = 0.05, AngleScale = 0.005, NormScale = 0.01;

    void OnCreate_Distrib();
    void HandleTouch1U() override;
    void HandleTouch2U() override;
    void HandleTouch2L() override;
    void HandleTouch3L() override;
    void HandleTouch4U() override;
    void HandleTouch4L() override;
    void HandleTouch5U() override;
    void HandleTouch5L() override;
    void HandleTouch6U() override;
    void HandleTouch6L() override;
    void HandleTouch7U() override;
    void HandleTouch7L() override;
    void HandleTouch8U() override {}
    void HandleTouch8L(bool internal) override;
    void HandleTouch9U() override;
    void HandleTouch10U() override;
    void HandleTouch10L() override;
    void HandleTouch9L() override;
    void HandleTouch11U() override;
    void HandleTouch11L() override;
    void HandleTouch12U() override;
    void HandleTouch12L() override;
    void HandleTouch13U() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override;
    void HandleTouch16U() override;
    void PaintPlot() override;
    void PaintFooter() override;
    // The shown view on one printer page (the printer chosen in the print dialog); false when no job started.
    bool PrintGraph();

    // One element step with the window's display; false when the step failed (the window was reset).
    bool StepElement();
    // The run loop of Run, Run # and GoTo: until done() or Busy is cleared, one step and one processing of the
    // pending messages.
    void RunLoop(const std::function<bool()>& done);

private:
    // Where a particle view is drawn: the screen's graph or the printed page, with the centres and half sides of
    // the real-space panel and of the two phase-space panels and the size of a particle point.
    struct TPanels {
        TCanvas* Canvas = nullptr;
        bool Printer = false;
        int AxisY = 0, RealX = 0, RealHalf = 0, LeftX = 0, RightX = 0, Half = 0, PointSize = 1;
    };
    TPanels ScreenPanels();
    TPanels PrinterPanels(TCanvas& canvas);
    bool closed_ = false;
    // The plot without its particles, from the last full paint; an erased point shows it again.
    std::unique_ptr<TBitmap> background_;
    bool erasing_ = false;
    void SetTouch(int index, const std::string& caption);
    void SetViewCaptions();
    void ClearStoreAndLattice(bool keepSpaceCharge);
    void RestoreLattice();
    void CaptureNominal();
    void DrawCalculating();
    void DrawPoint(double x, double xp, double z, double zp, int pos, std::uint32_t colour);
    void DrawPoint(const TPanels& p, double x, double xp, double z, double zp, int pos, std::uint32_t colour);
    // One projection histogram as a staircase along the bottom (horizontal) or up the left edge of a panel.
    static void DrawStaircase(TCanvas& c, const std::array<int, ProjectionBins + 1>& hist, int cx, int axisY,
                              int halfSide, bool horizontal);
    // The ellipses shown, from their axes groups (computed by the screen paint), in colour or black.
    void DrawEllipseOutlines(const TPanels& p, int e, bool black, int width);
    // The septum separatrix beam's arms and, with nothing lost, its extracted segment, in the left panel.
    void DrawSeparatrixOutline(const TPanels& p, int e);
    // The labelled ranges of the particle view on its panels, on screen or on the printed page: real space
    // "Horiz. [m]" and "Vert. [m]", phase space the coordinates of each shown plane.
    void DrawParticleViewLabels(const TPanels& p, const TFont& font, TColor colour, int labelWidth, int textUnit);
    void PrintLosses(TCanvas& c);
    void PrintParticleView(TCanvas& c);
    void DrawWalls(int index, const TPenSpec& pen);
    void DrawEllipses(int e);
    void DrawProjections(int e);
    void DrawLosses();
    void UpdateReadouts();
    // The left end of the space-charge legend's box in the footer. PlaceTexts sets the read-out rows in their
    // panels and the status line over the footer before that box, at the window's scale (at the window's
    // creation and at each resize).
    int FooterLegendLeft() const;
    void PlaceTexts();
    void ShowPanels(bool shown);
    bool NoBeam();
    // Back: the lattice, unit count and file name restored; the window hides.
    void CloseWindow();
    // The centre of the next beamlets on the dispersive closed orbit (Beams, step 1).
    void BeamletCentre();
    void Generate(double dpp, const TCentre& centre, std::uint32_t colour);
    void MultiTurnInjection();
    // The observer of the element step.
    void ParticlePoint(int i, int pos, bool erase) override;
    void SeparatrixOnWall() override;
    void KicksRamped() override;
};

// The fixed sketch of multi-turn injection shown while its dialog is open, around the reference point (X, Y).
void DrawMtiSketch(TCanvas& canvas, int X, int Y);

inline TDistribTranWnd* DistribTranWnd = nullptr;

// The command "Tracking distributions (transverse with momentum spread)..." of the ring and line windows: the
// tracking environment dialog, then the window. Returns 1 when the window was opened, 2 after Cancel.
int OpenDistributionTracking(TComponent* owner);

}  // namespace latticor
