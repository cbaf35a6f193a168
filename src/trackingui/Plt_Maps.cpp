// The Poincare map window: its turns and runs, beams and points, the separatrix search, the views and the
// command of the ring window; its pictures are drawn in MapPictures.cpp.
#include "trackingui/Plt_Maps.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/Wnd_Ring.h"
#include "beam/OffMomentum.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "datasheet/SheetGeometry.h"
#include "frame/Wnd_Main.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "tracking/Calc_Bm3.h"
#include "tracking/ParticleFileWriter.h"
#include "tracking/ReducedLattice.h"
#include "tracking/SeptumDiagram.h"
#include "trackingui/BeamletRequest.h"
#include "trackingui/Dlg_Extr.h"
#include "trackingui/Dlg_NofT.h"
#include "trackingui/Dlg_Rmp2.h"
#include "trackingui/Dlg__EES.h"
#include "trackingui/Dlg_sptx.h"
#include "trackingui/Fit_Elli.h"
#include "trackingui/Fit_SigM.h"
#include "trackingui/PointsEntry.h"
#include "trackingui/Inpt_Map.h"
#include "trackingui/TrackingOptics.h"

namespace latticor {

namespace {
// Numbers of the temporary tables that CloseWindow drops. Each is passed twice to LoadTempTables,
// as store and as table, with 0 as the last argument where a plain reload passes 1.
constexpr int StrengthFiles[] = {109, 110, 111, 112, 114, 115, 132, 133};
constexpr int NoBeamCode = 604, StoreFullCode = 618;

}  // namespace

TTranMapWnd::TTranMapWnd(TComponent* owner) : TGraphWindow(owner) {
    SetHelpPage("plot-map.html");
    SetCaption("TRANSVERSE  MAPS");
    OnCreate = [this](TObject*) { OnCreate_Map(); };
    OnClose = [this](TObject*, TCloseAction& action) {
        // The close box acts as Back, also during a run or a search.
        if (!closed_) CloseWindow();
        // The form is hidden and not freed, because the box can be clicked while RunTurns or
        // HandleTouch7U is still on the stack inside ProcessMessages, and both read closed_ when
        // control returns to them.
        action = caHide;
    };
}

TTranMapWnd::~TTranMapWnd() = default;

// A button owns two neighbouring caption slots: index 3 with "Stats" fills slot 6 with "Stats" and
// slot 7 with " Stats". An empty caption leaves both slots empty, without the leading space.
void TTranMapWnd::SetTouch(int index, const std::string& caption) {
    TouchCaption[2 * index] = caption;
    TouchCaption[2 * index + 1] = caption.empty() ? std::string() : " " + caption;
    RefreshTouch(index);
}

void TTranMapWnd::SetCaptions() {
    // Blanks the buttons first, so one that has no use in the present view keeps no old text. The
    // three excepted here keep the caption they already have.
    for (int k = 0; k < TouchCount; ++k)
        if (k != TouchU(15) && k != TouchL(15) && k != TouchU(16)) SetTouch(k, "");
    SetTouch(TouchU(1), "Scale");
    SetTouch(TouchU(2), "Beams");
    SetTouch(TouchL(2), "Points");
    SetTouch(TouchL(3), "Save Pts");
    SetTouch(TouchU(4), "Reset");
    SetTouch(TouchU(5), "Run 1");
    SetTouch(TouchL(5), "Run #");
    SetTouch(TouchU(6), Busy ? "Stop" : "Run");
    SetTouch(TouchU(7), "Sptrx I");
    SetTouch(TouchL(7), "Sptrx II");
    SetTouch(TouchU(8), "Dyn Ap.");
    SetTouch(TouchL(8), "Ramp");
    SetTouch(TouchU(9), "Fit sig.");
    SetTouch(TouchU(10), "Fit ellip");
    SetTouch(TouchL(10), "Stats");
    SetTouch(TouchU(11), RealSpaceView ? "Phase Sp." : "Real Sp.");
    // Blank under the same conditions in which HandleTouch11L does nothing: in real space, or
    // without valid Twiss values.
    SetTouch(TouchL(11), RealSpaceView || !StatusFlags[TwissValid] ? "" : (NormalisedView ? "Unnorm" : "Norm"));
    SetTouch(TouchU(12), ShowWall ? "NoWall" : "Wall");
    SetTouch(TouchL(12), TraceOn ? "No trace" : "Trace");
    SetTouch(TouchU(13), "FFT");
    SetTouch(TouchU(14), "Print");
    SetTouch(TouchL(14), "Write");
}

void TTranMapWnd::OnCreate_Map() {
    GraphCount = -1;
    GraphWindowCreate();
    SetCaption("TRANSVERSE  MAPS");
    ScaleLayout = 1;
    SetDisplayCode("PM");
    TraceOn = false;
    MultiTurn = false;
    // StartPosition and the reduced lattice must be in place before this runs, since the beta and
    // alpha values below are read from row ExtraRowsFirst. OpenTransverseMaps sets up both before
    // it makes the form.
    MapElement = StartPosition;
    // The half-ranges from the walls of the map unit, normalised with beta at the map position.
    const int e = std::clamp(MapElement, 1, UnitCount + 1), r = ExtraRowsFirst;
    // Unit e keeps its two walls at 2e-1 and 2e, so unit 3 reads entries 5 and 6. The wider side
    // is taken, because the axes are symmetric about zero.
    double ax = std::max(std::fabs(WallsX[2 * e - 1]), std::fabs(WallsX[2 * e]));
    double az = std::max(std::fabs(WallsZ[2 * e - 1]), std::fabs(WallsZ[2 * e]));
    // A unit without walls would give axes of zero length, so 0.05 m stands in for them.
    if (ax == 0) ax = 0.05;
    if (az == 0) az = 0.05;
    // Dividing by the root of beta gives an amplitude in m1/2: a wall at 0.05 m with beta 4 m
    // becomes 0.025.
    ax /= std::sqrt(BetaX[r]);
    az /= std::sqrt(BetaZ[r]);
    NormalisedScales = {ax, ax, az, az};
    double x = ax, xp = ax, z = az, zp = az;
    DenormaliseCoords(x, xp, z, zp, r, 0);
    // The slope can come out negative, depending on alpha, while a half-range has to be positive.
    UnnormalisedScales = {x, std::fabs(xp), z, std::fabs(zp)};
    UpperHMin = LowerHMin = 0;
    UpperHMax = UnnormalisedScales[0], UpperVMax = UnnormalisedScales[1];
    LowerHMax = UnnormalisedScales[2], LowerVMax = UnnormalisedScales[3];
    HorzGridIntervals = VertGridIntervals = 10;
    RealSpaceView = false;
    NormalisedView = false;
    Panel1->SetVisible(true);
    Panel3->SetVisible(true);
    for (TControl* p : std::initializer_list<TControl*>{PanelA, PanelB, PanelC, Panel2}) p->SetVisible(false);
    RealSpaceCentreX = CentrePanelX - GraphUnit100;
    Beam = TBeamDefinition{};
    Beam.TruncationX = SigmasX;
    Beam.TruncationZ = SigmasZ;
    Beam.Colour = ScreenColourLine1;
    BeamletStart = BeamletEnd = TCentre{};
    Ellipses = TEllipseOverlays{};
    Ellipses.EllipseSigmasX = SigmasX;
    Ellipses.EllipseSigmasZ = SigmasZ;
    Ellipses.MatchedEmittanceX = EmittanceX[1];
    Ellipses.MatchedEmittanceZ = EmittanceZ[1];
    Ellipses.CustomTwiss = {BetaX[r], AlphaX[r], EmittanceX[1], BetaZ[r], AlphaZ[r], EmittanceZ[1]};
    Ellipses.FittedEllipseColour = DefaultScreenColourLine6;
    Ellipses.MatchedEllipseColour = DefaultScreenColourLine5;
    Ellipses.CustomEllipseColour = DefaultScreenColourLine2;
    Search = TSeparatrixSearch{};
    SeparatricesFound = SeptumDiagramShown = false;
    int status = 0;
    SaveNominalStrengths(status);
    // A high-precision rebuild may insert orbit units and so change UnitCount. This copy is what
    // RestoreLattice and the rebuild go back to.
    SavedUnitCount = UnitCount;
    // The lattice the window opens on, which it rebuilds from and gives back: a store of its own.
    int keptStatus = 0;
    SaveTempTables(keptStatus, 190, MapLatticeFile, UnitCount);
    Reference.Capture();
    Busy = false;
    ShowWall = false;
    TrackingSpaceChargeOn = false;
    SetCaptions();
    KeepPointerIn(TranMapWnd);
}

// Shows its message itself, so callers test it after the conditions that should refuse silently:
// in "Busy || SeparatrixMode || NoBeam()" a running search gives no message box.
bool TTranMapWnd::NoBeam() {
    if (LiveParticles > 0) return false;
    ShowErrorCode("NO  ACTION", NoBeamCode);
    return true;
}

// ---- Turns and runs --------------------------------------------------------------------------------------------

void TTranMapWnd::PrepareTurns() {
    // Called before each turn and before a search, so a changed switch takes effect at the next
    // call. Busy is a copy here, and TrackOneTurn takes it back afterwards.
    Turn.ShowWall = ShowWall;
    Turn.Busy = Busy;
    // The off-axis closing has no second chance here: an orbit that does not close ends the rebuild.
    if (HighPrecision)
        Turn.Rebuild = [this](TMapTurnState& s) {
            return RebuildHighPrecision(s, this, SavedUnitCount, Reference, [](double) { return true; });
        };
    else Turn.Rebuild = nullptr;
}

bool TTranMapWnd::TrackOneTurn() {
    PrepareTurns();
    const int status = TrackMapTurn(Turn, [this](int colour, const std::array<double, 4>& c, bool erase) {
        // With the trace on, erase requests are dropped and old points stay on the screen.
        // Otherwise the old point is drawn over in the background colour.
        if (erase && TraceOn) return;
        DrawPoint(c[0], c[1], c[2], c[3], erase ? ScreenColourBackground : static_cast<std::uint32_t>(colour));
    });
    // Whatever the turn left in its own flag becomes the window's, so a stop made inside
    // TrackMapTurn also ends the loop of RunTurns.
    Busy = Turn.Busy;
    if (status == MapTurnDone) {
        UpdateReadouts();
        return true;
    }
    // A failed rebuild: its message, then the window reset, except when the nominal strengths are not back.
    switch (status) {
        case MapTurnRestoreFailed: ShowErrorCode("ABORTING", 100); return false;
        case MapRebuildStoreUnreadable: ShowErrorCode("UNEXPECTED FATAL ERROR RESETTING", 100); break;
        case MapTurnOffMomentumFailed: ShowErrorCode("UNEXPECTED FATAL ERROR RESETTING", 101); break;
        case MapRebuildNoRoomForOrbitUnits: ShowErrorCode("FATAL ERROR RESETTING", 619); break;
        case MapRebuildOrbitNotClosed:
            MessageBox("Off-axis orbit was not closed. Central orbit will be re-set.", "INFORMATION", MB_OK);
            break;
        default: ShowErrorCode("FATAL ERROR RESETTING", StoreFullCode); break;
    }
    // Reset without its argument leaves SeparatrixMode off, so the mode is remembered here and put
    // back after it.
    const bool searching = SeparatrixMode;
    Reset();
    SeparatrixMode = searching;  // a search ends through its own finish
    Busy = false;
    return false;
}

// A negative count runs until Busy is cleared. Otherwise the count starts from the turns already
// made: 50 turns asked at TurnCount 120 end at 170.
void TTranMapWnd::RunTurns(int turns) {
    Ellipses.HideAll();
    SetTouch(TouchU(6), "Stop");
    Busy = true;
    const int target = TurnCount + turns;
    while (Busy && (turns < 0 || TurnCount < target)) {
        if (!TrackOneTurn()) break;
        // The Stop button and the close box are handled inside this call. HandleTouch6U then
        // clears Busy under the running loop, which ends at its next test.
        Application->ProcessMessages();
        // CloseWindow has by now restored the lattice and emptied the store, so nothing more may
        // be tracked or painted.
        if (closed_) return;
    }
    Busy = false;
    SetTouch(TouchU(6), "Run");
    // With the trace on, the picture is left alone, so the points gathered during the run stay in
    // view.
    if (!TraceOn) RepaintPlot();
}

void TTranMapWnd::HandleTouch5U() {
    if (Busy || SeparatrixMode || NoBeam()) return;
    Ellipses.HideAll();
    // Set even for a single turn, because PrepareTurns hands it to the turn state. It also makes
    // the guarded buttons refuse meanwhile.
    Busy = true;
    TrackOneTurn();
    Busy = false;
    if (!TraceOn) RepaintPlot();
}

void TTranMapWnd::HandleTouch5L() {
    if (Busy || SeparatrixMode || NoBeam()) return;
    int result = 0, turns = 1;
    ExecNumOfTurn_Dlg(this, result, turns);
    // A negative count must not get through, since RunTurns would take it as a run without end.
    if (result != mrOk || turns <= 0) return;
    RunTurns(turns);
}

void TTranMapWnd::HandleTouch6U() {
    // Tested before Busy, because HandleTouch7U sets Busy for a search too. Taken as an ordinary
    // run, the search would keep its mode and not see the request to stop.
    if (SeparatrixMode) {
        SeparatrixMode = false;  // the search ends at its next check
        return;
    }
    if (NoBeam()) return;
    // This call comes from within the ProcessMessages of RunTurns. Clearing the flag is enough,
    // and starting a second run here would nest the two loops.
    if (Busy) {
        Busy = false;
        SetTouch(TouchU(6), "Run");
        if (!TraceOn) RepaintPlot();
        return;
    }
    RunTurns(-1);
}

// ---- Reset, Back -----------------------------------------------------------------------------------------------

void TTranMapWnd::ClearStore() {
    // Arrays count from 1, with a particle's position at 2i-1 and its slope at 2i: particle 3 has
    // entries 5 and 6. The ramps are cleared along with the particles and must be entered again
    // after a reset.
    for (int i = 1; i <= MaxParticles; ++i) {
        ParticleX[2 * i - 1] = ParticleX[2 * i] = ParticleZ[2 * i - 1] = ParticleZ[2 * i] = 0;
        ParticleInfo[i] = TParticleInfo{0.0, static_cast<int>(ScreenColourLine1)};
    }
    for (int k = 1; k <= MaxMapPoints; ++k) {
        TMapPoint& p = MapPoints[k];
        p.X = p.XP = p.Z = p.ZP = 0;
    }
    TurnCount = StoredParticles = LiveParticles = 0;
    MomentumRampPerTurn = FieldRampPerTurn = 0;
    // The momentum offsets and the closed orbit describe the run just dropped. Left standing, they
    // would shift the first turns of the next beam.
    Turn.StepDpP = Turn.MatrixDpP = 0;
    Turn.MatrixOffReference = false;
    Turn.MapClosedOrbit = {0, 0, 0, 0};
    Ellipses.HideAll();
}

void TTranMapWnd::RestoreLattice() {
    // The unit count comes from the copy made at opening; the count that LoadTempTables returns
    // goes into a local and is not used.
    UnitCount = SavedUnitCount;
    PlotPositions = UnitCount + 1;
    int status = 0, count = 0;
    LoadTempTables(status, 190, MapLatticeFile, count, 1);
    Reference.Restore();
    // Comes last, as the optics depend on both the reloaded lattice and the reference momentum and
    // energy.
    RecomputeTrackingOptics(this);
}

void TTranMapWnd::Reset(bool keepSeparatrixMode) {
    if (Busy) {
        Busy = false;
        SetTouch(TouchU(6), "Run");
    }
    Screen->SetCursor(crHourGlass);
    // Remembered before the mode is cleared, and given back only when asked. FinishSearch needs
    // that to tell a completed search from a stopped one once the lattice is restored.
    const bool searching = SeparatrixMode;
    SeparatrixMode = false;
    SeptumDiagramShown = false;
    RestoreLattice();
    int status = 0;
    // Follows RestoreLattice, so that the strengths kept as nominal are those of the opening
    // lattice and not values changed by momentum or field ramps.
    SaveNominalStrengths(status);
    // BuildReducedLattice writes to its argument and returns -1 there when the store has no room,
    // so it gets a copy and MapElement keeps its value.
    int map = MapElement;
    BuildReducedLattice(map);
    ClearStore();
    if (keepSeparatrixMode) SeparatrixMode = searching;
    Screen->SetCursor(crDefault);
    RepaintPlot();
}

void TTranMapWnd::HandleTouch4U() { Reset(); }

void TTranMapWnd::CloseWindow() {
    // Set first: it makes a second close do nothing, and tells a run or search still on the stack
    // to leave without touching the restored lattice. Hiding is left to the caller, through Hide
    // or caHide.
    closed_ = true;
    Screen->SetCursor(crHourGlass);
    Busy = false;
    SeparatrixMode = SeptumDiagramShown = false;
    ClearStore();
    RestoreLattice();
    KeptOrbits.Restore();
    for (int f : StrengthFiles) {
        int status = 0, count = 0;
        LoadTempTables(status, f, f, count, 0);
    }
    // The kept lattice goes with the window: a later opening whose store could not be written finds none.
    int status = 0, count = 0;
    LoadTempTables(status, 190, MapLatticeFile, count, 0);
    int map = MapElement;
    // Rebuilt after the full lattice is back, so the reduced lattice left behind matches it.
    BuildReducedLattice(map);
    Screen->SetCursor(crDefault);
}

void TTranMapWnd::HandleTouch16U() {
    if (closed_) return;
    CloseWindow();
    Hide();
}

// ---- Beams, points, files --------------------------------------------------------------------------------------

void TTranMapWnd::HandleTouch2U() {
    if (Busy || SeparatrixMode) return;
    SeptumDiagramShown = false;
    // Refuses before the dialog when not even one beamlet would fit. The test after the dialog
    // uses the number actually asked for.
    if (StoredParticles + ParticlesPerBeamlet > MaxParticles) {
        ShowErrorCode("CANNOT CONTINUE", StoreFullCode);
        return;
    }
    const int r = ExtraRowsFirst;
    // Four horizontal values, then four vertical ones. The dispersion and its slope are therefore
    // entries 2, 3 and 6, 7, which are picked out below.
    Beam.Twiss = {BetaX[r], AlphaX[r], DispX[r], DispPrimeX[r], BetaZ[r], AlphaZ[r], DispZ[r], DispPrimeZ[r]};
    int result = 0;
    ExecBeam_Dlg(this, MapElement, false, Beam, result);
    if (result != mrOk) return;
    // The dialog may ask for many beamlets: the store must hold all of them.
    if (StoredParticles + ParticlesPerBeamlet * Beam.Beamlets > MaxParticles) {
        ShowErrorCode("CANNOT CONTINUE", StoreFullCode);
        return;
    }
    const TCentre lastStart = BeamletStart, lastEnd = BeamletEnd;
    BeamletEnd = BeamletStart;
    double d[4] = {Beam.Twiss[2], Beam.Twiss[3], Beam.Twiss[6], Beam.Twiss[7]};
    if (NormalisedView) NormalisedDispersion(d[0], d[1], d[2], d[3], r);
    // The proposed centre lies on the dispersion orbit: a dispersion of 2 m with a momentum offset
    // of 0.001 gives 0.002 m. In the normalised view the dispersion is converted first, because
    // the centre is held in the units of the view.
    for (int k = 0; k < 4; ++k) BeamletStart[k] = d[k] * Beam.DpP;
    // A slow-extraction beam gets its horizontal shape from the segment corners, so just the
    // vertical part of the centre is passed to its dialog.
    if (Beam.Kind == KindSlowExtraction)
        ExecSegment_Dlg(this, NormalisedView, false, SegmentCorners, BeamletStart[2], BeamletStart[3], result);
    else
        ExecBeamletPosn_Dlg(this, NormalisedView, false, BeamletStart, BeamletEnd, lastStart, lastEnd, result);
    if (result != mrOk) return;
    Screen->SetCursor(crHourGlass);
    // Taken before GenerateDistribution raises StoredParticles. A value of 1 means the store was
    // empty, and only then is the scale changed, so adding a beam does not rescale a picture in
    // use.
    const int firstNew = StoredParticles + 1;
    GenerateDistribution(BeamletRequest(Beam, SegmentCorners, BeamletStart, NormalisedView, Beam.DpP, Beam.Colour),
                         StoredParticles, LiveParticles);
    Screen->SetCursor(crDefault);
    if (firstNew == 1) ScaleToBeam(firstNew);
    Ellipses.EllipseSigmasX = Beam.TruncationX;
    Ellipses.EllipseSigmasZ = Beam.TruncationZ;
    // Entries 2 and 5 of CustomTwiss are the two emittances, in the order set at opening. The
    // overlays thus follow the emittances of the latest beam.
    Ellipses.MatchedEmittanceX = Ellipses.CustomTwiss[2] = Beam.EmittanceX;
    Ellipses.MatchedEmittanceZ = Ellipses.CustomTwiss[5] = Beam.EmittanceZ;
    RepaintPlot();
}

void TTranMapWnd::ScaleToBeam(int first) {
    // Each half-range a round number a quarter above the beam's extent; in the normalised view the two
    // coordinates of a plane share one, as its ellipses are circles there.
    std::array<double, 4> u{}, n{};
    for (int i = first; i <= StoredParticles; ++i) {
        double v[4] = {ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i]};
        // Must precede NormaliseCoords, which overwrites v in place. A NaN fails the comparison in
        // std::max and leaves the maximum as it was; an infinite value gets through and is stopped
        // by isfinite below.
        for (int k = 0; k < 4; ++k) u[k] = std::max(u[k], std::fabs(v[k]));
        NormaliseCoords(v[0], v[1], v[2], v[3], ExtraRowsFirst, 0);
        for (int k = 0; k < 4; ++k) n[k] = std::max(n[k], std::fabs(v[k]));
    }
    for (int k = 0; k < 4; ++k) {
        // An extent of 0.004 asks for 0.005 before rounding. A zero or infinite extent keeps the
        // former scale, as with a beam that has no vertical size.
        if (u[k] > 0 && std::isfinite(u[k])) UnnormalisedScales[std::size_t(k)] = NiceAxisStep(1.25 * u[k]);
        // k & 2 is 0 for k = 0 and 1, and 2 for k = 2 and 3, so both coordinates of a plane look
        // at the same pair.
        const double plane = std::max(n[k & 2], n[(k & 2) + 1]);
        if (plane > 0 && std::isfinite(plane)) NormalisedScales[std::size_t(k)] = NiceAxisStep(1.25 * plane);
    }
    const auto& s = NormalisedView ? NormalisedScales : UnnormalisedScales;
    // In real space the two vertical axes show the positions x and z, which are entries 0 and 2
    // and stay unnormalised.
    if (RealSpaceView) {
        UpperVMax = UnnormalisedScales[0];
        LowerVMax = UnnormalisedScales[2];
    } else {
        UpperHMax = s[0], UpperVMax = s[1], LowerHMax = s[2], LowerVMax = s[3];
    }
}

void TTranMapWnd::HandleTouch2L() {
    if (Busy || SeparatrixMode) return;
    SeptumDiagramShown = false;
    if (StoredParticles + 1 > MaxParticles) {
        ShowErrorCode("ABORTING", StoreFullCode);
        return;
    }
    if (AddPointsThroughDialogs(this, NormalisedView, ExtraRowsFirst, StoredParticles, LiveParticles)) RepaintPlot();
}

void TTranMapWnd::HandleTouch3L() {
    if (Busy || SeparatrixMode) return;
    if (NoBeam()) return;
    // The stored count decides, not the live one: two stored particles with one lost still give a
    // particle file. A map file is written over the turns made, a particle file over the particles
    // stored.
    const bool map = StoredParticles == 1;
    SaveFile->FileName = map ? Settings.MapPath : Settings.ParticlePath;
    SaveFile->Title = map ? "WRITE PARTICLE COORDINATES (MAP  FILE)" : "WRITE PARTICLE COORDINATES (PNT  FILE)";
    SaveFile->DefaultExt = map ? "map" : "pnt";
    SaveFile->Filter = map ? "Particle coordinates (*.map)|*.MAP|All files (*.*)"
                           : "Particle coordinates (*.pnt)|*.PNT|All files (*.*)";
    if (!SaveFile->Execute()) return;
    const int code = map ? WriteMapFile(SaveFile->FileName, TurnCount)
                         : WriteParticleFile(SaveFile->FileName, StoredParticles);
    if (code != 0) ShowFileError("ERROR - FILE NOT WRITTEN", code, SaveFile->FileName);
    else (map ? Settings.MapPath : Settings.ParticlePath) = SaveFile->FileName;
}

// ---- Ramps, fits, statistics -----------------------------------------------------------------------------------

void TTranMapWnd::HandleTouch8U() { ShowMessage("Sorry not installed"); }

void TTranMapWnd::HandleTouch13U() { ShowMessage("Sorry not installed"); }

void TTranMapWnd::HandleTouch8L(bool) {
    if (Busy || SeparatrixMode) return;
    int result = 0;
    ExecRamps_Dlg(this, result, MomentumRampPerTurn, FieldRampPerTurn);
    SeptumDiagramShown = false;
    if (result == mrOk) RepaintPlot();
}

void TTranMapWnd::HandleTouch9U() {
    if (Busy || SeparatrixMode || NoBeam()) return;
    ExecSigmaMatrixDlg(this, ExtraRowsFirst, StoredParticles);
}

void TTranMapWnd::HandleTouch10U() {
    if (Busy || SeparatrixMode || NoBeam()) return;
    // Real space must be left first, because HandleTouch11L does nothing there. Leaving it also
    // clears NormalisedView, so the second call happens only when the normalised phase space was
    // already showing.
    if (RealSpaceView) HandleTouch11U();
    if (NormalisedView) HandleTouch11L();
    int result = 0;
    ExecFitEllipseDlg(this, ExtraRowsFirst, StoredParticles, Ellipses, result);
    if (result == mrOk) RepaintPlot();
}

void TTranMapWnd::HandleTouch10L() {
    if (Busy || SeparatrixMode || NoBeam()) return;
    if (!Ellipses.AnyShown()) {
        MessageBox("To perform statistics, first fit one or more ellipses to particle distribution -see upper button.",
                   "NO ACTION", MB_OK);
        return;
    }
    const int r = ExtraRowsFirst;
    // Brings the overlays up to date with the particles in the store before the statistics are
    // taken from them.
    UpdateEllipseOverlays(Ellipses, StoredParticles, r);
    ExecShowStats_Dlg(this, Ellipses, StoredParticles, BetaX[r], AlphaX[r], BetaZ[r], AlphaZ[r]);
}

// ---- Views -----------------------------------------------------------------------------------------------------

void TTranMapWnd::ShowPanels() {
    // Swaps the two pairs of panels, so that exactly one pair is visible. PanelB and Panel2 keep
    // the hidden state given at opening.
    for (TControl* p : std::initializer_list<TControl*>{PanelA, PanelC}) p->SetVisible(RealSpaceView);
    for (TControl* p : std::initializer_list<TControl*>{Panel1, Panel3}) p->SetVisible(!RealSpaceView);
}

void TTranMapWnd::HandleTouch1U() {
    if (Busy || SeparatrixMode) return;
    TGraphWindow::HandleTouch1U();
    RepaintPlot();
}

void TTranMapWnd::HandleTouch11U() {
    if (Busy || SeparatrixMode) return;
    if (SeptumDiagramShown) {
        MessageBox("The septum separatrix diagram can only be shown in phase space.", "NO ACTION", MB_OK);
        return;
    }
    TGraphWindow::HandleTouch11U();
    // Cleared in both directions, so a return from real space lands in the unnormalised view and
    // the scales below match it.
    NormalisedView = false;
    if (RealSpaceView) {
        UpperVMax = UnnormalisedScales[0];
        LowerVMax = UnnormalisedScales[2];
        ScaleLayout = 3;
        SetDisplayCode("PO");
    } else {
        UpperHMax = UnnormalisedScales[0], UpperVMax = UnnormalisedScales[1];
        LowerHMax = UnnormalisedScales[2], LowerVMax = UnnormalisedScales[3];
        ScaleLayout = 1;
        SetDisplayCode("PM");
    }
    ShowPanels();
    // The full set of captions is renewed, because the view decides the text of button 11 and also
    // whether its lower half has one.
    SetCaptions();
    RepaintPlot();
}

void TTranMapWnd::HandleTouch11L() {
    if (Busy || SeparatrixMode || RealSpaceView || !StatusFlags[TwissValid]) return;
    if (SeptumDiagramShown) {
        MessageBox("The septum separatrix diagram can only be shown unnormalised.", "NO ACTION", MB_OK);
        return;
    }
    TGraphWindow::HandleTouch11L();
    const int r = ExtraRowsFirst;
    double dz = 0, dzp = 0;
    // The direction follows NormalisedView after the base handler has switched it: the flag names
    // the view being entered, while the values are still in the units of the one being left.
    auto convert = [&](double& x, double& xp, double& z, double& zp) {
        if (NormalisedView) NormaliseCoords(x, xp, z, zp, r, 0);
        else DenormaliseCoords(x, xp, z, zp, r, 0);
    };
    // The corners hold only x and x', so two zero dummies fill the vertical places of the call.
    for (auto& c : SegmentCorners) convert(c[0], c[1], dz, dzp);
    convert(BeamletStart[0], BeamletStart[1], BeamletStart[2], BeamletStart[3]);
    const auto& s = NormalisedView ? NormalisedScales : UnnormalisedScales;
    UpperHMax = s[0], UpperVMax = s[1], LowerHMax = s[2], LowerVMax = s[3];
    SetDisplayCode(NormalisedView ? "PN" : "PM");
    SetTouch(TouchL(11), NormalisedView ? "Unnorm" : "Norm.");
    RepaintPlot();
}

void TTranMapWnd::HandleTouch12U() {
    if (Busy || SeparatrixMode) return;
    TGraphWindow::HandleTouch12U();
    SetTouch(TouchU(12), ShowWall ? "NoWall" : "Wall");
    RepaintPlot();
}

void TTranMapWnd::HandleTouch12L() {
    if (Busy || SeparatrixMode) return;
    // Nothing is repainted: the switch acts on later turns, where it decides whether old points
    // are erased. The caption names what the next press will do.
    TraceOn = !TraceOn;
    SetTouch(TouchL(12), TraceOn ? "No trace" : "Trace");
}

// ---- The separatrix search -------------------------------------------------------------------------------------

void TTranMapWnd::HandleTouch7U() {
    if (Busy) return;
    // Changing the momentum would then hardly move the tune: with a chromaticity of 0.005, a tune
    // shift of 0.01 needs a dp/p of 2.
    if (std::fabs(ChromX) < 0.01) {
        MessageBox("The chromaticity dQx/(dp/p) is too small to find resonance.", "NO ACTION", MB_OK);
        return;
    }
    if (!HighPrecision)
        MessageBox("Note that separatrices are best treated with high precision.\r\n"
                   "High precision can be set on entering the Map Window.",
                   "INFORMATION", MB_OK);
    // The search starts from the nominal lattice and an empty store, so the beam is gone even if
    // the dialog is cancelled. This also clears SeptumDiagramShown, with which the view switches
    // below would refuse.
    Reset();
    Search.TestParticleZ = Search.TestParticleZP = 0;
    int result = 0;
    ExecSeparatrixDlg(this, result, Search.ExtractDpP, Search.SearchHalfAperture, Search.TestParticleZP,
                      Search.TestParticleZ);
    if (result != mrOk) return;
    const bool trace = TraceOn;
    const int e = MapElement;
    // Set both for the map unit and for its row in the reduced lattice, so the two agree. It has
    // to follow Reset, which reloads the lattice and rebuilds that row.
    ChamberShape1[e] = ChamberShape2[e] = ChamberShape3[e] = ChamberShape4[e] = 'R';
    const int r = ExtraRowsFirst;
    ChamberShape1[r] = ChamberShape2[r] = ChamberShape3[r] = ChamberShape4[r] = 'R';
    SeparatricesFound = false;
    // These handlers return at once while Busy is set, so the view, wall and trace have to be
    // switched before the search is marked as running.
    if (RealSpaceView) HandleTouch11U();
    if (NormalisedView) HandleTouch11L();
    if (!ShowWall) HandleTouch12U();
    if (!TraceOn) HandleTouch12L();
    SetTouch(TouchU(6), "Stop");
    Busy = true;
    // Called after the switches above, so that the turn state receives the new ShowWall and Busy.
    PrepareTurns();
    const int code = RunSeparatrixSearch(
        Turn, Search,
        [this] {
            Application->ProcessMessages();
            // The search asks here whether to go on. Stop clears SeparatrixMode and the close box
            // sets closed_, both while the messages are being handled.
            return SeparatrixMode && !closed_;
        },
        [this](int colour, const std::array<double, 4>& c, bool erase) {
            if (erase && TraceOn) return;
            DrawPoint(c[0], c[1], c[2], c[3], erase ? ScreenColourBackground : static_cast<std::uint32_t>(colour));
        });
    // After a close there is nothing to finish: the messages and the reset would act on a lattice
    // that has already been handed back.
    if (closed_) return;
    TraceOn = trace;
    SetTouch(TouchL(12), TraceOn ? "No trace" : "Trace");
    FinishSearch(code);
}

void TTranMapWnd::FinishSearch(int code) {
    for (const TSearchMessage& m : SeparatrixSearchMessages(code, Search)) {
        if (m.Caption.empty()) ShowMessage(m.Text);
        else MessageBox(m.Text, m.Caption, MB_OK);
    }
    SeparatricesFound = Search.SeparatricesFound;
    Busy = false;
    // Clears the particles and restores the lattice, but leaves Search alone, so its results can
    // still be drawn and listed. The argument keeps SeparatrixMode for the test below.
    Reset(true);
    SetTouch(TouchU(6), "Run");
    // Set after the repaint within Reset, so the PaintPlot that follows is the one that draws with
    // them.
    ClipFirst = Search.OnResPoints;
    ClipLast = Search.OffResPoints;
    PaintPlot();
    Graph->Invalidate();
    // The mode is off when the user stopped the search, and then no results are offered.
    if (!SeparatrixMode) return;
    MessageBox("To view numerical results click \"OK\". \r\n"
               "The graphics can be saved after the numerical dialogue box is closed ",
               "INFORMATION", MB_OK);
    ShowExtr3rdOrder_Dlg(this, Search);
    // Cleared only once the results dialog returns, so the buttons guarded by this mode do nothing
    // until then.
    SeparatrixMode = false;
}

void TTranMapWnd::HandleTouch7L() {
    if (Busy || SeparatrixMode) return;
    if (!SeparatricesFound) {
        MessageBox("Either there is no separatrix data or data is incomplete.", "NO ACTION", MB_OK);
        return;
    }
    // The view must be switched before SeptumDiagramShown is set, as both view handlers refuse
    // while the diagram is up.
    if (RealSpaceView) HandleTouch11U();
    if (NormalisedView) HandleTouch11L();
    if (!ShowWall) HandleTouch12U();
    const bool trace = TraceOn;
    // Off while the diagram is painted and the dialog is open, then given back.
    // SeptumDiagramShown, by contrast, stays set until a reset, a new beam or points, or the ramp
    // dialog clears it.
    TraceOn = false;
    SeptumDiagramShown = true;
    PaintPlot();
    Graph->Invalidate();
    int result = 0, after = SeparatrixBeam.ElementAfterSeptum;
    double kick = SeparatrixBeam.SeptumKick;
    ExecElecExtrSep(this, kick, MapElement, result, after);
    // Cancelling also invalidates a separatrix beam stored by an earlier use of this command.
    if (result == mrOk) StoreSeparatrixBeam(Search, MapElement, after, kick);
    else SeparatrixBeamValid = false;
    TraceOn = trace;
}

// ---- The command of the ring window ----------------------------------------------------------------------------

int OpenTransverseMaps(TComponent* owner) {
    // Null when the owner is another kind of window. The position then starts at 1 and is not
    // remembered for the next opening.
    auto* ring = dynamic_cast<TRing_Window*>(owner);
    if (!ClosedRing) {
        ShowErrorCode("NO ACTION", 601);
        return mrCancel;
    }
    int result = 0, element = ring ? ring->MapStartPosition : 1;
    bool highPrecision = false;
    ExecMapInpt_Dlg(owner, result, element, highPrecision);
    if (result != mrOk) return mrCancel;
    if (ring) ring->MapStartPosition = element;
    // A copy, because -1 comes back in it when the reduced lattice does not fit. StartPosition
    // below takes the untouched element.
    int map = element;
    BuildReducedLattice(map);
    if (map == -1) {
        ShowErrorCode("NO ACTION", StoreFullCode);
        return mrCancel;
    }
    StampRun();
    // Has to be set before the form is made, as OnCreate_Map reads it.
    StartPosition = element;
    TTranMapWnd* w = NewForm<TTranMapWnd>(owner);
    // In time although set after creation, since PrepareTurns reads it afresh before each turn and
    // OnCreate_Map does not use it.
    w->HighPrecision = highPrecision;
    w->Show();
    return mrOk;
}

}  // namespace latticor
