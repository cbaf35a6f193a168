// Small lattices and beams shared by the beam-kernel tests.
#pragma once

#include <cmath>
#include <string>

#include "beam/Kinematics.h"
#include "beam/ScatterPhysics.h"
#include "core/AuxSets.h"
#include "core/Globals.h"

namespace latticor::testing {

// Named species of the catalogue with entry energy E [GeV/u].
inline void SetNamedBeam(int code, double E) {
    const TSpecies& s = NamedSpecies(code);
    ParticleIndex = code;
    IonName = std::string(s.Name);
    ChargeState = s.ChargeState;
    ChargeSign = s.ChargeState >= 0 ? 1 : -1;
    NeutronCount = s.Neutrons;
    RestMass = s.RestMass;
    KinEnergy[1] = E;
}

// A fully stripped carbon-12 ion (code 16) with entry energy E [GeV/u].
inline void SetCarbonBeam(double E, int charge = 6) {
    ParticleIndex = 16;
    IonName = "Carbon";
    ChargeState = charge;
    ChargeSign = charge >= 0 ? 1 : -1;
    NeutronCount = 6;
    RestMass = 11.174862;  // 12 u minus six electron masses
    KinEnergy[1] = E;
}

// Appends a unit and returns its position.
inline int AddUnit(const std::string& name, const std::string& type, double length) {
    const int i = ++UnitCount;
    CopyUnitRow(i, 0);
    UnitName[i] = name;
    UnitType[i] = type;
    UnitLength[i] = length;
    return i;
}

// A scatterer set of one material (values of the particle data tables: g/cm2 and g/cm3).
inline int AddScatterSet(const std::string& unit, const std::string& material, int Z, double A, double density,
                         double radLength, double collLength, double inelLength, int steps = 1, int slices = 1) {
    int k = 1;
    while (!(AuxScatterSets[k].Name == BlankName)) ++k;
    TScatterSet& s = AuxScatterSets[k];
    s.Name = unit;
    s.Material = material;
    s.AtomicNumber = Z;
    s.AtomicMass = A;
    s.Density = density;
    s.RadiationLength = radLength;
    s.NuclearCollisionLength = collLength;
    s.NuclearInelasticLength = inelLength;
    s.Steps = steps;
    s.Slices = slices;
    s.NuclearSlope = 0;
    return k;
}

// Appends a cavity "CAV" of total length 0.6 m cut into `slices` units, integrated in `steps` steps, with the
// field profile A1 = 1, A3 = a3 of the first cavity set; RF on and tracked exactly. Returns its first slice.
inline int AddSlicedCavity(int slices, int steps, double VkV, double fMHz, double phase, double a3 = 0) {
    int first = 0;
    for (int j = 0; j < slices; ++j) {
        const int i = AddUnit("CAV", "RFCAV", 0.6 / slices);
        if (j == 0) first = i;
        RFVoltage[i] = VkV;
        RFFrequency[i] = fMHz;
        NormalisedDef[i] = false;
        UnitGroupCode[i] = 1;
    }
    SyncPhase[first] = phase;
    TCavitySet& set = AuxCavitySets[1];
    set.Name = "CAV";
    set.Steps = steps;
    set.Slices = slices;
    set.TotalLength = 0.6;
    for (int k = 1; k <= 12; ++k) set.Harmonics[k] = 0;
    set.Harmonics[1] = 1.0;
    set.Harmonics[2] = a3;
    ScaleCavityHarmonics(set);
    RFOn = true;
    ExactLongTracking = true;
    return first;
}

// The program's own Bethe-Bloch stopping power [GeV/u per m] of the beam ion (mass number A) at kinetic energy E
// [GeV/u] in the material of scatterer set s.
inline double BetheOfSet(int s, int A, double E) {
    double ZOverA = 0, I = 0;
    StoppingMaterial(s, ZOverA, I);
    const double g = 1 + A * E / RestMass, b = std::sqrt(1 - 1 / (g * g));
    return BetheBlochLoss(ChargeState, ZOverA, I, A, b, AuxScatterSets[s].Density);
}

// Thickness [m] over which the energy falls from E0 to E1 by that stopping power: the integral of dE / S(E),
// Simpson's rule in ln E over 4000 intervals.
inline double BetheDepth(int s, int A, double E1, double E0) {
    const int n = 4000;
    const double u0 = std::log(E1), h = (std::log(E0) - u0) / n;
    double sum = 0;
    for (int k = 0; k <= n; ++k) {
        const double E = std::exp(u0 + k * h);
        sum += (k == 0 || k == n ? 1.0 : (k % 2 ? 4.0 : 2.0)) * E / BetheOfSet(s, A, E);
    }
    return sum * h / 3;
}

// Exit energy [GeV/u] after thickness t [m] from E0 by that stopping power, found by bisection on BetheDepth
// down to floor [GeV/u]; 0 when the depth to the floor is shorter than t.
inline double BetheExit(int s, int A, double E0, double t, double floor = 0.001) {
    if (BetheDepth(s, A, floor, E0) < t) return 0;
    double lo = floor, hi = E0;
    for (int it = 0; it < 80; ++it) {
        const double mid = 0.5 * (lo + hi);
        (BetheDepth(s, A, mid, E0) > t ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

}  // namespace latticor::testing
