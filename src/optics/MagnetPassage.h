// The passage of one particle of its own momentum through a bend or a straight magnet: the body integrated in
// the magnet's own frame with the exact kinematics, the pole faces as MAD-X defines them; and through a hard-edge
// solenoid in closed form. The orbit roads move their particle through it, and the matrix of a magnet that the
// reference orbit crosses off its axis is its linearisation about that orbit.
#pragma once

#include <array>
#include <cstddef>

namespace latticor {

// (u, pu, v, pv): the offset u [m] in the magnet's bend plane, away from the centre of its bend, and the offset
// v of the other plane, with their momenta in units of the particle's own momentum.
using TMagnetState = std::array<double, 4>;

// One classical fourth-order Runge-Kutta step of length ds from a, for y' = flow(y, s) at the position s (s0 at the
// step's start, length its length as a number), for states of any element type T.
template <class T, class Flow>
std::array<T, 4> RungeKuttaStep(const std::array<T, 4>& a, const T& ds, double s0, double length, Flow&& flow) {
    auto at = [&](const std::array<T, 4>& k, const T& c) {
        std::array<T, 4> r;
        for (std::size_t j = 0; j < 4; ++j) r[j] = a[j] + c * k[j];
        return r;
    };
    const T half = 0.5 * ds;
    const double mid = s0 + length / 2;
    const std::array<T, 4> k1 = flow(a, s0), k2 = flow(at(k1, half), mid), k3 = flow(at(k2, half), mid),
                           k4 = flow(at(k3, ds), s0 + length);
    std::array<T, 4> r = a;
    for (std::size_t j = 0; j < 4; ++j) r[j] += ds / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
    return r;
}

// Particles that a passage takes side by side, so that their steps overlap.
constexpr int PassLanes = 4;

// Steps of the tracking's integration advance the phase by this at most [rad] in the magnet's focusing (its
// curvature, gradient, and sextupole strength 1 cm off the axis), which keeps a strong quadrupole's step within
// 2e-12 m of the converged one and the tunes of a ring of rectangular gradient bends within 1e-8 (twice the step
// leaves 1.1e-7). The chromaticity takes the electrostatic units' passages with the same steps.
constexpr double TrackingPhaseStep = 0.0125;

// A magnet seen by one particle. Its body is the sector between the radial planes at its ends, with the
// mid-plane field b(u) = B0 - K u - S u^2 / 2 on the arcs of its frame (in units of the particle's rigidity,
// [1/m], [1/m^2], [1/m^3]). A bend (H > 0) has pole faces: its dipole field ends at the face planes, which the
// particle crosses from the straight frames outside with the vertical kick of the dipole's fringe at the
// crossing angle (the fringe correction psi of the particle's own curvature and crossing angle taken off it,
// FringeTangent in ArcLanes.inc), while its gradient ends at the radial
// planes and leaves at each face the kick of MAD-X's exact (PTC) model for the wedge of gradient between the face
// and the radial plane: -K e (xi^2 - v^2) on the momentum along the face plane and 2 K e xi v on pv, xi the
// crossing point's distance along the face (to second order -K e sec^3(e) u^2 and K e sec(e) v^2 on pu, where
// Brown's theory, SLAC-75, and MAD-X's TWISS have tan(e) for both). A straight magnet without a sextupole
// strength (a quadrupole) is its paraxial lens and the rest of the kinematic square root composed in symmetric
// steps of the fourth order, which the particles of one momentum share.
struct TMagnetPass {
    double H = 0;  // curvature of the magnet's frame [1/m]; 0 for a straight magnet, which has no faces
    double L = 0;  // length of the frame between the radial planes [m]
    double B0 = 0, K = 0, S = 0;
    // A skew sextupole [1/m^3]: on the mid-plane it kicks pv by -(1 + H u) A u^2 / 2 per unit length, off it its
    // potential keeps Maxwell's equations of the curved frame to third order in v (SkewSextupoleFlowLanes). A
    // magnet that bends in z sees the lattice frame's normal sextupole x'' = S (x^2 - z^2) / 2 as this field of
    // its own frame, A = S whichever way it bends.
    double A = 0;
    double E1 = 0, E2 = 0;            // pole-face angles [rad]
    double FringeExtent1 = 0, FringeExtent2 = 0;  // 2 gap Fint of each face [m] (BendFringeExtent)
    // Steps of the body's integration at most this long [m], and at least MinSteps of them; halving them
    // changes an orbit by below 1e-12 m.
    double StepLength = 0.05;
    int MinSteps = 4;

    // From the straight frame's plane at the magnet's entrance (the radial plane) to the one at its exit.
    void Move(TMagnetState& y) const;
    // Move for a sector bend of uniform field, both faces on the radial planes, whose momenta y came from slopes:
    // slope is the bend plane's pu / p and p = sqrt(1 - pu^2 - pv^2) as that conversion knew them, which the
    // entry fringe takes in their place. Any other magnet, or one without field, moves as Move moves it.
    void MoveSector(TMagnetState& y, double slope, double p) const;
    // PassLanes particles side by side, y[m][j] the coordinate m of particle j and b0[j] its dipole field (K and
    // S are the same for all), each moved as Move moves it alone.
    void MoveLanes(double (&y)[4][PassLanes], const double (&b0)[PassLanes]) const;
};

// A hard-edge solenoid seen by one particle: the axial field K = B / (B rho) [1/m] of the particle's rigidity
// over L [m], y = (x, px, z, pz) with the momenta in units of the particle's own momentum. Inside, H =
// -sqrt(1 - (px + K z / 2)^2 - (pz - K x / 2)^2) keeps the kinetic momenta's magnitude and so p_s, and the kinetic
// momenta turn by K L / p_s (the paraxial body with K / p_s in the kinetic slopes). Where the field starts, the
// kinetic momenta jump by the vector potential at the particle's offsets, where it ends they jump back: by
// (K z, -K x) / 2 at an end of round hole (code 0), the canonical momenta of the symmetric gauge continuous; by
// K z on px alone at a horizontal slot (1), by -K x on pz alone at a vertical one (-1); not at all without end
// field (-999). SolenoidBlock is the same map to first order.
struct TSolenoidPass {
    double K = 0, L = 0;
    int End1 = 0, End2 = 0;  // the end codes of SolenoidEnd1, SolenoidEnd2

    void Move(TMagnetState& y) const;
};

// A helical quadrupole seen by one particle: a quadrupole whose axes turn along s, at psi = Psi0 + Omega s from
// its entrance, with the gradient K [1/m^2] of the particle's rigidity over L [m] (x'' = K x, z'' = -K z on axes
// at psi = 0; turned by psi as a roll turns them). Its field is the gradient of the potential phi = phi2 g, phi2 =
// -K (x z cos 2 psi - (x^2 - z^2) sin(2 psi) / 2) the turning quadrupole and g = 8 I2(2 Omega r) / (2 Omega r)^2 =
// 1 + (Omega r)^2 / 3 + ..., which makes it a solution of Laplace's equation (the helical quadrupole's field);
// its longitudinal part, K Omega r^2 and more, arises from the axes' turn. y = (x, px, z, pz) with the momenta in
// units of the particle's own momentum; the Lorentz force integrated in Steps fourth-order Runge-Kutta steps, the
// kinematics exact. Its ends are hard edges: where the longitudinal field starts the kinetic momenta jump by the
// vector potential of its symmetric gauge, (bs / 4 and more) (z, -x), and back where it ends, as at a solenoid's
// end of round hole, which keeps the map symplectic; the quadrupole's own hard-edge fringe is left out, as a
// quadrupole's is. To first order it is HelicalQuadMatrix's map.
struct THelicalQuadPass {
    double K = 0, L = 0;
    double Omega = 0;  // the turn of the axes per unit length [rad/m]: pi over the signed period
    double Psi0 = 0;   // the axes' angle at the entrance [rad]
    int Steps = 1;

    // The field (bx, bz, bs) [1/m] in units of the particle's rigidity at (x, z) and s from the entrance [m].
    void Field(double x, double z, double s, double (&b)[3]) const;
    void Move(TMagnetState& y) const;

private:
    // The jump of the kinetic momenta where the longitudinal field starts (sign 1) or ends (-1), at s.
    void End(double sign, double s, TMagnetState& y) const;
};

// The radial profile of a helical quadrupole's potential and of its gauge at q = (Omega r)^2: G = g(q) = 8 I2(2
// Omega r) / (2 Omega r)^2 = 1 + q / 3 + ..., which makes a quadrupole's potential turning at Omega times g a
// solution of Laplace's equation, GPrime = dg/dq, and Gauge = e(q), the symmetric gauge's share of the
// longitudinal field (THelicalQuadPass).
struct THelixProfile {
    double G = 1, GPrime = 0, Gauge = 0.25;
};
THelixProfile HelixProfile(double q);

// The first-order map of a magnet about an orbit, in the orbit's own frames: offsets normal to the orbit and
// slopes against its direction, from the orbit's point on the entry face to its point on the exit face as the
// orbit's geometry places them (the offset at the plane of the magnet's end times tan(e) along its axis; the
// planes at the ends for a straight magnet), for particles of the orbit's momentum (the deviation delta from it
// in the sixth coordinate).
struct TOrbitPassMap {
    double U[2][2] = {}, V[2][2] = {};  // the bend plane's and the other plane's blocks
    double D[2] = {};                   // the bend plane's offset and slope per delta
};

// Where a map about an orbit begins and ends: at the points where the orbit crosses the magnet's own pole faces
// (Own; the planes of its ends for a magnet without faces), or at the given distances [m] along the orbit beyond
// the planes of its ends, where the orbit crosses the face of a bend beside it.
struct TMapEnds {
    bool OwnEntry = true, OwnExit = true;
    double Entry = 0, Exit = 0;
};

// The map of m about the orbit that enters the straight frame at the magnet's entrance with offset u0 and
// slope du0/ds (the other plane on its axis), m's fields in units of the orbit's rigidity. focusU and focusV
// [1/m^2] add linear defocusing of the deviations from the orbit along the body (space charge).
TOrbitPassMap OrbitPassMap(TMagnetPass m, double u0, double slope0, double focusU, double focusV,
                           const TMapEnds& ends = {});

// The same for an orbit off the magnet's mid-plane as well: the whole first-order map of (u, u', v, v'), the
// planes coupled by the fields off the mid-plane, and the dispersion of both planes. The orbit enters the straight
// frame at the magnet's entrance with offsets u0, v0 and slopes du0/ds, dv0/ds; each plane's offsets and slopes are
// taken normal to the orbit and against its direction as OrbitPassMap takes them (to first order in the other
// plane's slope, which the orbits of a ring keep below 1e-3).
struct TOrbitPassMap4 {
    double M[4][4] = {};  // rows and columns u, u', v, v'
    double D[4] = {};     // per delta
};
TOrbitPassMap4 OrbitPassMap4(TMagnetPass m, double u0, double slopeU0, double v0, double slopeV0, double focusU,
                             double focusV, const TMapEnds& ends = {});

// The map of the solenoid m about the orbit that enters it with offsets x0, z0 [m] and slopes dx0/ds, dz0/ds outside
// its field, m.K in units of the orbit's rigidity, as OrbitPassMap4 takes a magnet's: from the plane of its entrance
// to that of its exit (or the points that ends gives), in offsets normal to the orbit and slopes against its direction
// (the end fields' kicks and the kinetic terms of the orbit's slopes included), for particles of the orbit's momentum.
TOrbitPassMap4 SolenoidOrbitMap(const TSolenoidPass& m, double x0, double slopeX0, double z0, double slopeZ0,
                                const TMapEnds& ends = {});

}  // namespace latticor
