// The settings file as the start-up reads it: the input is the file, read by the ini reader and applied by
// position over the built-in defaults. Every real setting stays finite, however the file is written.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "core/Globals.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"

using namespace latticor;

namespace {
// The real settings the sections set by position.
double* const Reals[] = {
    &Settings.DefRestMass, &Settings.DefBeamCurrent, &Settings.DefKinEnergy, &Settings.DefFormFactor,
    &Settings.EntryBetaX, &Settings.EntryAlphaX, &Settings.EntryBetaZ, &Settings.EntryAlphaZ,
    &Settings.EntryBetaLong, &Settings.EntryAlphaLong, &Settings.EntryDispX, &Settings.EntryDispPrimeX,
    &Settings.EntryDispZ, &Settings.EntryDispPrimeZ, &Settings.EntryEmittanceX, &Settings.EntryEmittanceZ,
    &Settings.EntryEmittanceLong, &Settings.EntrySigmasX, &Settings.EntrySigmasZ, &Settings.EntrySigmasLong,
    &Settings.TrackStartX, &Settings.TrackStartXP, &Settings.TrackStartZ, &Settings.TrackStartZP,
    &Settings.TrackStartLag, &Settings.EntryMomentumOffset, &Settings.TrackStartDpP,
    &Settings.EntryMomentumSpread, &Settings.DefHalfWidthDipole, &Settings.DefHalfWidthQuad,
    &Settings.DefHalfWidthSext, &Settings.DefHalfWidthThinLens, &Settings.DefHalfWidthRF,
    &Settings.DefHalfWidthSolenoid, &Settings.DefHalfWidthMonitor, &Settings.DefHalfWidthEBend,
    &Settings.DefHalfWidthEQuad};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetBeamDefaults();
    SettingsIni = std::make_unique<TIniFile>(fuzz::WriteInput(data, size));
    ReadIniDefaults();
    for (const double* v : Reals)
        if (!std::isfinite(*v)) fuzz::Fail("settings", "a real setting is not finite");
    // The recent-file list and any section read by key must not fail either.
    TStringList lines;
    SettingsIni->ReadSectionLines(RecentFilesSection, lines);
    if (!std::isfinite(SettingsIni->ReadFloat(SectionBeam, "Mass", 0)))
        fuzz::Fail("settings", "a key read as no finite number");
    SettingsIni.reset();
    return 0;
}
