// Look-ups in the nuclide tables and the rest mass of an element ion.
#include "beam/NuclideMasses.h"

#include <cstdlib>

#include "core/NumberText.h"
#include "core/Tables.h"

namespace latticor {

// Element codes are Z + 10, so code - 11 is the zero-based table row: code 11 (Z = 1) reads row 0
// and code 102 (Z = 92) row 91. The check has to come before the table access.
const TNeutronRange& ElementNeutronRange(int code) {
    if (code < 11 || code > 102) ThrowRangeError(code, 11, 102);
    return ElementNeutronRangeTable[code - 11];
}

int NuclideIndex(int code, int neutrons) {
    const TNeutronRange& r = ElementNeutronRange(code);
    if (neutrons < r.Lowest || neutrons > r.Highest) ThrowRangeError(neutrons, r.Lowest, r.Highest);
    int index = 0;
    // The excess table is flat, so the sizes of all lighter elements' ranges are summed first. If
    // code 11 held neutrons 0..2 and code 12 held 1..4, code 12 with 2 neutrons would give 3 + 2 -
    // 1 + 1 = 5.
    for (int c = 11; c < code; ++c) index += ElementNeutronRange(c).Highest - ElementNeutronRange(c).Lowest + 1;
    return index + neutrons - r.Lowest + 1;
}

double NuclideMassExcess(int index) {
    if (index < 1 || index > NuclideCount) ThrowRangeError(index, 1, NuclideCount);
    return NuclideMassExcessTable[index - 1];
}

namespace {

constexpr std::string_view ElementSymbols[ElementCount] = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", " P", " S", "Cl", "Ar", " K",
    "Ca", "Sc", "Ti", " V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr",
    "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La",
    "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os",
    "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Em", "Fr", "Ra", "Ac", "Th", "Pa", "U"};

}  // namespace

bool NobleGasElement(int code) {
    return code == 12 || code == 20 || code == 28 || code == 46 || code == 64 || code == 96;
}

std::string_view ElementSymbol(int code) {
    if (code < 11 || code > 102) ThrowRangeError(code, 11, 102);
    return ElementSymbols[code - 11];
}

int ElementCodeOfSymbol(std::string_view symbol) {
    const std::string wanted = UpperCase(Trim(symbol));
    if (wanted.empty()) return 0;
    // Both sides are trimmed because some table symbols carry a leading blank.
    for (int code = 11; code <= 102; ++code)
        if (UpperCase(Trim(ElementSymbol(code))) == wanted) return code;
    return 0;
}

std::string ElementIonName(int code, int A, int q) {
    return (StrInt(A, 4) + std::string(ElementSymbol(code)) + StrInt(std::abs(q), 2) + (q > 0 ? "+" : "-")).substr(0, 14);
}

bool ElementCarries(int code, int A, int q) {
    // Answers false here, before the range look-up can raise its error, so a caller may probe any
    // code.
    if (code < 11 || code > 102) return false;
    const int Z = code - 10;
    const TNeutronRange& r = ElementNeutronRange(code);
    const int N = A - Z;
    // For code 16 (Z = 6) this admits q = -1 and 1..6; for the noble gas code 12 (Z = 2) only 1
    // and 2.
    return N >= r.Lowest && N <= r.Highest && q != 0 && q <= Z && q >= (NobleGasElement(code) ? 1 : -1);
}

int MostBoundIsobar(int A, int q) {
    int best = 0;
    double least = 0;
    for (int code = 11; code <= 102; ++code) {
        if (!ElementCarries(code, A, q)) continue;
        // ElementCarries has already confirmed the neutron number, so the index look-up stays in
        // range. Isobars share A, so comparing excesses orders their atomic masses.
        const double excess = NuclideMassExcess(NuclideIndex(code, A - (code - 10)));
        // Without this skip the marker value could win as a real excess when no other candidate is
        // tabulated.
        if (excess == NoMassExcess) continue;
        // Excesses may be negative, so best == 0, not least, marks the first candidate; on a tie
        // the lower code stays.
        if (best == 0 || excess < least) best = code, least = excess;
    }
    return best;
}

double ElementIonMass(int code, int neutrons, int charge, bool& estimated) {
    const int Z = code - 10;
    const double excess = NuclideMassExcess(NuclideIndex(code, neutrons));
    estimated = excess == NoMassExcess;
    if (estimated) return neutrons * EstimatedNeutronMass + Z * HydrogenAtomMass - charge * ElectronMass;
    // The excess goes from MeV to GeV. A charge of -1 adds one electron mass.
    return excess * 0.001 + (Z + neutrons) * AtomicMassUnit - charge * ElectronMass;
}

}  // namespace latticor
