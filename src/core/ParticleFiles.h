// Readers of particle coordinate files (".pnt": x, x', z, z', dp/p, colour per particle) and map files
// (".map": ten numbers per point, of which x, x', z, z' are kept), appending to the particle store. Blanks,
// commas, line ends and other punctuation separate numbers, so line structure does not matter; a word is refused
// as a malformed number.
#pragma once

#include <cstddef>
#include <string>

namespace latticor {

constexpr int StatusParticleStoreFull = 618;  // "Memory full, cannot store more particles."
constexpr int NumberTokenLength = 32;         // longest number accepted
constexpr int StatusNoMomentum = 1022;        // a particle not lost whose dp/p is -1 or below
constexpr int StatusMorePoints = 1023;        // more particles or points than the file's first line gives
constexpr int StatusPointCountOutOfRange = 1024;  // a first line whose count lies below 0 or beyond the store
// The largest particle or map file read: a full store of 10000 points of ten numbers takes some 4 MB.
constexpr std::size_t MaxParticleFileBytes = std::size_t(64) << 20;

// The first line of the files the program writes, before the count of particles or points: a file that begins
// with it holds exactly that many, so that a file cut anywhere, even between two lines, is refused. It begins
// with "#", which readers of plain columns pass over as a comment. Files without it (written by other programs,
// or before the line was written) are read as free-form numbers; files of earlier versions begin with the head
// without its "# " (OldParticleFileHead, OldMapFileHead) and are read as well.
inline constexpr const char* ParticleFileHead = "# Particles ";
inline constexpr const char* MapFileHead = "# Map points ";
inline constexpr const char* OldParticleFileHead = "Particles ";
inline constexpr const char* OldMapFileHead = "Map points ";
// The first line for count particles or points: the head, the count and the columns.
std::string ParticleFileHeadLine(int count);
std::string MapFileHeadLine(int count);

// The colour written for a lost particle, which the reader stores as lost.
constexpr int LostParticleColour = 0x800000;
// A value of a particle or map file as the writers write it: the 23-character real, and 0 for a value that is
// no finite number, which the readers refuse. The particle writer writes a particle that holds such a value, or
// that is not lost and has a dp/p of -1 or below (StatusNoMomentum), as lost: its reader takes every file back.
std::string PointFileReal(double v);
// Whether the particle of these values and colour is written as lost (LostParticleColour).
bool WrittenAsLost(const double (&values)[5], int colour);

// status: 0; 618 when the file holds more particles than the store has room for (it may fill it);
// StatusPointCountOutOfRange for a first line whose count is below 0 or above the store's MaxParticles; 1..33
// when a token is no number (the position of its first bad character within it; 33 for a token longer than 32
// characters; a word such as "nan" is one); StatusNoMomentum for a particle that is not lost and has a dp/p of -1
// or below; StatusFileEndsEarly for a file that ends inside a particle's group or before the count of its first
// line; StatusLastLineOpen for one that ends inside a number or inside its first line (its last line has no line
// end); StatusMorePoints for one that holds more than that count; StatusFileChanged for a file changed while it
// was read, whatever it then read as; otherwise the error number of opening or reading the file
// (StatusFileTooLarge, before anything is read, for a file above MaxParticleFileBytes). Every finite dp/p is
// read: tracking takes particles beyond the bound of the particle dialog. stopLine is the line (from 1) where
// reading stopped for a refusal of the file's content, else 0. On any failure the store, particleCount and
// liveCount are unchanged. A particle of colour 0x800000 is stored with the background colour, as lost.
void ReadParticleFile(const std::string& fileName, int& particleCount, int& liveCount, int& status);
void ReadParticleFile(const std::string& fileName, int& particleCount, int& liveCount, int& status, int& stopLine);
// Each point gets the momentum deviation pointMomentum and the colour 65535.
void ReadMapFile(const std::string& fileName, int& particleCount, int& liveCount, double pointMomentum, int& status);
void ReadMapFile(const std::string& fileName, int& particleCount, int& liveCount, double pointMomentum, int& status,
                 int& stopLine);

}  // namespace latticor
