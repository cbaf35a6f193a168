// Equilibrium pressure along a vacuum pipe pumped by an infinite row of equal, equally spaced pumps, with
// uniform out-gassing in molecular flow: maximum, average and minimum pressure and the pipe's conductance.
#pragma once

#include "aids/AidFaults.h"

namespace latticor {

// Inputs, numbered as the aid's fields 1 .. 8.
struct TVacuumInput {
    double PumpSeparation = 0;  // L [m]
    double PumpSpeed = 0;       // S [l/s]
    double MajorHalfWidth = 0;  // a [m]
    double MinorHalfWidth = 0;  // b [m]
    double SurfaceArea = 0;     // F [cm^2 per m of pipe]
    double Outgassing = 0;      // q [Torr l/s per cm^2]
    double Temperature = 0;     // T [K]
    double MolecularWeight = 0; // M
};

// The first input that is not positive, in field order (1005).
TAidFault CheckVacuumValues(const TVacuumInput& in);

struct TVacuumResult {
    double SpecificConductance = 0;  // c [l m/s]
    double Conductance = 0;          // c/L [l/s], over one pump spacing
    double MaxPressure = 0;          // midway between pumps [Torr]
    double AvgPressure = 0;          // [Torr]
    double MinPressure = 0;          // at a pump [Torr]
};

// c = 431000 a^2 b^2 sqrt(T/M)/sqrt(a^2 + b^2) (molecular flow in an elliptical pipe; for a round pipe Knudsen's
// (pi/12) v d^3); with the gas load Q = F q per metre the pressure between pumps is the parabola
// P(x) = Q x (L - x)/(2 c) + Q L/S, so Pmax = (L^2/(8 c) + L/S) Q, Pavg = (L^2/(12 c) + L/S) Q, Pmin = Q L/S.
// The inputs must pass the checks.
TVacuumResult VacuumDesign(const TVacuumInput& in);

}  // namespace latticor
