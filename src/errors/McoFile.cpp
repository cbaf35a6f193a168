// Reader of measured closed-orbit files and the texts of its outcomes.
#include "errors/McoFile.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "platform/FileAccess.h"

namespace latticor {

std::string McoOutcomeText(int outcome) {
    switch (outcome) {
        case McoLoaded: return "Monitor readings succesfully loaded.";
        case McoFileError: return "File manipulation error.";
        case McoNoSpace: return "Insufficient space.";
        case McoBadReading: return "A reading is not a valid number.";
        case McoFewerReadings: return "Fewer readings than monitors.";
        case McoMoreReadings: return "More readings than monitors.";
        case McoReadingTooLong: return "A reading is longer than 32 characters.";
        default: return "Unexpected error. Reason not found.";
    }
}

namespace {

bool IsTokenChar(unsigned char c) {
    return c == 0 || c == '$' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'E' ||
           c == 'e';
}

bool IsMonitorOfPlane(int i, bool horizontal) {
    const std::string_view t = UnitType[i].view();
    return horizontal ? (t == "HPU" || t == "HVPU") : (t == "VPU" || t == "HVPU");
}

class McoPlacer {
public:
    explicit McoPlacer(bool horizontal) : horizontal_(horizontal) {}

    // Appends a reading character; false (outcome 8) when the reading would exceed its room.
    bool Append(char c, int& outcome) {
        if (length_ == McoMaxReading) {
            outcome = McoReadingTooLong;
            return false;
        }
        reading_[static_cast<std::size_t>(length_++)] = c;
        return true;
    }
    bool HasReading() const { return length_ > 0; }

    // Places the reading at the next monitor at or after the cursor. atEnd: the last reading of the file,
    // after which the cursor does not move on.
    bool Place(bool atEnd, int& outcome) {
        const int n = UnitCount;
        int j = cursor_;
        while (j <= n && !IsMonitorOfPlane(j, horizontal_)) ++j;
        if (j > n) {
            outcome = McoMoreReadings;
            return false;
        }
        double value = 0;
        int errorPos = 0;
        if (!ValDouble(std::string_view(reading_, static_cast<std::size_t>(length_)), value, errorPos) ||
            !std::isfinite(value)) {
            outcome = McoBadReading;
            return false;
        }
        (horizontal_ ? OrbitX : OrbitZ)[2 * j - 1] = value;
        lastPlaced_ = j;
        cursor_ = j;
        if (atEnd) return true;
        ++cursor_;
        length_ = 0;
        if (cursor_ + 1 > MaxPositions) {
            outcome = McoNoSpace;
            return false;
        }
        return true;
    }

    // True when a monitor of the plane lies after the last one that received a reading.
    bool MonitorsLeft() const {
        for (int i = lastPlaced_ + 1; i <= UnitCount; ++i)
            if (IsMonitorOfPlane(i, horizontal_)) return true;
        return false;
    }

private:
    bool horizontal_;
    int cursor_ = 1;
    int lastPlaced_ = 0;
    char reading_[McoMaxReading] = {};
    int length_ = 0;
};

}  // namespace

void ReadMcoFile(int& outcome, const std::string& fileName, bool horizontal, int* fileStatus) {
    outcome = McoLoaded;
    if (fileStatus) *fileStatus = 0;
    auto fileFailed = [&](int status) {
        outcome = McoFileError;
        if (fileStatus) *fileStatus = status;
    };
    int fd = -1;
    if (const int e = OpenRegularFile(fileName, fd); e != 0) return fileFailed(e);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        fileFailed(ErrnoOr(EIO));
        ::close(fd);
        return;
    }
    McoPlacer placer(horizontal);
    bool going = true;
    unsigned char block[4096];
    while (going) {
        const std::size_t got = std::fread(block, 1, sizeof block, f);
        for (std::size_t b = 0; b < got && going; ++b) {
            if (IsTokenChar(block[b])) going = placer.Append(static_cast<char>(block[b]), outcome);
            else if (placer.HasReading()) going = placer.Place(false, outcome);
        }
        if (got < sizeof block) {
            if (std::ferror(f)) {
                fileFailed(ErrnoOr(EIO));
                going = false;
            }
            break;
        }
    }
    if (going && placer.HasReading()) placer.Place(true, outcome);
    const bool closed = std::fclose(f) == 0;
    if (outcome != McoLoaded) return;
    if (!closed) fileFailed(ErrnoOr(EIO));
    else if (placer.MonitorsLeft()) outcome = McoFewerReadings;
    else Settings.OrbitPath = fileName;
}

}  // namespace latticor
