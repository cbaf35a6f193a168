// The random-machine statistics drivers.
#include "errors/StatsRuns.h"

#include <cmath>
#include <string>
#include <vector>

#include "beam/OrbitBumps.h"
#include "beam/Tracker.h"
#include "core/DrawingDefaults.h"
#include "core/HeldErrors.h"
#include "core/KickMemoryKind.h"
#include "core/Random.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "errors/CorrectorSelection.h"
#include "errors/ErrorKicks.h"
#include "errors/Misalignments.h"
#include "errors/StoredErrors.h"
#include "optics/ArrayStatistics.h"
#include "optics/BetatronModulation.h"
#include "optics/Coupling.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Prepare refuses a plane whose |sin(pi Q)| is below this. The orbit is divided by 2 sin(pi Q), so
// a tune within about 3e-11 of an integer counts as an integer.
constexpr double DegenerateSine = 1e-10;
constexpr double UnstableMarker = -999.0;

enum class Kind { Dipole, Quad, Skew };

// Looks at the random set alone. A kind that has only systematic numbers gives false, and
// RandomErrorsPresent then refuses the run.
bool AnyRandom(Kind kind) {
    const TSettings& s = Settings;
    switch (kind) {
        case Kind::Dipole: return NumbersIn(s.RandomDipoleErrors);
        case Kind::Quad: return NumbersIn(s.RandomQuadErrors);
        case Kind::Skew: return NumbersIn(s.RandomSkewErrors);
    }
    return false;
}

// Strips blanks at both ends but no other white space. An empty or all-blank name gives an empty
// string. For "  ab " the first kept index is 2 and the last is 3, so 2 characters are copied.
std::string Trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

template <class Set>
void TrimSeriesNames(Set& set) {
    set.SeriesName1 = Trimmed(set.SeriesName1.view());
    set.SeriesName2 = Trimmed(set.SeriesName2.view());
    set.SeriesName3 = Trimmed(set.SeriesName3.view());
}

void TrimSystematicNames(Kind kind) {
    switch (kind) {
        case Kind::Dipole: TrimSeriesNames(Settings.SystemDipoleErrors); break;
        case Kind::Quad: TrimSeriesNames(Settings.SystemQuadErrors); break;
        case Kind::Skew: TrimSeriesNames(Settings.SystemSkewErrors); break;
    }
}

// The machine's kicks: KickMemory cleared and refilled from the stored sets; it then holds the one kind.
void ApplyErrors(Kind kind) {
    // The memory is assigned to the kind before it is cleared and filled. Clearing for every
    // machine keeps the kicks of machine m - 1 from adding to those of machine m.
    GiveKickMemoryTo(kind == Kind::Dipole ? TKickKind::Dipole : kind == Kind::Quad ? TKickKind::Quad : TKickKind::Skew);
    ClearKickMemory();
    switch (kind) {
        case Kind::Dipole:
            ApplyRandomDipoleKicks(Settings.RandomDipoleErrors);
            ApplySystemDipoleKicks(Settings.SystemDipoleErrors);
            break;
        case Kind::Quad:
            ApplyRandomQuadKicks(Settings.RandomQuadErrors);
            ApplySystemQuadKicks(Settings.SystemQuadErrors);
            break;
        case Kind::Skew:
            ApplyRandomSkewKicks(Settings.RandomSkewErrors);
            ApplySystemSkewKicks(Settings.SystemSkewErrors);
            break;
    }
}

// The frame of every run: the busy state, the stop test, the progress, and the count kept at the end.
class TRun {
public:
    // The requested number of machines is read from StatSetCount here, because Stop and Finish
    // later overwrite that variable with the number stored. Build the object only after the checks
    // that may refuse the run, since those set StatSetCount to 0. The hooks are held by reference
    // and must outlive the run.
    TRun(const TStatsRunHooks& hooks, int pauseMs) : hooks_(hooks), pause_(pauseMs), asked_(StatSetCount) {
        if (hooks_.Busy) hooks_.Busy(true);
        RandomizeFromClock();
        WaitMilliseconds(pause_);
    }
    // Switching the busy state off in the destructor covers each return inside a machine loop, so
    // the drivers need no clean-up of their own.
    ~TRun() {
        if (hooks_.Busy) hooks_.Busy(false);
    }
    int Asked() const { return asked_; }
    // The stop test before machine m; on a stop StatSetCount keeps the machines stored so far.
    bool Stop(int m, int dropped) {
        if (!hooks_.StopRequested || !hooks_.StopRequested()) return false;
        // Machine m has not been started, so m - 1 machines are done. A stop before machine 5 with
        // 1 dropped leaves 5 - 1 - 1 = 3 records.
        StatSetCount = m - 1 - dropped;
        return true;
    }
    void Progress(int m) {
        if (hooks_.Progress) hooks_.Progress(m, asked_);
    }
    void Finish(int dropped) {
        StatSetCount = asked_ - dropped;
        WaitMilliseconds(pause_);
    }

private:
    const TStatsRunHooks& hooks_;
    int pause_;
    int asked_;
};

// Refuses a run without a random error of the kind: the "ABORT" box and no data sets.
bool RandomErrorsPresent(Kind kind, bool scatterersCount) {
    // Scatterers count as a source of randomness only where the caller says so, as the trajectory
    // run does. The closed-orbit, quadrupole and skew runs need numbers in their random set.
    if (AnyRandom(kind) || (scatterersCount && ScatterersOn)) return true;
    MessageBox(scatterersCount ? "There are no RANDOM errors in the kick memory or scatterers for creating data "
                                 "sets.\r\nPlease try again and edit kicks in Kick Window."
                               : "There are no RANDOM errors in the kick memory for creating data sets.\r\nPlease "
                                 "try again and edit kicks in Kick Window.",
               "ABORT", MB_OK | MB_ICONERROR);
    StatSetCount = 0;
    return false;
}

// Orbit record of the first members of OrbitX and OrbitZ: spans and largest magnitudes over 1..N+1, or the
// values at position p.
void OrbitRecord(TStatRecord& r, int p) {
    // Position p has its pair at indices 2p - 1 and 2p, so p = 3 reads index 5. Fields 1 and 2
    // keep the sign of the orbit there, and fields 3 and 4 hold its magnitude. Position 0 stands
    // for the whole machine.
    if (p != 0) {
        r[1] = OrbitX[2 * p - 1];
        r[2] = OrbitZ[2 * p - 1];
        r[3] = std::fabs(r[1]);
        r[4] = std::fabs(r[2]);
        return;
    }
    const int N = UnitCount;
    r[1] = PairArraySpan(OrbitX, 1, N, 1);
    r[2] = PairArraySpan(OrbitZ, 1, N, 1);
    r[3] = PairArrayAbsMax(OrbitX, 1, N, 1);
    r[4] = PairArrayAbsMax(OrbitZ, 1, N, 1);
}

// A tracked particle is lost when it ends beyond the aperture or stopped in a scatterer (the tracker holds a
// lost particle's last coordinates, or the 999 marker, to the exit).
bool ParticleLost() {
    // Index of the first member of pair N + 1, the end of the tracked range: N = 4 gives 9. A
    // particle exactly at the aperture still counts as kept, since the comparison is strict.
    const int e = 2 * (UnitCount + 1) - 1;
    return std::fabs(OrbitX[e]) > TrackingAperture || std::fabs(OrbitZ[e]) > TrackingAperture;
}

void StartOnAxis() {
    // Pair 1 of the three tables is the starting point of the tracking. It is zeroed for each
    // machine because the tables are shared with the other runs, which leave their own results
    // there.
    OrbitX[1] = OrbitX[2] = 0;
    OrbitZ[1] = OrbitZ[2] = 0;
    OrbitLong[1] = OrbitLong[2] = 0;
}

// The tracked machines of the two trajectory runs; prepare(m) sets up machine m's errors.
template <class Prepare>
void TrackMachines(TRun& run, bool kicks, bool misalignments, Prepare prepare) {
    // Machines lost so far. It is also the offset between machine number and record slot, so the
    // stored records stay without gaps: if machine 2 of 5 is lost, machine 3 goes into slot 2 and
    // the run ends with 4 records.
    int lost = 0;
    for (int m = 1; m <= run.Asked(); ++m) {
        if (run.Stop(m, lost)) return;
        prepare();
        StartOnAxis();
        TrackElements(1, UnitCount + 1, true, true, misalignments, true, kicks, false, misalignments);
        // The loss test comes before anything is stored, so a lost machine never reaches the
        // statistics and its slot goes to the next machine that survives.
        if (ParticleLost())
            ++lost;
        else
            OrbitRecord(OrbitStatSets[m - lost], StatPosition);
        // Published for every machine and not just at the end, so that the count is also right
        // when the next Stop ends the run.
        LostMachineCount = lost;
        run.Progress(m);
    }
    run.Finish(lost);
}

// KickMemory interleaves the planes: position i has its horizontal kick at 2i - 1 and its vertical
// kick at 2i, so i = 3 uses 5 and 6. The orbit tables are separate for each plane, and there the
// first member of the pair is the one wanted in both.
double& PlaneKick(char plane, int i) { return KickMemory[plane == 'H' ? 2 * i - 1 : 2 * i]; }
double& PlaneOrbit(char plane, int i) { return (plane == 'H' ? OrbitX : OrbitZ)[2 * i - 1]; }
const PosPairTable& PlaneOrbitTable(char plane) { return plane == 'H' ? OrbitX : OrbitZ; }

void IntegerTuneMessage() {
    MessageBox("The closed orbit cannot be computed: a tune is an integer.", "ABORT", MB_OK | MB_ICONERROR);
    StatSetCount = 0;
}

}  // namespace

// Tabulates the terms that depend on the optics alone, so that Compute needs no trigonometry per
// machine. It must run again whenever the beta functions, phases or UnitCount change.
bool TClosedOrbitSums::Prepare() {
    const int N = UnitCount;
    auto prepare = [N](Plane& p, const PosTable& beta, const PosTable& mu) {
        // The phase at N + 1 is the full turn, 2 pi Q, and half of it is pi Q. For Q = 6.25 the
        // sine of pi Q is 0.7071 and d is 1.414; for Q = 6 the sine vanishes up to rounding and
        // the plane is refused.
        p.pq = 0.5 * mu[N + 1];
        p.d = 2 * std::sin(p.pq);
        for (int i = 1; i <= N + 1; ++i) {
            p.s[i] = std::sqrt(beta[i]);
            p.c[i] = std::cos(mu[i]);
            p.sn[i] = std::sin(mu[i]);
            p.cq[i] = std::cos(mu[i] - p.pq);
            p.sq[i] = std::sin(mu[i] - p.pq);
        }
        return std::fabs(std::sin(p.pq)) >= DegenerateSine;
    };
    // Both planes are evaluated before the results are combined, so both tables are filled even if
    // the first plane fails. One integer tune is enough to refuse the run.
    const bool okX = prepare(x_, BetaX, MuX);
    const bool okZ = prepare(z_, BetaZ, MuZ);
    return okX && okZ;
}

// x_i = sqrt(b_i) / (2 sin pi Q) sum_j sqrt(b_j) theta_j cos(|mu_j - mu_i| - pi Q) over j = 1..N+1, the cosine
// split by the sign of mu_j - mu_i into products of terms of i and of j, summed as prefix and suffix sums.
void TClosedOrbitSums::Orbit(const Plane& p, int member, PosPairTable& orbit) {
    const int N = UnitCount;
    double s1 = 0, s2 = 0;  // suffix sums over j >= i of a_j cos(mu_j - pi Q), a_j sin(mu_j - pi Q)
    // All kicks start in the suffix sums. The kick index 2j - member picks the plane: member 1
    // gives the odd, horizontal entries and member 0 the even, vertical ones.
    for (int j = 1; j <= N + 1; ++j) {
        const double a = p.s[j] * KickMemory[2 * j - member];
        s1 += a * p.cq[j];
        s2 += a * p.sq[j];
    }
    double p1 = 0, p2 = 0;  // prefix sums over j < i of a_j cos mu_j, a_j sin mu_j
    for (int i = 1; i <= N; ++i) {
        // For j >= i the cosine is cos((mu_j - pi Q) - mu_i), which gives the products with s1 and
        // s2. For j < i it is cos((mu_i - pi Q) - mu_j), which gives those with p1 and p2. The
        // kick at i itself is still in the suffix and contributes cos(pi Q).
        const double sum = p.c[i] * s1 + p.sn[i] * s2 + p.cq[i] * p1 + p.sq[i] * p2;
        orbit[2 * i - 1] = p.s[i] / p.d * sum;
        // Position i now moves from the suffix to the prefix, ready for i + 1. Doing this before
        // the orbit value is formed would count the kick at i with the wrong group. Two passes
        // over the lattice replace the double sum.
        const double a = p.s[i] * KickMemory[2 * i - member];
        s1 -= a * p.cq[i];
        s2 -= a * p.sq[i];
        p1 += a * p.c[i];
        p2 += a * p.sn[i];
    }
    // The orbit is closed, so the end of the turn repeats position 1. Second members of the pairs
    // are not written here.
    orbit[2 * N + 1] = orbit[1];
}

void TClosedOrbitSums::Compute() {
    Orbit(x_, 1, OrbitX);
    Orbit(z_, 0, OrbitZ);
}

void MakeTrackStatsSets(const TStatsRunHooks& hooks) {
    // Reset before the check, so that a refused run does not show the losses of an earlier one.
    LostMachineCount = 0;
    if (!RandomErrorsPresent(Kind::Dipole, true)) return;
    TrimSystematicNames(Kind::Dipole);
    TRun run(hooks, 100);
    TrackMachines(run, true, false, [] { ApplyErrors(Kind::Dipole); });
}

void MakeMisAlignTrackStatsSets(const TStatsRunHooks& hooks) {
    LostMachineCount = 0;
    if (!NumbersIn(Settings.RandomMisalignErrors)) {
        MessageBox("There are no RANDOM errors in the misalignment memory  for creating data sets.\r\nPlease try "
                   "again after editing.",
                   "ABORT", MB_OK | MB_ICONERROR);
        StatSetCount = 0;
        return;
    }
    TRun run(hooks, 200);
    // The tables are cleared first because both calls add to them. Without that, each machine
    // would carry the misalignments of all machines before it.
    TrackMachines(run, false, true, [] {
        const TRandomMisalignErrors& r = Settings.RandomMisalignErrors;
        TSystemMisalignErrors& s = Settings.SystemMisalignErrors;
        ClearMisalignments();
        AddRandomMisalignments(r.SeriesName.view(), r.Cut, r.ShiftX, r.ShiftZ, r.AngleX, r.AngleZ, r.Tilt);
        s.SeriesName = Trimmed(s.SeriesName.view());
        AddSystematicMisalignments(s.SeriesName.view(), s.ShiftX, s.ShiftZ, s.AngleX, s.AngleZ, s.Tilt);
    });
}

namespace {

// The start of a closed-orbit run: random dipole errors present, the systematic series names trimmed and the
// orbit sums prepared; false when the run cannot start (after the integer-tune message where it says so).
bool StartClosedOrbitRun(TClosedOrbitSums& sums) {
    // These checks come before the caller builds its TRun, so a refusal neither switches on the
    // busy state nor reseeds the generator, and it leaves StatSetCount at 0.
    if (!RandomErrorsPresent(Kind::Dipole, false)) return false;
    TrimSystematicNames(Kind::Dipole);
    if (!sums.Prepare()) {
        IntegerTuneMessage();
        return false;
    }
    return true;
}

}  // namespace

void MakeCOStatsSets(const TStatsRunHooks& hooks) {
    // Static, because the two planes hold 2 x 5 x 5003 doubles, about 400 KB, which stay off the
    // stack this way. Prepare refills the entries in use at each run, so nothing of the last
    // lattice is read.
    static TClosedOrbitSums sums;
    if (!StartClosedOrbitRun(sums)) return;
    TRun run(hooks, 100);
    for (int m = 1; m <= run.Asked(); ++m) {
        if (run.Stop(m, 0)) return;
        ApplyErrors(Kind::Dipole);
        sums.Compute();
        // No machine is dropped in this run, so machine number and record slot are the same.
        OrbitRecord(OrbitStatSets[m], StatPosition);
        run.Progress(m);
    }
    run.Finish(0);
}

void MakeCOCOStatsSets(const TStatsRunHooks& hooks, int& rejected) {
    rejected = 0;
    static TClosedOrbitSums sums;
    if (!StartClosedOrbitRun(sums)) return;
    StoredTurns = 1;
    MultiTurn = false;
    const int N = UnitCount;
    const char plane = StatsPlane == 'H' ? 'H' : 'V';
    const int p = StatPosition;

    // The response of the monitors to each corrector, once per run.
    FillResponseMatrix(plane, [] {
        int status = 0;
        ClosedOrbitFromKicks(status);
    });
    // Copied after the response matrix is filled. The choice of correctors changes the statuses,
    // and each machine has to start from the same ones.
    const TCorrectionInts runStatus = CorrectorStatus;
    // Index 0 stays unused so that positions 1..N + 1 index directly, as in the tables.
    std::vector<double> orbit0(N + 2), kick0(N + 2);
    TSingleFits fits;
    TCorrectionValues y;

    TRun run(hooks, 100);
    for (int m = 1; m <= run.Asked(); ++m) {
        if (run.Stop(m, rejected)) return;
        ApplyErrors(Kind::Dipole);
        sums.Compute();
        // The uncorrected state of this machine in the chosen plane. Each step from the second on
        // returns to it before solving.
        for (int i = 1; i <= N + 1; ++i) {
            orbit0[i] = PlaneOrbit(plane, i);
            kick0[i] = PlaneKick(plane, i);
        }
        // The slot is filled in stages and becomes final only if the machine is accepted. After a
        // rejection the difference m - rejected is the same for the next machine, which overwrites
        // the partial record.
        TStatRecord& r = OrbitStatSets[m - rejected];
        // A reference to the live table, not a copy: the fields "before" are read from it now and
        // the fields "after" once the correction has changed it.
        const PosPairTable& orbit = PlaneOrbitTable(plane);
        const double before = p == 0 ? PairArraySpan(orbit, 1, N, 1) : NoSpanMarker;
        r[1] = before;
        r[3] = p == 0 ? PairArrayAbsMax(orbit, 1, N, 1) : std::fabs(orbit[2 * p - 1]);

        // Each machine chooses its correctors afresh from the statuses the run started with.
        CorrectorStatus = runStatus;
        ResetCorrectorCandidates();
        bool failed = false;
        // Each step adds one corrector, chosen by how well it fits the orbit left by the step
        // before. EndPosition serves here as the number of correctors.
        for (int step = 1; step <= EndPosition; ++step) {
            MonitorOrbit(plane, y);
            SingleCorrectorFits(y, fits);
            const int k = PickBestCorrector(fits);
            if (k == 0) break;  // no candidate with a response left: the correction stays as it is
            if (step == 1) {
                // With a single corrector its fitted kick is already the answer, so the solver is
                // not needed. It is subtracted from the machine's kick at that position.
                PlaneKick(plane, CorrectorPos[k]) -= fits.SingleFitKick[k];
            } else {
                // From the second step on, the strengths of all chosen correctors are solved
                // together against the uncorrected orbit. Without going back, the new solution
                // would be added to the corrector kicks of the step before.
                for (int i = 1; i <= N + 1; ++i) {
                    PlaneOrbit(plane, i) = orbit0[i];
                    PlaneKick(plane, i) = kick0[i];
                }
                LoadSolverInputs(plane);
                int status = 1;
                SolveCorrectors(status, CorrectionMethod);
                if (status == 3) {
                    failed = true;
                    break;
                }
                ApplyCorrectorSolution(plane);
            }
            // Brings the orbit in line with the changed kicks, so that the next step's
            // MonitorOrbit, or the record after the last step, sees the corrected orbit.
            int status = 0;
            ClosedOrbitFromKicks(status);
        }
        if (!failed) {
            r[2] = p == 0 ? PairArraySpan(orbit, 1, N, 1) : NoSpanMarker;
            r[4] = p == 0 ? PairArrayAbsMax(orbit, 1, N, 1) : std::fabs(orbit[2 * p - 1]);
            // For the whole machine the span must become strictly smaller: an equal span is
            // rejected too, as when no corrector was found in the first step. At a single position
            // there is no such test, and only a solver failure rejects.
            if (p == 0 && !(r[2] < before)) failed = true;
        }
        if (failed) ++rejected;
        run.Progress(m);
    }
    run.Finish(rejected);
}

namespace {

void BetaModRecord(TStatRecord& r, int p) {
    const int N = UnitCount;
    if (p == 0) {
        // The modulation is read from the second members of the pairs, unlike the orbits, which
        // use the first. Fields 3 and 4 come from pair N + 2, beyond the lattice positions: N = 4
        // gives index 11.
        r[1] = PairArrayAbsMax(OrbitX, 1, N, 2);
        r[2] = PairArrayAbsMax(OrbitZ, 1, N, 2);
    } else {
        r[1] = std::fabs(OrbitX[2 * p]);
        r[2] = std::fabs(OrbitZ[2 * p]);
    }
    r[3] = OrbitX[2 * (N + 2) - 1];
    r[4] = OrbitZ[2 * (N + 2) - 1];
}

void BetaModRun(const TStatsRunHooks& hooks, bool ring, int& rejected) {
    rejected = 0;
    if (!RandomErrorsPresent(Kind::Quad, false)) return;
    TrimSystematicNames(Kind::Quad);
    {
        // The run has its own block, so that the busy state is off again before the message below
        // appears. A stopped run returns from inside the block and shows no message.
        TRun run(hooks, 100);
        for (int m = 1; m <= run.Asked(); ++m) {
            if (run.Stop(m, rejected)) return;
            ApplyErrors(Kind::Quad);
            // The results replace the contents of OrbitX and OrbitZ, including pair N + 2, whose
            // first member in OrbitX tells whether the machine was stable. The line run does not
            // look at that marker and keeps all its machines.
            BetatronModulation();
            // An unstable machine leaves the -999 markers (the unperturbed optics are periodic again).
            if (ring && OrbitX[2 * (UnitCount + 2) - 1] == UnstableMarker)
                ++rejected;
            else
                BetaModRecord(BetaModStatSets[m - rejected], StatPosition);
            run.Progress(m);
        }
        run.Finish(rejected);
    }
    if (rejected > 0) {
        std::string count = std::to_string(rejected);
        // Pads the number with blanks to three characters, so 7 becomes "  7"; longer numbers stay
        // as they are.
        if (count.size() < 3) count.insert(0, 3 - count.size(), ' ');
        MessageBox("The working point may be too close to an unstable region.\r\nYou may wish to change tune values.",
                   count + " machines unstable", MB_OK | MB_ICONINFORMATION);
    }
}

}  // namespace

void MakeLineBetaModStatsSets(const TStatsRunHooks& hooks) {
    int rejected = 0;
    BetaModRun(hooks, false, rejected);
}

void MakeRingBetaModStatsSets(const TStatsRunHooks& hooks, int& rejected) { BetaModRun(hooks, true, rejected); }

void MakeLinCoupStatsSets(const TStatsRunHooks& hooks) {
    if (!RandomErrorsPresent(Kind::Skew, false)) return;
    TrimSystematicNames(Kind::Skew);
    // Asked once, before the run starts, so that a cancelled choice leaves the busy state alone.
    if (hooks.CouplingChoice && !hooks.CouplingChoice()) {
        StatSetCount = 0;
        return;
    }
    // Position 0 has no pair of its own, so the coefficients are then evaluated at position 1 and
    // reduced to their moduli below.
    const int p = StatPosition == 0 ? 1 : StatPosition;
    TRun run(hooks, 100);
    for (int m = 1; m <= run.Asked(); ++m) {
        if (run.Stop(m, 0)) return;
        ApplyErrors(Kind::Skew);
        int status = 1;
        if (DiffResSummed)
            LinearCouplingModes(status, p, p, true, true);
        else
            LinearCoupling(status, DiffResonanceP, SumResonanceP, p, p, true, true);
        // Status 3 ends the whole run and not just this machine. The count is set to 0, so records
        // of earlier machines are given up as well.
        if (status == 3) {
            MessageBox("No skew quadrupole or solenoid excitation has been found in this lattice.", "NO ACTION",
                       MB_OK | MB_ICONINFORMATION);
            StatSetCount = 0;
            return;
        }
        TStatRecord& r = CouplingStatSets[m];
        const double reC = OrbitX[2 * p - 1], imC = OrbitX[2 * p], reK = OrbitZ[2 * p - 1], imK = OrbitZ[2 * p];
        if (StatPosition == 0) {
            // The modulus of each complex coefficient: parts 0.003 and 0.004 give 0.005. Fields 2
            // and 4 are set to 0 so that no value of an earlier run remains in them.
            r[1] = std::sqrt(reC * reC + imC * imC);
            r[2] = 0;
            r[3] = std::sqrt(reK * reK + imK * imK);
            r[4] = 0;
        } else {
            r[1] = reC;
            r[2] = imC;
            r[3] = reK;
            r[4] = imK;
        }
        run.Progress(m);
    }
    run.Finish(0);
}

}  // namespace latticor

namespace latticor {

namespace {

template <class Random, class System>
void ClearNumbers(Random& random, System& system) {
    // Both sets are replaced by default ones and the fields to keep are copied back. A field added
    // to a set is thus cleared unless it is listed here too.
    const Random keptRandom = random;
    const System keptSystem = system;
    random = Random{};
    system = System{};
    random.Cut = keptRandom.Cut;
    random.SeriesName1 = keptRandom.SeriesName1;
    random.SeriesName2 = keptRandom.SeriesName2;
    random.SeriesName3 = keptRandom.SeriesName3;
    system.SeriesName1 = keptSystem.SeriesName1;
    system.SeriesName2 = keptSystem.SeriesName2;
    system.SeriesName3 = keptSystem.SeriesName3;
}

}  // namespace

void ClearStatsErrors(std::string_view code) {
    TSettings& s = Settings;
    // Misalignments live in their own tables, so this branch returns before KickMemory is touched.
    // In the kick branches, a code that is not named falls through to the dipole sets.
    if (code == "MS") {
        ClearMisalignments();
        const TRandomMisalignErrors random = s.RandomMisalignErrors;
        const TSystemMisalignErrors system = s.SystemMisalignErrors;
        s.RandomMisalignErrors = TRandomMisalignErrors{};
        s.RandomMisalignErrors.Cut = random.Cut;
        s.RandomMisalignErrors.SeriesName = random.SeriesName;
        s.SystemMisalignErrors = TSystemMisalignErrors{};
        s.SystemMisalignErrors.SeriesName = system.SeriesName;
        return;
    }
    ClearKickMemory();
    if (code == "ES" || code == "BS")
        ClearNumbers(s.RandomQuadErrors, s.SystemQuadErrors);
    else if (code == "JS")
        ClearNumbers(s.RandomSkewErrors, s.SystemSkewErrors);
    else
        ClearNumbers(s.RandomDipoleErrors, s.SystemDipoleErrors);
}

namespace {

// The kick kind of a run's code, None for the misalignment run "MS".
TKickKind KindOfRun(std::string_view code) {
    // This mapping must agree with the branches of ClearStatsErrors, or the user would be asked
    // about one kind while another is cleared.
    if (code == "MS") return TKickKind::None;
    if (code == "ES" || code == "BS") return TKickKind::Quad;
    return code == "JS" ? TKickKind::Skew : TKickKind::Dipole;
}

}  // namespace

bool MayClearStatsErrors(std::string_view code) {
    if (code == "MS") {
        const int n = HeldMisalignments();
        // Up to two things are at stake, the held misalignments and the stored numbers. An empty
        // text stands for nothing to lose.
        return MayDelete("Preparing new misalignments",
                         {n > 0 ? HeldCountText(n, "misalignment") : "", StoredMisalignNumbersText()});
    }
    const TKickKind kind = KindOfRun(code);
    // The index follows the order in which StoredKickNumbersTexts returns its texts: 0 dipole, 1
    // quadrupole, 2 skew quadrupole.
    const std::string numbers =
        StoredKickNumbersTexts()[kind == TKickKind::Quad ? 1 : kind == TKickKind::Skew ? 2 : 0];
    return MayDelete("Preparing new " + KickKindName(kind) + " kicks", {HeldKicksText(), numbers});
}

bool MayRunOverHeldErrors(std::string_view code) {
    if (code == "MS") {
        const int n = HeldMisalignments();
        return MayDelete("The run, each of whose machines draws its misalignments anew from the stored errors,",
                         {n > 0 ? HeldCountText(n, "misalignment") : ""});
    }
    // Kicks of another kind refuse the run, which then deletes nothing.
    if (KickMemoryHeldByOther(KindOfRun(code))) return true;
    // Only the held kicks are named here. The stored numbers are what the machines are drawn from,
    // and the run does not clear them.
    return MayDelete("The run, each of whose machines draws its kicks anew from the stored errors,", {HeldKicksText()});
}

}  // namespace latticor
