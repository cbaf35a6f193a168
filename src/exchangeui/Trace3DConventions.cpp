// The convention group boxes of the TRACE-3D dialogs.
#include "exchangeui/Trace3DConventions.h"

#include <string>

#include "exchangeui/MadxConventions.h"

namespace latticor {

namespace {

// Two group boxes are built side by side, each holding a ring sketch above a column of labels at
// fixed pixel places, so that the two sets of sign conventions can be compared line by line. The
// sketches are not drawn here: each paint box gets a handler that hands a fixed style to
// DrawRingSketch when it is painted. The returned struct keeps the group boxes and sketches, while
// the labels are reached only through the form. TextWidth is BoxWidth less a margin of 8 on both
// sides: 268 - 16 = 252.
constexpr int BoxWidth = 268, TextWidth = 252;

}  // namespace

// The writer flag changes only the right-hand box. The left box ends at 8 + 268 = 276 and the
// right one starts at 284, which leaves a gap of 8.
TTrace3DConventionBoxes BuildTrace3DConventionBoxes(TFormBuilder& b, bool writer) {
    TTrace3DConventionBoxes boxes{};
    {
        boxes.GroupBox1 = b.GroupBox("GroupBox1", "Latticor", {8, 6, BoxWidth, Trace3DBoxesBottom - 6});
        TFormBuilder in = b.Inside(boxes.GroupBox1);
        TPaintBox* sketch = in.PaintBox("QuarnSketch", {8, 18, TextWidth, 110});
        // With its centre at 150 and a radius of 42 the ring starts at 108, just right of the
        // survey X arrow, which ends at 100.
        const TRingSketch style{TRingSketch::OwnSurvey, false, true, 150, "s", "z"};
        // The handler runs long after this function has returned, so it captures the pointer and
        // the style by value; references to these locals would dangle.
        sketch->OnPaint = [sketch, style](TObject*) { DrawRingSketch(*sketch, style); };
        boxes.QuarnSketch = sketch;
        in.Label("QuarnSurvey", "Survey coordinates:", {8, 132, 140, 16});
        in.Label("QuarnSurveyAxes", "(X, Y, Z)", {150, 132, 110, 16});
        in.Label("QuarnLocal", "Local beam coordinates:", {8, 148, 140, 16});
        in.Label("QuarnLocalAxes", "(x, s, z)", {150, 148, 110, 16});
        in.Label("QuarnOrbit", "C.O. = Central Orbit", {8, 164, TextWidth, 16});
        in.Label("QuarnDefinitions", "Element definitions:", {8, 184, TextWidth, 16}).FontStyle(fsBold);
        in.Label("QuarnRule1", "(1) Dipoles have POSITIVE bending angles to the LEFT when looking in beam direction.",
                 {8, 202, TextWidth, 44});
        in.Label("QuarnRule2", "(2) Dipoles have POSITIVE bending angles UPWARDS.", {8, 248, TextWidth, 30});
        in.Label("QuarnRule3", "(3) F-type, k-gradients have a NEGATIVE sign.", {8, 280, TextWidth, 30});
        in.Label("QuarnRing",
                 "An ANTICLOCKWISE ring has positive bending dipoles and the local beam coordinate 'x' is outwards.",
                 {8, 312, TextWidth, 44});
    }
    {
        boxes.GroupBox2 = b.GroupBox("GroupBox2", "TRACE-3D", {284, 6, BoxWidth, Trace3DBoxesBottom - 6});
        TFormBuilder in = b.Inside(boxes.GroupBox2);
        TPaintBox* sketch = in.PaintBox("Trace3DSketch", {8, 18, TextWidth, 110});
        // Without survey axes the ring can sit in the middle, 126 being half of 252. For the
        // writer XOutwards is false, which turns the local x arrow towards the centre and moves
        // the "C.O." text below it.
        const TRingSketch style{TRingSketch::NoSurvey, true, !writer, 126, writer ? "s" : "z", "y"};
        sketch->OnPaint = [sketch, style](TObject*) { DrawRingSketch(*sketch, style); };
        boxes.Trace3DSketch = sketch;
        in.Label("Trace3DLocal", "Local beam coordinates:", {8, 132, 140, 16});
        in.Label("Trace3DLocalAxes", writer ? "(x, y, s)" : "(x, y, z(s))", {150, 132, 110, 16});
        if (!writer) in.Label("Trace3DSurvey", "No separate survey coordiantes", {8, 148, TextWidth, 16});
        in.Label("Trace3DOrbit", "C.O. = Central Orbit", {8, 164, TextWidth, 16});
        in.Label("Trace3DDefinitions", "Element definitions:", {8, 184, TextWidth, 16}).FontStyle(fsBold);
        in.Label("Trace3DRule1",
                 "(1) Dipoles have POSITIVE bending angles to the RIGHT when looking in beam direction.",
                 {8, 202, TextWidth, 44});
        in.Label("Trace3DRule2", "(2) Dipoles have POSITIVE bending angles UPWARDS.", {8, 248, TextWidth, 30});
        in.Label("Trace3DRule3",
                 "(3) F-type, k-gradients have a POSITIVE sign and n=-(rho/B)(dBz/dx) where rho takes sign of bend.",
                 {8, 280, TextWidth, 44});
        // This label starts lower than its counterpart at 312 because the third rule above it is
        // 44 high and ends at 324.
        in.Label("Trace3DRing",
                 writer ? "A CLOCKWISE ring has positive bending dipoles and the local beam coordinate 'x' is inwards."
                        : "A CLOCKWISE ring has positive bending dipoles and the local beam coordinate 'x' is outwards.",
                 {8, 326, TextWidth, 44});
    }
    return boxes;
}

}  // namespace latticor
