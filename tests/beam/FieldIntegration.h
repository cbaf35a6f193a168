// The reference for the RF element matrices and the exact RF tracking: the paraxial equations of motion of one
// particle of the beam through an axial RF field, integrated directly with the radial fields that Maxwell's
// equations give near the axis.
#pragma once

#include <functional>
#include <vector>

namespace latticor::testing {

// Lorentz factor and speed [c] of the beam ion at momentum p [GeV/c per nucleon].
double GammaOf(double p);
double BetaOf(double p);

// Classical fourth-order Runge-Kutta over s of y' = f(s, y) from s0 to s1 in n steps.
void RungeKutta(const std::function<void(double, const std::vector<double>&, std::vector<double>&)>& f,
                std::vector<double>& y, double s0, double s1, int n);

// A particle through an axial field Ez = E0 b(s) sin(psi) [GV/m] with paraxial transverse fields: Gauss's law
// and the Ampere-Maxwell law near the axis give E_r = -(r/2) dEz/ds and B_theta = (r/(2 c^2)) dEz/dt, so that
// F_x / x = -(Q/2)(dEz/ds + v/c^2 dEz/dt) (and E_x / x = ex(s) sin(psi) added per plane for the RFQ's
// quasi-static quadrupole). State y = (psi, p, x, p_x, z, p_z), momenta in GeV/c per nucleon.
struct FieldModel {
    std::function<double(double)> b, db;  // axial profile [GV/m per unit of sin(psi)] and its s derivative
    std::function<double(double)> ex, ez; // extra transverse field gradients [GV/m2 per unit of sin(psi)]
    bool magnetic = true;                 // include the v/c^2 dEz/dt term of a cavity
    double omega = 0;
};

// y at s1 from psi, p, x, x', z, z' at s0, in 20000 steps, for the beam ion (ChargeState, MassNumber, RestMass).
std::vector<double> Integrate(const FieldModel& m, double s0, double s1, double psi, double p, double x, double xp,
                              double z, double zp);

}  // namespace latticor::testing
