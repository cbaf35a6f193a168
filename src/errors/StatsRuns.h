// Random-machine statistics: many machines built from one lattice, each with fresh random errors drawn from the
// stored error sets, each reduced to one record of four numbers in a statistics set. The drivers know nothing
// of windows; the caller gives them the stop test, the progress report and the busy cursor as hooks.
#pragma once

#include <functional>
#include <string_view>

#include "core/Globals.h"

namespace latticor {

constexpr int MaxStatSets = 1000;

// One record per stored machine, fields 1..4 (meaning by run: trajectories and closed orbits [m], beta
// modulation, coupling coefficients).
using TStatRecord = Table<double, 1, 4>;
using TStatSets = Table<TStatRecord, 1, MaxStatSets>;
inline TStatSets OrbitStatSets, BetaModStatSets, CouplingStatSets;
// StatSetCount (core): machines asked for before a run; records stored after it.
// Trajectory runs: machines whose particle was lost (counted, not stored).
inline int LostMachineCount = 0;

// The record field written where a local corrected-orbit run has no span.
constexpr double NoSpanMarker = 999.0;

struct TStatsRunHooks {
    // Asked before each machine: true ends the run.
    std::function<bool()> StopRequested;
    // After machine m of count.
    std::function<void(int m, int count)> Progress;
    // Busy (hourglass) on at the start of the machines, off at every way out.
    std::function<void(bool busy)> Busy;
    // Coupling run: the resonance choice; false (cancelled) ends the run with no data sets. Without a hook the
    // present choice is used.
    std::function<bool()> CouplingChoice;
};

// The six kick drivers. Each reseeds the generator from the clock, then per machine clears KickMemory, applies
// the kind's stored random and systematic sets and computes its result. A stop before the first machine leaves
// StatSetCount 0; at machine m >= 2 it leaves m - 1 less the rejected (or lost) machines.
// Trajectories with dipole kicks (line): lost particles are counted in LostMachineCount and not stored.
void MakeTrackStatsSets(const TStatsRunHooks& hooks);
// Closed orbits of the dipole kicks (ring), from the Twiss functions; refused with a message when a tune is an
// integer (sin(pi Q) = 0).
void MakeCOStatsSets(const TStatsRunHooks& hooks);
// Closed orbits before and after correction in plane StatsPlane with EndPosition correctors, on the monitor and
// corrector tables and ResponseMatrix the caller built; rejected machines (solver failure, no improvement) are
// counted and not stored.
void MakeCOCOStatsSets(const TStatsRunHooks& hooks, int& rejected);
// Beta modulation by quadrupole kicks; the ring run rejects machines without a periodic solution.
void MakeLineBetaModStatsSets(const TStatsRunHooks& hooks);
void MakeRingBetaModStatsSets(const TStatsRunHooks& hooks, int& rejected);
// Linear-coupling coefficients of skew-quadrupole kicks (ring).
void MakeLinCoupStatsSets(const TStatsRunHooks& hooks);
// Trajectories with misalignments (line): the misalignment tables are refilled per machine from the stored
// misalignment sets; lost particles as in MakeTrackStatsSets.
void MakeMisAlignTrackStatsSets(const TStatsRunHooks& hooks);

// The closed orbit of KickMemory's dipole kicks at positions 1..N+1 (first members of OrbitX and OrbitZ, pair
// N+1 = pair 1), from precomputed Twiss terms; linear in N. Prepare once per run: false when a tune is an
// integer.
class TClosedOrbitSums {
public:
    bool Prepare();
    void Compute();

private:
    struct Plane {
        double pq = 0, d = 0;
        Table<double, 1, 5003> s, c, sn, cq, sq;  // sqrt(beta), cos mu, sin mu, cos(mu - pi Q), sin(mu - pi Q)
    };
    static void Orbit(const Plane& p, int member, PosPairTable& orbit);
    Plane x_, z_;
};

}  // namespace latticor

namespace latticor {

// Before new errors of a run's kind are prepared (code "TS", "CS", "CC": dipole; "ES", "BS": quadrupole; "JS":
// skew quadrupole; "MS": misalignments): the memory of the kind at positions 1..N and every number of the
// kind's random and systematic sets are cleared; series names and the random Cut stay.
void ClearStatsErrors(std::string_view code);
// Asks before ClearStatsErrors(code) deletes kicks or misalignments held in memory and the numbers of the kind's
// random and systematic sets (MayDelete); true when none are held or the user agreed.
bool MayClearStatsErrors(std::string_view code);
// Asks before a run of code with the stored errors replaces the kicks (the misalignments for "MS") held in memory
// by those of its machines, the last of which stay (MayDelete); true when none are held, when kicks of another
// kind refuse the run, or the user agreed.
bool MayRunOverHeldErrors(std::string_view code);

}  // namespace latticor
