// The lattice bar of the plots along s (one symbol per element, per plane or for both) and the lattice
// locator, the plan of the lattice with a marker in the observer box.
#include <algorithm>
#include <cmath>

#include "core/Accessors.h"
#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/GroupCodes.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "graphs/GraphKit.h"
#include "graphs/Wnd_Grph.h"
#include "optics/ArrayStatistics.h"

namespace latticor {

// Draws the lattice as a row of symbols along s and as a plan in the observer box. DrawLatticeBar
// and DrawPlaneBars turn the running sum of UnitLength into pixel edges and hand each element to
// DrawLatticeBarSymbol, which picks the shape from the type name, the strength and the Show flags.
// The plan has a fixed order: DrawLatticeLocator sets the centre and scale that LocatorPoint uses,
// and MoveLocatorMarker then places its marker through the same conversion.
void TGraphWindow::DrawLatticeBarSymbol(TCanvas& canvas, TColor colour, int X1, int X2, int x0, int ay, int H,
                                        int dash, int gap, int index) {
    const int hh = RoundInt(0.5 * H);
    const int xl = x0 + X1, xr = x0 + X2, xm = x0 + RoundInt((X1 + X2) * 0.5);
    canvas.Brush().SetColor(colour);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Pen().SetColor(colour);
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetStyle(psSolid);
    // Without from and to the rectangle spans the whole element. The extra pixel keeps an element
    // of zero length visible, since FillRect leaves out the right edge. The two heights may come
    // in either order.
    auto rect = [&](int a, int b, int from = INT32_MIN, int to = INT32_MIN) {
        if (from == INT32_MIN) { from = xl; to = xr + 1; }
        canvas.FillRect({from, std::min(a, b), to, std::max(a, b)});
    };
    auto line = [&](int a, int b, int c, int d) {
        canvas.MoveTo(a, b);
        canvas.LineTo(c, d);
    };
    auto amber = [&] {
        canvas.Pen().SetColor(0x00AAFF);
        canvas.Brush().SetColor(0x00AAFF);
    };
    auto outer = [&](int from, int to) {
        rect(ay - H, ay - hh, from, to);
        rect(ay + hh, ay + H, from, to);
    };
    const int q4 = RoundInt(0.25 * H);
    auto inner = [&](int from, int to) {
        rect(ay - hh - q4, ay - q4, from, to);
        rect(ay + q4, ay + hh + q4, from, to);
    };
    auto monitor = [&] {
        line(xl, ay - hh, xr, ay - hh);
        line(xr, ay + hh, xl, ay + hh);
        line(xm, ay - hh, xm, ay - H);
        line(xm, ay + hh, xm, ay + H);
    };
    // Type names are compared with their padding to five characters, so short ones need their
    // trailing blanks. A type whose Show flag is off falls through the whole chain and draws
    // nothing.
    const std::string_view t = UnitType[index].view();
    if (t == "DRIFT" || t == "MARK ") return;
    if (t == "QUADR" || t == "EQUAD") {
        const double k = t == "QUADR" ? QuadK[index] : EQuadK[index];
        // Pixel rows grow downwards, so a positive strength is drawn below the axis and a negative
        // or zero one above it.
        if (k > 0) rect(ay, ay + H);
        else rect(ay - H, ay);
    } else if (t == "SBEND" || t == "RBEND" || t == "EBEND" || t == "EDEFL" || IsElectricDipole(index)) {
        rect(ay - H, ay + H);
    } else if (t == "THINQ") {
        line(xl, ay, xl, ThinQuadKL[index] > 0 ? ay + H : ay - H);
    } else if (t == "SKEWQ" && ShowSkewQuads) {
        const int sgn = SkewQuadK[index] <= 0 ? -1 : 1;
        canvas.Polygon({{xl, ay}, {xl, ay + sgn * H}, {xm, ay + sgn * hh}, {xr, ay + sgn * H}, {xr, ay}});
    } else if ((t == "SEXTU" && ShowSextupoles) || (t == "EPOLE" && ShowMultipoles)) {
        canvas.Polygon({{xl, ay}, {xm, ay + H}, {xr, ay}, {xm, ay - H}});
    } else if (t == "MPOLE" && ShowMultipoles) {
        line(xl, ay - H, xl, ay + H);
    } else if (t == "SOLEN" && ShowSolenoids) {
        rect(ay - H, ay - hh);
        rect(ay + hh, ay + H);
    } else if (t == "MHELB") {
        canvas.Pen().SetWidth(4);
        line(xl, ay + H, xr, ay);
        line(xl, ay, xr, ay - H);
    } else if (t == "DWIGG") {
        // The width is split 1:2:1, with the middle block shifted up against the outer two. With
        // X1 = 100 and X2 = 139, q is 10 and the blocks take 10, 20 and 10 pixels.
        const int q = RoundInt((X2 + 1 - X1) * 0.25);
        rect(ay - hh, ay + H, xl, xl + q);
        rect(ay - H, ay + hh, xl + q, xl + 3 * q);
        rect(ay - hh, ay + H, xl + 3 * q, xl + 4 * q);
    } else if (t == "MHELQ" || t == "EHELQ") {
        canvas.Pen().SetWidth(3);
        line(xl, ay + H, xr, ay + hh);
        line(xl, ay + hh, xr, ay);
        line(xl, ay, xr, ay - hh);
        line(xl, ay - hh, xr, ay - H);
    } else if (t == "RFCAV") {
        canvas.Pen().SetColor(0x00AAFF);
        canvas.Pen().SetWidth(4);
        line(xl, ay - H, xr, ay - H);
        line(xl, ay + H, xr, ay + H);
        // Adjacent cavities of equal parity count as one group, so the end caps are drawn only
        // where a group begins or ends. The index test in sameGroup comes first, which keeps
        // UnitType from being read outside 1 to UnitCount.
        const int parity = CavityGroupParity(index);
        auto sameGroup = [&](int j) {
            return j >= 1 && j <= UnitCount && UnitType[j].view() == "RFCAV" && CavityGroupParity(j) == parity;
        };
        const int u4 = GraphUnit4, u2 = GraphUnit2;
        if (!sameGroup(index - 1)) {
            canvas.MoveTo(xl + u4, ay - hh + u2);
            canvas.LineTo(xl, ay - hh + u2);
            canvas.LineTo(xl, ay - H);
            canvas.MoveTo(xl + u4, ay + hh - u2);
            canvas.LineTo(xl, ay + hh - u2);
            canvas.LineTo(xl, ay + H);
        }
        if (index == UnitCount || !sameGroup(index + 1)) {
            canvas.MoveTo(xr - u4, ay - hh + u2);
            canvas.LineTo(xr, ay - hh + u2);
            canvas.LineTo(xr, ay - H);
            canvas.MoveTo(xr - u4, ay + hh - u2);
            canvas.LineTo(xr, ay + hh - u2);
            canvas.LineTo(xr, ay + H);
        }
    } else if (t == "RFQC1" || t == "RFQC2") {
        amber();
        if (t == "RFQC1") {
            outer(xl, xm + 1);
            inner(xm, xr + 1);
        } else {
            inner(xl, xm + 1);
            outer(xm, xr + 1);
        }
    } else if (t == "RFQC3" || t == "RFQC6" || t == "RFQC7") {
        amber();
        outer(xl, xr + 1);
    } else if (t == "RFQC4" || t == "RFQC5" || t == "RFQC8") {
        amber();
        inner(xl, xr + 1);
    } else if (((t == "HPU  " || t == "HVPU ") && ShowHMonitors) || ((t == "VPU  " || t == "HVPU ") && ShowVMonitors)) {
        // A combined monitor gets here if either plane's flag is on. DrawPlaneBars relies on this
        // to show it in both bars, while a single-plane monitor appears only in its own.
        monitor();
    } else if (((t == "HCORR" || t == "HVCOR") && ShowHCorrectors) ||
               ((t == "VCORR" || t == "HVCOR") && ShowVCorrectors)) {
        canvas.FillRect({xl, ay - hh, xr, ay + hh});
    } else if (t == "SCATR") {
        canvas.Brush().SetColor(WhiteCrossBrush.Color());
        canvas.Brush().SetStyle(WhiteCrossBrush.Style());
        canvas.FillRect({xl, ay - H, xr + 1, ay + H});
        canvas.Brush().SetStyle(bsSolid);
    } else if (t == "MATRX") {
        DrawDashedLine(canvas, xl, ay + hh, xr + 1, ay + hh, dash, gap);
        DrawDashedLine(canvas, xl, ay - hh, xr + 1, ay - hh, dash, gap);
    }
}

void TGraphWindow::DrawLatticeBar(TCanvas& canvas, TColor colour, int x0, int width, int axisY, int height,
                                  int dash, int gap) {
    double s = UpperHMin;
    const double span = UpperHMax - UpperHMin;
    for (int k = RangeFirst; k <= RangeLast && k <= UnitCount; ++k) {
        // Both edges come from the running position, not from a rounded width, so neighbours meet
        // without gaps and rounding errors do not add up. With 10 m over 500 pixels, an element
        // from 2 m to 2.5 m covers 100 to 125.
        const int x1 = RoundInt((s - UpperHMin) * width / span);
        s += UnitLength[k];
        const int x2 = RoundInt((s - UpperHMin) * width / span);
        DrawLatticeBarSymbol(canvas, colour, x1, x2, x0, axisY, height, dash, gap, k);
    }
}

void TGraphWindow::DrawPlaneBars(const TPlotPage& p, bool alternate) {
    TCanvas& c = *p.Canvas;
    const bool hm = ShowHMonitors, vm = ShowVMonitors, hc = ShowHCorrectors, vc = ShowVCorrectors;
    const double span = UpperHMax - UpperHMin;
    if (!(span > 0)) return;
    double s = UpperHMin;
    for (int i = RangeFirst; i <= RangeLast; ++i) {
        // The range may run over several turns, and k is the element in the tables. With 100
        // elements and an offset of 100, position 150 is element 50 in turn 1, which takes the
        // second colour when alternate is set.
        const int o = TurnOffset(i), k = i - o;
        if (k < 1 || k > UnitCount) continue;
        const bool odd = alternate && UnitCount > 0 && (o / UnitCount) % 2 == 1;
        const TColor colour = odd ? p.BarColour2 : p.BarColour1;
        const int x1 = RoundInt((s - UpperHMin) * p.Width / span);
        s += UnitLength[k];
        const int x2 = RoundInt((s - UpperHMin) * p.Width / span);
        if (ShowUpper) {
            // The symbol routine knows no plane, so the vertical flags are switched off for the
            // upper bar and put back from the saved copies. Without that the window's own settings
            // would stay changed for later drawing.
            ShowVMonitors = ShowVCorrectors = false;
            DrawLatticeBarSymbol(c, colour, x1, x2, p.Left, p.UpperAxis, p.BarHeight, p.BarDash, p.BarGap, k);
            ShowVMonitors = vm;
            ShowVCorrectors = vc;
        }
        if (ShowLower) {
            ShowHMonitors = ShowHCorrectors = false;
            DrawLatticeBarSymbol(c, colour, x1, x2, p.Left, p.LowerAxis, p.BarHeight, p.BarDash, p.BarGap, k);
            ShowHMonitors = hm;
            ShowHCorrectors = hc;
        }
    }
}

TPoint TGraphWindow::LocatorPoint(int i) const {
    // Survey values lie in pairs, with point i at index 2i - 1. The y term is subtracted because
    // pixel rows grow downwards.
    return {RoundInt((SurveyX[2 * i - 1] - LocatorCentreX) * LocatorScale) + GraphUnit50 + GraphUnit25,
            GraphUnit50 + GraphUnit4 - RoundInt((SurveyY[2 * i - 1] - LocatorCentreY) * LocatorScale)};
}

void TGraphWindow::DrawLatticeLocator() {
    TCanvas& c = ObserverBox->Canvas();
    DrawGraphGrid(c, ScreenPenGrid, ScreenPenGrid, false, false, GraphUnit25, GraphUnit100 + GraphUnit4, 0,
                  GraphUnit100, 0, GraphUnit100, 4, 4);
    const int n = UnitCount;
    const double xmax = PairArrayMax(SurveyX, 1, n, 1), xmin = PairArrayMin(SurveyX, 1, n, 1);
    const double ymax = PairArrayMax(SurveyY, 1, n, 1), ymin = PairArrayMin(SurveyY, 1, n, 1);
    const double dX = xmax - xmin, dY = ymax - ymin;
    // The scale chosen below is the smaller of two fits, so the plan keeps its proportions. If
    // GraphUnit100 and GraphUnit50 are 100 and 50 pixels, a plan of 30 m by 10 m allows 5 pixels
    // per m across and 10 upwards, and 5 is used.
    LocatorCentreX = xmin + dX / 2;
    LocatorCentreY = ymin + dY / 2;
    // A plan without extent in one direction takes its scale from the other; none at all gives 1 pixel per m.
    if (GraphUnit100 / (dY + 0.001) <= (GraphUnit100 + GraphUnit50) / (dX + 0.001))
        LocatorScale = dY > 0 ? GraphUnit100 / dY : 1.0;
    else
        LocatorScale = dX > 0 ? (GraphUnit100 + GraphUnit50) / dX : 1.0;
    // The first pass draws a wide yellow line and the second a narrower dark blue one, which
    // leaves a yellow border. Doing both per element would let the next yellow piece cut into
    // finished blue.
    for (int pass = 0; pass < 2; ++pass) {
        c.Pen().SetColor(pass == 0 ? 0x00FFFF : 0x800000);
        c.Pen().SetWidth(pass == 0 ? 2 * GraphUnit4 : GraphUnit4 + GraphUnit2);
        c.Pen().SetStyle(psSolid);
        for (int i = 1; i <= n; ++i) {
            // The last segment ends at point n + 1, so the survey tables need one pair more than
            // there are elements.
            const TPoint a = LocatorPoint(i), b = LocatorPoint(i + 1);
            c.MoveTo(a.X, a.Y);
            c.LineTo(b.X, b.Y);
        }
    }
}

void TGraphWindow::MoveLocatorMarker(int oldIndex, int newIndex) {
    TCanvas& c = ObserverBox->Canvas();
    const int size = GraphUnit4 + GraphUnit2;
    // An old index below 1 means there is no marker to wipe. Wiping comes before drawing, so that
    // the new marker stays whole when the two overlap.
    if (oldIndex >= 1) {
        const TPoint p = LocatorPoint(oldIndex);
        DrawGraphPoint(c, size, p.X, p.Y, ScreenColourBackground);
    }
    const TPoint p = LocatorPoint(newIndex);
    DrawGraphPoint(c, size, p.X, p.Y, 255);
}

}  // namespace latticor
