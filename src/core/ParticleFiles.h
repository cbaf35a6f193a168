// Readers of particle coordinate files (".pnt": x, x', z, z', dp/p, colour per particle) and map files
// (".map": ten numbers per point, of which x, x', z, z' are kept), appending to the particle store. Any byte
// that cannot belong to a number separates numbers, so line structure does not matter.
#pragma once

#include <cstddef>
#include <string>

namespace latticor {

constexpr int StatusParticleStoreFull = 618;  // "Memory full, cannot store more particles."
constexpr int NumberTokenLength = 32;         // longest number accepted
constexpr int StatusMomentumOutOfRange = 602;  // a particle with dp/p of -1 or below
// The largest particle or map file read: a full store of 10000 points of ten numbers takes some 4 MB.
constexpr std::size_t MaxParticleFileBytes = std::size_t(64) << 20;

// status: 0; 618 when the store would be filled; 602 for a particle file's dp/p of -1 or below; 1..33 when a
// number is malformed (the position of its first bad character within the number; 33 for a number longer than 32
// characters); otherwise the error number of opening or reading the file (StatusFileTooLarge, before anything is
// read, for a file above MaxParticleFileBytes). On any failure particleCount and liveCount are unchanged. A
// particle of colour 0x800000 is stored with the background colour, as lost.
void ReadParticleFile(const std::string& fileName, int& particleCount, int& liveCount, int& status);
// Each point gets the momentum deviation pointMomentum and the colour 65535.
void ReadMapFile(const std::string& fileName, int& particleCount, int& liveCount, double pointMomentum, int& status);

}  // namespace latticor
