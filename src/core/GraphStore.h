// The graph store: the data of a plotted curve kept in a numbered temporary file, so that plot windows can
// show stored graphs again, overlay them and rebuild them for printing. Families and their file numbers:
// 200 trajectories (201..225), 250 closed orbits (251..275), 300 orbit correction (300 and up), 400 Twiss and
// dispersion (401..425), 450 reference Twiss (451), 475 W-vectors (476..500), 500 envelopes (501..525),
// 600 geometry (601..625), 650 kick memory (651).
#pragma once

#include "core/Globals.h"

namespace latticor {

// The type keys of the stored graphs last read, at the positions they were read to. A stored graph never puts
// a type key into UnitType beyond UnitCount, where it would add units to the lattice; plots that draw stored
// graphs at other positions take the keys from here.
inline Table<TTypeKey, 1, MaxPositions> GraphUnitType;

// Writes the header from the arguments and points 1..count of the family from the global tables. status 1,
// or 3 after an input/output error, which is shown under "ABORTING".
void SaveTempGraph(int& status, int family, int fileNumber, int count, int clipFirst, int clipLast, double hwDipole,
                   double hwQuad, double hwSext, double hwRF, double hwSolenoid, double hwThinLens, double hwMonitor,
                   double hwEBend, double hwEQuad, bool flag);

// Stores the Twiss functions of the central orbit, positions 1..UnitCount + 1, as graph 451 of family 450, with
// the present element half-widths; status as SaveTempGraph.
void SaveReferenceTwissGraph(int& status);

// Reads a stored graph into positions offset + 1 .. offset + count, the header into the out arguments.
// mode 0: erase without reading; 1: read and keep; 2: as 1, a family-300 graph leaving KickMemory as it is;
// negative: read, then erase. status 1, or 3 on a failure (shown under "ABORTING" except in mode 0; the file
// is then kept).
void LoadTempGraph(int& status, int family, int fileNumber, int offset, int& count, int& clipFirst, int& clipLast,
                   double& hwDipole, double& hwQuad, double& hwSext, double& hwRF, double& hwSolenoid,
                   double& hwThinLens, double& hwMonitor, double& hwEBend, double& hwEQuad, bool& flag, int mode);

// The number of slots stored graph fileNumber holds, without reading it into the tables; -1 when its file
// cannot be read.
int StoredGraphSlotCount(int fileNumber);

}  // namespace latticor
