// Beta modulation by the thin quadrupole kicks: the optics with and without the kicks and their differences.
#include "optics/BetatronModulation.h"

#include <vector>

#include "core/Globals.h"
#include "core/TempStore.h"
#include "optics/ElementMatrices.h"
#include "optics/SpaceChargeMatrices.h"
#include "optics/TwissPropagation.h"

namespace latticor {

namespace {

constexpr int StrengthKind = 109;  // the quadrupole strengths
constexpr double Unstable = -999.0;

void Matrices(bool withKicks) {
    if (IncoherentSpaceChargeOn || CoherentSpaceChargeOn) {
        int status = 0;
        ElemMatricesSpaceCharge(status, withKicks);
    } else {
        ElemMatrices(withKicks);
    }
}

// The optics of the matrices in the tables: periodic for a ring, from the entry values of a line.
bool Optics(bool ring, bool entryFromSettings) {
    double cx = 0, cz = 0;
    if (ring) {
        PeriodicTwiss(cx, cz);
    } else {
        if (entryFromSettings) RestoreEntryConditions();
        PeriodicSolution = true;
    }
    if (!PeriodicSolution) return false;
    int status = 0;
    PropagateTwiss(1, UnitCount, status);
    return true;
}

}  // namespace

void BetatronModulation() {
    const int n = UnitCount;
    int status = 0;
    SaveTempTables(status, StrengthKind, StrengthKind, n);
    if (status != 1) return;
    std::vector<double> betaX(static_cast<std::size_t>(n + 2)), betaZ(betaX.size());
    for (int i = 1; i <= n + 1; ++i) {
        betaX[static_cast<std::size_t>(i)] = BetaX[i];
        betaZ[static_cast<std::size_t>(i)] = BetaZ[i];
    }
    const double muX = MuX[n + 1], muZ = MuZ[n + 1];
    const bool ring = WorkingWindow == "ring";

    // The unperturbed optics come back even when the perturbed ones are refused on the way.
    auto restore = [&] {
        int count = 0, loaded = 0;
        LoadTempTables(loaded, StrengthKind, StrengthKind, count, -1);
        if (loaded != 1) return;
        Matrices(false);
        Optics(ring, true);
    };
    try {
        Matrices(true);
        if (Optics(ring, false)) {
            for (int i = 1; i <= n + 1; ++i) {
                const auto k = static_cast<std::size_t>(i);
                OrbitX[2 * i - 1] = BetaX[i] - betaX[k];
                OrbitX[2 * i] = OrbitX[2 * i - 1] / betaX[k];
                OrbitZ[2 * i - 1] = BetaZ[i] - betaZ[k];
                OrbitZ[2 * i] = OrbitZ[2 * i - 1] / betaZ[k];
            }
            OrbitX[2 * (n + 2) - 1] = MuX[n + 1] - muX;
            OrbitZ[2 * (n + 2) - 1] = MuZ[n + 1] - muZ;
        } else {
            for (int i = 1; i <= n + 1; ++i)
                OrbitX[2 * i - 1] = OrbitX[2 * i] = OrbitZ[2 * i - 1] = OrbitZ[2 * i] = Unstable;
            OrbitX[2 * (n + 2) - 1] = OrbitZ[2 * (n + 2) - 1] = Unstable;
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

}  // namespace latticor
