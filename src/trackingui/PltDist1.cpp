// The distribution tracking window.
#include "trackingui/PltDist1.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "beam/OffMomentum.h"
#include "beam/OrbitBumps.h"
#include "core/EpsResults.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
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
#include "tracking/ParticleFileWriter.h"
#include "tracking/SeptumDiagram.h"
#include "tracking/SeptumInjection.h"
#include "trackingui/BeamletRequest.h"
#include "trackingui/Dlg_Ext2.h"
#include "trackingui/DlgTrck2.h"
#include "trackingui/Dlg_NofT.h"
#include "trackingui/Dlg_Ramp.h"
#include "trackingui/Dlg_SpC3.h"
#include "trackingui/EllipseDrawing.h"
#include "trackingui/Fit_Elli.h"
#include "trackingui/Fit_SigM.h"
#include "trackingui/PointsEntry.h"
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
// The caption and value labels of a read-out panel, one row per caption; the captions are returned in names.
std::vector<TLabel*> ReadoutLabels(TGraphWindow& w, TPanel* panel, std::initializer_list<const char*> names,
                                   std::vector<TLabel*>* captions = nullptr) {
    std::vector<TLabel*> values;
    int row = 0;
    for (const char* n : names) {
        TLabel* name = new TLabel(&w, panel);
        name->SetCaption(n);
        name->SetBounds(6, 4 + 16 * row, 110, 15);
        if (captions) captions->push_back(name);
        TLabel* value = new TLabel(&w, panel);
        value->SetBounds(112, 4 + 16 * row, 92, 15);
        values.push_back(value);
        ++row;
    }
    return values;
}
}  // namespace

TDistribTranWnd::TDistribTranWnd(TComponent* owner) : TGraphWindow(owner) {
    SetCaption("TRANSVERSE  DISTRIBUTION  TRACKING");
    auto readouts = [this](TPanel* pa, TPanel* pb, TPanel* pc, TReadouts& r) {
        std::vector<TLabel*> ca, cb;
        auto a = ReadoutLabels(*this, pa, {"Particles at start", "Particles left", "", "dp/p per turn", "dB/B per turn"},
                               &ca);
        r.Stored = a[0], r.Live = a[1], r.TurnsCaption = ca[2], r.Turns = a[2], r.MomentumRamp = a[3];
        r.FieldRamp = a[4];
        auto b = ReadoutLabels(*this, pb, {"", "", "", "", ""}, &cb);
        for (int k = 0; k < 4; ++k) r.KickCaption[k] = cb[k], r.Kick[k] = b[k];
        r.KickPlanes = b[4];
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
    Ellipses = TEllipseOverlays{};
    Ellipses.EllipseSigmasX = SigmasX;
    Ellipses.EllipseSigmasZ = SigmasZ;
    Ellipses.MatchedEmittanceX = EmittanceX[1];
    Ellipses.MatchedEmittanceZ = EmittanceZ[1];
    Ellipses.CustomTwiss = {BetaX[CurrentElement], AlphaX[CurrentElement], EmittanceX[1],
                            BetaZ[CurrentElement], AlphaZ[CurrentElement], EmittanceZ[1]};
    Ellipses.FittedEllipseColour = DefaultScreenColourLine6;
    Ellipses.MatchedEllipseColour = DefaultScreenColourLine5;
    Ellipses.CustomEllipseColour = DefaultScreenColourLine2;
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
    const TTrackingSwitches o = KeptTrackingSwitches();
    Tracker.WithDipoleKicks = o.WithDipoleKicks;
    Tracker.WithMomentumKicks = o.WithMomentumKicks;
    Tracker.WithMisalignments = o.WithMisalignments;
    Tracker.AverageScatterPosition = o.AverageScatterPosition;
    Tracker.AverageEnergyLoss = o.AverageEnergyLoss;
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

TDistribTranWnd::TPanels TDistribTranWnd::ScreenPanels() {
    return {&Graph->Canvas(), false,        MainAxisY,     RealSpaceCentreX, CentrePanelHalfSide,
            LeftPanelX,       RightPanelX, PanelHalfSide, PointSize};
}

TDistribTranWnd::TPanels TDistribTranWnd::PrinterPanels(TCanvas& canvas) {
    return {&canvas, true, PrntY37, PrntX50, PrntLen36, PrntX24, PrntX76, PrntLen24, 4 * PointSize};
}

void TDistribTranWnd::DrawPoint(double x, double xp, double z, double zp, int pos, std::uint32_t colour) {
    DrawPoint(ScreenPanels(), x, xp, z, zp, pos, colour);
}

void TDistribTranWnd::DrawPoint(const TPanels& p, double x, double xp, double z, double zp, int pos,
                                std::uint32_t colour) {
    TCanvas& c = *p.Canvas;
    int px = 0, py = 0;
    // A point inside its panel's frame; erasing one puts back the plot's background (grid, axes, walls) there.
    auto dot = [&](int centreX, int half) {
        TPlotClip clip(c, {centreX - half, p.AxisY - half, centreX + half, p.AxisY + half});
        if (!erasing_ || !background_ || p.Printer) {
            DrawGraphPoint(c, p.PointSize, px, py, colour);
            return;
        }
        const int h = p.PointSize / 2;
        for (int dx = 0; dx < p.PointSize; ++dx)
            for (int dy = 0; dy < p.PointSize; ++dy)
                c.SetPixel(px - h + dx, py - h + dy, background_->Canvas().Pixel(px - h + dx, py - h + dy));
    };
    if (RealSpaceView) {
        if (std::fabs(x) > 1.2 * UpperVMax || std::fabs(z) > 1.2 * LowerVMax) return;
        GraphToPixel(p.RealX, p.RealHalf, x, z, p.AxisY, p.RealHalf, 0, UpperVMax, LowerVMax, px, py);
        dot(p.RealX, p.RealHalf);
        return;
    }
    if (NormalisedView) NormaliseCoords(x, xp, z, zp, pos, 0);
    if (std::fabs(x) > 1.2 * UpperHMax || std::fabs(xp) > 1.2 * UpperVMax || std::fabs(z) > 1.2 * LowerHMax ||
        std::fabs(zp) > 1.2 * LowerVMax)
        return;
    if (ShowUpper) {
        GraphToPixel(p.LeftX, p.Half, x, xp, p.AxisY, p.Half, 0, UpperHMax, UpperVMax, px, py);
        dot(p.LeftX, p.Half);
    }
    if (ShowLower) {
        GraphToPixel(p.RightX, p.Half, z, zp, p.AxisY, p.Half, 0, LowerHMax, LowerVMax, px, py);
        dot(p.RightX, p.Half);
    }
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

void DrawMtiSketch(TCanvas& c, int X, int Y) {
    const int U2 = GraphUnit2, U4 = GraphUnit4, U20 = GraphUnit20, U25 = GraphUnit25, U30 = GraphUnit30,
              U40 = GraphUnit40, U50 = GraphUnit50, U80 = GraphUnit80, U100 = GraphUnit100, U200 = GraphUnit200;
    c.Brush().SetStyle(bsClear);
    c.Font() = DataFontBold;
    c.Font().SetColor(TColor(0x00FFFF));
    auto line = [&c](int top, int left, int bottom, const std::string& text) {
        c.TextOut(left, top + (bottom - top - c.TextHeight(text)) / 2, text);
    };
    line(Y - U200, X - U100, Y - U200 + U20, "Multi-turn injection with bump in plane of injection");
    line(Y - U200 + U30, X - U100, Y - U200 + U30 + U20, "with \"painting\" in the vertical plane");
    c.Brush().Assign(RedBrush);
    c.Pen().Assign(YellowPen);
    c.Ellipse(X + U20 + U2, Y - U20, X + U40 + U2, Y + U100 - U80);
    c.Ellipse(X + U20 + U2, Y - U4, X + U40 + U2, Y + U40 - U4);
    c.Pen().Assign(WhitePen);
    auto segment = [&c](int x1, int y1, int x2, int y2) {
        c.MoveTo(x1, y1);
        c.LineTo(x2, y2);
    };
    segment(X + U2, Y + U100, X + U200 + U2, Y + U100 - U200);
    segment(X - U25, Y, X + U200, Y);
    segment(X + U30 + U2, Y - ScreenUnit20, X + U30 + U2, Y + U100 - U80);
    c.Brush().Assign(AquaBrush);
    c.Polygon({{X + U20 + U25, Y + U25}, {X + U20 + U25, Y + U25 - U50}, {X + U20 + 2 * U25, Y - U50},
               {X + U20 + 2 * U25, Y}});
    segment(X + U20 + U25, Y + U25, X + U20, Y + U25);
    segment(X + U20 + U25, Y + U25 - U50, X + U20, Y + U25 - U50);
    c.Brush().Assign(GreyBrush);
    c.Polygon({{X + U20 + U25 - U50, Y}, {X + U20 + U25 - U50, Y + U50}, {X + U20 + 2 * U25 - U50, Y - U25 + U50},
               {X + U20 + 2 * U25 - U50, Y - U25}});
    c.Polygon({{X + U20 + 2 * U25, Y - U25 - U50}, {X + U20 + 2 * U25, Y - U25}, {X + U20 + 3 * U25, Y - 2 * U25},
               {X + U20 + 3 * U25, Y - 2 * U25 - U50}});
    c.Polygon({{X + U20 + 2 * U25, Y - U25 - U50}, {X + U20 + 2 * U25 - U50, Y - U25}, {X + U20 + U25, Y - U25},
               {X + U20 + 2 * U25, Y - U50}});
    c.Pen().Assign(YellowPen);
    const TPoint path[6] = {{X, Y + U100},           {X + U50, Y + U100 - U50}, {X + U25, Y + U100 - U50},
                            {X + U100 + U25, Y - U50}, {X + U100 + U50, Y - U50}, {X + U200, Y + U100 - U200}};
    c.MoveTo(path[0].X, path[0].Y);
    for (int k = 1; k < 6; ++k) c.LineTo(path[k].X, path[k].Y);
}

void TDistribTranWnd::DrawLosses() {
    TCanvas& c = Graph->Canvas();
    const int n = UnitCount, halfHeight = HalfFrameHeight;
    for (int axisY : {UpperAxisY, LowerAxisY})
        DrawGraphGrid(c, ScreenPenGrid, ScreenPenAxis, false, false, PlotLeft, axisY, 0, PlotWidth, halfHeight,
                      halfHeight, HorzGridIntervals, VertGridIntervals);
    double scale = 0;
    for (const PosPairTable* t : {&ResultPairsX, &ResultPairsZ})
        scale = std::max({scale, std::fabs(PairArrayMin(*t, 1, n + 1, 1)), std::fabs(PairArrayMax(*t, 1, n + 1, 2))});
    LossesScale = scale < 10 ? 10.0 : scale;  // never less than ten particles full scale
    double length = 0;
    for (int i = 1; i <= n; ++i) length += UnitLength[i];
    const std::string top = StrSci(LossesScale, 8), bottom = StrSci(-LossesScale, 8), right = StrFixed(length, 12, 4);
    DrawHorizontalAxisLabels(c, true, GraphFontBold, TColor(ScreenColourTitles), "Dist. [m]", right, "0.0",
                             "Dist. [m]", right, "0.0", PlotLeft, UpperAxisY, 0, PlotWidth, PlotLeft, LowerAxisY, 0,
                             PlotWidth, GraphUnit100, GraphUnit10);
    DrawVerticalAxisLabels(c, true, GraphFontBold, TColor(ScreenColourTitles), "[#]", top, bottom, "[#]", top, bottom,
                           PlotLeft, UpperAxisY, halfHeight, halfHeight, PlotLeft, LowerAxisY, halfHeight, halfHeight,
                           GraphUnit100, GraphUnit10);
    DrawTitleBox(c, GraphFontBold, "Hor. losses", "+ right", "- left", PlotLeft, UpperAxisY - halfHeight, 1);
    DrawTitleBox(c, GraphFontBold, "Ver. losses", "+ upper", "- lower", PlotLeft, LowerAxisY - halfHeight, 1);
    const int baseY = MainAxisY + GraphUnit20;
    c.Pen().Assign(WhitePen2);
    c.MoveTo(PlotLeft, baseY);
    c.LineTo(PlotLeft + PlotWidth, baseY);
    if (n < 1 || length <= 0) return;  // a lattice without length has no positions to draw along
    double sum = 0;
    int xPrev = 0;
    for (int i = 1; i <= n; ++i) {
        sum += UnitLength[i];
        const int x = static_cast<int>(std::nearbyint(PlotWidth * sum / length));
        DrawLatticeBarSymbol(c, TColor(ScreenColourBar1), xPrev, x, PlotLeft, baseY, GraphUnit20,
                             GraphUnit4 + GraphUnit2, GraphUnit10, i);
        xPrev = x;
    }
    const int barHeight = halfHeight - ScreenUnit10;
    for (int member : {1, 2})
        DrawHistogramBars(c, ScreenPenLine3, RedBrush, 1, n, 0, ResultPairsX, member, PlotLeft, UpperAxisY, PlotWidth,
                          barHeight, 0, length, LossesScale);
    for (int member : {1, 2})
        DrawHistogramBars(c, ScreenPenLine3, RedBrush, 1, n, 0, ResultPairsZ, member, PlotLeft, LowerAxisY, PlotWidth,
                          barHeight, 0, length, LossesScale);
}

void TDistribTranWnd::DrawProjections(int e) {
    // The live particles' coordinates, normalised as the points are in the normalised view.
    std::vector<double> values[4];
    for (int i = 1; i <= StoredParticles; ++i) {
        if (!Tracker.IsLive(i)) continue;
        double u[4] = {ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i]};
        if (!RealSpaceView && NormalisedView) NormaliseCoords(u[0], u[1], u[2], u[3], e, 0);
        for (int k = 0; k < 4; ++k) values[k].push_back(u[k]);
    }
    TCanvas& c = Graph->Canvas();
    auto draw = [&](std::array<int, ProjectionBins + 1>& hist, const std::vector<double>& v, double scale, int cx,
                    int halfSide, bool horizontal, int width) {
        if (scale <= 0) return;  // no bins on a zero scale
        ProjectionHistogram(hist, ProjectionBins, scale, v, static_cast<int>(v.size()));
        c.Pen().SetColor(TColor(horizontal ? ScreenColourLine8 : ScreenColourLine6));
        c.Pen().SetWidth(width);
        DrawStaircase(c, hist, cx, MainAxisY, halfSide, horizontal);
    };
    if (RealSpaceView) {
        const int hs = CentrePanelHalfSide, w = 2 * GraphLineWidth;
        draw(HistX, values[0], UpperVMax, RealSpaceCentreX, hs, true, w);
        draw(HistZ, values[2], LowerVMax, RealSpaceCentreX, hs, false, w);
        return;
    }
    const int hs = PanelHalfSide, w = GraphLineWidth;
    draw(HistX, values[0], UpperHMax, LeftPanelX, hs, true, w);
    draw(HistXp, values[1], UpperVMax, LeftPanelX, hs, false, w);
    draw(HistZ, values[2], LowerHMax, RightPanelX, hs, true, w);
    draw(HistZp, values[3], LowerVMax, RightPanelX, hs, false, w);
}

void TDistribTranWnd::DrawStaircase(TCanvas& c, const std::array<int, ProjectionBins + 1>& hist, int cx,
                                   int axisY, int halfSide, bool horizontal) {
    const int m = *std::max_element(hist.begin() + 1, hist.end());
    const int h = halfSide / 2, xl = cx - halfSide, yb = axisY + halfSide;
    auto bar = [&](int i) { return m == 0 ? 0 : static_cast<int>(std::nearbyint(double(hist[i]) * h / m)); };
    auto edge = [&](int i) { return static_cast<int>(std::nearbyint(2.0 * halfSide * i * 0.02)); };
    c.MoveTo(xl, yb);
    int x = xl, y = yb;
    for (int i = 1; i <= ProjectionBins; ++i) {
        if (horizontal) {
            y = yb - bar(i);
            c.LineTo(x, y);
            x = xl + edge(i);
        } else {
            x = xl + bar(i);
            c.LineTo(x, y);
            y = yb - edge(i);
        }
        c.LineTo(x, y);
    }
}

void TDistribTranWnd::DrawEllipses(int e) {
    UpdateEllipseOverlays(Ellipses, StoredParticles, e);
    DrawEllipseOutlines(ScreenPanels(), e, false, GraphLineWidth);
}

void TDistribTranWnd::DrawEllipseOutlines(const TPanels& p, int e, bool black, int width) {
    const TPhasePanels panels{p.LeftX, p.RightX, p.AxisY, p.Half, {UpperHMax, UpperVMax, LowerHMax, LowerVMax}};
    DrawEllipseOverlays(*p.Canvas, Ellipses, e, NormalisedView, panels, width, black);
}

void TDistribTranWnd::DrawSeparatrixOutline(const TPanels& p, int e) {
    if (LiveParticles < StoredParticles - 6 || UpperHMax == 0 || UpperVMax == 0) return;
    TCanvas& c = *p.Canvas;
    // The arms of the stored beam, lost particles included, and the segment only while none is lost; each point
    // normalised as the particles are in the normalised view.
    for (const std::vector<int>& line : SeparatrixBeamOutline(SeparatrixBeam.OnResSeptumTriple,
                                                              SeparatrixBeam.OffResSeptumTriple,
                                                              LiveParticles == StoredParticles)) {
        if (line.empty() || *std::max_element(line.begin(), line.end()) > StoredParticles) continue;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const int i = line[k];
            double x = ParticleX[2 * i - 1], xp = ParticleX[2 * i], z = 0, zp = 0;
            if (NormalisedView) NormaliseCoords(x, xp, z, zp, e, 0);
            int px = 0, py = 0;
            GraphToPixel(p.LeftX, p.Half, x, xp, p.AxisY, p.Half, 0, UpperHMax, UpperVMax, px, py);
            if (k == 0)
                c.MoveTo(px, py);
            else
                c.LineTo(px, py);
        }
    }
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
        const bool ring = WorkingWindow == "ring";
        r->Stored->SetCaption(std::to_string(StoredParticles));
        r->Live->SetCaption(std::to_string(LiveParticles));
        r->TurnsCaption->SetCaption(ring ? "Full turns" : "");
        r->Turns->SetCaption(ring && n > 0 ? std::to_string(ElementsTracked / n) : "");
        r->MomentumRamp->SetCaption(StrFixed(Tracker.MomentumRampPerTurn, 12, 10));
        r->FieldRamp->SetCaption(StrFixed(Tracker.FieldRampPerTurn, 12, 10));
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
    background_.reset();
    TCanvas& c = Graph->Canvas();
    const int n = UnitCount;
    c.Font() = GraphFontBold;
    c.Font().SetColor(clWhite);
    c.Brush().SetStyle(bsClear);
    if (InjectionSketchShown) {
        DrawMtiSketch(c, RightPanelX, MainAxisY - GraphUnit50);
        return;
    }
    if (LossesView) {
        DrawLosses();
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
    const TRect all{0, 0, Graph->Width(), Graph->Height()};
    background_ = std::make_unique<TBitmap>(all.Right, all.Bottom);
    background_->Canvas().CopyRect(all, c, all);
    for (int i = 1; i <= StoredParticles; ++i)
        if (Tracker.IsLive(i))
            DrawPoint(ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i], e,
                      static_cast<std::uint32_t>(ParticleInfo[i].Colour));
    if (ProjectionsShown && (RealSpaceView || !Tracker.SeparatrixBeamLoaded)) DrawProjections(e);
    if (!RealSpaceView && Tracker.SeparatrixBeamLoaded) {
        c.Pen().SetColor(TColor(0xFFFFFF));
        c.Pen().SetWidth(1);
        DrawSeparatrixOutline(ScreenPanels(), e);
    }
    if (!RealSpaceView && Ellipses.AnyShown()) DrawEllipses(e);
    if (!Tracker.SimulationShown && Busy) DrawCalculating();
    if (n > 0 && StatusFlags[GeometryValid]) {
        ClearBox(*ObserverBox, ScreenColourBackground);
        DrawLatticeLocator();
        MoveLocatorMarker(0, e);
    }
    UpdateReadouts();
}

void TDistribTranWnd::PaintFooter() {
    // Navy, so that the yellow legend reads.
    ClearBox(*GraphFooter, ScreenColourBackground);
    TCanvas& c = GraphFooter->Canvas();
    c.Font() = GraphFont;
    c.Font().SetColor(clWhite);
    c.Brush().SetStyle(bsClear);
    std::string text = std::string(DisplayCode.view() == "D1" ? "Real space" : "Phase space") +
                       "   Particles: " + std::to_string(StoredParticles) + " stored, " +
                       std::to_string(LiveParticles) + " live   Element: " + std::to_string(CurrentElement);
    c.TextOut(GraphUnit25, GraphUnit4, text);
    // The space-charge legend, centred in the right end of the footer; the injection sketch goes without it.
    if (InjectionSketchShown) return;
    c.Font() = DataFontBold;
    c.Font().SetColor(TColor(0x00FFFF));
    const std::string legend = TrackingSpaceChargeOn ? "Space charge ON" : "Space charge OFF";
    const int left = ScreenWidth - GraphUnit200;
    c.TextOut(left + (GraphUnit200 - c.TextWidth(legend)) / 2, (GraphUnit20 - c.TextHeight(legend)) / 2, legend);
}

// ---- The element step and the runs -----------------------------------------------------------------------------

void TDistribTranWnd::ParticlePoint(int i, int pos, bool erase) {
    erasing_ = erase;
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
    Ellipses.HideAll();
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
    GenerateDistribution(BeamletRequest(Beam, SegmentCorners, centre, NormalisedView, dpp, colour), StoredParticles,
                         LiveParticles);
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
        Ellipses.EllipseSigmasX = Beam.TruncationX;
        Ellipses.EllipseSigmasZ = Beam.TruncationZ;
        Ellipses.MatchedEmittanceX = Ellipses.CustomTwiss[2] = Beam.EmittanceX;
        Ellipses.MatchedEmittanceZ = Ellipses.CustomTwiss[5] = Beam.EmittanceZ;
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

void TDistribTranWnd::HandleTouch9U() {
    if (Busy || NoBeam()) return;
    ExecSigmaMatrixDlg(this, CurrentElement, StoredParticles);
}

void TDistribTranWnd::HandleTouch10U() {
    if (Busy || NoBeam()) return;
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
    if ((Busy && !Tracker.SeparatrixBeamLoaded) || LossesView) return;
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
    TTrackingSwitches s = KeptTrackingSwitches();
    int result = 0;
    ExecTrckEnvironDlg(owner, s.WithDipoleKicks, s.WithMomentumKicks, result, s.AverageEnergyLoss,
                       s.AverageScatterPosition, s.WithMisalignments);
    if (result != mrOk) return mrCancel;
    KeepTrackingSwitches(s, WorkingWindow == "line");
    SetDisplayCode("D1");
    StampRun();
    TDistribTranWnd* w = NewForm<TDistribTranWnd>(owner);
    DistribTranWnd = w;
    w->Show();
    return mrOk;
}

// Write of the particle view: the EPS file of the real or phase space as shown (the map-point count in the
// place of the last position, the position in that of the graph number, the particles in that of the
// position count), or the bitmap of the window.
void TDistribTranWnd::HandleTouch14U() {
    OutputConfirmed = false;
    if (Busy) return;
    if (LiveParticles <= 0 && !LossesView) {
        NoBeamMessage();
        return;
    }
    OutputConfirmed = ExecGrphPrntDlg(this) == mrOk;
    if (OutputConfirmed) PrintGraph();
}

bool TDistribTranWnd::PrintGraph() {
    if (!StartGraphPrint()) return false;
    TPrinter& printer = *Printer();
    TCanvas& c = printer.Canvas();
    c.SetBkMode(TRANSPARENT);
    if (LossesView)
        PrintLosses(c);
    else
        PrintParticleView(c);
    printer.EndDoc();
    return true;
}

void TDistribTranWnd::PrintLosses(TCanvas& c) {
    const int n = UnitCount, half = PrntLen18 - PrntLen1;
    for (int axisY : {PrntY19, PrntY63})
        DrawGraphGrid(c, PrinterPenGrid, PrinterPenAxis, false, false, PrntX1, axisY, 0, PrntLen90, half, half,
                      HorzGridIntervals, VertGridIntervals);
    double length = 0;
    for (int i = 1; i <= n; ++i) length += UnitLength[i];
    const std::string top = StrSci(LossesScale, 8), bottom = StrSci(-LossesScale, 8), right = StrFixed(length, 12, 4);
    const TColor titles = TColor(PrinterColourTitles);
    DrawHorizontalAxisLabels(c, false, PrintFont20, titles, "Dist. [m]", right, "0.0", "Dist. [m]", right, "0.0", PrntX1,
                             PrntY19, 0, PrntLen90, PrntX1, PrntY63, 0, PrntLen90, PrntLen10, PrntLen1);
    DrawVerticalAxisLabels(c, false, PrintFont20, titles, "[#]", top, bottom, "[#]", top, bottom, PrntX1, PrntY19, half,
                           half, PrntX1, PrntY63, half, half, PrntLen10, PrntLen1);
    DrawPrinterTitles(*this, c, PrintFont30, "Horizontal losses [+ right,- left]", "Vertical losses [+ upper,- lower]",
                      PrntX1, PrntY19, half, PrntX1, PrntY63, half);
    if (n < 1 || length <= 0) return;
    const int baseY = PrntY37 + 2 * PrntLen1;
    double sum = 0;
    int xPrev = 0;
    for (int i = 1; i <= n; ++i) {
        sum += UnitLength[i];
        const int x = static_cast<int>(std::nearbyint(PrntLen90 * sum / length));
        DrawLatticeBarSymbol(c, TColor(PrinterColourBar1), xPrev, x, PrntX1, baseY, 2 * PrntLen1, PrntLen1,
                             PrntLenHalf, i);
        xPrev = x;
    }
    c.Pen().Assign(BlackPen2);
    c.MoveTo(PrntX1, baseY);
    c.LineTo(PrntX1 + PrntLen90, baseY);
    // Monochrome bars: thin black outlines filled grey.
    const TPenSpec pen = MonochromeOutput ? TPenSpec{0x000000, 0, PenSolid} : TPenSpec{PrinterColourLine2, 0, PenSolid};
    TBrush brush;
    brush.SetColor(TColor(MonochromeOutput ? 0x808080 : PrinterColourLine2));
    brush.SetStyle(bsSolid);
    for (auto [table, axisY] : {std::pair{&ResultPairsX, PrntY19}, std::pair{&ResultPairsZ, PrntY63}})
        for (int member : {1, 2})
            DrawHistogramBars(c, pen, brush, 1, n, 0, *table, member, PrntX1, axisY, PrntLen90, half, 0, length,
                              LossesScale);
}

void TDistribTranWnd::PrintParticleView(TCanvas& c) {
    const int e = std::min(CurrentElement, UnitCount + 1);
    const TPanels p = PrinterPanels(c);
    const TColor titles = TColor(PrinterColourTitles);
    if (RealSpaceView) {
        const int h = p.RealHalf;
        DrawGraphGrid(c, PrinterPenGrid, PrinterPenAxis, false, false, p.RealX, p.AxisY, h, h, h, h,
                      HorzGridIntervals, VertGridIntervals);
        DrawHorizontalAxisLabels(c, false, PrintFont20, titles, "Horiz. [m]", StrFixed(UpperVMax, 8, 4),
                                 StrFixed(-UpperVMax, 8, 4), "", "", "", p.RealX, p.AxisY, h, h, 0, 0, 0, 0, PrntLen10,
                                 PrntLen1);
        DrawVerticalAxisLabels(c, false, PrintFont20, titles, "Vert. [m]", StrFixed(LowerVMax, 8, 4),
                               StrFixed(-LowerVMax, 8, 4), "", "", "", p.RealX, p.AxisY, h, h, 0, 0, 0, 0, PrntLen10,
                               PrntLen1);
        if (ShowWall && e >= 1) {
            TPenSpec wall = PrinterPenWall;
            if (MonochromeOutput) wall.Color = 0x000000;
            c.Brush().SetStyle(bsClear);
            DrawChamberCrossSection(c, wall, p.RealX, h, p.AxisY, h, e, UpperVMax, LowerVMax);
        }
    } else {
        const int h = p.Half;
        if (ShowUpper)
            DrawGraphGrid(c, PrinterPenGrid, PrinterPenAxis, false, false, p.LeftX, p.AxisY, h, h, h, h,
                          HorzGridIntervals, VertGridIntervals);
        if (ShowLower)
            DrawGraphGrid(c, PrinterPenGrid, PrinterPenAxis, false, false, p.RightX, p.AxisY, h, h, h, h,
                          HorzGridIntervals, VertGridIntervals);
        const bool nv = NormalisedView;
        auto num = [](double v) { return StrFixed(v, 8, 4); };
        DrawHorizontalAxisLabels(c, false, PrintFont20, titles, ShowUpper ? (nv ? "Xn [m1/2]" : "x [m]") : "",
                                 ShowUpper ? num(UpperHMax) : "", ShowUpper ? num(-UpperHMax) : "",
                                 ShowLower ? (nv ? "Zn [m1/2]" : "z [m]") : "", ShowLower ? num(LowerHMax) : "",
                                 ShowLower ? num(-LowerHMax) : "", p.LeftX, p.AxisY, h, h, p.RightX, p.AxisY, h, h,
                                 PrntLen10, PrntLen1);
        DrawVerticalAxisLabels(c, false, PrintFont20, titles, ShowUpper ? (nv ? "Xn' [m1/2]" : "x' [rad]") : "",
                               ShowUpper ? num(UpperVMax) : "", ShowUpper ? num(-UpperVMax) : "",
                               ShowLower ? (nv ? "Zn' [m1/2]" : "z' [rad]") : "", ShowLower ? num(LowerVMax) : "",
                               ShowLower ? num(-LowerVMax) : "", p.LeftX, p.AxisY, h, h, p.RightX, p.AxisY, h, h,
                               PrntLen10, PrntLen1);
        DrawPrinterTitles(*this, c, PrintFont20, nv ? "Horizontal, normalised, phase-space" : "Horizontal phase-space",
                          nv ? "Vertical, normalised, phase-space" : "Vertical phase-space", p.LeftX, p.AxisY, h,
                          p.RightX, p.AxisY, h);
        if (ShowWall && e >= 1) {
            c.Brush().SetStyle(bsClear);
            DrawPhaseSpaceWalls(c, PrinterPenWall, e, p.LeftX, p.AxisY, p.RightX, p.AxisY, h, h, UpperHMax, LowerHMax);
        }
    }
    // Particles in the printer's colour of their screen colour (black for any other colour, or in monochrome).
    const std::uint32_t screen[9] = {ScreenColourLine1, ScreenColourLine2, ScreenColourLine3,
                                     ScreenColourLine4, ScreenColourLine5, ScreenColourLine6,
                                     ScreenColourLine7, ScreenColourLine8, ScreenColourGeneralLine};
    const std::uint32_t printed[9] = {PrinterColourLine1, PrinterColourLine2, PrinterColourLine3,
                                      PrinterColourLine4, PrinterColourLine5, PrinterColourLine6,
                                      PrinterColourLine7, PrinterColourLine8, PrinterColourGeneralLine};
    for (int i = 1; i <= StoredParticles; ++i) {
        if (!Tracker.IsLive(i)) continue;
        std::uint32_t colour = 0x000000;
        if (!MonochromeOutput)
            for (int k = 0; k < 9; ++k)
                if (static_cast<std::uint32_t>(ParticleInfo[i].Colour) == screen[k]) {
                    colour = printed[k];
                    break;
                }
        DrawPoint(p, ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i], e, colour);
    }
    // The projections as the last screen paint binned them.
    auto pen = [](std::uint32_t colour) {
        return MonochromeOutput ? PrinterBlackPen : TPenSpec{colour, PrinterBlackPen.Width, PenSolid};
    };
    if (RealSpaceView) {
        if (!ProjectionsShown) return;
        SelectPen(c, pen(PrinterColourLine7));
        DrawStaircase(c, HistX, p.RealX, p.AxisY, p.RealHalf, true);
        SelectPen(c, pen(PrinterColourLine5));
        DrawStaircase(c, HistZ, p.RealX, p.AxisY, p.RealHalf, false);
        return;
    }
    if (ProjectionsShown && !Tracker.SeparatrixBeamLoaded) {
        SelectPen(c, pen(PrinterColourLine7));
        DrawStaircase(c, HistX, p.LeftX, p.AxisY, p.Half, true);
        DrawStaircase(c, HistZ, p.RightX, p.AxisY, p.Half, true);
        SelectPen(c, pen(PrinterColourLine5));
        DrawStaircase(c, HistXp, p.LeftX, p.AxisY, p.Half, false);
        DrawStaircase(c, HistZp, p.RightX, p.AxisY, p.Half, false);
    }
    if (Ellipses.AnyShown()) DrawEllipseOutlines(p, e, MonochromeOutput, 4 * GraphLineWidth);
    if (Tracker.SeparatrixBeamLoaded) {
        SelectPen(c, MonochromeOutput ? PrinterBlackPen : PrinterPenLine4);
        DrawSeparatrixOutline(p, e);
    }
}

void TDistribTranWnd::HandleTouch14L() {
    if (Busy) return;
    TGraphWindow::HandleTouch14L();
    if (!OutputConfirmed || ImageOption == 2) return;
    if (!LossesView && LiveParticles <= 0) {
        NoBeamMessage();
        return;
    }
    // The loss histogram ("L1") spans the lattice length with the losses' full scale.
    const double vMax = LossesView ? LossesScale : UpperVMax;
    const double hMax = LossesView ? UnitLength[UnitCount + 1] : UpperHMax;
    int result = 3;
    if (const TGraphEpsWriter& write = GraphEpsWriter())
        write(result, 1, ElementsTracked, vMax, LowerVMax, -vMax, -LowerVMax, hMax, LowerHMax, -hMax, -LowerHMax,
              CurrentElement, StoredParticles, false, ShowWall, Settings.EpsPath, NormalisedView, ShowUpper,
              ShowLower, false, HorzGridIntervals, VertGridIntervals);
    if (result == 1) return;
    MessageBox(EpsResultText(result), "ERROR", MB_OK | MB_ICONERROR);
}

}  // namespace latticor
