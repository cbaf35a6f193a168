// The distribution tracking window.
#include "trackingui/PltDist1.h"

#include <algorithm>
#include <cmath>

#include "beam/OffMomentum.h"
#include "beam/OrbitBumps.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ParticleFiles.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "frame/Dlg_GoTo.h"
#include "frame/Wnd_Main.h"
#include "graphs/GraphKit.h"
#include "optics/ArrayStatistics.h"
#include "optics/KernelHelpers.h"
#include "platform/MessageBox.h"
#include "tracking/Calc_Bm3.h"
#include "tracking/ParticleFileWriter.h"
#include "tracking/SeptumInjection.h"
#include "trackingui/DlgCoord.h"
#include "trackingui/DlgMSGap.h"
#include "trackingui/DlgTrck2.h"
#include "trackingui/Dlg_NofT.h"
#include "trackingui/Dlg_Pnts.h"
#include "trackingui/Dlg_Ramp.h"
#include "trackingui/Dlg_SpC3.h"
#include "trackingui/TrackingOptics.h"

namespace latticor {

namespace {
constexpr int LatticeStoreKind = 190, LatticeStoreFile = 191;
constexpr int StrengthFiles[] = {109, 110, 111, 112, 114, 115, 132, 133};
constexpr int NoBeamCode = 604, EndOfLineCode = 609, StoreFullCode = 618;

void NoBeamMessage() { ShowErrorCode("NO  ACTION", NoBeamCode); }

std::uint32_t TurnColour(int i) {
    const std::uint32_t* c[8] = {&ScreenColourLine1, &ScreenColourLine2, &ScreenColourLine3, &ScreenColourLine4,
                                 &ScreenColourLine5, &ScreenColourLine6, &ScreenColourLine7, &ScreenColourLine8};
    const int k = i % 9;
    return k == 0 ? ScreenColourGeneralLine : *c[k - 1];
}

// The read-out labels of one panel, in rows.
std::vector<TLabel*> ReadoutLabels(TGraphWindow& w, TPanel* panel, std::initializer_list<const char*> names) {
    std::vector<TLabel*> values;
    int row = 0;
    for (const char* n : names) {
        TLabel* name = new TLabel(&w, panel);
        name->SetCaption(n);
        name->SetBounds(6, 4 + 18 * row, 96, 17);
        TLabel* value = new TLabel(&w, panel);
        value->SetBounds(104, 4 + 18 * row, 92, 17);
        values.push_back(value);
        ++row;
    }
    return values;
}
}  // namespace

TDistribTranWnd::TDistribTranWnd(TComponent* owner) : TGraphWindow(owner) {
    SetCaption("TRANSVERSE  DISTRIBUTION  TRACKING");
    auto readouts = [this](TPanel* pa, TPanel* pb, TPanel* pc, TReadouts& r) {
        auto a = ReadoutLabels(*this, pa, {"Live particles :", "Turns :"});
        r.Live = a[0];
        r.Turns = a[1];
        auto b = ReadoutLabels(*this, pb, {"Kick 1 [rad] :", "Kick 2 [rad] :", "Kick 3 [rad] :", "Kick 4 [rad] :"});
        for (int k = 0; k < 4; ++k) r.Kick[k] = b[k];
        auto c = ReadoutLabels(*this, pc, {"Name :", "Alias :", "Type :", "Index :"});
        r.Name = c[0], r.Alias = c[1], r.Type = c[2], r.Index = c[3];
        for (TLabel* l : c) l->SetLeft(52);
    };
    readouts(PanelA, PanelB, PanelC, RealReadouts);
    readouts(Panel1, Panel2, Panel3, PhaseReadouts);
    OnCreate = [this](TObject*) { OnCreate_Distrib(); };
    OnClose = [this](TObject*, TCloseAction& action) {
        // The close box acts as Back, also during a run, so the lattice never stays rescaled or subdivided.
        if (!closed_) {
            LossesView = false;
            CloseWindow();
        }
        action = caHide;
    };
}

TDistribTranWnd::~TDistribTranWnd() {
    if (DistribTranWnd == this) DistribTranWnd = nullptr;
}

void TDistribTranWnd::SetTouch(int index, const std::string& caption) {
    TouchCaption[2 * index] = caption;
    TouchCaption[2 * index + 1] = caption.empty() ? std::string() : " " + caption;
    RefreshTouch(index);
}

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
    SetCaption("TRANSVERSE  DISTRIBUTION  TRACKING");
    ScaleLayout = 3;
    double hx = 0, hz = 0;
    ApertureExtent(hx, hz);
    RealScale = std::max(hx, hz);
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
    SavedLatticeFileName = Settings.LatticePath.substr(0, 80);
    std::string& name = Settings.LatticePath;
    if (name.size() >= 5) name[name.size() - 5] = '*';
    CaptureNominal();
    SavedUnitCount = UnitCount;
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
    const auto& o = Settings.TrackOptions;
    Tracker.WithDipoleKicks = o[1];
    Tracker.WithMomentumKicks = o[2];
    Tracker.WithMisalignments = o[3];
    Tracker.AverageScatterPosition = !o[4];
    Tracker.AverageEnergyLoss = !o[5];
    SetViewCaptions();
    DistribTranWnd = this;
}

void TDistribTranWnd::CaptureNominal() {
    int status = 0;
    SaveNominalStrengths(status);
    Tracker.CaptureNominal();
}

bool TDistribTranWnd::NoBeam() {
    if (LiveParticles > 0) return false;
    NoBeamMessage();
    return true;
}

// ---- Drawing ---------------------------------------------------------------------------------------------------

void TDistribTranWnd::DrawPoint(double x, double xp, double z, double zp, int pos, std::uint32_t colour) {
    TCanvas& c = Graph->Canvas();
    int px = 0, py = 0;
    if (RealSpaceView) {
        if (std::fabs(x) > 1.2 * UpperVMax || std::fabs(z) > 1.2 * LowerVMax) return;
        GraphToPixel(RealSpaceCentreX, CentrePanelHalfSide, x, z, MainAxisY, CentrePanelHalfSide, 0, UpperVMax,
                     LowerVMax, px, py);
        DrawGraphPoint(c, PointSize, px, py, colour);
        return;
    }
    if (NormalisedView) NormaliseCoords(x, xp, z, zp, pos, 0);
    if (std::fabs(x) > 1.2 * UpperHMax || std::fabs(xp) > 1.2 * UpperVMax || std::fabs(z) > 1.2 * LowerHMax ||
        std::fabs(zp) > 1.2 * LowerVMax)
        return;
    GraphToPixel(LeftPanelX, PanelHalfSide, x, xp, MainAxisY, PanelHalfSide, 0, UpperHMax, UpperVMax, px, py);
    DrawGraphPoint(c, PointSize, px, py, colour);
    GraphToPixel(RightPanelX, PanelHalfSide, z, zp, MainAxisY, PanelHalfSide, 0, LowerHMax, LowerVMax, px, py);
    DrawGraphPoint(c, PointSize, px, py, colour);
}

void TDistribTranWnd::DrawWalls(int index, const TPenSpec& pen) {
    if (index < 1 || index > UnitCount + 1) return;
    TCanvas& c = Graph->Canvas();
    c.Brush().SetStyle(bsClear);
    if (RealSpaceView)
        DrawChamberCrossSection(c, pen, RealSpaceCentreX, CentrePanelHalfSide, MainAxisY, CentrePanelHalfSide, index,
                                UpperVMax, LowerVMax);
    else
        DrawPhaseSpaceWalls(c, pen, index, LeftPanelX, MainAxisY, RightPanelX, MainAxisY, PanelHalfSide,
                            PanelHalfSide, UpperHMax, LowerHMax);
}

void TDistribTranWnd::DrawCalculating() {
    TCanvas& c = Graph->Canvas();
    const TRect r{RealSpaceCentreX - GraphUnit100, MainAxisY - GraphUnit30, RealSpaceCentreX + GraphUnit100,
                  MainAxisY - GraphUnit30 + GraphUnit60};
    c.Brush().SetColor(ScreenColourBackground);
    c.Brush().SetStyle(bsSolid);
    c.Pen().SetColor(clWhite);
    c.Pen().SetWidth(1);
    c.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    c.Font() = TimesBoldItalicFont;
    c.Font().SetColor(clWhite);
    DrawLabel(c, "CALCULATING", r, DT_CENTER | DT_SINGLELINE | DT_VCENTER, clNone);
}

void TDistribTranWnd::UpdateReadouts() {
    const int n = UnitCount, e = CurrentElement;
    const bool inside = e >= 1 && e <= n;
    for (TReadouts* r : {&RealReadouts, &PhaseReadouts}) {
        r->Live->SetCaption(std::to_string(LiveParticles));
        r->Turns->SetCaption(WorkingWindow == "ring" && n > 0 ? std::to_string(ElementsTracked / n) : "");
        r->Name->SetCaption(inside ? std::string(UnitName[e].view()) : "");
        r->Alias->SetCaption(inside ? std::string(UnitAlias[e].view()) : "");
        r->Type->SetCaption(inside ? std::string(UnitType[e].view()) : "");
        r->Index->SetCaption(std::to_string(e));
    }
    KicksRamped();
}

void TDistribTranWnd::ShowPanels(bool shown) {
    for (TControl* p : std::initializer_list<TControl*>{PanelA, PanelB, PanelC})
        p->SetVisible(shown && RealSpaceView);
    for (TControl* p : std::initializer_list<TControl*>{Panel1, Panel2, Panel3})
        p->SetVisible(shown && !RealSpaceView);
}

void TDistribTranWnd::PaintPlot() {
    ClearBox(*Graph, ScreenColourBackground);
    TCanvas& c = Graph->Canvas();
    const int n = UnitCount;
    c.Font() = GraphFontBold;
    c.Font().SetColor(clWhite);
    c.Brush().SetStyle(bsClear);
    if (LossesView) {
        c.TextOut(PlotLeft, UpperAxisY - GraphUnit100, "PARTICLE LOSSES DURING TRACKING: see table 17 of the data sheet");
        return;
    }
    auto scaleText = [](double v) { return FixedText(v, 1, v < 0.01 ? 5 : 3); };
    if (RealSpaceView) {
        const int h = CentrePanelHalfSide;
        DrawGraphGrid(c, ScreenPenGrid, ScreenPenAxis, false, false, RealSpaceCentreX, MainAxisY, h, h, h, h,
                      HorzGridIntervals, VertGridIntervals);
        c.Font().SetColor(clWhite);
        c.TextOut(RealSpaceCentreX + h + GraphUnit10, MainAxisY - GraphUnit10, "x [m]");
        c.TextOut(RealSpaceCentreX + GraphUnit60, MainAxisY - h + GraphUnit4, "z [m]");
        c.TextOut(RealSpaceCentreX + h - GraphUnit50, MainAxisY + h + GraphUnit4, scaleText(UpperVMax));
        c.TextOut(RealSpaceCentreX + GraphUnit4, MainAxisY - h + GraphUnit4, scaleText(LowerVMax));
    } else {
        const int h = PanelHalfSide;
        for (int x0 : {LeftPanelX, RightPanelX})
            DrawGraphGrid(c, ScreenPenGrid, ScreenPenAxis, false, false, x0, MainAxisY, h, h, h, h, HorzGridIntervals,
                          VertGridIntervals);
        c.Font().SetColor(clWhite);
        const bool nv = NormalisedView;
        c.TextOut(LeftPanelX - GraphUnit25, MainAxisY - h - GraphUnit25, nv ? "X'  -  X [m^0.5]" : "x' [rad]  -  x [m]");
        c.TextOut(RightPanelX - GraphUnit25, MainAxisY - h - GraphUnit25, nv ? "Z'  -  Z [m^0.5]" : "z' [rad]  -  z [m]");
        c.TextOut(LeftPanelX + h - GraphUnit50, MainAxisY + GraphUnit4, scaleText(UpperHMax));
        c.TextOut(LeftPanelX + GraphUnit4, MainAxisY - h + GraphUnit4, scaleText(UpperVMax));
        c.TextOut(RightPanelX + h - GraphUnit50, MainAxisY + GraphUnit4, scaleText(LowerHMax));
        c.TextOut(RightPanelX + GraphUnit4, MainAxisY - h + GraphUnit4, scaleText(LowerVMax));
    }
    const int e = std::min(CurrentElement, n + 1);
    if (ShowWall) DrawWalls(e, ScreenPenWall);
    for (int i = 1; i <= StoredParticles; ++i)
        if (Tracker.IsLive(i))
            DrawPoint(ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i], e,
                      static_cast<std::uint32_t>(ParticleInfo[i].Colour));
    if (!Tracker.SimulationShown && Busy) DrawCalculating();
    if (n > 0 && StatusFlags[GeometryValid]) {
        ClearBox(*ObserverBox, ScreenColourBackground);
        DrawLatticeLocator();
        MoveLocatorMarker(0, e);
    }
    UpdateReadouts();
}

void TDistribTranWnd::PaintFooter() {
    ClearBox(*GraphFooter, clWhite);
    TCanvas& c = GraphFooter->Canvas();
    c.Font() = GraphFont;
    c.Font().SetColor(clBlack);
    c.Brush().SetStyle(bsClear);
    std::string text = std::string(DisplayCode.view() == "D1" ? "Real space" : "Phase space") +
                       "   Particles: " + std::to_string(StoredParticles) + " stored, " +
                       std::to_string(LiveParticles) + " live   Element: " + std::to_string(CurrentElement);
    if (TrackingSpaceChargeOn) text += "   Direct space charge on";
    c.TextOut(GraphUnit25, GraphUnit4, text);
}

// ---- The element step and the runs -----------------------------------------------------------------------------

void TDistribTranWnd::ParticlePoint(int i, int pos, bool erase) {
    DrawPoint(OrbitX[2 * pos - 1], OrbitX[2 * pos], OrbitZ[2 * pos - 1], OrbitZ[2 * pos], pos,
              erase ? ScreenColourBackground : static_cast<std::uint32_t>(ParticleInfo[i].Colour));
}

void TDistribTranWnd::SeparatrixOnWall() {
    MessageBox("One separatrix or the extracted beam segment is hitting the chamber wall.\r\n"
               "If this is NOT the magnetic extraction septum, then please edit the aperture of the element.",
               "WARNING", MB_OK | MB_ICONWARNING);
}

void TDistribTranWnd::KicksRamped() {
    for (int k = 0; k < 4; ++k) {
        const TRampedKick& r = Tracker.RampedKicks[k];
        const std::string text =
            r.Unit < 1 ? "No kick" : StrFixed(KickMemory[r.Plane == 1 ? 2 * r.Unit - 1 : 2 * r.Unit], 12, 10);
        RealReadouts.Kick[k]->SetCaption(text);
        PhaseReadouts.Kick[k]->SetCaption(text);
    }
}

bool TDistribTranWnd::StepElement() {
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
        ClearStoreAndLattice(false);
        return false;
    }
    if (CurrentElement == previous) return true;  // an empty store does not move
    if (Tracker.SimulationShown && ShowWall) {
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

void TDistribTranWnd::RunLoop(const std::function<bool()>& done) {
    SetTouch(TouchU(6), "Stop");
    Busy = true;
    if (!Tracker.SimulationShown) DrawCalculating();
    while (!done() && Busy) {
        if (!StepElement()) break;
        Application->ProcessMessages();
        if (closed_) break;
    }
    Busy = false;
    SetTouch(TouchU(6), "Run");
    RepaintPlot();
}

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
    SetTouch(TouchL(4), Tracker.SimulationShown ? "SimOff" : "SimOn");
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch5U() {
    if (Busy) return;
    if (CurrentElement > UnitCount) {
        if (RingTracking()) CurrentElement = 1;
        else ShowErrorCode("NO  SCTION", EndOfLineCode);
        return;
    }
    if (LossesView || NoBeam()) return;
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
    RunLoop([] { return false; });
}

void TDistribTranWnd::HandleTouch6L() {
    if (Busy || LossesView || !RingTracking()) return;
    if (LiveParticles > 0) {
        int result = 0, turns = 1;
        ExecNumOfTurn_Dlg(this, result, turns);
        if (result == mrOk && turns > 0) {
            if (CurrentElement > UnitCount) CurrentElement = 1;
            const long long target = ElementsTracked + static_cast<long long>(UnitCount) * turns;
            RunLoop([this, target] { return ElementsTracked >= target; });
        }
    }
    if (LiveParticles == 0) NoBeamMessage();
}

void TDistribTranWnd::HandleTouch5L() {
    if (Busy || LossesView) return;
    int result = 0, target = CurrentElement + 1;
    ExecLineDialog(this, result, target);
    if (result != mrOk) return;
    // In a ring the exit of the lattice is the entrance of the next turn.
    if (RingTracking() && target > UnitCount) target = 1;
    if (StoredParticles == 0) {
        CurrentElement = target;
        RepaintPlot();
        return;
    }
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
    if (target < CurrentElement && WorkingWindow != "ring") {
        MessageBox("Cannot backtrack. Please re-edit.", "", MB_OK);
        return;
    }
    RunLoop([this, target] { return CurrentElement == target; });
}

// ---- Store, lattice and the close ------------------------------------------------------------------------------

void TDistribTranWnd::RestoreLattice() {
    UnitCount = SavedUnitCount;
    PlotPositions = UnitCount + 1;
    int status = 0, count = 0;
    LoadTempTables(status, LatticeStoreKind, LatticeStoreFile, count, 1);
    RecomputeTrackingOptics(this);
}

void TDistribTranWnd::ClearStoreAndLattice(bool keepSpaceCharge) {
    Screen->SetCursor(crHourGlass);
    if (!keepSpaceCharge) TrackingSpaceChargeOn = false;
    SetTouch(TouchL(7), "SpCh");
    Tracker.ClearStore(ScreenColourLine1);
    Tracker.MomentumRampPerTurn = Tracker.FieldRampPerTurn = 0;
    CurrentElement = Tracker.RampStartElement = 1;
    for (int p = 1; p <= 2 * (UnitCount + 1); ++p) ResultPairsX[p] = ResultPairsZ[p] = 0;
    Tracker.SeparatrixBeamLoaded = false;
    SeparatrixBeamValid = false;
    for (const TRampedKick& r : Tracker.RampedKicks)
        if (r.Unit >= 1) KickMemory[r.Plane == 1 ? 2 * r.Unit - 1 : 2 * r.Unit] = 0;
    RestoreLattice();
    CaptureNominal();
    Screen->SetCursor(crDefault);
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch4U() {
    if (LossesView) return;
    if (Busy) HandleTouch6U();
    ClearStoreAndLattice(false);
}

void TDistribTranWnd::CloseWindow() {
    closed_ = true;
    Screen->SetCursor(crHourGlass);
    Settings.LatticePath = SavedLatticeFileName;
    Busy = false;
    TrackingSpaceChargeOn = false;
    Tracker.ClearStore(ScreenColourLine1);
    Tracker.Nominal.Clear();
    RestoreLattice();
    for (int f : StrengthFiles) {
        int status = 0, count = 0;
        LoadTempTables(status, f, f, count, 0);
    }
    ResetLatticeData(UnitCount + 3, false);
    Screen->SetCursor(crDefault);
}

void TDistribTranWnd::HandleTouch16U() {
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

// ---- Beams and points ------------------------------------------------------------------------------------------

void TDistribTranWnd::BeamletCentre() {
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
            const int p = (e - 1 + k) % n + 1;
            if (UnitLength[p] != 0) ahead = p;
        }
        for (int k = 1; k <= n && !behind; ++k) {
            const int p = ((e - 1 - k) % n + n) % n + 1;
            if (UnitLength[p] != 0) behind = p;
        }
        const int p = ahead && behind ? (UnitLength[ahead] < UnitLength[behind] ? ahead : behind) : std::max(ahead, behind);
        if (p) {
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
    for (int k = 0; k < 4; ++k) BeamletStart[k] = d[k] * Beam.DpP + co[k];
    BeamletEnd[2] = BeamletStart[2];
    BeamletEnd[3] = BeamletStart[3];
}

void TDistribTranWnd::Generate(double dpp, const TCentre& centre, std::uint32_t colour) {
    TDistributionRequest r;
    r.Normalised = NormalisedView;
    r.Beamlets = Beam.Beamlets;
    r.Xc = centre[0], r.XPc = centre[1], r.Zc = centre[2], r.ZPc = centre[3];
    r.EmitX = Beam.EmittanceX, r.EmitZ = Beam.EmittanceZ;
    r.TruncX = Beam.TruncationX, r.TruncZ = Beam.TruncationZ;
    r.Kind = Beam.Kind;
    r.Colour = colour;
    r.C1x = SegmentCorners[0][0], r.C1xp = SegmentCorners[0][1];
    r.C2x = SegmentCorners[1][0], r.C2xp = SegmentCorners[1][1];
    r.C3x = SegmentCorners[2][0], r.C3xp = SegmentCorners[2][1];
    r.C4x = SegmentCorners[3][0], r.C4xp = SegmentCorners[3][1];
    r.BetaX = Beam.Twiss[0], r.AlphaX = Beam.Twiss[1], r.BetaZ = Beam.Twiss[4], r.AlphaZ = Beam.Twiss[5];
    r.DpP = dpp;
    GenerateDistribution(r, StoredParticles, LiveParticles);
}

void TDistribTranWnd::HandleTouch2U() {
    if (Busy || LossesView) return;
    DialogOutcome = 1;
    if (StoredParticles + ParticlesPerBeamlet > MaxParticles) {
        ShowErrorCode("CANNOT CONTINUE", StoreFullCode);
        DialogOutcome = 3;
        return;
    }
    const int e = std::min(CurrentElement, UnitCount);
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
        RepaintPlot();
        return;
    }
    // The septum separatrix beam of the map window.
    CurrentElement = SeparatrixBeam.MapElement;
    Tracker.SeparatrixBeamLoaded = true;
    SeparatrixBeamFill(StoredParticles, LiveParticles, Beam.Colour);
    if (RealSpaceView) HandleTouch11U();
    if (NormalisedView) HandleTouch11L();
    if (ShowWall) HandleTouch12U();
    for (int k = 0; k < SeparatrixBeam.ElementAfterSeptum - SeparatrixBeam.MapElement; ++k) {
        Busy = true;
        if (!StepElement()) return;
    }
    Busy = false;
    for (int i = std::max(1, StoredParticles - 3); i <= StoredParticles; ++i)
        ParticleX[2 * i] += 0.5 * SeparatrixBeam.SeptumKick;
    if (!ShowWall) HandleTouch12U();
    bool hit = false;
    const int e2 = std::min(CurrentElement, UnitCount);
    for (int i = std::max(1, StoredParticles - 3); i <= StoredParticles; ++i) {
        OrbitX[2 * e2 - 1] = ParticleX[2 * i - 1];
        OrbitZ[2 * e2 - 1] = ParticleZ[2 * i - 1];
        hit = HitsChamberWall(e2, RollAngle[e2]) || hit;
    }
    if (hit) {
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
    int choice = 0;
    double mapDpP = 999.0;
    ExecPoints_Dlg(this, choice, mapDpP);
    if (choice == PointsSingle) {
        double x = 0, z = 0, xp = 0, zp = 0, dpp = 0;
        std::uint32_t colour = 0;
        int result = 0;
        ExecSinglePCoord_Dlg(this, x, z, xp, zp, dpp, colour, result);
        if (result != mrOk) return;
        if (NormalisedView) DenormaliseCoords(x, xp, z, zp, std::min(CurrentElement, UnitCount), 0);
        const int i = ++StoredParticles;
        ++LiveParticles;
        ParticleX[2 * i - 1] = x, ParticleX[2 * i] = xp, ParticleZ[2 * i - 1] = z, ParticleZ[2 * i] = zp;
        ParticleInfo[i] = TParticleInfo{dpp, static_cast<int>(colour)};
    } else if (choice == PointsMapFile || choice == PointsParticleFile) {
        TOpenDialog open(this);
        const bool map = choice == PointsMapFile;
        open.FileName = map ? Settings.MapPath : Settings.ParticlePath;
        open.InitialDir = Settings.CurrentDir;
        open.Filter = map ? "Particle coordinates (*.map)|*.MAP|All files (*.*)"
                          : "Particle coordinates (*.pnt)|*.PNT|All files (*.*)";
        if (!open.Execute()) return;
        int status = 0;
        if (map) ReadMapFile(open.FileName, StoredParticles, LiveParticles, mapDpP, status);
        else ReadParticleFile(open.FileName, StoredParticles, LiveParticles, status);
        if (status != 0) {
            ShowErrorCode("STOP", status);
            return;
        }
    } else {
        return;
    }
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch3L() {
    if (Busy || LossesView) return;
    if (NoBeam()) return;
    SaveFile->FileName = Settings.ParticlePath;
    SaveFile->Title = "WRITE PARTICLE COORDINATES (PNT  FILE)";
    SaveFile->DefaultExt = "pnt";
    SaveFile->Filter = "Particle coordinates (*.pnt)|*.PNT|All files (*.*)";
    if (!SaveFile->Execute()) return;
    const int code = WriteParticleFile(SaveFile->FileName, StoredParticles);
    if (code != 0) ShowErrorCode("ERROR - FILE NOT WRITTEN", code);
    else Settings.ParticlePath = SaveFile->FileName;
}

// ---- Space charge, ramps, injection, gap -----------------------------------------------------------------------

void TDistribTranWnd::HandleTouch7L() {
    if (Busy || LossesView) return;
    if (!TrackingSpaceChargeOn) {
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
    ElementsTracked = 0;
    Tracker.RampStartElement = CurrentElement;
    UpdateReadouts();
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch9L() {
    if (!Tracker.SeparatrixBeamLoaded) {
        MessageBox("This command is only active for septum separatrix data.", "NO ACTION", MB_OK);
        return;
    }
    if (NoBeam()) return;
    const int s = StoredParticles;
    ExecMSGap_Dlg(this, ParticleX[2 * (s - 3) - 1], ParticleX[2 * s - 1], ParticleX[2 * (s - 2) - 1],
                  ParticleX[2 * (s - 1) - 1]);
}

void TDistribTranWnd::HandleTouch7U() {
    if (Busy || LossesView || !RingTracking()) return;
    MultiTurnInjection();
}

void TDistribTranWnd::MultiTurnInjection() {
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
    CurrentElement = Tracker.RampStartElement = s;
    double mid = Injection.DpP, low = mid, high = mid;
    const double spread = Injection.Spread;
    if (spread != 0) {
        low = mid - spread / 2;
        high = mid + spread / 2;
    }
    if (NormalisedView) HandleTouch11L();
    else RepaintPlot();
    HandleTouch8L(true);
    if (DialogOutcome != 1) return fail("Problem with injection bump.");
    Beam.DpP = mid;
    Beam.Beamlets = Injection.Beamlets;
    HandleTouch2U();
    if (DialogOutcome != 1) return fail("Problem with beam creation. Aborting.");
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
    const double dx = Beam.Twiss[2] * spread / 2, dxp = Beam.Twiss[3] * spread / 2;
    const double dz = Beam.Twiss[6] * spread / 2, dzp = Beam.Twiss[7] * spread / 2;
    auto slices = [&](double xc, double xpc, double zc, double zpc, std::uint32_t colour) {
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
        const double f = turns > 1 ? double(i - 1) / (turns - 1) : 0.0;
        const double zc = z0 + (BeamletEnd[2] - z0) * f, zpc = zp0 + (BeamletEnd[3] - zp0) * f;
        Beam.DpP = mid;
        const int first = StoredParticles + 1;
        Generate(mid, {x0, xp0, zc, zpc}, colour);
        SeptumTest(Tracker, first, StoredParticles, side, wallPos, t);
        if (spread != 0) slices(x0, xp0, zc, zpc, colour);
        const double field = Tracker.FieldRampPerTurn;
        if (field != 0) {
            low -= field;
            mid -= field;
            high -= field;
        }
        Beam.DpP = mid;
    }
    int extra = 1;
    for (const TRampedKick& k : Tracker.RampedKicks) extra = std::max(extra, k.Turns - turns);
    const long long target = static_cast<long long>(turns + extra) * n;
    RunLoop([this, target] { return ElementsTracked >= target; });
    if (closed_) return;
    if (CurrentElement == s) {
        RepaintPlot();
        InjectionSketchShown = false;
        return;
    }
    fail("Tracking stopped prematurely.");
}

// ---- Views -----------------------------------------------------------------------------------------------------

void TDistribTranWnd::HandleTouch11U() {
    if (Busy || LossesView) return;
    TGraphWindow::HandleTouch11U();
    NormalisedView = false;
    if (RealSpaceView) {
        UpperVMax = LowerVMax = RealScale;
        ScaleLayout = 3;
        SetDisplayCode("D1");
    } else {
        UpperHMax = LowerHMax = RealScale;
        UpperVMax = LowerVMax = AngleScale;
        ScaleLayout = 1;
        SetDisplayCode("D2");
    }
    ShowPanels(true);
    SetViewCaptions();
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch11L() {
    if (Busy || LossesView || RealSpaceView || !StatusFlags[TwissValid]) return;
    TGraphWindow::HandleTouch11L();
    const int e = std::min(CurrentElement, UnitCount);
    double dz = 0, dzp = 0;
    auto convert = [&](double& x, double& xp, double& z, double& zp) {
        if (NormalisedView) NormaliseCoords(x, xp, z, zp, e, 0);
        else DenormaliseCoords(x, xp, z, zp, e, 0);
    };
    for (auto& c : SegmentCorners) convert(c[0], c[1], dz, dzp);
    convert(BeamletStart[0], BeamletStart[1], BeamletStart[2], BeamletStart[3]);
    if (NormalisedView) {
        UpperHMax = UpperVMax = LowerHMax = LowerVMax = NormScale;
        SetDisplayCode("D3");
    } else {
        UpperHMax = LowerHMax = RealScale;
        UpperVMax = LowerVMax = AngleScale;
        SetDisplayCode("D2");
    }
    SetViewCaptions();
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch12U() {
    if (Busy && !Tracker.SeparatrixBeamLoaded) return;
    TGraphWindow::HandleTouch12U();
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch12L() {
    if (Busy || LossesView) return;
    LossesView = true;
    for (int k = 0; k < TouchCount; ++k) {
        if (k == TouchL(3) || k == TouchU(3) || k == TouchU(8) || k == TouchL(13) || (k >= TouchU(14) && k <= TouchU(16)) ||
            k == TouchL(14) || k == TouchL(15))
            continue;
        SetTouch(k, "");
    }
    SetTouch(TouchL(3), "Show");
    for (TControl* p : std::initializer_list<TControl*>{PanelA, Panel1, PanelB, Panel2, PanelC, Panel3})
        p->SetVisible(false);
    SetDisplayCode("L1");
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch13U() {
    if (Busy || LossesView) return;
    ProjectionsShown = !ProjectionsShown;
    SetTouch(TouchU(13), ProjectionsShown ? "ProjOff" : "Proj");
    RepaintPlot();
}

// ---- The command of the working windows ------------------------------------------------------------------------

int OpenDistributionTracking(TComponent* owner) {
    auto& o = Settings.TrackOptions;
    bool dipole = o[1], momentum = o[2], misalign = o[3];
    bool averageScatter = !o[4], averageLoss = !o[5];
    int result = 0;
    ExecTrckEnvironDlg(owner, dipole, momentum, result, averageLoss, averageScatter, misalign);
    if (result != mrOk) return mrCancel;
    o[1] = dipole;
    o[2] = momentum;
    o[3] = misalign;
    if (WorkingWindow == "line") {
        o[4] = !averageScatter;
        o[5] = !averageLoss;
    }
    SetDisplayCode("D1");
    StampRun();
    TDistribTranWnd* w = NewForm<TDistribTranWnd>(owner);
    DistribTranWnd = w;
    w->Show();
    return mrOk;
}

}  // namespace latticor
