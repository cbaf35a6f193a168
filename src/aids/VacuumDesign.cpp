// Pressure profile of a uniformly pumped vacuum pipe.
#include "aids/VacuumDesign.h"

#include <cmath>

namespace latticor {

// Checks the eight pipe and pump values in field order, then computes the pipe's conductance and
// its highest, mean and lowest pressure in closed form.
TAidFault CheckVacuumValues(const TVacuumInput& in) {
    const double values[] = {in.PumpSeparation, in.PumpSpeed,  in.MajorHalfWidth, in.MinorHalfWidth,
                             in.SurfaceArea,    in.Outgassing, in.Temperature,    in.MolecularWeight};
    for (int k = 0; k < 8; ++k)
        if (!(values[k] > 0)) return CodeFault(k + 1, CodeNotPositive);
    return {};
}

TVacuumResult VacuumDesign(const TVacuumInput& in) {
    TVacuumResult r;
    const double a2 = in.MajorHalfWidth * in.MajorHalfWidth, b2 = in.MinorHalfWidth * in.MinorHalfWidth;
    const double c = 431000.0 * a2 * b2 * std::sqrt(in.Temperature / in.MolecularWeight) / std::sqrt(a2 + b2);
    const double L = in.PumpSeparation, Q = in.SurfaceArea * in.Outgassing;
    r.SpecificConductance = c;
    r.Conductance = c / L;
    // The three pressures share the pump term L Q/S. The rise above it peaks at L^2/(8 c) Q, and
    // its mean over the parabola is two thirds of that, L^2/(12 c) Q.
    r.MaxPressure = (L * L * 0.125 / c + L / in.PumpSpeed) * Q;
    r.AvgPressure = (L * L / (12.0 * c) + L / in.PumpSpeed) * Q;
    r.MinPressure = L * Q / in.PumpSpeed;
    return r;
}

}  // namespace latticor
