// Element matrices of a particle whose momentum differs from the reference by a relative deviation dp: the
// strength tables are scaled to its momentum from nominal copies kept in eight temporary files, so that
// scalings never accumulate, and the nominal tables and matrices are restored at the end.
#pragma once

namespace latticor {

// Status of the off-momentum routines.
enum : int {
    OffMomentumDone = 1,
    OffMomentumUnreadable = 3,  // a nominal table could not be read back (shown under "ABORTING")
};

// Saves the eight strength tables QuadK, SextK, ThinQuadKL, MultipoleKnL, SkewQuadK, SolenoidK (kinds and files
// 109 to 112, 114, 115) and EQuadK, EMultipoleKnL (132, 133) for units 1..N. status 1, or 3 after a write error.
void SaveNominalStrengths(int& status);

// Relative deviation at position i against the reference position r: delta = dp + offset(i) - offset(r).
// Magnetic strengths are divided by 1 + delta; electrostatic ones, where present, by 1 + (2 - beta^2) delta
// (the electric rigidity p v changes by (1 + 1/gamma^2) dp/p), which leaves gamma of the last such unit in
// RelGamma. An electrostatic dipole (EPOLE of order 1 or -1) keeps its strength, the angle of its frame, as the
// bends keep theirs.

// Scales the strengths of position i, as they stand, to the relative deviation of its momentum.
void ScaleStrengthsAt(int i, int refPos, double dp);
// That deviation delta at position i: the dp/p, against the magnet's reference momentum, of the particle for
// whose momentum ScaleStrengthsAt(i, refPos, dp) scales the magnetic strengths.
double StrengthDeviation(int i, int refPos, double dp);

// status := 1; with dp not 0 reloads the nominal tables (status 3 on failure, then nothing more) and scales
// positions 1..N; then recomputes every element matrix.
void OffMomentumMatrices(int& status, int refPos, double dp);
// Whether position i is off its reference momentum for a deviation dp against refPos: dp not 0, or the energy
// profile's offset at i not that at refPos.
bool OffReference(int i, int refPos, double dp);
// Whether some position 1..N is off its reference for dp against refPos.
bool AnyOffReference(int refPos, double dp);
// As OffMomentumMatrices, but the strengths are scaled wherever a position is off its reference, dp 0 included:
// the matrices of a particle that the energy profile's offsets take off the magnets' reference momenta.
void OffReferenceMatrices(int& status, int refPos, double dp);
// The same for position i alone (every other position returns to its nominal strength); status is set only on
// a failed reload.
void OffMomentumElemMatrix(int& status, int refPos, int i, double dp);
// Reloads the nominal tables with the store mode (1 read and keep, -1 read and erase) and recomputes every
// element matrix. A table that cannot be read gives status 3 (the store shows why); with mode 1 the matrices
// are then not recomputed, with -1 they are, from the tables as they stand.
void RestoreNominalMatrices(int& status, int mode);

}  // namespace latticor
