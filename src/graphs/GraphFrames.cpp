// The drawing routines every plot shares: the screen and printed page, the grid, axis labels and titles of
// its frames, the clip of curves and points to their frame, the loop over the shown stored graphs, title
// boxes and the footer legend of the stored graphs.
#include <algorithm>
#include <cmath>

#include "core/DrawingDefaults.h"
#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "graphs/GraphKit.h"
#include "graphs/GraphPrinter.h"
#include "graphs/Wnd_Grph.h"
#include "platform/Printer.h"

namespace latticor {

// Grid and axis pens are looked up at each call, so a colour changed in the pens shows at the next
// drawing. The choice hangs on the page's Printer flag, which PrinterPage sets and ScreenPage
// leaves at its default.
const TPenSpec& TGraphWindow::TPlotPage::GridPen() const { return Printer ? PrinterPenGrid : ScreenPenGrid; }
const TPenSpec& TGraphWindow::TPlotPage::AxisPen() const { return Printer ? PrinterPenAxis : ScreenPenAxis; }

// Gathers the window's current layout into one value, so that drawing code works from a page and
// need not know its target. The canvas and font are pointers and the rest are copies: after a
// change of size or colours a new page has to be taken.
TGraphWindow::TPlotPage TGraphWindow::ScreenPage() {
    TPlotPage p;
    p.Canvas = &Graph->Canvas();
    p.Left = PlotLeft;
    p.Width = PlotWidth;
    p.UpperAxis = UpperAxisY;
    p.LowerAxis = LowerAxisY;
    p.HalfHeight = HalfFrameHeight;
    p.LeftCentre = LeftPanelX;
    p.RightCentre = RightPanelX;
    p.PanelAxis = MainAxisY;
    p.HalfSide = PanelHalfSide;
    p.Unit = GraphUnit10;
    p.HLabelWidth = p.VLabelWidth = GraphUnit100;
    p.Font = &GraphFontBold;
    p.TitleColour = ScreenColourTitles;
    p.BarColour1 = ScreenColourBar1;
    p.BarColour2 = ScreenColourBar2;
    p.BarHeight = GraphUnit20;
    p.BarDash = GraphUnit4 + GraphUnit2;
    p.BarGap = GraphUnit10;
    return p;
}

// The printed counterpart of ScreenPage, with the same fields filled from the printer's measures.
// A field added to one of the two normally needs a value in the other.
TGraphWindow::TPlotPage TGraphWindow::PrinterPage() {
    TPlotPage p;
    p.Canvas = &Printer()->Canvas();
    // With a transparent background mode, text is drawn without a filled box behind it, so grid
    // lines under it stay visible.
    p.Canvas->SetBkMode(TRANSPARENT);
    p.Printer = true;
    p.Left = PrntX1;
    p.Width = PrntLen90;
    p.UpperAxis = PrntY19;
    p.LowerAxis = PrntY63;
    p.HalfHeight = PrntLen18;
    p.LeftCentre = PrntX24;
    p.RightCentre = PrntX76;
    p.PanelAxis = PrntY37;
    p.HalfSide = PrntLen24;
    p.Unit = PrntLen1;
    // Label boxes get twice the width except in real space view. The width feeds both the
    // horizontal and the vertical labels.
    p.HLabelWidth = p.VLabelWidth = RealSpaceView ? PrntLen10 : 2 * PrntLen10;
    p.Font = &PrintFont20;
    p.TitleColour = PrinterColourTitles;
    p.BarColour1 = PrinterColourBar1;
    p.BarColour2 = PrinterColourBar2;
    p.BarHeight = 2 * PrntLen1;
    p.BarDash = PrntLen1;
    p.BarGap = PrntLenHalf;
    return p;
}

// The background has to be cleared before DrawPage, or the previous plot would show through. The
// footer follows as a separate step because it has its own paint box and is not part of the page.
void TGraphWindow::PaintPlot() {
    ClearBox(*Graph, ScreenColourBackground);
    DrawPage(ScreenPage());
    PaintFooter();
}

// A frame is given by its axis origin X, Y and four distances from it, not by corner coordinates.
// With Y = 200, Above = 100 and Below = 50 it reaches from 100 down to 250.
void TGraphWindow::DrawFrameGrid(const TPlotPage& p, const TPlotFrame& f) {
    DrawGraphGrid(*p.Canvas, p.GridPen(), p.AxisPen(), false, false, f.X, f.Y, f.Left, f.Right, f.Below, f.Above,
                  HorzGridIntervals, VertGridIntervals);
}

// Places three boxes around a horizontal axis at height y, where b is the box width and a the row
// unit. With a = 10 the title lies from y - 50 to y - 20, above the axis, and the end values from
// y + 20 to y + 40, below it. Right-hand boxes end at x + width and the left one starts at x -
// shift, so no label leaves the frame sideways as long as b fits.
void TGraphWindow::DrawHorizontalLabels(TCanvas& canvas, TColor back, const std::string& title,
                                        const std::string& right, const std::string& left, int x, int y, int shift,
                                        int width, int b, int a) {
    DrawLabel(canvas, title, {x + width - b, y - 5 * a, x + width, y - 2 * a}, DT_RIGHT, back);
    DrawLabel(canvas, right, {x + width - b, y + 2 * a, x + width, y + 4 * a}, DT_RIGHT, back);
    DrawLabel(canvas, left, {x - shift, y + 2 * a, x - shift + b, y + 4 * a}, DT_LEFT, back);
}

// The labels stand left of the axis, right-aligned to end one unit before x. For y = 200, above =
// 100, a = 10 and three title rows, the top value takes 100 to 120 and the title 120 to 150,
// directly beneath it.
void TGraphWindow::DrawVerticalLabels(TCanvas& canvas, TColor back, const TFrameLabels& l, int x, int y, int below,
                                      int above, int b, int a) {
    auto at = [&](const std::string& t, int top, int bottom) {
        DrawLabel(canvas, t, {x - b - a, top, x - a, bottom}, DT_RIGHT, back);
    };
    at(l.VTitle, y - above + 2 * a, y - above + (2 + l.VTitleRows) * a);
    at(l.VTop, y - above, y - above + 2 * a);
    // The middle position is half of the height above the axis, plus and minus one unit: 140 to
    // 160 in a frame that reaches from 100 to 200. It suits a value of half the maximum, as
    // AmplitudeLabels supplies.
    if (l.VBottomAtMiddle) at(l.VBottom, y - above / 2 - a, y - above / 2 + a);
    else at(l.VBottom, y + below - 2 * a, y + below);
    if (l.Zero) at("0", y, y + 2 * a);
}

// Labels fill their background with the colour behind the plot, the window's background on screen
// and white on paper. The title colour is set after the font is assigned, so that it is not
// replaced by the colour that comes with the font.
void TGraphWindow::DrawFrameLabels(const TPlotPage& p, const TPlotFrame& f, const TFrameLabels& l) {
    TCanvas& c = *p.Canvas;
    c.Font().Assign(*p.Font);
    c.Font().SetColor(p.TitleColour);
    const TColor back = p.OnScreen() ? TColor(ScreenColourBackground) : clWhite;
    DrawHorizontalLabels(c, back, l.HTitle, l.HRight, l.HLeft, f.X, f.Y, f.Left, f.Right, p.HLabelWidth, p.Unit);
    DrawVerticalLabels(c, back, l, f.X, f.Y, f.Below, f.Above, p.VLabelWidth, p.Unit);
}

// Takes both frames as loose numbers for callers that have no page. Distances are measured from
// each axis origin, as in DrawHorizontalLabels, which does the drawing.
void TGraphWindow::DrawHorizontalAxisLabels(TCanvas& canvas, bool onScreen, const TFont& font, TColor colour,
                                            const std::string& upperTitle, const std::string& upperRight,
                                            const std::string& upperLeft, const std::string& lowerTitle,
                                            const std::string& lowerRight, const std::string& lowerLeft, int upperX,
                                            int upperAxisY, int upperLeftShift, int upperWidth, int lowerX,
                                            int lowerAxisY, int lowerLeftShift, int lowerWidth, int b, int a) {
    canvas.Font().Assign(font);
    canvas.Font().SetColor(colour);
    const TColor back = onScreen ? TColor(ScreenColourBackground) : clWhite;
    if (ShowUpper)
        DrawHorizontalLabels(canvas, back, upperTitle, upperRight, upperLeft, upperX, upperAxisY, upperLeftShift,
                             upperWidth, b, a);
    // Equal origins mean one frame passed twice, and it must not be labelled a second time. Both
    // coordinates have to be compared: stacked frames share x, and panels side by side share the
    // axis height.
    if ((lowerX != upperX || lowerAxisY != upperAxisY) && ShowLower)
        DrawHorizontalLabels(canvas, back, lowerTitle, lowerRight, lowerLeft, lowerX, lowerAxisY, lowerLeftShift,
                             lowerWidth, b, a);
}

void TGraphWindow::DrawVerticalAxisLabels(TCanvas& canvas, bool onScreen, const TFont& font, TColor colour,
                                          const std::string& upperTitle, const std::string& upperTop,
                                          const std::string& upperBottom, const std::string& lowerTitle,
                                          const std::string& lowerTop, const std::string& lowerBottom, int upperX,
                                          int upperAxisY, int upperBelow, int upperAbove, int lowerX, int lowerAxisY,
                                          int lowerBelow, int lowerAbove, int b, int a) {
    canvas.Font().Assign(font);
    canvas.Font().SetColor(colour);
    const TColor back = onScreen ? TColor(ScreenColourBackground) : clWhite;
    const std::string_view code = DisplayCode.view();
    if (ShowUpper) {
        TFrameLabels upper;
        upper.VTitle = upperTitle;
        upper.VTop = upperTop;
        upper.VBottom = upperBottom;
        // For the codes GT and GL the upper frame's third value goes to half height instead of the
        // foot of the axis. GQ is the one code that drops the zero from the upper frame.
        upper.VBottomAtMiddle = code == "GT" || code == "GL";
        upper.Zero = code != "GQ";
        DrawVerticalLabels(canvas, back, upper, upperX, upperAxisY, upperBelow, upperAbove, b, a);
    }
    // The lower frame's vertical labels depend on ShowDispersion as well as ShowLower, while its
    // horizontal labels need ShowLower alone. The test on equal origins serves the single-panel
    // case.
    if ((lowerX == upperX && lowerAxisY == upperAxisY) || !ShowDispersion || !ShowLower) return;
    TFrameLabels lower;
    lower.VTitle = lowerTitle;
    lower.VTop = lowerTop;
    lower.VBottom = lowerBottom;
    lower.VTitleRows = 3;
    DrawVerticalLabels(canvas, back, lower, lowerX, lowerAxisY, lowerBelow, lowerAbove, b, a);
}

// Labels the phase space panels or the single real space panel. The end values are symmetric, plus
// and minus the maximum, so one number per axis is enough.
void TGraphWindow::DrawViewPanelLabels(TCanvas& canvas, bool onScreen, const TFont& font, TColor colour, int axisY,
                                       int realX, int realHalf, int leftX, int rightX, int half, int labelWidth,
                                       int textUnit) {
    const auto num = [](double v) { return StrFixed(v, 8, 4); };
    if (RealSpaceView) {
        // One panel, passed as both frames: the label routines draw it once.
        const int h = realHalf;
        // In real space the two vertical maxima serve as the two axes of one panel: UpperVMax
        // labels the horizontal axis and LowerVMax the vertical. The horizontal maxima are not
        // used here, so code that scales this view must keep to the same pairing.
        DrawHorizontalAxisLabels(canvas, onScreen, font, colour, "Horiz. [m]", num(UpperVMax), num(-UpperVMax), "", "",
                                 "", realX, axisY, h, h, realX, axisY, h, h, labelWidth, textUnit);
        DrawVerticalAxisLabels(canvas, onScreen, font, colour, "Vert. [m]", num(LowerVMax), num(-LowerVMax), "", "", "",
                               realX, axisY, h, h, realX, axisY, h, h, labelWidth, textUnit);
        return;
    }
    // The label routines leave the panel of a plane that is not shown bare.
    const bool nv = NormalisedView;
    // The normalised view changes the titles and units alone. The numbers are taken from the same
    // four maxima, which must already be in normalised units when that view is on.
    DrawHorizontalAxisLabels(canvas, onScreen, font, colour, nv ? "Xn [m1/2]" : "x [m]", num(UpperHMax),
                             num(-UpperHMax), nv ? "Zn [m1/2]" : "z [m]", num(LowerHMax), num(-LowerHMax), leftX, axisY,
                             half, half, rightX, axisY, half, half, labelWidth, textUnit);
    DrawVerticalAxisLabels(canvas, onScreen, font, colour, nv ? "Xn' [m1/2]" : "x' [rad]", num(UpperVMax),
                           num(-UpperVMax), nv ? "Zn' [m1/2]" : "z' [rad]", num(LowerVMax), num(-LowerVMax), leftX,
                           axisY, half, half, rightX, axisY, half, half, labelWidth, textUnit);
}

// Both grids are drawn before any label, so a grid line of one frame cannot run across the text of
// the other. The panels flag picks the pair side by side instead of the stacked pair, and hidden
// frames get neither grid nor labels.
void TGraphWindow::DrawFrames(const TPlotPage& p, bool panels, const TFrameLabels& upper,
                              const TFrameLabels& lower) {
    const TPlotFrame u = panels ? p.Panel(true) : p.UpperFrame(), l = panels ? p.Panel(false) : p.LowerFrame();
    if (ShowUpper) DrawFrameGrid(p, u);
    if (ShowLower) DrawFrameGrid(p, l);
    if (ShowUpper) DrawFrameLabels(p, u, upper);
    if (!ShowLower) return;
    // The lower frame's vertical title has a box of three rows.
    TFrameLabels below = lower;
    // The caller's labels are constant, so the row count is set on a copy.
    below.VTitleRows = 3;
    DrawFrameLabels(p, l, below);
}

// Labels for a curve along the lattice. The horizontal axis runs from hMin to hMax as given, while
// the vertical axis is symmetric and needs just its maximum.
TFrameLabels TGraphWindow::AlongS(const std::string& unit, double hMin, double hMax, double vMax) {
    TFrameLabels l;
    l.HTitle = "Dist. [m]";
    l.HRight = FixedText(hMax, 8, 4);
    l.HLeft = FixedText(hMin, 8, 4);
    l.VTitle = unit;
    l.VTop = FixedText(vMax, 8, 4);
    l.VBottom = FixedText(-vMax, 8, 4);
    return l;
}

// Builds on AlongS and replaces the lower value: with vMax = 20 the axis shows 20.0000 at the top
// and 10.0000 at half height, with no negative end. Value and position belong together, since 10
// is right only halfway up.
TFrameLabels TGraphWindow::AmplitudeLabels(double hMin, double hMax, double vMax) {
    TFrameLabels l = AlongS("[m]", hMin, hMax, vMax);
    l.VBottom = FixedText(0.5 * vMax, 8, 4);
    l.VBottomAtMiddle = true;
    return l;
}

// Both axes are symmetric about zero here, so the left and lower values are the negated maxima,
// unlike AlongS, whose left end is a value of its own.
TFrameLabels TGraphWindow::PhaseSpace(const std::string& hTitle, const std::string& vTitle, double hMax,
                                      double vMax) {
    TFrameLabels l;
    l.HTitle = hTitle;
    l.HRight = FixedText(hMax, 8, 4);
    l.HLeft = FixedText(-hMax, 8, 4);
    l.VTitle = vTitle;
    l.VTop = FixedText(vMax, 8, 4);
    l.VBottom = FixedText(-vMax, 8, 4);
    return l;
}

// On paper both titles go to DrawPrinterTitles in a single call, with the origin and height of
// each frame. On screen each title is boxed separately and left out when its frame is hidden.
void TGraphWindow::DrawFrameTitles(const TPlotPage& p, bool panels, const TFrameTitle& upper,
                                   const TFrameTitle& lower) {
    TCanvas& c = *p.Canvas;
    if (p.Printer) {
        const TPlotFrame u = panels ? p.Panel(true) : p.UpperFrame(), l = panels ? p.Panel(false) : p.LowerFrame();
        DrawPrinterTitles(*this, c, PrintFont30, upper.Printed, lower.Printed, u.X, u.Y, u.Above, l.X, l.Y, l.Above);
        return;
    }
    auto box = [&](const TFrameTitle& t, int x, int y, int kind) {
        DrawTitleBox(c, GraphFontBold, t.Line1, t.Line2, t.Line3, x, y, kind);
    };
    if (panels) {
        // The anchor lies 30 units above the panel's upper edge. A box of kind 2 starts 40 above
        // its anchor and is 60 high, so it spans 70 to 10 units above the panel and leaves a gap
        // of 10.
        const int y = MainAxisY - PanelHalfSide - GraphUnit30;
        if (ShowUpper) box(upper, LeftPanelX, y, 2);
        if (ShowLower) box(lower, RightPanelX, y, 2);
    } else {
        // For stacked frames the anchor is the upper end of the vertical axis. Kind 1 puts the box
        // left of the axis, starting 60 units down, which clears the top value and a title of
        // three rows that together take 50.
        if (ShowUpper) box(upper, PlotLeft, UpperAxisY - HalfFrameHeight, 1);
        if (ShowLower) box(lower, PlotLeft, LowerAxisY - HalfFrameHeight, 1);
    }
}

// The clip is a named local, so it lasts while draw runs and ends with this function. Curves can
// therefore be drawn with points far outside the frame, while labels and titles have to be drawn
// outside this call.
void TGraphWindow::DrawInFrame(TCanvas& canvas, const TPlotFrame& f, const std::function<void()>& draw) {
    TPlotClip clip(canvas, f.Rect());
    draw();
}

// Runs draw for the current graph, or for all stored graphs in rising order. An empty store counts
// as success. A graph that fails to load ends the loop with false, and the graphs drawn before it
// stay on the canvas.
bool TGraphWindow::ForEachShownGraph(bool printer, const std::function<void(int, const TPenSpec&)>& draw) {
    if (GraphCount <= 0) return true;
    const TPenSpec* printerPens[8] = {&PrinterPenLine1, &PrinterPenLine2, &PrinterPenLine3, &PrinterPenLine4,
                                      &PrinterPenLine5, &PrinterPenLine6, &PrinterPenLine7, &PrinterPenLine8};
    const int first = AllGraphs ? 1 : CurrentGraph, last = AllGraphs ? GraphCount : CurrentGraph;
    for (int g = first; g <= last; ++g) {
        // Loading must come before draw, which receives just the number and the pen and so depends
        // on the graph's data being in place.
        if (!LoadShownGraph(g)) return false;
        // On paper, monochrome output overrides the line colours. Otherwise graphs 1 to 8 take
        // their own pens and later ones share the general pen: graph 8 uses printerPens[7], graph
        // 9 PrinterPenGeneral.
        const TPenSpec& pen = !printer           ? GraphPen(g)
                              : MonochromeOutput ? PrinterBlackPen
                              : g <= 8           ? *printerPens[g - 1]
                                                 : PrinterPenGeneral;
        draw(g, pen);
    }
    return true;
}

// Draws a frame with three centred rows of text and, if a key pen is given, a sample line below
// them. The anchor x, y means something different for each kind, so callers must pass the point
// that fits.
void TGraphWindow::DrawTitleBox(TCanvas& canvas, const TFont& font, const std::string& text1,
                                const std::string& text2, const std::string& text3, int x, int y, int kind,
                                const TPenSpec* key) {
    TRect frame;
    int top = 0;
    if (kind == 1) {
        frame = {x - GraphUnit100, y + GraphUnit60, x - GraphUnit10, y + 2 * GraphUnit60};
        top = y + GraphUnit60;
    } else if (kind == 2) {
        frame = {x - GraphUnit100, y - GraphUnit40, x + GraphUnit100, y - GraphUnit40 + GraphUnit60};
        top = y - GraphUnit40;
    } else {
        // Any other kind leaves before the canvas is touched, so neither its font nor its brush
        // changes.
        return;
    }
    // The extra height is for the key alone. Text rows are counted from top and fill the first 60
    // units, so the key line, 10 units above the new lower edge, falls below the third row.
    if (key) frame.Bottom += GraphUnit20;
    canvas.Font().Assign(font);
    canvas.Font().SetColor(ScreenColourTitles);
    // FrameRect draws the border with the brush and not with the pen, so the brush carries the
    // border colour.
    canvas.Brush().SetColor(ScreenColourTitles);
    canvas.FrameRect(frame);
    if (key) {
        TPenSpec pen = *key;
        // A copy of the pen is widened to at least 2, so the sample stays visible for thin lines
        // and the caller's pen is not altered.
        pen.Width = std::max(pen.Width, 2);
        SelectPen(canvas, pen);
        const int y0 = frame.Bottom - GraphUnit10;
        canvas.MoveTo(frame.Left + GraphUnit10, y0);
        canvas.LineTo(frame.Right - GraphUnit10, y0);
    }
    canvas.SetBkMode(TRANSPARENT);
    const std::string* texts[3] = {&text1, &text2, &text3};
    for (int r = 0; r < 3; ++r) {
        TRect row{frame.Left, top + r * GraphUnit20, frame.Right, top + (r + 1) * GraphUnit20};
        canvas.SetBkMode(TRANSPARENT);
        canvas.DrawText(*texts[r], row, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

// While the newest graph is unsaved it counts as temporary: three graphs with GraphSaved false
// read as two saved and one temporary. PaintLegendFooter asks for this text just when there is at
// least one graph, so the difference does not drop below zero there.
std::string TGraphWindow::StoreStatusText() const {
    const int m = GraphSaved ? GraphCount : GraphCount - 1;
    return "Graphs: Saved =" + StrInt(m, 2) + ", Temp.=" + (GraphSaved ? "0" : "1") +
           ", Showing=" + (AllGraphs ? std::string("All") : StrInt(CurrentGraph, 2));
}

// Modes 0 and 1 give nine places with one line per graph, mode 2 five places with two lines per
// graph, and any other mode just the status text. Places are fractions of the window width, so the
// legend stretches with the window.
void TGraphWindow::DrawGraphLegend(TCanvas& canvas, const TFont& font, TColor colour, const std::string& prefix,
                                   int mode, int x0, int y, int xText) {
    canvas.Font().Assign(font);
    canvas.Font().SetColor(colour);
    canvas.Brush().SetStyle(bsClear);
    const int W = GraphWidth, U2 = GraphUnit2, U20 = GraphUnit20;
    // A graph's key: a stretch of its line in its pen, across its place and the gap before the text.
    auto swatch = [&](const TPenSpec& pen, int x1, int x2, bool shown) {
        if (!shown) return;
        TPenSpec line = pen;
        // The sample is at least 3 wide whatever the graph's own line width, and the change stays
        // in the local copy.
        line.Width = std::max(line.Width, 3);
        SelectPen(canvas, line);
        canvas.MoveTo(x1 - U20 / 2, y + U20 / 2);
        canvas.LineTo(x2 + U2, y + U20 / 2);
    };
    auto text = [&](const std::string& t, int x, int width) {
        TRect r{x, y, x + width, y + U20};
        canvas.SetBkMode(TRANSPARENT);
        canvas.DrawText(t, r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    };
    if (mode == 0 || mode == 1) {
        // The last place stands for graph 9 and all later ones: with graph 12 showing, n is 9 and
        // the line appears beside "Above".
        const int n = std::min(CurrentGraph, 9);
        for (int k = 1; k <= 9; ++k) {
            const TPenSpec& pen = mode == 0 ? ScreenPenLine1 : GraphPen(k);
            // Places are 0.08 of the width apart. With a width of 1000 the third one runs from 190
            // to 200 right of x0, and its text follows just after. The texts are written for all
            // nine places, while the sample appears only for graphs on show.
            const int x1 = x0 + RoundInt((0.08 * (k - 1) + 0.03) * W), x2 = x0 + RoundInt((0.08 * (k - 1) + 0.04) * W);
            swatch(pen, x1, x2, AllGraphs || k == n);
            text(k == 9 ? std::string("Above") : prefix + StrInt(k, 2), x2 + U2, GraphUnit60 + GraphUnit10);
        }
    } else if (mode == 2) {
        // Each graph owns two pens here, so the eight line pens cover four graphs. The fifth
        // place, for graph 5 and above, repeats the pair of the fourth.
        const int n = std::min(CurrentGraph, 5);
        const TPenSpec* first[5] = {&ScreenPenLine1, &ScreenPenLine3, &ScreenPenLine5, &ScreenPenLine7,
                                    &ScreenPenLine7};
        const TPenSpec* second[5] = {&ScreenPenLine2, &ScreenPenLine4, &ScreenPenLine6, &ScreenPenLine8,
                                     &ScreenPenLine8};
        for (int k = 1; k <= 5; ++k)
            swatch(*first[k - 1], x0 + RoundInt((0.15 * (k - 1) + 0.03) * W),
                   x0 + RoundInt((0.15 * (k - 1) + 0.04) * W), AllGraphs || k == n);
        for (int k = 1; k <= 5; ++k) {
            // The second sample sits 0.02 of the width after the first: with a width of 1000,
            // place 2 has its lines at 180 to 190 and 200 to 210. The text starts from the end of
            // the second sample so that it clears both.
            const int x2 = x0 + RoundInt((0.15 * (k - 1) + 0.06) * W);
            swatch(*second[k - 1], x0 + RoundInt((0.15 * (k - 1) + 0.05) * W), x2, AllGraphs || k == n);
            text(k == 5 ? std::string("Above") : prefix + StrInt(k, 2), x2 + U2, GraphUnit60 + GraphUnit20);
        }
    }
    text(StoreStatusText(), xText, 2 * GraphUnit200);
}

void TGraphWindow::PaintLegendFooter(const std::string& prefix, int mode) {
    // The footer shows the window behind it, as a paint box does that paints no background of its own.
    ClearBox(*GraphFooter, ScreenColourBackground);
    // The test follows the clearing, so when the last graph is gone the old legend is wiped and
    // the footer stays empty.
    if (GraphCount <= 0) return;
    DrawGraphLegend(GraphFooter->Canvas(), GraphFont, ScreenColourText, prefix, mode, -GraphUnit10, 0, RightPanelX);
}

}  // namespace latticor
