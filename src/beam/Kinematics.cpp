// Species catalogue, reference-particle kinematics and time of flight.
#include "beam/Kinematics.h"

#include <cmath>
#include <string>

#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "core/Tables.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

const TSpecies kNamedSpecies[8] = {
    {"proton", 1, 1, 0.938255, 0},         {"electron", 1, -1, 0.000511004, 0},
    {"H minus", 1, -1, 0.939277008, 0},    {"H2 plus", 2, 1, 1.877021004, 0},
    {"deuteron", 2, 1, 1.875580996, 1},    {"tritium", 3, 1, 2.808872996, 2},
    {"muon+", 1, 1, 0.105666, 0},          {"muon-", 1, -1, 0.105666, 0},
};

}  // namespace

const TSpecies& NamedSpecies(int code) {
    if (code < 1 || code > 8) ThrowRangeError(code, 1, 8);
    return kNamedSpecies[code - 1];
}

int MassNumberOfSpecies(int code) {
    if (code < FirstUserIonCode) return (code == 4 || code == 5) ? 2 : (code == 6 ? 3 : 1);
    if (code == FirstUserIonCode) return UserIonA1;
    if (code == FirstUserIonCode + 1) return UserIonA2;
    return NeutronCount + (code - FirstElementCode + 1);  // N + Z
}

void ParticleKinematics(double& Ek, double& p, bool fromEnergy) {
    const int A = MassNumberOfSpecies(ParticleIndex);
    MassNumber = A;
    const double M = RestMass;
    if (ChargeState == 0) RefuseUndefined("The beam has charge state 0: its rigidity is undefined.");
    if (A <= 0 || !(M > 0)) RefuseUndefined("The beam particle has no positive mass: its kinematics are undefined.");
    double gamma;
    if (fromEnergy) {
        if (Ek < 0) RefuseUndefined("Negative kinetic energy: the beam kinematics are undefined.");
        gamma = A * Ek / M + 1.0;
        const double beta = std::sqrt(1.0 - 1.0 / (gamma * gamma));
        p = M * beta * gamma / A;
        RelBeta = beta;
    } else {
        if (p < 0) RefuseUndefined("Negative momentum: the beam kinematics are undefined.");
        const double x = A * p / M;
        gamma = std::sqrt(x * x + 1.0);
        Ek = (gamma - 1.0) * M / A;
        RelBeta = std::sqrt(1.0 - 1.0 / (gamma * gamma));
    }
    RelGamma = gamma;
    const double q = std::abs(ChargeState);
    MagRigidity = A * 1e9 * p / (q * static_cast<double>(SpeedOfLight));
    ElecRigidity = A * 1e6 * Ek * (gamma + 1.0) / (gamma * q);  // = p v / q
}

double TimeOfFlight(int a, int b) {
    double e = KinEnergy[a];
    double p = 0;
    ParticleKinematics(e, p, true);
    auto length = [](int i) {
        if (UnitLength[i] != 0 && RelBeta == 0)
            RefuseUndefined("The beam has stopped before the end of the lattice: no time of flight.");
        return UnitLength[i] == 0 ? 0.0 : UnitLength[i] / RelBeta;
    };
    double t = length(a);
    for (int i = a + 1; i <= b; ++i) {
        if (KinEnergy[i] != KinEnergy[i - 1]) {
            e = KinEnergy[i];
            ParticleKinematics(e, p, true);
        }
        t += length(i);
    }
    return t * InverseSpeedOfLight;
}

bool BeamEntryUsable(bool fromEnergy) {
    std::string reason;
    if (ChargeState == 0)
        reason = "The beam particle has charge state 0." "\r\n" "Please choose a charged beam.";
    else if (!(RestMass > 0) || MassNumberOfSpecies(ParticleIndex) <= 0)
        reason = "The beam particle has no mass." "\r\n" "Please re-define the beam.";
    else if (fromEnergy ? !(KinEnergy[1] > 0) : !(Momentum[1] > 0))
        reason = "The beam energy is zero." "\r\n" "Please enter an energy above zero.";
    if (reason.empty()) return true;
    MessageBox(reason, "ERROR", MB_OK | MB_ICONERROR);
    return false;
}

}  // namespace latticor
