// The passage of one particle of its own momentum through a magnet that the reference orbit crosses off its axis
// (a unit rebuilt about an off-axis or distorted orbit, whose path core/OrbitAxis.h keeps): the particle's ray taken
// from the orbit's frame at the entry face into the magnet's own straight frame, passed by the magnet's own passage,
// and taken into the orbit's frame at the exit face, each change of frame a rigid one. Its linearisation about the
// orbit is the unit's element matrix (BendMatrix, SolenoidMatrix).
#pragma once

#include "optics/MagnetPassage.h"

namespace latticor {

// The frame of an orbit that crosses a plane of a magnet's straight frame, coordinates (u, v, s) with u, v along the
// plane: the orbit crosses the plane at (U, V) in the direction T, the frame's origin lies Shift [m] further along
// it, and its transverse axes E1, E2 are the plane's u and v axes turned by the rotation that takes the plane's
// normal into T about the normal of both. A ray's offsets in the frame are along E1 and E2, its slopes the
// components of its direction along them over that along T.
struct TOrbitFrame {
    double U = 0, V = 0, Shift = 0;
    double T[3] = {0, 0, 1}, E1[3] = {1, 0, 0}, E2[3] = {0, 1, 0};
};

// The frame of the orbit that crosses the plane at y (u, pu, v, pv, the momenta in units of its own), its origin
// shift [m] along it.
TOrbitFrame OrbitFrameAt(const TMagnetState& y, double shift);

// The ray r = (x, x', z, z') of frame f followed straight to f's plane: its state y there (u, pu, v, pv).
void FrameToPlane(const TOrbitFrame& f, const double r[4], TMagnetState& y);

// The ray of state y at f's plane followed straight to the plane through f's origin normal to its axis: r = (x, x',
// z, z') in f.
void PlaneToFrame(const TOrbitFrame& f, const TMagnetState& y, double r[4]);

// The magnet of lattice position i whose path is usable (AxisPathUsable), as its matrix linearises it: a magnet's own
// passage (its own curvature, length, faces and fringes; its dipole field B0 = H / AxisMomentum in units of the
// orbit's rigidity; the gradient on its own axis, the sextupole strength of its rolled frame, normal or skew, as the
// tables hold them), or a solenoid's of its own length (its field as the tables hold it); and the orbit where it
// enters the magnet's straight frame, offsets and momenta (u, pu, v, pv), u = Sigma w along the magnet's bend plane
// w (its own x for a magnet that does not bend and a solenoid).
struct TOrbitPathMagnet {
    bool Solenoid = false;
    TMagnetPass Magnet;
    TSolenoidPass SolenoidPass;
    bool Vertical = false;  // w is the own frame's z
    double Sigma = 1;
    // The roll [rad] of the magnet's own frame against the unit's frame before the unit's roll (the unit's roll and
    // AxisRoll; a solenoid's roll where an end is a slot): x_own = cos r x + sin r z.
    double Roll = 0;
    TMagnetState Entry{};
    // The distance [m] along the orbit from the plane of the magnet's entrance to the orbit's point where the unit
    // begins, as the matrix takes it: on its entry face u tan(e1) cos(phi), phi the orbit's angle in the bend plane;
    // for a magnet without an entry face, on the exit face of a bend directly behind it (Ends).
    double EntryShift = 0;
    // Where its map begins and ends (PathEndsOf).
    TMapEnds Ends;

    // The distance [m] along the orbit from the plane of the magnet's exit to the orbit's point where the unit ends,
    // from the orbit's state y at that plane: on its exit face as the matrix takes it, or on the face of the bend
    // ahead of it (Ends).
    double ExitShift(const TMagnetState& y) const;
};

// The magnet of position i (AxisPathUsable(i) holds).
TOrbitPathMagnet OrbitPathMagnetOf(int i);

// Where the rebuilt lattice joins the magnet of position i (AxisPathUsable(i) holds) to its neighbours, as it
// places the orbit's points of the unit's ends: a bend begins on its own entry face, and ends on its own exit face
// unless a bend follows it directly, on whose entry face it then ends; a magnet without faces and a solenoid begin
// on the exit face of a bend behind them and end on the entry face of a bend ahead of them, where only units of no
// length stand between (a round-off drift beside a face has none once rebuilt), else on the planes of their ends.
// Between two neighbours each unit's map takes the orbit from the one point to the other.
TMapEnds PathEndsOf(int i);

}  // namespace latticor
