// EPS body of the trajectory, closed-orbit and envelope plots along s.
#include "eps/EpsProfilePlots.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/PhysicalConstants.h"
#include "eps/EpsCurveKit.h"
#include "eps/EpsPrimitives.h"
#include "eps/EpsWriter.h"

namespace latticor {

namespace {


// Draws quantities along s in one or two stacked graphs with axes at 1400 and 400. EpsProfilePlot
// writes frames, numbers and titles first, then gives EpsStoredGraphLoop a callback that turns the
// global result tables into line segments for each stored graph. The display code selects the
// texts, the stored family and the curves in three separate places, which have to agree when a
// code is added or changed. Pair tables are flat and count from 1, and First and Second are the
// way to read their two members.
double First(const PosPairTable& t, int k) { return t[2 * k - 1]; }
// Pair k occupies elements 2k - 1 and 2k, so pair 3 is elements 5 and 6.
double Second(const PosPairTable& t, int k) { return t[2 * k]; }

// Relativistic beta of the reference particle of unit k, left in RelGamma and RelBeta.
double BetaOf(int k) {
    // Kinetic energy is held per nucleon, hence the factor MassNumber against the rest mass of the
    // whole particle. A kinetic energy equal to the rest mass gives gamma 2 and beta 0.866; zero
    // energy gives gamma 1 and beta 0.
    RelGamma = MassNumber * KinEnergy[k] / RestMass + 1;
    // The lower bound of 0 keeps the root real should gamma come out below 1.
    RelBeta = std::sqrt(std::max(0.0, 1 - 1 / (RelGamma * RelGamma)));
    return RelBeta;
}

// TextsOf fills this by position, so the order of the fields must match its braces. LowerTitleX is
// the starting x of the lower title; the long GK title starts further left, at 600.
struct TCodeTexts {
    const char* Upper;
    const char* Lower;
    const char* UpperTitle;
    const char* UpperTitleNorm;
    const char* LowerTitle;
    const char* LowerTitleNorm;
    int LowerTitleX;
};

TCodeTexts TextsOf(std::string_view code, bool normalised) {
    const char* u = normalised ? "[m1/2]" : "[m]";
    if (code == "GH")
        return {u, u, "Horizontal beam trajectory", "Horizontal normalised trajectory", "Vertical beam trajectory",
                "Vertical normalised trajectory", 800};
    if (code == "GO")
        return {u, u, "Horizontal closed orbit", "Horizontal normalised closed orbit", "Vertical closed orbit",
                "Vertical normalised closed orbit", 800};
    if (code == "GK")
        return {"[m]", "[o/oo]", "Lead/lag [m] wrt synchronous particle", "Lead/lag [m] wrt synchronous particle",
                "Relative momentum deviation wrt synchronous particle",
                "Relative momentum deviation wrt synchronous particle", 600};
    if (code == "GE")
        return {"[m]", "[m]", "Horizontal beam envelopes", "Horizontal beam envelopes", "Vertical beam envelopes",
                "Vertical beam envelopes", 800};
    // What remains are the longitudinal envelopes, which have no lower graph, so their lower
    // titles are empty.
    const char* unit = code == "E6" ? "[ns]" : code == "E7" ? "[deg]" : code == "E8" ? "[dp/p]" : code == "E9" ? "[keV]" : "[m]";
    return {unit, unit, "Longtudinal beam envelope", "Longtudinal beam envelope", "", "", 800};
}

int FamilyOf(std::string_view code) {
    // GH and GK are two views of the same stored trajectories and therefore share a family.
    if (code == "GH" || code == "GK") return 200;
    if (code == "GO") return 250;
    return 500;
}

}  // namespace

void EpsWallProfile(TEpsFile& file, int position, int wrapOffset, double x0, double x1, double su, double sl,
                    int last, bool showUpper, bool showLower, bool normalised) {
    file.Line("gsave");
    file.LineWidth(WallLineWidth * 4);
    file.Line(MonochromeOutput ? "0 0 0 setrgbcolor" : EpsColourString(EpsColourPipe));
    const int k = position - wrapOffset;
    auto outline = [&](const PosPairTable& walls, const PosTable& beta, int member, int axis, double scale) {
        auto w = [&](int j) { return member == 1 ? First(walls, j) : Second(walls, j); };
        // The outline runs from a at x0 to b at x1, then steps vertically to c, the wall of the
        // next unit. Without normalisation a equals b, so the wall is flat within a unit, and at
        // the last position c equals b and there is no step.
        double a = w(k), b = w(k), c = position < last ? w(k + 1) : w(k);
        if (normalised) {
            // A normalised wall slopes inside a unit because beta differs at its ends: a wall at
            // 0.04 m gives 0.02 where beta is 4 and 0.01 where it is 16.
            a = w(k) / std::sqrt(beta[k]);
            b = w(k) / std::sqrt(beta[k + 1]);
            c = w(k + 1) / std::sqrt(beta[k + 1]);
        }
        long long ya = 0, yb = 0, yc = 0;
        // A wall normalised by a beta function that is not positive is left out.
        if (!EpsCoordinate(a * scale, ya) || !EpsCoordinate(b * scale, yb) || !EpsCoordinate(c * scale, yc)) return;
        file.Line(EpsReal(x0) + " " + std::to_string(axis + ya) + " moveto");
        file.Line(EpsReal(x1) + " " + std::to_string(axis + yb) + " lineto");
        file.Line(EpsReal(x1) + " " + std::to_string(axis + yc) + " lineto stroke");
    };
    if (showUpper) outline(WallsX, BetaX, 1, 1400, su);
    if (showLower) outline(WallsZ, BetaZ, 1, 400, sl);
    if (showUpper) outline(WallsX, BetaX, 2, 1400, su);
    if (showLower) outline(WallsZ, BetaZ, 2, 400, sl);
    file.Line("grestore");
}

void EpsProfilePlot(int& status, TEpsFile& file, int first, double upperVMax, double lowerVMax, int last,
                    int graphNumber, int /*positionCount*/, int horzGridIntervals, int vertGridIntervals,
                    bool allGraphs, bool wall, bool showUpper, bool showLower, bool normalised) {
    const std::string_view code = DisplayCode.view();
    const bool longEnvelope = code.size() == 2 && code[0] == 'E' && code[1] >= '5' && code[1] <= '9';
    // These codes show a single quantity, which takes the upper graph whatever showUpper says.
    if (longEnvelope) showLower = false;
    const bool upperDrawn = showUpper || longEnvelope;
    if (upperDrawn) EpsGraphGrid(file, false, 200, 1400, 0, 2000, 400, 400, horzGridIntervals, vertGridIntervals);
    if (showLower) EpsGraphGrid(file, false, 200, 400, 0, 2000, 400, 400, horzGridIntervals, vertGridIntervals);
    EpsDistanceAxis(file, first, last, upperDrawn, showLower, true, false);
    const TCodeTexts t = TextsOf(code, normalised);
    // Only the printed numbers are multiplied: a GK scale of 0.005 is labelled 5 per mille, while
    // the curves and sl stay in dp/p.
    const double lowerFactor = code == "GK" ? 1000 : 1;
    EpsVerticalAxisNumbers(file, t.Upper, t.Lower, upperVMax, -upperVMax, lowerFactor * lowerVMax,
                           -lowerFactor * lowerVMax, upperDrawn, showLower);

    file.Line("gsave");
    file.Line("/Helvetica findfont 55 scalefont setfont");
    if (upperDrawn) Label(file, 800, 1850, normalised ? t.UpperTitleNorm : t.UpperTitle);
    if (showLower) Label(file, t.LowerTitleX, 850, normalised ? t.LowerTitleNorm : t.LowerTitle);
    file.Line("grestore");
    // The note stands inside the bounding box: between the frames when the lower graph is shown, else just
    // under the upper frame.
    if (LinearTrajectory) {
        file.Line(std::string("600 ") + (showLower ? "905" : "955") + "  moveto");
        file.Show("Note: Linear optics");
    }

    file.Line("gsave");
    file.LineWidth(GraphLineWidth * 4);
    // Unit i lies between xs[i - first] and xs[i - first + 1], so the range needs one more
    // boundary than it has positions.
    const std::vector<long long> xs = BoundaryX(first, last, true);
    // Full scale is 400 drawing units: with upperVMax 0.02, a value of 0.01 lands 200 above the
    // axis.
    const double su = 400 / upperVMax, sl = 400 / lowerVMax;
    const bool stems = code == "GO" && StatusFlags[MonitorOrbitValid];
    // Gives the number of positions in the turns before i. With 50 units, position 50 gives 0 and
    // position 51 gives 50, that is unit 1 of the next turn.
    auto wrapOf = [](int i) { return MultiTurn && UnitCount > 0 ? ((i - 1) / UnitCount) * UnitCount : 0; };
    // The curves of the code at position j (unit j - w): each a value in the unit the axis shows.
    auto curves = [&](bool upper, int j, int w, int kinematicsAt) {
        std::vector<double> v;
        // Orbits and centres are read by the running position j, optics and envelope widths by the
        // unit k. At the end of a turn j is i + 1 while w still belongs to i, so k reaches
        // UnitCount + 1 and the unit tables need that extra entry.
        const int k = j - w;
        if (code == "GH" || code == "GO") {
            const double u = upper ? First(OrbitX, j) : First(OrbitZ, j);
            v.push_back(normalised ? u / std::sqrt(upper ? BetaX[k] : BetaZ[k]) : u);
        } else if (code == "GK") {
            v.push_back(upper ? First(OrbitLong, j) : Second(OrbitLong, j));
        } else if (code == "GE") {
            const double c = upper ? EnvelopeCentreX[j] : EnvelopeCentreZ[j];
            const PosPairTable& r = upper ? ResultPairsX : ResultPairsZ;
            const double b = First(r, k), m = Second(r, k);
            // The pair widens the centre in two stages, by m and then by b: centre 1, m 2 and b 5
            // give -6, -1, 1, 3 and 8.
            v = {c - m - b, c - m, c, c + m, c + m + b};
        } else if (code == "E5" || code == "E6" || code == "E7") {
            const double c = EnvelopeCentreLong[j], h = First(ResultPairsLong, k);
            v = {c - h, c, c + h};
            if (code != "E5") {
                // No time or phase where the particle does not move (beta 0): the points are left out.
                const double beta = BetaOf(kinematicsAt);
                // Length becomes time through the velocity: 1 m at beta 0.5 is about 6.67 ns. The
                // factor 3.6e8 is 360 degrees times 1e6, so the frequency is in MHz; at 1 MHz the
                // same metre is 2.4 degrees.
                const double f = code == "E6" ? 1e9 / (beta * LightSpeed)
                                              : 3.6e8 * CommonRFFrequency / (beta * LightSpeed);  // 360 deg per period
                for (double& x : v) x = beta > 0 ? x * f : NAN;
            }
        } else {
            const double c = EnvelopeMomentumOffset[j], d = Second(ResultPairsLong, k);
            v = {c - d, c, c + d};
            if (code == "E9") {
                // dE = beta^2 E_total dp/p [keV], E_total the total energy per nucleon [GeV].
                const double beta = BetaOf(kinematicsAt);
                const double total = KinEnergy[kinematicsAt] + RestMass / MassNumber;
                // The 1e6 turns GeV into keV: dp/p 0.001 with beta squared 0.75 and a total energy
                // of 2 GeV gives 1500 keV per nucleon.
                for (double& x : v) x = x * 1e6 * beta * beta * total;
            }
        }
        return v;
    };
    EpsStoredGraphLoop(status, FamilyOf(code), graphNumber, allGraphs, false, [&](const TStoredGraph& g) {
        // The half-widths of the stored graph replace the global ones and are not put back
        // afterwards.
        ElemHalfWidthSext = g.HalfWidths[2];
        ElemHalfWidthRF = g.HalfWidths[3];
        ElemHalfWidthSolenoid = g.HalfWidths[4];
        ElemHalfWidthThinLens = g.HalfWidths[5];
        ElemHalfWidthMonitor = g.HalfWidths[6];
        ElemHalfWidthEBend = g.HalfWidths[7];
        ElemHalfWidthEQuad = g.HalfWidths[8];
        int clipFirst = g.ClipFirst;
        if (code == "GH" || code == "GK") {
            // The first member of pair 5003 of OrbitX carries the start position of the
            // trajectory, not an orbit value. It is limited to 1..5003 before the cast, and a
            // non-finite value becomes 1.
            const double start = OrbitX[2 * 5003 - 1];
            StartPosition = std::isfinite(start) ? static_cast<int>(Round(std::fmax(1, std::fmin(5003, start)))) : 1;
            // Nothing is drawn ahead of the start: start 40 with ClipFirst 1 begins the curves at
            // 40.
            clipFirst = std::max(clipFirst, StartPosition);
        }
        file.Line(EpsGraphColourLine(g.Number));
        for (int i = first; i <= last; ++i) {
            const int w = wrapOf(i);
            const long long x0 = xs[i - first], x1 = xs[i - first + 1];
            // The clip range limits the curves only; the lattice bar and the walls below still
            // cover first..last.
            if (i >= clipFirst && i <= g.ClipLast) {
                for (const bool upper : {true, false}) {
                    if (upper ? !upperDrawn : !showLower) continue;
                    const int axis = upper ? 1400 : 400;
                    const double scale = upper ? su : sl;
                    // Both ends use the wrap offset and the energy of unit i. They return the same
                    // number of values in the same order, which lets the loop below join them by
                    // index.
                    const std::vector<double> a = curves(upper, i, w, i - w);
                    const std::vector<double> b = curves(upper, i + 1, w, i - w);
                    if (stems) {
                        Segment(file, axis, x0, 0, x0, b[0] * scale);
                        continue;
                    }
                    for (std::size_t c = 0; c < a.size(); ++c) Segment(file, axis, x0, a[c] * scale, x1, b[c] * scale);
                }
            }
            // Bar and walls are written with one graph only, so overlaid graphs do not paint them
            // again.
            if (!g.FirstOfLoop) continue;
            const int turn = UnitCount > 0 ? w / UnitCount : 0;
            if (upperDrawn) {
                // The upper bar goes without vertical monitors and correctors and the lower one
                // without horizontal ones; combined types still appear through the flag that
                // remains.
                HideBarFlags hide(ShowVMonitors, ShowVCorrectors);
                EpsLatticeBar(file, static_cast<int>(x0), static_cast<int>(x1), 1400, i, w, turn);
            }
            if (showLower) {
                HideBarFlags hide(ShowHMonitors, ShowHCorrectors);
                EpsLatticeBar(file, static_cast<int>(x0), static_cast<int>(x1), 400, i, w, turn);
            }
            if (wall) EpsWallProfile(file, i, w, static_cast<double>(x0), static_cast<double>(x1), su, sl, last,
                                     upperDrawn, showLower, normalised);
        }
    });
    file.Line("grestore");
}

}  // namespace latticor
