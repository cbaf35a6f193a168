// MAD-X's correctors of a length in the program's terms. MAD-X gives the kick of an HKICKER, VKICKER, KICKER or
// TKICKER of length L at its centre: the orbit behind it is that of a drift of L with the kick at L / 2. The
// program's dipole kicks act at the entrance of their unit, so that the reader makes such a corrector two halves
// of its name, the kick at the second one's entrance, and the writer writes the slices of one corrector back as
// one corrector of their length.
#pragma once

namespace latticor {

struct TMadxContext;

// MAD-X turns a corrector's kick by its DPSI as by its TILT, while the program's correctors pass without a body
// that a misalignment could turn: the kick of each corrector at first..UnitCount misaligned by DPSI (its
// placement's, else its definition's) is turned by it in the dipole-kick memory, and a note names them.
void TurnMadxCorrectorKicks(TMadxContext& c, int first);

// Each corrector at first..UnitCount with a length and a kick in the dipole-kick memory becomes its two halves,
// the kick moved to the second; UnitCount follows, and a note names them. Where the lattice has no room for the
// halves, the correctors stay whole, their kicks at their entrances, and the list says by how much the orbit
// behind each then differs from MAD-X's.
void ReadMadxCorrectors(TMadxContext& c, int first);

// The units from position i on that are written as one MAD-X corrector: the corrector at i and the slices of it
// behind it (SlicesOfOneMagnet); 1 for any other unit and for a unit that continues the corrector before it.
int MadxCorrectorSlices(int i);

// The corrector of `slices` units from position i as MAD-X's corrector of their length: the sum of the kicks
// of the dipole-kick memory [rad] in x and z, and by how much MAD-X's orbit behind it differs from the program's
// [m] in x and z, sum over the slices of kick x (distance of its unit's entrance from i's - length / 2), which is
// 0 where the kicks stand at the corrector's centre.
struct TMadxCorrector {
    double Length = 0;
    double KickX = 0, KickZ = 0;
    double OffsetX = 0, OffsetZ = 0;
};
TMadxCorrector MadxCorrectorOf(int i, int slices);

}  // namespace latticor
