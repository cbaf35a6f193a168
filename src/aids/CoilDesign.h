// One water circuit of a coil wound from hollow conductor: water speed and flow, flow regime, temperature rise,
// dissipated power at the mean water temperature, hot resistance, current density, conductor mass and the
// heating rate when the water stops.
#pragma once

#include <string_view>

#include "aids/AidFaults.h"

namespace latticor {

struct TCoilMaterial {
    std::string_view Name;
    double Resistivity;      // rho [ohm m]
    double TempCoefficient;  // alpha [1/deg C]
    double Density;          // [g/cm^3]
    double SpecificHeat;     // cp [cal/(g deg C)]
};
extern const TCoilMaterial CoilCopper, CoilAluminium;

// Inputs, numbered as the aid's fields 1 .. 8.
struct TCoilInput {
    double Height = 0;            // h [mm]
    double Width = 0;             // w [mm]
    double HoleDiameter = 0;      // d [mm]
    double EdgeRadius = 0;        // r [mm]
    double Length = 0;            // L of the circuit [m]
    double Pressure = 0;          // P available [bar]
    double InletTemperature = 0;  // Tin [deg C]
    double Current = 0;           // I [A]
};

struct TCoilResult {
    double Speed = 0;           // v [m/s]
    double Flow = 0;            // Q [l/min]
    bool Turbulent = false;
    double TempRise = 0;        // dT [deg C]
    double Power = 0;           // Pw [W]
    double Resistance = 0;      // R at the mean water temperature [ohm]
    double CurrentDensity = 0;  // J [A/mm^2]
    double Mass = 0;            // m [kg]
    double HeatingRate = 0;     // [deg C/s] without water
};

// The checks of the values in their order (h, w, d, L > 0; 0 <= r <= min(h, w)/2; P > 0; 0 < Tin < 100; I > 0),
// then the design:
//   v = ((d^1.25 P)/(5.068e-5 L))^0.571429 (Darcy-Weisbach with Blasius friction, water), Q = (pi/4) d^2 v,
//   A = h w - (pi/4) d^2 - (4 - pi) r^2 (must be positive),
//   Pw = I^2 R(Tin + dT/2) with dT = Pw/(4180 Q) and R(T) = (1 + alpha T) rho L/A, solved for Pw (must be
//   positive: the water can carry the heat at all),
//   turbulent when (P/L)^0.3285788 d [mm] > 1.1 (Reynolds number about 2300),
//   heating rate = I^2 R/(m cp).
// result is written only when the inputs are accepted.
TAidFault CoilDesign(const TCoilInput& in, const TCoilMaterial& material, TCoilResult& result);

}  // namespace latticor
