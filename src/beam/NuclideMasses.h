// Nuclide data of the beam ion choice: the neutron numbers offered for each element H..U and the atomic mass
// excess of each of those nuclides, from which the rest mass of an element ion is built.
#pragma once

#include <string>
#include <string_view>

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

// The symbol of element code 11..102 as the ion list shows it (one-letter symbols of the third row and later
// with a blank in front, " P"); a range error for other codes.
std::string_view ElementSymbol(int code);
// The element code of a symbol, without blanks or letter case ("PB", "pb", "Pb"); 0 for no element.
int ElementCodeOfSymbol(std::string_view symbol);
// The name of the element ion of code, mass number A and charge state q, as the ion list builds it
// ("  12C 6+").
std::string ElementIonName(int code, int A, int q);
// Whether element code 11..102 is a noble gas, which forms no negative ion.
bool NobleGasElement(int code);
// Whether element code can be the ion of mass number A and charge state q: its neutron number A - Z lies in
// the element's range, q is not 0 and lies between -1 (1 for a noble gas) and Z.
bool ElementCarries(int code, int A, int q);
// The element of the most bound nuclide of mass number A (the least atomic mass of the tabulated ones) among
// those that can carry the charge state q; 0 when there is none.
int MostBoundIsobar(int A, int q);

// The masses per nucleon of the estimate [GeV]: a bound neutron, and a hydrogen atom (binding neglected).
constexpr double EstimatedNeutronMass = 0.933549;
constexpr double HydrogenAtomMass = ProtonMass + ElectronMass;

}  // namespace latticor
