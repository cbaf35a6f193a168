// The blocks after the notebook of a format 4.x lattice file and the names of them on the version code's line.
#include "core/LatticeBlocks.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <vector>

#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/MagnetSlices.h"
#include "core/OrbitAxis.h"

namespace latticor {

namespace {

// ---- Blocks of records by position ------------------------------------------------------------------------------

int PositionCount(int n, bool (*kept)(int)) {
    int count = 0;
    for (int i = 1; i <= n; ++i) count += kept(i) ? 1 : 0;
    return count;
}

// Writes the number of the positions 1..n for which kept holds, then per position its number and what writeRecord
// writes.
void WritePositionRecords(LineWriter& w, int n, bool (*kept)(int), const std::function<void(int)>& writeRecord) {
    w.Int(PositionCount(n, kept));
    for (int i = 1; i <= n; ++i) {
        if (!kept(i)) continue;
        w.Int(i);
        writeRecord(i);
    }
}

// Reads what WritePositionRecords writes, readRecord(i, where) taking the values of position i and telling whether
// they are ones the writer writes (where it refuses one, it may set where to that value's reader): 0, the status of
// a number missing or malformed, or refusal (the line noted in r) for a count above the lattice, positions out of
// the lattice's order or values readRecord refuses.
int ReadPositionRecords(LineReader& r, int n, int refusal, const std::function<bool(int, LineReader&)>& readRecord) {
    // On a refusal the reader is set back to where the refused item begins, so that its line is the one named.
    const auto refuse = [&r, refusal](const LineReader& at) {
        r = at;
        r.Refuse(refusal);
        return r.Status();
    };
    LineReader at = r;
    const int count = r.Int();
    if (r.Status() != 0) return r.Status();
    if (count < 1 || count > n) return refuse(at);
    for (int k = 1, last = 0; k <= count; ++k) {
        at = r;
        const int i = r.Int();
        if (r.Status() != 0) return r.Status();
        if (i <= last || i > n) return refuse(at);
        last = i;
        LineReader where = at;
        const bool fits = readRecord(i, where);
        if (r.Status() != 0) return r.Status();
        if (!fits) return refuse(where);
    }
    return 0;
}

// Reads the values of slots, returning where each begins: a value beyond what the program's orbits give refuses the
// file at its own line.
template <std::size_t N>
std::vector<LineReader> ReadValues(LineReader& r, const std::array<double*, N>& slots) {
    std::vector<LineReader> value;
    for (double* v : slots) {
        value.push_back(r);
        *v = r.Real();
    }
    return value;
}

// ---- AXIS PATH: per unit with a path, in the lattice's order, its position and the nine values of AxisPathSlots
// with the magnet as its row stands now (AxisPathValuesNow); a path whose magnet length, unit length or momentum is
// not above zero, a value out of its range, or a position of a unit that is neither bend nor solenoid is refused.

bool HoldsPaths(int n) { return AxisPathCount(n) > 0; }

// A reader of format 4.0 of an earlier build takes the paths of bends only.
int PathsFormat(int n) {
    for (int i = 1; i <= n; ++i)
        if (AxisPathUsable(i) && AxisRowSolenoid(i)) return 41;
    return 40;
}

void WritePaths(LineWriter& w, int n) {
    WritePositionRecords(w, n, AxisPathUsable, [&w](int i) {
        for (double v : AxisPathValuesNow(i)) w.Real(v);
    });
}

int ReadPaths(LineReader& r, int n) {
    return ReadPositionRecords(r, n, StatusBadAxisPath, [&r](int i, LineReader& where) {
        const std::vector<LineReader> value = ReadValues(r, AxisPathSlots(i));
        if (r.Status() != 0) return true;
        if (const int bad = AxisPathValueOutOfRange(i); bad >= 0) {
            where = value[static_cast<std::size_t>(bad)];
            return false;
        }
        // The file keeps only paths in force, made for the row it holds with them.
        TieAxisPathToRow(i);
        return AxisPathUsable(i);
    });
}

// ---- AXIS PATH ACROSS: where paths leave their magnets' mid-planes or are rolled against their units, per unit
// its position and the five values of AxisAcrossSlots; values across of a unit without a path, or all zero, are
// refused.

bool KeptAcross(int i) { return AxisPathUsable(i) && AxisPathAcross(i); }
bool HoldsAcross(int n) { return PositionCount(n, KeptAcross) > 0; }
int AcrossFormat(int) { return 41; }

void WriteAcross(LineWriter& w, int n) {
    WritePositionRecords(w, n, KeptAcross, [&w](int i) {
        for (double* v : AxisAcrossSlots(i)) w.Real(*v);
    });
}

int ReadAcross(LineReader& r, int n) {
    return ReadPositionRecords(r, n, StatusBadAxisPath, [&r](int i, LineReader& where) {
        // Only a path read before has values across, and none of all zeros.
        if (!AxisPathUsable(i)) return false;
        const std::vector<LineReader> value = ReadValues(r, AxisAcrossSlots(i));
        if (r.Status() != 0) return true;
        if (const int bad = AxisAcrossValueOutOfRange(i); bad >= 0) {
            where = value[static_cast<std::size_t>(bad)];
            return false;
        }
        // What the values across leave unusable is a solenoid's path rolled against its unit.
        if (!AxisPathUsable(i)) {
            where = value[4];
            return false;
        }
        return AxisPathAcross(i);
    });
}

// ---- EXIT FRINGE: per unit whose exit face has a fringe integral other than its entry face's (which its record
// holds), its position and the exit face's value. Units not named keep the single value of their records.

bool HoldsExitFaces(int n) { return ExitFringeCount(n) > 0; }
int ExitFacesFormat(int) { return 41; }

void WriteExitFaces(LineWriter& w, int n) {
    WritePositionRecords(w, n, FacesDiffer, [&w](int i) { w.Real(ExitFringeInt(i)); });
}

int ReadExitFaces(LineReader& r, int n) {
    return ReadPositionRecords(r, n, StatusBadFaceFringe, [&r](int i, LineReader&) {
        SetFaceFringeInts(i, FringeInt[i], r.Real());
        return true;
    });
}

// ---- SEPARATE MAGNETS: the positions of the units that begin a magnet of their own though they follow a unit of
// their name and type, which a file without them has as slices of one magnet (MagnetSlices.h); a position that
// does not follow such a unit is refused.

bool HoldsSeparateMagnets(int n) { return PositionCount(n, BeginsOwnMagnet) > 0; }
int SeparateMagnetsFormat(int) { return 42; }

void WriteSeparateMagnets(LineWriter& w, int n) { WritePositionRecords(w, n, BeginsOwnMagnet, [](int) {}); }

int ReadSeparateMagnets(LineReader& r, int n) {
    return ReadPositionRecords(r, n, StatusBadSeparateMagnets, [](int i, LineReader&) {
        if (!SliceLike(i) || PassesWithoutBody(i)) return false;
        SliceOfPrevious[i] = false;
        return true;
    });
}

// ---- The table ------------------------------------------------------------------------------------------------

struct TTrailingBlock {
    std::string_view Marker;      // the line that opens it
    int FirstCode;                // files of version codes from this one on may hold it
    int Refusal;                  // the status of a block that is not as the writer writes it
    bool (*Held)(int n);          // whether the lattice of units 1..n holds anything for it: it is then written
    int (*Format)(int n);         // the format digits its content needs (TrailingBlocksFormat)
    void (*Write)(LineWriter& w, int n);  // its lines after the marker
    int (*Read)(LineReader& r, int n);    // reads them: 0, or the status of the failure (its line noted in r)
};

// In the order of the file; a new block comes after the last.
constexpr TTrailingBlock TrailingBlocks[] = {
    {AxisPathMarker, 400, StatusBadAxisPath, HoldsPaths, PathsFormat, WritePaths, ReadPaths},
    {AxisPathAcrossMarker, 400, StatusBadAxisPath, HoldsAcross, AcrossFormat, WriteAcross, ReadAcross},
    {"EXIT FRINGE", Format41Code, StatusBadFaceFringe, HoldsExitFaces, ExitFacesFormat, WriteExitFaces,
     ReadExitFaces},
    {"SEPARATE MAGNETS", Format42Code, StatusBadSeparateMagnets, HoldsSeparateMagnets, SeparateMagnetsFormat,
     WriteSeparateMagnets, ReadSeparateMagnets},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The blocks that named names for a file of version code `code`, in their order: false for names that are not
// blocks such a file holds in their order, each once. A newer format may name blocks this reader does not know
// after those it knows: the blocks are those before the first such name.
bool NamedBlocks(std::string_view named, int code, std::vector<const TTrailingBlock*>& blocks) {
    named = Trimmed(named);
    if (named.empty()) return true;
    std::size_t next = 0;
    for (std::size_t from = 0; from <= named.size();) {
        const std::size_t comma = std::min(named.find(',', from), named.size());
        const std::string_view name = Trimmed(named.substr(from, comma - from));
        from = comma + 1;
        std::size_t k = next;
        while (k < std::size(TrailingBlocks) && !(TrailingBlocks[k].Marker == name && code >= TrailingBlocks[k].FirstCode))
            ++k;
        if (k == std::size(TrailingBlocks)) return code >= FirstNewerVersionCode && !name.empty();
        blocks.push_back(&TrailingBlocks[k]);
        next = k + 1;
    }
    return true;
}

// Whether the block's marker stands at r; r moves past the line read. status: that of the read (a last line
// without its line end).
bool MarkerAt(LineReader& r, const TTrailingBlock& b, int& status) {
    const bool found = r.Text(b.Marker.size() + 1) == b.Marker;
    status = r.Status();
    return found;
}

int Refused(LineReader& r, int code) {
    r.Refuse(code);
    return r.Status();
}

}  // namespace

int TrailingBlocksFormat(int n) {
    int format = 40;
    for (const TTrailingBlock& b : TrailingBlocks)
        if (b.Held(n)) format = std::max(format, b.Format(n));
    return format;
}

std::string TrailingBlockNames(int n) {
    std::string names;
    for (const TTrailingBlock& b : TrailingBlocks)
        if (b.Held(n)) names += (names.empty() ? " " : ", ") + std::string(b.Marker);
    return names;
}

void WriteTrailingBlocks(LineWriter& w, int n) {
    for (const TTrailingBlock& b : TrailingBlocks) {
        if (!b.Held(n)) continue;
        w.Text(b.Marker);
        b.Write(w, n);
    }
}

int ReadTrailingBlocks(LineReader& r, int n, int code, std::string_view named, const LineReader& codeLine) {
    const bool newer = code >= FirstNewerVersionCode;
    std::vector<const TTrailingBlock*> blocks;
    if (!NamedBlocks(named, code, blocks)) {
        r = codeLine;
        return Refused(r, StatusBadBlockNames);
    }
    const bool namesBlocks = !Trimmed(named).empty();
    // A file that names no block may hold each block its format may hold, or not.
    if (!namesBlocks)
        for (const TTrailingBlock& b : TrailingBlocks)
            if (code >= b.FirstCode) blocks.push_back(&b);
    for (const TTrailingBlock* b : blocks) {
        if (r.NoItemLeft()) {
            if (!namesBlocks) return 0;
            // Cut where a block it names is to begin: refused as a cut anywhere else.
            return Refused(r, StatusFileEndsEarly);
        }
        const LineReader at = r;
        int status = 0;
        if (!MarkerAt(r, *b, status)) {
            if (status != 0) return status;
            r = at;
            if (namesBlocks) return Refused(r, b->Refusal);
            continue;
        }
        if (status != 0) return status;
        if (const int s = b->Read(r, n); s != 0) return s;
    }
    // Behind the blocks only a newer format holds more.
    if (!newer && !blocks.empty() && !r.NoItemLeft()) return Refused(r, blocks.back()->Refusal);
    return 0;
}

int ExitFringeCount(int n) { return PositionCount(n, FacesDiffer); }

}  // namespace latticor
