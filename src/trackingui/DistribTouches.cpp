// The touches of the distribution tracking window that run and make beams: scale, step, run, run a number of
// turns and go to a unit, beams and points, space charge, ramps, injection and the gap.
#include "trackingui/PltDist1.h"

#include <algorithm>

#include "beam/OrbitBumps.h"
#include "core/DrawingDefaults.h"
#include "core/NumberText.h"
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
#include "tracking/ParticleFileWriter.h"
#include "tracking/SeptumInjection.h"
#include "trackingui/BeamletRequest.h"
#include "trackingui/Dlg_Ext2.h"
#include "trackingui/Dlg_NofT.h"
#include "trackingui/Dlg_Ramp.h"
#include "trackingui/Dlg_SpC3.h"
#include "trackingui/EllipseDrawing.h"
#include "trackingui/Fit_Elli.h"
#include "trackingui/Fit_SigM.h"
#include "trackingui/PointsEntry.h"

namespace latticor {

namespace {
// Runs the tracking window's commands: handlers test the state first, then change the particle
// store or the current element and repaint. Tracking goes through StepElement, called singly or
// under RunLoop with a stop condition, and Busy marks a run in progress. New beams pass from the
// dialogs through BeamletCentre and Generate into the store, whose counts the other handlers read.
// Multi-turn injection chains these handlers and reads DialogOutcome, 1 for success and 3 for a
// stop, to decide whether to go on.
constexpr int EndOfLineCode = 609, StoreFullCode = 618;

std::uint32_t TurnColour(int i) {
    const std::uint32_t* c[8] = {&ScreenColourLine1, &ScreenColourLine2, &ScreenColourLine3, &ScreenColourLine4,
                                 &ScreenColourLine5, &ScreenColourLine6, &ScreenColourLine7, &ScreenColourLine8};
    const int k = i % 9;
    return k == 0 ? ScreenColourGeneralLine : *c[k - 1];
}
}  // namespace

// Copies the limits left by the base's touch into the scales of the view they belong to. UpperVMax
// is the position scale in real space but the angle scale in phase space, so the view must be
// tested.
void TDistribTranWnd::HandleTouch1U() {
    if (LossesView) return;
    TGraphWindow::HandleTouch1U();
    if (RealSpaceView) RealScale = UpperVMax;
    else if (NormalisedView) NormScale = UpperHMax;
    else {
        RealScale = UpperHMax;
        AngleScale = UpperVMax;
    }
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch4L() {
    if (Busy || LossesView) return;
    Tracker.SimulationShown = !Tracker.SimulationShown;
    // The label names what the next touch will do, not the present state.
    SetTouch(TouchL(4), Tracker.SimulationShown ? "SimOff" : "SimOn");
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch5U() {
    if (Busy) return;
    // Behind the last element this touch takes no step: in a ring it only wraps to element 1, and
    // the next touch steps; in a line it reports the end.
    if (CurrentElement > UnitCount) {
        if (RingTracking()) CurrentElement = 1;
        else ShowErrorCode("NO  SCTION", EndOfLineCode);
        return;
    }
    if (LossesView || NoBeam()) return;
    // Set around the step so that handlers testing Busy refuse to act while it runs.
    Busy = true;
    StepElement();
    Busy = false;
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch6U() {
    if (LossesView) return;
    if (Busy) {
        Busy = false;  // the running loop ends after its current step
        return;
    }
    if (NoBeam()) return;
    if (CurrentElement > UnitCount) {
        if (RingTracking()) CurrentElement = 1;
        else {
            ShowErrorCode("NO  SCTION", EndOfLineCode);
            return;
        }
    }
    // The condition never becomes true, so the run goes on until a second touch clears Busy or
    // RunLoop ends by itself.
    RunLoop([] { return false; });
}

void TDistribTranWnd::HandleTouch6L() {
    if (Busy || LossesView || !RingTracking()) return;
    if (LiveParticles > 0) {
        int result = 0, turns = 1;
        ExecNumOfTurn_Dlg(this, result, turns);
        if (result == mrOk && turns > 0) {
            if (CurrentElement > UnitCount) CurrentElement = 1;
            // Counted from the present total, so whole turns bring the beam back to the element it
            // started from: 50 tracked, 100 units and 3 turns give 350. The cast comes before the
            // product to keep it from overflowing int.
            const long long target = ElementsTracked + static_cast<long long>(UnitCount) * turns;
            RunLoop([this, target] { return ElementsTracked >= target; });
        }
    }
    NoBeam();
}

void TDistribTranWnd::HandleTouch5L() {
    if (Busy || LossesView) return;
    int result = 0, target = CurrentElement + 1;
    ExecLineDialog(this, result, target);
    if (result != mrOk) return;
    // In a ring the exit of the lattice is the entrance of the next turn.
    if (RingTracking() && target > UnitCount) target = 1;
    // An empty store needs no tracking, so the position is simply set.
    if (StoredParticles == 0) {
        CurrentElement = target;
        RepaintPlot();
        return;
    }
    // Only lost particles are left. The chosen element is set after the reset so that it stands
    // whatever position the reset leaves.
    if (LiveParticles == 0) {
        HandleTouch4U();
        CurrentElement = target;
        RepaintPlot();
        return;
    }
    if (target == CurrentElement) {
        MessageBox("Beam is already at this position.", "", MB_OK);
        return;
    }
    // In a ring a smaller index is reached by going on past the exit; a line offers no such way.
    if (target < CurrentElement && WorkingWindow != "ring") {
        MessageBox("Cannot backtrack. Please re-edit.", "", MB_OK);
        return;
    }
    RunLoop([this, target] { return CurrentElement == target; });
}

// ---- Beams and points ------------------------------------------------------------------------------------------

void TDistribTranWnd::BeamletCentre() {
    // The same limit as for the Twiss values in HandleTouch2U, so orbit and dispersion belong to
    // one element.
    const int e = std::min(CurrentElement, UnitCount);
    const int n = UnitCount;
    double co[4] = {0, 0, 0, 0};
    if (RingTracking()) {
        double x = 0, z = 0;
        ClosedOrbitAt(e, x, z);
        co[0] = x;
        co[2] = z;
        // The slope from the shorter of the nearest elements of non-zero length ahead and behind.
        int ahead = 0, behind = 0;
        for (int k = 0; k < n && !ahead; ++k) {
            // Looks forward from e itself and wraps at the exit: with n = 10 and e = 9 the
            // candidates are 9, 10, 1.
            const int p = (e - 1 + k) % n + 1;
            if (UnitLength[p] != 0) ahead = p;
        }
        for (int k = 1; k <= n && !behind; ++k) {
            // Looks backward from e - 1. In C++ the remainder of a negative number is negative,
            // hence the added n: with n = 10, e = 2, k = 3 the remainder -2 becomes 8 and p is 9.
            const int p = ((e - 1 - k) % n + n) % n + 1;
            if (UnitLength[p] != 0) behind = p;
        }
        // The orbit slope is approximated by a chord, which is closer over a shorter element. If
        // no element has length, p is 0 and the slopes stay 0.
        const int p = ahead && behind ? (UnitLength[ahead] < UnitLength[behind] ? ahead : behind) : std::max(ahead, behind);
        if (p) {
            // The closed orbit repeats each turn, so the far end of the last element is the
            // entrance of the first.
            const int q = p == n ? 1 : p + 1;
            double x1 = 0, z1 = 0, x2 = 0, z2 = 0;
            ClosedOrbitAt(p, x1, z1);
            ClosedOrbitAt(q, x2, z2);
            co[1] = (x2 - x1) / UnitLength[p];
            co[3] = (z2 - z1) / UnitLength[p];
        }
    }
    double d[4] = {Beam.Twiss[2], Beam.Twiss[3], Beam.Twiss[6], Beam.Twiss[7]};
    if (NormalisedView) {
        NormalisedDispersion(d[0], d[1], d[2], d[3], e);
        if (!InjectionMode && WorkingWindow == "ring") NormaliseCoords(co[0], co[1], co[2], co[3], e, 0);
    }
    // Centre = dispersion times dp/p plus orbit: D = 2 m, dp/p = 0.001 and an orbit of 0.003 m
    // give 0.005 m.
    for (int k = 0; k < 4; ++k) BeamletStart[k] = d[k] * Beam.DpP + co[k];
    // Only the z half is preset, as multi-turn injection moves the beam from start to end in that
    // plane alone.
    BeamletEnd[2] = BeamletStart[2];
    BeamletEnd[3] = BeamletStart[3];
}

// Appends beamlets to the store. MultiTurnInjection relies on StoredParticles having grown
// afterwards: the new particles are those beyond the old count.
void TDistribTranWnd::Generate(double dpp, const TCentre& centre, std::uint32_t colour) {
    GenerateDistribution(BeamletRequest(Beam, SegmentCorners, centre, NormalisedView, dpp, colour), StoredParticles,
                         LiveParticles);
}

void TDistribTranWnd::HandleTouch2U() {
    if (Busy || LossesView) return;
    DialogOutcome = 1;
    // A first check for one beamlet, before any dialog opens; the check for the chosen number
    // follows once it is known.
    if (StoredParticles + ParticlesPerBeamlet > MaxParticles) {
        ShowErrorCode("CANNOT CONTINUE", StoreFullCode);
        DialogOutcome = 3;
        return;
    }
    const int e = std::min(CurrentElement, UnitCount);
    // BeamletCentre, BeamletRequest and the injection slices read these by index, so the order
    // must not change.
    Beam.Twiss = {BetaX[e], AlphaX[e], DispX[e], DispPrimeX[e], BetaZ[e], AlphaZ[e], DispZ[e], DispPrimeZ[e]};
    int result = 0;
    ExecBeam_Dlg(this, CurrentElement, InjectionMode, Beam, result);
    if (result != mrOk) {
        DialogOutcome = 3;
        return;
    }
    if (Beam.Kind != KindSeptumSeparatrix) {
        if (StoredParticles + ParticlesPerBeamlet * Beam.Beamlets > MaxParticles) {
            ShowErrorCode("CANNOT CONTINUE", StoreFullCode);
            DialogOutcome = 3;
            return;
        }
        // BeamletCentre overwrites both ends, so the previous placement is saved first for the
        // position dialog.
        const TCentre lastStart = BeamletStart, lastEnd = BeamletEnd;
        BeamletCentre();
        if (Beam.Kind == KindSlowExtraction) {
            ExecSegment_Dlg(this, NormalisedView, InjectionMode, SegmentCorners, BeamletStart[2], BeamletStart[3],
                            result);
        } else {
            ExecBeamletPosn_Dlg(this, NormalisedView, InjectionMode, BeamletStart, BeamletEnd, lastStart, lastEnd,
                                result);
        }
        if (result != mrOk) {
            DialogOutcome = 3;
            return;
        }
        Screen->SetCursor(crHourGlass);
        Generate(Beam.DpP, BeamletStart, Beam.Colour);
        Screen->SetCursor(crDefault);
        // The ellipse overlays take over the truncation and emittances of the beam just made, for
        // the matched and the custom ellipse alike.
        Ellipses.EllipseSigmasX = Beam.TruncationX;
        Ellipses.EllipseSigmasZ = Beam.TruncationZ;
        Ellipses.MatchedEmittanceX = Ellipses.CustomTwiss[2] = Beam.EmittanceX;
        Ellipses.MatchedEmittanceZ = Ellipses.CustomTwiss[5] = Beam.EmittanceZ;
        RepaintPlot();
        return;
    }
    // The septum separatrix beam of the map window.
    CurrentElement = SeparatrixBeam.MapElement;
    // From here on the printed view draws the separatrix outline instead of projections, and
    // HandleTouch9L becomes active.
    Tracker.SeparatrixBeamLoaded = true;
    SeparatrixBeamFill(StoredParticles, LiveParticles, Beam.Colour);
    // Brings the window to plain phase space with the walls hidden for the steps. The wall touch
    // is a toggle, so its state is tested here and again below, where the walls are shown.
    if (RealSpaceView) HandleTouch11U();
    if (NormalisedView) HandleTouch11L();
    if (ShowWall) HandleTouch12U();
    // Covers the distance between the two units: from map unit 10 to unit 14 it takes 4 steps, and
    // none if the second is not larger.
    for (int k = 0; k < SeparatrixBeam.ElementAfterSeptum - SeparatrixBeam.MapElement; ++k) {
        Busy = true;
        if (!StepElement()) return;
    }
    Busy = false;
    // The segment's corners are the last four points of the beam order, so only they get the kick;
    // the lower limit keeps the index at 1 or above.
    for (int i = std::max(1, StoredParticles - 3); i <= StoredParticles; ++i)
        ParticleX[2 * i] += 0.5 * SeparatrixBeam.SeptumKick;
    if (!ShowWall) HandleTouch12U();
    bool hit = false;
    const int e2 = std::min(CurrentElement, UnitCount);
    for (int i = std::max(1, StoredParticles - 3); i <= StoredParticles; ++i) {
        // HitsChamberWall receives only the element and its roll, so each corner is first put into
        // the orbit tables at that element.
        OrbitX[2 * e2 - 1] = ParticleX[2 * i - 1];
        OrbitZ[2 * e2 - 1] = ParticleZ[2 * i - 1];
        // The call stands before the || so that it runs for each corner even after one has hit.
        hit = HitsChamberWall(e2, RollAngle[e2]) || hit;
    }
    if (hit) {
        // One corner on the wall condemns the whole segment; corners already lost are not marked
        // twice.
        for (int i = std::max(1, StoredParticles - 3); i <= StoredParticles; ++i)
            if (Tracker.IsLive(i)) Tracker.MarkLost(i);
        MessageBox("Extracted segment has been lost on the chamber wall.  Please check:\r\n"
                   "- Was the index of the element after the ES entered correctly in the MAP Window?\r\n"
                   "- Has the current element got the correct vacuum chamber?",
                   "ABORTING AND RESETTING", MB_OK);
        HandleTouch4U();
        return;
    }
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch2L() {
    if (Busy || LossesView) return;
    if (StoredParticles + 1 > MaxParticles) {
        ShowErrorCode("ABORTING", StoreFullCode);
        return;
    }
    if (AddPointsThroughDialogs(this, NormalisedView, std::min(CurrentElement, UnitCount), StoredParticles,
                                LiveParticles))
        RepaintPlot();
}

void TDistribTranWnd::HandleTouch3L() {
    if (Busy) return;
    // In the losses view the touch is "Show": the base's dialog of the lattice bars.
    if (LossesView) {
        TGraphWindow::HandleTouch3L();
        RepaintPlot();
        return;
    }
    if (NoBeam()) return;
    SaveFile->FileName = Settings.ParticlePath;
    SaveFile->Title = "WRITE PARTICLE COORDINATES (PNT  FILE)";
    SaveFile->DefaultExt = "pnt";
    SaveFile->Filter = "Particle coordinates (*.pnt)|*.PNT|All files (*.*)";
    if (!SaveFile->Execute()) return;
    // Code 0 means success, and only then is the path remembered for the next use.
    const int code = WriteParticleFile(SaveFile->FileName, StoredParticles);
    if (code != 0) ShowFileError("ERROR - FILE NOT WRITTEN", code, SaveFile->FileName);
    else Settings.ParticlePath = SaveFile->FileName;
}

// ---- Space charge, ramps, injection, gap -----------------------------------------------------------------------

void TDistribTranWnd::HandleTouch7L() {
    if (Busy || LossesView) return;
    if (!TrackingSpaceChargeOn) {
        // The dialog works on copies, so a cancel leaves the current element and the
        // macro-particle current alone.
        int element = CurrentElement, result = 0;
        double current = Tracker.MacroParticleCurrent;
        ExecDirectSpCh_Dlg(this, element, result, Beam.Beamlets, current);
        if (result == mrOk) {
            CurrentElement = element;
            Tracker.MacroParticleCurrent = current;
            PlotPositions = UnitCount + 1;
            TrackingSpaceChargeOn = true;
            // The dialog may have subdivided the lattice: its strengths are the nominal ones from now on.
            Tracker.CaptureNominal();
            SetTouch(TouchL(7), "NoSpCh");
            RepaintPlot();
            return;
        }
    }
    // Reached when space charge was already on and also after a cancelled dialog; both end in this
    // reset.
    HandleTouch4U();
}

void TDistribTranWnd::HandleTouch8L(bool) {
    if (Busy || LossesView || WorkingWindow != "ring") return;
    DialogOutcome = 1;
    int result = 0;
    ExecRamping_Dlg(this, result, InjectionMode, Tracker.RampedKicks, Tracker.MomentumRampPerTurn,
                    Tracker.FieldRampPerTurn);
    if (result != mrOk) {
        DialogOutcome = 3;
        return;
    }
    // The ramp starts counting here. MultiTurnInjection needs this zero, since it measures its
    // turns by ElementsTracked.
    ElementsTracked = 0;
    Tracker.RampStartElement = CurrentElement;
    UpdateReadouts();
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch9U() {
    if (Busy || NoBeam()) return;
    ExecSigmaMatrixDlg(this, CurrentElement, StoredParticles);
}

void TDistribTranWnd::HandleTouch10U() {
    if (Busy || NoBeam()) return;
    // The fit works in plain phase space, so real space and normalised coordinates are switched
    // off before the dialog opens.
    if (RealSpaceView) HandleTouch11U();
    if (NormalisedView) HandleTouch11L();
    int result = 0;
    ExecFitEllipseDlg(this, CurrentElement, StoredParticles, Ellipses, result);
    if (result == mrOk) RepaintPlot();
}

void TDistribTranWnd::HandleTouch10L() {
    if (Busy || NoBeam()) return;
    if (!Ellipses.AnyShown()) {
        MessageBox("To perform statistics, first fit one or more ellipses to particle distribution -see upper button.",
                   "NO ACTION", MB_OK);
        return;
    }
    const int e = std::min(CurrentElement, UnitCount + 1);
    // The beam may have moved since the fit, so the overlays are brought to this element before
    // the statistics read them.
    UpdateEllipseOverlays(Ellipses, StoredParticles, e);
    ExecShowStats_Dlg(this, Ellipses, StoredParticles, BetaX[e], AlphaX[e], BetaZ[e], AlphaZ[e]);
}

void TDistribTranWnd::HandleTouch9L() {
    if (!Tracker.SeparatrixBeamLoaded) {
        MessageBox("This command is only active for septum separatrix data.", "NO ACTION", MB_OK);
        return;
    }
    if (NoBeam()) return;
    const int s = StoredParticles;
    // The corners were stored last as pairs c, c + 1, c + 3, c + 2 and are passed here as c, c +
    // 2, c + 1, c + 3. With s = 40 these are the x values of particles 37, 40, 38 and 39.
    ExecMSGap_Dlg(this, ParticleX[2 * (s - 3) - 1], ParticleX[2 * s - 1], ParticleX[2 * (s - 2) - 1],
                  ParticleX[2 * (s - 1) - 1]);
}

void TDistribTranWnd::HandleTouch7U() {
    if (Busy || LossesView || !RingTracking()) return;
    MultiTurnInjection();
}

// Builds the beam one turn at a time: the dialog, the bump and the first beam, then for each
// further turn one revolution, a new injection and the septum test, and at the end a run until the
// ramped kicks are over.
void TDistribTranWnd::MultiTurnInjection() {
    // The common way out after the dialog: it reports the reason and takes the window out of
    // injection mode.
    auto fail = [this](const char* text) {
        MessageBox(text, "", MB_OK);
        InjectionMode = false;
        InjectionSketchShown = false;
        RepaintPlot();
    };
    ShowPanels(false);
    InjectionMode = InjectionSketchShown = true;
    RepaintPlot();
    int result = 0;
    ExecMTI_Dlg(this, result, Injection);
    InjectionSketchShown = false;
    ShowPanels(true);
    if (result != mrOk) {
        InjectionMode = false;
        RepaintPlot();
        return;
    }
    ClearStoreAndLattice(true);
    const int s = Injection.SeptumIndex, n = UnitCount;
    // Tracking and ramp both start at the septum, so each full turn ends there too.
    CurrentElement = Tracker.RampStartElement = s;
    double mid = Injection.DpP, low = mid, high = mid;
    const double spread = Injection.Spread;
    if (spread != 0) {
        // dp/p 0.001 with a spread of 0.0004 gives 0.0008 and 0.0012.
        low = mid - spread / 2;
        high = mid + spread / 2;
    }
    if (NormalisedView) HandleTouch11L();
    else RepaintPlot();
    HandleTouch8L(true);
    // The called touches return nothing, so DialogOutcome must be read right after each of them.
    if (DialogOutcome != 1) return fail("Problem with injection bump.");
    Beam.DpP = mid;
    Beam.Beamlets = Injection.Beamlets;
    HandleTouch2U();
    if (DialogOutcome != 1) return fail("Problem with beam creation. Aborting.");
    // The walls are those of the unit before the septum, or of unit 1 when the septum comes first.
    const int wallPos = std::max(1, s - 1);
    const double x0 = BeamletStart[0], xp0 = BeamletStart[1], z0 = BeamletStart[2], zp0 = BeamletStart[3];
    // Each plane is judged apart: a centre beyond a wall in both planes cannot tell the septum.
    const int side = SeptumSide(wallPos, x0, z0);
    if (side == SeptumBothPlanes)
        return fail("Injected beam is outside aperture horizontally and vertically. Cannot determine septum position.");
    if (side == SeptumNone)
        return fail("Injected beam is inside aperture horizontally and vertically. Place beam beyond septum wall.");
    const double t = Injection.SeptumThickness;
    SeptumTest(Tracker, 1, StoredParticles, side, wallPos, t);
    // Dispersion shifts the off-momentum beams: D = 2 m and a spread of 0.0004 move them by 0.0004
    // m to either side.
    const double dx = Beam.Twiss[2] * spread / 2, dxp = Beam.Twiss[3] * spread / 2;
    const double dz = Beam.Twiss[6] * spread / 2, dzp = Beam.Twiss[7] * spread / 2;
    // Captures by reference, so each call sees low and high as the ramps have moved them by then.
    auto slices = [&](double xc, double xpc, double zc, double zpc, std::uint32_t colour) {
        // Taken before generating, so the septum test covers just the new particles and not those
        // already circulating.
        const int first = StoredParticles + 1;
        Generate(low, {xc - dx, xpc - dxp, zc - dz, zpc - dzp}, colour);
        Generate(high, {xc + dx, xpc + dxp, zc + dz, zpc + dzp}, colour);
        SeptumTest(Tracker, first, StoredParticles, side, wallPos, t);
    };
    if (spread != 0) slices(x0, xp0, z0, zp0, Beam.Colour);
    RepaintPlot();
    if (!Tracker.SimulationShown) DrawCalculating();
    const int turns = Injection.Turns;
    for (int i = 2; i <= turns; ++i) {
        Busy = true;
        // Turn i is injected after i - 1 revolutions: with n = 100, turn 3 waits for 200 elements.
        // A user stop clears Busy and also ends this loop, which the position check below then
        // notices.
        while (ElementsTracked < (i - 1) * n && Busy)
            if (!StepElement()) return fail("Tracking stopped prematurely.");
        Busy = false;
        // A turn that ended early leaves the beam elsewhere: no slice is injected then, on any turn.
        if (CurrentElement != s) return fail("Tracking stopped prematurely.");
        if (Injection.LinacRamp != 0) {
            low += Injection.LinacRamp;
            mid += Injection.LinacRamp;
            high += Injection.LinacRamp;
        }
        const std::uint32_t colour = TurnColour(i);
        Beam.Colour = colour;
        // Runs linearly to 1 at the last turn: five turns give 0.25, 0.5, 0.75 and 1, turn 1
        // having been injected at z0. The horizontal start stays fixed.
        const double f = turns > 1 ? double(i - 1) / (turns - 1) : 0.0;
        const double zc = z0 + (BeamletEnd[2] - z0) * f, zpc = zp0 + (BeamletEnd[3] - zp0) * f;
        Beam.DpP = mid;
        const int first = StoredParticles + 1;
        Generate(mid, {x0, xp0, zc, zpc}, colour);
        SeptumTest(Tracker, first, StoredParticles, side, wallPos, t);
        if (spread != 0) slices(x0, xp0, zc, zpc, colour);
        const double field = Tracker.FieldRampPerTurn;
        // The field ramp lowers dp/p for the next turn's beams, after this turn's injection,
        // whereas the linac ramp acts before it.
        if (field != 0) {
            low -= field;
            mid -= field;
            high -= field;
        }
        Beam.DpP = mid;
    }
    // At least one turn follows the last injection, and more if a kick lasts longer: 30 kick turns
    // with 20 injected turns give 10.
    int extra = 1;
    for (const TRampedKick& k : Tracker.RampedKicks) extra = std::max(extra, k.Turns - turns);
    const long long target = static_cast<long long>(turns + extra) * n;
    RunLoop([this, target] { return ElementsTracked >= target; });
    // The window can be closed during the run, and then nothing more is drawn.
    if (closed_) return;
    if (CurrentElement == s) {
        RepaintPlot();
        InjectionSketchShown = false;
        return;
    }
    fail("Tracking stopped prematurely.");
}

}  // namespace latticor
