// The beam particle: the catalogue of named species, the kinematics of the reference particle (energy and
// momentum per nucleon, Lorentz factors, rigidities) and its time of flight along the lattice.
#pragma once

#include <string>

#include "core/ParticleCatalogue.h"
#include "core/PhysicalConstants.h"

namespace latticor {

// Mass number A of species code k (user ions from their definitions, elements as neutrons + Z), with the
// neutron number of the beam or the one given.
int MassNumberOfSpecies(int code);
int MassNumberOfSpecies(int code, int neutrons);

// Kinematics of the reference particle. Ek kinetic energy per nucleon [GeV/u], p momentum per nucleon
// [GeV/c per nucleon]; fromEnergy true computes p from Ek, false Ek from p. Writes MassNumber, RelGamma, RelBeta,
// MagRigidity [T m] and ElecRigidity [kV], both rigidities without the charge sign. A charge state of 0, a rest
// mass or mass number that is not positive, a negative energy or momentum, one above 0 whose kinematics come out as
// zero (gamma rounds to 1: some 1e-16 of the rest mass), or one so high that a result would not be a finite number
// make the kinematics undefined and are refused (UndefinedValue) with nothing written.
void ParticleKinematics(double& Ek, double& p, bool fromEnergy);
// Why ParticleKinematics would refuse the entry value (Ek when fromEnergy, else p) of the beam particle, or of
// a particle of mass number A, rest mass M [GeV] and charge state q; empty when it accepts it. Callers that
// take a value into the tables ask first, so that a refused value leaves them as they were.
std::string KinematicsRefusal(double value, bool fromEnergy);
std::string KinematicsRefusal(double value, bool fromEnergy, int A, double M, int q);
// The kinetic energy per nucleon [GeV/u] of the beam particle whose kinetic energy (fromEnergy) or momentum per
// nucleon is value; NaN where KinematicsRefusal refuses it.
double KineticEnergyOf(double value, bool fromEnergy);
// The kind of that refusal for the beam particle: checked in this order, a charge state of 0, a mass that is
// not positive, a negative value, a value above 0 so small that its momentum (of an energy) or its energy and speed
// (of a momentum) come out as zero, kinematics that are not finite.
enum class TKinematicsRefusal {
    None, Charge, Mass, NegativeEnergy, NegativeMomentum, EnergyTooLow, MomentumTooLow, EnergyTooHigh, MomentumTooHigh
};
TKinematicsRefusal KinematicsRefusalKind(double value, bool fromEnergy);

// Time [s] that the reference particle takes from the entrance of position a to the exit of position b, from
// the kinetic energies in KinEnergy. Leaves the kinematics of the last energy used in the beam scalars. A
// position of non-zero length where the reference has stopped (zero energy) is refused (UndefinedValue).
double TimeOfFlight(int a, int b);

// Checks that the beam definition and the entry energy (fromEnergy) or momentum allow a calculation: charge
// state not 0, a positive mass, entry value above 0 with finite kinematics. Shows the reason under "ERROR" and
// returns false when they do not.
bool BeamEntryUsable(bool fromEnergy);

}  // namespace latticor
