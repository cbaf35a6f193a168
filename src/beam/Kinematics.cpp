// Species catalogue, reference-particle kinematics and time of flight.
#include "beam/Kinematics.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "core/Tables.h"
#include "platform/MessageBox.h"

namespace latticor {

// Uses the beam's own neutron number; the overload below does the work.
int MassNumberOfSpecies(int code) { return MassNumberOfSpecies(code, NeutronCount); }

int MassNumberOfSpecies(int code, int neutrons) {
    // Fixed species are mapped directly: codes 4 and 5 have mass number 2, code 6 has 3 and the
    // others below the user ions have 1.
    if (code < FirstUserIonCode) return (code == 4 || code == 5) ? 2 : (code == 6 ? 3 : 1);
    if (code == FirstUserIonCode) return UserIonA1;
    if (code == FirstUserIonCode + 1) return UserIonA2;
    // Element codes run in order of Z, starting at Z = 1: the sixth element code with 6 neutrons
    // gives 6 + 6 = 12.
    return neutrons + (code - FirstElementCode + 1);  // N + Z
}

namespace {

struct TKinematics {
    double gamma = 0, beta = 0, Ek = 0, p = 0, magRigidity = 0, elecRigidity = 0;
};

using Refusal = TKinematicsRefusal;

// The kinematics of value (Ek or p) for mass number A, rest mass M and charge state q, or why they are undefined.
Refusal Evaluate(double value, bool fromEnergy, int A, double M, int q, TKinematics& k) {
    // Charge and mass are tested first because both are divisors further down; the negated test on
    // M also refuses NaN.
    if (q == 0) return Refusal::Charge;
    if (A <= 0 || !(M > 0)) return Refusal::Mass;
    if (fromEnergy) {
        if (value < 0) return Refusal::NegativeEnergy;
        k.Ek = value;
        // A * value is the kinetic energy of the whole particle. With A = 1 and value equal to M,
        // gamma is 2, beta about 0.866 and p about 1.732 M.
        k.gamma = A * value / M + 1.0;
        k.beta = std::sqrt(1.0 - 1.0 / (k.gamma * k.gamma));
        k.p = M * k.beta * k.gamma / A;
    } else {
        if (value < 0) return Refusal::NegativeMomentum;
        k.p = value;
        // x is beta times gamma, so gamma follows without knowing beta first. For x = 1e-9 the
        // square vanishes beside 1 and gamma rounds to exactly 1, which the test below turns into
        // a refusal.
        const double x = A * value / M;
        k.gamma = std::sqrt(x * x + 1.0);
        k.Ek = (k.gamma - 1.0) * M / A;
        k.beta = std::sqrt(1.0 - 1.0 / (k.gamma * k.gamma));
    }
    // An energy or momentum so small that gamma rounds to 1 gives no momentum, speed or rigidity at all: the
    // optics would divide by it.
    if (value > 0 && (k.beta == 0 || k.p == 0 || k.Ek == 0))
        return fromEnergy ? Refusal::EnergyTooLow : Refusal::MomentumTooLow;
    // The magnitude of the charge is used, so negative particles get positive rigidities.
    const double aq = std::abs(q);
    // Momentum over charge, with 1e9 converting GeV to eV: 1 GeV/c with A = 1 and charge 1 gives
    // about 3.336 T m.
    k.magRigidity = A * 1e9 * k.p / (aq * LightSpeed);
    // Since gamma squared minus 1 equals (gamma - 1)(gamma + 1), p v can be formed from Ek without
    // beta. The factor 1e6 converts GeV to keV, which per unit charge is kV.
    k.elecRigidity = A * 1e6 * k.Ek * (k.gamma + 1.0) / (k.gamma * aq);  // = p v / q
    // Catches overflow in any result, and also a NaN input, which passes the sign tests above
    // because its comparisons are false.
    for (double v : {k.gamma, k.beta, k.Ek, k.p, k.magRigidity, k.elecRigidity})
        if (!std::isfinite(v)) return fromEnergy ? Refusal::EnergyTooHigh : Refusal::MomentumTooHigh;
    return Refusal::None;
}

// The empty text stands for acceptance, so each refusal kind needs a text that is not empty.
std::string RefusalText(Refusal r) {
    switch (r) {
        case Refusal::None: return "";
        case Refusal::Charge: return "The beam has charge state 0: its rigidity is undefined.";
        case Refusal::Mass: return "The beam particle has no positive mass: its kinematics are undefined.";
        case Refusal::NegativeEnergy: return "Negative kinetic energy: the beam kinematics are undefined.";
        case Refusal::NegativeMomentum: return "Negative momentum: the beam kinematics are undefined.";
        case Refusal::EnergyTooHigh: return "Kinetic energy too high: the beam kinematics are not finite.";
        case Refusal::MomentumTooHigh: return "Momentum too high: the beam kinematics are not finite.";
        case Refusal::EnergyTooLow:
            return "Kinetic energy too low: the beam's momentum and rigidity come out as zero.";
        case Refusal::MomentumTooLow: return "Momentum too low: the beam's energy and speed come out as zero.";
    }
    return "";
}

}  // namespace

// Evaluates into a local structure and writes the beam scalars only after acceptance, so a refusal
// leaves the previous beam state intact. Of Ek and p, only the one that was not the input is
// changed.
void ParticleKinematics(double& Ek, double& p, bool fromEnergy) {
    const int A = MassNumberOfSpecies(ParticleIndex);
    TKinematics k;
    const Refusal r = Evaluate(fromEnergy ? Ek : p, fromEnergy, A, RestMass, ChargeState, k);
    if (r != Refusal::None) RefuseUndefined(RefusalText(r));
    MassNumber = A;
    if (fromEnergy) p = k.p;
    else Ek = k.Ek;
    RelBeta = k.beta;
    RelGamma = k.gamma;
    MagRigidity = k.magRigidity;
    ElecRigidity = k.elecRigidity;
}

// Takes the whole particle as arguments and touches no beam scalars, so a different particle can
// be tried without disturbing the current one.
std::string KinematicsRefusal(double value, bool fromEnergy, int A, double M, int q) {
    TKinematics k;
    return RefusalText(Evaluate(value, fromEnergy, A, M, q, k));
}

std::string KinematicsRefusal(double value, bool fromEnergy) {
    return RefusalText(KinematicsRefusalKind(value, fromEnergy));
}

// The NaN result compares false with everything, so callers must test it with isnan and not with
// an equality.
double KineticEnergyOf(double value, bool fromEnergy) {
    TKinematics k;
    if (Evaluate(value, fromEnergy, MassNumberOfSpecies(ParticleIndex), RestMass, ChargeState, k) != Refusal::None)
        return std::numeric_limits<double>::quiet_NaN();
    return k.Ek;
}

TKinematicsRefusal KinematicsRefusalKind(double value, bool fromEnergy) {
    TKinematics k;
    return Evaluate(value, fromEnergy, MassNumberOfSpecies(ParticleIndex), RestMass, ChargeState, k);
}

// Sums length over beta and divides by the speed of light once at the end. The length helper reads
// RelBeta when it is called, so ParticleKinematics must have run for a position's energy before
// its length is added.
double TimeOfFlight(int a, int b) {
    double e = KinEnergy[a];
    double p = 0;
    ParticleKinematics(e, p, true);
    auto length = [](int i) {
        // Elements of zero length are exempt, so a stopped beam is refused only where it would
        // still have to travel.
        if (UnitLength[i] != 0 && RelBeta == 0)
            RefuseUndefined("The beam has stopped before the end of the lattice: no time of flight.");
        return UnitLength[i] == 0 ? 0.0 : UnitLength[i] / RelBeta;
    };
    double t = length(a);
    for (int i = a + 1; i <= b; ++i) {
        // Kinematics are recomputed only where the energy changes; otherwise RelBeta still holds
        // from the position before.
        if (KinEnergy[i] != KinEnergy[i - 1]) {
            e = KinEnergy[i];
            ParticleKinematics(e, p, true);
        }
        t += length(i);
    }
    // The sum is in metres: 3 m at beta 0.5 counts as 6 m, about 20 ns.
    return t * InverseSpeedOfLight;
}

// The order of the tests decides which message appears. Charge and mass come before the value, and
// the test on value must stand apart from the refusal kinds, because zero is accepted by the
// kinematics but cannot serve as an entry energy.
bool BeamEntryUsable(bool fromEnergy) {
    const double value = fromEnergy ? KinEnergy[1] : Momentum[1];
    const Refusal r = KinematicsRefusalKind(value, fromEnergy);
    std::string reason;
    if (r == Refusal::Charge)
        reason = "The beam particle has charge state 0." "\r\n" "Please choose a charged beam.";
    else if (r == Refusal::Mass)
        reason = "The beam particle has no mass." "\r\n" "Please re-define the beam.";
    else if (!(value > 0))  // zero, a negative value and one that is not a number
        reason = "The beam energy is zero." "\r\n" "Please enter an energy above zero.";
    else if (r == Refusal::EnergyTooLow || r == Refusal::MomentumTooLow)
        reason = "The beam energy is too low: its rigidity comes out as zero." "\r\n" "Please enter a higher energy.";
    else if (r != Refusal::None)
        reason = "The beam energy is too high: its kinematics are not finite." "\r\n" "Please enter a lower energy.";
    if (reason.empty()) return true;
    MessageBox(reason, "ERROR", MB_OK | MB_ICONERROR);
    return false;
}

}  // namespace latticor
