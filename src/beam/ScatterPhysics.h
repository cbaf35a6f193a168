// Material physics of scatterers (SCATR units): characteristic lengths, multiple-scattering and nuclear
// elastic angles, energy straggling and the kinetic-energy loss over a thickness.
#pragma once

namespace latticor {

// Radiation length X0, nuclear collision length Lcoll, inelastic length Linel and elastic length Lel [m] of
// scatterer set `set` (all 0 for "Vacuum" or a material without density).
void ScatterLengths(int set, double& X0, double& Lcoll, double& Linel, double& Lel);

// rms projected multiple-scattering angle [rad] (Highland, Nucl. Instr. Meth. 129 (1975) 497) after a thickness
// t [m], for a particle of momentum p [GeV/c, whole ion] and velocity beta; 0 without radiation length or
// thickness.
double HighlandAngle(int set, double p, double beta, double t);

// rms projected angle [rad] of one nuclear elastic scattering with dsigma/dt ~ exp(-b |t|), p [GeV/c].
double ElasticScatterAngle(int set, double p);

// Poisson probability of exactly one elastic event in a step L [m] for an elastic length Lel [m].
double ElasticEventProbability(double Lel, double L);

// Variance [GeV^2] of the energy loss of the beam ion over thickness t [m] of a material of atomic number Z,
// atomic mass A and density [g/cm3], at velocity beta (Bohr, with the relativistic factor; proportional to the
// square of the ion's charge).
double StragglingVariance(int Z, double t, double A, double density, double beta);

// (dp/p)^2 of the momentum straggling over thickness t [m] of set `set`, at the reference kinetic energy E
// [GeV/u] behind it, with the material's Z/A (StoppingMaterial): the energy spread per nucleon converted with
// dE = beta^2 E_total dp/p.

double StragglingMomentumVariance(int set, double t, double E);

// Below this kinetic energy [GeV/u] a particle in a scatterer counts as stopped.
inline constexpr double ScatterStopEnergy = 0.001;

// Kinetic-energy loss per nucleon [GeV/u] over thickness t [m] of set `set`, starting at E [GeV/u], for a beam
// of mass number A: the stopping power integrated through the thickness, by the proton range table for protons
// up to 1 GeV (a proton above it slowed by Bethe-Bloch to the table's top first), else by the Bethe-Bloch
// formula. A layer loses what its parts lose one after the other. A particle that falls below 1 MeV/u within
// the thickness stops and loses its whole energy E.
double ProtonStoppingPower(int set, int A, double t, double E);

// Z/A and mean excitation energy I [eV] of the material of scatterer set: the material table's values for a
// material it holds, else the set's Z / A with I = 16 eV Z^0.9.
void StoppingMaterial(int set, double& ZOverA, double& meanExcitation);

// Mean energy loss per nucleon per metre [GeV/u per m] of an ion of charge z and mass number A at velocity beta
// in a material of Z/A, mean excitation energy I [eV] and density [g/cm3]: Bethe-Bloch without shell and density
// corrections, K z^2 Z/A rho / beta^2 (ln(2 m_e c^2 beta^2 gamma^2 / I) - beta^2).
double BetheBlochLoss(int z, double ZOverA, double meanExcitation, int A, double beta, double density);


}  // namespace latticor
