// Kick, momentum-kick and misalignment files.
#include "core/KickFiles.h"

#include <memory>

#include "core/Globals.h"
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

// Format number of a kind code: (code - digit) / 100, so that 413 is format 4.1.
double FormatOfKindCode(int code, int digit) { return (code - digit) / 100.0; }

}  // namespace

void WriteKickFile(const std::string& fileName, int& status) {
    int code = KickCodeDipole;
    if (StatusFlags[SkewKicksSet]) code = KickCodeSkew;
    if (StatusFlags[QuadKicksSet]) code = KickCodeQuad;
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
    const bool kindSet = (digit == 1 && StatusFlags[DipoleKicksSet]) || (digit == 0 && StatusFlags[QuadKicksSet]) ||
                         (digit == 2 && StatusFlags[SkewKicksSet]);
    if (code < 100 || !kindSet) {
        status = StatusKindMismatch;
        return;
    }
    for (int i = 1; i <= UnitCount; ++i) {
        KickMemory[2 * i - 1] = r->Real();
        KickMemory[2 * i] = r->Real();
    }
    // The kicks of the lattice exit N + 1 follow in files that keep them; an older file ends before them.
    if (!r->NoItemLeft()) {
        KickMemory[2 * UnitCount + 1] = r->Real();
        KickMemory[2 * UnitCount + 2] = r->Real();
    }
    status = r->Status();
    if (status == 0 && FormatOfKindCode(code, digit) > 4.0) status = StatusNewerFormat;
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
    for (int i = 1; i <= UnitCount; ++i) MomentumKickMemory[i] = r->Real();
    status = r->Status();
    if (status == 0 && FormatOfKindCode(code, 3) > 4.0) status = StatusNewerFormat;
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
    for (int i = 1; i <= UnitCount; ++i) {
        MisalignX[i] = r->Real();
        MisalignZ[i] = r->Real();
        MisalignXAngle[i] = r->Real();
        MisalignZAngle[i] = r->Real();
        MisalignTilt[i] = r->Real();
    }
    status = r->Status();
    if (status == 0 && format > 4) status = StatusNewerFormat;
}

}  // namespace latticor
