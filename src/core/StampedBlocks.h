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

// Finds the block of stamp and title as FindStampedBlock does and gives its lines, block[0] its stamp line: they
// run up to the next line that holds a time stamp alone (the next block's) or the notebook's end, without the
// empty lines that close the block. A block without a line `last` has been cut: ReloadBlockShort, block empty.
int FindStampedBlockLines(const std::vector<std::string>& lines, std::string& stamp, std::string_view title,
                          std::size_t last, std::vector<std::string>& block);

// Reloads count values from the block of stamp and title in lines (FindStampedBlockLines): the texts after the
// first "=" of its lines 2 .. 1 + count (the whole line when it has no "="). A block without those lines, or
// with an empty line among them (a line cut from the values), is cut: ReloadBlockShort. values is filled only
// with ReloadDone.
int ReloadFromStamp(const std::vector<std::string>& lines, std::string& stamp, std::string_view title, int count,
                    std::vector<std::string>& values);

// Whether a line holds a time stamp HH:MM:SS alone (blanks and control characters at its ends aside).
bool IsStampLine(std::string_view line);

// The value of a block line: its text after the first "=", the whole line when it has none.
std::string BlockLineValue(const std::string& line);

}  // namespace latticor
