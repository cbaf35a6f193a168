// Reloadable text blocks: the time stamp that heads a block copied to the notebook, and finding the block of a
// stamp again in the notebook's lines.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace latticor {

// The stamp of a block: the local time as HH:MM:SS, whatever the locale.
std::string TimeStampText(std::time_t when);
std::string TimeStampText();

enum : int {
    ReloadDone = 0,
    ReloadNoStamp = 1,        // the stamp field is empty or still holds its prompt
    ReloadBadStamp = 2,       // not exactly two ":" or longer than 11 characters
    ReloadStampNotFound = 3,  // no line holds it, or only the last line does
    ReloadBlockShort = 4,     // the block under the stamp has fewer lines than the reader needs
    ReloadOtherBlock = 5,     // every line holding the stamp heads a block of another title
};
// The message of a status other than ReloadDone (shown under "CANNOT LOAD INPUT").
const char* ReloadMessage(int status);

// Trims stamp of blanks and control characters at both ends (the caller writes it back), checks its form and
// finds the first line holding it whose next line, the block's title, ends with title (blanks and control
// characters at its ends aside): line (0-based) is that line. Blocks of several windows written within one
// second share a stamp; the title tells them apart, and a family of titles may share the ending searched.
int FindStampedBlock(const std::vector<std::string>& lines, std::string& stamp, std::size_t& line,
                     std::string_view title);

// The value of a block line: its text after the first "=", the whole line when it has none.
std::string BlockLineValue(const std::string& line);

}  // namespace latticor
