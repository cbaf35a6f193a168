// EPS bodies of the Twiss and dispersion plots along s.
#include "eps/EpsTwissPlots.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "eps/EpsPrimitives.h"
#include "eps/EpsWriter.h"

namespace latticor {

namespace {

// x of the unit boundaries of positions first..last: entry j is the end of unit first + j - 1, entry 0 the
// start of unit first. A range of no length puts every boundary on the left edge.
std::vector<long long> BoundaryX(int first, int last) {
    double length = 0;
    for (int i = first; i <= last; ++i) length += UnitLength[i];
    // The guard keeps a range without length from dividing by zero. With the factor 0 each
    // boundary rounds to 200, so the list still has last - first + 2 entries and callers can index
    // it as usual.
    const double sx = length > 0 ? 2000 / length : 0;
    std::vector<long long> xs{200};
    double s = 0;
    for (int i = first; i <= last; ++i) {
        s += UnitLength[i];
        // Rounding is applied to the running sum and not to each unit's width, so rounding errors
        // do not add up along the lattice. Unit lengths 1 and 3 give sx = 500 and the boundaries
        // 200, 700 and 2200.
        xs.push_back(200 + Round(s * sx));
    }
    return xs;
}

// The segment between two curve points whose heights above the axis are given in drawing units; a point
// that is not a number leaves the segment out.
void Segment(TEpsFile& file, int axis, long long x0, double v0, long long x1, double v1) {
    long long y0 = 0, y1 = 0;
    // Both heights are converted before anything is written, so a refused end point leaves no open
    // path behind. Each segment is stroked by itself, which keeps a gap from being bridged by the
    // next one.
    if (!EpsCoordinate(v0, y0) || !EpsCoordinate(v1, y1)) return;
    file.MoveTo(x0, axis + y0);
    file.LineToStroke(x1, axis + y1);
}

// Colours of stored graph k: the Twiss plot pairs the lines by plane, the dispersion plot gives each graph
// one line colour.
TColor TwissColour(int k, bool vertical) {
    if (k == 1) return vertical ? EpsColourLine2 : EpsColourLine1;
    if (k == 2) return vertical ? EpsColourLine4 : EpsColourLine3;
    if (k == 3) return vertical ? EpsColourLine6 : EpsColourLine5;
    // Graph 4 and every higher number share this last colour pair.
    return vertical ? EpsColourLine8 : EpsColourLine7;
}

// Switches two lattice-bar show flags off until the end of the scope.
class HideBarFlags {
public:
    // The old values are saved in the initialiser list, before the body clears the flags.
    HideBarFlags(bool& a, bool& b) : a_(a), b_(b), oldA_(a), oldB_(b) { a_ = b_ = false; }
    ~HideBarFlags() {
        a_ = oldA_;
        b_ = oldB_;
    }
    // A copy would put the flags back when it is destroyed, while the first object still needs
    // them off.
    HideBarFlags(const HideBarFlags&) = delete;
    HideBarFlags& operator=(const HideBarFlags&) = delete;

private:
    bool &a_, &b_;
    bool oldA_, oldB_;
};

void Label(TEpsFile& file, int x, int y, const std::string& text) {
    file.MoveTo(x, y);
    file.Show(text);
}

}  // namespace

// Draws frames, labels, curves and legend in that order. The segment of unit i runs from table
// entry i to i + 1, so the tables must reach last + 1. upperVMax must be positive, and lowerVMax
// too when dispersion is shown; WriteGraphEps checks this before it calls the body.
void EpsTwissPlot(int& status, TEpsFile& file, int first, double upperVMax, double lowerVMax, int last,
                  int graphNumber, int /*positionCount*/, int horzGridIntervals, int vertGridIntervals,
                  bool allGraphs, bool showHorizontal, bool showVertical, bool showDispersion) {
    EpsGraphGrid(file, false, 200, 1000, 0, 2000, 0, 1000, horzGridIntervals, vertGridIntervals);
    if (showDispersion) EpsGraphGrid(file, false, 200, 400, 0, 2000, 400, 400, horzGridIntervals, vertGridIntervals);
    EpsDistanceAxis(file, first, last, true, showDispersion, false, true);

    file.Line("gsave");
    file.Line("/Helvetica findfont 50 scalefont setfont");
    Label(file, 0, 2000, EpsLabel(upperVMax, 3));
    Label(file, 105, 1950, "[m]");
    Label(file, 0, 1500, EpsLabel(upperVMax / 2, 3));
    Label(file, 0, 1000, "   0.0");
    if (showDispersion) {
        Label(file, 0, 800, EpsLabel(lowerVMax, 3));
        Label(file, 105, 750, "[m]");
        Label(file, 0, 400, "   0.0");
        Label(file, 0, 0, EpsLabel(-lowerVMax, 3));
    }
    file.Line("grestore");

    const bool coupled = DisplayCode == "GZ";
    file.Line("gsave");
    file.Line("/Helvetica findfont 55 scalefont setfont");
    Label(file, 600, 2050,
          coupled                ? "Teng-Edwards betatron amplitude functions [m] versus distance [m]"
          : DisplayCode == "GB" ? "Twiss-style bunched-beam beta functions [m] versus distance [m]"
                                 : "Betatron amplitude functions [m] versus distance [m]");
    if (showDispersion)
        Label(file, 600, 850,
              coupled ? "Coupled dispersion functions [m] versus distance [m]"
                      : "Dispersion functions [m] versus distance [m]");
    file.Line("grestore");

    // This graphics state stays open until the legend is finished, so the legend samples take the
    // curves' line width and its words the font set here.
    file.Line("gsave");
    file.LineWidth(GraphLineWidth * 4);
    file.Line("/Helvetica findfont 50 scalefont setfont");
    const std::vector<long long> xs = BoundaryX(first, last);
    // Drawing units per metre. With upperVMax = 20 the beta factor is 50, so a beta of 12 m lies
    // 600 above the axis, at y 1600. sd is used only when dispersion is shown, so an unusable
    // lowerVMax does no harm otherwise.
    const double sb = 1000 / upperVMax, sd = 400 / lowerVMax;
    std::vector<int> drawn;
    // The loop loads each graph into the same global tables before it calls this function, so a
    // graph must be drawn completely here, before the next load replaces it.
    EpsStoredGraphLoop(status, TwissGraphFamily, graphNumber, allGraphs, true, [&](const TStoredGraph& g) {
        drawn.push_back(g.Number);
        for (int i = first; i <= last; ++i) {
            const long long x0 = xs[i - first], x1 = xs[i - first + 1];
            // The clip range limits the curves only; the lattice bar below still covers
            // first..last.
            if (i >= g.ClipFirst && i <= g.ClipLast) {
                if (showHorizontal) {
                    if (MonochromeOutput) {
                        // The solid pattern is set again for each unit because the vertical curve
                        // of the unit before leaves its dashes switched on.
                        file.Line("[] 0 setdash");
                        file.Line("0 0 0 setrgbcolor");
                    } else {
                        file.Line(EpsColourString(TwissColour(g.Number, false)));
                    }
                    Segment(file, 1000, x0, BetaX[i] * sb, x1, BetaX[i + 1] * sb);
                    if (showDispersion) Segment(file, 400, x0, DispX[i] * sd, x1, DispX[i + 1] * sd);
                }
                if (showVertical) {
                    if (MonochromeOutput) {
                        file.Line("[15] 0 setdash");
                        file.Line("0 0 0 setrgbcolor");
                    } else {
                        file.Line(EpsColourString(TwissColour(g.Number, true)));
                    }
                    Segment(file, 1000, x0, BetaZ[i] * sb, x1, BetaZ[i + 1] * sb);
                    if (showDispersion) Segment(file, 400, x0, DispZ[i] * sd, x1, DispZ[i + 1] * sd);
                }
            }
            // The bar is drawn with the first graph alone, so overlaid graphs do not repeat it.
            if (g.FirstOfLoop) {
                EpsLatticeBar(file, static_cast<int>(x0), static_cast<int>(x1), 1000, i, 0, 0);
                if (showDispersion) EpsLatticeBar(file, static_cast<int>(x0), static_cast<int>(x1), 400, i, 0, 0);
            }
        }
    });

    // The last segment may have left dashes or a colour that would carry over into the legend.
    file.Line("[] 0 setdash");
    file.Line("0 0 0 setrgbcolor");
    // The legend stands just below the lowest frame drawn: under y 0 with dispersion, under y 1000
    // without.
    int y = showDispersion ? -50 : 850;
    Label(file, 400, y, "Horizontal");
    Label(file, 1200, y, "Vertical");
    if (MonochromeOutput) {
        file.MoveTo(705, y);
        file.LineToStroke(1000, y);
        file.Line("[15] 0 setdash");
        file.MoveTo(1505, y);
        file.LineToStroke(1800, y);
        file.Line("[] 0 setdash");
    } else {
        for (const int k : drawn) {
            // Graphs 1 to 5 each move the samples down by 12; later ones stay on the line reached.
            // With dispersion, graphs 1 to 7 give y -62, -74, -86, -98, -110, -110, -110. The
            // samples that coincide have the same colours, since TwissColour does not distinguish
            // graphs above 3.
            if (k < 6) y -= 12;
            file.Line(EpsColourString(TwissColour(k, false)));
            file.MoveTo(705, y);
            file.LineToStroke(1000, y);
            file.Line(EpsColourString(TwissColour(k, true)));
            file.MoveTo(1505, y);
            file.LineToStroke(1800, y);
        }
    }
    file.Line("grestore");
}

// Each plane has its own frame, scale and bar, and a plane that is switched off is skipped
// throughout. Its full scale may then be zero, since the factor made from it is never used.
void EpsDispersionPlot(int& status, TEpsFile& file, int first, double upperVMax, double lowerVMax, int last,
                       int graphNumber, int /*positionCount*/, int horzGridIntervals, int vertGridIntervals,
                       bool allGraphs, bool showHorizontal, bool showVertical, bool normalised) {
    if (showHorizontal) EpsGraphGrid(file, false, 200, 1400, 0, 2000, 400, 400, horzGridIntervals, vertGridIntervals);
    if (showVertical) EpsGraphGrid(file, false, 200, 400, 0, 2000, 400, 400, horzGridIntervals, vertGridIntervals);
    EpsDistanceAxis(file, first, last, showHorizontal, showVertical, false, false);
    const char* unit = normalised ? "[m1/2]" : "[m]";
    EpsVerticalAxisNumbers(file, unit, unit, upperVMax, -upperVMax, lowerVMax, -lowerVMax, showHorizontal,
                           showVertical);

    file.Line("gsave");
    file.Line("/Helvetica findfont 55 scalefont setfont");
    if (showHorizontal)
        Label(file, 400, 1850,
              normalised ? "Horizontal normalised dispersion [m1/2] versus distance [m]"
                         : "Horizontal dispersion function [m] versus distance [m]");
    if (showVertical)
        Label(file, 400, 850,
              normalised ? "Vertical normalised dispersion [m1/2] versus distance [m]"
                         : "Vertical dispersion function [m] versus distance [m]");
    file.Line("grestore");

    file.Line("gsave");
    file.LineWidth(GraphLineWidth * 4);
    const std::vector<long long> xs = BoundaryX(first, last);
    const double sh = 400 / upperVMax, sv = 400 / lowerVMax;
    // Height of the curve at position j in drawing units; the normalised dispersion is D / sqrt(beta).
    auto height = [&](const PosTable& disp, const PosTable& beta, double scale, int j) {
        // With D = 2 m, beta = 4 m and a full scale of 2, the normalised value is 1 and the height
        // 200. Beta is not tested here: Segment drops a height that EpsCoordinate refuses, and
        // since neighbouring units share the position, both of their segments go.
        return normalised ? disp[j] * scale / std::sqrt(beta[j]) : disp[j] * scale;
    };
    EpsStoredGraphLoop(status, TwissGraphFamily, graphNumber, allGraphs, true, [&](const TStoredGraph& g) {
        for (int i = first; i <= last; ++i) {
            const long long x0 = xs[i - first], x1 = xs[i - first + 1];
            if (i >= g.ClipFirst && i <= g.ClipLast) {
                // Both planes take the same colour, because their separate frames already tell
                // them apart.
                file.Line(EpsGraphColourLine(g.Number));
                if (showHorizontal)
                    Segment(file, 1400, x0, height(DispX, BetaX, sh, i), x1, height(DispX, BetaX, sh, i + 1));
                if (showVertical)
                    Segment(file, 400, x0, height(DispZ, BetaZ, sv, i), x1, height(DispZ, BetaZ, sv, i + 1));
            }
            if (!g.FirstOfLoop) continue;
            // Each plane's bar shows only that plane's monitors and correctors.
            if (showHorizontal) {
                // The guard needs a name and this block: it must last through the bar call and
                // restore the flags before the vertical bar, which shows the monitors and
                // correctors hidden here.
                HideBarFlags hide(ShowVMonitors, ShowVCorrectors);
                EpsLatticeBar(file, static_cast<int>(x0), static_cast<int>(x1), 1400, i, 0, 0);
            }
            if (showVertical) {
                HideBarFlags hide(ShowHMonitors, ShowHCorrectors);
                EpsLatticeBar(file, static_cast<int>(x0), static_cast<int>(x1), 400, i, 0, 0);
            }
        }
    });
    file.Line("grestore");
}

}  // namespace latticor
