// Nuclide data of the beam ion choice: the neutron numbers offered for each element H..U and the atomic mass
// excess of each of those nuclides, from which the rest mass of an element ion is built.
#pragma once

#include "core/PhysicalConstants.h"

namespace latticor {

constexpr int ElementCount = 92;     // species codes 11..102
constexpr int NuclideCount = 1133;   // nuclides of all neutron ranges together
constexpr double NoMassExcess = 999999;  // a nuclide without a tabulated value

struct TNeutronRange {
    int Lowest, Highest, Default;
};

// Generated tables (NuclideMasses.cpp): ranges by element (index Z - 1), excesses [MeV] element by element in
// ascending neutron number.
extern const TNeutronRange ElementNeutronRangeTable[ElementCount];
extern const double NuclideMassExcessTable[NuclideCount];

// Neutron range of species code 11..102 (a range error for other codes).
const TNeutronRange& ElementNeutronRange(int code);
// Index 1..NuclideCount of the nuclide of element code c with N neutrons; a range error when N lies outside
// the element's range.
int NuclideIndex(int code, int neutrons);
// Atomic mass excess [MeV] of table entry index (1-based), NoMassExcess when it has none.
double NuclideMassExcess(int index);

// Rest mass [GeV] of the element ion of code 11..102 with the given neutron number and charge state q: the
// atomic mass from the excess, less q electron masses (electron binding energies neglected); without a
// tabulated excess an estimate from free neutron and hydrogen-atom masses, with estimated set.
double ElementIonMass(int code, int neutrons, int charge, bool& estimated);

// The masses per nucleon of the estimate [GeV]: a bound neutron, and a hydrogen atom (binding neglected).
constexpr double EstimatedNeutronMass = 0.933549;
constexpr double HydrogenAtomMass = ProtonMass + ElectronMass;

}  // namespace latticor
