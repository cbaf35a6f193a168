// The drawing kit that every plot shares and that needs no window: pens from the program's pen records, the
// grid and axes of a frame, the mapping of a value to a pixel, points and dashed lines, and number texts.
#pragma once

#include <string>

#include "core/Globals.h"
#include "platform/Canvas.h"

namespace latticor {

// Gives the canvas the colour, width and style of a pen record.
void SelectPen(TCanvas& canvas, const TPenSpec& pen);

// Grid and axes of a frame from axisX - left .. axisX + right and axisY - above .. axisY + below [pixels]; a
// count of 0 intervals draws no grid along that direction (the axes still are); logX and logY add a decade of
// lines per interval.
void DrawGraphGrid(TCanvas& canvas, const TPenSpec& gridPen, const TPenSpec& axisPen, bool logX, bool logY,
                   int axisX, int axisY, int leftExtent, int rightExtent, int belowExtent, int aboveExtent,
                   int horzIntervals, int vertIntervals);

// The pixel of (s, value): x = x0 + round((s - hMin) width / (hMax - hMin)), y = axisY - round(halfHeight
// value / vMax).
void GraphToPixel(int x0, int width, double s, double value, int axisY, int halfHeight, double hMin, double hMax,
                  double vMax, int& x, int& y);

// A square point of size pixels centred on (x, y).
void DrawGraphPoint(TCanvas& canvas, int size, int x, int y, TColor colour);

// One frame of a plot: the crossing of its axes (X, Y) and its extents left, right, below and above [pixels].
struct TPlotFrame {
    int X = 0, Y = 0, Left = 0, Right = 0, Below = 0, Above = 0;
    TRect Rect() const { return {X - Left, Y - Above, X + Right, Y + Below}; }
};

// While it lives, the canvas draws only inside frame (a plot's area, right and bottom edges included), so that
// no curve or point runs over the titles and boxes around it.
class TPlotClip {
public:
    TPlotClip(TCanvas& canvas, const TRect& frame) : canvas_(canvas) {
        canvas_.SetClipRect({frame.Left, frame.Top, frame.Right + 1, frame.Bottom + 1});
    }
    ~TPlotClip() { canvas_.ResetClipRect(); }
    TPlotClip(const TPlotClip&) = delete;
    TPlotClip& operator=(const TPlotClip&) = delete;

private:
    TCanvas& canvas_;
};

// A dashed line with the canvas's pen: dashes of dash pixels separated by gaps of gap pixels; a line shorter
// than one dash is drawn solid.
void DrawDashedLine(TCanvas& canvas, int x1, int y1, int x2, int y2, int dash, int gap);

// x as fixed-point text with decimals decimals in a field of at least width characters.
std::string FixedText(double x, int width, int decimals);

// Draws a single-line text in r (DT_ alignment flags), vertically centred, with an opaque background of
// background (or transparent when background is clNone).
void DrawLabel(TCanvas& canvas, const std::string& text, TRect r, unsigned align, TColor background);

}  // namespace latticor
