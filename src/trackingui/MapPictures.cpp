// The pictures of the Poincare map window: its points, separatrices and ellipses on the screen, the readouts of
// the map unit, the printed page and the EPS file of the plot.
#include "trackingui/Plt_Maps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/EpsResults.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "optics/ArrayStatistics.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "tracking/ReducedLattice.h"
#include "tracking/SeptumDiagram.h"
#include "trackingui/EllipseDrawing.h"
#include "trackingui/Inpt_Map.h"

namespace latticor {

namespace {
// Draws the Poincare map for the screen and the printer through one set of helpers and hands the
// same view to the EPS writer. A caller fills a TMapPicture with its canvas, panel centres and
// sizes, and the helpers turn beam coordinates into pixels using the window's view flags and axis
// limits. PaintPlot works from the back to the front: grid, labels and walls, then particles or
// separatrices, then the septum diagram; PrintGraph follows a similar order on the page. Within is
// the shared cut-off: for a half-range of 0.05 a value of 0.055 passes and 0.07 does not.
bool Within(double v, double range) { return std::fabs(v) <= 1.2 * range; }

// Printer colour of a particle or map point: the screen line colours map to the printer's, all else black.
TColor PrinterColourOf(std::uint32_t c) {
    // Monochrome output overrides the table, so even points with a known line colour print black.
    if (MonochromeOutput) return clBlack;
    // The two tables are paired by position, so an entry added or moved in one needs the same
    // change in the other. If two screen lines share a colour, the earlier one decides the printer
    // colour.
    const std::uint32_t screen[9] = {ScreenColourLine1, ScreenColourLine2, ScreenColourLine3,
                                     ScreenColourLine4, ScreenColourLine5, ScreenColourLine6,
                                     ScreenColourLine7, ScreenColourLine8, ScreenColourGeneralLine};
    const std::uint32_t printer[9] = {PrinterColourLine1, PrinterColourLine2, PrinterColourLine3,
                                      PrinterColourLine4, PrinterColourLine5, PrinterColourLine6,
                                      PrinterColourLine7, PrinterColourLine8, PrinterColourGeneralLine};
    for (int k = 0; k < 9; ++k)
        if (c == screen[k]) return TColor(printer[k]);
    return clBlack;
}

// Ranges below 0.01 ask for 5 instead of 4 in the last argument: 0.005 gets 5, 0.02 gets 4. The
// test uses the magnitude, so both ends of an axis are written alike.
std::string RangeText(double v) { return FixedText(v, 1, std::fabs(v) < 0.01 ? 5 : 4); }

// The geometry of one picture, on the screen or on a printed page.
struct TMapPicture {
    // The canvas is borrowed from the window or the printer and must outlast the drawing. CentreX
    // and CentreHalf serve the single real-space panel, LeftX, RightX and PanelHalf the two
    // phase-space panels; AxisY is common to them.
    TCanvas* Canvas = nullptr;
    bool Printer = false;
    int CentreX = 0, LeftX = 0, RightX = 0, AxisY = 0, CentreHalf = 0, PanelHalf = 0, Point = 2;
};

// The point (x, x', z, z') in the picture; the view's limits (1.2 times each half-range) decide for all four
// coordinates in phase space, even in one panel only.
void PicturePoint(const TTranMapWnd& w, const TMapPicture& p, double x, double xp, double z, double zp, TColor colour,
                  int normalisePos) {
    int px = 0, py = 0;
    // The clip square is exactly the panel, while the limit test lets points through up to 1.2
    // times the range. The clip thus keeps markers near or beyond the edge from spilling over the
    // labels and the neighbouring panel.
    auto frame = [&](int centreX, int half) { return TRect{centreX - half, p.AxisY - half, centreX + half, p.AxisY + half}; };
    if (w.RealSpaceView) {
        // In real space the two vertical limits are reused as position ranges: UpperVMax bounds x
        // along the horizontal axis and LowerVMax bounds z along the vertical one. In phase space
        // the same fields bound the slopes.
        if (!Within(x, w.UpperVMax) || !Within(z, w.LowerVMax)) return;
        GraphToPixel(p.CentreX, p.CentreHalf, x, z, p.AxisY, p.CentreHalf, 0, w.UpperVMax, w.LowerVMax, px, py);
        TPlotClip clip(*p.Canvas, frame(p.CentreX, p.CentreHalf));
        DrawGraphPoint(*p.Canvas, p.Point, px, py, colour);
        return;
    }
    // Normalising has to come before the limit test, because the axis limits of a normalised view
    // are in normalised units. The coordinates are by-value parameters, so the caller's particle
    // is not altered.
    if (w.NormalisedView) NormaliseCoords(x, xp, z, zp, normalisePos, 0);
    if (!Within(x, w.UpperHMax) || !Within(xp, w.UpperVMax) || !Within(z, w.LowerHMax) || !Within(zp, w.LowerVMax))
        return;
    if (w.ShowUpper) {
        GraphToPixel(p.LeftX, p.PanelHalf, x, xp, p.AxisY, p.PanelHalf, 0, w.UpperHMax, w.UpperVMax, px, py);
        TPlotClip clip(*p.Canvas, frame(p.LeftX, p.PanelHalf));
        DrawGraphPoint(*p.Canvas, p.Point, px, py, colour);
    }
    if (w.ShowLower) {
        GraphToPixel(p.RightX, p.PanelHalf, z, zp, p.AxisY, p.PanelHalf, 0, w.LowerHMax, w.LowerVMax, px, py);
        TPlotClip clip(*p.Canvas, frame(p.RightX, p.PanelHalf));
        DrawGraphPoint(*p.Canvas, p.Point, px, py, colour);
    }
}

// The separatrices of the last search: on resonance, off resonance with its vertical motion, the waiting beam.
void PictureSeparatrices(const TTranMapWnd& w, const TMapPicture& p, TColor on, TColor off, int normalisePos) {
    TCanvas& c = *p.Canvas;
    int px = 0, py = 0;
    // Points are stored as interleaved pairs counted from 1: point 3 is read from entries 5 and 6.
    // The cap of 2000 points ends the reading at entry 4000, and a ClipFirst of 0 draws nothing.
    for (int k = 1; k <= std::min(w.ClipFirst, 2000); ++k) {
        // This curve has no vertical motion; z and zp are zeros that exist only because
        // NormaliseCoords takes both planes.
        double x = ResultPairsX[2 * k - 1], xp = ResultPairsX[2 * k], z = 0, zp = 0;
        if (w.NormalisedView) NormaliseCoords(x, xp, z, zp, normalisePos, 0);
        if (!Within(x, w.UpperHMax) || !Within(xp, w.UpperVMax)) continue;
        GraphToPixel(p.LeftX, p.PanelHalf, x, xp, p.AxisY, p.PanelHalf, 0, w.UpperHMax, w.UpperVMax, px, py);
        DrawGraphPoint(c, p.Point, px, py, on);
    }
    auto pairs = [&](int first, int last) {
        for (int k = first; k <= last; ++k) {
            // Here ResultPairsLong supplies the horizontal pair and ResultPairsZ the vertical pair
            // of the same point, so both tables are read with one index.
            double x = ResultPairsLong[2 * k - 1], xp = ResultPairsLong[2 * k];
            double z = ResultPairsZ[2 * k - 1], zp = ResultPairsZ[2 * k];
            if (w.NormalisedView) NormaliseCoords(x, xp, z, zp, normalisePos, 0);
            // As with the particles, one coordinate out of range drops the point from both panels,
            // which keeps the two panels showing the same set of points.
            if (!Within(x, w.UpperHMax) || !Within(xp, w.UpperVMax) || !Within(z, w.LowerHMax) ||
                !Within(zp, w.LowerVMax))
                continue;
            GraphToPixel(p.LeftX, p.PanelHalf, x, xp, p.AxisY, p.PanelHalf, 0, w.UpperHMax, w.UpperVMax, px, py);
            DrawGraphPoint(c, p.Point, px, py, off);
            GraphToPixel(p.RightX, p.PanelHalf, z, zp, p.AxisY, p.PanelHalf, 0, w.LowerHMax, w.LowerVMax, px, py);
            DrawGraphPoint(c, p.Point, px, py, off);
        }
    };
    // The first group stops at 1000 because the second has its fixed place from 1001, that is from
    // entry 2001 of each table. The second group of 251 points is drawn whatever ClipLast is.
    pairs(1, std::min(w.ClipLast, 1000));
    pairs(1001, 1251);
}

// The septum separatrix diagram in the left panel: the three arms of the on-resonance separatrix closed by
// the off-resonance one, and the extracted segment.
void PictureSeptumDiagram(const TTranMapWnd& w, const TMapPicture& p) {
    TCanvas& c = *p.Canvas;
    const TSeparatrixSearch& r = w.Search;
    // Each line is an open polyline drawn with the pen the caller has selected beforehand; this
    // function sets none.
    for (const auto& line : SeptumDiagram(r.OnResSeptumTriple, r.OffResSeptumTriple, r.OnResArm, r.OffResArm)) {
        bool first = true;
        for (const auto& q : line) {
            int px = 0, py = 0;
            GraphToPixel(p.LeftX, p.PanelHalf, q[0], q[1], p.AxisY, p.PanelHalf, 0, w.UpperHMax, w.UpperVMax, px, py);
            // The first point of a line only moves the pen. Without that, the end of one line
            // would be joined to the start of the next.
            if (first) c.MoveTo(px, py);
            else c.LineTo(px, py);
            first = false;
        }
    }
}
}  // namespace

// The geometry is copied from the window's layout fields on each call, so a point follows the
// current layout and no stored picture can go stale. Normalisation uses the row ExtraRowsFirst.
void TTranMapWnd::DrawPoint(double x, double xp, double z, double zp, std::uint32_t colour) {
    TMapPicture p;
    p.Canvas = &Graph->Canvas();
    p.CentreX = RealSpaceCentreX, p.LeftX = LeftPanelX, p.RightX = RightPanelX, p.AxisY = MainAxisY;
    p.CentreHalf = CentrePanelHalfSide, p.PanelHalf = PanelHalfSide, p.Point = PointSize;
    PicturePoint(*this, p, x, xp, z, zp, TColor(colour), ExtraRowsFirst);
}

// ---- Pictures --------------------------------------------------------------------------------------------------

int TTranMapWnd::MapUnitPosition() const {
    // The row ExtraRowsFirst is traced back to the unit it stands for. A result below 1 names no
    // unit, and the element the user asked for is used instead.
    const int unit = ReducedRowUnit(ExtraRowsFirst);
    return unit >= 1 ? unit : MapElement;
}

// The observer is the map unit: its name and type where it stands now, its number that of the lattice the window
// opened on, as it was asked for.
void TTranMapWnd::UpdateReadouts() {
    const int e = MapUnitPosition();
    // The position may lie outside the unit tables, so name and type are left blank then instead
    // of being read out of range.
    const bool inside = e >= 1 && e <= UnitCount;
    SetReadoutRows(RealSpaceView ? PanelA : Panel1,
                   {{"Particles at start", std::to_string(StoredParticles)},
                    {"Particles left", std::to_string(LiveParticles)},
                    {"Full turns", std::to_string(TurnCount)},
                    {"dp/p per turn", StrFixed(MomentumRampPerTurn, 12, 10)},
                    {"dB/B per turn", StrFixed(FieldRampPerTurn, 12, 10)}});
    SetReadoutRows(RealSpaceView ? PanelC : Panel3,
                   {{"Observer at:", ""},
                    {"Name:", inside ? std::string(UnitName[e].view()) : ""},
                    {"", inside ? std::string(UnitType[e].view()) : ""},
                    {"", std::to_string(MapElement)}});
}

void TTranMapWnd::DrawEllipses() {
    const int r = ExtraRowsFirst;
    // The overlays are brought up to date with the present particles before they are drawn, so
    // each repaint shows ellipses that belong to the points beneath them.
    UpdateEllipseOverlays(Ellipses, StoredParticles, r);
    TPhasePanels p{LeftPanelX, RightPanelX, MainAxisY, PanelHalfSide, {UpperHMax, UpperVMax, LowerHMax, LowerVMax}};
    DrawEllipseOverlays(Graph->Canvas(), Ellipses, r, NormalisedView, p, GraphLineWidth);
}

void TTranMapWnd::DrawSeparatrices() {
    TMapPicture p;
    p.Canvas = &Graph->Canvas();
    p.LeftX = LeftPanelX, p.RightX = RightPanelX, p.AxisY = MainAxisY, p.PanelHalf = PanelHalfSide;
    p.Point = PointSize;
    PictureSeparatrices(*this, p, TColor(0x00FFFF), clWhite, ExtraRowsFirst);
}

void TTranMapWnd::PaintPlot() {
    // The whole box is wiped first, so a repaint must redraw everything, and whatever is drawn
    // later lies on top.
    ClearBox(*Graph, ScreenColourBackground);
    TCanvas& c = Graph->Canvas();
    c.Font() = GraphFontBold;
    c.Font().SetColor(TColor(ScreenColourTitles));
    // A clear brush keeps the text from filling its background and blotting out grid lines behind
    // the labels.
    c.Brush().SetStyle(bsClear);
    const int r = ExtraRowsFirst;
    if (RealSpaceView) {
        const int h = CentrePanelHalfSide, x0 = RealSpaceCentreX;
        DrawGraphGrid(c, ScreenPenGrid, ScreenPenAxis, false, false, x0, MainAxisY, h, h, h, h, HorzGridIntervals,
                      HorzGridIntervals);
        c.TextOut(x0 - h, MainAxisY + GraphUnit4, StrFixed(-UpperVMax, 8, 4));
        // Labels at the right edge are moved left by their own text width so that they end at the
        // panel border.
        c.TextOut(x0 + h - c.TextWidth(StrFixed(UpperVMax, 8, 4)), MainAxisY + GraphUnit4, StrFixed(UpperVMax, 8, 4));
        c.TextOut(x0 + h + GraphUnit10, MainAxisY - GraphUnit10, "Horiz. [m]");
        c.TextOut(x0 + GraphUnit4, MainAxisY - h, StrFixed(LowerVMax, 8, 4));
        c.TextOut(x0 + GraphUnit4, MainAxisY + h - c.TextHeight("0"), StrFixed(-LowerVMax, 8, 4));
        c.TextOut(x0 + GraphUnit4, MainAxisY - h + GraphUnit20, "Vert. [m]");
        if (ShowWall) {
            c.Brush().SetStyle(bsClear);
            DrawChamberCrossSection(c, ScreenPenWall, x0, h, MainAxisY, h, r, UpperVMax, LowerVMax);
        }
    } else {
        const int h = PanelHalfSide;
        const bool n = NormalisedView;
        const int panelX[2] = {LeftPanelX, RightPanelX};
        const bool shown[2] = {ShowUpper, ShowLower};
        const double hMax[2] = {UpperHMax, LowerHMax}, vMax[2] = {UpperVMax, LowerVMax};
        const char* hTitle[2] = {n ? "Xn [m1/2]" : "x [m]", n ? "Zn [m1/2]" : "z [m]"};
        const char* vTitle[2] = {n ? "Xn' [m1/2]" : "x' [rad]", n ? "Zn' [m1/2]" : "z' [rad]"};
        for (int k = 0; k < 2; ++k) {
            if (!shown[k]) continue;
            const int x0 = panelX[k];
            DrawGraphGrid(c, ScreenPenGrid, ScreenPenAxis, false, false, x0, MainAxisY, h, h, h, h, HorzGridIntervals,
                          VertGridIntervals);
            // Font and brush are set again for each panel because the canvas has just been through
            // the grid drawing, and the labels should not depend on what that left selected.
            c.Font() = GraphFontBold;
            c.Font().SetColor(TColor(ScreenColourTitles));
            c.Brush().SetStyle(bsClear);
            const std::string right = RangeText(hMax[k]), left = RangeText(-hMax[k]);
            c.TextOut(x0 - h, MainAxisY + GraphUnit4, left);
            c.TextOut(x0 + h - c.TextWidth(right), MainAxisY + GraphUnit4, right);
            c.TextOut(x0 + h - c.TextWidth(hTitle[k]), MainAxisY - GraphUnit20, hTitle[k]);
            c.TextOut(x0 + GraphUnit4, MainAxisY - h, RangeText(vMax[k]));
            c.TextOut(x0 + GraphUnit4, MainAxisY + h - c.TextHeight("0"), RangeText(-vMax[k]));
            c.TextOut(x0 + GraphUnit4, MainAxisY - h + GraphUnit20, vTitle[k]);
            const bool left0 = k == 0;
            if (n)
                DrawTitleBox(c, GraphFontBold, left0 ? "Horizontal, normalised" : "Vertical, normalised",
                             "phase-space", "", x0, MainAxisY - h - GraphUnit30, 2);
            else
                DrawTitleBox(c, GraphFontBold, "", left0 ? "Horizontal phase-space" : "Vertical phase-space", "", x0,
                             MainAxisY - h - GraphUnit30, 2);
        }
        if (ShowWall) {
            c.Brush().SetStyle(bsClear);
            DrawPhaseSpaceWalls(c, ScreenPenWall, r, LeftPanelX, MainAxisY, RightPanelX, MainAxisY, h, h, UpperHMax,
                                LowerHMax);
        }
    }
    UpdateReadouts();
    if (StatusFlags[GeometryValid] && UnitCount > 0) {
        ClearBox(*ObserverBox, ScreenColourBackground);
        DrawLatticeLocator();
        // The marker may stand one place past the last unit: with 40 units, a position of 45 is
        // brought back to 41 and one of 0 is raised to 1.
        MoveLocatorMarker(-1, std::clamp(MapUnitPosition(), 1, UnitCount + 1));
    }
    // Separatrices are phase-space curves, so the real-space view shows the particles even in
    // separatrix mode.
    if (RealSpaceView || !SeparatrixMode) {
        for (int i = 1; i <= StoredParticles; ++i) {
            const std::uint32_t colour = static_cast<std::uint32_t>(ParticleInfo[i].Colour);
            // A particle in the background colour would not be seen but could erase parts of
            // points already drawn, so it is skipped.
            if (colour == ScreenColourBackground) continue;
            DrawPoint(ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i], colour);
        }
        if (!RealSpaceView && Ellipses.AnyShown()) DrawEllipses();
    } else {
        DrawSeparatrices();
    }
    // The septum diagram does not depend on the choice between particles and separatrices above
    // and is laid over either of them.
    if (SeptumDiagramShown && !RealSpaceView) {
        TMapPicture p;
        p.Canvas = &c;
        p.LeftX = LeftPanelX, p.AxisY = MainAxisY, p.PanelHalf = PanelHalfSide;
        // The diagram is drawn with MoveTo and LineTo, so its pen has to be chosen here, after the
        // other drawing has used the canvas.
        SelectPen(c, ScreenPenLine1);
        PictureSeptumDiagram(*this, p);
    }
}

void TTranMapWnd::PaintFooter() { ClearBox(*GraphFooter, ScreenColourBackground); }

void TTranMapWnd::HandleTouch14U() {
    if (Busy) return;
    // Printing is refused when several particles were tracked and none is left. A single lost
    // particle still prints, because its picture comes from the recorded map points and not from
    // its present position.
    if (LiveParticles <= 0 && StoredParticles > 1) {
        NoBeam();
        return;
    }
    TGraphWindow::HandleTouch14U();
    // The confirmation is tested only after the base handler has run, so a choice recorded there
    // takes effect in the same call.
    if (OutputConfirmed) PrintGraph();
}

bool TTranMapWnd::PrintGraph() {
    // If the print does not start, the function leaves before touching the printer. From here on
    // every path must reach EndDoc at the bottom; a return added in between would leave the print
    // job open.
    if (!StartGraphPrint()) return false;
    TPrinter& printer = *Printer();
    TCanvas& c = printer.Canvas();
    c.SetBkMode(TRANSPARENT);
    TMapPicture p;
    p.Canvas = &c;
    p.Printer = true;
    p.CentreX = PrntX50, p.LeftX = PrntX24, p.RightX = PrntX76, p.AxisY = PrntY37;
    // Points are enlarged fourfold for the page, so a PointSize of 2 gives 8; the ellipse lines
    // further down are widened by the same factor.
    p.CentreHalf = PrntLen36, p.PanelHalf = PrntLen24, p.Point = 4 * PointSize;
    // The page takes walls, normalisation and ellipses from the row of the map unit, where the
    // screen uses the row ExtraRowsFirst. The clamp keeps that row between 1 and one past the last
    // unit.
    const int e = std::clamp(MapUnitPosition(), 1, UnitCount + 1);
    const TPenSpec wallPen = MonochromeOutput ? PrinterBlackPen : PrinterPenWall;
    c.Font() = PrintFont20;
    c.Font().SetColor(TColor(PrinterColourTitles));
    c.Brush().SetStyle(bsClear);
    if (RealSpaceView) {
        const int h = p.CentreHalf;
        DrawGraphGrid(c, PrinterPenGrid, PrinterPenAxis, false, false, p.CentreX, p.AxisY, h, h, h, h,
                      HorzGridIntervals, HorzGridIntervals);
        c.TextOut(p.CentreX - h, p.AxisY + h + c.TextHeight("0") / 2, StrFixed(-UpperVMax, 8, 4));
        c.TextOut(p.CentreX + h - c.TextWidth(StrFixed(UpperVMax, 8, 4)), p.AxisY + h + c.TextHeight("0") / 2,
                  StrFixed(UpperVMax, 8, 4));
        c.TextOut(p.CentreX - c.TextWidth("Horiz. [m]") / 2, p.AxisY + h + c.TextHeight("0") / 2, "Horiz. [m]");
        // The width of a fixed sample text sets the left margin, so the upper and lower labels
        // start at the same place whatever their digits and sign.
        c.TextOut(p.CentreX - h - c.TextWidth("-0.00000 "), p.AxisY - h, StrFixed(LowerVMax, 8, 4));
        c.TextOut(p.CentreX - h - c.TextWidth("-0.00000 "), p.AxisY + h - c.TextHeight("0"), StrFixed(-LowerVMax, 8, 4));
        c.TextOut(p.CentreX - h, p.AxisY - h - 2 * c.TextHeight("0"), "Vert. [m]");
        if (ShowWall) DrawChamberCrossSection(c, wallPen, p.CentreX, h, p.AxisY, h, e, UpperVMax, LowerVMax);
    } else {
        const int h = p.PanelHalf;
        const bool n = NormalisedView;
        const int panelX[2] = {p.LeftX, p.RightX};
        const bool shown[2] = {ShowUpper, ShowLower};
        const double hMax[2] = {UpperHMax, LowerHMax}, vMax[2] = {UpperVMax, LowerVMax};
        const char* hTitle[2] = {n ? "Xn [m1/2]" : "x [m]", n ? "Zn [m1/2]" : "z [m]"};
        const char* vTitle[2] = {n ? "Xn' [m1/2]" : "x' [rad]", n ? "Zn' [m1/2]" : "z' [rad]"};
        for (int k = 0; k < 2; ++k) {
            if (!shown[k]) continue;
            const int x0 = panelX[k];
            DrawGraphGrid(c, PrinterPenGrid, PrinterPenAxis, false, false, x0, p.AxisY, h, h, h, h,
                          HorzGridIntervals, VertGridIntervals);
            c.Font() = PrintFont20;
            c.Font().SetColor(TColor(PrinterColourTitles));
            c.Brush().SetStyle(bsClear);
            // Horizontal labels go half a text height below the panel here, whereas on the screen
            // they sit just under the axis line.
            const int below = p.AxisY + h + c.TextHeight("0") / 2;
            const std::string right = RangeText(hMax[k]);
            c.TextOut(x0 - h, below, RangeText(-hMax[k]));
            c.TextOut(x0 + h - c.TextWidth(right), below, right);
            c.TextOut(x0 - c.TextWidth(hTitle[k]) / 2, below, hTitle[k]);
            // A quarter of the text height keeps the vertical labels off the frame and the axis,
            // and it scales with the printer font.
            const int inset = c.TextHeight("0") / 4;
            c.TextOut(x0 + inset, p.AxisY - h + inset, RangeText(vMax[k]) + "  " + vTitle[k]);
            c.TextOut(x0 + inset, p.AxisY + h - c.TextHeight("0") - inset, RangeText(-vMax[k]));
        }
        DrawPrinterTitles(*this, c, PrintFont20,
                          n ? "Horizontal, normalised, phase-space" : "Horizontal phase-space",
                          n ? "Vertical, normalised, phase-space" : "Vertical phase-space", p.LeftX, p.AxisY, h,
                          p.RightX, p.AxisY, h);
        if (ShowWall)
            DrawPhaseSpaceWalls(c, wallPen, e, p.LeftX, p.AxisY, p.RightX, p.AxisY, h, h, UpperHMax, LowerHMax);
    }
    // With one particle the picture is its track over the turns, taken from MapPoints;
    // MapPointCount turns the number of turns into the number of recorded points. With several
    // particles the present position of each one is printed instead.
    if (StoredParticles == 1) {
        for (int k = 1; k <= MapPointCount(TurnCount); ++k) {
            const TMapPoint& m = MapPoints[k];
            if (static_cast<std::uint32_t>(m.Colour) == ScreenColourBackground) continue;
            PicturePoint(*this, p, m.X, m.XP, m.Z, m.ZP, PrinterColourOf(static_cast<std::uint32_t>(m.Colour)), e);
        }
    } else {
        for (int i = 1; i <= StoredParticles; ++i) {
            const std::uint32_t colour = static_cast<std::uint32_t>(ParticleInfo[i].Colour);
            if (colour == ScreenColourBackground) continue;
            PicturePoint(*this, p, ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i],
                         PrinterColourOf(colour), e);
        }
    }
    if (!RealSpaceView) {
        // The separatrices are printed only while the last search is still marked valid and has
        // more than one point. The septum diagram replaces them on the page.
        if (StatusFlags[SeparatricesValid] && !SeptumDiagramShown && ClipFirst > 1)
            PictureSeparatrices(*this, p, MonochromeOutput ? clBlack : TColor(0x0000FF),
                                MonochromeOutput ? clBlack : TColor(0xFF0000), e);
        if (SeptumDiagramShown) {
            SelectPen(c, MonochromeOutput ? PrinterBlackPen : PrinterPenLine4);
            PictureSeptumDiagram(*this, p);
        }
        if (Ellipses.AnyShown()) {
            TPhasePanels q{p.LeftX, p.RightX, p.AxisY, p.PanelHalf, {UpperHMax, UpperVMax, LowerHMax, LowerVMax}};
            // The overlays are drawn as they stand, without the refresh that DrawEllipses does on
            // the screen.
            DrawEllipseOverlays(c, Ellipses, e, NormalisedView, q, 4 * GraphLineWidth, MonochromeOutput);
        }
    }
    printer.EndDoc();
    return true;
}

// Write: the EPS file of the view by its display code, or the bitmap of the window.
void TTranMapWnd::HandleTouch14L() {
    if (Busy) return;
    TGraphWindow::HandleTouch14L();
    // Without confirmation nothing more happens, and with ImageOption 2 the work ends with what
    // the base handler did; the rest is for the EPS file alone.
    if (!OutputConfirmed || ImageOption == 2) return;
    int result = 0;
    const std::string_view code = DisplayCode.view();
    const int e = MapUnitPosition();
    // The writer is a callable that may be unset. In that case result stays 0, which is not the
    // success value 1, and the error box below appears.
    if (const TGraphEpsWriter& write = GraphEpsWriter()) {
        // The three calls share one argument list, so the order must be kept. The "PO" view passes
        // 0 for its kind and zeros for six limits. The separatrix view puts ClipFirst and ClipLast
        // where the others pass the kind and the turn count, and -999 in place of the particle
        // count. Other views pass kind 1 with the full limits.
        if (code == "PO")
            write(result, 0, TurnCount, UpperVMax, LowerVMax, 0, 0, 0, 0, 0, 0, e, StoredParticles,
                  AllGraphs, ShowWall, Settings.EpsPath, NormalisedView, ShowUpper, ShowLower, ShowDispersion,
                  HorzGridIntervals, VertGridIntervals);
        else if (code == "PM" && SeparatrixMode)
            write(result, ClipFirst, ClipLast, UpperVMax, LowerVMax, -UpperVMax, -LowerVMax, UpperHMax, LowerHMax,
                  UpperHMin, LowerHMin, e, -999, AllGraphs, ShowWall, Settings.EpsPath, NormalisedView,
                  ShowUpper, ShowLower, ShowDispersion, HorzGridIntervals, VertGridIntervals);
        else
            write(result, 1, TurnCount, UpperVMax, LowerVMax, -UpperVMax, -LowerVMax, UpperHMax, LowerHMax,
                  UpperHMin, LowerHMin, e, StoredParticles, AllGraphs, ShowWall, Settings.EpsPath,
                  NormalisedView, ShowUpper, ShowLower, ShowDispersion, HorzGridIntervals, VertGridIntervals);
    }
    // Only 1 ends silently. Code 2 gets its own text about the temporary map files, and other
    // codes are worded by EpsResultText.
    if (result == 1) return;
    MessageBox(result == 2 ? std::string("Error when reading temporary map files") : EpsResultText(result), "ERROR",
               MB_OK | MB_ICONERROR);
}

}  // namespace latticor
