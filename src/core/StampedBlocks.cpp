// Time stamps of text blocks and their search in the notebook.
#include "core/StampedBlocks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/NumberText.h"

namespace latticor {

// The zero-padded fields give the eight characters that IsStampLine looks for, so a change of this
// format would stop blocks from being separated. localtime_r fills the local t instead of a buffer
// shared between callers.
std::string TimeStampText(std::time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string TimeStampText() { return TimeStampText(std::time(nullptr)); }

const char* ReloadMessage(int status) {
    switch (status) {
        case ReloadNoStamp: return "Please paste/enter a time stamp from the Notebook";
        case ReloadBadStamp: return "Time stamp does not have recognised format";
        case ReloadStampNotFound: return "Time stamp not found in Notebook";
        case ReloadBlockShort: return "The block under this time stamp in the Notebook is incomplete";
        case ReloadOtherBlock:
            return "The block under this time stamp in the Notebook holds the input of another window";
        default: return "";
    }
}

// line is set only with ReloadDone, while stamp is trimmed even when the search fails. An empty
// title matches the first line that holds the stamp.
int FindStampedBlock(const std::vector<std::string>& lines, std::string& stamp, std::size_t& line,
                     std::string_view title) {
    stamp = std::string(TrimmedView(stamp));
    if (stamp.empty() || stamp == "Paste time stamp") return ReloadNoStamp;
    // Digits are not checked here, so "a:b:c" passes and ends as a stamp that is not found.
    if (std::count(stamp.begin(), stamp.end(), ':') != 2 || stamp.size() > 11) return ReloadBadStamp;
    title = TrimmedView(title);
    bool stamped = false;
    // Stopping before the last line keeps lines[j + 1] valid; writing the test as j + 1 < size
    // also copes with an empty notebook, where size - 1 would wrap around.
    for (std::size_t j = 0; j + 1 < lines.size(); ++j) {
        if (lines[j].find(stamp) == std::string::npos) continue;
        stamped = true;
        if (TrimmedView(lines[j + 1]).ends_with(title)) {
            line = j;
            return ReloadDone;
        }
    }
    return stamped ? ReloadOtherBlock : ReloadStampNotFound;
}

// Checks the form and not the ranges, so "99:99:99" counts as a stamp. The cast is needed because
// isdigit is undefined for negative char values.
bool IsStampLine(std::string_view line) {
    line = TrimmedView(line);
    if (line.size() != 8) return false;
    for (std::size_t k = 0; k < 8; ++k) {
        const bool colon = k == 2 || k == 5;
        if (colon ? line[k] != ':' : !std::isdigit(static_cast<unsigned char>(line[k]))) return false;
    }
    return true;
}

int FindStampedBlockLines(const std::vector<std::string>& lines, std::string& stamp, std::string_view title,
                          std::size_t last, std::vector<std::string>& block) {
    block.clear();
    std::size_t j = 0;
    const int status = FindStampedBlock(lines, stamp, j, title);
    if (status != ReloadDone) return status;
    std::size_t end = j + 1;
    while (end < lines.size() && !IsStampLine(lines[end])) ++end;
    while (end > j + 1 && TrimmedView(lines[end - 1]).empty()) --end;
    // end - j counts the lines from the stamp on, so index last exists only when the count exceeds
    // it. Closing blank lines are already dropped and do not count.
    if (end - j <= last) return ReloadBlockShort;
    block.assign(lines.begin() + std::ptrdiff_t(j), lines.begin() + std::ptrdiff_t(end));
    return ReloadDone;
}

int ReloadFromStamp(const std::vector<std::string>& lines, std::string& stamp, std::string_view title, int count,
                    std::vector<std::string>& values) {
    std::vector<std::string> block;
    const int status = FindStampedBlockLines(lines, stamp, title, 1 + std::size_t(count), block);
    if (status != ReloadDone) return status;
    std::vector<std::string> read;
    for (std::size_t k = 2; k < 2 + std::size_t(count); ++k) {
        if (TrimmedView(block[k]).empty()) return ReloadBlockShort;
        read.push_back(BlockLineValue(block[k]));
    }
    values = std::move(read);
    return ReloadDone;
}

// Blanks after the "=" are kept: "Beta = 2.5" gives " 2.5".
std::string BlockLineValue(const std::string& line) {
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(eq + 1);
}

}  // namespace latticor
