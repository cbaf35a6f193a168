// The measured closed-orbit file (".mco"): free-format readings [m] in beam order, placed at the monitors of
// one plane in the orbit tables, with the outcome codes and texts of a load.
#pragma once

#include <cstddef>
#include <string>

namespace latticor {

constexpr int McoLoaded = 1;          // every monitor of the plane received a reading
constexpr int McoFileError = 2;       // the file could not be opened, read or closed
constexpr int McoNoSpace = 3;         // the position cursor passed the last slot of the tables
constexpr int McoBadReading = 4;      // a reading is no finite number
constexpr int McoFewerReadings = 5;   // the file ended while monitors remained
constexpr int McoMoreReadings = 7;    // a reading was left when no monitor remained
constexpr int McoReadingTooLong = 8;  // a reading is longer than McoMaxReading characters
constexpr int McoNoMonitors = 9;      // the lattice has no monitor of the plane: nothing is read
constexpr int McoLastLineOpen = 10;   // the last reading runs to the end of the file and may have been cut
constexpr int McoMaxReading = 32;
// The largest file read: a reading for each of 5001 monitors takes some 100 kB.
constexpr std::size_t MaxMcoFileBytes = std::size_t(16) << 20;

// Text shown after a load with this outcome; McoUserAbortText when the file dialog was cancelled.
std::string McoOutcomeText(int outcome);
inline constexpr const char* McoUserAbortText = "File not opened. User abort";

// Reads the readings of fileName into the first member of OrbitX (horizontal) or OrbitZ at the monitors of
// the plane (HPU or HVPU, VPU or HVPU) in lattice order. A reading is a run of the characters NUL, "$", "+",
// "-", ".", "0".."9", "E", "e"; every other byte separates readings. A last reading that runs to the end of the
// file is placed when it has the form of every reading before it (the digits after the point and the exponent's
// sign and digits; a whole number has none); otherwise it may have been cut inside its number and is refused.
// Stops at the first failure; the table changes only on outcome 1, which also sets Settings.OrbitPath :=
// fileName. A path that is no regular file, or a file above MaxMcoFileBytes, is refused before anything is read.
// fileStatus (when given) is the reason of McoFileError (the statuses of platform/FileAccess.h and the system's
// error numbers), else 0; stopLine (when given) the line (from 1) of the reading at which reading stopped, or the
// file's last line for McoFewerReadings, else 0.
void ReadMcoFile(int& outcome, const std::string& fileName, bool horizontal, int* fileStatus = nullptr,
                 int* stopLine = nullptr);

}  // namespace latticor
