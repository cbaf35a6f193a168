// The element step of distribution tracking.
#include "tracking/DistribStep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "beam/OffMomentum.h"
#include "beam/ParticleColumns.h"
#include "beam/Scatterers.h"
#include "beam/Tracker.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"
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

namespace {

// The direct space-charge kicks of particle i over a unit of length L [m]: half the slope kick moves x and z.
void AddSpaceChargeKicks(double* o, int i, double L) {
    o[0] += 0.5 * L * SpChKickX[i];
    o[1] += SpChKickX[i];
    o[2] += 0.5 * L * SpChKickZ[i];
    o[3] += SpChKickZ[i];
}

// Books the weight q that unit e takes out of the beam at result pair x = 2 (e + 1) - 1 of both planes: off
// the first member, onto the second.
void BookTransmissionLoss(int x, double q) {
    ResultPairsX[x] -= q;
    ResultPairsZ[x] -= q;
    ResultPairsX[x + 1] += q;
    ResultPairsZ[x + 1] += q;
}

// The particles b.Index[0 .. b.N) of the store into b's columns with the kicks added to their slopes and dp/p d:
// a run of consecutive particles, as a block mostly is, by one stride through the store.
void GatherColumns(TParticleColumns& b, const double* px, const double* pz, double kx, double kz, double d) {
    const int n = b.N, f = b.Index[0];
    if (b.Index[n - 1] - f == n - 1) {
        PairsToColumns(px + 2 * f - 2, pz + 2 * f - 2, kx, kz, d, b.Columns, n);
        return;
    }
    for (int k = 0; k < n; ++k) {
        const int i = b.Index[k];
        b.C[0][k] = px[2 * i - 2], b.C[1][k] = px[2 * i - 1] + kx;
        b.C[2][k] = pz[2 * i - 2], b.C[3][k] = pz[2 * i - 1] + kz;
    }
    std::fill(b.C[4], b.C[4] + n, 0.0);
    std::fill(b.C[5], b.C[5] + n, d);
}

// The first n particles of b, a run of consecutive particles of the store, back into it.
void ScatterRun(TParticleColumns& b, double* px, double* pz) {
    ColumnsToPairs(b.Columns, px + 2 * b.Index[0] - 2, pz + 2 * b.Index[0] - 2, b.N);
}

// The next block from particle i on: the live particles of the store of one dp/p, consecutive but for the lost
// ones between them, at most ColumnBlock; i ends past the last one taken. Empty past the last live particle.
double NextBlock(TParticleColumns& b, int& i, int stored, const TParticleInfo* info, std::uint32_t background) {
    b.N = 0;
    const auto live = [&](int k) { return static_cast<std::uint32_t>(info[k - 1].Colour) != background; };
    while (i <= stored && !live(i)) ++i;
    if (i > stored) return 0;
    // The first live particle gives the block its dp/p; mostly a run of live particles of that dp/p fills it.
    const double d = info[i - 1].MomentumDeviation;
    const int first = i;
    // The first is taken whatever its dp/p (even one unequal to itself).
    b.N = 1 + MomentumRun(info + first, std::min(stored - first, ColumnBlock - 1), d, background);
    i = first + b.N;
    for (int k = 0; k < b.N; ++k) b.Index[k] = first + k;
    for (; i <= stored && b.N < ColumnBlock; ++i) {
        if (!live(i)) continue;
        if (!(info[i - 1].MomentumDeviation == d)) break;
        b.Index[b.N++] = i;
    }
    return d;
}

// The orbit tables end holding the last linearly moved particle's entrance and exit at unit e, as the tracker
// leaves them.
void LastParticleToOrbit(int e, const std::array<double, 6>& in, const std::array<double, 6>& out) {
    const int x = 2 * (e + 1) - 1;
    OrbitX[2 * e - 1] = in[0], OrbitX[2 * e] = in[1], OrbitZ[2 * e - 1] = in[2];
    OrbitZ[2 * e] = in[3], OrbitLong[2 * e - 1] = 0, OrbitLong[2 * e] = in[5];
    OrbitX[x] = out[0], OrbitX[x + 1] = out[1], OrbitZ[x] = out[2], OrbitZ[x + 1] = out[3];
    OrbitLong[x] = out[4], OrbitLong[x + 1] = out[5];
    OrbitX[2 * MaxPositions - 1] = StartPosition;
}

}  // namespace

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

void TDistributionTracker::RescaleFor(int e, double dp, TUnitStep& unit, const TTrackSwitches& switches,
                                      bool deferMatrix) {
    MatrixDpP = dp;
    if (!deferMatrix) {
        Nominal.RescalePosition(1, e, dp);
    } else {
        // A passage whose strengths come out as they were is kept as it stands: its load reads nothing else that
        // changes from one momentum to the next, and its matrix, built from them, is the same too.
        const bool same = Nominal.RescaleStrengths(1, e, dp);
        if (passageHeld_ && same) return;
        // A straight magnet's passage takes the new strengths without deciding the unit's step again.
        if (passageHeld_ && unit.ReloadPassage()) return;
        passageHeld_ = unit.LoadPassage(e, switches);
        if (passageHeld_) return;
        ElemMatrix(e, false);
    }
    passageHeld_ = false;
    unit.Load(e, switches);
}

void TDistributionTracker::StepColumns(int e, TUnitStep& unit, const TTrackSwitches& switches,
                                       const std::array<double, 3>& kicks, const std::array<double, 2>& exitKicks,
                                       TStepObserver* observer) {
    const double length = UnitLength[e];
    // The exit kicks of the lattice exit, mostly none.
    const double exitX = exitKicks[0], exitZ = exitKicks[1];
    const bool exitKicked = exitX != 0 || exitZ != 0;
    // A scatterer's losses and tallies come particle by particle from its codes; it is never run twice.
    const bool scatterer = unit.Kind == TStepKind::Scatter;
    const int x = 2 * (e + 1) - 1;
    TApertureTest aperture;
    aperture.Load(e, ShowWall);
    double* const px = ParticleX.begin();
    double* const pz = ParticleZ.begin();
    const TParticleInfo* const info = ParticleInfo.begin();
    const std::uint32_t background = ScreenColourBackground;
    const double kickX = kicks[0], kickZ = kicks[1], kickP = kicks[2];
    TParticleColumns b, entry;
    std::uint8_t flag[ColumnBlock];
    int codes[ColumnBlock];
    double through[ColumnBlock];
    int last = 0, lastLive = 0;
    std::array<double, 6> lastIn{}, lastOut{};
    // A passage loaded without its element matrix gets it, for the strengths in the tables, before a step with
    // rows 6 or anything outside the step can read it.
    const auto buildMatrix = [&] {
        if (!unit.MatrixPending()) return;
        ElemMatrix(e, false);
        unit.LoadMatrix();
    };
    // Whether lastOut holds the exit of particle last (a scatterer's, from its block); else it is moved from
    // lastIn by the unit as the last block left it.
    bool lastMoved = true;
    int i = 1;
    while (i <= StoredParticles) {
        // A block of consecutive live particles of one dp/p, as columns with the kicks added.
        const double d = NextBlock(b, i, StoredParticles, info, background);
        if (b.N == 0) break;
        GatherColumns(b, px, pz, kickX, kickZ, d + kickP);
        lastLive = b.Index[b.N - 1];
        StepDpP = d;
        // The flagged particles take the full loss test, with its tallies, one after the other.
        const int flagged = ApertureFlags(aperture, b.C[0], b.C[2], flag, b.N);
        for (int k = 0; flagged > 0 && k < b.N; ++k) {
            if (!flag[k]) continue;
            if (ShowWall) {
                OrbitX[2 * e - 1] = b.C[0][k];
                OrbitZ[2 * e - 1] = b.C[2][k];
                if (!HitsChamberWall(e, RollAngle[e])) {
                    flag[k] = 0;
                    continue;
                }
                if (SeparatrixBeamLoaded && observer) {
                    // The window sees the tables as they are after a rescale.
                    buildMatrix();
                    observer->SeparatrixOnWall();
                }
            }
            MarkLost(b.Index[k]);
        }
        // The unit's momentum kick is the block's for this unit: its magnets take the strengths of d + kick.
        const double m = d + kicks[2];
        // A momentum at or below zero has no rigidity: the particle is lost rather than rescaled.
        const bool noRigidity = 1.0 + d <= 0.0 || 1.0 + m <= 0.0;
        // The particles still live move on, closed up in their order.
        int n = flagged > 0 || noRigidity ? 0 : b.N;
        for (int k = n; k < b.N; ++k) {
            if (flag[k]) continue;
            if (noRigidity) {
                MarkLost(b.Index[k]);
                continue;
            }
            if (n != k) {
                for (int c = 0; c < 6; ++c) b.C[c][n] = b.C[c][k];
                b.Index[n] = b.Index[k];
            }
            ++n;
        }
        b.N = n;
        if (n == 0) continue;
        // A drift's step is the same at every momentum: it is not rescaled.
        // Blocks of other momenta may follow: the element matrix of a passage waits for the last particle.
        if (m != MatrixDpP && unit.Kind != TStepKind::Drift) RescaleFor(e, m, unit, switches, true);
        if (!scatterer) {
            // The block's last particle, whose exit with l and dp/p the orbit tables take after the last block.
            for (int c = 0; c < 6; ++c) lastIn[c] = b.C[c][n - 1];
            unit.Move(b.Columns, 4, n);
            last = b.Index[n - 1];
            lastMoved = false;
        } else {
            for (int c = 0; c < 6; ++c) std::copy(b.C[c], b.C[c] + n, entry.C[c]);
            unit.Move(b.Columns, 6, n, codes, through);
        }
        if (exitKicked)
            for (int k = 0; k < n; ++k) b.C[1][k] += exitX, b.C[3][k] += exitZ;
        int lastThrough = -1;
        // Mostly the block goes back as it came, particle after particle.
        if (!scatterer && !TrackingSpaceChargeOn && b.Index[n - 1] - b.Index[0] == n - 1) {
            ScatterRun(b, px, pz);
            continue;
        }
        for (int k = 0; k < n; ++k) {
            const int p = b.Index[k];
            if (scatterer && codes[k] != ScatterDone) {
                BookTransmissionLoss(x, 0.25 * Transmission[e]);
                MarkLost(p);
                continue;
            }
            double o[4] = {b.C[0][k], b.C[1][k], b.C[2][k], b.C[3][k]};
            if (TrackingSpaceChargeOn) AddSpaceChargeKicks(o, p, length);
            px[2 * p - 2] = o[0], px[2 * p - 1] = o[1], pz[2 * p - 2] = o[2], pz[2 * p - 1] = o[3];
            if (scatterer) {
                BookTransmissionLoss(x, 0.25 * (Transmission[e] - through[k]));
                lastThrough = k;
            }
        }
        // The block's last particle through the scatterer, its exit with the kicks its stored coordinates took.
        if (lastThrough >= 0) {
            last = b.Index[lastThrough];
            for (int c = 0; c < 6; ++c) lastIn[c] = entry.C[c][lastThrough], lastOut[c] = b.C[c][lastThrough];
            if (TrackingSpaceChargeOn) AddSpaceChargeKicks(lastOut.data(), last, length);
            lastMoved = true;
        }
    }
    // The element matrix for the last momentum, which the last particle's path length takes and the tables keep
    // until the next step restores them.
    buildMatrix();
    if (last != 0 && !lastMoved) {
        lastOut = lastIn;
        double* one[6] = {&lastOut[0], &lastOut[1], &lastOut[2], &lastOut[3], &lastOut[4], &lastOut[5]};
        unit.Move(one, 6, 1);
        if (exitKicked) lastOut[1] += exitX, lastOut[3] += exitZ;
        if (TrackingSpaceChargeOn) AddSpaceChargeKicks(lastOut.data(), last, length);
    }
    if (last != 0) {
        LastParticleToOrbit(e, lastIn, lastOut);
    } else if (lastLive != 0) {
        OrbitX[2 * e - 1] = ParticleX[2 * lastLive - 1];
        OrbitZ[2 * e - 1] = ParticleZ[2 * lastLive - 1];
    }
}

int TDistributionTracker::StepElement(TStepObserver* observer) {
    const int e = CurrentElement, n = UnitCount;
    // Strengths captured for another lattice (a subdivision not followed by a capture) cannot be restored.
    if (Nominal.Count() != n) return StepRescaleFailed;
    Nominal.Restore();
    // The nominal matrix is that of dp/p 0 unless the energy profile takes the unit off its reference momentum.
    MatrixDpP = OffReference(e, 1, 0.0) ? std::numeric_limits<double>::quiet_NaN() : 0.0;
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

        // The unit's step, chosen once: every unit but a scatterer drawing random angles moves the particles as
        // columns, with the tracker's arithmetic and without the per-particle round trip through the orbit tables.
        // The magnets pass the particles for their own momentum, on momentum too. The particles' dp/p is the
        // beam's: a magnet where the energy profile offsets the reference momentum takes it against its own.
        TTrackSwitches switches{true, true, AverageScatterPosition, AverageEnergyLoss, WithMisalignments};
        switches.OffMomentum = switches.BeamReferenceDpP = true;
        TUnitStep unit;
        unit.Lenses = &lenses_;
        unit.Load(e, switches);
        passageHeld_ = false;
        const double kickX = WithDipoleKicks ? KickMemory[2 * e - 1] : 0.0;
        const double kickZ = WithDipoleKicks ? KickMemory[2 * e] : 0.0;
        const double kickP = WithMomentumKicks ? MomentumKickMemory[e] : 0.0;
        // The kicks of the lattice exit N + 1 act after the last unit, as in the tracker.
        const bool atExit = WithDipoleKicks && e == UnitCount;
        const double exitX = atExit ? KickMemory[2 * e + 1] : 0.0, exitZ = atExit ? KickMemory[2 * e + 2] : 0.0;
        if (!SimulationShown && unit.Columns()) {
            StepColumns(e, unit, switches, {kickX, kickZ, kickP}, {exitX, exitZ}, observer);
            return FinishStep();
        }
        // Drawn particle by particle: the column step for one particle, or the tracker for a scatterer.
        const bool scatterer = unit.Kind == TStepKind::Scatter || unit.Kind == TStepKind::ScatterRandom;
        const bool direct = !scatterer;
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
            if (!direct || SimulationShown) {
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
            const double m = StepDpP + kickP;
            if (1.0 + StepDpP <= 0.0 || 1.0 + m <= 0.0) {
                MarkLost(i);
                continue;
            }
            // The unit's momentum kick is the particle's for this unit: its magnets take the strengths of m.
            if (m != MatrixDpP) RescaleFor(e, m, unit, switches, false);
            std::array<double, 6> out{};
            if (direct) {
                const std::array<double, 6> in = {v[0], v[1] + kickX, v[2], v[3] + kickZ, 0.0, m};
                out = in;
                double* c[6] = {&out[0], &out[1], &out[2], &out[3], &out[4], &out[5]};
                unit.Move(c, 6, 1);
                out[1] += exitX;
                out[3] += exitZ;
                last = i;
                lastIn = in;
            } else {
                TrackElements(e, e + 1, true, true, AverageScatterPosition, AverageEnergyLoss, WithDipoleKicks,
                              WithMomentumKicks, WithMisalignments);
                last = 0;
                if (OrbitX[x] == LostMarker) {
                    BookTransmissionLoss(x, 0.25 * Transmission[e]);
                    MarkLost(i);
                    continue;
                }
                out = {OrbitX[x], OrbitX[x + 1], OrbitZ[x], OrbitZ[x + 1], OrbitLong[x], OrbitLong[x + 1]};
            }
            if (TrackingSpaceChargeOn) AddSpaceChargeKicks(out.data(), i, length);
            if (direct) lastOut = out;
            if (SimulationShown || !direct) {
                OrbitX[x] = out[0], OrbitX[x + 1] = out[1], OrbitZ[x] = out[2], OrbitZ[x + 1] = out[3];
                OrbitLong[x] = out[4], OrbitLong[x + 1] = out[5];
            }
            if (SimulationShown && observer) observer->ParticlePoint(i, e + 1, false);
            ParticleX[2 * i - 1] = out[0];
            ParticleX[2 * i] = out[1];
            ParticleZ[2 * i - 1] = out[2];
            ParticleZ[2 * i] = out[3];
            if (scatterer) {
                ParticleInfo[i].MomentumDeviation = StepDpP;
                BookTransmissionLoss(x, 0.25 * (Transmission[e] - Transmission[e + 1]));
            }
        }
        if (last != 0) LastParticleToOrbit(e, lastIn, lastOut);
    }
    return FinishStep();
}

int TDistributionTracker::FinishStep() {
    const int e = CurrentElement, n = UnitCount;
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
