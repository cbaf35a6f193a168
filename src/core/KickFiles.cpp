// Kick, momentum-kick and misalignment files.
#include "core/KickFiles.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/Globals.h"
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

// Opens a file of this family and reads its head into code; status is non-zero when reading cannot go on.
std::unique_ptr<LineReader> ReadHead(const std::string& fileName, int& status, int& code) {
    std::shared_ptr<const FileBytes> bytes;
    status = MapFileBytes(fileName, bytes);
    if (status != 0) return nullptr;
    auto r = std::make_unique<LineReader>(std::move(bytes));
    for (int k = 0; k < 4; ++k) r->Text(255);
    code = r->Int();
    const int n = r->Int();
    if (r->Status() != 0)
        status = r->Status();
    else if (n != UnitCount)
        status = StatusSizeMismatch;
    return r;
}

// Reads count reals after the head into values; 0, or the status of the read. With kindByFirstValue, a file of
// another kind that carries a code of this family after its head (a lattice file's 400 to 403 in a kick file's
// place) is refused by its kind: it holds a unit's name where the first value stands.
int ReadValues(LineReader& r, int count, std::vector<double>& values, bool kindByFirstValue) {
    values.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0);
    for (int k = 0; k < count; ++k) {
        values[static_cast<std::size_t>(k)] = r.Real();
        if (kindByFirstValue && k == 0 && r.Status() == IoInvalidNumber) return StatusKindMismatch;
    }
    return r.Status() != 0 ? r.Status() : r.FileChanged();
}

// Format number of a kind code: (code - digit) / 100, so that 413 is format 4.1.
double FormatOfKindCode(int code, int digit) { return (code - digit) / 100.0; }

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
}

void WriteMomentumKickFile(const std::string& fileName, int& status) {
    LineWriter w;
    WriteHead(w, KickCodeMomentum);
    for (int i = 1; i <= UnitCount; ++i) w.Real(MomentumKickMemory[i]);
    status = WriteFileReplacing(fileName, w.Content());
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
}

void ReadKickFile(const std::string& fileName, int& status, int& kindCode) {
    int code = 0;
    const auto r = ReadHead(fileName, status, code);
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
    // the units in files that keep them; an older file ends before them and holds none there, so that no value
    // of the set read before stays.
    std::vector<double> v, exit = {0.0, 0.0};
    status = ReadValues(*r, 2 * UnitCount, v, true);
    if (status != 0) return;
    if (!r->NoItemLeft()) {
        status = ReadValues(*r, 2, exit, false);
        if (status != 0) return;
    }
    for (int i = 1; i <= UnitCount; ++i) {
        KickMemory[2 * i - 1] = v[2 * i - 2];
        KickMemory[2 * i] = v[2 * i - 1];
    }
    KickMemory[2 * UnitCount + 1] = exit[0];
    KickMemory[2 * UnitCount + 2] = exit[1];
    if (FormatOfKindCode(code, digit) > 4.0) status = StatusNewerFormat;
}

void ReadMomentumKickFile(const std::string& fileName, int& status, int& kindCode) {
    int code = 0;
    const auto r = ReadHead(fileName, status, code);
    if (r) kindCode = code;
    if (status != 0) return;
    if (code < 100 || code % 10 != 3) {
        status = StatusKindMismatch;
        return;
    }
    std::vector<double> v;
    status = ReadValues(*r, UnitCount, v, true);
    if (status != 0) return;
    for (int i = 1; i <= UnitCount; ++i) MomentumKickMemory[i] = v[i - 1];
    if (FormatOfKindCode(code, 3) > 4.0) status = StatusNewerFormat;
}

void ReadMisalignFile(const std::string& fileName, int& status) {
    int format = 0;
    const auto r = ReadHead(fileName, status, format);
    if (status != 0) return;
    // Kick and lattice files carry codes of 100 and more on this line.
    if (format < 0 || format >= 100) {
        status = StatusKindMismatch;
        return;
    }
    std::vector<double> v;
    status = ReadValues(*r, 5 * UnitCount, v, false);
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
}

}  // namespace latticor
