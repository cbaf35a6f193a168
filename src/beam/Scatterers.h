// Scattering in scatterers (SCATR units): the Monte-Carlo passage of one tracked particle, and the growth of
// emittances, Twiss values, longitudinal emittance and momentum spread of a beam.
#pragma once

namespace latticor {

// Status codes of the scatterer routines.
enum : int {
    ScatterDone = 1,
    ScatterNoSet = 2,       // no scatterer set (tracking), or the position is not a SCATR unit (beam routines)
    ScatterStopped = 3,     // kinetic energy below 0.001 GeV/u, or the reference momentum is 0 after a slice
    ScatterTurnedBack = 4,  // the particle has no forward direction left
};

// The particle of orbit pair k (running position k, lattice position p) crosses the SCATR unit p; writes pair
// k+1 and Transmission[p+1]. noScattering: no angles; noStraggling: no random energy straggling.
void ScatterThroughElement(int p, int k, bool noScattering, bool noStraggling, int& status);

// The SCATR unit p without random angles for the first n particles of c (x, x', z, z', l, dp/p): each goes
// straight along its direction, loses the mean energy and, unless noStraggling, draws its energy straggling, one
// particle after the other. status[j] := ScatterDone or the code that loses particle j (then its columns are
// left as they were); for a particle through, transmission[j] := the transmission behind the unit along its
// path, which Transmission[p+1] keeps for the last one. With rows 4, l and dp/p are left as they were.
void ScatterColumns(int p, bool noStraggling, double* const c[6], int rows, int n, int* status,
                    double* transmission);

// One random change of the direction cosines (cx, cs, cz) (cs along the beam) by multiple scattering of rms
// projected angle theta0 and, for protons, a nuclear elastic scattering of probability pElastic and rms
// projected angle thetaElastic. Draws three uniform numbers, five with an elastic event.
void ScatterParticleMC(double& cx, double& cs, double& cz, double theta0, double pElastic, double thetaElastic);

// Moves (x, s, z) by the distance D [m] along the direction cosines.
void AdvanceInScatterer(double& x, double& s, double& z, double cx, double cs, double cz, double D);

// Beam routines at the SCATR unit at (running) position pos with scatterer set `set`: growth by scattering
// at every slice exit of the scatterer. Status as above; on a stop pos is set to the stopping position.
void ScatterTwissGrowth(int& pos, int& status, int set);
void ScatterLongGrowth(int& pos, int& status, int set);
// Also moves pos to the position after the scatterer.
void ScatterMomentumSpread(int& pos, int& status, int set);

// Growth of the two transverse planes (emittances in m rad) by a thick scatterer of thickness t [m] with
// projected angle variance th2 [rad^2] accumulated over it.
void ThickScatterGrowth(double& emitX, double& betaX, double& alphaX, double& gammaX, double& emitZ,
                        double& betaZ, double& alphaZ, double& gammaZ, double th2, double t);
// Growth of the longitudinal plane by the momentum variance S over thickness t [m] at Lorentz factor gammaRel.
void LongScatterGrowth(double& emit, double& beta, double& alpha, double& gamma, double t, double gammaRel,
                       double S);

// Slice number (1..ScatterSlices) of the SCATR unit at lattice position q within its scatterer.
int ScatterSliceNumber(int q, int set);

}  // namespace latticor
