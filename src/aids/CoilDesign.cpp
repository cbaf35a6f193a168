// Design of one water circuit of a hollow-conductor coil.
#include "aids/CoilDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace latticor {

// Checks the inputs in a chain where the first failure returns its field number, then works in
// metres from water speed and flow to conductor area and power. Temperature rise, hot resistance
// and heating rate build on that power, so the order matters. Results gather in a local copy, so a
// refusal leaves the caller's result untouched.
const TCoilMaterial CoilCopper{"Copper", 1.55e-8, 0.0044, 8.933, 0.0919};
const TCoilMaterial CoilAluminium{"Aluminium", 2.5e-8, 0.0042, 2.698, 0.2163};

TAidFault CoilDesign(const TCoilInput& in, const TCoilMaterial& mat, TCoilResult& result) {
    constexpr std::string_view fault = "FAULT";
    // Field 4, the edge radius, is left out because it may be zero; it has its own checks below.
    const int sizes[] = {1, 2, 3, 5};
    const double sizeValues[] = {in.Height, in.Width, in.HoleDiameter, in.Length};
    for (int k = 0; k < 4; ++k)
        if (!(sizeValues[k] > 0)) return MessageFault(sizes[k], "Height/width/length/hole diameter must be > 0.", fault);
    if (!(in.EdgeRadius >= 0)) return MessageFault(4, "Conductor rounding can be zero, but not negative.", fault);
    if (in.EdgeRadius > 0.5 * std::min(in.Height, in.Width))
        return MessageFault(4, "Conductor rounding radius cannot be larger than half the shorter side", fault);
    if (!(in.Pressure > 0)) return MessageFault(6, "The available water pressure must be >0.", fault);
    if (!(in.InletTemperature > 0 && in.InletTemperature < 100))
        return MessageFault(7, "Input water must be in the range 0 to 100 deg C.", fault);
    if (!(in.Current > 0)) return MessageFault(8, "The coil current must be >0.", fault);

    constexpr double pi = std::numbers::pi;
    const double h = 0.001 * in.Height, w = 0.001 * in.Width, d = 0.001 * in.HoleDiameter, r = 0.001 * in.EdgeRadius;
    const double L = in.Length, P = in.Pressure, Tin = in.InletTemperature, I = in.Current;
    TCoilResult out;
    // With Blasius friction the pressure drop grows as v^1.75, hence the exponent 1/1.75 =
    // 0.571429.
    out.Speed = std::pow(std::pow(d, 1.25) * P / (5.068e-5 * L), 0.571429);
    out.Flow = pi / 4.0 * d * d * out.Speed * 60000.0;
    const double A = h * w - pi / 4.0 * d * d - (4.0 - pi) * r * r;
    if (!(A > 0))
        return MessageFault(3, "Copper cross-section must be >0.  Either reduce water hole or increase cross-section.",
                            fault);
    const double alpha = mat.TempCoefficient, rho = mat.Resistivity;
    // Power depends on the mean temperature Tin + dT/2, and dT = 60 Pw/(4180 Q) depends on power.
    // Collecting Pw on one side gives this quotient, with 30 as half of 60. A negative denominator
    // means heating outruns the cooling, which the next check catches.
    out.Power = (alpha * Tin + 1.0) / (A / (I * I * rho * L) - 30.0 * alpha / (4180.0 * out.Flow));
    if (!(out.Power > 0))
        return MessageFault(0, "Power dissipation is too high.  Increase in resistance rise due to temperature "
                               "dissipates more energy than heat capacity of water times temperature rise.",
                            "STOP");
    // For example, 4180 W into 5 l/min gives 12 deg C.
    out.TempRise = 60.0 * out.Power / (4.18 * out.Flow * 1000.0);
    out.CurrentDensity = I / (A * 1e6);
    out.Mass = L * A * mat.Density * 1000.0;
    out.Resistance = ((Tin + 0.5 * out.TempRise) * alpha + 1.0) * rho * L / A;
    out.HeatingRate = I * I * out.Resistance / (4.18 * out.Mass * 1000.0 * mat.SpecificHeat);
    out.Turbulent = std::pow(P / L, 0.3285788) * (1000.0 * d) > 1.1;
    result = out;
    return {};
}

}  // namespace latticor
