// The kick file (".kck": dipole, quadrupole or skew-quadrupole kicks), the momentum-kick file (".dpk") and the
// misalignment file (".mis"): the lattice file's first four header lines, a kind code or format number, the
// unit count and the values of every unit. The kick file then keeps the kicks of the lattice exit N + 1 (the exit
// half of the last unit's error kicks): a file of format 4.1 (codes 410 to 412) always holds them, so that one cut
// before them is refused; a file of format 4.0 (400 to 402), written before they were kept or while they were
// written under that format, may end after unit N and reads as a set with no kicks there.
#pragma once

#include <string>

namespace latticor {

constexpr int KickCodeQuad = 410;
constexpr int KickCodeDipole = 411;
constexpr int KickCodeSkew = 412;
constexpr int KickCodeMomentum = 403;
constexpr int MisalignFormat = 4;

constexpr int StatusSizeMismatch = -5;  // "Lattice sizes do not match."
constexpr int StatusKindMismatch = -6;  // "Kick type in file does not match current type."

// A read or write of status 0 records the memory as filed (NoteErrorMemoryFiled, HeldErrors.h).
// Writers: status 0, or the error of creating, writing or renaming the file (the previous file stays intact).
// The kick file's code is 410 while quadrupole kicks hold the kick memory, 412 while skew-quadrupole kicks do,
// else 411.
void WriteKickFile(const std::string& fileName, int& status);
void WriteMomentumKickFile(const std::string& fileName, int& status);
void WriteMisalignFile(const std::string& fileName, int& status);

// Readers: status 0; -5 when the file's unit count is not UnitCount; -6 when the file is not of the kind read
// (a kick file whose kind is not the one being edited, or a file of another kind); 1001 when the file's format
// is above the one written (4.1 for kick files, 4 for the others: the data have been read); 106 for a malformed
// number, StatusFileEndsEarly for a missing one, StatusLastLineOpen for a last line without its end (nothing is
// then read);
// otherwise the error number of opening the file. The size and kind checks come before any table changes.
void ReadKickFile(const std::string& fileName, int& status, int& kindCode);
void ReadMomentumKickFile(const std::string& fileName, int& status, int& kindCode);
void ReadMisalignFile(const std::string& fileName, int& status);
// The same; stopLine is the line of the file (from 1) at which reading stopped for a malformed or missing
// number, else 0.
void ReadKickFile(const std::string& fileName, int& status, int& kindCode, int& stopLine);
void ReadMomentumKickFile(const std::string& fileName, int& status, int& kindCode, int& stopLine);
void ReadMisalignFile(const std::string& fileName, int& status, int& stopLine);

}  // namespace latticor
