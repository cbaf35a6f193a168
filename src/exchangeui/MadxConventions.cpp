// The convention group boxes of the MAD-X dialogs and their ring sketches.
#include "exchangeui/MadxConventions.h"

#include <cmath>

#include "core/Layout.h"
#include "platform/Graphics.h"

namespace latticor {

namespace {

constexpr TColor SketchInk = clNavy;
constexpr TColor SketchOrbit = clRed;

// A line from (x1, y1) to (x2, y2) with an arrowhead at its end.
void Arrow(TCanvas& c, int x1, int y1, int x2, int y2) {
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
    const double a = std::atan2(y2 - y1, x2 - x1);
    for (double side : {-0.45, 0.45}) {
        c.MoveTo(x2, y2);
        c.LineTo(x2 - static_cast<int>(std::lround(8 * std::cos(a + side))),
                 y2 - static_cast<int>(std::lround(8 * std::sin(a + side))));
    }
}

// An axis out of the page: a small circle with a dot.
void OutOfPage(TCanvas& c, int x, int y) {
    c.Brush().SetStyle(bsClear);
    c.Ellipse(x - 5, y - 5, x + 6, y + 6);
    c.Brush().SetColor(c.Pen().Color());
    c.Ellipse(x - 1, y - 1, x + 2, y + 2);
    c.Brush().SetStyle(bsClear);
}

}  // namespace

// Top view of a ring with the survey axes and the local beam axes at one point of the central orbit. This
// program's ring runs anticlockwise with X right, Y up and Z out of the page, the local x outwards on the right;
// MAD-X's positive bends make a clockwise ring with Z up, X left and Y out of the page, x outwards on the left.
void DrawRingSketch(TPaintBox& box, const TRingSketch& s) {
    TCanvas& c = box.Canvas();
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clWhite);
    c.Pen().SetColor(clWhite);
    c.Rectangle(0, 0, box.Width(), box.Height());
    c.Brush().SetStyle(bsClear);
    c.Font().SetName("Arial");
    c.Font().SetHeight(-12);
    c.Font().SetColor(SketchInk);
    c.Pen().SetColor(SketchInk);
    c.Pen().SetWidth(1);

    const int ox = s.Survey == TRingSketch::MadxSurvey ? 100 : 40, oy = 96;
    if (s.Survey == TRingSketch::MadxSurvey) {
        Arrow(c, ox, oy, ox, oy - 60);
        c.TextOut(ox + 6, oy - 66, "Z");
        Arrow(c, ox, oy, ox - 60, oy);
        c.TextOut(ox - 66, oy - 18, "X");
        OutOfPage(c, ox, oy);
        c.TextOut(ox + 8, oy + 2, "Y");
    } else if (s.Survey == TRingSketch::OwnSurvey) {
        Arrow(c, ox, oy, ox + 60, oy);
        c.TextOut(ox + 56, oy + 2, "X");
        Arrow(c, ox, oy, ox, oy - 60);
        c.TextOut(ox + 6, oy - 66, "Y");
        OutOfPage(c, ox, oy);
        c.TextOut(ox - 16, oy + 2, "Z");
    }

    const int cx = s.CentreX, cy = 60, r = 42;
    c.Pen().SetColor(SketchOrbit);
    c.Pen().SetWidth(2);
    c.Ellipse(cx - r, cy - r, cx + r, cy + r);
    // The direction of the beam at the top of the ring.
    Arrow(c, cx, cy - r, s.Clockwise ? cx + 14 : cx - 14, cy - r);
    c.Font().SetColor(SketchOrbit);
    // Below the centre when the local x points inwards across it.
    c.TextOut(cx - 14, s.XOutwards ? cy - 8 : cy + 12, "C.O.");

    c.Pen().SetColor(SketchInk);
    c.Pen().SetWidth(1);
    c.Font().SetColor(SketchInk);
    // The local axes on the left side of a clockwise ring, on the right of an anticlockwise one.
    const int px = s.Clockwise ? cx - r : cx + r;
    const int outwards = s.Clockwise ? -1 : 1, xSide = s.XOutwards ? outwards : -outwards;
    const int xLength = s.XOutwards ? 38 : 26;
    Arrow(c, px, cy, px + xSide * xLength, cy);
    c.TextOut(px + xSide * xLength + (xSide < 0 ? -10 : 4), cy - 8, "x");
    Arrow(c, px, cy, px, cy - 40);
    c.TextOut(px + 5, cy - 50, s.Along);
    OutOfPage(c, px, cy);
    c.TextOut(px + (s.Clockwise ? -16 : -14), cy + 6, s.OutOfPage);
}

namespace {

// One convention box: the sketch and the texts below it.
TGroupBox* ConventionBox(TFormBuilder& b, bool madx, TPaintBox*& sketch) {
    const int left = madx ? 368 : 8;
    TGroupBox* g = b.GroupBox(madx ? "MadxBox" : "QuarnBox", madx ? "MADX :" : "Latticor :", {left, 6, 344, 328});
    TFormBuilder in = b.Inside(g);
    const std::string n = madx ? "Madx" : "Quarn";
    TPaintBox* box = in.PaintBox(n + "Sketch", {8, 20, 328, 118});
    const TRingSketch style = madx ? TRingSketch{TRingSketch::MadxSurvey, true, true, 230, "s", "y"}
                                   : TRingSketch{TRingSketch::OwnSurvey, false, true, 230, "s", "z"};
    box->OnPaint = [box, style](TObject*) { DrawRingSketch(*box, style); };
    sketch = box;
    const int w = 328;
    in.Label(n + "Survey", "Survey coordinates:", {8, 144, 160, 16});
    in.Label(n + "SurveyAxes", "(X, Y, Z)", {176, 144, 150, 16});
    in.Label(n + "Local", "Local beam coordinates:", {8, 162, 160, 16});
    in.Label(n + "LocalAxes", madx ? "(x, y, s)" : "(x, s, z)", {176, 162, 150, 16});
    in.Label(n + "Orbit", "C.O. = Central Orbit", {8, 180, w, 16});
    in.Label(n + "Definitions", "Element definitions:", {8, 202, w, 16}).FontStyle(fsBold);
    in.Label(n + "Rule1",
             madx ? "(1) Dipoles have POSITIVE bending angles to the RIGHT when looking in beam direction."
                  : "(1) Dipoles have POSITIVE bending angles to the LEFT when looking in beam direction.",
             {8, 220, w, 32});
    in.Label(n + "Rule2", "(2) Dipoles have POSITIVE bending angles UPWARDS.", {8, 254, w, 16});
    in.Label(n + "Rule3", madx ? "(3) F-type, k-gradients have a POSITIVE sign." : "(3) F-type, k-gradients have a NEGATIVE sign.",
             {8, 272, w, 16});
    in.Label(n + "Ring",
             madx ? "A CLOCKWISE ring has positive bending dipoles and the local beam coordinate 'x' is outwards."
                  : "An ANTICLOCKWISE ring has positive bending dipoles and the local beam coordinate 'x' is outwards.",
             {8, 292, w, 32});
    return g;
}

}  // namespace

TMadxConventionBoxes BuildMadxConventionBoxes(TFormBuilder& b) {
    TMadxConventionBoxes boxes{};
    boxes.QuarnBox = ConventionBox(b, false, boxes.QuarnSketch);
    boxes.MadxBox = ConventionBox(b, true, boxes.MadxSketch);
    boxes.SignsBox = b.GroupBox("SignsBox", "CHOOSE NORMAL OR STRICT SIGNS :", {8, 340, 704, 108});
    TFormBuilder in = b.Inside(boxes.SignsBox);
    boxes.NormalLabel = in.Label("NormalLabel",
                                 "I am designing a ring and want positive  bending dipoles and the local beam "
                                 "coordinate 'x' to be outwards irrespective of whether the ring is clockwise or "
                                 "anticlockwise.",
                                 {8, 20, 476, 46});
    boxes.StrictLabel = in.Label("StrictLabel", "I require strict signs  in order to respect the survey geometry.",
                                 {8, 74, 476, 18});
    return boxes;
}

int MadxDialogLeft() { return ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4; }
int MadxDialogTop() { return ScreenUnit40 + ScreenUnit2; }

}  // namespace latticor
