// The kick file (".kck": dipole, quadrupole or skew-quadrupole kicks), the momentum-kick file (".dpk") and the
// misalignment file (".mis"): the lattice file's first four header lines, a kind code or format number, the
// unit count and the values of every unit. The kick file then keeps the kicks of the lattice exit N + 1 (the exit
// half of the last unit's error kicks); a kick file without them, written before they were kept, reads as a set
// with no kicks there.
#pragma once

#include <string>

namespace latticor {

constexpr int KickCodeQuad = 400;
constexpr int KickCodeDipole = 401;
constexpr int KickCodeSkew = 402;
constexpr int KickCodeMomentum = 403;
constexpr int MisalignFormat = 4;

constexpr int StatusSizeMismatch = -5;  // "Lattice sizes do not match."
constexpr int StatusKindMismatch = -6;  // "Kick type in file does not match current type."

// Writers: status 0, or the error of creating, writing or renaming the file (the previous file stays intact).
// The kick file's code is 400 while quadrupole kicks hold the kick memory, 402 while skew-quadrupole kicks do,
// else 401.
void WriteKickFile(const std::string& fileName, int& status);
void WriteMomentumKickFile(const std::string& fileName, int& status);
void WriteMisalignFile(const std::string& fileName, int& status);

// Readers: status 0; -5 when the file's unit count is not UnitCount; -6 when the file is not of the kind read
// (a kick file whose kind is not the one being edited, or a file of another kind); 1001 when the file's format
// is above 4 (the data have been read); 106 / 100 for a malformed / missing number (values read so far stay);
// otherwise the error number of opening the file. The size and kind checks come before any table changes.
void ReadKickFile(const std::string& fileName, int& status, int& kindCode);
void ReadMomentumKickFile(const std::string& fileName, int& status, int& kindCode);
void ReadMisalignFile(const std::string& fileName, int& status);

}  // namespace latticor
