// Reader of measured closed-orbit files and the texts of its outcomes.
#include "errors/McoFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"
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
        case McoNoMonitors: return "The lattice has no monitor of this plane: there is nowhere to put readings.";
        case McoLastLineOpen:
            return "The last reading has no line end and not the form of the others: it may be cut.";
        default: return "Unexpected error. Reason not found.";
    }
}

namespace {

bool IsTokenChar(unsigned char c) {
    return c == 0 || c == '$' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'E' ||
           c == 'e';
}

bool IsWordLetter(unsigned char c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && (c | 0x20) != 'e'; }

// Letters separate readings, but a word that names no number where a reading stands ("nan", "inf") is a bad
// reading, not a gap.
bool NamesNoNumber(std::string_view word) { return word == "nan" || word == "inf" || word == "infinity"; }

bool IsMonitorOfPlane(int i, bool horizontal) {
    const std::string_view t = UnitType[i].view();
    return horizontal ? (t == "HPU" || t == "HVPU") : (t == "VPU" || t == "HVPU");
}

// True when a monitor of the plane lies at position first or after it.
bool MonitorOfPlaneFrom(int first, bool horizontal) {
    for (int i = first; i <= UnitCount; ++i)
        if (IsMonitorOfPlane(i, horizontal)) return true;
    return false;
}

// The form of a reading as the end of it shows it: the digits after its point and its exponent's sign and
// digits. A reading cut short loses the end of its form; one without point and exponent (an integer) may have
// lost digits whatever its length, and has no form that tells its end.
struct TReadingForm {
    bool Point = false, Exponent = false, ExponentSign = false;
    int Digits = 0, ExponentDigits = 0;
    friend bool operator==(const TReadingForm&, const TReadingForm&) = default;
};

TReadingForm FormOf(std::string_view reading) {
    TReadingForm f;
    for (const char c : reading) {
        if (c == 'E' || c == 'e') {
            f.Exponent = true;
        } else if (f.Exponent) {
            if (c == '+' || c == '-') f.ExponentSign = true;
            else if (c >= '0' && c <= '9') ++f.ExponentDigits;
        } else if (c == '.') {
            f.Point = true;
            f.Digits = 0;
        } else if (c >= '0' && c <= '9') {
            ++f.Digits;
        }
    }
    return f;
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

    // Places the reading at the next monitor at or after the cursor, which then moves past it.
    bool Place(int& outcome) {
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
        placed_.emplace_back(j, value);
        const TReadingForm form = FormOf(std::string_view(reading_, static_cast<std::size_t>(length_)));
        if (placed_.size() == 1) form_ = form;
        else if (!(form == form_)) formsDiffer_ = true;
        lastPlaced_ = j;
        cursor_ = j + 1;
        length_ = 0;
        if (cursor_ + 1 > MaxPositions) {
            outcome = McoNoSpace;
            return false;
        }
        return true;
    }

    // Takes a letter of a word between readings (a word longer than any NamesNoNumber knows is not kept whole).
    void Letter(unsigned char c) {
        if (word_.size() <= 8) word_ += static_cast<char>(c | 0x20);
    }
    // Ends the word being read; false (outcome 4) when it names no number where a reading stands.
    bool EndWord(int& outcome) {
        const bool bad = NamesNoNumber(word_);
        word_.clear();
        if (bad) outcome = McoBadReading;
        return !bad;
    }

    // Writes the readings into the orbit table of the plane; a refused file never comes here, so that it leaves
    // the table as it was.
    void Commit() const {
        for (const auto& [j, value] : placed_) (horizontal_ ? OrbitX : OrbitZ)[2 * j - 1] = value;
    }

    // True when a monitor of the plane lies at the cursor or after it: the next reading has its place.
    bool MonitorAhead() const { return MonitorOfPlaneFrom(cursor_, horizontal_); }

    // True when the reading being read is of the form that every reading placed before it shares: one that ends
    // the file is then whole, as a control system or a script writes its last value.
    bool ReadingOfTheFilesForm() const {
        return !placed_.empty() && !formsDiffer_ && (form_.Point || form_.Exponent) &&
               FormOf(std::string_view(reading_, static_cast<std::size_t>(length_))) == form_;
    }

    // True when a monitor of the plane lies after the last one that received a reading.
    bool MonitorsLeft() const { return MonitorOfPlaneFrom(lastPlaced_ + 1, horizontal_); }

private:
    bool horizontal_;
    int cursor_ = 1;
    int lastPlaced_ = 0;
    std::vector<std::pair<int, double>> placed_;  // monitor position and reading, in file order
    char reading_[McoMaxReading] = {};
    int length_ = 0;
    TReadingForm form_;
    bool formsDiffer_ = false;
    std::string word_;
};

}  // namespace

void ReadMcoFile(int& outcome, const std::string& fileName, bool horizontal, int* fileStatus, int* stopLine) {
    outcome = McoLoaded;
    if (fileStatus) *fileStatus = 0;
    if (stopLine) *stopLine = 0;
    auto fileFailed = [&](int status) {
        outcome = McoFileError;
        if (fileStatus) *fileStatus = status;
    };
    if (const int e = CheckRegularFile(fileName); e != 0) return fileFailed(e);
    if (!MonitorOfPlaneFrom(1, horizontal)) {
        outcome = McoNoMonitors;
        return;
    }
    std::shared_ptr<const FileBytes> file;
    if (const int e = MapFileBytes(fileName, file, MaxMcoFileBytes); e != 0) return fileFailed(e);
    const std::string_view bytes = file->View();
    McoPlacer placer(horizontal);
    bool going = true;
    int line = 1, readingLine = 1;
    for (std::size_t b = 0; b < bytes.size() && going; ++b) {
        const auto c = static_cast<unsigned char>(bytes[b]);
        if (IsWordLetter(c)) {
            if (placer.HasReading()) going = placer.Place(outcome);
            placer.Letter(c);
        } else if (!placer.EndWord(outcome)) {
            going = false;
        } else if (IsTokenChar(c)) {
            if (!placer.HasReading()) readingLine = line;
            going = placer.Append(static_cast<char>(c), outcome);
        } else if (placer.HasReading()) {
            going = placer.Place(outcome);
        }
        if (going && (c == '\n' || (c == '\r' && (b + 1 == bytes.size() || bytes[b + 1] != '\n')))) ++line;
    }
    // A reading that runs to the end of the file may have lost its tail: it is placed when it has the form of all
    // the others, and otherwise refused for that, unless no monitor is left for it anyway.
    if (going && placer.EndWord(outcome) && placer.HasReading()) {
        if (!placer.MonitorAhead()) outcome = McoMoreReadings;
        else if (placer.ReadingOfTheFilesForm()) placer.Place(outcome);
        else outcome = McoLastLineOpen;
    }
    if (const int e = file->Changed(); e != 0) return fileFailed(e);
    if (outcome == McoLoaded && placer.MonitorsLeft()) outcome = McoFewerReadings;
    if (outcome != McoLoaded) {
        const bool endsWithLine = !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
        const int lastLine = std::max(1, endsWithLine ? line - 1 : line);
        if (stopLine) *stopLine = outcome == McoFewerReadings ? lastLine : readingLine;
        return;
    }
    placer.Commit();
    Settings.OrbitPath = fileName;
}

}  // namespace latticor
