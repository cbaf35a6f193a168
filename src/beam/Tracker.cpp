// The trajectory tracker.
#include "beam/Tracker.h"

#include <cmath>

#include "beam/ParticleColumns.h"
#include "beam/OffMomentum.h"
#include "beam/Scatterers.h"
#include "beam/UnitSteps.h"
#include "core/Globals.h"

namespace latticor {

namespace {

// Coordinates x, x', z, z', l, dp/p.
using Coords = double[6];

// The particle as a column of length 1 for the column steps, which every tracker shares.
struct TOneParticle {
    double v[6];
    double* c[6] = {v, v + 1, v + 2, v + 3, v + 4, v + 5};
};

void ReadPair(int k, Coords v) {
    v[0] = OrbitX[2 * k - 1];
    v[1] = OrbitX[2 * k];
    v[2] = OrbitZ[2 * k - 1];
    v[3] = OrbitZ[2 * k];
    v[4] = OrbitLong[2 * k - 1];
    v[5] = OrbitLong[2 * k];
}

void WritePair(int k, const Coords v) {
    OrbitX[2 * k - 1] = v[0];
    OrbitX[2 * k] = v[1];
    OrbitZ[2 * k - 1] = v[2];
    OrbitZ[2 * k] = v[3];
    OrbitLong[2 * k - 1] = v[4];
    OrbitLong[2 * k] = v[5];
}

int LatticePosition(int k) { return (MultiTurn && UnitCount > 0) ? ((k - 1) % UnitCount) + 1 : k; }

}  // namespace

TUnitStep& TStepsKept::At(int p, const TTrackSwitches& s) {
    if (p >= static_cast<int>(steps_.size())) {
        steps_.resize(static_cast<std::size_t>(p) + 1);
        loaded_.resize(static_cast<std::size_t>(p) + 1, 0);
    }
    TUnitStep& step = steps_[static_cast<std::size_t>(p)];
    if (!loaded_[static_cast<std::size_t>(p)]) {
        step.Load(p, s);
        loaded_[static_cast<std::size_t>(p)] = 1;
    }
    return step;
}

void TrackElements(int start, int end, bool nonlinear, bool coupling, bool noScattering, bool noStraggling,
                   bool dipoleKicks, bool momentumKicks, bool misalignments, bool orbitBends, bool offMomentum,
                   const TTablesMomentum* tables, TStepsKept* kept) {
    TTrackSwitches switches{nonlinear, coupling, noScattering, noStraggling, misalignments, orbitBends, offMomentum};
    switches.OwnMomentum = tables != nullptr;
    if (tables) kept = nullptr;
    TUnitStep loaded;
    bool lost = false;
    // The kicks of unit p act on the pair before its step; the start pair is the caller's and is given back as it
    // was, so that a start tracked again (as a closure does) takes the first unit's kicks only once.
    const double startKept[3] = {OrbitX[2 * start], OrbitZ[2 * start], OrbitLong[2 * start]};
    for (int k = start; k < end; ++k) {
        const int p = LatticePosition(k);
        if (lost) {
            OrbitX[2 * k + 1] = OrbitX[2 * k - 1];
            OrbitZ[2 * k + 1] = OrbitZ[2 * k - 1];
            continue;
        }
        if (dipoleKicks) {
            OrbitX[2 * k] += KickMemory[2 * p - 1];
            OrbitZ[2 * k] += KickMemory[2 * p];
        }
        if (momentumKicks) OrbitLong[2 * k] += MomentumKickMemory[p];
        if (tables) {
            // The magnets' passages take the particle's own momentum: the tables hold their strengths for the
            // tables' dp/p, which a cavity or a momentum kick may have taken the particle off.
            switches.StrengthDpP = StrengthDeviation(p, tables->RefPos, tables->DpP);
        }
        TUnitStep& step = kept ? kept->At(p, switches) : loaded;
        if (!kept) step.Load(p, switches);
        if (step.Kind == TStepKind::Scatter || step.Kind == TStepKind::ScatterRandom) {
            int status = ScatterDone;
            ScatterThroughElement(p, k, noScattering, noStraggling, status);
            if (status == ScatterNoSet || status == ScatterStopped || status == ScatterTurnedBack) {
                OrbitX[2 * k + 1] = LostMarker;
                OrbitZ[2 * k + 1] = LostMarker;
                OrbitLong[2 * k + 1] = LostMarker;
            }
        } else {
            // Each slice of an RF element is a unit of its own, with its own kicks and misalignment, started
            // from its entrance as the column steps start it.
            TOneParticle o;
            ReadPair(k, o.v);
            step.Move(o.c, 6, 1);
            WritePair(k + 1, o.v);
        }
        // The lattice exit N + 1 holds the exit half of the last unit's error kicks: they act after unit N.
        if (dipoleKicks && p == UnitCount) {
            OrbitX[2 * k + 2] += KickMemory[2 * p + 1];
            OrbitZ[2 * k + 2] += KickMemory[2 * p + 2];
        }
        if (std::abs(OrbitX[2 * k + 1]) > TrackingAperture || std::abs(OrbitZ[2 * k + 1]) > TrackingAperture)
            lost = true;
    }
    OrbitX[2 * start] = startKept[0];
    OrbitZ[2 * start] = startKept[1];
    OrbitLong[2 * start] = startKept[2];
    OrbitX[2 * MaxPositions - 1] = StartPosition;
}

}  // namespace latticor
