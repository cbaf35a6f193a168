// The window-free drawing kit of the plots.
#include "graphs/GraphKit.h"

#include <cmath>

#include "core/NumberText.h"
#include "platform/PixelBlocks.h"

namespace latticor {

// Draws the parts that plots have in common onto a canvas and converts data values to pixel
// coordinates. The functions keep no state of their own, but what they set on the canvas stays
// set: DrawGraphGrid selects its pens through SelectPen, while DrawDashedLine strokes with the
// current pen, so a caller has to select one first. GraphToPixel draws nothing and only computes
// coordinates.
void SelectPen(TCanvas& canvas, const TPenSpec& pen) {
    canvas.Pen().SetColor(pen.Color);
    canvas.Pen().SetWidth(pen.Width);
    canvas.Pen().SetStyle(pen.Style == PenDash ? psDash : pen.Style == PenDot ? psDot : psSolid);
    canvas.Pen().SetMode(pmCopy);
}

void DrawGraphGrid(TCanvas& canvas, const TPenSpec& gridPen, const TPenSpec& axisPen, bool logX, bool logY,
                   int axisX, int axisY, int leftExtent, int rightExtent, int belowExtent, int aboveExtent,
                   int horzIntervals, int vertIntervals) {
    const int left = axisX - leftExtent, right = axisX + rightExtent;
    const int top = axisY - aboveExtent, bottom = axisY + belowExtent;
    const double w = leftExtent + rightExtent, h = aboveExtent + belowExtent;
    SelectPen(canvas, gridPen);
    if (horzIntervals > 0) {
        const double dx = w / horzIntervals;
        for (int i = 0; i <= horzIntervals; ++i) {
            // Each position is computed from i instead of by adding up steps, so rounding errors
            // do not accumulate: 100 pixels in 3 intervals give lines at 0, 33, 67 and 100.
            const int x = left + RoundInt(i * dx);
            canvas.MoveTo(x, bottom);
            canvas.LineTo(x, top);
        }
        if (logX)
            for (int k = 0; k < horzIntervals; ++k)
                for (int l = 2; l <= 9; ++l) {
                    // Within a decade 100 pixels wide, the lines for 2, 5 and 9 fall 30, 70 and 95
                    // pixels after its start.
                    const int x = left + RoundInt(k * dx) + RoundInt(dx * std::log10(l));
                    canvas.MoveTo(x, bottom);
                    canvas.LineTo(x, top);
                }
    }
    if (vertIntervals > 0) {
        const double dy = h / vertIntervals;
        for (int j = 0; j <= vertIntervals; ++j) {
            const int y = bottom - RoundInt(j * dy);
            canvas.MoveTo(left, y);
            canvas.LineTo(right, y);
        }
        if (logY)
            for (int k = 0; k < vertIntervals; ++k)
                for (int l = 2; l <= 9; ++l) {
                    const int y = bottom - RoundInt(k * dy) - RoundInt(dy * std::log10(l));
                    canvas.MoveTo(left, y);
                    canvas.LineTo(right, y);
                }
    }
    // The axes come last so that they cover the grid lines they coincide with.
    SelectPen(canvas, axisPen);
    canvas.MoveTo(left, axisY);
    canvas.LineTo(right, axisY);
    canvas.MoveTo(axisX, bottom);
    canvas.LineTo(axisX, top);
}

void GraphToPixel(int x0, int width, double s, double value, int axisY, int halfHeight, double hMin, double hMax,
                  double vMax, int& x, int& y) {
    // Far beyond any window a value is held, so that an off-scale curve still leaves the frame the right way.
    auto clamp = [](double v) { return std::isfinite(v) ? std::fmax(-1e6, std::fmin(1e6, v)) : 0.0; };
    // With width 500 and a range of 0 to 10, s = 2.5 lands at x0 + 125. A quotient that is not
    // finite, as when hMax equals hMin, counts as 0 and gives x0.
    x = x0 + RoundInt(clamp((s - hMin) * width / (hMax - hMin)));
    y = axisY - RoundInt(clamp(halfHeight * value / vMax));
}

void DrawGraphPoint(TCanvas& canvas, int size, int x, int y, TColor colour) {
    const int h = size / 2;
    SetPixels(canvas, {x - h, y - h, x - h + size, y - h + size}, colour);
}

void DrawDashedLine(TCanvas& canvas, int x1, int y1, int x2, int y2, int dash, int gap) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double l2 = dx * dx + dy * dy;
    if (l2 == 0) return;
    // Comparing squares needs no root, and the product is formed in double so that a large dash
    // cannot overflow an int.
    if (double(dash) * dash >= l2) {
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
        return;
    }
    const double l = std::sqrt(l2), ux = dx / l, uy = dy / l, p = dash + gap;
    // Dashing ends once a dash finishes less than one period p before the end. For length 100,
    // dash 6 and gap 4, the dash ending at 86 is followed by another, and the one ending at 96 is
    // the last.
    const double stop = (l - p) * (l - p);
    for (int k = 0;; ++k) {
        canvas.MoveTo(x1 + RoundInt(k * p * ux), y1 + RoundInt(k * p * uy));
        const int ex = x1 + RoundInt((k * p + dash) * ux), ey = y1 + RoundInt((k * p + dash) * uy);
        canvas.LineTo(ex, ey);
        const double d2 = double(ex - x1) * (ex - x1) + double(ey - y1) * (ey - y1);
        // Without the test on p, a period of zero or less would never advance and the loop could
        // run forever.
        if (d2 > stop || p <= 0) break;
    }
}

std::string FixedText(double x, int width, int decimals) { return StrFixed(x, width, decimals); }

void DrawLabel(TCanvas& canvas, const std::string& text, TRect r, unsigned align, TColor background) {
    // Transparent mode keeps whatever is already drawn behind the text; the mode stays set on the
    // canvas afterwards.
    if (background == clNone) {
        canvas.SetBkMode(TRANSPARENT);
    } else {
        canvas.Brush().SetColor(background);
        canvas.SetBkMode(OPAQUE);
    }
    canvas.DrawText(text, r, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

}  // namespace latticor
