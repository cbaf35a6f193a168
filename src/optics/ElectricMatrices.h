// First-order matrix builders of the electrostatic units: bends (EBEND, and EPOLE of order -1, 0, 1), thin-gap
// deflectors (EDEFL) and multipoles (EPOLE).
#pragma once

namespace latticor {

// The first-order optics of the electrostatic bend at position i (an EBEND, or an EPOLE of order 1 or -1 as the
// bend of its frame) as EBendMatrix builds them, without space charge: the focusing Kx, Kz [m-2] (x'' = -Kx x,
// z'' = -Kz z), the bend plane (Vertical: z) and its frame angle Angle [rad] (EBendAngleXOf, EBendAngleZOf,
// EDipoleAngleXOf, EDipoleAngleZOf; 0 without a bend), the chromatic factor F = 2 - beta^2 of the electric
// rigidity p v, with which its dispersion obeys D'' + K D = F h (x) or -F h (z), h = Angle / L, and gamma.
struct TEBendOptics {
    bool Vertical = false;
    double Angle = 0, Kx = 0, Kz = 0, F = 1, Gamma = 1;
};
TEBendOptics EBendOptics(int i, double AoverM);
// Electrostatic bend with toroidal electrodes of transverse curvature c [1/m] (its auxiliary set; 0 for
// cylindrical electrodes): bend-plane K = h^2 (2 - beta^2) - c h, other plane K = c h. An EPOLE of order 1 or -1
// is the bend of its frame (EDipoleAngleXOf, EDipoleAngleZOf), with h = knL / L in these strengths. Its path-length
// row is the time of flight: R56 = -(2 - beta^2)^2 th^2 L u + L / gamma^2, u = (x - sin x) / x^3, x = sqrt(K) L.
void EBendMatrix(int i, double AoverM);
// Thin-gap deflector over the chord C of its parabolic path: a drift (or the space charge's quadrupole) with the
// deflection's dispersion, (2 - beta^2) (C th / 2, th), and the path-length row that keeps it symplectic, with
// R56 = L / gamma^2 - (2 - beta^2)^2 th^2 L / 6, that of the electrostatic bend of angle th without focusing.
void EDeflectorMatrix(int i, double AoverM);
// Electrostatic multipole: dipoles as bends, quadrupoles as (skew) quadrupoles, higher orders as drifts.
void EMultipoleMatrix(int i, double AoverM);

}  // namespace latticor
