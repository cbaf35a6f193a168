// Time stamps and the reload of a design aid's inputs from the notebook.
#include "aids/AidTextBlock.h"

#include <algorithm>
#include <cstdio>

namespace latticor {

std::string AidTimeStamp(std::time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string AidTimeStamp() { return AidTimeStamp(std::time(nullptr)); }

const char* ReloadMessage(int status) {
    switch (status) {
        case ReloadNoStamp: return "Please paste/enter a time stamp from the Notebook";
        case ReloadBadStamp: return "Time stamp does not have recognised format";
        case ReloadStampNotFound: return "Time stamp not found in Notebook";
        case ReloadBlockShort: return "The block under this time stamp in the Notebook is incomplete";
        default: return "";
    }
}

namespace {
bool Blank(unsigned char c) { return c <= ' '; }
}  // namespace

int ReloadFromStamp(const std::vector<std::string>& lines, std::string& stamp, int count,
                    std::vector<std::string>& values) {
    std::size_t b = 0, e = stamp.size();
    while (b < e && Blank(stamp[b])) ++b;
    while (e > b && Blank(stamp[e - 1])) --e;
    stamp = stamp.substr(b, e - b);
    if (stamp.empty() || stamp == "Paste time stamp") return ReloadNoStamp;
    if (std::count(stamp.begin(), stamp.end(), ':') != 2 || stamp.size() > 11) return ReloadBadStamp;
    std::size_t j = 0;
    while (j < lines.size() && lines[j].find(stamp) == std::string::npos) ++j;
    if (j + 1 >= lines.size()) return ReloadStampNotFound;
    // A block cut short fills no field rather than some of them.
    if (j + 1 + std::size_t(count) >= lines.size()) return ReloadBlockShort;
    std::vector<std::string> read;
    for (int k = 0; k < count; ++k) {
        const std::string& line = lines[j + 2 + k];
        const std::size_t eq = line.find('=');
        read.push_back(eq == std::string::npos ? line : line.substr(eq + 1));
    }
    values = std::move(read);
    return ReloadDone;
}

}  // namespace latticor
