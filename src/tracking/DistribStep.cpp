// The element step of distribution tracking.
#include "tracking/DistribStep.h"

#include <algorithm>
#include <array>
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

bool RingTracking() { return ClosedRing && WorkingWindow == "ring"; }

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

        // Elements that the tracker moves by a plain linear map take the same arithmetic here, without the
        // per-particle round trip through the orbit tables.
        const int linear = LinearTrackKind(e, true, true, WithMisalignments);
        std::array<double, 36> r{};
        auto loadMatrix = [&] {
            for (int a = 1; a <= 6; ++a)
                for (int b = 1; b <= 6; ++b) r[6 * (a - 1) + (b - 1)] = RTable(a, b)[e];
        };
        if (linear == LinearMatrix) loadMatrix();
        const double kickX = WithDipoleKicks ? KickMemory[2 * e - 1] : 0.0;
        const double kickZ = WithDipoleKicks ? KickMemory[2 * e] : 0.0;
        const double kickP = WithMomentumKicks ? MomentumKickMemory[e] : 0.0;
        const double r56 = R56[e];
        const int x = 2 * (e + 1) - 1;
        int last = 0;
        std::array<double, 6> lastIn{}, lastOut{};
        for (int i = 1; i <= StoredParticles; ++i) {
            if (!IsLive(i)) continue;
            StepDpP = ParticleInfo[i].MomentumDeviation;
            const std::array<double, 4> v = {ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1],
                                             ParticleZ[2 * i]};
            OrbitX[2 * e - 1] = v[0];
            OrbitZ[2 * e - 1] = v[2];
            if (linear == NotLinear || SimulationShown) {
                OrbitX[2 * e] = v[1];
                OrbitZ[2 * e] = v[3];
                OrbitLong[2 * e - 1] = 0;
                OrbitLong[2 * e] = StepDpP;
            }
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
                if (linear == LinearMatrix) loadMatrix();
            }
            std::array<double, 6> out{};
            if (linear != NotLinear) {
                const std::array<double, 6> in = {v[0], v[1] + kickX, v[2], v[3] + kickZ, 0.0, StepDpP + kickP};
                if (linear == LinearDrift) {
                    const double L = UnitLength[e];
                    out = {in[0] + L * in[1], in[1], in[2] + L * in[3], in[3], in[4] + r56 * in[5], in[5]};
                } else {
                    for (int a = 0; a < 6; ++a) {
                        double sum = 0;
                        for (int b = 0; b < 6; ++b) sum += r[6 * a + b] * in[b];
                        out[a] = sum;
                    }
                }
                last = i;
                lastIn = in;
            } else {
                TrackElements(e, e + 1, true, true, AverageScatterPosition, AverageEnergyLoss, WithDipoleKicks,
                              WithMomentumKicks, WithMisalignments);
                last = 0;
                if (OrbitX[x] == LostMarker) {
                    const double q = 0.25 * Transmission[e];
                    ResultPairsX[x] -= q;
                    ResultPairsZ[x] -= q;
                    ResultPairsX[x + 1] += q;
                    ResultPairsZ[x + 1] += q;
                    MarkLost(i);
                    continue;
                }
                out = {OrbitX[x], OrbitX[x + 1], OrbitZ[x], OrbitZ[x + 1], OrbitLong[x], OrbitLong[x + 1]};
            }
            if (TrackingSpaceChargeOn) {
                out[0] += 0.5 * length * SpChKickX[i];
                out[1] += SpChKickX[i];
                out[2] += 0.5 * length * SpChKickZ[i];
                out[3] += SpChKickZ[i];
            }
            if (linear != NotLinear) lastOut = out;
            if (SimulationShown || linear == NotLinear) {
                OrbitX[x] = out[0], OrbitX[x + 1] = out[1], OrbitZ[x] = out[2], OrbitZ[x + 1] = out[3];
                OrbitLong[x] = out[4], OrbitLong[x + 1] = out[5];
            }
            if (SimulationShown && observer) observer->ParticlePoint(i, e + 1, false);
            ParticleX[2 * i - 1] = out[0];
            ParticleX[2 * i] = out[1];
            ParticleZ[2 * i - 1] = out[2];
            ParticleZ[2 * i] = out[3];
            if (UnitType[e] == "SCATR") {
                ParticleInfo[i].MomentumDeviation = StepDpP;
                const double q = 0.25 * (Transmission[e] - Transmission[e + 1]);
                ResultPairsX[x] -= q;
                ResultPairsZ[x] -= q;
                ResultPairsX[x + 1] += q;
                ResultPairsZ[x + 1] += q;
            }
        }
        // The orbit tables end holding the last live particle's entrance and exit, as the tracker leaves them.
        if (last != 0) {
            OrbitX[2 * e - 1] = lastIn[0], OrbitX[2 * e] = lastIn[1], OrbitZ[2 * e - 1] = lastIn[2];
            OrbitZ[2 * e] = lastIn[3], OrbitLong[2 * e - 1] = 0, OrbitLong[2 * e] = lastIn[5];
            OrbitX[x] = lastOut[0], OrbitX[x + 1] = lastOut[1], OrbitZ[x] = lastOut[2], OrbitZ[x + 1] = lastOut[3];
            OrbitLong[x] = lastOut[4], OrbitLong[x + 1] = lastOut[5];
            OrbitX[2 * MaxPositions - 1] = StartPosition;
        }
    }
    ++ElementsTracked;
    CurrentElement = e + 1;
    if (CurrentElement > n) {
        if (RingTracking()) CurrentElement = 1;
        else Busy = false;
    }
    if (LiveParticles < 1) Busy = false;
    return StepDone;
}

}  // namespace latticor
