// Look-ups in the nuclide tables and the rest mass of an element ion.
#include "beam/NuclideMasses.h"

#include "core/Tables.h"

namespace latticor {

const TNeutronRange& ElementNeutronRange(int code) {
    if (code < 11 || code > 102) ThrowRangeError(code, 11, 102);
    return ElementNeutronRangeTable[code - 11];
}

int NuclideIndex(int code, int neutrons) {
    const TNeutronRange& r = ElementNeutronRange(code);
    if (neutrons < r.Lowest || neutrons > r.Highest) ThrowRangeError(neutrons, r.Lowest, r.Highest);
    int index = 0;
    for (int c = 11; c < code; ++c) index += ElementNeutronRange(c).Highest - ElementNeutronRange(c).Lowest + 1;
    return index + neutrons - r.Lowest + 1;
}

double NuclideMassExcess(int index) {
    if (index < 1 || index > NuclideCount) ThrowRangeError(index, 1, NuclideCount);
    return NuclideMassExcessTable[index - 1];
}

double ElementIonMass(int code, int neutrons, int charge, bool& estimated) {
    const int Z = code - 10;
    const double excess = NuclideMassExcess(NuclideIndex(code, neutrons));
    estimated = excess == NoMassExcess;
    if (estimated) return neutrons * EstimatedNeutronMass + Z * HydrogenAtomMass - charge * ElectronMass;
    return excess * 0.001 + (Z + neutrons) * AtomicMassUnit - charge * ElectronMass;
}

}  // namespace latticor
