// Highland's multiple-scattering angle.
#include "aids/HighlandAngle.h"

#include <cmath>

#include "core/Globals.h"

namespace latticor {

// Works out one ion's scattering angle in one thin layer. CheckHighlandValues has to pass before
// HighlandAngle, which divides by density, momentum and beta and takes a root and a logarithm.
// CurrentHighlandIon supplies the ion's part of the input from the beam globals.
const std::array<THighlandMaterial, 12> HighlandMaterials = {{
    {"Pb", "11.343", "6.37"},
    {"Au", "19.281", "6.459"},
    {"W", "19.254", "6.76"},
    {"Cu", "8.933", "12.86"},
    {"Fe", "7.873", "13.84"},
    {"Al", "2.698", "24.01"},
    {"C", "2.266", "42.70"},
    {"Be", "1.846", "65.19"},
    {"Air", "0.001184", "36.66"},
    {"Lucite", "1.18", "40.55"},
    {"Water", "0.998", "36.08"},
    {"To be defined", "", ""},
}};

// The first failing field is returned. The comparisons on doubles are negated so that NaN fails
// too. Field 4, the charge, has no check because either sign is valid and 0 simply gives no
// scattering.
TAidFault CheckHighlandValues(const THighlandInput& in) {
    if (!(in.Thickness >= 0)) return CodeFault(1, CodeNegative);
    if (!(in.Density > 0)) return CodeFault(2, CodeNotPositive);
    if (!(in.RadiationLength > 0)) return CodeFault(3, CodeNotPositive);
    if (in.MassNumber <= 0) return CodeFault(5, CodeNotPositive);
    if (!(in.MomentumPerNucleon > 0)) return CodeFault(6, CodeNotPositive);
    if (!(in.Beta > 0)) return CodeFault(7, CodeNotPositive);
    return {};
}

double HighlandAngle(const THighlandInput& in) {
    const double Lr = 0.01 * in.RadiationLength / in.Density;  // radiation length [m]
    const double p = in.MassNumber * in.MomentumPerNucleon;     // GeV/c
    // Zero thickness must leave here, before log10(0). At r = 0.1 the last bracket below is 1 -
    // 1/9 = 0.889.
    if (Lr == 0 || in.Thickness == 0 || in.Charge == 0 || in.MassNumber == 0 || p == 0) return 0.0;
    const double r = in.Thickness / Lr;
    return 0.0141 * std::abs(static_cast<double>(in.Charge)) / (p * in.Beta) * std::sqrt(r) *
           (1.0 + std::log10(r) / 9.0);
}

THighlandIon CurrentHighlandIon() {
    THighlandIon ion;
    ion.Charge = ChargeState;
    ion.MassNumber = MassNumber;
    ion.MomentumPerNucleon = Momentum[1];
    // Without a positive mass beta stays 0, which CheckHighlandValues then refuses.
    if (MassNumber > 0 && RestMass > 0) {
        const double m = RestMass / MassNumber;  // GeV per nucleon
        const double p = Momentum[1];
        ion.Beta = p / std::sqrt(p * p + m * m);
    }
    return ion;
}

}  // namespace latticor
