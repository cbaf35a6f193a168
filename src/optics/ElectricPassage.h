// The passage of one particle of its own momentum through an electrostatic bend, quadrupole, multipole or helical
// quadrupole: the body integrated with the exact kinematics in the unit's potential, whose energy the particle
// trades against its momentum. The tracking roads move their particle through it off momentum.
#pragma once

#include "optics/MagnetPassage.h"

namespace latticor {

// An electrostatic unit seen by one particle. Its body lies between the planes at its ends (radial planes of a
// bend, whose frame has curvature H), the potential energy q phi(u, v) (and s in a helical quadrupole) switched on
// and off there (hard edges: the momentum normal to the planes changes, the transverse momenta do not). The field
// is static, so that the particle's total energy E is kept; inside, the particle has the kinetic momentum
// P^2 c^2 = (E - q phi)^2 - m^2 c^4, and with s as the variable the Hamiltonian -(1 + H u) sqrt(P^2 / P1^2 - pu^2 -
// pv^2), momenta in units of its momentum P1 outside. The potential is given as psi = q phi / (p0 v0) of the
// reference particle, whose kinetic energy it keeps on the axis (psi = 0):
//   bend, c the equipotentials' transverse curvature: psi = (1 - w) ln(1 + H u) + w (1 - 1 / R),
//     R^2 = (1 + H u)^2 + (H v)^2, w = c / H; c = 0 is the cylindrical deflector, c = H the spherical one, any
//     other c the same harmonic blend of the two, which has the curvature c (its third-order terms are the
//     blend's; electrodes of other shapes differ in them);
//   straight: psi = -K (u^2 - v^2) / 2 - Kn Re(w^n) / n! (Im for a skew component), w = u + i v;
//   helical quadrupole, its electrodes' axes turning along s at a = Psi0 + Omega s from its entrance: the
//     quadrupole turned to a, -K Re(w^2 e^(-2 i a)) / 2, times g = 8 I2(2 Omega r) / (2 Omega r)^2 = 1 +
//     (Omega r)^2 / 3 + ..., which makes it a solution of Laplace's equation, r = |w| (THelicalQuadPass's profile);
//     its longitudinal field, of the axes' turn, changes the particle's kinetic energy along s.
// To first order this is the bend's K = H^2 (2 - beta^2) - c H and c H, the quadrupole's u'' = K u, v'' = -K v,
// the helical quadrupole's HelicalQuadMatrix map of k = K, and a normal multipole's thin kick
// Kn L Re(w^(n-1)) / (n-1)! on pu and -Kn L Im(w^(n-1)) / (n-1)! on pv; the chromatic factor 2 - beta^2 of the
// electric rigidity p v follows from the energy relation.
struct TElectricPass {
    double H = 0;  // curvature of the frame [1/m] (the bend turns towards -u); 0 for a straight unit
    double C = 0;  // transverse curvature c of a bend's equipotentials [1/m], positive towards the bend's centre
    double L = 0;  // length of the frame [m]
    double K = 0;  // quadrupole strength of a straight unit [1/m^2], u'' = K u for the reference
    int Order = 0;       // order n (3 to 5) of a straight unit's multipole component, 0 for none
    bool Skew = false;   // the multipole component is skew
    double Kn = 0;       // its strength [m^-n]
    // A helical quadrupole of strength K: the axes' turn per unit length [rad/m] (pi over the signed period) and
    // their angle at the entrance [rad]. A straight unit only.
    bool Helical = false;
    double Omega = 0, Psi0 = 0;
    double Gamma = 1;    // the reference particle's gamma
    // Steps of the body's fourth-order Runge-Kutta integration at most this long [m], and at least MinSteps.
    double StepLength = 0.05;
    int MinSteps = 1;

    // psi at (u, v) and s [m] from the entrance, and its derivatives by u and v.
    void Potential(double u, double v, double s, double& psi, double& du, double& dv) const;
    // From the plane at the entrance to the one at the exit, for a particle of momentum 1 + delta in units of the
    // reference's.
    void Move(TMagnetState& y, double delta) const;
};

// The chromatic factor 2 - beta^2 = 1 + 1 / gamma^2 of the electric rigidity p v: an electrostatic unit's strengths
// go with 1 / (1 + (2 - beta^2) dp/p).
inline double ElectricChromaticFactor(double gamma) { return 1 + 1 / (gamma * gamma); }

// An electrostatic unit of the lattice as its passage takes it: the passage and how the unit's frame sits in the
// lattice's, read from the tables.
struct TElectricUnit {
    TElectricPass Pass;
    // The turn of the unit's frame from the lattice's [rad]: its roll, 45 degrees more for a skew quadrupole.
    double Roll = 0;
    bool Vertical = false;  // a bend that turns in the vertical plane
    double Sigma = 1;       // the bend turns towards -u, u = Sigma x (Sigma z for a vertical bend)
    // A straight unit's strengths are the tables', which hold them scaled by 1 / (1 + Chroma dp/p) for the
    // momentum of the tables; Chroma is the chromatic factor 2 - beta^2 of the electric rigidity.
    bool Scaled = false;
    double Chroma = 1;
    // The square root of the focusing that the passage's steps follow [1/m].
    double Focusing = 0;
    // The offsets and slopes w (x, x', z, z' in the unit's frame) through the unit for a particle of momentum
    // 1 + delta in units of the unit's reference, a straight unit's strengths times scale.
    void Move(double w[4], double delta, double scale) const;
};

// Lattice position p as an electrostatic unit of a length: a bend in one plane without a multipole component, an
// electrostatic dipole (EPOLE of order 1 or -1) as the bend of its frame, or, with non-linear kicks on, a
// quadrupole (EQUAD, EPOLE of order 2, and of order -2 with coupling on, turned by 45 degrees more than its roll)
// with the multipole component its thick kick would take, or an EPOLE of order 3 to 5 (-3 to -5 with coupling on);
// its steps advance the phase by phaseStep at most. setsOf, where not 0, is the position whose name finds a bend's
// electrode set. false for any other unit, and for one rebuilt about an off-axis orbit.
bool LoadElectricUnit(int p, int setsOf, bool nonlinear, bool coupling, double phaseStep, TElectricUnit& u);

}  // namespace latticor
