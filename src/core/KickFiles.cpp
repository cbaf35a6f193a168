// Kick, momentum-kick and misalignment files.
#include "core/KickFiles.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/KickMemoryKind.h"
#include "core/LatticeFile.h"
#include "core/TextFileIO.h"

namespace latticor {

namespace {

void WriteHead(LineWriter& w, int code) {
    w.Text(RunDate.view());
    w.Text(LatticeName.view());
    w.Text(TreatedAs.view());
    w.Text(UserTitle.view());
    w.Int(code);
    w.Int(UnitCount);
}

// Opens a file of this family and reads its head into code; status is non-zero when reading cannot go on, and
// stopLine then the line where a malformed or missing item stopped it.
std::unique_ptr<LineReader> ReadHead(const std::string& fileName, int& status, int& code, int& stopLine) {
    stopLine = 0;
    std::shared_ptr<const FileBytes> bytes;
    status = MapFileBytes(fileName, bytes);
    if (status != 0) return nullptr;
    auto r = std::make_unique<LineReader>(std::move(bytes));
    for (int k = 0; k < 4; ++k) r->Text(255);
    code = r->Int();
    const int n = r->Int();
    if (r->Status() != 0) {
        status = r->Status();
        stopLine = r->StatusLine();
    } else if (n != UnitCount) {
        status = StatusSizeMismatch;
    }
    return r;
}

// Reads count reals after the head into values; 0, or the status of the read, with stopLine the line where a
// malformed or missing number stopped it. With kindByFirstValue, a file of another kind that carries a code of
// this family after its head (a lattice file's 400 to 403 in a kick file's place) is refused by its kind: it
// holds a unit's name where the first value stands.
int ReadValues(LineReader& r, int count, std::vector<double>& values, bool kindByFirstValue, int& stopLine) {
    values.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0);
    for (int k = 0; k < count; ++k) {
        values[static_cast<std::size_t>(k)] = r.Real();
        if (kindByFirstValue && k == 0 && r.Status() == IoInvalidNumber) return StatusKindMismatch;
    }
    if (r.Status() == 0) return r.FileChanged();
    if (r.Status() != StatusFileChanged) stopLine = r.StatusLine();
    return r.Status();
}

// Format number of a kind code: (code - digit) / 100, so that 413 is format 4.1.
constexpr double FormatOfKindCode(int code, int digit) { return (code - digit) / 100.0; }

// The kick files' format from which the lattice exit's kicks always follow the units.
constexpr double KickFormatWithExit = FormatOfKindCode(KickCodeDipole, 1);

}  // namespace

void WriteKickFile(const std::string& fileName, int& status) {
    const TKickKind kind = KickMemoryKind();
    const int code = kind == TKickKind::Quad ? KickCodeQuad : kind == TKickKind::Skew ? KickCodeSkew : KickCodeDipole;
    LineWriter w;
    WriteHead(w, code);
    for (int i = 1; i <= UnitCount; ++i) {
        w.Real(KickMemory[2 * i - 1]);
        w.Real(KickMemory[2 * i]);
    }
    // The lattice exit N + 1 after the units: readers that stop at N read the units as before.
    w.Real(KickMemory[2 * UnitCount + 1]);
    w.Real(KickMemory[2 * UnitCount + 2]);
    status = WriteFileReplacing(fileName, w.Content());
    if (status == 0) NoteErrorMemoryFiled(TErrorMemory::Kicks);
}

void WriteMomentumKickFile(const std::string& fileName, int& status) {
    LineWriter w;
    WriteHead(w, KickCodeMomentum);
    for (int i = 1; i <= UnitCount; ++i) w.Real(MomentumKickMemory[i]);
    status = WriteFileReplacing(fileName, w.Content());
    if (status == 0) NoteErrorMemoryFiled(TErrorMemory::MomentumKicks);
}

void WriteMisalignFile(const std::string& fileName, int& status) {
    LineWriter w;
    WriteHead(w, MisalignFormat);
    for (int i = 1; i <= UnitCount; ++i) {
        w.Real(MisalignX[i]);
        w.Real(MisalignZ[i]);
        w.Real(MisalignXAngle[i]);
        w.Real(MisalignZAngle[i]);
        w.Real(MisalignTilt[i]);
    }
    status = WriteFileReplacing(fileName, w.Content());
    if (status == 0) NoteErrorMemoryFiled(TErrorMemory::Misalignments);
}

void ReadKickFile(const std::string& fileName, int& status, int& kindCode) {
    int stopLine = 0;
    ReadKickFile(fileName, status, kindCode, stopLine);
}

void ReadKickFile(const std::string& fileName, int& status, int& kindCode, int& stopLine) {
    int code = 0;
    const auto r = ReadHead(fileName, status, code, stopLine);
    if (r) kindCode = code;
    if (status != 0) return;
    // The kind digit must name a kick kind, and the one being edited.
    const int digit = code % 10;
    const bool kindSet = (digit == 1 && KickMemoryHolds(TKickKind::Dipole)) ||
                         (digit == 0 && KickMemoryHolds(TKickKind::Quad)) ||
                         (digit == 2 && KickMemoryHolds(TKickKind::Skew));
    if (code < 100 || !kindSet) {
        status = StatusKindMismatch;
        return;
    }
    // The memory changes only when the whole file has been read. The kicks of the lattice exit N + 1 follow
    // the units in every file of format 4.1 and in some of 4.0; a file of 4.0 that ends before them holds none
    // there, so that no value of the set read before stays.
    std::vector<double> v, exit = {0.0, 0.0};
    status = ReadValues(*r, 2 * UnitCount, v, true, stopLine);
    if (status != 0) return;
    const double format = FormatOfKindCode(code, digit);
    if (format >= KickFormatWithExit || !r->NoItemLeft()) {
        status = ReadValues(*r, 2, exit, false, stopLine);
        if (status != 0) return;
    }
    for (int i = 1; i <= UnitCount; ++i) {
        KickMemory[2 * i - 1] = v[2 * i - 2];
        KickMemory[2 * i] = v[2 * i - 1];
    }
    KickMemory[2 * UnitCount + 1] = exit[0];
    KickMemory[2 * UnitCount + 2] = exit[1];
    if (format > KickFormatWithExit) status = StatusNewerFormat;
    else NoteErrorMemoryFiled(TErrorMemory::Kicks);
}

void ReadMomentumKickFile(const std::string& fileName, int& status, int& kindCode) {
    int stopLine = 0;
    ReadMomentumKickFile(fileName, status, kindCode, stopLine);
}

void ReadMomentumKickFile(const std::string& fileName, int& status, int& kindCode, int& stopLine) {
    int code = 0;
    const auto r = ReadHead(fileName, status, code, stopLine);
    if (r) kindCode = code;
    if (status != 0) return;
    if (code < 100 || code % 10 != 3) {
        status = StatusKindMismatch;
        return;
    }
    std::vector<double> v;
    status = ReadValues(*r, UnitCount, v, true, stopLine);
    if (status != 0) return;
    for (int i = 1; i <= UnitCount; ++i) MomentumKickMemory[i] = v[i - 1];
    if (FormatOfKindCode(code, 3) > 4.0) status = StatusNewerFormat;
    else NoteErrorMemoryFiled(TErrorMemory::MomentumKicks);
}

void ReadMisalignFile(const std::string& fileName, int& status) {
    int stopLine = 0;
    ReadMisalignFile(fileName, status, stopLine);
}

void ReadMisalignFile(const std::string& fileName, int& status, int& stopLine) {
    int format = 0;
    const auto r = ReadHead(fileName, status, format, stopLine);
    if (status != 0) return;
    // Kick and lattice files carry codes of 100 and more on this line.
    if (format < 0 || format >= 100) {
        status = StatusKindMismatch;
        return;
    }
    std::vector<double> v;
    status = ReadValues(*r, 5 * UnitCount, v, false, stopLine);
    if (status != 0) return;
    for (int i = 1; i <= UnitCount; ++i) {
        const double* m = &v[5 * static_cast<std::size_t>(i - 1)];
        MisalignX[i] = m[0];
        MisalignZ[i] = m[1];
        MisalignXAngle[i] = m[2];
        MisalignZAngle[i] = m[3];
        MisalignTilt[i] = m[4];
    }
    if (format > 4) status = StatusNewerFormat;
    else NoteErrorMemoryFiled(TErrorMemory::Misalignments);
}

}  // namespace latticor
