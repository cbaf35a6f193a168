// The element step of distribution tracking.
#include "tracking/DistribStep.h"

#include <algorithm>
#include <cmath>

#include "beam/Tracker.h"
#include "core/Globals.h"
#include "optics/KernelHelpers.h"
#include "tracking/DirectSpaceCharge.h"

namespace latticor {

bool TDistributionTracker::IsLive(int i) const {
    return static_cast<std::uint32_t>(ParticleInfo[i].Colour) != ScreenColourBackground;
}

void TDistributionTracker::MarkLost(int i) {
    ParticleInfo[i].Colour = static_cast<int>(ScreenColourBackground);
    --LiveParticles;
}

void TDistributionTracker::ClearStore(std::uint32_t colour) {
    for (int i = 1; i <= MaxParticles; ++i) {
        ParticleX[2 * i - 1] = ParticleX[2 * i] = ParticleZ[2 * i - 1] = ParticleZ[2 * i] = 0;
        ParticleInfo[i] = TParticleInfo{0.0, static_cast<int>(colour)};
    }
    StoredParticles = LiveParticles = ElementsTracked = 0;
}

void ApplyRampedKick(const TRampedKick& kick, int t) {
    if (kick.Unit < 1 || kick.Turns < 1 || t < 1) return;
    const int tt = std::min(t, kick.Turns);
    const double v = kick.Start + (kick.End - kick.Start) * tt / kick.Turns;
    KickMemory[kick.Plane == 1 ? 2 * kick.Unit - 1 : 2 * kick.Unit] = v;
}

int TDistributionTracker::RampTurn() const {
    const int n = UnitCount;
    const int u1 = RampedKicks[0].Unit, u4 = RampedKicks[3].Unit, s = RampStartElement;
    int o = 0;
    if (u1 <= u4) {
        if (u1 < s && s < u4) o = s - u1 + 1;
    } else if (u1 < s) {
        o = s - u1 + 1;  // inside the bump before it wraps past N
    } else if (s < u4) {
        o = n + s - u1 + 1;  // inside the bump after the wrap
    }
    return n > 0 ? (ElementsTracked + o) / n : 0;
}

int TDistributionTracker::StepElement(TStepObserver* observer) {
    const int e = CurrentElement, n = UnitCount;
    // Strengths captured for another lattice (a subdivision not followed by a capture) cannot be restored.
    if (Nominal.Count() != n) return StepRescaleFailed;
    Nominal.Restore();
    MatrixDpP = 0;
    if (StoredParticles < 1 || LiveParticles < 1) {
        Busy = false;
        return StepDone;
    }
    {
        // Ramped kicks: a kick keeps its end value after its last ramp turn; 0 turns is never written.
        if (WorkingWindow == "ring") {
            const int t = RampTurn();
            if (t >= 1) {
                for (const TRampedKick& k : RampedKicks)
                    if (k.Unit >= 1 && k.Turns >= 1 && t <= k.Turns) ApplyRampedKick(k, t);
                if (observer) observer->KicksRamped();
            }
        }
        const double length = UnitLength[e];
        if (TrackingSpaceChargeOn) DirectSpaceChargeKicks(StoredParticles, length, MacroParticleCurrent);
        if ((MomentumRampPerTurn != 0 || FieldRampPerTurn != 0) && e == 1 && ElementsTracked != 1)
            for (int i = 1; i <= StoredParticles; ++i)
                ParticleInfo[i].MomentumDeviation += MomentumRampPerTurn - FieldRampPerTurn;

        for (int i = 1; i <= StoredParticles; ++i) {
            if (!IsLive(i)) continue;
            StepDpP = ParticleInfo[i].MomentumDeviation;
            OrbitX[2 * e - 1] = ParticleX[2 * i - 1];
            OrbitX[2 * e] = ParticleX[2 * i];
            OrbitZ[2 * e - 1] = ParticleZ[2 * i - 1];
            OrbitZ[2 * e] = ParticleZ[2 * i];
            OrbitLong[2 * e - 1] = 0;
            OrbitLong[2 * e] = StepDpP;
            if (SimulationShown && observer) observer->ParticlePoint(i, e, true);
            if (ShowWall) {
                if (HitsChamberWall(e, RollAngle[e])) {
                    MarkLost(i);
                    if (SeparatrixBeamLoaded && observer) observer->SeparatrixOnWall();
                    continue;
                }
            } else if (OutsideAmplitudeLimit(e)) {
                MarkLost(i);
                continue;
            }
            // A momentum at or below zero has no rigidity: the particle is lost rather than rescaled.
            if (1.0 + StepDpP <= 0.0) {
                MarkLost(i);
                continue;
            }
            if (StepDpP != MatrixDpP) {
                Nominal.RescalePosition(1, e, StepDpP);
                MatrixDpP = StepDpP;
            }
            TrackElements(e, e + 1, true, true, AverageScatterPosition, AverageEnergyLoss, WithDipoleKicks,
                          WithMomentumKicks, WithMisalignments);
            const int x = 2 * (e + 1) - 1;
            if (OrbitX[x] == LostMarker) {
                const double q = 0.25 * Transmission[e];
                ResultPairsX[x] -= q;
                ResultPairsZ[x] -= q;
                ResultPairsX[x + 1] += q;
                ResultPairsZ[x + 1] += q;
                MarkLost(i);
                continue;
            }
            if (TrackingSpaceChargeOn) {
                OrbitX[x] += 0.5 * length * SpChKickX[i];
                OrbitX[x + 1] += SpChKickX[i];
                OrbitZ[x] += 0.5 * length * SpChKickZ[i];
                OrbitZ[x + 1] += SpChKickZ[i];
            }
            if (SimulationShown && observer) observer->ParticlePoint(i, e + 1, false);
            ParticleX[2 * i - 1] = OrbitX[x];
            ParticleX[2 * i] = OrbitX[x + 1];
            ParticleZ[2 * i - 1] = OrbitZ[x];
            ParticleZ[2 * i] = OrbitZ[x + 1];
            if (UnitType[e] == "SCATR") {
                ParticleInfo[i].MomentumDeviation = StepDpP;
                const double q = 0.25 * (Transmission[e] - Transmission[e + 1]);
                ResultPairsX[x] -= q;
                ResultPairsZ[x] -= q;
                ResultPairsX[x + 1] += q;
                ResultPairsZ[x + 1] += q;
            }
        }
    }
    ++ElementsTracked;
    CurrentElement = e + 1;
    if (CurrentElement > n) {
        if (ClosedRing) CurrentElement = 1;
        else Busy = false;
    }
    if (LiveParticles < 1) Busy = false;
    return StepDone;
}

}  // namespace latticor
