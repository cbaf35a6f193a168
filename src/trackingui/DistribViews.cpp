// The views of the distribution tracking window: the particles in real or phase space with the chamber walls,
// projections, ellipses, losses and the injection sketch, the read-outs, and the touches that choose a view.
#include "trackingui/PltDist1.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "beam/OffMomentum.h"
#include "beam/OrbitBumps.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "optics/KernelHelpers.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "shell/NumberBoxes.h"
#include "tracking/Calc_Bm3.h"
#include "tracking/SeptumDiagram.h"
#include "tracking/SeptumInjection.h"
#include "trackingui/Dlg_NofT.h"
#include "trackingui/Dlg_Ramp.h"
#include "trackingui/Dlg_SpC3.h"
#include "trackingui/EllipseDrawing.h"
#include "trackingui/Fit_Elli.h"
#include "trackingui/Fit_SigM.h"

namespace latticor {

// ---- Drawing ---------------------------------------------------------------------------------------------------

TDistribTranWnd::TPanels TDistribTranWnd::ScreenPanels() {
    // The initialiser is positional, so the values must stay in the field order of TPanels;
    // DrawPoint, the labels and the outlines then work from this geometry without knowing which
    // device it describes.
    return {&Graph->Canvas(), false,        MainAxisY,     RealSpaceCentreX, CentrePanelHalfSide,
            LeftPanelX,       RightPanelX, PanelHalfSide, PointSize};
}

// Same layout in the printer's coordinates, with points four times the screen size. The true flag
// makes DrawPoint paint directly and never copy from the screen's background bitmap.
TDistribTranWnd::TPanels TDistribTranWnd::PrinterPanels(TCanvas& canvas) {
    return {&canvas, true, PrntY37, PrntX50, PrntLen36, PrntX24, PrntX76, PrntLen24, 4 * PointSize};
}

// Screen shorthand: PaintPlot goes through it for each live particle, and it follows the current
// panel layout because the panels are rebuilt on every call.
void TDistribTranWnd::DrawPoint(double x, double xp, double z, double zp, int pos, std::uint32_t colour) {
    DrawPoint(ScreenPanels(), x, xp, z, zp, pos, colour);
}

// The coordinates are taken by value, so normalising them here leaves the caller's beam data
// unchanged. px and py are shared with the lambda, which means GraphToPixel has to fill them
// before each call of dot.
void TDistribTranWnd::DrawPoint(const TPanels& p, double x, double xp, double z, double zp, int pos,
                                std::uint32_t colour) {
    TCanvas& c = *p.Canvas;
    int px = 0, py = 0;
    // A point inside its panel's frame; erasing one puts back the plot's background (grid, axes, walls) there.
    auto dot = [&](int centreX, int half) {
        // The range tests below let through values up to 1.2 times full scale, so a point's centre
        // can lie beyond the frame. The clip cuts off whatever falls outside, and it ends when the
        // lambda returns.
        TPlotClip clip(c, {centreX - half, p.AxisY - half, centreX + half, p.AxisY + half});
        // Restoring needs a screen snapshot. On the printer, or while no background exists, the
        // point is painted in the given colour even when erasing_ is set.
        if (!erasing_ || !background_ || p.Printer) {
            DrawGraphPoint(c, p.PointSize, px, py, colour);
            return;
        }
        // Integer halving keeps the block exactly PointSize wide for odd and even sizes: size 3
        // gives h = 1 and a block from px - 1 to px + 2, size 4 gives h = 2 and px - 2 to px + 2.
        const int h = p.PointSize / 2;
        const TRect block{px - h, py - h, px - h + p.PointSize, py - h + p.PointSize};
        c.CopyRect(block, background_->Canvas(), block);
    };
    // Real space plots x against z in one panel, and the two vertical limits serve as its scales:
    // UpperVMax for x, LowerVMax for z. The angles are ignored here.
    if (RealSpaceView) {
        if (std::fabs(x) > 1.2 * UpperVMax || std::fabs(z) > 1.2 * LowerVMax) return;
        GraphToPixel(p.RealX, p.RealHalf, x, z, p.AxisY, p.RealHalf, 0, UpperVMax, LowerVMax, px, py);
        dot(p.RealX, p.RealHalf);
        return;
    }
    // Normalising has to come before the range test, because in the normalised view the four
    // limits are in normalised units too.
    if (NormalisedView) NormaliseCoords(x, xp, z, zp, pos, 0);
    // One test covers both planes: a particle far out in any of its four coordinates is left out
    // of both panels, even where its other plane would fit.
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

// The negated Printer flag tells the shared label routine whether it draws for the screen; the
// remaining geometry comes from the same panels as the points, which keeps labels and data
// aligned.
void TDistribTranWnd::DrawParticleViewLabels(const TPanels& p, const TFont& font, TColor colour, int labelWidth,
                                             int textUnit) {
    DrawViewPanelLabels(*p.Canvas, !p.Printer, font, colour, p.AxisY, p.RealX, p.RealHalf, p.LeftX, p.RightX, p.Half,
                        labelWidth, textUnit);
}

void TDistribTranWnd::DrawWalls(int index, const TPenSpec& pen) {
    // Positions run from 1 to UnitCount + 1, the last being the end of the lattice. An index
    // outside that range draws nothing.
    if (index < 1 || index > UnitCount + 1) return;
    TCanvas& c = Graph->Canvas();
    // With a clear brush, closed wall shapes are drawn as outlines and do not cover the grid
    // already on the canvas.
    c.Brush().SetStyle(bsClear);
    if (RealSpaceView)
        DrawChamberCrossSection(c, pen, RealSpaceCentreX, CentrePanelHalfSide, MainAxisY, CentrePanelHalfSide, index,
                                UpperVMax, LowerVMax);
    else
        DrawPhaseSpaceWalls(c, pen, index, LeftPanelX, MainAxisY, RightPanelX, MainAxisY, PanelHalfSide,
                            PanelHalfSide, UpperHMax, LowerHMax);
}

// Everything is placed relative to the point X, Y in graph units, so the sketch moves and scales
// as a whole. Filled shapes cover what was drawn before them, which makes the order of the calls
// part of the picture.
void DrawMtiSketch(TCanvas& c, int X, int Y) {
    const int U2 = GraphUnit2, U4 = GraphUnit4, U20 = GraphUnit20, U25 = GraphUnit25, U30 = GraphUnit30,
              U40 = GraphUnit40, U50 = GraphUnit50, U80 = GraphUnit80, U100 = GraphUnit100, U200 = GraphUnit200;
    c.Brush().SetStyle(bsClear);
    c.Font() = DataFontBold;
    c.Font().SetColor(TColor(0x00FFFF));
    // Centres the text vertically between top and bottom: for a band 20 high and text 12 high it
    // starts 4 below the top.
    auto line = [&c](int top, int left, int bottom, const std::string& text) {
        c.TextOut(left, top + (bottom - top - c.TextHeight(text)) / 2, text);
    };
    line(Y - U200, X - U100, Y - U200 + U20, "Multi-turn injection with bump in plane of injection");
    line(Y - U200 + U30, X - U100, Y - U200 + U30 + U20, "with \"painting\" in the vertical plane");
    // The red ellipses go first, so that the lines and the filled polygons that follow lie on top
    // of them.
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
    // The six-point path is drawn last, in an open polyline, and therefore stays visible across
    // all the filled shapes.
    c.Pen().Assign(YellowPen);
    const TPoint path[6] = {{X, Y + U100},           {X + U50, Y + U100 - U50}, {X + U25, Y + U100 - U50},
                            {X + U100 + U25, Y - U50}, {X + U100 + U50, Y - U50}, {X + U200, Y + U100 - U200}};
    c.MoveTo(path[0].X, path[0].Y);
    for (int k = 1; k < 6; ++k) c.LineTo(path[k].X, path[k].Y);
}

// Draws two stacked histograms over the length of the lattice, horizontal losses above and
// vertical below, with the row of element symbols between them. Grids and labels appear even if
// there is nothing to plot.
void TDistribTranWnd::DrawLosses() {
    TCanvas& c = Graph->Canvas();
    const int n = UnitCount, halfHeight = HalfFrameHeight;
    for (int axisY : {UpperAxisY, LowerAxisY})
        DrawGraphGrid(c, ScreenPenGrid, ScreenPenAxis, false, false, PlotLeft, axisY, 0, PlotWidth, halfHeight,
                      halfHeight, HorzGridIntervals, VertGridIntervals);
    double scale = 0;
    // Both planes share one scale, so their bars can be compared by eye. It is the largest
    // magnitude among the minima of member 1 and the maxima of member 2: extremes of -37 and 12
    // give 37, extremes of -4 and 3 give the floor of 10.
    for (const PosPairTable* t : {&ResultPairsX, &ResultPairsZ})
        scale = std::max({scale, std::fabs(PairArrayMin(*t, 1, n + 1, 1)), std::fabs(PairArrayMax(*t, 1, n + 1, 2))});
    LossesScale = scale < 10 ? 10.0 : scale;  // never less than ten particles full scale
    double length = 0;
    // The total length is needed before any label or symbol, since it is both the right-hand axis
    // value and the divisor for the positions.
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
    // The symbols are centred on this line, a little below the main axis, and the white line has
    // to be drawn before them.
    const int baseY = MainAxisY + GraphUnit20;
    c.Pen().Assign(WhitePen2);
    c.MoveTo(PlotLeft, baseY);
    c.LineTo(PlotLeft + PlotWidth, baseY);
    if (n < 1 || length <= 0) return;  // a lattice without length has no positions to draw along
    double sum = 0;
    int xPrev = 0;
    for (int i = 1; i <= n; ++i) {
        sum += UnitLength[i];
        // The position comes from the running sum and not from adding up rounded widths, so
        // rounding errors do not build up. With PlotWidth 1000 and three elements of equal length
        // the edges are 333, 667 and 1000.
        const int x = static_cast<int>(std::nearbyint(PlotWidth * sum / length));
        DrawLatticeBarSymbol(c, TColor(ScreenColourBar1), xPrev, x, PlotLeft, baseY, GraphUnit20,
                             GraphUnit4 + GraphUnit2, GraphUnit10, i);
        // The next symbol starts at the pixel where this one ended, which leaves no gaps or
        // overlaps between neighbours.
        xPrev = x;
    }
    // Bars are scaled to slightly less than half the frame, so one at full scale stops short of
    // the border.
    const int barHeight = halfHeight - ScreenUnit10;
    // The two members of a pair hold the losses to either side of the axis, and each is drawn in
    // its own pass over elements 1 to n.
    for (int member : {1, 2})
        DrawHistogramBars(c, ScreenPenLine3, RedBrush, 1, n, 0, ResultPairsX, member, PlotLeft, UpperAxisY, PlotWidth,
                          barHeight, 0, length, LossesScale);
    for (int member : {1, 2})
        DrawHistogramBars(c, ScreenPenLine3, RedBrush, 1, n, 0, ResultPairsZ, member, PlotLeft, LowerAxisY, PlotWidth,
                          barHeight, 0, length, LossesScale);
}

// Collects the four coordinates of the beam, bins each one over its axis scale and draws the bins
// as staircases along the panel edges. HistX and the other histograms are refilled on each call.
void TDistribTranWnd::DrawProjections(int e) {
    // The live particles' coordinates, normalised as the points are in the normalised view.
    std::vector<double> values[4];
    for (int i = 1; i <= StoredParticles; ++i) {
        // Lost particles are skipped, so the number of values can be smaller than StoredParticles;
        // that is why the binning below takes its count from the vector.
        if (!Tracker.IsLive(i)) continue;
        // Position and angle alternate in arrays counted from 1: particle 3 has its position at
        // index 5 and its angle at index 6. The copy in u keeps normalisation away from the stored
        // beam.
        double u[4] = {ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i]};
        if (!RealSpaceView && NormalisedView) NormaliseCoords(u[0], u[1], u[2], u[3], e, 0);
        for (int k = 0; k < 4; ++k) values[k].push_back(u[k]);
    }
    TCanvas& c = Graph->Canvas();
    auto draw = [&](std::array<int, ProjectionBins + 1>& hist, const std::vector<double>& v, double scale, int cx,
                    int halfSide, bool horizontal, int width) {
        if (scale <= 0) return;  // no bins on a zero scale
        ProjectionHistogram(hist, ProjectionBins, scale, v, static_cast<int>(v.size()));
        // The colour tells the two directions apart where staircases share a panel. DrawStaircase
        // uses the pen as it is set here.
        c.Pen().SetColor(TColor(horizontal ? ScreenColourLine8 : ScreenColourLine6));
        c.Pen().SetWidth(width);
        DrawStaircase(c, hist, cx, MainAxisY, halfSide, horizontal);
    };
    // In real space only the two positions are projected, x along the bottom and z up the left
    // side, on the same vertical limits that DrawPoint uses. The lines are twice as thick as in
    // phase space.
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

// A horizontal staircase runs along the bottom edge with bars rising; otherwise the bins climb the
// left edge and the bars point right. Bin 0 of the array is not used.
void TDistribTranWnd::DrawStaircase(TCanvas& c, const std::array<int, ProjectionBins + 1>& hist, int cx,
                                   int axisY, int halfSide, bool horizontal) {
    const int m = *std::max_element(hist.begin() + 1, hist.end());
    // The tallest bin reaches half of halfSide, a quarter of the panel, which leaves most of the
    // plot to the particles. With halfSide 200 and a maximum of 40, a bin holding 10 is 25 pixels
    // high.
    const int h = halfSide / 2, xl = cx - halfSide, yb = axisY + halfSide;
    // An empty histogram has a maximum of zero and is drawn as a flat line instead of dividing by
    // it. The conversion to double keeps the fraction that integer division would drop.
    auto bar = [&](int i) { return m == 0 ? 0 : static_cast<int>(std::nearbyint(double(hist[i]) * h / m)); };
    // The factor 0.02 makes each bin a fiftieth of the panel side, so only edge(50) lands on the
    // far edge; the factor and ProjectionBins have to change together. With halfSide 200 a bin is
    // 8 pixels wide.
    auto edge = [&](int i) { return static_cast<int>(std::nearbyint(2.0 * halfSide * i * 0.02)); };
    c.MoveTo(xl, yb);
    int x = xl, y = yb;
    for (int i = 1; i <= ProjectionBins; ++i) {
        if (horizontal) {
            y = yb - bar(i);
            // Each bin takes two strokes: this one goes to the bar's height at the old edge, and
            // the LineTo closing the loop runs along the bar to the new edge.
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
    // The overlays are brought up to date for the stored beam at position e first;
    // DrawEllipseOutlines only draws what they currently hold.
    UpdateEllipseOverlays(Ellipses, StoredParticles, e);
    DrawEllipseOutlines(ScreenPanels(), e, false, GraphLineWidth);
}

// Does no fitting of its own, so a caller that goes straight here gets the ellipses of the last
// update. The panel, colour and line width are left to the caller, which lets any device use it.
void TDistribTranWnd::DrawEllipseOutlines(const TPanels& p, int e, bool black, int width) {
    const TPhasePanels panels{p.LeftX, p.RightX, p.AxisY, p.Half, {UpperHMax, UpperVMax, LowerHMax, LowerVMax}};
    DrawEllipseOverlays(*p.Canvas, Ellipses, e, NormalisedView, panels, width, black);
}

void TDistribTranWnd::DrawSeparatrixOutline(const TPanels& p, int e) {
    // Gives up once more than six particles are lost: with 100 stored, 94 live still draws and 93
    // does not. A zero horizontal scale also ends it. The caller must have set the pen.
    if (LiveParticles < StoredParticles - 6 || UpperHMax == 0 || UpperVMax == 0) return;
    TCanvas& c = *p.Canvas;
    // The arms of the stored beam, lost particles included, and the segment only while none is lost; each point
    // normalised as the particles are in the normalised view.
    for (const std::vector<int>& line : SeparatrixBeamOutline(SeparatrixBeam.OnResSeptumTriple,
                                                              SeparatrixBeam.OffResSeptumTriple,
                                                              LiveParticles == StoredParticles)) {
        // The empty test has to come first, since max_element on an empty line gives nothing to
        // dereference. A line that refers to a particle beyond the stored ones is dropped whole,
        // not drawn in part.
        if (line.empty() || *std::max_element(line.begin(), line.end()) > StoredParticles) continue;
        for (std::size_t k = 0; k < line.size(); ++k) {
            const int i = line[k];
            // Only the horizontal plane is plotted; z and zp are zeros that fill the arguments of
            // NormaliseCoords.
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

// Paints an opaque box centred on the real-space axis over whatever is already there, so it has to
// come after the plot. Nothing here removes it; the next full repaint does.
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
    // CurrentElement may also stand outside the lattice, for example at n + 1. The name, alias and
    // type arrays are read only for a real element, and the captions are blank otherwise.
    const bool inside = e >= 1 && e <= n;
    // Both sets of read-outs are filled whichever one is visible, so ShowPanels can switch between
    // them without a refresh.
    for (TReadouts* r : {&RealReadouts, &PhaseReadouts}) {
        const bool ring = WorkingWindow == "ring";
        r->Stored->SetCaption(std::to_string(StoredParticles));
        r->Live->SetCaption(std::to_string(LiveParticles));
        r->TurnsCaption->SetCaption(ring ? "Full turns" : "");
        // Integer division counts completed turns only: 370 elements tracked through a lattice of
        // 120 show 3. The test on n also prevents a division by zero.
        r->Turns->SetCaption(ring && n > 0 ? std::to_string(ElementsTracked / n) : "");
        ShowNumber(r->MomentumRamp, Tracker.MomentumRampPerTurn, StrFixedFit(Tracker.MomentumRampPerTurn, 12, 10));
        ShowNumber(r->FieldRamp, Tracker.FieldRampPerTurn, StrFixedFit(Tracker.FieldRampPerTurn, 12, 10));
        r->Name->SetCaption(inside ? std::string(UnitName[e].view()) : "");
        r->Alias->SetCaption(inside ? std::string(UnitAlias[e].view()) : "");
        r->Type->SetCaption(inside ? std::string(UnitType[e].view()) : "");
        r->Index->SetCaption(std::to_string(e));
    }
    KicksRamped();
    StatusLine->SetCaption(std::string(DisplayCode.view() == "D1" ? "Real space" : "Phase space") +
                           "   Particles: " + std::to_string(StoredParticles) + " stored, " +
                           std::to_string(LiveParticles) + " live   Element: " + std::to_string(e));
}

// The two groups of panels exclude each other: true shows the group of the current view and hides
// the other, false hides both.
void TDistribTranWnd::ShowPanels(bool shown) {
    for (TControl* p : std::initializer_list<TControl*>{PanelA, PanelB, PanelC})
        p->SetVisible(shown && RealSpaceView);
    for (TControl* p : std::initializer_list<TControl*>{Panel1, Panel2, Panel3})
        p->SetVisible(shown && !RealSpaceView);
}

void TDistribTranWnd::PaintPlot() {
    // The read-outs and the status line follow the run's state at every repaint, whichever view is drawn.
    UpdateReadouts();
    ClearBox(*Graph, ScreenColourBackground);
    // The old snapshot is dropped before anything is drawn, since it shows the previous scales and
    // walls. The sketch and the losses return without making a new one.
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
    const TColor titles = TColor(ScreenColourTitles);
    if (RealSpaceView) {
        const int h = CentrePanelHalfSide;
        DrawGraphGrid(c, ScreenPenGrid, ScreenPenAxis, false, false, RealSpaceCentreX, MainAxisY, h, h, h, h,
                      HorzGridIntervals, VertGridIntervals);
        DrawParticleViewLabels(ScreenPanels(), GraphFontBold, titles, GraphUnit100, GraphUnit10);
    } else {
        const int h = PanelHalfSide;
        if (ShowUpper)
            DrawGraphGrid(c, ScreenPenGrid, ScreenPenAxis, false, false, LeftPanelX, MainAxisY, h, h, h, h,
                          HorzGridIntervals, VertGridIntervals);
        if (ShowLower)
            DrawGraphGrid(c, ScreenPenGrid, ScreenPenAxis, false, false, RightPanelX, MainAxisY, h, h, h, h,
                          HorzGridIntervals, VertGridIntervals);
        DrawParticleViewLabels(ScreenPanels(), GraphFontBold, titles, GraphUnit100, GraphUnit10);
        const bool nv = NormalisedView;
        const int top = MainAxisY - h - GraphUnit30;
        if (ShowUpper)
            DrawTitleBox(c, GraphFontBold, nv ? "Horizontal, normalised" : "", nv ? "phase-space" : "Horizontal phase-space",
                         "", LeftPanelX, top, 2);
        if (ShowLower)
            DrawTitleBox(c, GraphFontBold, nv ? "Vertical, normalised" : "", nv ? "phase-space" : "Vertical phase-space",
                         "", RightPanelX, top, 2);
    }
    // The element can be past the end of the lattice; n + 1 is the last position that DrawWalls
    // accepts.
    const int e = std::min(CurrentElement, n + 1);
    if (ShowWall) DrawWalls(e, ScreenPenWall);
    const TRect all{0, 0, Graph->Width(), Graph->Height()};
    // The snapshot is taken after the grid, labels, titles and walls and before the first
    // particle. Moving it later would put particles into the background that erasing restores.
    background_ = std::make_unique<TBitmap>(all.Right, all.Bottom);
    background_->Canvas().CopyRect(all, c, all);
    for (int i = 1; i <= StoredParticles; ++i)
        if (Tracker.IsLive(i))
            DrawPoint(ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i], e,
                      static_cast<std::uint32_t>(ParticleInfo[i].Colour));
    // For a separatrix beam in phase space the projections are left out and the outline takes
    // their place; in real space they are still drawn.
    if (ProjectionsShown && (RealSpaceView || !Tracker.SeparatrixBeamLoaded)) DrawProjections(e);
    if (!RealSpaceView && Tracker.SeparatrixBeamLoaded) {
        // DrawSeparatrixOutline sets no pen, and the walls or projections may have left another
        // one selected.
        c.Pen().SetColor(TColor(0xFFFFFF));
        c.Pen().SetWidth(1);
        DrawSeparatrixOutline(ScreenPanels(), e);
    }
    if (!RealSpaceView && Ellipses.AnyShown()) DrawEllipses(e);
    if (!Tracker.SimulationShown && Busy) DrawCalculating();
    // The locator depends on the element positions, so it is redrawn only for a non-empty lattice
    // with valid geometry. The marker goes on after the lattice picture, which would otherwise
    // cover it.
    if (n > 0 && StatusFlags[GeometryValid]) {
        ClearBox(*ObserverBox, ScreenColourBackground);
        DrawLatticeLocator();
        MoveLocatorMarker(0, e);
    }
}

// Shared by PlaceTexts and PaintFooter, so that the status line and the legend keep the same
// dividing line when the footer changes width.
int TDistribTranWnd::FooterLegendLeft() const { return GraphFooter->Width() - GraphUnit200; }

void TDistribTranWnd::PlaceTexts() {
    for (const TReadoutRow& r : readoutRows_)
        PlaceReadoutRow(*r.Name, *r.Value, r.Row, r.NearCaption ? GraphUnit50 : InfoValueLeft - GraphUnit25);
    // The legend's box is the right end of the footer itself (the window can be narrower than the screen), the
    // status line lies over the rest of it, in the footer's font.
    StatusLine->Font() = GraphFont;
    StatusLine->Font().SetColor(clWhite);
    // The line starts GraphUnit25 inside the footer and is two such units shorter than the
    // distance to the legend, so it ends one unit before it.
    StatusLine->SetBounds(GraphFooter->Left() + GraphUnit25, GraphFooter->Top() + GraphUnit4,
                          FooterLegendLeft() - 2 * GraphUnit25, GraphUnit20);
}

void TDistribTranWnd::PaintFooter() {
    // Navy, so that the yellow legend reads.
    ClearBox(*GraphFooter, ScreenColourBackground);
    TCanvas& c = GraphFooter->Canvas();
    c.Brush().SetStyle(bsClear);
    const int legendLeft = FooterLegendLeft();
    // The space-charge legend, centred in its box; the injection sketch goes without it.
    if (InjectionSketchShown) return;
    c.Font() = DataFontBold;
    c.Font().SetColor(TColor(0x00FFFF));
    const std::string legend = TrackingSpaceChargeOn ? "Space charge ON" : "Space charge OFF";
    const int width = c.TextWidth(legend);
    // The second value keeps the right end of a wide text inside the footer. With units of one
    // pixel and a footer of 1000, a text 120 wide is centred at 840, while one 220 wide moves from
    // 790 to 776.
    const int x = std::min(legendLeft + (GraphUnit200 - width) / 2, GraphFooter->Width() - GraphUnit4 - width);
    c.TextOut(x, (GraphUnit20 - c.TextHeight(legend)) / 2, legend);
}

// ---- Views -----------------------------------------------------------------------------------------------------

void TDistribTranWnd::HandleTouch11U() {
    if (Busy || LossesView) return;
    TGraphWindow::HandleTouch11U();
    // Returns to plain coordinates with the standard scales, in whichever space is shown. Real
    // space needs only the two vertical limits, both set to a length; phase space needs lengths
    // horizontally and angles vertically.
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
    // Normalising needs the optics functions and makes sense only in phase space, so the touch
    // does nothing without valid Twiss data or in real space.
    if (Busy || LossesView || RealSpaceView || !StatusFlags[TwissValid]) return;
    TGraphWindow::HandleTouch11L();
    const int e = std::min(CurrentElement, UnitCount);
    double dz = 0, dzp = 0;
    // Converts in the direction that NormalisedView gives after the base handler has run, and
    // overwrites its arguments. Running it twice the same way would therefore transform the stored
    // points twice.
    auto convert = [&](double& x, double& xp, double& z, double& zp) {
        if (NormalisedView) NormaliseCoords(x, xp, z, zp, e, 0);
        else DenormaliseCoords(x, xp, z, zp, e, 0);
    };
    // The corners have a horizontal pair only; dz and dzp just fill the vertical arguments and
    // their results are not used.
    for (auto& c : SegmentCorners) convert(c[0], c[1], dz, dzp);
    convert(BeamletStart[0], BeamletStart[1], BeamletStart[2], BeamletStart[3]);
    if (NormalisedView) {
        // Normalised coordinates have the same unit on all axes, so one scale serves all four
        // limits.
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
    // A separatrix beam may use this touch even during a run; for other beams it waits until the
    // run has ended.
    if ((Busy && !Tracker.SeparatrixBeamLoaded) || LossesView) return;
    TGraphWindow::HandleTouch12U();
    RepaintPlot();
}

void TDistribTranWnd::HandleTouch12L() {
    if (Busy || LossesView) return;
    // Once set, the flag makes PaintPlot draw the losses instead of particles, and the other view
    // touches here return at once.
    LossesView = true;
    for (int k = 0; k < TouchCount; ++k) {
        // These touches keep their captions in the losses view and the others are blanked. The
        // range test for 14 to 16 relies on those upper touches having consecutive numbers.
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
    // The caption names what the next press will do, so it reads "ProjOff" while the projections
    // are visible.
    SetTouch(TouchU(13), ProjectionsShown ? "ProjOff" : "Proj");
    RepaintPlot();
}

}  // namespace latticor
