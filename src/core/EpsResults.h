// The results of the plot windows' EPS writer and what a window says about each: shared by the writer and the
// plot windows, which reach the writer only through the function it installs.
#pragma once

#include <string>

namespace latticor {

// Results of the EPS writer of the plot windows besides the input/output code of a failed write.
constexpr int EpsWritten = 1;          // the file was written completely
constexpr int EpsGraphUnreadable = 2;  // a stored graph could not be read; no file was written
constexpr int EpsNoRoutine = 3;        // the display code has no EPS drawing (yet); no file was written
constexpr int EpsZeroFullScale = 4;    // a graph to be drawn has a full scale of zero; no file was written
constexpr int EpsGraphsLeftOut = 5;    // written, without the stored geometries that do not fit the tables
// The result of a file that could not be written: the file routine's status (the system's error number, a
// status of the file checks or IoWriteError) negated, so that no status reads as one of the results above.
constexpr int EpsFileFailure(int fileStatus) { return -fileStatus; }
// What a plot window says about an EPS result other than EpsWritten: for a file that could not be written the
// reason and the file the plot windows write (Settings.EpsPath); "Reason not found." for other codes.
std::string EpsResultText(int result);

}  // namespace latticor
