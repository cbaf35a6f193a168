// The distribution tracking window: its controls and read-outs, the element step and the run loop, the store
// and the lattice it works on, Back, and the command that opens it.
#include "trackingui/PltDist1.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "beam/OffMomentum.h"
#include "core/DrawingDefaults.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "frame/Dlg_GoTo.h"
#include "frame/Wnd_Main.h"
#include "graphs/GraphDialogs.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "optics/KernelHelpers.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "tracking/Calc_Bm3.h"
#include "tracking/SeptumDiagram.h"
#include "tracking/SeptumInjection.h"
#include "trackingui/DlgTrck2.h"
#include "trackingui/Dlg_NofT.h"
#include "trackingui/Dlg_Ramp.h"
#include "trackingui/EllipseDrawing.h"
#include "trackingui/Fit_Elli.h"
#include "trackingui/PointsEntry.h"
#include "trackingui/TrackingOptics.h"

namespace latticor {

namespace {
// CloseWindow goes through these store numbers once the lattice is back, giving each number as
// both the second and the third argument of LoadTempTables, with a last argument of 0.
constexpr int StrengthFiles[] = {109, 110, 111, 112, 114, 115, 132, 133};
constexpr int NoBeamCode = 604;

void NoBeamMessage() { ShowErrorCode("NO  ACTION", NoBeamCode); }

}  // namespace

// Each call numbers its rows from 0, so a row counts within its own panel. The labels are only
// created here; readoutRows_ remembers them so that PlaceTexts can position them later and again
// at each resize. The values come back in the order of names, and callers pick them by index.
// Captions are appended to the given vector, which is not cleared first.
std::vector<TLabel*> TDistribTranWnd::ReadoutLabels(TPanel* panel, std::initializer_list<const char*> names,
                                                    bool nearCaptions, std::vector<TLabel*>* captions) {
    std::vector<TLabel*> values;
    int row = 0;
    for (const char* n : names) {
        TLabel* name = new TLabel(this, panel);
        name->SetCaption(n);
        if (captions) captions->push_back(name);
        TLabel* value = new TLabel(this, panel);
        values.push_back(value);
        readoutRows_.push_back({name, value, row++, nearCaptions});
    }
    return values;
}

TDistribTranWnd::TDistribTranWnd(TComponent* owner) : TGraphWindow(owner) {
    SetHelpPage("plot-distribution.html");
    SetCaption("TRANSVERSE  DISTRIBUTION  TRACKING");
    // Run once per view, so both sets of panels carry the same rows. The indices below follow the
    // order of the caption lists: a row inserted in a list shifts every index after it.
    auto readouts = [this](TPanel* pa, TPanel* pb, TPanel* pc, TReadouts& r) {
        std::vector<TLabel*> ca, cb;
        auto a = ReadoutLabels(pa, {"Particles at start", "Particles left", "", "dp/p per turn", "dB/B per turn"},
                               false, &ca);
        // The third caption is created empty, so its label is kept as well as its value, to be
        // filled in later.
        r.Stored = a[0], r.Live = a[1], r.TurnsCaption = ca[2], r.Turns = a[2], r.MomentumRamp = a[3];
        r.FieldRamp = a[4];
        auto b = ReadoutLabels(pb, {"", "", "", "", ""}, false, &cb);
        // Four rows for the ramped kicks, captioned by KicksRamped. The fifth row uses only its
        // value label, for the planes and the unit of the kicks.
        for (int k = 0; k < 4; ++k) r.KickCaption[k] = cb[k], r.Kick[k] = b[k];
        r.KickPlanes = b[4];
        // The element's name, alias, type and index stand nearer their captions.
        auto c = ReadoutLabels(pc, {"Name :", "Alias :", "Type :", "Index :"}, true);
        r.Name = c[0], r.Alias = c[1], r.Type = c[2], r.Index = c[3];
    };
    readouts(PanelA, PanelB, PanelC, RealReadouts);
    readouts(Panel1, Panel2, Panel3, PhaseReadouts);
    StatusLine = new TLabel(this, this);
    StatusLine->SetTransparent(true);
    StatusLine->SetAutoSize(false);
    OnCreate = [this](TObject*) { OnCreate_Distrib(); };
    // The handler installed so far is copied before OnResize is overwritten, and it runs first, so
    // that PlaceTexts works on the layout it leaves.
    const auto baseResize = OnResize;
    OnResize = [this, baseResize](TObject* s) {
        if (baseResize) baseResize(s);
        PlaceTexts();
    };
    OnClose = [this](TObject*, TCloseAction& action) {
        // The close box acts as Back, also during a run, so the lattice never stays rescaled or subdivided.
        if (!closed_) {
            LossesView = false;
            CloseWindow();
        }
        // The form is hidden rather than destroyed, also when Back has already closed it and the
        // block above is skipped.
        action = caHide;
    };
}

TDistribTranWnd::~TDistribTranWnd() = default;

// Each touch owns two neighbouring caption slots, the second with a leading blank: index 3 fills
// slots 6 and 7. An empty caption leaves both slots empty, without a stray blank.
void TDistribTranWnd::SetTouch(int index, const std::string& caption) {
    TouchCaption[2 * index] = caption;
    TouchCaption[2 * index + 1] = caption.empty() ? std::string() : " " + caption;
    RefreshTouch(index);
}

// Most switching captions name what the touch will do next, not the present state: "Stop" while
// Busy, "Phase Sp." while real space is shown. An empty caption stands for a command not offered
// in this state, such as the ring commands outside ring tracking. Code that changes one of these
// states has to refresh the captions itself.
void TDistribTranWnd::SetViewCaptions() {
    const bool ringCommands = RingTracking();
    SetTouch(TouchU(1), "Scale");
    SetTouch(TouchU(2), "Beams");
    SetTouch(TouchL(2), "Points");
    SetTouch(TouchU(3), "");
    SetTouch(TouchL(3), "Save Pts");
    SetTouch(TouchU(4), "Reset");
    SetTouch(TouchL(4), Tracker.SimulationShown ? "SimOff" : "SimOn");
    SetTouch(TouchU(5), "Step");
    SetTouch(TouchL(5), "GoTo");
    SetTouch(TouchU(6), Busy ? "Stop" : "Run");
    SetTouch(TouchL(6), ringCommands ? "Run #" : "");
    SetTouch(TouchU(7), ringCommands ? "MT-inj." : "");
    SetTouch(TouchL(7), TrackingSpaceChargeOn ? "NoSpCh" : "Sp.ch.");
    SetTouch(TouchU(8), "");
    SetTouch(TouchL(8), ringCommands ? "Ramp" : "");
    SetTouch(TouchU(9), "Fit sig.");
    SetTouch(TouchL(9), "Gap");
    SetTouch(TouchU(10), "Fit ellip");
    SetTouch(TouchL(10), "Stats");
    SetTouch(TouchU(11), RealSpaceView ? "Phase Sp." : "Real Sp.");
    SetTouch(TouchL(11), RealSpaceView || !StatusFlags[TwissValid] ? "" : (NormalisedView ? "Unnorm." : "Norm."));
    SetTouch(TouchU(12), ShowWall ? "NoWall" : "Wall");
    SetTouch(TouchL(12), "Losses");
    SetTouch(TouchU(13), ProjectionsShown ? "ProjOff" : "Proj.");
    SetTouch(TouchL(13), "");
    SetTouch(TouchU(14), "Print");
    SetTouch(TouchL(14), "Write");
}

void TDistribTranWnd::OnCreate_Distrib() {
    GraphCount = -1;
    CurrentElement = 1;
    Tracker.SimulationShown = true;
    ProjectionsShown = false;
    GraphWindowCreate();
    PlaceTexts();
    SetCaption("TRANSVERSE  DISTRIBUTION  TRACKING");
    ScaleLayout = 3;
    double hx = 0, hz = 0;
    ApertureExtent(hx, hz);
    RealScale = std::max(hx, hz);
    // Without any aperture the extent is 0, which would leave the plot without a range, so 0.05 is
    // taken; the angle scale then becomes 0.005.
    if (RealScale == 0) RealScale = 0.05;
    AngleScale = 0.1 * RealScale;
    UpperVMax = LowerVMax = RealScale;
    UpperHMin = LowerHMin = 0;
    if (StatusFlags[TwissValid]) {
        NormalisedApertureExtent(hx, hz);
        NormScale = std::max(hx, hz);
        if (NormScale == 0) NormScale = 0.01;
    }
    HorzGridIntervals = VertGridIntervals = 10;
    for (TControl* p : std::initializer_list<TControl*>{PanelA, PanelB, PanelC, ObserverBox}) p->SetVisible(true);
    Beam = TBeamDefinition{};
    Beam.TruncationX = SigmasX;
    Beam.TruncationZ = SigmasZ;
    Beam.Colour = ScreenColourLine1;
    Ellipses = TEllipseOverlays{};
    Ellipses.EllipseSigmasX = SigmasX;
    Ellipses.EllipseSigmasZ = SigmasZ;
    Ellipses.MatchedEmittanceX = EmittanceX[1];
    Ellipses.MatchedEmittanceZ = EmittanceZ[1];
    // Starts from the optics at CurrentElement, which was set to 1 above, so the custom ellipse
    // begins with the lattice's own values.
    Ellipses.CustomTwiss = {BetaX[CurrentElement], AlphaX[CurrentElement], EmittanceX[1],
                            BetaZ[CurrentElement], AlphaZ[CurrentElement], EmittanceZ[1]};
    Ellipses.FittedEllipseColour = DefaultScreenColourLine6;
    Ellipses.MatchedEllipseColour = DefaultScreenColourLine5;
    Ellipses.CustomEllipseColour = DefaultScreenColourLine2;
    // The copy has to be taken before the name is altered below, because CloseWindow puts the path
    // back from it.
    SavedLatticeFileName = Settings.LatticePath.substr(0, 80);
    std::string& name = Settings.LatticePath;
    // Replaces the fifth character from the end, the last one before a three-letter extension:
    // "ring1.lat" becomes "ring*.lat". Shorter names are left alone, as the index would fall
    // before their start.
    if (name.size() >= 5) name[name.size() - 5] = '*';
    CaptureNominal();
    SavedUnitCount = UnitCount;
    // The lattice the window opens on, which it rebuilds from and gives back: a store of its own.
    int keptStatus = 0;
    SaveTempTables(keptStatus, 190, DistributionLatticeFile, UnitCount);
    Busy = InjectionMode = InjectionSketchShown = LossesView = Tracker.SeparatrixBeamLoaded = false;
    ShowWall = true;
    TrackingSpaceChargeOn = false;
    Tracker.RampedKicks = {};
    Tracker.MomentumRampPerTurn = Tracker.FieldRampPerTurn = 0;
    LossesScale = 10.0;
    ElementsTracked = 0;
    Tracker.RampStartElement = CurrentElement;
    Tracker.StepDpP = Tracker.MatrixDpP = 0;
    RealSpaceCentreX = CentrePanelX - GraphUnit100;
    // OpenDistributionTracking stores the choices of its dialog before it creates the window, so
    // they can be read here.
    const TTrackingSwitches o = KeptTrackingSwitches();
    Tracker.WithDipoleKicks = o.WithDipoleKicks;
    Tracker.WithMomentumKicks = o.WithMomentumKicks;
    Tracker.WithMisalignments = o.WithMisalignments;
    Tracker.AverageScatterPosition = o.AverageScatterPosition;
    Tracker.AverageEnergyLoss = o.AverageEnergyLoss;
    SetViewCaptions();
    KeepPointerIn(DistribTranWnd);
}

// The nominal strengths are held twice, by SaveNominalStrengths and in the tracker. Both are taken
// together, on opening and after each reset, so that they describe the same lattice.
void TDistribTranWnd::CaptureNominal() {
    int status = 0;
    SaveNominalStrengths(status);
    Tracker.CaptureNominal();
}

// True means there is nothing to work on and the user has already been told, so a caller simply
// returns.
bool TDistribTranWnd::NoBeam() {
    if (LiveParticles > 0) return false;
    NoBeamMessage();
    return true;
}

// ---- The element step and the runs -----------------------------------------------------------------------------

void TDistribTranWnd::ParticlePoint(int i, int pos, bool erase) {
    // The flag holds for this one DrawPoint call and tells it that the point is being removed.
    erasing_ = erase;
    // The orbit arrays hold two entries per position, the coordinate and then its slope: position
    // 3 uses entries 5 and 6.
    DrawPoint(OrbitX[2 * pos - 1], OrbitX[2 * pos], OrbitZ[2 * pos - 1], OrbitZ[2 * pos], pos,
              erase ? ScreenColourBackground : static_cast<std::uint32_t>(ParticleInfo[i].Colour));
    erasing_ = false;
}

void TDistribTranWnd::SeparatrixOnWall() {
    MessageBox("One separatrix or the extracted beam segment is hitting the chamber wall.\r\n"
               "If this is NOT the magnetic extraction septum, then please edit the aperture of the element.",
               "WARNING", MB_OK | MB_ICONWARNING);
}

void TDistribTranWnd::KicksRamped() {
    for (int k = 0; k < 4; ++k) {
        const TRampedKick& r = Tracker.RampedKicks[k];
        // KickMemory holds the horizontal kick of a unit at 2 * Unit - 1 and the vertical one at 2
        // * Unit, so unit 7 uses 13 or 14. A unit below 1 means no kick is assigned, and it is
        // tested first so that it never becomes an index.
        const std::string text =
            r.Unit < 1 ? "No kick" : StrFixed(KickMemory[r.Plane == 1 ? 2 * r.Unit - 1 : 2 * r.Unit], 12, 10);
        static constexpr const char* Ordinals[4] = {"1st unit: ", "2nd unit:", "3rd unit: ", "4th unit: "};
        for (TReadouts* o : {&RealReadouts, &PhaseReadouts}) {
            o->KickCaption[k]->SetCaption(Ordinals[k] + StrInt(r.Unit, 5));
            o->Kick[k]->SetCaption(text);
        }
    }
    std::string planes;
    for (int k = 0; k < 4; ++k) planes += std::string(k ? "," : "") + (Tracker.RampedKicks[k].Plane == 1 ? "H" : "V");
    RealReadouts.KickPlanes->SetCaption(planes + " [rad]");
    PhaseReadouts.KickPlanes->SetCaption(planes + " [rad]");
}

bool TDistribTranWnd::StepElement() {
    Ellipses.HideAll();
    // The window and the tracker each hold the element, Busy and the wall switch. They are copied
    // in before the step, and the element and Busy are copied back after it, since the tracker may
    // change both.
    Tracker.CurrentElement = CurrentElement;
    Tracker.Busy = Busy;
    Tracker.ShowWall = ShowWall;
    const int previous = CurrentElement;
    const int status = Tracker.StepElement(this);
    CurrentElement = Tracker.CurrentElement;
    Busy = Tracker.Busy;
    if (status != StepDone) {
        ShowErrorCode("UNEXPECTED FATAL ERROR RESETTING", status);
        Busy = false;
        // A failed step may leave the lattice partly changed, so the beam is dropped and the kept
        // lattice is loaded again before the caller hears of the failure.
        ClearStoreAndLattice(false);
        return false;
    }
    if (CurrentElement == previous) return true;  // an empty store does not move
    if (Tracker.SimulationShown && ShowWall) {
        // The walls of the element just left are drawn over in the background colour before those
        // of the new one appear, which avoids a full repaint at every step.
        TPenSpec erase = ScreenPenWall;
        erase.Color = ScreenColourBackground;
        erase.Width = WallLineWidth;
        DrawWalls(previous, erase);
        DrawWalls(CurrentElement, ScreenPenWall);
    }
    if (Tracker.SimulationShown && StatusFlags[GeometryValid]) MoveLocatorMarker(previous, CurrentElement);
    UpdateReadouts();
    return true;
}

// done is asked before each step, so a condition already met takes no step at all. Busy must be
// true before the first step because StepElement hands it to the tracker and takes it back.
void TDistribTranWnd::RunLoop(const std::function<bool()>& done) {
    SetTouch(TouchU(6), "Stop");
    Busy = true;
    if (!Tracker.SimulationShown) DrawCalculating();
    while (!done() && Busy) {
        if (!StepElement()) break;
        // Lets the touches and the close box act during the run: Stop clears Busy, which ends the
        // loop at its next test.
        Application->ProcessMessages();
        // A close handled among those messages has already restored the lattice, so no further
        // step may be taken on it.
        if (closed_) break;
    }
    Busy = false;
    SetTouch(TouchU(6), "Run");
    RepaintPlot();
}

// ---- Store, lattice and the close ------------------------------------------------------------------------------

void TDistribTranWnd::RestoreLattice() {
    // Tracking may have worked with a different number of units, so the count of the opening
    // lattice is put back before its tables are loaded. There is one plot position more than there
    // are units.
    UnitCount = SavedUnitCount;
    PlotPositions = UnitCount + 1;
    int status = 0, count = 0;
    // The last argument is 1 here and 0 when the window closes: the store has to survive this
    // read, since every reset loads it again.
    LoadTempTables(status, 190, DistributionLatticeFile, count, 1);
    RecomputeTrackingOptics(this);
}

void TDistribTranWnd::ClearStoreAndLattice(bool keepSpaceCharge) {
    Screen->SetCursor(crHourGlass);
    Ellipses.HideAll();
    if (!keepSpaceCharge) TrackingSpaceChargeOn = false;
    SetTouch(TouchL(7), "SpCh");
    Tracker.ClearStore(ScreenColourLine1);
    Tracker.MomentumRampPerTurn = Tracker.FieldRampPerTurn = 0;
    CurrentElement = Tracker.RampStartElement = 1;
    // Two entries for each of the UnitCount + 1 positions, 22 for 10 units. This runs before
    // RestoreLattice, so it covers the positions of the lattice that was being tracked.
    for (int p = 1; p <= 2 * (UnitCount + 1); ++p) ResultPairsX[p] = ResultPairsZ[p] = 0;
    Tracker.SeparatrixBeamLoaded = false;
    SeparatrixBeamValid = false;
    for (const TRampedKick& r : Tracker.RampedKicks)
        if (r.Unit >= 1) KickMemory[r.Plane == 1 ? 2 * r.Unit - 1 : 2 * r.Unit] = 0;
    // The order matters: the nominal strengths are captured from the restored lattice, not from
    // one still scaled by ramps or momentum.
    RestoreLattice();
    CaptureNominal();
    Screen->SetCursor(crDefault);
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch4U() {
    if (LossesView) return;
    // During a run this touch is Stop, so the run is told to end before its store is cleared.
    if (Busy) HandleTouch6U();
    ClearStoreAndLattice(false);
}

void TDistribTranWnd::CloseWindow() {
    // Set first, so that a run loop waiting further up the call stack leaves instead of stepping
    // again, and a second close does nothing.
    closed_ = true;
    Screen->SetCursor(crHourGlass);
    Settings.LatticePath = SavedLatticeFileName;
    Busy = false;
    TrackingSpaceChargeOn = false;
    Tracker.ClearStore(ScreenColourLine1);
    Tracker.Nominal.Clear();
    // Has to come before the kept lattice is read for the last time below, and before UnitCount is
    // used for the reset.
    RestoreLattice();
    for (int f : StrengthFiles) {
        int status = 0, count = 0;
        LoadTempTables(status, f, f, count, 0);
    }
    // The kept lattice goes with the window: a later opening whose store could not be written finds none.
    int status = 0, count = 0;
    LoadTempTables(status, 190, DistributionLatticeFile, count, 0);
    ResetLatticeData(UnitCount + 3, false);
    KeptOrbits.Restore();
    Screen->SetCursor(crDefault);
}

void TDistribTranWnd::HandleTouch16U() {
    // In the losses view Back only returns to the particle view, with its captions, panels and
    // display code; a further press closes the window.
    if (LossesView) {
        LossesView = false;
        SetViewCaptions();
        ShowPanels(true);
        SetDisplayCode(PrevDisplayCode.view());
        RepaintPlot();
        return;
    }
    if (closed_) return;
    CloseWindow();
    Hide();
}

// ---- The command of the working windows ------------------------------------------------------------------------

int OpenDistributionTracking(TComponent* owner) {
    // A copy for the dialog to edit: after Cancel the kept switches are as they were.
    TTrackingSwitches s = KeptTrackingSwitches();
    int result = 0;
    ExecTrckEnvironDlg(owner, s.WithDipoleKicks, s.WithMomentumKicks, result, s.AverageEnergyLoss,
                       s.AverageScatterPosition, s.WithMisalignments);
    if (result != mrOk) return mrCancel;
    // Has to precede the creation of the window, whose set-up reads the kept switches.
    KeepTrackingSwitches(s, WorkingWindow == "line");
    SetDisplayCode("D1");
    StampRun();
    TDistribTranWnd* w = NewForm<TDistribTranWnd>(owner);
    // Show does not wait for the window, so mrOk reports that it was opened, not that tracking has
    // finished.
    w->Show();
    return mrOk;
}

}  // namespace latticor
