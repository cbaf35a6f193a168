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
// units of the particle's own): its Hamiltonian split into the paraxial lens, whose flow is its matrix, and the
// rest of the kinematic square root, -sqrt(1 - p^2) - p^2 / 2, which depends on the momenta alone and moves the
// offsets by t p (1 / sqrt(1 - p^2) - 1); the two composed in Steps symmetric steps of Yoshida's fourth order,
// each the lens over W1 h / 2 (U1, V1), the rest over W1 h, the lens over (W0 + W1) h / 2 (U2, V2), the rest over
// W0 h, and back in reverse; between two steps the lens over W1 h (U11, V11).
struct TLensSteps {
    int Steps = 1;
    TLensMap U1, U2, U11, V1, V2, V11;
    double Rest1 = 0, Rest0 = 0;
};

// The steps of a quadrupole of gradient k and length L.
TLensSteps LensSteps(double k, double L);

// The constants of a bend's uniform body (see ArcLanes.inc) of curvature h [1/m] over its length L [m]: the turn
// h L, its cosine, sine and 1 - cosine, and the radius 1 / h.
struct TArcTurn {
    double H = 0, Th = 0, C = 1, Sn = 0, Omc = 0, R = 0;
};
TArcTurn ArcTurnOf(double h, double L);

// atan2(y, x) of finite y, x by the plain operations that the vector lanes share (ArcTangent2Lanes in
// ArcLanes.inc), within 2 ulp of the arctangent; 0 for both zero.
double ArcTangent2(double y, double x);

}  // namespace latticor
