// Random and systematic misalignments of a series of units.
#include "errors/Misalignments.h"

#include <string>

#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Only these two spellings count as the keyword: "All" is taken as a unit name and has to match
// exactly.
bool AllUnits(std::string_view series) { return series.empty() || series == "ALL" || series == "all"; }

// Calls add(i) for every selected position; warns when there was none.
template <class F>
int ForSeries(std::string_view series, F add) {
    int count = 0;
    const bool all = AllUnits(series);
    for (int i = 1; i <= UnitCount; ++i) {
        // The two modes skip different units: the whole-lattice choice passes over drifts, while a
        // name is compared without looking at the type, so a drift called by its own name is
        // selected.
        if (all ? UnitType[i] == "DRIFT" : UnitName[i].view() != series) continue;
        add(i);
        ++count;
    }
    if (count == 0)
        MessageBox("No members of series were found in the lattice", "WARNING", MB_OK | MB_ICONINFORMATION);
    return count;
}

}  // namespace

int AddRandomMisalignments(std::string_view series, double cut, double shiftX, double shiftZ, double angleX,
                           double angleZ, double tilt) {
    // The order of the calls decides which draw lands in which table; swapping two lines gives a
    // different machine for the same seed.
    return ForSeries(series, [&](int i) {
        MisalignX[i] += TruncGaussRandom(cut, shiftX);
        MisalignZ[i] += TruncGaussRandom(cut, shiftZ);
        MisalignXAngle[i] += TruncGaussRandom(cut, angleX);
        MisalignZAngle[i] += TruncGaussRandom(cut, angleZ);
        MisalignTilt[i] += TruncGaussRandom(cut, tilt);
    });
}

int AddSystematicMisalignments(std::string_view series, double shiftX, double shiftZ, double angleX, double angleZ,
                               double tilt) {
    return ForSeries(series, [&](int i) {
        // Values add to what the tables hold: applying a shift of 1e-4 twice leaves 2e-4, until
        // ClearMisalignments runs.
        MisalignX[i] += shiftX;
        MisalignZ[i] += shiftZ;
        MisalignXAngle[i] += angleX;
        MisalignZAngle[i] += angleZ;
        MisalignTilt[i] += tilt;
    });
}

void ClearMisalignments() {
    for (int i = 1; i <= UnitCount; ++i)
        MisalignX[i] = MisalignZ[i] = MisalignXAngle[i] = MisalignZAngle[i] = MisalignTilt[i] = 0;
}

void PurgeMisalignmentMemory() {
    ClearMisalignments();
    Settings.RandomMisalignErrors = TRandomMisalignErrors{};
    // Has to follow the assignment above, which would otherwise put the default Cut back.
    Settings.RandomMisalignErrors.Cut = 0;
    Settings.SystemMisalignErrors = TSystemMisalignErrors{};
}

}  // namespace latticor
