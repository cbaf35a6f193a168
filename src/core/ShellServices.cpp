// Status-code messages, display code and working-window name, and the small shared services.
#include "core/ShellServices.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <thread>
#include <utility>

#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/ParticleFiles.h"
#include "core/WaitPauses.h"
#include "platform/FileAccess.h"
#include "platform/MessageBox.h"

namespace latticor {

// The switch comes first, so a system error number equal to one of its cases gets the program's
// own text; only a number without a case reaches FileStatusText. Two equal case labels do not
// compile, so a new literal code must differ from the literals here and from the values of the
// Status constants too.
std::string ErrorCodeText(int code) {
    switch (code) {
        case 100: return "Disk read error.";
        case 101: return "Disk write error.";
        case 102: return "File not asigned.";
        case 103: return "File not open.";
        case 104: return "File not open for input.";
        case 105: return "File not open for output.";
        case 106: return "Invalid numeric format.";
        case 601: return "Lattice must be a closed ring.";
        case 602: return "The momentum deviation cannot exceed +/-0.04";
        case 603: return "Existing kicks were of wrong type.";
        case 604: return "No beam.";
        case 605: return "No eddy current time constants exist.";
        case 606: return "Eddy current has been data corrupted.";
        case 607: return "Variables are degenerate (same influence on fit). Fit will be made with first variable only.";
        case 608: return "Variables are degenerate (i.e. same influence on fit).";
        case 609: return "Beam is stopped at end of line.";
        case 610: return "Parameter must be in range 1 to 10.";
        case 611: return "Parameter must be in range 1 to 5.";
        case 618: return "Memory full, cannot store more particles.";
        case 619: return "Insufficient space in the memory to insert the extra thin lenses.";
        case 620: return "Selected orbit is already set and is currently active.";
        case 621: return "A distorted orbit is active. Please reset the undistorted central orbit.";
        case 622: return "Space charge images are not valid off-axis. Only incoherent self forces can be included.";
        case 630: return "Horizontal aperture is zero. Wall positions may be inverted.";
        case 631: return "Vertical aperture is zero. Wall positions may be inverted.";
        case 632: return "Magnet gaps cannot be negative. Note zero means ignore gap.";
        case 1000: return "Cannot write temporary files.";
        case 1001: return "WARNING - File was made by a more recent version and may not execute correctly.";
        case 1002: return "Cannot decipher integer number.";
        case 1003: return "Index out of range of lattice.";
        case 1004: return "Cannot decipher parameter value.";
        case 1005: return "Parameter cannot be negative or zero.";
        case 1006: return "Parameter cannot be negative.";
        case 1007: return "Angle should be in range 0 to 2*Pi.";
        case 1008: return "Angle/phase should be in range -Pi to +Pi.";
        case 1009: return "Angle should be in range -Pi/2 to +Pi/2.";
        case 1010: return "Determinate is zero. System is degenerate.";
        case 1011: return "Parameter cannot be zero.";
        case 1012: return "Routine not found for this graph type.";
        case 1013: return "No graph left in memory to display";
        case 1014: return "Integer must be unity or greater.";
        case StatusFewerUnits:
            return "The file holds fewer units than its head says: it has been cut short or edited. Nothing has been "
                   "taken from it.";
        case StatusNoMomentum:
            return "A particle that is not lost has a momentum deviation dp/p of -1 or below, which leaves it no "
                   "momentum to be tracked with. Nothing has been taken from the file.";
        case StatusPointCountOutOfRange:
            return "The first line of the file gives a count of particles or points below 0 or above the "
                   "store's " + std::to_string(MaxParticles) + ": it has been edited. Nothing has been taken from it.";
        case StatusMorePoints:
            return "The file holds more particles or points than its first line gives: it has been edited. Nothing "
                   "has been taken from it.";
        case StatusNotebookTooLarge:
            // The shift by 20 divides the byte limit by 1048576 and drops any remainder, so a
            // limit of 1.5 MB would be shown as 1. Both limits are taken from their constants, so
            // the message follows when they change.
            return "The notebook would take more than " + std::to_string(MaxNotebookBytes >> 20) +
                   " MB of memory (five bytes a character and some 500 a line), or, to be saved, holds a line of "
                   "more than " + std::to_string(MaxNotebookLineLength) +
                   " characters, more than a line of the notebook holds (a longer line of a file is read as several): "
                   "nothing has been read or written. Make the notebook shorter, or open the file in a text editor.";
        case StatusBadAxisPath:
            return "What follows the notebook is not the orbit path of rebuilt magnets as the program writes it (a "
                   "count, then for each bend in the lattice's order its position and nine values in the ranges its "
                   "orbits give: offsets within 1 m and half the bend's radius, slopes within 1 rad, the magnet's "
                   "own angle 0 or between 1E-12 rad and 2 pi, its length that of a unit, faces within pi/2, a "
                   "momentum ratio between 0.8 and 1.25; then for the bends whose path leaves the mid-plane their "
                   "positions and five values more: offsets within 1 m, slopes within 1 rad and a roll within pi): "
                   "the file has been cut or edited. Nothing has been taken from it.";
        case StatusBadFaceFringe:
            return "What follows the notebook is not the fringe integrals of the bends' exit faces as the program "
                   "writes them (a count, then for each unit in the lattice's order its position and the value): "
                   "the file has been cut or edited. Nothing has been taken from it.";
        case StatusBadBlockNames:
            return "The line of the file's version code (line 5) names, after the code, blocks that a file of its "
                   "version does not hold after the notebook, or not in their order (AXIS PATH, AXIS PATH ACROSS, "
                   "EXIT FRINGE, SEPARATE MAGNETS, separated by commas): the file has been edited. Nothing has been "
                   "taken from it.";
        case StatusBadSeparateMagnets:
            return "What follows the notebook is not the list of separate magnets as the program writes it (a count, "
                   "then in the lattice's order the position of each unit that is a magnet of its own though it "
                   "follows a unit of its name and type): the file has been cut or edited. Nothing has been taken "
                   "from it.";
        case -2: return "Allocation failure with global memory.";
        case -3: return "Locking failure in global memory.";
        case -4: return "WARNING - line name does not match current name.";
        case -5: return "Lattice sizes do not match.";
        case -6: return "Kick type in file does not match current type.";
        default: break;
    }
    // The system's reason for a file that could not be opened or saved, and the file checks' own statuses.
    if (std::string text = FileStatusText(code); !text.empty()) return text;
    // Reached only when neither the switch nor FileStatusText has a text for the code, so the
    // result is never empty and a message box always has something to show.
    return "Unexpected error. Reason not found.";
}

// An empty result means the value is accepted, and both 0 and exactly MaxEmittance pass. The views
// returned refer to constants, so a caller may keep them.
std::string_view EmittanceRefusal(double emittance) {
    if (emittance < 0) return EmittanceNegativeText;
    // Written as a negated "<=" because every comparison with NaN is false: NaN slips through the
    // test for negative values above and is caught here, as is plus infinity. A plain "emittance >
    // MaxEmittance" would let NaN pass.
    if (!(emittance <= MaxEmittance)) return EmittanceTooLargeText;
    return {};
}

int ShowErrorCode(std::string_view caption, int code) { return MessageBox(ErrorCodeText(code), caption, MB_OK); }

std::string FileErrorText(int code, std::string_view path, std::uintmax_t sizeLimit) {
    return FileErrorTextAt(code, path, 0, sizeLimit);
}

// The text with the size limit is used only when both conditions hold: the status is
// StatusFileTooLarge and the caller gave a limit above 0. Otherwise the code goes through
// ErrorCodeText, and a limit passed with another status has no effect.
std::string FileErrorTextAt(int code, std::string_view path, int line, std::uintmax_t sizeLimit) {
    return FileRefusalText(code == StatusFileTooLarge && sizeLimit > 0 ? FileStatusText(code, sizeLimit)
                                                                        : ErrorCodeText(code),
                           path, line);
}

std::string FileRefusalText(std::string_view reason, std::string_view path, int line) {
    std::string text = std::string(reason) + "\r\nFile: " + std::string(path);
    return line > 0 ? text + "\r\nReading stopped at line " + std::to_string(line) + "." : text;
}

int ShowFileError(std::string_view caption, int code, std::string_view path, std::uintmax_t sizeLimit) {
    return MessageBox(FileErrorText(code, path, sizeLimit), caption, MB_OK);
}

// Only one step of history is kept, so two calls in a row lose the code that was current before
// the first, and setting the same code twice makes both variables equal. The old value has to be
// saved before DisplayCode is overwritten. A view into PrevDisplayCode itself would change under
// that first assignment, before it is read.
void SetDisplayCode(std::string_view code) {
    PrevDisplayCode = DisplayCode;
    DisplayCode = code;  // keeps the first 2 characters
}

// Follows the same order and keeps the same single step of history as SetDisplayCode, for the
// window name.
void SetWorkingWindow(std::string_view name) {
    PrevWorkingWindow = WorkingWindow;
    WorkingWindow = name;  // keeps the first 5 characters
}

namespace {
// The handler lives in a function-local static, so it is constructed on first use and can be
// installed even during the static initialisation of another source file. It starts empty, which
// is why WaitMilliseconds tests it before each call.
ProcessMessagesHandler& ProcessMessages() {
    static ProcessMessagesHandler h;
    return h;
}
}  // namespace

// Returns the handler that was installed until now, so a caller can put its own in place for a
// while and restore the former one afterwards. An empty handler switches message processing off.
ProcessMessagesHandler SetProcessMessagesHandler(ProcessMessagesHandler handler) {
    return std::exchange(ProcessMessages(), std::move(handler));
}

namespace {
bool& SkipPauses() {
    static bool skip = false;
    return skip;
}
}  // namespace

void SkipWaitPauses(bool skip) { SkipPauses() = skip; }
bool WaitPausesSkipped() { return SkipPauses(); }

// With pauses skipped, the messages are still processed once, so the interface gets its turn
// although no time is spent. Otherwise the deadline is fixed at the start on the steady clock,
// which a change of the system time does not move. A handler that runs long can carry the wait
// past n.
void WaitMilliseconds(int n) {
    using Clock = std::chrono::steady_clock;
    if (SkipPauses()) {
        if (ProcessMessages()) ProcessMessages()();
        return;
    }
    // Sleeps between the message processings, a few milliseconds at a time, instead of keeping a core busy.
    const auto end = Clock::now() + std::chrono::milliseconds(n);
    // Messages are processed before the time is tested, so even an n of 0 or below handles them
    // once.
    while (true) {
        if (ProcessMessages()) ProcessMessages()();
        const auto now = Clock::now();
        if (now >= end) break;
        // Sleeping at most 4 ms at a time bounds how long messages are left waiting, and the
        // minimum keeps the last sleep from being requested beyond the deadline. With n = 10 and a
        // handler that takes no time, the requests are about 4, 4 and 2 ms.
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(4)));
    }
}

// Starts from the largest number of decimals allowed and gives up one at a time until x lies
// within the bounds for the digits left before the point. For width 8 and maxDecimals 3 the first
// limit is 10000: 123.4 keeps 3 decimals, while 12345.6 fails, the limit becomes 100000 and the
// result is 2.
int DecimalsToFit(int width, int maxDecimals, double x) {
    int n = maxDecimals;
    // A negative value needs three places for "-0." ahead of its decimals, so width 6 with
    // maxDecimals 5 starts at 3, as in "-0.123".
    if (x < 0 && n > width - 3) n = width - 3;
    double limit = 1;
    // Makes limit the power of ten with width - n - 1 zeros, the places left for digits once the
    // point and n decimals are taken.
    for (int e = width - n - 1; e > 0; --e) limit *= 10;
    while (true) {
        // Ends the loop for values that never meet the bounds: a number too long for the field, an
        // infinity or NaN all come out as 0 decimals. The result 0 is therefore no promise that x
        // fits.
        if (n <= 0) return 0;
        // The lower bound is a tenth of the upper one because the minus sign takes one digit's
        // place: with width 8 and 3 decimals, 9999 passes but -1000 does not.
        if (-0.1 * limit < x && x < limit) return n;
        --n;
        // One decimal fewer frees one place before the point, so limit grows tenfold in step with
        // n; the two must change together.
        limit *= 10;
    }
}

// Cuts the pattern into literal segments at its runs of "?" and finds them in text from left to
// right, with pos marking the end of the last one found. "Q?F?1" on "QDF21" finds Q at 0, F at 2
// and 1 at 4, which leaves pos at 5, the length of the text.
bool MatchWildcard(std::string_view pattern, std::string_view text) {
    // Comes before the pattern is looked at, so an empty text matches nothing, not even "?" alone.
    if (text.empty()) return false;
    // An empty pattern selects just the text equal to BlankName; without this line the loop would
    // not run and the final return would accept every text.
    if (pattern.empty()) return text == BlankName.view();
    std::size_t pos = 0;  // next character of text to search from
    std::size_t p = 0;
    bool first = true;
    bool lastWasLiteral = false;
    while (p < pattern.size()) {
        if (pattern[p] == '?') {
            while (p < pattern.size() && pattern[p] == '?') ++p;
            first = false;
            lastWasLiteral = false;
            continue;
        }
        const std::size_t end = pattern.find('?', p);
        const std::string_view segment = pattern.substr(p, end == std::string_view::npos ? pattern.npos : end - p);
        // A segment that opens the pattern is tied to the start of text; first is cleared by a
        // leading "?" as well, and the segment after it may then begin anywhere. A text shorter
        // than the segment gives a shorter substr, compares unequal and is refused.
        if (first) {
            if (text.substr(0, segment.size()) != segment) return false;
            pos = segment.size();
        } else {
            const std::size_t at = text.find(segment, pos);
            if (at == std::string_view::npos) return false;
            pos = at + segment.size();
        }
        first = false;
        lastWasLiteral = true;
        // The segment holds at least one character, since pattern[p] is not "?" here, so p
        // advances on each pass and the loop ends.
        p += segment.size();
    }
    return lastWasLiteral ? pos == text.size() : true;
}

// The index i is used unchecked and must be valid for UnitType. A type that stands in none of the
// lists below is left out whatever the switches say, so a new unit type has to be added here to
// appear in printed tables.
int OmitFromPrint(int i) {
    const auto& t = UnitType[i];
    const auto is = [&](std::initializer_list<const char*> keys) {
        for (const char* k : keys)
            if (t == k) return true;
        return false;
    };
    // These four types have no switch of their own and are kept in every table.
    if (is({"MARK", "ROTPL", "SCATR", "MATRX"})) return 0;
    // Types that act in both planes stand in two groups: HVPU is printed when either monitor
    // switch is on, and HVCOR when either corrector switch is on.
    const bool printed =
        (PrintDipoles && is({"SBEND", "RBEND", "EBEND", "EDEFL", "MHELB"})) ||
        (PrintQuads && is({"QUADR", "THINQ", "EQUAD", "EHELQ", "MHELQ"})) || (PrintSextupoles && is({"SEXTU"})) ||
        (PrintSkewQuads && is({"SKEWQ"})) || (PrintMultipoles && is({"MPOLE", "EPOLE"})) ||
        (PrintSolenoids && is({"SOLEN"})) || (PrintRFCavities && is({"RFCAV"})) ||
        (PrintRFQs && is({"RFQC1", "RFQC2", "RFQC3", "RFQC4", "RFQC5", "RFQC6", "RFQC7", "RFQC8"})) ||
        (PrintWigglers && is({"DWIGG"})) || (PrintDrifts && is({"DRIFT"})) ||
        (PrintHMonitors && is({"HPU", "HVPU"})) || (PrintVMonitors && is({"VPU", "HVPU"})) ||
        (PrintHCorrectors && is({"HCORR", "HVCOR"})) || (PrintVCorrectors && is({"VCORR", "HVCOR"}));
    return printed ? 0 : 1;
}

void ExchangeReals(double& a, double& b) { std::swap(a, b); }
void ExchangeIntegers(int& a, int& b) { std::swap(a, b); }

// a must take b's value before b is overwritten: 1, 2 with x = 3 becomes 2, 3. Since x is passed
// by value, it may be one of the shifted variables.
void ShiftInReal2(double& a, double& b, double x) {
    a = b;
    b = x;
}

// Shifts from the oldest end for the same reason: 1, 2, 3 with x = 4 becomes 2, 3, 4, whereas the
// reverse order would copy x into all three.
void ShiftInReal3(double& a, double& b, double& c, double x) {
    a = b;
    b = c;
    c = x;
}

}  // namespace latticor
