// Synchrotron-radiation data of a ring and the saved beam state of the aid.
#include "aids/RadiationData.h"

#include <cmath>
#include <numbers>

#include "core/PhysicalConstants.h"
#include "optics/ElementIntegrals.h"
#include "optics/RadiationIntegrals.h"

namespace latticor {

// Turns the radiation integrals of the ring and the beam's ion data into partition numbers,
// damping times, energy loss, energy spread and emittances. RingRadiationIntegrals fills the
// integrals from the lattice, RadiationInputFromBeam joins them with the global beam variables,
// and SynchrotronRadiationData computes from that input alone; RadiationStatusMessage words its
// refusals. SaveBeamState and RestoreBeamState are a pair around a stretch of work that may change
// the global beam variables.
std::string RadiationStatusMessage(int status) {
    switch (status) {
        case RadiationIonUnusable: return "The beam particle has no charge or no mass: it does not radiate.";
        case RadiationNoBending: return "The lattice has no bending (I2 = 0): there is no synchrotron radiation.";
        case RadiationZeroLength: return "The lattice has no length: there are no radiation data.";
        case RadiationNoEquilibrium:
            return "A damping partition number is zero, or Js is negative: the damping times and the equilibrium "
                   "are undefined.";
        case RadiationNoModes:
            return "The lattice couples the horizontal and vertical motion, and its one-turn matrix has no two "
                   "separate stable normal modes or no periodic dispersion: the damping and the equilibrium of "
                   "the modes are undefined.";
        default: return "";
    }
}

// Everything is worked out in the local d and copied to out at the end, so a refused input changes
// out.Status and leaves the other members of out as they were.
void SynchrotronRadiationData(const TRadiationInput& in, TRadiationData& out) {
    const TRadiationIntegrals& I = in.Integrals;
    TRadiationData d;
    // The first reason that applies wins: ion, then bending, then length. Writing !(x > 0) also
    // refuses a NaN. I2 and the ring length are divisors further down.
    if (in.ChargeState == 0 || in.MassNumber <= 0 || !(in.RestMass > 0)) d.Status = RadiationIonUnusable;
    else if (I.I2 == 0) d.Status = RadiationNoBending;
    else if (!(in.RingLength > 0)) d.Status = RadiationZeroLength;
    if (d.Status != RadiationDone) {
        out.Status = d.Status;
        return;
    }
    // The I4 terms cancel in the sum, so Jx + Jz + Js = 4. With I4x/I2 = 0.1 and I4z = 0 they are
    // 0.9, 1 and 2.1.
    d.Jx = 1.0 - I.I4x / I.I2;
    d.Jz = 1.0 - I.I4z / I.I2;
    d.Js = 2.0 + (I.I4x + I.I4z) / I.I2;
    // Jx and Jz are divisors, so exact zero is refused; Js also stands under the square root of
    // the energy spread and must be positive.
    if (d.Jx == 0 || d.Jz == 0 || !(d.Js > 0)) {
        out.Status = RadiationNoEquilibrium;
        return;
    }
    const double A = in.MassNumber, M = in.RestMass, Z = in.ChargeState;
    // KinEnergy is per nucleon but RestMass is that of the whole ion, hence the factor A. If A T
    // equals M, gamma is 2.
    const double gamma = A * in.KinEnergy / M + 1.0;
    const double g2 = gamma * gamma;
    d.U0 = RadiationLossConstant * g2 * g2 * I.I2 * Z * Z * 1e6;  // keV
    // In keV like U0, so the units cancel in tau and it comes out in seconds.
    const double E = (A * in.KinEnergy + M) * 1e6;  // total energy of the ion [keV]
    const double tau = 2.0 * E * in.RevolutionTime / d.U0;
    d.Tx = tau / d.Jx;
    d.Tz = tau / d.Jz;
    d.Ts = tau / d.Js;
    d.DampingX = I.I4x / I.I2;
    d.DampingZ = I.I4z / I.I2;
    const double q = QuantumExcitationConstant(M);
    const double g = q * g2;
    // q carries a length in units of 1e-6 m, so the root comes out in units of 1e-3, which is per
    // mille.
    d.EnergySpread = std::sqrt(g * I.I3 / (d.Js * I.I2));
    d.Ex = EquilibriumEmittance(q, gamma, I.I2, I.I4x, I.I5x, in.MeanBetaX, in.RingLength);
    d.Ez = EquilibriumEmittance(q, gamma, I.I2, I.I4z, I.I5z, in.MeanBetaZ, in.RingLength);
    out = d;
}

double EquilibriumEmittance(double cq, double gamma, double I2, double I4, double I5, double meanBetaAcross,
                            double C) {
    // I2 - I4 is J I2 written out; the caller must make sure that it and C are not zero. The
    // second term has no gamma, so it does not change with the energy.
    return cq * gamma * gamma * I5 / (I2 - I4) + std::numbers::pi * cq * meanBetaAcross / C;
}

int RingRadiationIntegrals(TRadiationIntegrals& I) {
    I = TRadiationIntegrals{};
    RadiationIntegralsBends(I.I1, I.I2, I.I3);
    TModeRadiationIntegrals m;
    // The normal modes are tried first. An uncoupled ring falls through to the Twiss tables as a
    // normal case; other outcomes get the same lab-plane values but return RadiationNoModes.
    const int modes = RadiationIntegralsModes(m);
    if (modes == ModeIntegralsDone) {
        I.Modes = true;
        I.I4x = m.I4[0], I.I4z = m.I4[1];
        I.I5x = m.I5[0], I.I5z = m.I5[1];
        I.I5 = I.I5x + I.I5z;
        I.IBetaX = m.IBeta[0], I.IBetaZ = m.IBeta[1];
        return RadiationDone;
    }
    RadiationIntegralsTwiss(I.I4x, I.I4z, I.I5, I.I5x, I.I5z);
    return modes == ModeIntegralsUncoupled ? RadiationDone : RadiationNoModes;
}

TRadiationInput RadiationInputFromBeam(const TRadiationIntegrals& integrals) {
    TRadiationInput in;
    in.Integrals = integrals;
    in.MassNumber = MassNumber;
    in.ChargeState = ChargeState;
    in.RestMass = RestMass;
    in.KinEnergy = KinEnergy[1];
    in.RingLength = UnitLength[UnitCount + 1];
    // If a value is missing here, the revolution time and mean betas stay 0, and
    // SynchrotronRadiationData refuses the input by its own checks.
    if (in.MassNumber > 0 && in.RestMass > 0 && in.RingLength > 0) {
        const double gamma = in.MassNumber * in.KinEnergy / in.RestMass + 1.0;
        const double beta = std::sqrt(1.0 - 1.0 / (gamma * gamma));
        if (beta > 0) in.RevolutionTime = in.RingLength / (beta * LightSpeed);
        double bx = integrals.IBetaX, bz = integrals.IBetaZ;
        if (!integrals.Modes) {
            // An uncoupled plane lies across a bend by the share of its own axis in the bend's y_t.
            double wxx = 0, wxz = 0, wzz = 0;
            AcrossBendWeights(wxx, wxz, wzz);
            // The sums start afresh from the lab planes. The weights do not depend on the unit, so
            // they are applied once after the loop.
            bx = bz = 0;
            for (int i = 1; i <= UnitCount; ++i) {
                bx += IntBetaX(i, true);
                bz += IntBetaZ(i, true);
            }
            bx *= wxx;
            bz *= wzz;
        }
        in.MeanBetaX = bx / in.RingLength;
        in.MeanBetaZ = bz / in.RingLength;
    }
    return in;
}

// Only element 1 of KinEnergy and Momentum is kept. A new beam variable has to be added to the
// struct, here and in RestoreBeamState together.
TBeamSnapshot SaveBeamState() {
    TBeamSnapshot s;
    s.ChargeState = ChargeState;
    s.NeutronCount = NeutronCount;
    s.ParticleIndex = ParticleIndex;
    s.MassNumber = MassNumber;
    s.ChargeSign = ChargeSign;
    s.IonName = IonName;
    s.RestMass = RestMass;
    s.KinEnergy1 = KinEnergy[1];
    s.Momentum1 = Momentum[1];
    s.RelGamma = RelGamma;
    s.RelBeta = RelBeta;
    s.RevolutionTime = RevolutionTime;
    s.MagRigidity = MagRigidity;
    s.ElecRigidity = ElecRigidity;
    return s;
}

// The derived values, such as gamma, beta and the rigidities, are put back as saved, not
// recomputed, so the order of the assignments does not matter.
void RestoreBeamState(const TBeamSnapshot& s) {
    ChargeState = s.ChargeState;
    NeutronCount = s.NeutronCount;
    ParticleIndex = s.ParticleIndex;
    MassNumber = s.MassNumber;
    ChargeSign = s.ChargeSign;
    IonName = s.IonName;
    RestMass = s.RestMass;
    KinEnergy[1] = s.KinEnergy1;
    Momentum[1] = s.Momentum1;
    RelGamma = s.RelGamma;
    RelBeta = s.RelBeta;
    RevolutionTime = s.RevolutionTime;
    MagRigidity = s.MagRigidity;
    ElecRigidity = s.ElecRigidity;
}

}  // namespace latticor
