// An orbit placed in space: the global point and direction of a trajectory or closed orbit at one position,
// corrected for inclined pole faces, and the rebuilding of the lattice around a closed off-axis or distorted
// orbit so that the orbit becomes the new central orbit.
#pragma once

namespace latticor {

// Point (X, Y, Z) [m] and unit direction (d1, d2, d3) of the orbit at running position pos (x, x' of OrbitX,
// z, z' of OrbitZ) in the survey frame of lattice position k = pos - shift; angle: the horizontal angle of the
// direction in [0, 2 pi), elevation: its angle above the horizontal plane in [-pi/2, pi/2]. At the entry face
// of a bend with an entry edge, and at the exit face of one with an exit edge (the last bend of a closed ring
// for k = 1), the point is the one on the pole face (EdgeOrbitPoint). Only reads the tables.
void OrbitPoint(double& X, double& Y, double& Z, double& angle, double& elevation, double& d1, double& d2,
                double& d3, int pos, int shift);
// The orbit point of running position pos on the pole face of the bend at lattice position `bend`, for
// t = tan(edge angle) (negated on the exit side): the plain point O + x xhat + z zhat moved along the beam
// direction by x t for a horizontal bend (against it for a negative bend), by -z t for a vertical one turning
// up (z t turning down): the offset away from the bend's centre times t.
void EdgeOrbitPoint(double& X, double& Y, double& Z, double t, bool exitSide, int bend, int pos, int shift);

// Rebuilds the lattice tables around the orbit in OrbitX and OrbitZ (momentum deviation dp against the magnets'
// reference at position 1, as the closure and the trajectory take it; distorted: the orbit of the dipole kicks) for a
// lattice whose reference momentum then becomes the orbit's, 1 + dp times that at position 1: lengths become the
// orbit's chords (arcs in magnets), units beside a bend ending where the orbit crosses its face; normalised strengths
// are divided by the momentum divisor 1 + dp + MomentumOffset - MomentumOffset at position 1 (the beam's entry offset
// drops out), strengths given as fields by that divisor over the one of position 1, for the lattice's new reference,
// the orbit's momentum at position 1, converts them at every position (the energy profile's offsets take the orbit's
// momentum at a magnet away from that); the inserted thin units take the deflections and the feed-down components of
// their parents (of both kinds, at the orbit's offset in both planes, each rolled to its phase) and the fringe terms of
// gradient magnets; QUADR, SEXTU, SBEND, RBEND, SKEWQ of a length (its quadrupole rolled by pi/4) and thick MPOLE units
// become sector bends that follow the orbit's deflection (one given by its field gets the field that turns the orbit's
// particle so), rolled where the magnet is or the orbit leaves the plane, with the sextupole feed-down at the orbit's
// mean offset along the magnet's own x in their gradient (the offset's cubic through the ends, with the slopes inside
// the pole faces), the orbit's offsets and slopes from the magnet's axis in and across its bend plane, the magnet's
// roll against the rebuilt unit and its own bend, faces and momentum kept in the tables of core/OrbitAxis.h, from which
// the bend matrix takes the magnet's map about the orbit; for a distorted orbit the kicks of such a bend move into its
// own HK and VK units. Zero-length magnets keep their type and have their strengths converted like thin multipoles.
// Points are taken on the survey of the lattice as it stands on entry, in the frame of the orbit before each unit's own
// roll. UnitCount, the survey and the walls are not changed.
void OrbitGeometry(bool distorted, double dp);

}  // namespace latticor
