// The measured closed-orbit reader, into the monitors of the example line (the first input byte chooses the
// plane) as the orbit-input dialog's Open does. A file that cannot be read must leave the tables as they were;
// whatever else the reader returns (the readings placed before a failure stay, as documented), no orbit may
// hold Inf or NaN.
#include <cstdint>

#include "FuzzSupport.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/UnitRow.h"
#include "errors/McoFile.h"

using namespace latticor;

namespace {
TStateBackup* base = nullptr;
fuzz::TSnapshot fresh;
bool dirty = false;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartUp();
    fuzz::LoadBaseLattice(fuzz::ExamplesDir() + "/bend-line.lat");
    base = new TStateBackup;
    base->Keep(OrbitX);
    base->Keep(OrbitZ);
    base->Keep(Settings.OrbitPath);
    fresh.Take();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (dirty) {
        base->Restore();  // the example line as the snapshot holds it
        dirty = false;
    }
    int outcome = 0;
    ReadMcoFile(outcome, fuzz::WriteInput(data + 1, size - 1), (data[0] & 1) != 0);
    if (outcome == McoFileError) {
        fuzz::ExpectUnchanged("mco", fresh, outcome);
        return 0;
    }
    dirty = true;
    if (McoOutcomeText(outcome) == McoOutcomeText(0)) fuzz::Fail("mco", "an outcome without a text");
    fuzz::ExpectFinite("mco");
    return 0;
}
