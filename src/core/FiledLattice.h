// The lattice as the lattice file it was last opened from or saved to holds it: what the save questions compare
// the lattice in memory with, so that they are asked whenever closing or replacing it would lose something a
// save writes, and never otherwise.
#pragma once

namespace latticor {

// Records the lattice in memory as its file holds it, after an open or a save of a lattice file.
void NoteLatticeFiled();
// Records that a file was written that holds less than the lattice in memory (a format without a place for part
// of it): until the next open or full save, the save questions are asked as for a changed lattice.
void NoteLatticeFiledInPart();
// Forgets the record: the lattice in memory is one that no lattice file holds (a new, purged or imported one).
void ForgetLatticeFiled();
// Whether a lattice opened from or saved to a file is on record.
bool LatticeFiledKnown();
// True when a lattice is on record and a save would write what its file holds: the lattice-file text of every
// unit, the beam, the entry conditions, the auxiliary sets, the orbit paths, the notebook and the title is as it
// was. Left aside are what the program derives on its own and derives again before it is needed: the treatment
// of the last analysis, the state of the lattice check and of the beam ion's confirmation, the bunched-beam
// switch (which an open sets from the lattice's cavities, whatever the file says), and, while the lattice is
// treated as periodic, the Twiss functions at the entrance that its periodic solution gives.
bool LatticeAsFiled();

}  // namespace latticor
