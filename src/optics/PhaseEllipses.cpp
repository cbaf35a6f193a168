// Phase-space ellipse geometry and the separatrix helpers of resonant extraction.
#include "optics/PhaseEllipses.h"

#include <cmath>
#include <numbers>

#include "core/Globals.h"
#include "core/PhysicalConstants.h"

namespace latticor {

void EllipseAxesFromTwiss(double& major, double& minor, double& tilt, double beta, double alpha, double emittance,
                          double nSigma) {
    const double g = std::sqrt(emittance / 2) * nSigma * 0.001;
    double H = (beta + (alpha * alpha + 1) / beta) / 2;
    if (H <= 1) H = 1.000000001;
    major = g * (std::sqrt(H + 1) + std::sqrt(H - 1));
    minor = g * (std::sqrt(H + 1) - std::sqrt(H - 1));
    // The major axis is normal to the eigenvector of the larger eigenvalue of [[gamma, alpha], [alpha, beta]],
    // whose angle is atan2(2 alpha, gamma - beta) / 2; upright ellipses with beta < 1 get the tilt pi/2.
    // A circle keeps the tilt 0.
    const double gammaMinusBeta = (alpha * alpha + 1) / beta - beta;
    tilt = alpha == 0 && gammaMinusBeta == 0 ? 0
                                             : 0.5 * std::atan2(2 * alpha, gammaMinusBeta) + 0.5 * std::numbers::pi;
    if (tilt > 0.5 * std::numbers::pi) tilt -= std::numbers::pi;
}

void PhaseEllipsePoint(int k, int cx, int cy, double major, double minor, double tilt, double xRange,
                       double yRange, int xPixels, int yPixels, int& x, int& y) {
    const double phi = k * std::numbers::pi / 16;
    const double X = major * std::cos(phi), Y = minor * std::sin(phi);
    const double c = std::cos(tilt), s = std::sin(tilt);
    x = cx + static_cast<int>(std::nearbyint(xPixels * (c * X + s * Y) / xRange));
    y = cy + static_cast<int>(std::nearbyint(yPixels * (-s * X + c * Y) / yRange));
}

void LongEllipseAxes(int i, double xRange1, double xRange2, double xRange3, double yRange1, double yRange2,
                     double yRange3, int displayCode, double& xRange, double& yRange, double& major,
                     double& minor, double& tilt) {
    const int n = UnitCount;
    const int inTurn = MultiTurn && n > 0 ? i - ((i - 1) / n) * n : i;
    const double gamma = MassNumber * KinEnergy[inTurn] / RestMass + 1;
    RelGamma = gamma;
    const double b2 = 1 - 1 / (gamma * gamma);
    RelBeta = std::sqrt(b2);
    if (displayCode == 2) {
        xRange = xRange2 * RelBeta * LightSpeed * 1e-9;
        yRange = yRange2 * b2 * 1e-6 / KinEnergy[i];
    } else if (displayCode == 3) {
        // RF degrees to m at 360 degrees per RF period.
        xRange = xRange3 * RelBeta * LightSpeed * 1e-6 / (360 * CommonRFFrequency);
        yRange = yRange3 * b2 * 1e-6 / KinEnergy[i];
    } else {
        xRange = xRange1;
        yRange = yRange1;
    }
    EllipseAxesFromTwiss(major, minor, tilt, BetaLong[i], AlphaLong[i], EmittanceLong[i], SigmasLong);
}

namespace {

// The crossing of one particle's separatrix arm with the septum at x; false when it never reaches it.
bool Crossing(const PosPairTable& t, int n, double x, double& angle, double& step) {
    auto u = [&](int k) { return t[2 * k - 1]; };
    auto v = [&](int k) { return t[2 * k]; };
    if (n < 3) {
        step = -8888.0;
        return false;
    }
    int c = 0, j = 1;
    SeparatrixArm(t, n, x, c, j);
    const int groups = n / 3;
    const int k = 3 * j - c;
    if (std::fabs(u(k)) < std::fabs(x)) {
        step = -8888.0;
        return false;
    }
    // The interpolation needs the arm point before the crossing; an arm that starts beyond the septum has none.
    if (k - 3 < 1) {
        step = -9999.0;
        angle = v(k);
        return true;
    }
    if (j == groups) {
        step = -9999.0;
    } else {
        const double s0 = u(k) - u(k - 3), s1 = u(k + 3) - u(k);
        step = s0 + (x - u(k - 3)) * (s1 - s0) / s0;
    }
    angle = v(k - 3) + (x - u(k - 3)) * (v(k) - v(k - 3)) / (u(k) - u(k - 3));
    return true;
}

}  // namespace

void SeptumCrossing(double& angle1, double& angle2, double& step1, double& step2, double x, int count1,
                    int count2) {
    // A particle that never reaches the septum keeps its angle as it was.
    Crossing(ResultPairsX, count1, x, angle1, step1);
    Crossing(ResultPairsLong, count2, x, angle2, step2);
}

}  // namespace latticor
