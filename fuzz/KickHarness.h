// The kick, momentum-kick and misalignment readers share one harness body: each input is read into the
// example ring as the kick and misalignment windows' Open does. A refused size or kind must leave the tables
// as they were; whatever else the reader returns (the values of a file cut short stay, as documented), no
// table may hold Inf or NaN.
#pragma once

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/Globals.h"
#include "core/KickFiles.h"
#include "core/KickMemoryKind.h"
#include "core/LatticeFile.h"
#include "core/UnitRow.h"

namespace latticor::fuzz {

template <class Read>
class KickHarness {
public:
    KickHarness(const char* name, Read read) : name_(name), read_(read) {}
    void Initialize() {
        StartUp();
        LoadBaseLattice(ExamplesDir() + "/fodo-ring.lat");
        before_ = LatticeSnapshot();
        base_ = new TStateBackup;
        base_->Keep(StatusFlags);
        base_->Keep(KickMemory);
        base_->Keep(MomentumKickMemory);
        for (auto* t : {&MisalignX, &MisalignZ, &MisalignXAngle, &MisalignZAngle, &MisalignTilt}) base_->Keep(*t);
    }
    void Run(const std::uint8_t* data, std::size_t size) {
        if (size == 0) return;
        base_->Restore();
        // The base values, held by the kind the file is read as.
        const TKickKind kinds[] = {TKickKind::Dipole, TKickKind::Quad, TKickKind::Skew};
        const PosPairTable held = KickMemory;
        GiveKickMemoryTo(kinds[data[0] % 3]);
        KickMemory = held;
        before_.Take();
        int status = 0;
        read_(WriteInput(data + 1, size - 1), status);
        if (status == StatusSizeMismatch || status == StatusKindMismatch) {
            ExpectUnchanged(name_, before_, status);
            return;
        }
        ExpectFinite(name_);
    }

private:
    const char* name_;
    Read read_;
    TStateBackup* base_ = nullptr;
    TSnapshot before_;  // the reader writes no row table: its rows beyond the lattice need no copy
};

}  // namespace latticor::fuzz
