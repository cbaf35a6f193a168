// The RMS projected multiple-scattering angle of an ion crossing a thin scatterer (Highland's formula), the
// table of materials the scattering-angle aid offers, and the aid's input checks and defaults.
#pragma once

#include <array>
#include <string_view>

#include "aids/AidFaults.h"

namespace latticor {

// A material of the aid: its name and the texts of its density [g/cm^3] and radiation length [g/cm^2].
struct THighlandMaterial {
    std::string_view Name, Density, RadiationLength;
};
// Pb, Au, W, Cu, Fe, Al, C, Be, Air, Lucite, Water and "To be defined" (empty texts).
extern const std::array<THighlandMaterial, 12> HighlandMaterials;

// Inputs of the aid, numbered as its fields 1 .. 7.
struct THighlandInput {
    double Thickness = 0;          // L [m]
    double Density = 0;            // rho [g/cm^3]
    double RadiationLength = 0;    // X0 [g/cm^2]
    long long Charge = 0;          // Z of the incident ion, any sign
    long long MassNumber = 0;      // A
    double MomentumPerNucleon = 0; // [GeV/c/u]
    double Beta = 0;               // v/c
};

// The checks in field order: L negative 1006; density, radiation length, A, momentum and beta not positive 1005.
TAidFault CheckHighlandValues(const THighlandInput& in);

// theta0 = 0.0141 |Z|/(p beta) sqrt(L/Lr) (1 + log10(L/Lr)/9) [rad] with Lr = 0.01 X0/rho [m] and p = A pu
// [GeV/c] (Highland, 14.1 MeV); 0 when L, Z, A, p or Lr is 0. The inputs must pass the checks.
double HighlandAngle(const THighlandInput& in);

// Defaults of the incident ion: the beam's charge state and mass number, the momentum per nucleon at the
// lattice start, and the beta of that momentum for the ion's mass per nucleon.
struct THighlandIon {
    long long Charge = 0, MassNumber = 0;
    double MomentumPerNucleon = 0, Beta = 0;
};
THighlandIon CurrentHighlandIon();

}  // namespace latticor
