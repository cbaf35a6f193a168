// The drawing pieces shared by the EPS bodies.
#include "eps/EpsPrimitives.h"

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/NumberText.h"

namespace latticor {

namespace {

// Writes the shared pieces of a plot as PostScript text: grid frames, axis numbers and the symbols
// of lattice units. Positions are fixed drawing units, so a caller must place its graphs with the
// axis at 1400 (or 1000 in the Twiss layout) and at 400 for the numbers to line up with the
// frames. Each drawing routine opens with gsave and ends with grestore, so its font, colour, width
// and dash do not reach what is written next. Monochrome output overrides the chosen colours in
// the helpers here, so callers need no test of their own for these pieces.
void SetFont50(TEpsFile& file) { file.Line("/Helvetica findfont 50 scalefont setfont"); }

// The colour line of grid or axis lines: black in black-and-white output.
void FrameColour(TEpsFile& file, TColor colour) {
    file.Line(MonochromeOutput ? "0 0 0 setrgbcolor" : EpsColourString(colour));
}

}  // namespace

std::string EpsColourString(TColor colour) {
    const TColor c = ColorToRGB(colour);
    // Dividing by 256 keeps a full channel just below 1: 255 is written as 0.996 and 128 as 0.500.
    auto channel = [](int byte) { return StrFixed(byte / 256.0, 5, 3); };
    return channel(GetRValue(c)) + ' ' + channel(GetGValue(c)) + ' ' + channel(GetBValue(c)) + " setrgbcolor";
}

std::string EpsGraphColourLine(int g) {
    if (MonochromeOutput) return "0 0 0 setrgbcolor";
    const TColor lines[8] = {EpsColourLine1, EpsColourLine2, EpsColourLine3, EpsColourLine4,
                             EpsColourLine5, EpsColourLine6, EpsColourLine7, EpsColourLine8};
    // Graph numbers count from 1 and the array from 0; the range test keeps numbers such as 0 or 9
    // from reading outside the array.
    return EpsColourString(g >= 1 && g <= 8 ? lines[g - 1] : EpsColourGeneralLine);
}

void EpsGraphGrid(TEpsFile& file, bool noAxes, int originX, int originY, int left, int right, int lower, int upper,
                  int horizontalIntervals, int verticalIntervals) {
    file.Line("gsave");
    file.LineWidth((GridLineWidth * 4) / 3);
    FrameColour(file, EpsColourGrid);
    // The frame is reduced to its lower left corner and its full size: origin 200 with left 0 and
    // right 2000 gives x0 = 200 and w = 2000.
    const long long x0 = originX - left, w = left + right, y0 = originY - lower, h = lower + upper;
    if (horizontalIntervals > 0) {
        for (int i = 0; i <= horizontalIntervals; ++i) {
            // Each line is placed from its own index instead of by adding a rounded step, so
            // rounding errors do not pile up and the last line falls exactly on the frame edge: a
            // width of 2000 in 3 intervals gives offsets 0, 667, 1333 and 2000.
            const long long x = x0 + Round(static_cast<double>(i) * static_cast<double>(w) / horizontalIntervals);
            file.MoveTo(x, y0);
            file.LineToStroke(x, y0 + h);
        }
    }
    if (verticalIntervals > 0) {
        for (int j = 0; j <= verticalIntervals; ++j) {
            const long long y = y0 + Round(static_cast<double>(j) * static_cast<double>(h) / verticalIntervals);
            file.MoveTo(x0, y);
            file.LineToStroke(x0 + w, y);
        }
    }
    if (!noAxes) {
        // The axes are drawn after the grid so that they stay on top where a grid line has the
        // same place.
        file.LineWidth(AxisLineWidth * 4);
        FrameColour(file, EpsColourAxis);
        file.MoveTo(x0, originY);
        file.LineToStroke(x0 + w, originY);
        file.MoveTo(originX, y0);
        file.LineToStroke(originX, y0 + h);
    }
    file.Line("grestore");
}

void EpsDistanceAxis(TEpsFile& file, int first, int last, bool showUpper, bool showLower, bool wrap,
                     bool twissLayout) {
    file.Line("gsave");
    SetFont50(file);
    // In a multi-turn plot position i stands for the unit of the first turn at the same place.
    auto unitOf = [&](int i) { return wrap && UnitCount > 0 ? i - ((i - 1) / UnitCount) * UnitCount : i; };
    // s0 is the length of all units before first, 0 when first is 1, and s1 adds the range itself.
    // With wrap and 10 units, position 23 counts as unit 3 and position 20 as unit 10, so lengths
    // of earlier turns are added in full. Without wrap the positions index UnitLength directly.
    double s0 = 0;
    for (int i = 1; i < first; ++i) s0 += UnitLength[unitOf(i)];
    double s1 = s0;
    for (int i = first; i <= last; ++i) s1 += UnitLength[unitOf(i)];
    const std::string startLabel = FitNumber(s0, EpsLabel(s0, 3), 6);
    const std::string endLabel = FitNumber(s1, EpsLabel(s1, 3), 6);
    // The end labels stand 105 units below their axis and the title 105 above it: 1295 and 1505
    // for an axis at 1400, 895 and 1105 for one at 1000, 295 and 505 for the lower one.
    const double upperY = twissLayout ? 895 : 1295;
    if (showUpper) {
        file.MoveToReal(200, upperY);
        file.Show(startLabel);
    }
    if (showLower) {
        file.MoveToReal(200, 295);
        file.Show(startLabel);
    }
    if (showUpper) {
        file.MoveToReal(2013, upperY);
        file.Show(endLabel);
        file.MoveToReal(2013, twissLayout ? 1105 : 1505);
        file.Show("Dist. [m]");
    }
    if (showLower) {
        file.MoveToReal(2013, 295);
        file.Show(endLabel);
        file.MoveToReal(2013, 505);
        file.Show("Dist. [m]");
    }
    file.Line("grestore");
}

void EpsVerticalAxisNumbers(TEpsFile& file, std::string_view upperUnit, std::string_view lowerUnit,
                            double upperTop, double upperBottom, double lowerTop, double lowerBottom,
                            bool showUpper, bool showLower) {
    file.Line("gsave");
    SetFont50(file);
    // The offsets of 400 assume a graph reaching 400 units either side of its axis, so the upper
    // graph has its numbers at 1800, 1400 and 1000, with the unit at 1750.
    auto numbers = [&](double axis, std::string_view unit, double top, double bottom) {
        file.MoveToReal(0, axis + 400);
        file.Show(FitNumber(top, EpsLabel(top, 5), 9));
        file.MoveToReal(0, axis + 350);
        file.Show(unit);
        file.MoveToReal(0, axis);
        file.Show("   0.0");
        file.MoveToReal(0, axis - 400);
        file.Show(FitNumber(bottom, EpsLabel(bottom, 5), 9));
    };
    if (showUpper) numbers(1400, upperUnit, upperTop, upperBottom);
    if (showLower) numbers(400, lowerUnit, lowerTop, lowerBottom);
    file.Line("grestore");
}

void EpsLatticeBar(TEpsFile& file, int x0, int x1, int y, int position, int wrapOffset, int turn) {
    const int k = position - wrapOffset;
    const TTypeKey& type = UnitType[k];
    // This return comes before gsave, so there is no graphics state to restore.
    if (type == "DRIFT" || type == "MARK") return;
    file.Line("gsave newpath");
    file.LineWidth(GridLineWidth * 4);
    const bool oddTurn = turn % 2 != 0;
    if (MonochromeOutput)
        file.Line(oddTurn ? " 0.5 setgray" : " 0 setgray");
    else
        file.Line(EpsColourString(oddTurn ? EpsColourBar2 : EpsColourBar1));
    const long long xm = Round((x0 + x1) / 2.0);
    auto M = [&](long long x, long long yy) { file.MoveTo(x, yy); };
    auto L = [&](long long x, long long yy) { file.LineTo(x, yy); };
    auto S = [&](long long x, long long yy) { file.LineToStroke(x, yy); };
    // A stroked symbol ends the routine; a filled outline adds to the path and the tests go on.
    auto done = [&] { file.Line("grestore"); };
    // Adds three sides of a rectangle to the path; the closepath at the end supplies the fourth.
    // The offsets are signed, so box(0, -50) hangs below the bar line.
    auto box = [&](int below, int above) {
        M(x0, y + below);
        L(x1, y + below);
        L(x1, y + above);
        L(x0, y + above);
    };

    if (type == "MATRX") {
        file.Line("[8 12] 0 setdash");
        M(x0, y + 25);
        S(x1, y + 25);
        M(x0, y - 25);
        // This line carries its own grestore, so the branch has to return; going on to the closing
        // line would restore a second time.
        file.Line(std::to_string(x1) + ' ' + std::to_string(y - 25) + " lineto stroke grestore");
        return;
    }
    if (type == "QUADR") {
        // The side of the bar shows the sign of the strength: zero or negative stands above the
        // line, positive below. Thin and skew quadrupoles follow the same rule.
        if (QuadK[k] <= 0)
            box(0, 50);
        else
            box(0, -50);
    }
    if (type == "SBEND" || type == "RBEND") box(-50, 50);
    if (type == "THINQ") {
        M(x0, y);
        S(x0, ThinQuadKL[k] <= 0 ? y + 50 : y - 50);
        return done();
    }
    if (type == "SKEWQ" && ShowSkewQuads) {
        if (SkewQuadK[k] <= 0) {
            M(x0, y);
            L(x0, y + 50);
            L(xm, y + 25);
            L(x1, y + 50);
            L(x1, y);
        } else {
            M(x0, y);
            L(x1, y);
            L(x1, y - 50);
            L(xm, y - 25);
            L(x0, y - 50);
        }
    }
    if (type == "SEXTU" && ShowSextupoles) {
        M(x0, y);
        L(xm, y + 50);
        L(x1, y);
        L(xm, y - 50);
    }
    if (type == "MPOLE" && ShowMultipoles) {
        M(x0, y + 50);
        S(x0, y - 50);
        return done();
    }
    if (type == "RFCAV") {
        M(x0, y + 25);
        L(x0, y + 50);
        L(x1, y + 50);
        L(x1, y + 25);
        // A second moveto starts a new subpath without painting the first, so the single stroke at
        // the end draws both brackets.
        M(x0, y - 25);
        L(x0, y - 50);
        L(x1, y - 50);
        S(x1, y - 25);
        return done();
    }
    if (type == "SOLEN" && ShowSolenoids) {
        M(x0, y + 50);
        L(x1, y + 50);
        M(x0, y - 50);
        S(x1, y - 50);
        return done();
    }
    if (type == "MHELB") {
        M(x0, y + 50);
        S(x1, y);
        M(x0, y);
        S(x1, y - 50);
        return done();
    }
    if (type == "MHELQ" || type == "EHELQ") {
        M(x0, y + 50);
        L(x1, y + 25);
        M(x0, y + 25);
        S(x1, y);
        M(x0, y);
        L(x1, y - 25);
        M(x0, y - 25);
        S(x1, y - 50);
        return done();
    }
    auto monitor = [&] {
        M(x0, y + 25);
        L(x1, y + 25);
        M(x0, y - 25);
        L(x1, y - 25);
        M(xm, y + 25);
        L(xm, y + 50);
        M(xm, y - 25);
        S(xm, y - 50);
        done();
    };
    // A combined monitor with both flags set is drawn once, because the first match returns.
    if (ShowHMonitors && (type == "HPU" || type == "HVPU")) return monitor();
    if (ShowVMonitors && (type == "VPU" || type == "HVPU")) return monitor();
    // With both corrector flags set, HVCOR adds the same box twice; the fill covers the same area
    // as for one box.
    if (ShowHCorrectors && (type == "HCORR" || type == "HVCOR")) box(-25, 25);
    if (ShowVCorrectors && (type == "VCORR" || type == "HVCOR")) box(-25, 25);
    if (type == "SCATR") {
        // Replaces the turn colour chosen above, so this symbol looks the same in even and odd
        // turns.
        file.Line(MonochromeOutput ? " 0.5 setgray" : " 0.9 setgray");
        box(-75, 75);
    }
    // A type without a symbol, or one whose show flag is off, arrives here with the empty path
    // left by newpath; closepath and fill then paint nothing, but the grestore is still needed to
    // match the gsave.
    file.Line(" closepath fill grestore");
}

}  // namespace latticor
