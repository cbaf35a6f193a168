// Eddy-current field errors of a linear ramp.
#include "aids/CalcLat6.h"

#include <cmath>
#include <numbers>

#include "aids/AidFaults.h"

namespace latticor {

namespace {

constexpr double kPi = std::numbers::pi;
// Above this ratio of time to time constant an exponential is dropped.
constexpr double kExpCut = 5.0;

double Decay(double t, double tau) { return t / tau > kExpCut ? 0.0 : std::exp(-t / tau); }

// Time factor of a mode of time constant tau at time t > 0 of a ramp of duration T.
double TimeFactor(double tau, double t, double T) {
    if (tau == 0) return 0.0;
    if (t <= T) return tau * (1.0 - Decay(t, tau));
    return tau * (1.0 - Decay(T, tau)) * Decay(t - T, tau);
}

}  // namespace

TEddySamples EddySamplePositions(double width) {
    TEddySamples x;
    for (int k = 1; k <= EddySampleCount; ++k) x[k] = -0.5 * width + (k - 1) * width / 20.0;
    return x;
}

void EddyFieldErrors(const TEddySet& s, const TEddyErrorInput& in, const TEddySamples& x, TEddySamples& errors,
                     int& status) {
    status = 0;
    const double L = in.MagnetLength, W = in.Width, T = s.RampDuration;
    const bool laminated = in.YokeOn && !in.SolidYoke;
    if (!(W > 0) || !(T > 0) || (laminated && !(L > 0))) {
        status = CodeNotPositive;
        return;
    }
    if (in.Time <= 0) {
        errors.Fill(0.0);
        return;
    }
    const double R = (s.RampEndField - s.RampStartField) / T;  // T/s, negative for a down ramp

    const int modes = in.IsDipole ? 9 : 6;
    const double c = in.ChamberOn ? 1.0 : 0.0;
    const double solid = in.YokeOn && in.SolidYoke ? 1.0 : 0.0;
    double f[10] = {};
    for (int k = 1; k <= modes; ++k) {
        double tau = c * s.ChamberTau[k] + solid * s.YokeTau[k];
        // A laminated yoke adds to the principal mode the length-weighted mean of laminations and end plates.
        if (k == 1 && laminated)
            tau += ((L - 2.0 * s.EndPlateThickness) * s.LaminationTau + 2.0 * s.EndPlateThickness * s.EndPlateTau) / L;
        f[k] = TimeFactor(tau, in.Time, T);
    }
    // Longitudinal weights 1/j^2 of the orders j = 1, 3, 5, with the decimal constants of the model.
    const double w1 = 1.0, w3 = 0.111111111, w5 = 0.04;
    const double g1 = w1 * f[1] + w3 * f[2] + w5 * f[3];
    const double g3 = w1 * f[4] + w3 * f[5] + w5 * f[6];
    const double g5 = w1 * f[7] + w3 * f[8] + w5 * f[9];
    for (int k = 1; k <= EddySampleCount; ++k) {
        double S, K;
        if (in.IsDipole) {
            const double a1 = std::cos(kPi * x[k] / W);
            const double a3 = 0.333333333 * std::cos(3.0 * kPi * x[k] / W);
            const double a5 = 0.2 * std::cos(5.0 * kPi * x[k] / W);
            S = a1 * g1 - a3 * g3 + a5 * g5;
            K = 32.0 * L * R / (kPi * kPi * kPi);
        } else {
            const double u = 4.0 * x[k] / W;
            const double v = 4.0 * std::pow(2.0 * x[k] / W, 3);
            S = u * g1 - 0.25 * v * g3;
            K = 32.0 * L * R / (3.0 * kPi * kPi);
        }
        errors[k] = -K * S;
    }
}

void EddyFieldErrors(TEddySamples& errors, const TEddySamples& x, int position, int setIndex, double width,
                     double time, bool isDipole, bool chamberOn, bool yokeOn, bool solidYoke, int& status) {
    const TEddyErrorInput in{UnitLength[position], width, time, isDipole, chamberOn, yokeOn, solidYoke};
    EddyFieldErrors(AuxEddySets[setIndex], in, x, errors, status);
}

}  // namespace latticor
