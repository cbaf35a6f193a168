// EPS bodies of the phase-space pair plots, the distributions and the real-space graph.
#include "eps/EpsPhaseSpace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "beam/Envelopes.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "eps/EpsPrimitives.h"
#include "eps/EpsWriter.h"
#include "optics/ArrayStatistics.h"
#include "optics/PhaseEllipses.h"
#include "optics/SigmaMatrices.h"

namespace latticor {

namespace {

// Each graph is a square of 1050 units: the left one spans x = 0 to 1050, the right one 1155 to
// 2205, both y = 0 to 1050. The label and title positions further down are literals laid out for
// these frames, so moving a centre means moving them as well.
constexpr int LeftCentre = 525, RightCentre = 1680, AreaCentreY = 525, Half = 525;

// list holds two-letter codes with a single separator between them, hence the step of 3: "D1 AR
// PO" is tested at offsets 0, 3 and 6. The whole display code is compared, so one that is not
// exactly two characters long matches nothing.
bool IsCode(std::string_view list) {
    const std::string_view code = DisplayCode.view();
    for (std::size_t a = 0; a + 2 <= list.size(); a += 3)
        if (list.substr(a, 2) == code) return true;
    return false;
}

// Drawing units per plotted unit of an axis of full scale full over half units; a zero (or unusable) full
// scale collapses the axis onto its centre instead of dividing by zero.
double ScaleOf(double half, double full) {
    // With half = 525 and full = 0.05 the result is 10500 units per plotted unit, so a value of
    // 0.02 lies 210 units from the centre.
    const double s = half / full;
    return full != 0 && std::isfinite(s) ? s : 0.0;
}

// Round(v) as an integer coordinate; values beyond the page are held far outside it (well within 32 bits),
// a value that is not a number lies at 0.
long long Coord(double v) {
    long long out = 0;
    return EpsCoordinate(v, out) ? out : 0;
}

// A real coordinate held to the same range.
double RealCoord(double v) {
    // Non-finite values are sorted out before the clamp because std::clamp would hand a NaN
    // straight through to the text output.
    if (!std::isfinite(v)) return std::isnan(v) ? 0.0 : (v > 0 ? 1e9 : -1e9);
    return std::clamp(v, -1e9, 1e9);
}

// Opens a gsave that the caller has to close with grestore once its labels are written. The codes
// with one large graph get the bigger font; the pair plots get 40 so that the numbers of two
// graphs fit side by side.
void OpenLabels(TEpsFile& file) {
    file.Line("gsave");
    file.Line(IsCode("D1 AR PO") ? "/Helvetica findfont 50 scalefont setfont"
                                 : "/Helvetica findfont 40 scalefont setfont");
    file.Line(MonochromeOutput ? "0 0 0 setrgbcolor" : EpsColourString(EpsColourTitles));
}

// The move has to come first, since the text is painted from the current point.
void Item(TEpsFile& file, double x, double y, std::string_view text) {
    file.MoveToReal(x, y);
    file.Show(text);
}

// XLeft and XRight are the starting x of the horizontal-axis titles. In each set used they differ
// by 1155, the distance between the two graph centres, so a title sits alike in both graphs. The
// vertical-axis titles use positions of their own and leave these two unread.
struct TTitles {
    const char* Left = "";
    const char* Right = "";
    int XLeft = 915, XRight = 2070;
};

// The axis titles of the pair codes, horizontal (vertical = false) or vertical axes.
TTitles AxisTitles(bool vertical, bool normalised) {
    // The first matching group decides. normalised matters for DP and for the GI group; the
    // remaining groups give the same titles either way, and a code in no group gets the default
    // members.
    if (IsCode("DP")) {
        if (normalised) return vertical ? TTitles{"Dn'x [m1/2]", "Dn'z [m1/2]"} : TTitles{"Dn x [m1/2]", "Dn z [m1/2]", 865, 2020};
        return vertical ? TTitles{"D'x [rad]", "D'z [rad]"} : TTitles{"Dx [m]", "Dz [m]", 890, 2045};
    }
    if (IsCode("GI D2 D3 PM PN")) {
        if (normalised) return vertical ? TTitles{"Xn' [m1/2]", "Zn' [m1/2]"} : TTitles{"Xn [m1/2]", "Zn [m1/2]", 865, 2020};
        return vertical ? TTitles{"x'", "z'"} : TTitles{"x [m]", "z [m]"};
    }
    if (IsCode("AP")) return vertical ? TTitles{"x'", "z'"} : TTitles{"x [m]", "z [m]"};
    if (IsCode("JR JS FJ")) return vertical ? TTitles{"Im. C", "Im. K"} : TTitles{"Re. C", "Re. K"};
    if (IsCode("GC")) return vertical ? TTitles{"a-x", "a-z"} : TTitles{"b-x", "b-z"};
    if (IsCode("EC")) return vertical ? TTitles{"d(BL) [Tm]", "Field [T]"} : TTitles{"x [m]", "Time [s]", 865, 2020};
    return {};
}

// The screen-colour translation of a particle colour: every matching screen colour writes its line.
void ParticleColourLines(TEpsFile& file, int colour) {
    // The stored colour is a signed int while the screen colours are compared as 32-bit unsigned
    // values, so it is converted once here.
    const std::uint32_t c = static_cast<std::uint32_t>(colour);
    const struct {
        std::uint32_t Screen;
        const char* Line;
    } table[] = {{ScreenColourLine1, "0 0 0 setrgbcolor"},       {ScreenColourLine2, "0 0 1 setrgbcolor"},
                 {ScreenColourLine3, "1 0 1 setrgbcolor"},       {ScreenColourLine4, "1 1 0 setrgbcolor"},
                 {ScreenColourLine5, "0 1 0 setrgbcolor"},       {ScreenColourLine6, "1 0 0 setrgbcolor"},
                 {ScreenColourLine7, "0 1 1 setrgbcolor"},       {ScreenColourLine8, "1 0.5 1 setrgbcolor"},
                 {ScreenColourGeneralLine, "0.5 0.5 1 setrgbcolor"}};
    // The table is walked to its end without a break. Should two screen colours be equal, both
    // lines are written and the later one takes effect; with no match nothing is written and the
    // colour set before stays in force.
    for (const auto& e : table)
        if (e.Screen == c) file.Line(e.Line);
}

// A particle counts as lost when its colour equals the screen background. The drawing loops skip
// it by this test, so giving a live particle that colour would remove it from the plots.
bool Lost(int i) { return static_cast<std::uint32_t>(ParticleInfo[i].Colour) == ScreenColourBackground; }

// A filled square of side 2 * h whose lower left corner is (x, y), reals or integers.
void Square(TEpsFile& file, double x, double y, double side, bool real) {
    // side is the full edge length: x = 734 with side 2 covers 734 to 736. The corners run lower
    // left, upper left, upper right, lower right, and closepath supplies the last edge. With real
    // = false the corners are cut to integers, which suits callers that pass whole numbers.
    file.Line(" newpath ");
    const double px[4] = {x, x, x + side, x + side}, py[4] = {y, y + side, y + side, y};
    for (int k = 0; k < 4; ++k) {
        const char* op = k == 0 ? " moveto" : " lineto";
        if (real)
            file.Line(EpsReal(px[k]) + ' ' + EpsReal(py[k]) + op);
        else
            file.Line(std::to_string(static_cast<long long>(px[k])) + ' ' +
                      std::to_string(static_cast<long long>(py[k])) + op);
    }
    file.Line("closepath fill");
}

// The tunes (phases) of the off-momentum orbits against dp/p in the two graphs of the tune window's dp/p view:
// a square per orbit (the larger one on momentum) joined by a line in the order of dp/p; with space charge,
// the last orbit's tune shifted point. The vertical axes run from vMin at the lower frame edge to vMax.
void DrawMomentumPoints(TEpsFile& file, double hL, double vL, double vMinL, double hR, double vR, double vMinR,
                        bool showLeft, bool showRight) {
    // The main window has no dp/p view, and without off-axis orbits there is nothing to plot.
    const std::string_view window = WorkingWindow.view();
    if (window == "main" || OffAxisCount < 1) return;
    // Tunes are plotted for the ring window of a closed ring; otherwise the phase advance itself
    // is plotted. shown() turns a phase into a tune by dividing by 2 pi, so 12.566 becomes about
    // 2.
    const bool tunes = window == "ring" && ClosedRing;
    const bool spaceCharge = IncoherentSpaceChargeOn || CoherentSpaceChargeOn;
    const int n = UnitCount;
    auto shown = [&](double mu) { return tunes ? 0.5 * mu / std::numbers::pi : mu; };
    auto panel = [&](int centre, double hMax, double vMax, double vMin, bool horizontal) {
        if (hMax == 0 || vMax == vMin) return;  // an axis of zero width: frame and numbers only
        struct TPt {
            long long X, Y;
        };
        // The horizontal axis is symmetric about the graph centre, but the vertical one starts at
        // the lower frame edge: q = vMin gives 0 and q = vMax gives 1050. With vMin = 0.2 and vMax
        // = 0.4 a tune of 0.3 lands at 525. The divisions rely on the zero-width test above.
        auto pixel = [&](double dpp, double q) {
            return TPt{centre + Coord(dpp * Half / hMax), Coord((q - vMin) * 2 * Half / (vMax - vMin))};
        };
        std::vector<TPt> points;
        for (int i = 1; i <= OffAxisCount; ++i) {
            const TOrbitRecord& r = OffAxisOrbits[i];
            points.push_back(pixel(r.DpP, shown(horizontal ? r.PhaseX : r.PhaseZ)));
        }
        // Sorting by x keeps the joining line from doubling back. Orbits that round to the same x
        // keep their table order because the sort is stable.
        std::stable_sort(points.begin(), points.end(), [](const TPt& a, const TPt& b) { return a.X < b.X; });
        // The list is grown to two entries before index 1 is written, as a single orbit leaves it
        // with one, and is then cut to two. Index 1 takes the phase from entry n + 1 of the phase
        // tables, at the dp/p of the last orbit.
        if (spaceCharge) {
            points.resize(std::max<std::size_t>(points.size(), 2));
            points[1] = pixel(OffAxisOrbits[OffAxisCount].DpP, shown(horizontal ? MuX[n + 1] : MuZ[n + 1]));
            points.resize(2);
        }
        file.Line(MonochromeOutput ? " 0 setgray" : EpsColourString(EpsColourLine1));
        for (const TPt& q : points) {
            // On momentum is judged after rounding: with hMax = 0.01 a dp/p of 0.000005 is 0.26
            // units from the centre, rounds to the centre and gets the 30-unit square. Others get
            // 20 units, and with space charge both points do.
            const long long h = !spaceCharge && q.X == centre ? 15 : 10;
            Square(file, static_cast<double>(q.X - h), static_cast<double>(q.Y - h), 2.0 * h, false);
        }
        // One point gets its square but no line. In the loop below the last point is left out
        // because LineToStroke adds it and paints the path; with exactly two points the loop body
        // does not run.
        if (points.size() < 2) return;
        file.Line(MonochromeOutput ? " 0 setgray" : EpsColourString(EpsColourLine5));
        file.MoveTo(points.front().X, points.front().Y);
        for (std::size_t k = 1; k + 1 < points.size(); ++k) file.LineTo(points[k].X, points[k].Y);
        file.LineToStroke(points.back().X, points.back().Y);
    };
    // The left graph takes the horizontal phases and the right graph the vertical ones, each with
    // its own limits.
    if (showLeft) panel(LeftCentre, hL, vL, vMinL, true);
    if (showRight) panel(RightCentre, hR, vR, vMinR, false);
}

// The number of whole turns before position p, counted in units. Positions start at 1, hence p -
// 1: with UnitCount = 100, p = 100 gives 0, p = 101 gives 100 and p = 250 gives 200, so p minus
// the offset runs from 1 to 100. Without multi-turn tracking, or with no units, it is 0, which
// also avoids dividing by zero.
int TurnOffset(int p) { return MultiTurn && UnitCount > 0 ? ((p - 1) / UnitCount) * UnitCount : 0; }

// "x y op" with both coordinates in the real form, held to the page range.
void RealPoint(TEpsFile& file, double x, double y, const char* op) {
    file.Line(EpsReal(RealCoord(x)) + ' ' + EpsReal(RealCoord(y)) + op);
}

// A closed outline of 32 points (X0 + c1 cos phi - s2 sin phi, Y0 + s1 cos phi + c2 sin phi), phi = k pi / 16:
// an ellipse of semi-axes a1, a2 tilted by theta, with c1 = a1 cos theta, s1 = a1 sin theta, c2 = a2 cos theta,
// s2 = a2 sin theta in drawing units.
void EllipseOutline(TEpsFile& file, double x0, double y0, double c1, double s1, double c2, double s2) {
    // k = 0 gives the tip of the first axis, (x0 + c1, y0 + s1), and k = 8 the tip of the second,
    // (x0 - s2, y0 + c2). The 32nd side, back to the start, comes from closepath.
    for (int k = 0; k < 32; ++k) {
        const double phi = k * std::numbers::pi / 16;
        RealPoint(file, x0 + c1 * std::cos(phi) - s2 * std::sin(phi), y0 + s1 * std::cos(phi) + c2 * std::sin(phi),
                  k == 0 ? " moveto" : " lineto");
    }
    file.Line(" closepath stroke");
}

// The frames reach Half to every side of their centre, which matches the scales that ScaleOf(Half,
// ...) gives the curves.
void Grids(TEpsFile& file, bool showLeft, bool showRight, int h, int v) {
    if (showLeft) EpsGraphGrid(file, false, LeftCentre, AreaCentreY, Half, Half, Half, Half, h, v);
    if (showRight) EpsGraphGrid(file, false, RightCentre, AreaCentreY, Half, Half, Half, Half, h, v);
}

}  // namespace

// Writes the end numbers and titles of the horizontal axes inside one gsave/grestore pair, so font
// and colour do not reach later drawing. For D1, AR and PO there is a single graph of 2000 units:
// the left limits are used and the show flags and right limits are ignored. Otherwise the labels
// sit 50 units below the axis line at y = 525.
void EpsPhaseAxisLabelsX(TEpsFile& file, double leftMax, double leftMin, double rightMax, double rightMin,
                         bool showLeft, bool showRight, bool normalised) {
    OpenLabels(file);
    auto number = [](double v) { return FitNumber(v, EpsLabel(v, 5), 6); };
    if (IsCode("D1 AR PO")) {
        Item(file, 12, 950, number(leftMin));
        Item(file, 1825, 950, number(leftMax));
        Item(file, 1850, 1025, "x [m]");
    } else {
        const TTitles t = AxisTitles(false, normalised);
        if (showLeft) {
            Item(file, 0, 475, number(leftMin));
            Item(file, 865, 475, number(leftMax));
            Item(file, t.XLeft, 550, t.Left);
        }
        if (showRight) {
            Item(file, 1155, 475, number(rightMin));
            Item(file, 2045, 475, number(rightMax));
            Item(file, t.XRight, 550, t.Right);
        }
    }
    file.Line("grestore");
}

// Mind the argument order: here the show flags come before the limits, whereas EpsPhaseAxisLabelsX
// takes them after. In both, each maximum comes before its minimum. The single-graph codes ignore
// the flags and the right limits here too.
void EpsPhaseAxisLabelsY(TEpsFile& file, bool showLeft, bool showRight, double leftMax, double leftMin,
                         double rightMax, double rightMin, bool normalised) {
    OpenLabels(file);
    auto number = [](double v) { return FitNumber(v, EpsLabel(v, 5), 9); };
    if (IsCode("D1 AR PO")) {
        Item(file, 1024, 12, number(leftMin));
        Item(file, 1024, 1950, number(leftMax));
        Item(file, 850, 1950, "z [m]");
    } else {
        const TTitles t = AxisTitles(true, normalised);
        if (showLeft) {
            Item(file, 365, 1000, number(leftMax));
            Item(file, 365, 12, number(leftMin));
            Item(file, 550, 1000, t.Left);
        }
        if (showRight) {
            // For EC the labels of the right graph move from beside its centre line at x = 1680 to
            // its left frame edge at 1155.
            const bool ec = IsCode("EC");
            Item(file, ec ? 1180 : 1520, 1000, number(rightMax));
            Item(file, ec ? 1180 : 1520, 12, number(rightMin));
            Item(file, ec ? 1390 : 1705, 1000, t.Right);
        }
    }
    file.Line("grestore");
}

// Despite their names, the upper limits belong to the left graph and the lower ones to the right
// graph. Grids, axis numbers and titles come first; the display code then selects the content:
// coupling vectors, the dp/p points, or curves from the stored graphs. leftVMin and rightVMin
// count for QP alone, the other codes having vertical axes symmetric about zero. status starts at
// 0 and is then handed to the stored-graph loop.
void EpsPhaseSpacePlot(int& status, TEpsFile& file, double upperVMax, double lowerVMax, double leftVMin,
                       double rightVMin, double upperHMax, double lowerHMax, int graphNumber,
                       int horzGridIntervals, int vertGridIntervals, bool allGraphs, bool showLeft,
                       bool showRight, bool normalised, bool showFitVectors) {
    status = 0;
    const bool qp = IsCode("QP"), coupling = IsCode("JR JS FJ");
    if (coupling) normalised = false;
    Grids(file, showLeft, showRight, horzGridIntervals, vertGridIntervals);
    EpsPhaseAxisLabelsX(file, upperHMax, -upperHMax, lowerHMax, -lowerHMax, showLeft, showRight, normalised);
    EpsPhaseAxisLabelsY(file, showLeft, showRight, upperVMax, qp ? leftVMin : -upperVMax, lowerVMax,
                        qp ? rightVMin : -lowerVMax, normalised);

    // The titles have a gsave/grestore pair of their own, so their 50-unit font ends before the
    // curves and tags begin.
    file.Line("gsave");
    file.Line("/Helvetica findfont 50 scalefont setfont");
    auto title = [&](int x, int y, const std::string& text) {
        file.MoveTo(x, y);
        file.Show(text);
    };
    if (IsCode("DP")) {
        if (showLeft)
            normalised ? title(155, 1100, "Horizontal normalised dispersion]") : title(315, 1100, "Horizontal dispersion]");
        if (showRight)
            normalised ? title(1310, 1100, "Vertical normalised dispersion") : title(1470, 1100, "Vertical dispersion");
    } else if (IsCode("GI")) {
        if (showLeft)
            normalised ? title(25, 1100, "Horizontal normalised phase-space trajectory")
                       : title(155, 1100, "Horizontal phase-space trajectory");
        if (showRight)
            normalised ? title(1205, 1100, "Vertical normalised phase-space trajectory")
                       : title(1310, 1100, "Vertical phase-space trajectory");
    } else if (coupling) {
        if (showLeft)
            DiffResSummed ? title(50, 1100, "Diff. resonance Qx-Qz=p summed over all p")
                          : title(155, 1100, "Difference resonance Qx-Qz=" + std::to_string(DiffResonanceP));
        if (showRight)
            SumResSummed ? title(1155, 1100, "Sum resonance Qx+Qz=p summed over all p")
                         : title(1310, 1100, "Sum resonance Qx+Qz=" + std::to_string(SumResonanceP));
    } else if (IsCode("GC")) {
        if (showLeft) title(109, 1060, "Horizontal W-vector, W=b+ja");
        if (showRight) title(1270, 1060, "Vertical W-vector, W=b+ja");
    }
    file.Line("grestore");

    file.Line("gsave");
    file.LineWidth(4 * GraphLineWidth);
    // Each graph has its own scales, and an axis without a usable full scale gets 0, which draws
    // its values on the centre line.
    const double sxL = ScaleOf(Half, upperHMax), syL = ScaleOf(Half, upperVMax);
    const double sxR = ScaleOf(Half, lowerHMax), syR = ScaleOf(Half, lowerVMax);
    // Serves both directions; for vertical values centre is AreaCentreY. The offset is rounded
    // before the centre is added: 0.02 at a scale of 10500 gives 210 + 525 = 735.
    auto X = [](double v, double s, int centre) { return Coord(v * s) + centre; };

    if (coupling) {
        const TCouplingData& cd = CouplingData;
        const bool tags = cd.ShowTags;
        file.Line("/Helvetica findfont 40 scalefont setfont");
        file.Line(MonochromeOutput ? " 0 setgray" : EpsColourString(EpsColourLine4));
        // A vector from the graph centre to (re, im), with its label at the truncated midpoint.
        auto fromCentre = [&](int cx, double re, double im, double sx, double sy, const char* tag, bool finalTag) {
            const long long ex = X(re, sx, cx), ey = X(im, sy, AreaCentreY);
            file.MoveTo(cx, AreaCentreY);
            file.LineToStroke(ex, ey);
            if (!tags) return;
            // The final tag keeps the half unit in x, while the initial tag is cut to integers:
            // between 525 and 800 the x is 662.5 for the final tag and 662 for the initial one.
            // The y is cut in both.
            if (finalTag) {
                file.Line(EpsReal((cx + ex) * 0.5) + ' ' + std::to_string((AreaCentreY + ey) / 2) + " moveto");
            } else {
                file.MoveTo((cx + ex) / 2, (AreaCentreY + ey) / 2);
            }
            file.Show(tag);
        };
        if (showLeft) fromCentre(LeftCentre, cd.InitialReC, cd.InitialImC, sxL, syL, "Initial", false);
        if (showRight) fromCentre(RightCentre, cd.InitialReK, cd.InitialImK, sxR, syR, "Initial", false);
        // JR and JS stop after the initial vectors; FJ adds the fit contributions and the final
        // vectors on top.
        if (IsCode("FJ")) {
            file.Line(MonochromeOutput ? " 0.40 setgray" : EpsColourString(EpsColourLine7));
            if (showFitVectors) {
                // Components of a contribution set: 1, 2 change C (re, im); 3, 4 change K.
                const bool on[7] = {false, CoupFitDiff, CoupFitDiff, CoupFitSum, CoupFitSum, CoupFitTunes, CoupFitTunes};
                // Lays the contributions head to tail, starting at the tip of the initial vector.
                // reComp = 1 reads components 1 and 2, reComp = 3 reads 3 and 4. A set that is
                // switched off draws nothing but is still added to the running sum, and px, py
                // stay at the last drawn tip. So from 1.0, with 0.1 in a set that is off and then
                // 0.2 in one that is on, a single vector runs from 1.0 to 1.3.
                auto chain = [&](bool show, int cx, double re0, double im0, int reComp, double sx, double sy) {
                    if (!show) return;
                    long long px = X(re0, sx, cx), py = X(im0, sy, AreaCentreY);
                    double re = re0, im = im0;
                    for (int k = 1; k <= 6; ++k) {
                        re += cd.FitContribution[k][reComp];
                        im += cd.FitContribution[k][reComp + 1];
                        if (!on[k]) continue;
                        const long long ex = X(re, sx, cx), ey = X(im, sy, AreaCentreY);
                        file.MoveTo(px, py);
                        file.LineToStroke(ex, ey);
                        if (tags) {
                            file.MoveToReal((px + ex) * 0.5, (py + ey) * 0.5);
                            file.Show(std::to_string(k));
                        }
                        px = ex;
                        py = ey;
                    }
                };
                chain(showLeft, LeftCentre, cd.InitialReC, cd.InitialImC, 1, sxL, syL);
                chain(showRight, RightCentre, cd.InitialReK, cd.InitialImK, 3, sxR, syR);
            }
            // Drawn after the chain, so the final vector lies over the contributions where they
            // cross.
            file.Line(MonochromeOutput ? " 0 setgray" : EpsColourString(EpsColourLine6));
            if (showLeft) fromCentre(LeftCentre, cd.FinalReC, cd.FinalImC, sxL, syL, "Final", true);
            if (showRight) fromCentre(RightCentre, cd.FinalReK, cd.FinalImK, sxR, syR, "Final", true);
        }
    } else if (qp) {
        DrawMomentumPoints(file, upperHMax, upperVMax, leftVMin, lowerHMax, lowerVMax, rightVMin, showLeft, showRight);
    } else {
        // The family number goes to the stored-graph loop and also tells point() which tables to
        // read: 400 the dispersion, 200 the orbit, anything else the result pairs. The two uses
        // have to stay in step.
        const int family = IsCode("DP") ? 400 : IsCode("GI") ? 200 : 475;
        EpsStoredGraphLoop(status, family, graphNumber, allGraphs, false, [&](const TStoredGraph& g) {
            if (!g.Read) return;  // nothing to walk
            file.Line(MonochromeOutput ? " 0 setgray" : EpsGraphColourLine(g.Number));
            // Fetches the position and slope of both planes at entry i, counted from 1. Orbit and
            // result tables interleave them, position at 2i - 1 and slope at 2i, so i = 3 reads
            // elements 5 and 6; the dispersion has separate arrays. Normalising works on the
            // fetched values in place, before any scaling.
            auto point = [&](int i, double& x, double& xp, double& z, double& zp) {
                if (family == 400) {
                    x = DispX[i], xp = DispPrimeX[i], z = DispZ[i], zp = DispPrimeZ[i];
                    if (normalised) NormalisedDispersion(x, xp, z, zp, i);
                } else if (family == 200) {
                    x = OrbitX[2 * i - 1], xp = OrbitX[2 * i], z = OrbitZ[2 * i - 1], zp = OrbitZ[2 * i];
                    if (normalised) NormaliseCoords(x, xp, z, zp, i, TurnOffset(i));
                } else {
                    x = ResultPairsX[2 * i - 1], xp = ResultPairsX[2 * i];
                    z = ResultPairsZ[2 * i - 1], zp = ResultPairsZ[2 * i];
                }
            };
            double x0, xp0, z0, zp0;
            point(g.ClipFirst, x0, xp0, z0, zp0);
            // The walk goes one entry past ClipLast, so the tables must be filled that far:
            // ClipFirst = 1 and ClipLast = 3 read entries 1 to 4 and draw three segments.
            for (int i = g.ClipFirst + 1; i <= g.ClipLast + 1; ++i) {
                double x1, xp1, z1, zp1;
                point(i, x1, xp1, z1, zp1);
                if (showLeft) {
                    file.MoveTo(X(x0, sxL, LeftCentre), X(xp0, syL, AreaCentreY));
                    file.LineToStroke(X(x1, sxL, LeftCentre), X(xp1, syL, AreaCentreY));
                }
                if (showRight) {
                    file.MoveTo(X(z0, sxR, RightCentre), X(zp0, syR, AreaCentreY));
                    file.LineToStroke(X(z1, sxR, RightCentre), X(zp1, syR, AreaCentreY));
                }
                // The end of this segment becomes the start of the next, so each entry is fetched
                // and normalised once.
                x0 = x1, xp0 = xp1, z0 = z1, zp0 = zp1;
            }
        });
    }
    file.Line("grestore");
}

// Draws the chamber walls as vertical lines over the full graph height. sxL and sxR must be the
// horizontal scales used for the particles, or the walls will not line up with them. The wall
// tables are read at the position reduced by turnOffset, the lower or left wall at 2p - 1 and the
// upper or right wall at 2p.
void EpsPhaseWallLines(TEpsFile& file, int position, int turnOffset, double sxL, double sxR, bool showLeft,
                       bool showRight) {
    file.Line("gsave");
    file.LineWidth(4 * WallLineWidth);
    file.Line(MonochromeOutput ? "0 0 0 setrgbcolor" : EpsColourString(EpsColourPipe));
    const int p = position - turnOffset;
    double left = WallsX[2 * p - 1], right = WallsX[2 * p], lower = WallsZ[2 * p - 1], upper = WallsZ[2 * p];
    // These are the codes for which EpsDistributionPlot normalises the particles, so the walls
    // need the same transformation. Only the transformed positions are drawn; a vertical line has
    // no use for the slope.
    if (IsCode("D3 PN")) {
        double dummy = 0;
        NormaliseCoords(left, dummy, lower, dummy, position, 0);
        NormaliseCoords(right, dummy, upper, dummy, position, 0);
    }
    // A wall beyond the frame is left out, as it could run into the neighbouring graph: 0.06 on a
    // full scale of 0.05 lands at 525 + 630 = 1155, the left edge of the right graph. A wall
    // exactly on the frame is still drawn.
    auto wall = [&](double w, double s, int centre) {
        const long long x = Coord(w * s) + centre;
        if (x < centre - Half || x > centre + Half) return;
        file.Line(std::to_string(x) + " 0 moveto");
        file.Line(std::to_string(x) + " 1050 lineto stroke");
    };
    if (showLeft) wall(left, sxL, LeftCentre), wall(right, sxL, LeftCentre);
    if (showRight) wall(lower, sxR, RightCentre), wall(upper, sxR, RightCentre);
    file.Line("grestore");
}

// Draws grids, numbers, titles and walls first and the points or ellipses last, so the beam lies
// on top. normalised affects titles and labels, and for AP the ellipses, while the points are
// transformed according to the display code (D3 or PN). The two have to agree for the titles to
// fit the picture.
void EpsDistributionPlot(TEpsFile& file, int mapPoints, double upperVMax, double lowerVMax, double upperHMax,
                         double lowerHMax, int position, int particleCount, int horzGridIntervals,
                         int vertGridIntervals, bool showLeft, bool showRight, bool normalised, bool showWall) {
    Grids(file, showLeft, showRight, horzGridIntervals, vertGridIntervals);
    EpsPhaseAxisLabelsX(file, upperHMax, -upperHMax, lowerHMax, -lowerHMax, showLeft, showRight, normalised);
    EpsPhaseAxisLabelsY(file, showLeft, showRight, upperVMax, -upperVMax, lowerVMax, -lowerVMax, normalised);
    file.Line("gsave");
    file.Line("/Helvetica findfont 50 scalefont setfont");
    // For AP the flag is passed on as the coupled argument of EpsPhaseSpaceEllipses, so it must
    // not turn the titles into normalised ones.
    const bool n = normalised && !IsCode("AP");
    if (showLeft) Item(file, n ? 155 : 315, 1100, n ? "Horizontal normalised phase space" : "Horizontal phase space");
    if (showRight) Item(file, n ? 1310 : 1470, 1100, n ? "Vertical normalised phase space" : "Vertical phase space");
    file.Line("grestore");
    const double sxL = ScaleOf(Half, upperHMax), syL = ScaleOf(Half, upperVMax);
    const double sxR = ScaleOf(Half, lowerHMax), syR = ScaleOf(Half, lowerVMax);
    if (showWall) EpsPhaseWallLines(file, position, TurnOffset(position), sxL, sxR, showLeft, showRight);
    file.Line("gsave");
    const bool norm = IsCode("D3 PN");
    // Takes its coordinates by value, so normalising leaves the particle tables untouched. The
    // 2-unit square is centred on the rounded point: 735 gives 734 to 736.
    auto squares = [&](double x, double xp, double z, double zp) {
        if (norm) NormaliseCoords(x, xp, z, zp, position, 0);
        if (showLeft)
            Square(file, RealCoord(Coord(x * sxL) - 1.0 + LeftCentre), RealCoord(Coord(xp * syL) - 1.0 + AreaCentreY), 2, true);
        if (showRight)
            Square(file, RealCoord(Coord(z * sxR) - 1.0 + RightCentre), RealCoord(Coord(zp * syR) - 1.0 + AreaCentreY), 2, true);
    };
    // A single particle is shown by its recorded map points; any other count goes to the branch
    // below, with one square pair per particle. Both loops are capped at the table size, so a
    // larger count reads no further than the table.
    if (IsCode("PM PN") && particleCount == 1) {
        file.Line(MonochromeOutput ? " 0 setgray" : "1 0 0 setrgbcolor");
        for (int i = 1; i <= std::min(mapPoints, MaxMapPoints); ++i)
            squares(MapPoints[i].X, MapPoints[i].XP, MapPoints[i].Z, MapPoints[i].ZP);
    } else if (IsCode("D2 D3 PM PN")) {
        if (MonochromeOutput) file.Line(" 0 setgray");
        for (int i = 1; i <= std::min(particleCount, MaxParticles); ++i) {
            if (Lost(i)) continue;
            // The colour has to be set before each particle's squares, as neighbours in the table
            // may differ; in monochrome one gray setting before the loop is enough.
            if (!MonochromeOutput) ParticleColourLines(file, ParticleInfo[i].Colour);
            squares(ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i]);
        }
    } else if (IsCode("AP")) {
        file.Line(MonochromeOutput ? " 0 setgray" : "1 0 0 setrgbcolor");
        EpsPhaseSpaceEllipses(file, position, showLeft, showRight, normalised, sxL, syL, sxR, syR);
    }
    file.Line("grestore");
}

// clipFirst and clipLast act as point counts here, not as the ends of a range: the first limits
// the points from ResultPairsX in the left graph, the second the pairs drawn in both graphs.
void EpsSeparatrixPoints(TEpsFile& file, int clipFirst, int clipLast, double upperVMax, double lowerVMax,
                         double upperHMax, double lowerHMax, bool showLeft, bool showRight) {
    const double sxL = ScaleOf(Half, upperHMax), syL = ScaleOf(Half, upperVMax);
    const double sxR = ScaleOf(Half, lowerHMax), syR = ScaleOf(Half, lowerVMax);
    // Points up to 20 percent beyond full scale are kept: with 0.05 the limit is 0.06. A NaN fails
    // the comparison and is dropped as well.
    auto within = [](double v, double range) { return std::fabs(v) <= 1.2 * range; };
    auto square = [&](double u, double up, double sx, double sy, double centre) {
        Square(file, RealCoord(Coord(u * sx) - 1.0 + centre), RealCoord(Coord(up * sy) - 1.0 + AreaCentreY), 2, true);
    };
    file.Line("gsave");
    if (showLeft) {
        file.Line(MonochromeOutput ? " 0 setgray" : "1 0 0 setrgbcolor");
        for (int k = 1; k <= std::min(clipFirst, 2000); ++k) {
            const double x = ResultPairsX[2 * k - 1], xp = ResultPairsX[2 * k];
            if (within(x, upperHMax) && within(xp, upperVMax)) square(x, xp, sxL, syL, LeftCentre);
        }
    }
    file.Line(MonochromeOutput ? " 0 setgray" : "0 0 1 setrgbcolor");
    auto pairs = [&](int first, int last) {
        for (int k = first; k <= last; ++k) {
            const double x = ResultPairsLong[2 * k - 1], xp = ResultPairsLong[2 * k];
            const double z = ResultPairsZ[2 * k - 1], zp = ResultPairsZ[2 * k];
            // One coordinate out of range drops the pair from both graphs, even if the other plane
            // would fit.
            if (!within(x, upperHMax) || !within(xp, upperVMax) || !within(z, lowerHMax) || !within(zp, lowerVMax))
                continue;
            if (showLeft) square(x, xp, sxL, syL, LeftCentre);
            if (showRight) square(z, zp, sxR, syR, RightCentre);
        }
    };
    pairs(1, std::min(clipLast, 1000));
    // This second block is read whatever clipLast is, so entries 1001 to 1251 need values of their
    // own; a pair left at zero would be drawn on the graph centres.
    pairs(1001, 1251);
    file.Line("grestore");
}

// The scales are those of the surrounding plot, in drawing units per plotted unit. Envelope
// centres are read at the full position p, dispersion and result pairs at pk, the position within
// one turn.
void EpsPhaseSpaceEllipses(TEpsFile& file, int position, bool showLeft, bool showRight, bool coupled, double sxL,
                           double syL, double sxR, double syR) {
    file.Line("gsave");
    file.Line(MonochromeOutput ? "0 0 0 setrgbcolor" : "1 0 0 setrgbcolor");
    const int p = position, pk = p - TurnOffset(p);
    TBeamEllipse h, v;
    BeamEllipseTwiss(p, pk, coupled, h, v);
    // One plane: the central ellipse and, with dispersion and a momentum spread, the two displaced ones.
    auto plane = [&](const TBeamEllipse& e, double sigmas, double centre, double disp, double spreadPart, double sx,
                     double sy, int areaCentre) {
        // The conditions are written as negated comparisons so that a NaN in beta or emittance
        // also ends the plane without an outline.
        if (!e.Valid || !(e.Beta > 0) || !(e.Eps >= 0)) return;
        double a1 = 0, a2 = 0, t = 0;
        EllipseAxesFromTwiss(a1, a2, t, e.Beta, e.Alpha, e.Eps, sigmas);
        if (!std::isfinite(a1) || !std::isfinite(a2) || !std::isfinite(t)) return;
        // The first axis points along (cos t, sin t), the second along (-sin t, cos t). Horizontal
        // parts (c1, s2) therefore take sx and vertical parts (s1, c2) take sy, which keeps the
        // outline right when the two axes have different scales.
        const double c1 = a1 * std::cos(t) * sx, s1 = a1 * std::sin(t) * sy;
        const double c2 = a2 * std::cos(t) * sy, s2 = a2 * std::sin(t) * sx;
        EllipseOutline(file, areaCentre + centre * sx, AreaCentreY, c1, s1, c2, s2);
        // The displaced ellipses need both dispersion and a momentum part; without either they
        // would not stand for an offset beam. They are shifted along the position axis and keep
        // the same shape.
        if (disp == 0 || spreadPart == 0) return;
        EllipseOutline(file, areaCentre + (centre - spreadPart) * sx, AreaCentreY, c1, s1, c2, s2);
        EllipseOutline(file, areaCentre + (centre + spreadPart) * sx, AreaCentreY, c1, s1, c2, s2);
    };
    if (showLeft) plane(h, SigmasX, EnvelopeCentreX[p], DispX[pk], ResultPairsX[2 * pk], sxL, syL, LeftCentre);
    if (showRight) plane(v, SigmasZ, EnvelopeCentreZ[p], DispZ[pk], ResultPairsZ[2 * pk], sxR, syR, RightCentre);
    file.Line("grestore");
}

namespace {

// The chamber of position, quadrant by quadrant, at s drawing units per metre about (1000, 1000).
void EpsChamberOutline(TEpsFile& file, int position, double s) {
    file.Line("gsave");
    file.LineWidth(4 * WallLineWidth);
    file.Line(MonochromeOutput ? "0 0 0 setrgbcolor" : EpsColourString(EpsColourPipe));
    const int p = position;
    const double left = WallsX[2 * p - 1], right = WallsX[2 * p], lower = WallsZ[2 * p - 1], upper = WallsZ[2 * p];
    // Centre and half sizes in drawing units. With s = 10000, left = -0.03 and right = 0.05, cx is
    // 1100 and hw is 400, so the chamber spans 700 to 1500.
    const long long cx = Coord(0.5 * s * (left + right)) + 1000, cz = Coord(0.5 * s * (lower + upper)) + 1000;
    const long long hw = Coord((right - left) * s * 0.5), hh = Coord((upper - lower) * s * 0.5);
    // Point k of 64 round the chamber, counted from the right end through the top. The height
    // follows from the cosine: sqrt(1 - c^2) for E, and close to the cube root of 1 - |c|^3 for S.
    // At k = 8, c is 0.7071 and the height factor 0.7071 for E but about 0.865 for S, which bulges
    // further into the corner. The lower bound of 0 catches rounding just below zero under the
    // root.
    auto arc = [&](char shape, int k, long long& x, long long& z) {
        const double a = k * std::numbers::pi / 32, c = std::cos(a);
        const double f = shape == 'E' ? std::sqrt(std::max(0.0, 1 - c * c))
                                      : std::exp(0.33333 * std::log(1 - std::fabs(c * c * c)));
        x = Coord(cx + hw * c);
        z = Coord(a <= std::numbers::pi ? cz + hh * f : cz - hh * f);
    };
    const char shapes[4] = {ChamberShape1[p], ChamberShape2[p], ChamberShape3[p], ChamberShape4[p]};
    struct TCorner {
        long long Ax, Az, Bx, Bz, Cx, Cz;  // R: A, corner B, C; D: A, C
        long long Ex, Ez;                  // start of the arcs
        int K0, K1;
        bool EndAtC;  // S arcs that end on the axis
        long long Sx, Sz;
    };
    // The order is upper right, lower right, lower left, upper left, and the four shape letters
    // are matched to it by index. Ex, Ez is the arc point just before K0: quadrant 1 starts at the
    // bottom, which is k = 48, and goes on with 49 to 64. Changing K0 therefore means changing the
    // start point too.
    const TCorner q[4] = {
        {cx, cz + hh, cx + hw, cz + hh, cx + hw, cz, cx + hw, cz, 1, 16, false, 0, 0},
        {cx, cz - hh, cx + hw, cz - hh, cx + hw, cz, cx, cz - hh, 49, 64, true, cx + hw, cz},
        {cx - hw, cz, cx - hw, cz - hh, cx, cz - hh, cx - hw, cz, 33, 48, true, cx, cz - hh},
        {cx, cz + hh, cx - hw, cz + hh, cx - hw, cz, cx, cz + hh, 17, 32, true, cx - hw, cz},
    };
    for (int k = 0; k < 4; ++k) {
        const TCorner& c = q[k];
        switch (shapes[k]) {
            case 'R':
                file.MoveTo(c.Ax, c.Az);
                file.LineTo(c.Bx, c.Bz);
                file.LineToStroke(c.Cx, c.Cz);
                break;
            case 'D':
                file.MoveTo(c.Ax, c.Az);
                file.LineToStroke(c.Cx, c.Cz);
                break;
            case 'E':
            case 'S': {
                const bool super = shapes[k] == 'S';
                file.MoveTo(c.Ex, c.Ez);
                // The super-ellipse meets the horizontal axis at k = 32 and 64: those points are written
                // explicitly, never through the logarithm of zero.
                const int last = super && (k == 1 || k == 3) ? c.K1 - 1 : c.K1;
                for (int j = c.K0; j <= last; ++j) {
                    long long x, z;
                    arc(shapes[k], j, x, z);
                    file.LineTo(x, z);
                }
                // Supplies the end points left out of the loop for the lower right and upper left
                // quadrants. In the lower left one it repeats the point reached at k = 48, which
                // changes nothing visible.
                if (super && c.EndAtC) file.LineTo(c.Sx, c.Sz);
                file.Line(" stroke");
                break;
            }
            // Any other letter leaves its quadrant without an outline.
            default: break;
        }
    }
    file.Line("grestore");
}

}  // namespace

// s is the scale of the real-space graph, the same for both directions. Draws the beam as an
// ellipse or a rectangle about the envelope centre and, for an unbunched beam with momentum spread
// and dispersion, two displaced copies joined by lines.
void EpsRealSpaceBeamShape(TEpsFile& file, int position, bool coupled, bool elliptical, double s) {
    file.Line("gsave");
    file.Line(MonochromeOutput ? "0 0 0 setrgbcolor" : "1 0 0 setrgbcolor");
    const int p = position, pk = p - TurnOffset(p);
    // The odd entries of the result pairs are the half widths of the beam; the even ones, read
    // further down, are the displacements of the two copies.
    const double left = EnvelopeCentreX[p] - ResultPairsX[2 * pk - 1], right = EnvelopeCentreX[p] + ResultPairsX[2 * pk - 1];
    const double lower = EnvelopeCentreZ[p] - ResultPairsZ[2 * pk - 1], upper = EnvelopeCentreZ[p] + ResultPairsZ[2 * pk - 1];
    // a2 comes out negative for a positive half height. Both shapes are symmetric about their
    // centre, so this just reverses the direction in which the outline is run through.
    double a1 = (right - left) / 2, a2 = (lower - upper) / 2, t = 0;
    bool shape = true;
    if (coupled) {
        // The x-z correlation of the beam; a sub-matrix without a real emittance has no shape.
        double eps = 0, beta = 0, alpha = 0;
        shape = TwissFromSigma2(eps, beta, alpha, Sigma11[pk], Sigma13[pk], Sigma33[pk]) == TwissFromSigmaDone;
        if (shape) {
            // The axes are requested for a factor of 1.0 and then multiplied by SigmasX and
            // SigmasZ, since the function takes one factor for both.
            EllipseAxesFromTwiss(a1, a2, t, beta, alpha, eps * 1e6, 1.0);
            a1 *= SigmasX;
            a2 *= SigmasZ;
        }
    }
    // A shape that cannot be computed is skipped below, but the closing grestore is still written,
    // so the graphics state stays balanced.
    shape = shape && std::isfinite(a1) && std::isfinite(a2) && std::isfinite(t);
    const double c1 = a1 * std::cos(t) * s, s1 = a1 * std::sin(t) * s, c2 = a2 * std::cos(t) * s,
                 s2 = a2 * std::sin(t) * s;
    auto draw = [&](double xc, double zc) {
        if (elliptical) {
            EllipseOutline(file, xc, zc, c1, s1, c2, s2);
            return;
        }
        // The corners are the centre plus or minus the axis vectors (c1, s1) and (-s2, c2), taken
        // in turn round the rectangle so that its sides do not cross.
        RealPoint(file, xc + c1 + s2, zc + s1 - c2, " moveto");
        RealPoint(file, xc + c1 - s2, zc + s1 + c2, " lineto");
        RealPoint(file, xc - c1 - s2, zc - s1 + c2, " lineto");
        RealPoint(file, xc - c1 + s2, zc - s1 - c2, " lineto");
        file.Line(" closepath stroke");
    };
    if (shape) {
        draw(1000 + s * (left + right) / 2, 1000 + s * (lower + upper) / 2);
        const double px = ResultPairsX[2 * pk], pz = ResultPairsZ[2 * pk];
        if (!BunchedBeam && MomentumSpread[p] != 0 && (DispX[pk] != 0 || DispZ[pk] != 0)) {
            // A momentum deviation shifts the beam in both planes at once, so the two copies lie
            // at opposite points, centre plus (px, pz) and centre minus (px, pz), not at four
            // corners.
            const double x1 = 1000 + s * (EnvelopeCentreX[p] + px), z1 = 1000 + s * (EnvelopeCentreZ[p] + pz);
            const double x2 = 1000 + s * (EnvelopeCentreX[p] - px), z2 = 1000 + s * (EnvelopeCentreZ[p] - pz);
            draw(x1, z1);
            draw(x2, z2);
            if (!MonochromeOutput) file.Line("1 0 1 setrgbcolor");
            // Four parallel lines between the two displaced centres, 2 and 3 units above and below
            // the direct connection, leave a narrow gap in the middle. In monochrome they stay
            // black like the shapes.
            for (int dz : {3, 2, -2, -3}) {
                RealPoint(file, x1, z1 + dz, " moveto");
                RealPoint(file, x2, z2 + dz, " lineto stroke");
            }
        }
    }
    file.Line("grestore");
}

// One graph of 2000 units centred on (1000, 1000), with vMax as full scale both ways, so chamber
// and beam keep their true proportions. The chamber is drawn before the beam so that it lies
// underneath.
void EpsRealSpacePlot(TEpsFile& file, int mapPoints, int position, double vMax, int particleCount,
                      int gridIntervals, bool showWall, bool coupled, bool elliptical) {
    const double s = ScaleOf(1000, vMax);
    EpsGraphGrid(file, false, 1000, 1000, 1000, 1000, 1000, 1000, gridIntervals, gridIntervals);
    EpsPhaseAxisLabelsX(file, vMax, -vMax, vMax, -vMax, true, false, false);
    EpsPhaseAxisLabelsY(file, true, false, vMax, -vMax, vMax, -vMax, false);
    file.Line("gsave");
    file.Line("/Helvetica findfont 70 scalefont setfont");
    file.MoveTo(495, 2050);
    file.Show(IsCode("AR") ? "Beam Ellipses in Real Space" : "Beam Distribution in Real Space");
    file.Line("grestore");
    if (showWall) EpsChamberOutline(file, position, s);
    // AR shows the computed beam shape alone; mapPoints and particleCount have no effect for it.
    if (IsCode("AR")) {
        EpsRealSpaceBeamShape(file, position, coupled, elliptical, s);
        return;
    }
    // The 4-unit square is centred on the rounded point: x = 0.02 with vMax = 0.05 gives 400,
    // hence 1398 to 1402.
    auto square = [&](double x, double z) { Square(file, Coord(x * s) - 2 + 1000, Coord(z * s) - 2 + 1000, 4, false); };
    // PO with one particle shows its map points and with several the particles, while D1 shows the
    // particles for any count. With a count of zero PO leaves the graph empty.
    if (IsCode("PO") && particleCount == 1) {
        file.Line("gsave");
        file.Line(MonochromeOutput ? " 0 setgray" : "1 0 0 setrgbcolor");
        for (int i = 1; i <= std::min(mapPoints, MaxMapPoints); ++i) square(MapPoints[i].X, MapPoints[i].Z);
        file.Line("grestore");
    } else if (IsCode("D1") || (IsCode("PO") && particleCount > 1)) {
        file.Line("gsave");
        if (MonochromeOutput) file.Line(" 0 setgray");
        for (int i = 1; i <= std::min(particleCount, MaxParticles); ++i) {
            if (Lost(i)) continue;
            if (!MonochromeOutput) ParticleColourLines(file, ParticleInfo[i].Colour);
            square(ParticleX[2 * i - 1], ParticleZ[2 * i - 1]);
        }
        file.Line("grestore");
    }
}

}  // namespace latticor
