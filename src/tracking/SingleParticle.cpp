// Single-particle tracking through a line or over turns of a ring.
#include "tracking/SingleParticle.h"

#include "beam/OffMomentum.h"
#include "beam/Tracker.h"
#include "core/Globals.h"
#include "core/TempStore.h"

namespace latticor {

namespace {

// Pair `to` of the three orbit tables := pair `from`.
void CopyPair(int from, int to) {
    for (PosPairTable* t : {&OrbitX, &OrbitZ, &OrbitLong}) {
        (*t)[2 * to - 1] = (*t)[2 * from - 1];
        (*t)[2 * to] = (*t)[2 * from];
    }
}

// The particle passes its magnets for its own momentum, at every momentum: the strength tables hold them for
// dp/p r.DpP against the start (PrepareSingleParticleMatrices scales them), and a particle that a cavity or a
// momentum kick takes off that scales them to its own.
void Track(const TSingleParticleRun& r, int start, int end) {
    const TTablesMomentum tables{r.Start, r.DpP};
    TrackElements(start, end, true, true, r.AverageScatterPosition, r.AverageEnergyLoss, r.WithDipoleKicks,
                  r.WithMomentumKicks, r.WithMisalignments, false, true, &tables);
}

}  // namespace

int MaxTrackedTurns(int n) { return n > 0 ? (MaxPositions - 2) / n : 0; }

bool SingleParticleOffMomentum(int start, double dpp) {
    if (dpp != 0) return true;
    for (int i = MultiTurn ? 1 : start; i <= UnitCount + 1; ++i)
        if (MomentumOffset[i] != 0) return true;
    return false;
}

void PrepareSingleParticleMatrices(int& status, int start, double dpp) {
    int s = StatusStoreOk;
    SaveNominalStrengths(s);
    if (s != StatusStoreOk) {
        status = SingleMatricesNotSaved;
        return;
    }
    OffReferenceMatrices(s, start, dpp);
    status = s == OffMomentumDone ? SingleMatricesReady : SingleMatricesNotBuilt;
}

void TrackSingleParticle(const TSingleParticleRun& r) {
    const int n = UnitCount;
    for (int i = 1; i < r.Start; ++i)
        for (PosPairTable* t : {&OrbitX, &OrbitZ, &OrbitLong}) (*t)[2 * i - 1] = (*t)[2 * i] = 0;
    OrbitX[2 * r.Start - 1] = r.X;
    OrbitX[2 * r.Start] = r.XSlope;
    OrbitZ[2 * r.Start - 1] = r.Z;
    OrbitZ[2 * r.Start] = r.ZSlope;
    OrbitLong[2 * r.Start - 1] = r.LeadLag;
    OrbitLong[2 * r.Start] = r.DpP;
    OrbitX[2 * MaxPositions - 1] = r.Start;
    if (!MultiTurn) {
        Track(r, r.Start, n + 1);
        return;
    }
    if (r.FirstTurn <= 1) {
        Track(r, r.Start, n * r.Turns + 1);
        return;
    }
    Track(r, r.Start, n + 1);
    for (int turn = 2; turn < r.FirstTurn; ++turn) {
        CopyPair(n + 1, 1);
        Track(r, 1, n + 1);
    }
    CopyPair(n + 1, 1);
    Track(r, 1, n * r.Turns + 1);
}

}  // namespace latticor
