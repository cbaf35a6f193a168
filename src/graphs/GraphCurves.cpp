// Curves of beam quantities along the lattice and in phase-space panels, bar charts, chamber walls and the
// chamber cross-section of a unit: the drawing routines of the trajectory, orbit and envelope plots.
#include <cmath>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/PhysicalConstants.h"
#include "graphs/GraphKit.h"
#include "graphs/Wnd_Grph.h"
#include "optics/ArrayStatistics.h"

namespace latticor {

namespace {
// Draws beam curves, phase-space curves, bars and chamber walls on a canvas. The routines select
// the pen, turn values into pixels, mostly through GraphToPixel, and join them with MoveTo and
// LineTo; those that run along the lattice add up UnitLength from s0. Positions may run over
// several turns while the lattice tables cover one, so TurnOffset folds an index back into the
// first turn. Pair tables hold two numbers per position, read through First and Second. BetaAt
// overwrites the globals RelGamma and RelBeta, so drawing some curves changes them.
double First(const PosPairTable& t, int k) { return t[2 * k - 1]; }
// Positions count from 1: for k = 3 the pair lies at elements 5 and 6.
double Second(const PosPairTable& t, int k) { return t[2 * k]; }
// Relativistic beta of the reference particle at one-turn position k (left in RelGamma and RelBeta).
double BetaAt(int k) {
    // KinEnergy is per nucleon and RestMass is for the whole particle, hence the factor
    // MassNumber. A kinetic energy equal to the rest energy gives gamma 2 and beta 0.866; zero
    // kinetic energy gives beta 0.
    RelGamma = 1 + MassNumber * KinEnergy[k] / RestMass;
    RelBeta = std::sqrt(std::max(0.0, 1 - 1 / (RelGamma * RelGamma)));
    return RelBeta;
}
}  // namespace

// Number of positions in the full turns before i, so that i minus the offset lies in 1 to
// UnitCount. With 100 units, i = 100 gives 0, i = 101 gives 100 and i = 250 gives 200. It is 0 for
// a single turn, and the test on UnitCount also prevents a division by zero.
int TGraphWindow::TurnOffset(int i) { return MultiTurn && UnitCount > 0 ? ((i - 1) / UnitCount) * UnitCount : 0; }

// Value of the quantity named by code. Index i may run over several turns and addresses the orbits
// and envelope centres; k is the matching one-turn position for beta functions, energies and
// envelope pairs. The normalised flag affects codes X and Z alone.
double TGraphWindow::ProfileValue(char code, int i, int k, bool normalised) const {
    // Five lines around the centre c, from lowest to highest: with c = 2, a = 1 and b = 3 they are
    // -2, -1, 2, 5 and 6. The letters A to E and F to J map to which = 0 to 4.
    auto centre = [&](const PosTable& centreTable, const PosPairTable& pairs, int which) {
        const double c = centreTable[i], a = First(pairs, k), b = Second(pairs, k);
        switch (which) {
            case 0: return c - (b + a);
            case 1: return c - b;
            case 2: return c;
            case 3: return c + b;
            default: return c + (b + a);
        }
    };
    auto longitudinal = [&](int which) {  // K U L: lead/lag envelope [m]
        const double c = EnvelopeCentreLong[i], a = First(ResultPairsLong, k);
        return which == 0 ? c + a : which == 1 ? c : c - a;
    };
    auto momentum = [&](int which) {  // Q § R: momentum envelope
        const double c = EnvelopeMomentumOffset[i], b = Second(ResultPairsLong, k);
        return which == 0 ? c + b : which == 1 ? c : c - b;
    };
    switch (code) {
        case 'X': return normalised ? First(OrbitX, i) / std::sqrt(BetaX[k]) : First(OrbitX, i);
        case 'Z': return normalised ? First(OrbitZ, i) / std::sqrt(BetaZ[k]) : First(OrbitZ, i);
        case 'A': case 'B': case 'C': case 'D': case 'E': return centre(EnvelopeCentreX, ResultPairsX, code - 'A');
        case 'F': case 'G': case 'H': case 'I': case 'J': return centre(EnvelopeCentreZ, ResultPairsZ, code - 'F');
        case 'K': return longitudinal(0);
        case 'U': return longitudinal(1);
        case 'L': return longitudinal(2);
        // Time [ns] of the lead or lag.
        case 'M': return longitudinal(0) * 1e9 / (BetaAt(k) * LightSpeed);
        // Length over speed gives seconds, and 1e9 makes nanoseconds: 0.3 m at beta 1 is about 1
        // ns.
        case 'V': return longitudinal(1) * 1e9 / (BetaAt(k) * LightSpeed);
        case 'N': return longitudinal(2) * 1e9 / (BetaAt(k) * LightSpeed);
        // RF phase [deg]: 360 degrees per RF period, phase = 360 f ds / v.
        case 'O': return longitudinal(0) * 3.6e8 * CommonRFFrequency / (BetaAt(k) * LightSpeed);
        // The factor 3.6e8 is 360 degrees times 1e6, so the frequency is in MHz. At beta 1 and 100
        // MHz, 0.3 m is about 36 degrees.
        case 'W': return longitudinal(1) * 3.6e8 * CommonRFFrequency / (BetaAt(k) * LightSpeed);
        case 'P': return longitudinal(2) * 3.6e8 * CommonRFFrequency / (BetaAt(k) * LightSpeed);
        case 'Q': return momentum(0);
        case '\xA7': return momentum(1);
        case 'R': return momentum(2);
        // Energy deviation [keV]: dE = beta^2 E_total dp/p with E_total the total energy per nucleon.
        case 'S': case '&': case 'T': {
            const double b = BetaAt(k), total = KinEnergy[k] + RestMass / MassNumber;
            // The factor 1e6 turns GeV into keV: dp/p = 0.001 at beta 1 and 10 GeV total gives
            // 10000 keV.
            return momentum(code == 'S' ? 0 : code == '&' ? 1 : 2) * 1e6 * b * b * total;
        }
        case 'Y': return First(OrbitLong, i);
        // A code without a case lands here and is scaled to per mille. DrawProfileCurve scales
        // vMax for codes missing from its letter list, so a new case must be added to that list
        // too.
        default: return Second(OrbitLong, i) * 1000;
    }
}

void TGraphWindow::DrawProfileCurve(TCanvas& canvas, const TPenSpec& pen, int start, int end, int clipFirst,
                                    int clipLast, double s0, char code, bool normalised, int x0, int axisY, int width,
                                    int halfHeight, double hMin, double hMax, double vMax) {
    SelectPen(canvas, pen);
    // The slope of the longitudinal orbit is drawn in per mille, its full scale with it.
    if (std::string_view("XZABCDEFGHIJKULMVNOWPQRST&Y\xA7").find(code) == std::string_view::npos) vMax *= 1000;
    // A value that is not a number (a normalisation by beta 0, a time at beta 0) leaves a gap in the curve.
    double s = s0;
    int x = 0, y = 0;
    // A value that is not finite is replaced by 0 for the pixel conversion, and valid keeps the
    // pen from drawing to it.
    double v = ProfileValue(code, start, start - TurnOffset(start), normalised);
    bool valid = std::isfinite(v);
    GraphToPixel(x0, width, s, valid ? v : 0, axisY, halfHeight, hMin, hMax, vMax, x, y);
    canvas.MoveTo(x, y);
    for (int i = start; i <= end; ++i) {
        const int o = TurnOffset(i);
        s += UnitLength[i - o];
        const bool prevValid = valid;
        // The offset is that of unit i, not of i + 1. With 100 units and i = 100 this reads
        // position 101, the exit of the last unit, rather than position 1 of the next turn, so the
        // one-turn tables need UnitCount + 1 positions.
        v = ProfileValue(code, i + 1, i + 1 - o, normalised);
        valid = std::isfinite(v);
        GraphToPixel(x0, width, s, valid ? v : 0, axisY, halfHeight, hMin, hMax, vMax, x, y);
        // A segment needs both ends valid, so one bad point removes the two segments that meet
        // there. Units outside the clip range still add to s, which keeps the rest of the curve in
        // place.
        if (valid && prevValid && i >= clipFirst && i <= clipLast) canvas.LineTo(x, y);
        else canvas.MoveTo(x, y);
    }
}

void TGraphWindow::DrawPhaseSpaceCurve(TCanvas& canvas, const TPenSpec& pen, int start, int end, char code,
                                       bool normalised, int x0, int axisY, int width, int halfHeight, double hMax,
                                       double vMax) {
    SelectPen(canvas, pen);
    const PosPairTable& t = code == 'X' ? OrbitX : code == 'Z' ? OrbitZ : OrbitLong;
    // Set by point() as a side effect, so the loop must save it before it asks for the next point.
    bool valid = true;
    auto point = [&](int k) {
        double u = First(t, k), up = Second(t, k);
        if (normalised) {
            if (code == 'X') NormaliseX(u, up, k, 0);
            else if (code == 'Z') NormaliseZ(u, up, k, 0);
            else NormaliseLong(u, up, k, 0);
        }
        int x = 0, y = 0;
        valid = std::isfinite(u) && std::isfinite(up);
        GraphToPixel(x0, width, u, up, axisY, halfHeight, 0, hMax, vMax, x, y);
        return TPoint{x, y};
    };
    // A point that is not a number (normalised where beta is 0) leaves a gap.
    TPoint p = point(start - TurnOffset(start));
    canvas.MoveTo(p.X, p.Y);
    for (int i = start; i <= end; ++i) {
        const bool prevValid = valid;
        p = point(i + 1 - TurnOffset(i));
        if (valid && prevValid) canvas.LineTo(p.X, p.Y);
        else canvas.MoveTo(p.X, p.Y);
    }
}

// Draws one bar per unit, from its entry to its exit and from axisY to the value at position i +
// 1. The value at start serves just to place the left edge. No turn offset is applied, so start to
// end must lie within one turn.
void TGraphWindow::DrawHistogramBars(TCanvas& canvas, const TPenSpec& pen, const TBrush& brush, int start, int end,
                                     double s0, PosPairTable values, int member, int x0, int axisY, int width,
                                     int halfHeight, double hMin, double hMax, double vMax) {
    SelectPen(canvas, pen);
    canvas.Brush().Assign(brush);
    auto value = [&](int k) { return member == 1 ? First(values, k) : Second(values, k); };
    double s = s0;
    int x = 0, y = 0;
    GraphToPixel(x0, width, s, value(start), axisY, halfHeight, hMin, hMax, vMax, x, y);
    canvas.MoveTo(x, y);
    int xPrev = x;
    for (int i = start; i <= end; ++i) {
        s += UnitLength[i];
        GraphToPixel(x0, width, s, value(i + 1), axisY, halfHeight, hMin, hMax, vMax, x, y);
        canvas.Rectangle(xPrev, y, x, axisY);
        xPrev = x;
    }
}

// Draws both walls of each shown plane as a stepped line: along a unit at its own aperture, then a
// vertical jump to the aperture of the next unit at the same s. When normalised, the aperture is
// divided by the root of beta at the unit's entry and exit in turn, so the line slopes within the
// unit.
void TGraphWindow::DrawWallCurves(TCanvas& canvas, const TPenSpec& pen, int start, int end, double s0,
                                  bool normalised, int upperX0, int upperAxisY, int upperWidth, int upperHalfHeight,
                                  double upperHMin, double upperHMax, double upperVMax, int lowerX0, int lowerAxisY,
                                  int lowerWidth, int lowerHalfHeight, double lowerHMin, double lowerHMax,
                                  double lowerVMax) {
    SelectPen(canvas, pen);
    auto plane = [&](const PosPairTable& walls, const PosTable& beta, int x0, int axisY, int width, int halfHeight,
                     double hMin, double hMax, double vMax) {
        DrawInFrame(canvas, {x0, axisY, 0, width, halfHeight, halfHeight}, [&] {
            for (int member : {2, 1}) {
                auto wall = [&](int j, int normAt) {
                    const double w = member == 1 ? First(walls, j) : Second(walls, j);
                    return normalised ? w / std::sqrt(beta[normAt]) : w;
                };
                double s = s0;
                int x = 0, y = 0;
                const int k0 = start - TurnOffset(start);
                GraphToPixel(x0, width, s, wall(k0, k0), axisY, halfHeight, hMin, hMax, vMax, x, y);
                canvas.MoveTo(x, y);
                for (int j = start; j <= end; ++j) {
                    const int o = TurnOffset(j);
                    s += UnitLength[j - o];
                    GraphToPixel(x0, width, s, wall(j - o, j + 1 - o), axisY, halfHeight, hMin, hMax, vMax, x, y);
                    canvas.LineTo(x, y);
                    if (j == end) continue;
                    // Here the offset is that of j + 1, because the aperture of the next unit is
                    // wanted: with 100 units, j = 100 leads to unit 1.
                    const int next = j + 1 - TurnOffset(j + 1);
                    GraphToPixel(x0, width, s, wall(next, next), axisY, halfHeight, hMin, hMax, vMax, x, y);
                    canvas.LineTo(x, y);
                }
            }
        });
    };
    if (ShowUpper)
        plane(WallsX, BetaX, upperX0, upperAxisY, upperWidth, upperHalfHeight, upperHMin, upperHMax, upperVMax);
    if (ShowLower)
        plane(WallsZ, BetaZ, lowerX0, lowerAxisY, lowerWidth, lowerHalfHeight, lowerHMin, lowerHMax, lowerVMax);
}

// Draws the outline clockwise from the top centre, one quadrant at a time with its own shape
// letter. The index is used unfolded, so it must be a one-turn position.
void TGraphWindow::DrawChamberCrossSection(TCanvas& canvas, const TPenSpec& pen, int x0, int width, int axisY,
                                           int halfHeight, int index, double hMax, double vMax) {
    SelectPen(canvas, pen);
    int xL = 0, xR = 0, yU = 0, yD = 0, dummy = 0;
    GraphToPixel(x0, width, First(WallsX, index), 0, axisY, halfHeight, 0, hMax, vMax, xL, dummy);
    GraphToPixel(x0, width, Second(WallsX, index), 0, axisY, halfHeight, 0, hMax, vMax, xR, dummy);
    GraphToPixel(x0, width, 0, Second(WallsZ, index), axisY, halfHeight, 0, hMax, vMax, dummy, yU);
    GraphToPixel(x0, width, 0, First(WallsZ, index), axisY, halfHeight, 0, hMax, vMax, dummy, yD);
    // Pixel rows grow downwards, so hh is negative. For yU = 50 and yD = 150, hh is -50 and cy is
    // 100, and sign 1 with t = 1 leads back to row 50, the top.
    const double hw = (xR - xL) / 2.0, hh = (yU - yD) / 2.0, cx = xR - hw, cy = yU - hh;
    const int mx = (xL + xR) / 2, my = (yU + yD) / 2;
    struct Quadrant {
        char shape;
        TPoint to, corner;
        int n0, n1;
        double sign;
    };
    // Angles go in steps of pi/16: n = 8 is the top, 0 the right, 24 the bottom and 16 the left.
    // The later quadrants begin one step on, since the pen already stands at their first point.
    const Quadrant q[4] = {{ChamberShape1[index], {xR, my}, {xR, yU}, 8, 0, 1},
                           {ChamberShape2[index], {mx, yD}, {xR, yD}, 31, 24, -1},
                           {ChamberShape3[index], {xL, my}, {xL, yD}, 23, 16, -1},
                           {ChamberShape4[index], {mx, yU}, {xL, yU}, 15, 8, 1}};
    canvas.MoveTo(mx, yU);
    for (const Quadrant& d : q) {
        switch (d.shape) {
            case 'D': canvas.LineTo(d.to.X, d.to.Y); break;
            case 'R':
                canvas.LineTo(d.corner.X, d.corner.Y);
                canvas.LineTo(d.to.X, d.to.Y);
                break;
            case 'E':
            case 'S':
                for (int n = d.n0; n >= d.n1; --n) {
                    // E follows an ellipse and S the fuller curve |x|^3 + |y|^3 = 1: at n = 4, c
                    // is 0.707 and t is 0.707 for E but 0.865 for S.
                    const double c = std::cos(n * 3.141592653589793 / 16);
                    double t = d.shape == 'E' ? std::sqrt(std::max(0.0, 1 - c * c))
                                              : std::pow(std::max(0.0, 1 - std::fabs(c * c * c)), 0.33333);
                    // The cube root magnifies a rounding residue, so t is set to exactly 0 where
                    // the curve meets the horizontal axis.
                    if (d.shape == 'S' && std::fabs(std::fabs(c) - 1) < 1e-12) t = 0;
                    canvas.LineTo(RoundInt(cx + hw * c), RoundInt(cy + d.sign * t * hh));
                }
                break;
            // Another letter leaves the quadrant open but still moves the pen to its end, where
            // the next one starts.
            default: canvas.MoveTo(d.to.X, d.to.Y); break;
        }
    }
}

void TGraphWindow::DrawPhaseSpaceWalls(TCanvas& canvas, const TPenSpec& pen, int index, int upperX0, int upperAxisY,
                                       int lowerX0, int lowerAxisY, int halfWidth, int halfHeight, double fullScaleX,
                                       double fullScaleZ) {
    SelectPen(canvas, pen);
    const int k = index - TurnOffset(index);
    double xL = First(WallsX, k), xR = Second(WallsX, k), zD = First(WallsZ, k), zU = Second(WallsZ, k);
    if (NormalisedView) {
        xL /= std::sqrt(BetaX[k]);
        xR /= std::sqrt(BetaX[k]);
        zD /= std::sqrt(BetaZ[k]);
        zU /= std::sqrt(BetaZ[k]);
    }
    auto line = [&](double w, double full, int x0, int axisY) {
        // A wall beyond the scale is left out rather than drawn at the frame edge; one exactly at
        // full scale is drawn.
        if (w < -full || w > full) return;
        // Here x0 is the middle of the panel: with halfWidth 200 and full scale 50, a wall at -25
        // lies 100 pixels left of it.
        const int x = x0 + RoundInt(w * halfWidth / full);
        canvas.MoveTo(x, axisY - halfHeight);
        canvas.LineTo(x, axisY + halfHeight);
    };
    if (ShowUpper) {
        line(xR, fullScaleX, upperX0, upperAxisY);
        line(xL, fullScaleX, upperX0, upperAxisY);
    }
    if (ShowLower) {
        line(zU, fullScaleZ, lowerX0, lowerAxisY);
        line(zD, fullScaleZ, lowerX0, lowerAxisY);
    }
}

}  // namespace latticor
