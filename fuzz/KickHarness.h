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
        base_ = new TStateBackup;
        base_->Keep(StatusFlags);
        base_->Keep(KickMemory);
        base_->Keep(MomentumKickMemory);
        for (auto* t : {&MisalignX, &MisalignZ, &MisalignXAngle, &MisalignZAngle, &MisalignTilt}) base_->Keep(*t);
    }
    void Run(const std::uint8_t* data, std::size_t size) {
        if (size == 0) return;
        base_->Restore();
        StatusFlags[DipoleKicksSet] = data[0] % 3 == 0;
        StatusFlags[QuadKicksSet] = data[0] % 3 == 1;
        StatusFlags[SkewKicksSet] = data[0] % 3 == 2;
        const TDigest before = LatticeDigest();  // the reader writes no row table: its rows need no digest
        int status = 0;
        read_(WriteInput(data + 1, size - 1), status);
        if (status == StatusSizeMismatch || status == StatusKindMismatch) {
            ExpectDigest(name_, before, LatticeDigest(), status);
            return;
        }
        ExpectFinite(name_);
    }

private:
    const char* name_;
    Read read_;
    TStateBackup* base_ = nullptr;
};

}  // namespace latticor::fuzz
