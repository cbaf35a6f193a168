// Closing an off-axis or distorted orbit: the four transverse start coordinates of one particle are adjusted,
// one coordinate at a time by line searches, until a tracked turn ends where it began.
#pragma once

namespace latticor {

// Most steps of one line search on one start coordinate.
constexpr int MaxClosureSearchSteps = 1000;
// A plane is closed when its measure is below this [m2].
constexpr double ClosureTolerance = 5e-10;

// wx (dx^2 + 10 dx'^2) + wz (dz^2 + 10 dz'^2), d the exit minus the start coordinates of the orbit tables.
double ClosureMeasure(int wx, int wz);
// Pair 1 of OrbitX, OrbitZ := the dispersion of position 1 times dp, OrbitLong(1) := (0, dp): the start of an
// off-axis orbit of momentum deviation dp.
void StartOnDispersion(double dp);

// The turn of a closure. Where StartsAt is a position 2..N, the orbit is that of the turn that a particle begins
// there with dp/p StartDpP: its dp/p becomes StartDpP at that position's entrance, while positions 1..StartsAt-1
// take the momentum that the turn brings round from N+1 (a ring whose energy profile does not come back to its
// entry value closes its orbit on the turn from one position to itself).
struct TClosureTurn {
    int StartsAt = 1;
    double StartDpP = 0;
};

// The one tracking pass of an orbit's closure: positions 1 to N+1, non-linear, with the coupling units, without
// scattering noise, momentum kicks or misalignments; the dipole kicks act while a distorted orbit is made. The
// magnets are passed as tracked particles pass them, at every momentum, dp/p 0 included: bends, quadrupoles,
// sextupoles, skew quadrupoles and solenoids by their passages for the orbit's momentum, whose strengths the
// tables hold for it (OffReferenceMatrices).
void TrackClosureTurn(const TClosureTurn& turn = {});

// dx^2 + 10 dx'^2 < 5e-10, and the same vertically, on a turn that kept its particle within TrackingAperture (a
// lost particle's position is carried to the exit, where it would meet the start). The searches and jumps take a
// turn that loses its particle for one that closes worse than any other.
bool OrbitClosedX();
bool OrbitClosedZ();

// From the trajectory in the tables (pair 1 the first guess, tracked once by the caller with TrackClosureTurn and
// the element matrices of the orbit's momentum deviation) four passes per plane, horizontal first, each searching
// x(1) then x'(1) (z(1), z'(1)) with a third of the previous steps, the first steps being the closing errors on
// entry; a closed plane costs no searches. Then each plane takes Newton jumps (the tracked turn's linear map by
// differences), also where a search was capped, while they close it better, so that its orbit is closed beyond the
// closure test (to some 2e-9 m), and then, where the coupling of the planes leaves more, Newton jumps of both planes
// together; a jump that would close worse is halved, up to six times, where the orbit is far from linear. A plane
// closed so far on entry costs no tracking. Tracking is as TrackClosureTurn(turn)'s. The tables keep the
// trajectory of the best start found. A plane is reported closed when its closure test holds.
void CloseOffAxisOrbit(bool& closedX, bool& closedZ, const TClosureTurn& turn = {});

}  // namespace latticor
