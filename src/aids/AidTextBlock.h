// The text blocks of the design aids: the time stamp that heads a reloadable block, and finding a block's input
// values again in the notebook's lines by its stamp.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace latticor {

// The stamp of a block: the local time as HH:MM:SS, whatever the locale.
std::string AidTimeStamp(std::time_t when);
std::string AidTimeStamp();

enum : int {
    ReloadDone = 0,
    ReloadNoStamp = 1,        // the stamp field is empty or still holds its prompt
    ReloadBadStamp = 2,       // not exactly two ":" or longer than 11 characters
    ReloadStampNotFound = 3,  // no line holds it, or only the last line does
    ReloadBlockShort = 4,     // the block under the stamp has fewer lines than the aid reads
};
// The message of a status other than ReloadDone (shown under "CANNOT LOAD INPUT").
const char* ReloadMessage(int status);

// Reloads count values from the block of stamp in lines: stamp is trimmed of blanks and control characters at
// both ends (the caller writes it back); the first line holding it is line j, the values are the texts after the
// first "=" of lines j + 2 .. j + 1 + count (the whole line when it has no "="). values is filled only with
// ReloadDone.
int ReloadFromStamp(const std::vector<std::string>& lines, std::string& stamp, int count,
                    std::vector<std::string>& values);

}  // namespace latticor
