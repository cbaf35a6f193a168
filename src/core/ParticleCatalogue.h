// The catalogue of the named beam particles (species codes 1 to 8): name, mass number, charge state, rest mass
// and neutrons, and the species codes of the user ions and the elements.
#pragma once

#include <string_view>

namespace latticor {

struct TSpecies {
    std::string_view Name;
    int MassNumber;
    int ChargeState;
    double RestMass;  // GeV, whole ion
    int Neutrons;
};
// Species codes: 1..8 named particles, 9 and 10 the user ions, 11..102 the elements H..U (Z = code - 10).
constexpr int FirstUserIonCode = 9;
constexpr int FirstElementCode = 11;
// The named species of code 1..8; a range error for other codes.
const TSpecies& NamedSpecies(int code);
// The proton and the electron also stand for their antiparticles: the species with the opposite charge state
// (the antiproton, the positron), which has the same mass.
bool NamedSpeciesHasAntiparticle(int code);
// The name of named species code with charge state q: the catalogue's, or its antiparticle's for the opposite
// charge state.
std::string_view NamedSpeciesName(int code, int q);
// The rest mass [GeV] of species code with a stored mass: the catalogue's for a named particle (so a file or
// setting written with an older or rounded value takes the current one), the stored one for the others.
double SpeciesRestMass(int code, double stored);

}  // namespace latticor
