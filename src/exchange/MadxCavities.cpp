// MAD-X's RF cavities in the program's terms.
#include "exchange/MadxCavities.h"

#include <cmath>
#include <numbers>

#include "beam/EnergyProfile.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/PhysicalConstants.h"
#include "core/RfSlices.h"

namespace latticor {

namespace {

constexpr double kPi = std::numbers::pi;

}  // namespace

double MadxBeamBeta() {
    if (!(RestMass > 0) || !(Momentum[1] > 0)) return 0;
    const double bg = MassNumber * Momentum[1] / RestMass;
    return bg / std::sqrt(1 + bg * bg);
}

double MadxCavityFrequency(int i, double circumference, double beta) {
    if (!NormalisedDef[i]) return RFFrequency[i];
    return circumference > 0 ? RFFrequency[i] * beta * LightSpeed / circumference * 1e-6 : 0.0;
}

double MadxCircumference(int first, int last) {
    double c = 0;
    for (int i = first; i <= last; ++i) c += UnitLength[i];
    return c;
}

TMadxCavityConversion MadxCavityConversion(int i, double fMHz, double beta) {
    const int set = CavitySetOfUnit(i);
    const double L = set >= 1 ? AuxCavitySets[set].TotalLength : UnitLength[i];
    const int cells = CavityCells(L, fMHz, beta);
    TMadxCavityConversion c;
    c.Gain = std::abs(ChargeState) * CavityTransitFactor(set, fMHz, L, beta, cells);
    // MAD-X's gain V sin(2 pi LAG) = V cos(2 pi LAG - pi/2); the program's V T cos(phase + crest offset) for a
    // positive charge, the same shifted by pi for a negative one.
    c.Shift = -kPi / 2 - CavityCrestOffset(set, fMHz, L, beta, cells) + (ChargeState < 0 ? kPi : 0.0);
    return c;
}

void ReadMadxCavities(int first, int last, std::vector<std::string>& messages) {
    const double beta = MadxBeamBeta(), circumference = MadxCircumference(first, last);
    int giving = 0;
    std::string example;
    for (int i = first; i <= last; ++i) {
        if (!(UnitType[i] == "RFCAV")) continue;
        const TMadxCavityConversion c = MadxCavityConversion(i, MadxCavityFrequency(i, circumference, beta), beta);
        const double gain = 1e-3 * RFVoltage[i] * std::sin(SyncPhase[i]);  // MeV
        if (std::fabs(gain) > 1e-9 * std::fabs(1e-3 * RFVoltage[i]) && giving++ == 0) {
            const double scale = std::pow(10.0, 3 - std::floor(std::log10(std::fabs(gain))));
            example = "RFCAVITY " + Trim(UnitName[i].view()) + " gives " + FloatToStr(std::nearbyint(gain * scale) / scale) +
                      " MeV at its LAG";
        }
        RFVoltage[i] /= c.Gain;
        SyncPhase[i] = std::remainder(SyncPhase[i] + c.Shift, 2 * kPi);
    }
    if (giving == 0) return;
    messages.push_back(example +
                       (giving == 1 ? ": it is" : ", and " + std::to_string(giving - 1) +
                                                      " more give energy at their LAG: they are") +
                       " read with the ramp off, so that the reference energy stays that of the beam, as in MAD-X's "
                       "TWISS; for a linac set \"Ramp on = 1 off = 0\" to 1 in the Edit Window.");
}

}  // namespace latticor
