// The catalogue of the named beam particles.
#include "core/ParticleCatalogue.h"

#include "core/PhysicalConstants.h"
#include "core/Tables.h"

namespace latticor {

namespace {

// Molecular ions and H minus as the sums of their particles (electron binding energies neglected).
const TSpecies kNamedSpecies[8] = {
    {"proton", 1, 1, ProtonMass, 0},
    {"electron", 1, -1, ElectronMass, 0},
    {"H minus", 1, -1, ProtonMass + 2 * ElectronMass, 0},
    {"H2 plus", 2, 1, 2 * ProtonMass + ElectronMass, 0},
    {"deuteron", 2, 1, DeuteronMass, 1},
    {"tritium", 3, 1, TritonMass, 2},
    {"muon+", 1, 1, MuonMass, 0},
    {"muon-", 1, -1, MuonMass, 0},
};

}  // namespace

const TSpecies& NamedSpecies(int code) {
    if (code < 1 || code > 8) ThrowRangeError(code, 1, 8);
    return kNamedSpecies[code - 1];
}

bool NamedSpeciesHasAntiparticle(int code) { return code == 1 || code == 2; }

std::string_view NamedSpeciesName(int code, int q) {
    const TSpecies& s = NamedSpecies(code);
    if (NamedSpeciesHasAntiparticle(code) && q == -s.ChargeState) return code == 1 ? "antiproton" : "positron";
    return s.Name;
}

double SpeciesRestMass(int code, double stored) {
    return code >= 1 && code < FirstUserIonCode ? NamedSpecies(code).RestMass : stored;
}

}  // namespace latticor
