// Synchrotron-radiation data of a ring for a chosen particle and energy: partition numbers, damping times,
// energy loss per turn, equilibrium energy spread and emittances from the radiation integrals; and the beam
// state that the aid saves when it opens and puts back when it closes.
#pragma once

#include <string>

#include "core/Globals.h"

namespace latticor {

struct TRadiationIntegrals {
    double I1 = 0;   // [m]
    double I2 = 0;   // [1/m]
    double I3 = 0;   // [1/m^2]
    double I4x = 0;  // [1/m]
    double I4z = 0;  // [1/m]
    double I5 = 0;   // [1/m]
    double I5x = 0;  // [1/m], the share of I5 in the horizontal plane's invariant
    double I5z = 0;  // [1/m], the share in the vertical plane's invariant
    // Set for a ring whose units couple the planes: I4x, I5x are then those of normal mode 1, I4z, I5z those of
    // mode 2, and IBetaX, IBetaZ [m2] the integrals over the ring of each mode's beta across the bends.
    bool Modes = false;
    double IBetaX = 0, IBetaZ = 0;
};

struct TRadiationInput {
    TRadiationIntegrals Integrals;
    int MassNumber = 0;         // A
    int ChargeState = 0;        // Z
    double RestMass = 0;        // M [GeV], whole ion
    double KinEnergy = 0;       // T [GeV per nucleon]
    double RevolutionTime = 0;  // T0 [s]
    double RingLength = 0;      // C [m]
    double MeanBetaX = 0, MeanBetaZ = 0;  // mean betas across the bends over the ring [m]
};

struct TRadiationData {
    int Status = 0;                     // RadiationDone, or why the outputs stay empty
    double Jx = 0, Jz = 0, Js = 0;      // partition numbers
    double Tx = 0, Tz = 0, Ts = 0;      // damping times [s]
    double U0 = 0;                      // energy loss per particle and turn [keV]
    double DampingX = 0, DampingZ = 0;  // lattice damping constants I4x/I2, I4z/I2
    double EnergySpread = 0;            // sigma E/E [per mille]
    double Ex = 0, Ez = 0;              // equilibrium emittances [pi mm mrad]
};

enum : int {
    RadiationDone = 0,
    RadiationIonUnusable = 1,   // no charge, or no positive mass or mass number
    RadiationNoBending = 2,     // I2 = 0
    RadiationZeroLength = 3,    // the lattice has no length
    RadiationNoEquilibrium = 4, // a partition number 0, or Js negative
    RadiationNoModes = 5,       // a coupled ring without two stable normal modes or a periodic dispersion
};
// The message for a status other than RadiationDone.
std::string RadiationStatusMessage(int status);

// With gamma = A T/M + 1 and E = A T + M the total energy:
//   Jx = 1 - I4x/I2, Jz = 1 - I4z/I2, Js = 2 + (I4x + I4z)/I2;
//   U0 = 2/3 r_e m_e c^2 gamma^4 I2 Z^2 [keV] (classical radiation, e^2 gamma^4 I2/(6 pi eps0));
//   tau = 2 E T0/U0, Tx = tau/Jx, Tz = tau/Jz, Ts = tau/Js;
//   q = Cq = 55 hbar c/(32 sqrt 3 M c^2) in mm mrad per m, g = q gamma^2;

//   sigma = sqrt(g I3/(Js I2)) [per mille];
//   Ex = EquilibriumEmittance(q, gamma, I2, I4x, I5x, MeanBetaX, C), Ez likewise with I4z, I5z and MeanBetaZ.
// The outputs are written only with RadiationDone.
void SynchrotronRadiationData(const TRadiationInput& in, TRadiationData& out);

// The equilibrium emittance of one plane or normal mode, in the unit of cq (C_q of the particle, its length in
// that unit per m): the excitation cq gamma^2 I5 / (J I2) with J = 1 - I4/I2 (Sands), and the floor of the
// photons' opening angle, pi cq <beta across the bends> / C, added to it. I2, I4, I5 [m-1], the mean beta and
// C [m].
double EquilibriumEmittance(double cq, double gamma, double I2, double I4, double I5, double meanBetaAcross,
                            double C);

// The radiation integrals of the ring in the tables: I1, I2, I3 of its bends and, when its units couple the
// planes, I4 and I5 of its normal modes from its element matrices (Modes set), else those of the lab planes from
// the Twiss tables. Returns RadiationDone, or RadiationNoModes with the lab planes' values in I.
int RingRadiationIntegrals(TRadiationIntegrals& I);

// The input for the current beam and lattice: MassNumber, ChargeState, RestMass, KinEnergy[1], the lattice
// length UnitLength[N+1], T0 = C/(beta c) at that energy, and the mean betas across the bends over C: of the
// modes from IBetaX, IBetaZ, else of the lab planes from the analytic beta integrals of every unit, each weighed
// by the share of the bends it lies across (AcrossBendWeights).
TRadiationInput RadiationInputFromBeam(const TRadiationIntegrals& integrals);

// The beam state a design aid may change while it is open.
struct TBeamSnapshot {
    int ChargeState = 0, NeutronCount = 0, ParticleIndex = 0, MassNumber = 0, ChargeSign = 1;
    TIonName IonName;
    double RestMass = 0, KinEnergy1 = 0, Momentum1 = 0;
    double RelGamma = 0, RelBeta = 0, RevolutionTime = 0, MagRigidity = 0, ElecRigidity = 0;
};
TBeamSnapshot SaveBeamState();
void RestoreBeamState(const TBeamSnapshot& s);

}  // namespace latticor
