// The passage of a straight quadrupole (see TMagnetPass) for particles of one momentum: its steps, and their
// arithmetic in LensLanes.inc (a sector bend's uniform body and fringes likewise in ArcLanes.inc), written once
// for a lane type T: one particle (double) or the vector lanes of the column steps, which then move each particle
// as it moves alone.
#pragma once

namespace latticor {

// The paraxial map [C S; G C] of a plane over one share of a step.
struct TLensMap {
    double C = 1, S = 0, G = 0;
};

// The body of a straight quadrupole for particles whose gradient is k [1/m^2] (k u on pu, -k v on pv, momenta in
// units of the particle's own): its Hamiltonian split into the paraxial lens A, whose flow is its matrix, and the
// small rest B of the kinematic square root, -sqrt(1 - p^2) - p^2 / 2 (of order p^4), which depends on the momenta
// alone and moves the offsets by t p D, D = 1 / sqrt(1 - p^2) - 1. The two are composed in Steps symmetric steps
// of Laskar and Robutel's corrected SABA3 splitting, all weights positive: the lens over c1 h (U1, V1), the rest
// over d1 h, the lens over c2 h (U2, V2), the rest over d2 h with the corrector, and back in reverse; between two
// steps the lens over 2 c1 h (U11, V11). The rests sit at the nodes of three-point Gauss-Legendre quadrature
// (c1 = 1/2 - sqrt(15)/10, c2 = sqrt(15)/10, d1 = 5/18, d2 = 4/9), which leaves of the first order in B the
// quadrature's error, of the sixth power of the step. The corrector, the flow over g h^3 of k D^2 (pu^2 - pv^2)
// (their {{A, B}, B} in these signs, a function of the momenta alone), g = (54 - 13 sqrt(15)) / 648, takes what
// the second order in B leaves to the fourth power of the step. Middle holds 2 g h^3 k.
struct TLensSteps {
    int Steps = 1;
    TLensMap U1, U2, U11, V1, V2, V11;
    double Rest1 = 0, Rest2 = 0, Middle = 0;
};

// Steps of the phase sqrt|k| L at most [rad]. Against the exact flow the body then stays within what fourth-order
// steps of Yoshida's of 0.15 rad leave, at every slope to 0.1 and phase tried (to 3 m of 10 m^-2): within 4e-15
// of the particle's scale at slopes to 1e-4, 7e-13 to 1e-3 and 1.1e-8 to 0.1; steps of 0.5 rad would not.
constexpr double LensPhaseStep = 0.45;

// The steps of a quadrupole of gradient k and length L, of phaseStep at most.
TLensSteps LensSteps(double k, double L, double phaseStep = LensPhaseStep);

// The constants of a bend's uniform body (see ArcLanes.inc) of curvature h [1/m] over its length L [m]: the turn
// h L, its cosine, sine and 1 - cosine, and the radius 1 / h.
struct TArcTurn {
    double H = 0, Th = 0, C = 1, Sn = 0, Omc = 0, R = 0;
};
TArcTurn ArcTurnOf(double h, double L);

// The momenta (pu, pv) of the slopes (x', z') of one particle, and its slopes of momenta, as LensLanes.inc forms
// them.
void SlopesToMomentaOf(double xp, double zp, double& pu, double& pv);
void MomentaToSlopesOf(double pu, double pv, double& xp, double& zp);

// atan2(y, x) of finite y, x by the plain operations that the vector lanes share (ArcTangent2Lanes in
// ArcLanes.inc), within 2 ulp of the arctangent; 0 for both zero.
double ArcTangent2(double y, double x);

}  // namespace latticor
