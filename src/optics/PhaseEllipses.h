// Phase-space ellipses from Twiss values and emittances (semi-axes, tilt and the 32-sided polygon drawn on a
// canvas), the longitudinal ellipse of a position in the units of its plot, and the separatrix helpers of
// third-order resonant extraction (triangle areas of turn points, spiral step and angle at the septum).
#pragma once

#include <cmath>

#include "core/SeparatrixHelpers.h"  // the triangle areas of the separatrix search

namespace latticor {

// Semi-axes [m] and tilt [rad] of gamma u^2 + 2 alpha u v + beta v^2 = emittance [pi mm mrad], at nSigma.
void EllipseAxesFromTwiss(double& major, double& minor, double& tilt, double beta, double alpha, double emittance,
                          double nSigma);

// Pixel k (0..32) of the ellipse polygon centred on (cx, cy); xRange spans xPixels, yRange spans yPixels.
void PhaseEllipsePoint(int k, int cx, int cy, double major, double minor, double tilt, double xRange,
                       double yRange, int xPixels, int yPixels, int& x, int& y);

// Draws the ellipse as 32 lines on any canvas with MoveTo and LineTo.
template <class Canvas>
void DrawPhaseEllipse(Canvas& canvas, int cx, int cy, double major, double minor, double tilt, double xRange,
                      double yRange, int xPixels, int yPixels) {
    int x = 0, y = 0;
    PhaseEllipsePoint(0, cx, cy, major, minor, tilt, xRange, yRange, xPixels, yPixels, x, y);
    canvas.MoveTo(x, y);
    for (int k = 1; k <= 32; ++k) {
        PhaseEllipsePoint(k, cx, cy, major, minor, tilt, xRange, yRange, xPixels, yPixels, x, y);
        canvas.LineTo(x, y);
    }
}

// The ranges and axes of the longitudinal ellipse of position i for display code 1 (m, dp/p), 2 (ns) or
// 3 (RF degrees); sets RelGamma and RelBeta.
void LongEllipseAxes(int i, double xRange1, double xRange2, double xRange3, double yRange1, double yRange2,
                     double yRange3, int displayCode, double& xRange, double& yRange, double& major,
                     double& minor, double& tilt);
template <class Canvas>
void LongEllipseInUnits(Canvas& canvas, int i, int cx, double xRange1, double xRange2, double xRange3,
                        double yRange1, double yRange2, double yRange3, int cy, int xPixels, int yPixels,
                        int displayCode) {
    double xRange, yRange, major, minor, tilt;
    LongEllipseAxes(i, xRange1, xRange2, xRange3, yRange1, yRange2, yRange3, displayCode, xRange, yRange, major,
                    minor, tilt);
    DrawPhaseEllipse(canvas, cx, cy, major, minor, tilt, xRange, yRange, xPixels, yPixels);
}

// Spiral steps per three turns and angles [rad] at the septum x [m] of the particles in ResultPairsX (count1
// points) and ResultPairsLong (count2); -8888.0 never reaches the septum, -9999.0 no later arm point.
void SeptumCrossing(double& angle1, double& angle2, double& step1, double& step2, double x, int count1,
                    int count2);

}  // namespace latticor
