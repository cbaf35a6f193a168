// The EPS body of the longitudinal Twiss plot.
#include "eps/EpsLongTwiss.h"

#include <cmath>
#include <numbers>
#include <string>

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/GraphStore.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "core/PhysicalConstants.h"
#include "core/ShellServices.h"
#include "eps/EpsPrimitives.h"
#include "optics/PhaseEllipses.h"

namespace latticor {

namespace {

// Writes the longitudinal amplitude curve with its lattice bar in the upper half of the page and
// three phase-space boxes below it. EpsLongTwissPlot first writes grids, scales, printed numbers
// and guide lines from the tables as it finds them, then loads the stored graphs one by one and
// draws curve and ellipses from what each load leaves there. The printed numbers must therefore
// come before the first load. EpsLongEllipse converts the box scales of the chosen selector to ds
// and dp/p, so that one ellipse routine serves the three kinds of axes.
constexpr int BoxHalf = 250, BoxY = 495;
// Box centres for the entry, the chosen position and the exit, 750 apart. The boxes are 500 wide
// and so leave gaps of 250 for the numbers beside them.
constexpr int BoxX[3] = {345, 1095, 1845};

long long RoundLL(double x) { return static_cast<long long>(std::llround(x)); }

void TextAt(TEpsFile& file, long long x, long long y, const std::string& text) {
    file.MoveTo(x, y);
    file.Show(text);
}


// The ellipse of position k in the box centred at (cx, cy). The box scales are turned into ds [m] and dp/p
// with dE = beta^2 E_total dp/p and 360 degrees of RF phase per period, as the window draws them.
void EpsLongEllipse(TEpsFile& file, int k, int cx, int cy, double Sds, double Sdt, double Sphi, double Sdp,
                    double SdEdt, double SdEphase, int selector) {
    const int j = MultiTurn && UnitCount > 0 ? ((k - 1) / UnitCount) * UnitCount : 0;
    // The kinetic energy counts per nucleon, hence the mass number: when their product equals the
    // rest mass, gamma is 2 and beta squared is 0.75.
    const double gamma = MassNumber * KinEnergy[k - j] / RestMass + 1;
    const double beta2 = 1 - 1 / (gamma * gamma), beta = std::sqrt(std::fmax(beta2, 0));
    // These are shared globals, so after the plot they hold the values of the last ellipse
    // position handled.
    RelGamma = gamma;
    RelBeta = beta;
    const double total = KinEnergy[k] + RestMass / MassNumber;
    double Xs = Sds, Ys = Sdp;
    if (selector == 2) {
        // Half width in ns times the beam velocity gives metres.
        Xs = Sdt * beta * LightSpeed * 1e-9;
        // The factor 1e-6 takes keV to GeV. For a stopped beam beta2 is zero and the quotient is
        // not finite, which the test below catches.
        Ys = SdEdt * 1e-6 / (beta2 * total);
    } else if (selector == 3) {
        // Degrees become time through the RF period: at 100 MHz, 36 degrees are a tenth of 10 ns,
        // or 1 ns, which is then multiplied by the velocity.
        Xs = Sphi * beta * LightSpeed * 1e-6 / (360 * CommonRFFrequency);
        Ys = SdEphase * 1e-6 / (beta2 * total);
    }
    // A stopped beam or a zero scale has no ellipse to draw.
    if (!(std::fabs(Xs) > 0) || !(std::fabs(Ys) > 0) || !std::isfinite(Xs) || !std::isfinite(Ys) ||
        !(BetaLong[k] > 0) || EmittanceLong[k] < 0)
        return;
    // Page units per physical unit, so that a value equal to the scale reaches the edge of the
    // box, 250 from its centre.
    const double fx = BoxHalf / Xs, fy = BoxHalf / Ys;
    double A = 0, Bs = 0, theta = 0;
    EllipseAxesFromTwiss(A, Bs, theta, BetaLong[k], AlphaLong[k], EmittanceLong[k], SigmasLong);
    // A polygon of 32 points, 11.25 degrees apart in the parameter t. The tilt theta is applied in
    // physical units and the axes are scaled afterwards, since fx and fy differ. Nothing is
    // clipped, so a beam larger than the scales runs over the edge of the box.
    for (int m = 0; m < 32; ++m) {
        const double t = m * std::numbers::pi / 16;
        const double x = cx + A * fx * std::cos(theta) * std::cos(t) - Bs * fx * std::sin(theta) * std::sin(t);
        const double y = cy + A * fy * std::sin(theta) * std::cos(t) + Bs * fy * std::cos(theta) * std::sin(t);
        file.Line(EpsReal(x) + " " + EpsReal(y) + (m == 0 ? " moveto" : " lineto"));
    }
    file.Line(" closepath stroke");
}

}  // namespace

void EpsLongTwissPlot(int& status, TEpsFile& file, double B, double Sds, double Sdt, double Sphi, double Sdp,
                      double SdEdt, double SdEphase, int K, int graphNo, int horzGridIntervals, int vertGridIntervals,
                      int selector, bool allGraphs) {
    status = 0;
    const int n = UnitCount;
    // Position n + 1 is the exit of the last unit, so it is a valid choice.
    K = std::clamp(K, 1, n + 1);
    // The phase axis needs an RF frequency to divide by. With -1 the selector tests below fall
    // through to ds and dp/p.
    if (selector == 3 && !(CommonRFFrequency > 0)) selector = -1;
    EpsGraphGrid(file, false, 200, 1000, 0, 2000, 0, 1000, horzGridIntervals, vertGridIntervals);
    for (int cx : BoxX) EpsGraphGrid(file, false, cx, BoxY, 250, 250, 250, 250, vertGridIntervals, vertGridIntervals);
    EpsDistanceAxis(file, 1, n, true, false, false, true);
    file.Line("gsave");
    file.Line("/Helvetica findfont 50 scalefont setfont");
    // B labels the top of the graph at y = 2000, B / 2 the middle at 1500 and zero the base at
    // 1000.
    TextAt(file, 0, 2000, FitNumber(B, StrFixed(B, 8, DecimalsToFit(8, 2, B)), 23));
    file.MoveTo(105, 1950);
    file.Line("([m]) show");
    TextAt(file, 0, 1500, FitNumber(B / 2, StrFixed(B / 2, 8, DecimalsToFit(8, 2, B / 2)), 23));
    TextAt(file, 0, 1000, "   0.0");
    file.Line("grestore");
    file.Line("gsave");
    file.Line("/Helvetica findfont 40 scalefont setfont");
    const char* across = selector == 2 ? "dt [ns]" : selector == 3 ? "thi [deg]" : selector == -1 ? "ds[m]" : "ds [m]";
    const double S = selector == 2 ? Sdt : selector == 3 ? Sphi : Sds;
    const char* up = selector == 2 || selector == 3 ? "dE [keV]" : "dp/p";
    const double V = selector == 2 ? SdEdt : selector == 3 ? SdEphase : Sdp;
    for (int cx : BoxX) {
        TextAt(file, cx + 142, 520, across);
        TextAt(file, cx - 250, 445, FitNumber(-S, StrFixed(-S, 8, 4), 12));
        TextAt(file, cx + 105, 445, FitNumber(S, StrFixed(S, 8, 4), 12));
    }
    for (int cx : BoxX) {
        TextAt(file, cx + 12, 695, up);
        TextAt(file, cx - 180, 270, FitNumber(-V, StrFixed(-V, 8, 4), 12));
        TextAt(file, cx - 180, 695, FitNumber(V, StrFixed(V, 8, 4), 12));
    }
    file.Line("grestore");
    file.Line("gsave");
    file.Line("/Helvetica findfont 50 scalefont setfont");
    TextAt(file, 295, 150, "Entry");
    TextAt(file, 1795, 150, "Exit");
    TextAt(file, 895, 150, "Position index=" + std::to_string(K));
    file.Line("/Helvetica findfont 40 scalefont setfont");
    // The order here is left, right, middle, unlike BoxX; the two arrays must stay paired, or
    // numbers would stand under the wrong box.
    const int blockX[3] = {45, 1595, 845}, blockK[3] = {1, n + 1, K};
    for (int b = 0; b < 3; ++b) {
        const int k = blockK[b], x = blockX[b];
        TextAt(file, x, 75, "Number of sigma=" + FloatToStr(SigmasLong));
        const double e = EmittanceLong[k];
        TextAt(file, x, 25, "Emittance [pi mm mrad] =" + FitNumber(e, StrFixed(e, 10, 3), 12));
        TextAt(file, x, -25, "Beta-y [m] =" + StrFixedFit(BetaLong[k], 12, 4));
        TextAt(file, x, -75, "Alpha-y =" + StrFixedFit(AlphaLong[k], 12, 5));
    }
    file.Line("grestore");
    file.Line("gsave");
    if (MonochromeOutput) {
        file.Line("0 0 0 setrgbcolor");
    } else {
        file.Line(EpsColourString(EpsColourLine5));
        file.LineWidth(4 * AxisLineWidth);
    }
    // The guide lines start at the box tops, y = 495 + 250 = 745, and end on the base of the graph
    // at 1000. The outer two finish one unit outside the graph, at 199 and 2201, beside its frame.
    file.MoveTo(345, 745);
    file.LineTo(345, 825);
    file.LineTo(199, 825);
    file.LineToStroke(199, 1000);
    file.MoveTo(1845, 745);
    file.LineTo(1845, 825);
    file.LineTo(2201, 825);
    file.LineToStroke(2201, 1000);
    if (!MonochromeOutput) file.Line(EpsColourString(EpsColourLine4));
    // Entry n + 1 of the lengths serves as the total here; 1 replaces a missing one to avoid a
    // division by zero.
    const double total = UnitLength[n + 1] > 0 ? UnitLength[n + 1] : 1;
    // A position halfway along the lattice gives 200 + 1000 = 1200.
    const long long xK = 200 + RoundLL(PathLengthBetween(1, K) * 2000 / total);
    file.MoveTo(1095, 745);
    // Turns at 875 instead of 825, so its horizontal part does not run into those of the outer
    // guides.
    file.LineTo(1095, 875);
    file.LineTo(xK, 875);
    file.LineToStroke(xK, 1000);
    file.Line("grestore");
    file.Line("gsave");
    file.Line("/Helvetica findfont 55 scalefont setfont");
    TextAt(file, 400, 2050, "Longitudinal betatron amplitude function [m] versus distance [m]");
    file.MoveTo(600, 800);
    if (selector == 1) file.Line("(Phase space plots:       dp/p versus ds [m]) show");
    if (selector == 2) file.Line("(Phase space plots:       dE [keV] versus dt [ns]) show");
    if (selector == 3) file.Line("(Phase space plots:       dE [keV] versus thi [deg]) show");
    file.Line("grestore");
    file.Line("gsave");
    file.LineWidth(4 * GraphLineWidth);
    file.Line("/Helvetica findfont 50 scalefont setfont");
    // A beta equal to B reaches the top of the graph, 1000 above the base; larger values go beyond
    // it.
    const double sy = B > 0 ? 1000 / B : 0;
    double L = 0;
    for (int i = 1; i <= n; ++i) L += UnitLength[i];
    const double sx = L > 0 ? 2000 / L : 0;
    const int firstGraph = allGraphs ? 1 : graphNo;
    for (int g = firstGraph; g <= graphNo; ++g) {
        int read = 1, count = 0, first = 1, last = n;
        bool flag = false;
        double hw[9];
        // Only first, last and the read status are used afterwards; the half widths, the count and
        // the flag just fill the argument list.
        LoadTempGraph(read, 400, 400 + g, 0, count, first, last, hw[0], hw[1], hw[2], hw[3], hw[4], hw[5], hw[6],
                      hw[7], hw[8], flag, 1);
        if (read != 1) status = read;
        file.Line(EpsGraphColourLine(g));
        double s = 0;
        for (int i = 1; i <= n; ++i) {
            // Both ends are rounded from the running sum and not from single lengths, so
            // neighbouring pieces share an end point and rounding errors do not add up.
            const long long x0 = 200 + RoundLL(s * sx);
            s += UnitLength[i];
            const long long x1 = 200 + RoundLL(s * sx);
            // Units outside the stored range get no curve, but their length has already been
            // added, so the rest stays in place.
            if (i >= first && i <= last) {
                file.MoveTo(x0, 1000 + RoundLL(BetaLong[i] * sy));
                file.LineToStroke(x1, 1000 + RoundLL(BetaLong[i + 1] * sy));
            }
            // The bar is the same for the graphs, so it is written with the first one.
            if (g == firstGraph) EpsLatticeBar(file, static_cast<int>(x0), static_cast<int>(x1), 1000, i, 0, 0);
        }
        // This order must match BoxX: entry, chosen position, exit.
        const int ks[3] = {1, K, n + 1};
        for (int b = 0; b < 3; ++b)
            EpsLongEllipse(file, ks[b], BoxX[b], BoxY, Sds, Sdt, Sphi, Sdp, SdEdt, SdEphase, selector);
    }
    file.Line("grestore");
}

}  // namespace latticor
